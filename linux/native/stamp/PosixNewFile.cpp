// The stamp tool's file creation and replacement on POSIX systems.
#include "NewFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <string>

#include "FileIo.h"
#include "StampError.h"

namespace stamp {

namespace {

// Owner of a file descriptor.
class UniqueFd {
public:
    explicit UniqueFd(int fd = -1) : fd(fd) {}
    UniqueFd(UniqueFd&& other) noexcept : fd(other.release()) {}
    UniqueFd& operator=(UniqueFd&& other) noexcept {
        reset(other.release());
        return *this;
    }
    ~UniqueFd() { reset(); }
    int get() const { return fd; }
    int release() {
        const int owned = fd;
        fd = -1;
        return owned;
    }
    void reset(int newFd = -1) {
        if (fd >= 0) {
            ::close(fd);
        }
        fd = newFd;
    }

private:
    int fd;
};

[[noreturn]] void failed(const std::filesystem::path& path, int error) {
    throw StampError("cannot write " + shown(path) + ": " + std::strerror(error));
}

} // namespace

class NewFile::Handle {
public:
    explicit Handle(UniqueFd fd) : fd(std::move(fd)) {}
    UniqueFd fd;
};

NewFile::NewFile(std::unique_ptr<Handle> handle) : handle(std::move(handle)) {}
NewFile::NewFile(NewFile&&) noexcept = default;
NewFile& NewFile::operator=(NewFile&&) noexcept = default;
NewFile::~NewFile() = default;

std::optional<NewFile> NewFile::create(const std::filesystem::path& path, const std::filesystem::path& modeFrom) {
    struct stat source {};
    const bool copyMode = !modeFrom.empty() && ::stat(modeFrom.c_str(), &source) == 0;
    const mode_t mode = copyMode ? (source.st_mode & 0777) : 0666;
    // O_EXCL: only a name that is free; O_NOFOLLOW: never through a link.
    UniqueFd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode));
    if (fd.get() < 0) {
        if (errno == EEXIST || errno == ELOOP) {
            return std::nullopt;
        }
        failed(path, errno);
    }
    NewFile file(std::make_unique<Handle>(std::move(fd)));
    file.path = path;
    // The input's mode whatever the umask.
    if (copyMode && ::fchmod(file.handle->fd.get(), mode) != 0) {
        const int error = errno;
        ::unlink(path.c_str());
        failed(path, error);
    }
    return file;
}

void NewFile::write(const Bytes& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t written = ::write(handle->fd.get(), bytes.data() + done, bytes.size() - done);
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            failed(path, written < 0 ? errno : EIO);
        }
        done += static_cast<std::size_t>(written);
    }
}

void NewFile::commit() {
    if (::fsync(handle->fd.get()) != 0) {
        failed(path, errno);
    }
    if (::close(handle->fd.release()) != 0) {
        failed(path, errno);
    }
}

void replaceFile(const std::filesystem::path& from, const std::filesystem::path& to) {
    if (::rename(from.c_str(), to.c_str()) != 0) {
        failed(to, errno);
    }
    // The new directory entry on the disk too. Some file systems cannot
    // sync a directory; the file is in place all the same.
    const std::filesystem::path directory = to.has_parent_path() ? to.parent_path() : ".";
    const UniqueFd fd(::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.get() >= 0) {
        ::fsync(fd.get());
    }
}

namespace {

// What the handler removes: a copy it can read without allocating.
char signalPath[4096];
const int removingSignals[] = {SIGINT, SIGTERM, SIGHUP};
struct sigaction previousActions[sizeof removingSignals / sizeof *removingSignals];

extern "C" void removeAndResignal(int signal) {
    if (signalPath[0]) {
        ::unlink(signalPath);
    }
    // The default action ends the process with the signal's status.
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

} // namespace

RemoveOnSignal::RemoveOnSignal(const std::filesystem::path& path) {
    // A name too long to copy is left alone rather than cut to another one.
    const std::string& text = path.native();
    const bool fits = text.size() < sizeof signalPath;
    std::memcpy(signalPath, text.c_str(), fits ? text.size() + 1 : 1);
    if (!fits) {
        signalPath[0] = '\0';
    }
    struct sigaction action {};
    action.sa_handler = removeAndResignal;
    sigemptyset(&action.sa_mask);
    for (std::size_t i = 0; i < sizeof removingSignals / sizeof *removingSignals; ++i) {
        ::sigaction(removingSignals[i], nullptr, &previousActions[i]);
        // A signal the caller ignores (nohup) stays ignored.
        if (previousActions[i].sa_handler != SIG_IGN) {
            ::sigaction(removingSignals[i], &action, nullptr);
        }
    }
}

RemoveOnSignal::~RemoveOnSignal() {
    for (std::size_t i = 0; i < sizeof removingSignals / sizeof *removingSignals; ++i) {
        ::sigaction(removingSignals[i], &previousActions[i], nullptr);
    }
}

} // namespace stamp
