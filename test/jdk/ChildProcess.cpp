/*
 * Runs a program in a process group of its own, with its output going to files, and gathers its
 * exit code or signal and what it printed. The constructor forks and executes, wait() polls
 * running() until the child ends or the timeout passes, and runProgram() does both with temporary
 * output files where none are named. The methods share status, which stays empty until waitpid has
 * reaped the child; after that the pid may belong to another process, so nothing waits for it or
 * signals it again.
 */
#include "ChildProcess.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "TestEnvironment.h"

extern char** environ;

namespace jdktest {
namespace {

// NUL-terminated pointer arrays over strings that outlive them, as execve
// takes them; built before fork, so the child only calls async-signal-safe
// functions.
class CStringArray {
public:
    explicit CStringArray(std::vector<std::string> items) : items(std::move(items)) {
        // The pointers must come from the member, not from the parameter of the same name, whose
        // strings were moved away.
        for (std::string& item : this->items) {
            pointers.push_back(item.data());
        }
        pointers.push_back(nullptr);
    }
    char* const* get() const { return pointers.data(); }

private:
    std::vector<std::string> items;
    std::vector<char*> pointers;
};

// Merges the changes into this process's environment, one entry per name. Splitting at the first
// '=' keeps later ones in the value: "A=b=c" is A with "b=c".
std::vector<std::string> environmentWith(const EnvChanges& changes) {
    std::map<std::string, std::string> vars;
    for (char** entry = environ; *entry; ++entry) {
        const std::string text(*entry);
        const std::size_t eq = text.find('=');
        if (eq != std::string::npos) {
            vars[text.substr(0, eq)] = text.substr(eq + 1);
        }
    }
    for (const auto& [name, value] : changes) {
        if (value) {
            vars[name] = *value;
        } else {
            // A change without a value removes the variable, while an empty value keeps it as
            // "NAME=".
            vars.erase(name);
        }
    }
    std::vector<std::string> result;
    for (const auto& [name, value] : vars) {
        result.push_back(name + "=" + value);
    }
    return result;
}

[[noreturn]] void childFails(const char* what) {
    const char* reason = strerror(errno);
    (void)!write(STDERR_FILENO, what, strlen(what));
    (void)!write(STDERR_FILENO, ": ", 2);
    (void)!write(STDERR_FILENO, reason, strlen(reason));
    (void)!write(STDERR_FILENO, "\n", 1);
    // _exit skips the exit handlers and stdio buffers inherited from the parent, which exit would
    // run and flush a second time. The parent sees a failed start as exit code 127.
    _exit(127);
}

void redirect(const char* file, int target) {
    const int fd = open(file, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0 || dup2(fd, target) < 0) {
        childFails("redirecting the output");
    }
    close(fd);
}

} // namespace

std::vector<std::string> RunResult::outLines() const { return testenv::splitLines(out); }
std::vector<std::string> RunResult::errLines() const { return testenv::splitLines(err); }

std::string readFile(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

ChildProcess::ChildProcess(const fs::path& exe, RunOptions runOptions)
    : options(std::move(runOptions)) {
    if (options.outFile.empty() || options.errFile.empty()) {
        throw std::invalid_argument("a child process needs its output files");
    }
    std::vector<std::string> argv{exe.string()};
    argv.insert(argv.end(), options.args.begin(), options.args.end());
    const CStringArray args(argv);
    const CStringArray env(environmentWith(options.env));
    const std::string path = exe.string();
    const std::string dir = options.workDir.string();
    const std::string out = options.outFile.string();
    const std::string err = options.errFile.string();

    // Taken before the fork, so the timeout covers the start of the program too.
    started = std::chrono::steady_clock::now();
    child = fork();
    if (child < 0) {
        throw std::runtime_error(std::string("fork: ") + strerror(errno));
    }
    if (child == 0) {
        // Makes the child the leader of a new group whose id is its pid; kill(-child) then reaches
        // the helpers it starts as well.
        setpgid(0, 0);
        const int null = open("/dev/null", O_RDONLY);
        // Input is at its end from the start, so a program that reads it does not block.
        if (null < 0 || dup2(null, STDIN_FILENO) < 0) {
            childFails("opening /dev/null");
        }
        redirect(out.c_str(), STDOUT_FILENO);
        redirect(err.c_str(), STDERR_FILENO);
        // Comes after the redirections, so relative output paths are resolved against the parent's
        // directory, but a relative program path against the new one.
        if (!dir.empty() && chdir(dir.c_str()) != 0) {
            childFails("chdir");
        }
        execve(path.c_str(), args.get(), env.get());
        childFails(path.c_str());
    }
}

ChildProcess::~ChildProcess() {
    if (!status) {
        // The whole group: a runtime may have started helpers of its own.
        kill(-child, SIGKILL);
        // Covers a child that has not reached setpgid yet, when there is no group to signal.
        kill(child, SIGKILL);
        int ignored = 0;
        waitpid(child, &ignored, 0);
    }
}

bool ChildProcess::running() {
    if (status) {
        return false;
    }
    int waitStatus = 0;
    const pid_t done = waitpid(child, &waitStatus, WNOHANG);
    if (done == child) {
        // Kept because a child can be reaped only once; later calls answer from it.
        status = waitStatus;
        return false;
    }
    return true;
}

RunResult ChildProcess::wait() {
    RunResult result;
    while (running()) {
        // A child that overruns is killed with its group and reaped here; the output written so
        // far is still returned.
        if (std::chrono::steady_clock::now() - started > options.timeout) {
            kill(-child, SIGKILL);
            int waitStatus = 0;
            waitpid(child, &waitStatus, 0);
            status = waitStatus;
            result.timedOut = true;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    if (WIFEXITED(*status)) {
        result.exitCode = WEXITSTATUS(*status);
    } else if (WIFSIGNALED(*status)) {
        result.signal = WTERMSIG(*status);
    }
    result.out = readFile(options.outFile);
    result.err = readFile(options.errFile);
    return result;
}

RunResult runProgram(const fs::path& exe, RunOptions options) {
    // Declared before the process, so it is destroyed after it and the output files' directory
    // outlasts the child.
    const testenv::TempDir scratch(L"-run");
    if (options.outFile.empty()) {
        options.outFile = scratch / "stdout";
    }
    if (options.errFile.empty()) {
        options.errFile = scratch / "stderr";
    }
    ChildProcess process(exe, std::move(options));
    return process.wait();
}

} // namespace jdktest
