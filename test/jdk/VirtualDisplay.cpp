/*
 * Starts an Xvfb server for its owner and turns what the server's screen shows into pixels a test
 * can compare. The constructor hands the server the write end of a pipe and blocks until the
 * display number comes back through it, so the display's name is known once construction succeeds.
 * A screenshot then runs ImageMagick's import against that display, passes through a file in the
 * scratch folder and is parsed as PPM. Startup problems throw, while an import that fails gives
 * nullopt, so a caller may simply try again.
 */
#include "VirtualDisplay.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <sstream>
#include <stdexcept>

namespace jdktest {
namespace {

// A descriptor closed with its owner.
class Fd {
public:
    explicit Fd(int fd = -1) : fd(fd) {}
    ~Fd() { reset(); }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd; }
    // Setting fd to -1 makes a second call, or the destructor after a reset, do nothing; closing
    // the same number twice could hit a descriptor opened in between.
    void reset() {
        if (fd >= 0) {
            close(fd);
        }
        fd = -1;
    }

private:
    int fd;
};

// Reads the display number Xvfb writes (a line) to its -displayfd.
std::string readDisplayNumber(const Fd& pipe, std::chrono::milliseconds timeout) {
    std::string text;
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (text.find('\n') == std::string::npos) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            end - std::chrono::steady_clock::now());
        pollfd wait{pipe.get(), POLLIN, 0};
        // The time left is checked first because poll takes a negative timeout as no limit at all.
        if (left.count() <= 0 || poll(&wait, 1, static_cast<int>(left.count())) <= 0) {
            throw std::runtime_error("Xvfb did not report its display");
        }
        char buffer[32];
        const ssize_t got = read(pipe.get(), buffer, sizeof buffer);
        if (got <= 0) {
            throw std::runtime_error("Xvfb ended before reporting its display");
        }
        text.append(buffer, static_cast<std::size_t>(got));
    }
    return text.substr(0, text.find('\n'));
}

} // namespace

std::optional<Screenshot> Screenshot::fromPpm(const std::string& bytes) {
    std::istringstream in(bytes);
    std::string magic;
    Screenshot shot;
    int maximum = 0;
    in >> magic >> shot.w >> shot.h >> maximum;
    if (!in || magic != "P6" || maximum != 255 || shot.w <= 0 || shot.h <= 0) {
        return std::nullopt;
    }
    in.get();  // the one white-space character before the pixels
    const std::size_t size = static_cast<std::size_t>(shot.w) * static_cast<std::size_t>(shot.h) * 3;
    shot.pixels = bytes.substr(static_cast<std::size_t>(in.tellg()));
    if (shot.pixels.size() < size) {
        return std::nullopt;
    }
    return shot;
}

Rgb Screenshot::at(int x, int y) const {
    // Row y starts y * w pixels in: on a 1024-wide screen, at(412, 384) reads from byte (384 *
    // 1024 + 412) * 3 = 1180884. The caller keeps x and y inside the picture.
    const std::size_t offset = (static_cast<std::size_t>(y) * static_cast<std::size_t>(w) +
                                static_cast<std::size_t>(x)) * 3;
    return {static_cast<std::uint8_t>(pixels[offset]), static_cast<std::uint8_t>(pixels[offset + 1]),
            static_cast<std::uint8_t>(pixels[offset + 2])};
}

VirtualDisplay::VirtualDisplay() {
    int ends[2];
    if (pipe(ends) != 0) {
        throw std::runtime_error("pipe failed");
    }
    const Fd readEnd(ends[0]);
    // The server must not inherit the read end. The write end stays inheritable, since its number
    // goes on the command line and must mean the same descriptor there.
    fcntl(readEnd.get(), F_SETFD, FD_CLOEXEC);
    Fd writeEnd(ends[1]);
    RunOptions options;
    options.args = {"-displayfd", std::to_string(writeEnd.get()),
                    "-screen", "0", std::to_string(width) + "x" + std::to_string(height) + "x24",
                    "-nolisten", "tcp"};
    options.outFile = scratch / "xvfb.out";
    options.errFile = scratch / "xvfb.err";
    server = std::make_unique<ChildProcess>("/usr/bin/Xvfb", options);
    // Only the server may hold the write end: a read then ends when it does.
    writeEnd.reset();
    display = ":" + readDisplayNumber(readEnd, std::chrono::seconds(20));
}

std::optional<Screenshot> VirtualDisplay::screenshot() const {
    RunOptions options;
    const fs::path file = scratch / "screen.ppm";
    // -depth 8 gives the maximum of 255 that fromPpm insists on.
    options.args = {"-display", display, "-window", "root", "-depth", "8", "ppm:" + file.string()};
    options.timeout = std::chrono::seconds(20);
    const RunResult result = runProgram("/usr/bin/import", options);
    if (result.exitCode != 0) {
        return std::nullopt;
    }
    return Screenshot::fromPpm(readFile(file));
}

} // namespace jdktest
