/*
 * Runs Windows programs through tools/wine-run, naming the same prefix in each call. The
 * constructor blocks until it has an exclusive lock on a file beside the prefix. run() returns the
 * program's result, while start() hands back a child process object. The destructor first stops
 * the prefix and only then closes the lock file, so the next holder does not meet a session that
 * is still being stopped.
 */
#include "WineSession.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <stdexcept>

namespace packapps {
namespace {

fs::path wineRun() { return fs::path(HALYARD_SOURCE_DIR) / "tools" / "wine-run"; }

} // namespace

WineSession::WineSession(fs::path prefix, std::string display, fs::path logDir)
    : prefixDir(std::move(prefix)), display(std::move(display)), logDir(std::move(logDir)) {
    fs::create_directories(prefixDir.parent_path());
    // Not wine-run's own lock files: those are held only while it sets up.
    const std::string lockFile = prefixDir.string() + ".session.lock";
    // A flock belongs to the open file, not to the process: a child that inherited the descriptor
    // could keep the lock after this object closes it, hence O_CLOEXEC.
    lockFd = open(lockFile.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (lockFd < 0 || flock(lockFd, LOCK_EX) != 0) {
        if (lockFd >= 0) {
            // The destructor does not run when the constructor throws.
            close(lockFd);
        }
        throw std::runtime_error("cannot lock " + lockFile);
    }
}

WineSession::~WineSession() {
    jdktest::RunOptions options;
    options.args = {"--prefix", prefixDir.string(), "--stop"};
    options.timeout = std::chrono::seconds(60);
    jdktest::runProgram(wineRun(), std::move(options));
    close(lockFd);
}

jdktest::RunOptions WineSession::optionsFor(const std::vector<std::string>& command) const {
    jdktest::RunOptions options;
    options.args = {"--prefix", prefixDir.string()};
    options.args.insert(options.args.end(), command.begin(), command.end());
    options.env = {{"DISPLAY", display}};
    return options;
}

jdktest::RunResult WineSession::run(const std::vector<std::string>& command, std::chrono::seconds timeout) {
    jdktest::RunOptions options = optionsFor(command);
    options.timeout = timeout;
    return jdktest::runProgram(wineRun(), std::move(options));
}

std::unique_ptr<jdktest::ChildProcess> WineSession::start(const std::vector<std::string>& command,
                                                         const std::string& logName) {
    jdktest::RunOptions options = optionsFor(command);
    options.outFile = logDir / (logName + ".out");
    options.errFile = logDir / (logName + ".err");
    options.timeout = std::chrono::minutes(30);
    return std::make_unique<jdktest::ChildProcess>(wineRun(), std::move(options));
}

std::string WineSession::windowsPath(const fs::path& hostPath) {
    // "/tmp/a/../b.msi" becomes "Z:\tmp\b.msi"; a relative path is taken from the current
    // directory.
    std::string path = "Z:" + fs::absolute(hostPath).lexically_normal().string();
    for (char& c : path) {
        if (c == '/') {
            c = '\\';
        }
    }
    return path;
}

} // namespace packapps
