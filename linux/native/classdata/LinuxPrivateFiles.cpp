// PrivateFiles on Linux: lstat of every directory between the archives and
// the first one that only root can change; open with O_EXCL and O_NOFOLLOW.
#include "PrivateFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <memory>

namespace {

std::string native(const NativeString& path) {
    return tstrings::toUtf8(path);
}

NativeString parentOf(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    return tstrings::fromUtf8(slash == 0 || slash == std::string::npos ? "/"
                                                                       : path.substr(0, slash));
}

NativeString because(const std::string& path, const wchar_t* what) {
    return (tstrings::Builder() << L"\"" << tstrings::fromUtf8(path) << L"\" " << what).str();
}

// Judges the directories from path up to /, links not followed: nullopt
// when each is trusted, or why one is not. Each belongs to the user or root
// and nobody else can write to it; a sticky one of root's (as /tmp) may be
// a parent. The walk does not stop at the first of root's: a folder of
// root's in a directory anyone can write to can be renamed away and
// replaced. Below a link the walk goes on along the link's own path; the
// target's chain is judged on its own.
std::optional<NativeString> distrustChain(std::string path, bool archiveDir) {
    const uid_t self = geteuid();
    while (true) {
        struct stat info {};
        if (lstat(path.c_str(), &info) != 0) {
            return because(path, L"cannot be examined");
        }
        const bool rootOwned = info.st_uid == 0;
        if (S_ISLNK(info.st_mode)) {
            if (!rootOwned && info.st_uid != self) {
                return because(path, L"is a link of another user");
            }
        } else if (!S_ISDIR(info.st_mode)) {
            return because(path, L"is not a directory");
        } else if (rootOwned && !archiveDir && (info.st_mode & S_ISVTX)) {
            // As /tmp: others may add names, but not rename or remove ours.
        } else if (!rootOwned && info.st_uid != self) {
            return because(path, L"belongs to another user");
        } else if (info.st_mode & (S_IWGRP | S_IWOTH)) {
            return because(path, L"can be written by other users");
        }
        if (path == "/") {
            return std::nullopt;
        }
        path = native(parentOf(path));
        archiveDir = false;
    }
}

struct FreeDeleter {
    void operator()(char* text) const { std::free(text); }
};

} // namespace

namespace PrivateFiles {

std::optional<NativeString> distrust(const NativeString& dir) {
    std::string path = native(dir);
    if (path.empty() || path[0] != '/') {
        return because(path, L"is no absolute path");
    }
    while (path.size() > 1 && path.back() == '/') {
        path.pop_back();
    }
    // What is not there yet is made by the launcher, private to the user.
    struct stat info {};
    bool archiveDir = true;
    while (lstat(path.c_str(), &info) != 0) {
        if ((errno != ENOENT && errno != ENOTDIR) || path == "/") {
            return because(path, L"cannot be examined");
        }
        path = native(parentOf(path));
        archiveDir = false;
    }
    if (const auto reason = distrustChain(path, archiveDir)) {
        return reason;
    }
    // The place the path leads to, when a link on the way leads elsewhere.
    const std::unique_ptr<char, FreeDeleter> real(realpath(path.c_str(), nullptr));
    if (!real) {
        return because(path, L"cannot be resolved");
    }
    return real.get() == path ? std::nullopt : distrustChain(real.get(), archiveDir);
}

bool createExclusive(const NativeString& path, const std::string& bytes) {
    const std::string name = native(path);
    const int fd = open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        return false;
    }
    std::size_t done = 0;
    bool written = true;
    while (written && done < bytes.size()) {
        const ssize_t count = write(fd, bytes.data() + done, bytes.size() - done);
        written = count > 0;
        done += written ? static_cast<std::size_t>(count) : 0;
    }
    if (close(fd) != 0 || !written) {
        unlink(name.c_str());
        return false;
    }
    return true;
}

} // namespace PrivateFiles
