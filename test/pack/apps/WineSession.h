#pragma once

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "ChildProcess.h"

namespace packapps {

namespace fs = std::filesystem;

// One test's use of a Wine prefix kept in the build tree (tools/wine-run
// makes it on first use): held alone for as long as the owner lives, since
// Wine's desktop process belongs to the display of the program that started
// it, and tests on other displays would share it. The wineserver, and every
// Windows process still running, ends with the owner.
class WineSession {
public:
    WineSession(fs::path prefix, std::string display, fs::path logDir);
    ~WineSession();
    WineSession(const WineSession&) = delete;
    WineSession& operator=(const WineSession&) = delete;

    // Runs a Windows program (msiexec, a path on the host) to its end.
    // Wine hands on only the low 8 bits of the exit code.
    jdktest::RunResult run(const std::vector<std::string>& command, std::chrono::seconds timeout);
    // Starts one and leaves it running; its output goes to files in logDir.
    std::unique_ptr<jdktest::ChildProcess> start(const std::vector<std::string>& command,
                                                 const std::string& logName);

    const fs::path& prefix() const { return prefixDir; }
    // A host path as Windows programs see it (Z: is the host's root).
    static std::string windowsPath(const fs::path& hostPath);

private:
    jdktest::RunOptions optionsFor(const std::vector<std::string>& command) const;

    fs::path prefixDir;
    std::string display;
    fs::path logDir;
    int lockFd = -1;
};

} // namespace packapps
