#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <ostream>
#include <string>

#include "ChildProcess.h"
#include "TestEnvironment.h"

namespace jdktest {

struct Rgb {
    std::uint8_t r = 0, g = 0, b = 0;
    bool operator==(const Rgb& other) const {
        return r == other.r && g == other.g && b == other.b;
    }
};

inline void PrintTo(const Rgb& colour, std::ostream* os) {
    *os << "rgb(" << int(colour.r) << "," << int(colour.g) << "," << int(colour.b) << ")";
}

// A screenshot as 8-bit RGB pixels.
class Screenshot {
public:
    // Reads a binary PPM (P6, maximum 255); nullopt when it is not one.
    static std::optional<Screenshot> fromPpm(const std::string& bytes);
    int width() const { return w; }
    int height() const { return h; }
    Rgb at(int x, int y) const;

private:
    int w = 0, h = 0;
    std::string pixels;
};

// An Xvfb server on a display number it chose itself, ended with the owner.
class VirtualDisplay {
public:
    static constexpr int width = 1024;
    static constexpr int height = 768;

    VirtualDisplay();
    // The value for DISPLAY, e.g. ":3".
    const std::string& name() const { return display; }
    // The whole screen now; nullopt when it cannot be taken.
    std::optional<Screenshot> screenshot() const;

private:
    testenv::TempDir scratch{L"-xvfb"};
    std::unique_ptr<ChildProcess> server;
    std::string display;
};

} // namespace jdktest
