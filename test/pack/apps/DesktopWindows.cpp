/*
 * Runs xdotool and xprop as short-lived child programs on one X display and reads their answers
 * from the output. Window ids stay plain strings: waitFor repeats find until it has one, and
 * title, windowClass and pressKeys take it from there. The display's name is the sole state, so an
 * id may outlive its window.
 */
#include "DesktopWindows.h"

#include <stdexcept>
#include <thread>

#include "TestEnvironment.h"

namespace packapps {

using jdktest::RunOptions;
using jdktest::RunResult;

// The exit status is left to the caller. The time limit also bounds a focus request that waits for
// its window.
RunResult DesktopWindows::xdotool(const std::vector<std::string>& args) const {
    RunOptions options;
    options.args = args;
    options.env = {{"DISPLAY", display}};
    options.timeout = std::chrono::seconds(30);
    return jdktest::runProgram("/usr/bin/xdotool", std::move(options));
}

std::vector<std::string> DesktopWindows::find(const std::vector<std::string>& search) const {
    std::vector<std::string> args{"search", "--onlyvisible"};
    args.insert(args.end(), search.begin(), search.end());
    // Exit status 1 is "no window": not an error.
    const RunResult result = xdotool(args);
    if (result.timedOut || (result.exitCode != 0 && result.exitCode != 1)) {
        throw std::runtime_error("xdotool search failed: " + result.err);
    }
    std::vector<std::string> windows;
    for (const std::string& line : result.outLines()) {
        if (!line.empty()) {
            windows.push_back(line);
        }
    }
    return windows;
}

std::optional<std::string> DesktopWindows::waitFor(const std::vector<std::string>& search,
                                                   jdktest::ChildProcess& program,
                                                   std::chrono::seconds timeout) const {
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < end) {
        const std::vector<std::string> windows = find(search);
        if (!windows.empty()) {
            return windows.front();
        }
        // Asked after the search, so a window found in this round still counts if the program has
        // just ended.
        if (!program.running()) {
            return std::nullopt;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
    }
    return std::nullopt;
}

std::string DesktopWindows::title(const std::string& window) const {
    const RunResult result = xdotool({"getwindowname", window});
    return result.outLines().empty() ? std::string() : result.outLines().front();
}

std::string DesktopWindows::windowClass(const std::string& window) const {
    RunOptions options;
    options.args = {"-id", window, "WM_CLASS"};
    options.env = {{"DISPLAY", display}};
    options.timeout = std::chrono::seconds(30);
    // WM_CLASS(STRING) = "instance", "class"
    const std::string line = jdktest::runProgram("/usr/bin/xprop", std::move(options)).out;
    // Read from the end: in "foo", "Foo" the last two quotes enclose Foo. A quote at position 0 is
    // excluded because close - 1 would wrap around.
    const std::size_t close = line.rfind('"');
    const std::size_t open = close == std::string::npos || close == 0 ? std::string::npos
                                                                       : line.rfind('"', close - 1);
    return open == std::string::npos ? std::string() : line.substr(open + 1, close - open - 1);
}

void DesktopWindows::pressKeys(const std::string& window, const std::string& keys) const {
    // --sync waits for the focus to arrive; the keys below go to whichever window has it.
    xdotool({"windowfocus", "--sync", window});
    xdotool({"key", "--clearmodifiers", keys});
}

} // namespace packapps
