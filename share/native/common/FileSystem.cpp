// The platform-neutral part of FileSystem: the one text form of a stamp,
// shared by the archive key and the seal, and the walk that makes missing
// parent directories.
#include "FileSystem.h"

#include "Paths.h"

namespace FileSystem {

namespace {

bool isDirectory(const NativeString& path) {
    const std::optional<FileStamp> found = stamp(path);
    return found && found->directory;
}

} // namespace

bool makeDirectories(const NativeString& path) {
    if (path.empty() || isDirectory(path)) {
        return !path.empty();
    }
    const NativeString parent = FileUtils::parentDir(path);
    if (!parent.empty() && parent != path && !makeDirectories(parent)) {
        return false;
    }
    // Another process may have made it in the meantime.
    return makeDirectory(path) || isDirectory(path);
}

std::string stampText(const FileStamp& stamp) {
    return tstrings::toUtf8((tstrings::Builder()
                             << static_cast<unsigned long long>(stamp.size) << L" "
                             << static_cast<long long>(stamp.modified) << L" "
                             << static_cast<unsigned long long>(stamp.identity))
                                .str());
}

} // namespace FileSystem
