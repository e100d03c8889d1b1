// FileSystem on Linux: stat, mkdir, open with O_EXCL, rename, unlink and
// readdir on the UTF-8 form of each path.
#include "FileSystem.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <memory>


namespace {

std::string native(const NativeString& path) {
    return tstrings::toUtf8(path);
}

struct DirCloser {
    void operator()(DIR* dir) const { closedir(dir); }
};
using UniqueDir = std::unique_ptr<DIR, DirCloser>;

// Owner of a file descriptor.
class UniqueFd {
public:
    // Takes ownership of the result of open, including the -1 of a failed one, which the
    // destructor then skips.
    explicit UniqueFd(int fd) : fd(fd) {}
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;
    ~UniqueFd() {
        if (fd >= 0) {
            close(fd);
        }
    }
    int get() const { return fd; }
    bool valid() const { return fd >= 0; }
    // Closes now; false when close reports a failed write.
    bool closeChecked() {
        // The member is cleared before closing, so the destructor cannot close the same number
        // again after the system has given it to another file.
        const int owned = fd;
        fd = -1;
        return close(owned) == 0;
    }

private:
    int fd;
};

} // namespace

namespace FileSystem {

std::optional<FileStamp> stamp(const NativeString& path) {
    struct stat info {};
    // stat follows links, so the stamp describes the target, and a dangling link gives nullopt.
    if (path.empty() || stat(native(path).c_str(), &info) != 0) {
        return std::nullopt;
    }
    FileStamp result;
    result.size = static_cast<std::uint64_t>(info.st_size);
    // Nanoseconds since the epoch: 2 s and 5 ns become 2000000005. The cast comes first so that
    // the product is computed in 64 bits.
    result.modified = static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1000000000 +
                      info.st_mtim.tv_nsec;
    result.identity = static_cast<std::uint64_t>(info.st_ino);
    result.directory = S_ISDIR(info.st_mode);
    return result;
}

bool makeDirectory(const NativeString& path) {
    // Makes one level only; a missing parent or an existing name gives false.
    return mkdir(native(path).c_str(), 0700) == 0;
}

bool createNew(const NativeString& path) {
    // O_EXCL makes the check and the creation one step, so of several processes trying the same
    // name just one gets true.
    UniqueFd fd(open(native(path).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
    return fd.valid() && fd.closeChecked();
}

// Reads to the end instead of relying on a reported size, which is 0 for files under /proc. A file
// over maxSize gives nullopt, not a shortened text: with a limit of 4096, 4096 bytes are returned
// and 4097 are refused.
std::optional<std::string> read(const NativeString& path, std::size_t maxSize) {
    UniqueFd fd(open(native(path).c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd.valid()) {
        return std::nullopt;
    }
    std::string bytes;
    char buffer[4096];
    while (true) {
        // The leading :: selects the system call; a plain read would find this namespace's own
        // function.
        const ssize_t count = ::read(fd.get(), buffer, sizeof buffer);
        if (count < 0) {
            return std::nullopt;
        }
        if (count == 0) {
            return bytes;
        }
        bytes.append(buffer, static_cast<std::size_t>(count));
        if (bytes.size() > maxSize) {
            return std::nullopt;
        }
    }
}

bool write(const NativeString& path, const std::string& bytes) {
    // An existing file is emptied here and keeps its permissions; 0600 applies only to a new one.
    UniqueFd fd(open(native(path).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
    if (!fd.valid()) {
        return false;
    }
    std::size_t done = 0;
    while (done < bytes.size()) {
        // One call may accept fewer bytes than offered, so the next continues at done.
        const ssize_t count = ::write(fd.get(), bytes.data() + done, bytes.size() - done);
        if (count <= 0) {
            return false;
        }
        done += static_cast<std::size_t>(count);
    }
    return fd.closeChecked();
}

bool replace(const NativeString& from, const NativeString& to) {
    // An existing target is replaced in one step, so readers see the old or the new file; across
    // file systems rename fails.
    return rename(native(from).c_str(), native(to).c_str()) == 0;
}

bool remove(const NativeString& path) {
    return unlink(native(path).c_str()) == 0;
}

std::optional<std::uint64_t> freeSpace(const NativeString& path) {
    struct statvfs info {};
    if (statvfs(native(path).c_str(), &info) != 0) {
        return std::nullopt;
    }
    // Counts the blocks open to unprivileged users, in units of f_frsize: 1000 blocks of 4096
    // bytes give 4096000.
    return static_cast<std::uint64_t>(info.f_bavail) * info.f_frsize;
}

NativeStringArray list(const NativeString& dir) {
    NativeStringArray names;
    // A directory that cannot be opened gives the same empty list as one without entries.
    const UniqueDir handle(opendir(native(dir).c_str()));
    if (!handle) {
        return names;
    }
    while (const dirent* entry = readdir(handle.get())) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..") {
            names.push_back(tstrings::fromUtf8(name));
        }
    }
    return names;
}

} // namespace FileSystem
