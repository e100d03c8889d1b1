/*
 * Starts other programs and waits for them, and answers small questions about the host. run does
 * the work: it spawns without a shell, optionally collects the output through a pipe, and returns
 * an exit code. runChecked builds on it and turns a nonzero code into a PackError carrying the end
 * of the output.
 */
#include "Host.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "PackError.h"
#include "PosixSpawn.h"

extern char** environ;

namespace pack {
namespace host {
namespace {

// Closes a descriptor when it goes out of scope.
class Fd {
public:
    explicit Fd(int fd = -1) : fd(fd) {}
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    ~Fd() { reset(); }
    int get() const { return fd; }
    void reset() {
        if (fd >= 0) {
            ::close(fd);
            // Forgetting the number keeps the destructor from closing it again after an early
            // reset, when it may already belong to another file.
            fd = -1;
        }
    }

private:
    int fd;
};

// The last few lines of a tool's output, for a one-line message.
std::string tail(const std::string& text) {
    std::string trimmed = text;
    while (!trimmed.empty() && (trimmed.back() == '\n' || trimmed.back() == '\r')) {
        trimmed.pop_back();
    }
    constexpr std::size_t keep = 600;
    if (trimmed.size() > keep) {
        // Keeps the end, where tools tend to put the error: 1000 bytes become "..." plus the last
        // 600, so 603.
        trimmed = "..." + trimmed.substr(trimmed.size() - keep);
    }
    for (char& c : trimmed) {
        if (c == '\n') {
            c = ' ';
        }
    }
    return trimmed;
}

} // namespace

int run(const std::vector<std::string>& argv, std::string* output) {
    if (argv.empty()) {
        throw PackError("no program to run");
    }
    int pipeFds[2];
    // O_CLOEXEC keeps both pipe ends out of the child; the copies that dup2 makes on 1 and 2 stay
    // open there.
    if (::pipe2(pipeFds, O_CLOEXEC) != 0) {
        throw PackError(std::string("pipe: ") + std::strerror(errno));
    }
    Fd readEnd(pipeFds[0]);
    Fd writeEnd(pipeFds[1]);

    SpawnActions actions;
    posix_spawn_file_actions_addopen(actions.get(), 0, "/dev/null", O_RDONLY, 0);
    if (output) {
        posix_spawn_file_actions_adddup2(actions.get(), writeEnd.get(), 1);
        posix_spawn_file_actions_adddup2(actions.get(), writeEnd.get(), 2);
    } else {
        posix_spawn_file_actions_addopen(actions.get(), 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(actions.get(), 2, "/dev/null", O_WRONLY, 0);
    }
    std::vector<char*> args;
    for (const std::string& arg : argv) {
        // The pointers borrow from argv, which outlives the spawn call.
        args.push_back(const_cast<char*>(arg.c_str()));
    }
    args.push_back(nullptr);
    pid_t pid = 0;
    const int rc = ::posix_spawnp(&pid, args[0], actions.get(), nullptr, args.data(), environ);
    // posix_spawnp returns the error number itself, so errno is not consulted.
    if (rc != 0) {
        throw PackError("cannot run " + argv[0] + ": " + std::strerror(rc));
    }
    // The parent's write end must go before the read loop: while it is open, read never reports
    // the end of the output and the loop would hang.
    writeEnd.reset();
    if (output) {
        char buffer[65536];
        for (;;) {
            const ssize_t n = ::read(readEnd.get(), buffer, sizeof buffer);
            if (n > 0) {
                output->append(buffer, static_cast<std::size_t>(n));
            } else if (n == 0 || errno != EINTR) {
                break;
            }
        }
    }
    int status = 0;
    // Waits only after the pipe is drained. The other order could deadlock, with the child blocked
    // on a full pipe.
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) {
            throw PackError("waiting for " + argv[0] + ": " + std::strerror(errno));
        }
    }
    if (WIFEXITED(status)) {
        return WEXITSTATUS(status);
    }
    // A killed child is reported the way shells do it: signal 9 gives 137.
    return 128 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
}

void runChecked(const std::string& what, const std::vector<std::string>& argv) {
    std::string output;
    const int rc = run(argv, &output);
    if (rc != 0) {
        throw PackError(what + " failed (exit " + std::to_string(rc) + "): " + tail(output));
    }
}

bool hasProgram(const std::string& name) {
    const char* path = std::getenv("PATH");
    if (!path) {
        return false;
    }
    std::string dirs = path;
    std::size_t start = 0;
    // The <= lets a trailing colon count as an empty entry, which means the current directory: for
    // "/bin:" start reaches 5, the size, and "." is tried.
    while (start <= dirs.size()) {
        const std::size_t end = dirs.find(':', start);
        const std::string dir = dirs.substr(start, end == std::string::npos ? std::string::npos : end - start);
        const std::string candidate = (dir.empty() ? std::string(".") : dir) + "/" + name;
        if (::access(candidate.c_str(), X_OK) == 0) {
            return true;
        }
        if (end == std::string::npos) {
            break;
        }
        start = end + 1;
    }
    return false;
}

std::filesystem::path executablePath() {
    return std::filesystem::read_symlink("/proc/self/exe");
}

bool isTerminal(std::FILE* stream) {
    return ::isatty(::fileno(stream)) == 1;
}

} // namespace host
} // namespace pack
