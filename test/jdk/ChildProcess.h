#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace jdktest {

namespace fs = std::filesystem;

struct RunResult {
    // The exit status; -1 when the program was ended by a signal.
    int exitCode = -1;
    int signal = 0;
    // Still running at the timeout (and killed then).
    bool timedOut = false;
    std::string out;
    std::string err;

    std::vector<std::string> outLines() const;
    std::vector<std::string> errLines() const;
};

// Changes to this process's environment for the program, in order; nullopt
// removes the variable.
using EnvChanges = std::vector<std::pair<std::string, std::optional<std::string>>>;

struct RunOptions {
    std::vector<std::string> args;
    EnvChanges env;
    // The program's current directory; empty: this process's.
    fs::path workDir;
    // Where standard output and error go; read back by wait().
    fs::path outFile;
    fs::path errFile;
    std::chrono::milliseconds timeout{60000};
};

// A started program; killed (and reaped) when the owner goes away while it
// still runs.
class ChildProcess {
public:
    ChildProcess(const fs::path& exe, RunOptions options);
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    pid_t pid() const { return child; }
    // Still running; reaps the program when it has ended.
    bool running();
    // Waits for the end (killing the program at the timeout) and returns its
    // status with what it wrote.
    RunResult wait();

private:
    RunOptions options;
    std::chrono::steady_clock::time_point started;
    pid_t child = -1;
    std::optional<int> status;
};

// Starts the program, waits for it and returns what it left. Output goes to
// files in a fresh scratch directory unless options name them.
RunResult runProgram(const fs::path& exe, RunOptions options);

// The bytes of a file; empty when it cannot be read.
std::string readFile(const fs::path& file);

} // namespace jdktest
