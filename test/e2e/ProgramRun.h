#pragma once

#include <windows.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace e2e {

// A message box that some process of the run showed.
struct MessageBoxSeen {
    DWORD pid = 0;
    std::wstring caption;
    std::wstring text;
};

struct RunResult {
    DWORD pid = 0;
    // All 32 bits, as GetExitCodeProcess gives them.
    std::uint32_t exitCode = 0;
    std::string out;
    std::string err;
    // What reached this process's console during the run (UTF-8; empty
    // without a readable console). A launcher that attaches to its
    // parent's console for the debug trace writes there.
    std::string console;
    std::vector<MessageBoxSeen> boxes;

    // The standard error text split at line feeds (a final one ends the
    // last line rather than starting an empty one).
    std::vector<std::string> errLines() const;
    // The debug trace wherever it went: the lines of standard error, then
    // those that reached the console.
    std::vector<std::string> traceLines() const;
};

enum class StdStreams {
    // Both to files: RunResult::out and err.
    files,
    // No standard handles at all (GetStdHandle returns null), as Explorer
    // starts a GUI program.
    none,
    // Both to the NUL device.
    nul,
    // Standard output to its file, no standard error handle.
    outputOnly,
};

struct RunOptions {
    // The program's arguments; each reaches the program's CommandLineToArgvW
    // unchanged.
    std::vector<std::wstring> args;
    // Changes to this process's environment for the program, in order;
    // nullopt removes the variable.
    std::vector<std::pair<std::wstring, std::optional<std::wstring>>> env;
    // Press OK on every message box of the program and its children and
    // record it in RunResult::boxes (needs a display: the GUI suite).
    bool watchBoxes = false;
    // Start the program without this process's console (DETACHED_PROCESS),
    // as a GUI program started from a command prompt runs on Windows.
    bool detached = false;
    // Where the program's standard output and error go.
    StdStreams streams = StdStreams::files;
    // The program's current directory; empty: this process's.
    std::filesystem::path workDir;
    // Runs while the program is created but not yet resumed.
    std::function<void(const PROCESS_INFORMATION&)> whileSuspended;
    DWORD timeoutMs = 60000;
};

// Starts the program with CreateProcessW, its standard output and error
// going to files, waits for it (and ends it after the timeout, which counts
// as a failure of the test) and returns what it left.
RunResult runProgram(const std::filesystem::path& exe, const RunOptions& options);

// One argument quoted for CommandLineToArgvW, whatever it holds.
std::wstring quoteForCommandLine(const std::wstring& arg);

// This process's value of the variable; nullopt when unset.
std::optional<std::wstring> currentVar(const std::wstring& name);

} // namespace e2e
