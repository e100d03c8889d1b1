// The platform-neutral part of FileSystem: the one text form of a stamp,
// shared by the archive key and the seal.
#include "FileSystem.h"

namespace FileSystem {

std::string stampText(const FileStamp& stamp) {
    return tstrings::toUtf8((tstrings::Builder()
                             << static_cast<unsigned long long>(stamp.size) << L" "
                             << static_cast<long long>(stamp.modified) << L" "
                             << static_cast<unsigned long long>(stamp.identity))
                                .str());
}

} // namespace FileSystem
