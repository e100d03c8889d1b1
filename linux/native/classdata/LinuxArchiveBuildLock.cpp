// The build lock on Linux: flock on a file opened without following a
// link; removed by its holder, so a holder checks that the name still
// leads to the file it locked.
#include "ArchiveBuildLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

struct ArchiveBuildLock::Held {
    std::string path;
    int fd;
};

ArchiveBuildLock::ArchiveBuildLock(std::unique_ptr<Held> held) : held(std::move(held)) {}

ArchiveBuildLock::ArchiveBuildLock(ArchiveBuildLock&&) noexcept = default;

ArchiveBuildLock::~ArchiveBuildLock() {
    if (held) {
        // Removed while still locked: whoever opened it meanwhile finds the
        // name gone or another file there, and gives up.
        unlink(held->path.c_str());
        close(held->fd);
    }
}

std::optional<ArchiveBuildLock> ArchiveBuildLock::tryTake(const NativeString& path) {
    try {
        auto held = std::make_unique<Held>(Held{tstrings::toUtf8(path), -1});
        const char* name = held->path.c_str();
        const int fd = open(name, O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0) {
            return std::nullopt;
        }
        struct stat opened {};
        struct stat named {};
        if (flock(fd, LOCK_EX | LOCK_NB) != 0 || fstat(fd, &opened) != 0 ||
            lstat(name, &named) != 0 || opened.st_dev != named.st_dev ||
            opened.st_ino != named.st_ino || !S_ISREG(opened.st_mode)) {
            close(fd);
            return std::nullopt;
        }
        held->fd = fd;
        return ArchiveBuildLock(std::move(held));
    } catch (...) {
        return std::nullopt;
    }
}
