#include "HostFiles.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "PackError.h"

namespace pack {
namespace host {

std::int64_t modifiedTime(const std::filesystem::path& entry) {
    struct stat status {};
    if (::lstat(entry.c_str(), &status) != 0) {
        throw PackError(entry.string() + ": " + std::strerror(errno));
    }
    return static_cast<std::int64_t>(status.st_mtime);
}

void setModifiedTime(const std::filesystem::path& entry, std::int64_t seconds) {
    struct timespec times[2] = {};
    times[0].tv_sec = static_cast<time_t>(seconds);
    times[1].tv_sec = static_cast<time_t>(seconds);
    if (::utimensat(AT_FDCWD, entry.c_str(), times, AT_SYMLINK_NOFOLLOW) != 0) {
        throw PackError(entry.string() + ": cannot set its time: " + std::strerror(errno));
    }
}

} // namespace host
} // namespace pack
