#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "ChildProcess.h"

namespace packapps {

// The top-level windows of one X display, through xdotool: found by their
// title or class, read back and closed as a user would.
class DesktopWindows {
public:
    explicit DesktopWindows(std::string display) : display(std::move(display)) {}

    // The visible windows that xdotool's search options select, e.g.
    // {"--class", "^Foo$"}; their ids in xdotool's order.
    std::vector<std::string> find(const std::vector<std::string>& search) const;

    // Polls until a visible window matches (its id), the program has ended
    // (nullopt at once: it will show nothing more) or the time is up. A
    // polling loop, not xdotool's --sync: a program that dies is noticed at
    // once, and a slow machine gets the whole time.
    std::optional<std::string> waitFor(const std::vector<std::string>& search, jdktest::ChildProcess& program,
                                       std::chrono::seconds timeout) const;

    std::string title(const std::string& window) const;
    // The class part of WM_CLASS (the desktop entry's StartupWMClass).
    std::string windowClass(const std::string& window) const;
    // Gives the window the keyboard focus and presses the keys on it
    // ("alt+F4"), through the X test extension: no window manager needed.
    void pressKeys(const std::string& window, const std::string& keys) const;

private:
    jdktest::RunResult xdotool(const std::vector<std::string>& args) const;

    std::string display;
};

} // namespace packapps
