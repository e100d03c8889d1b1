// The real runtime itself shows app.splash (the launcher only loads its
// libraries first): on a display of its own, read back through GDI while the
// application runs.
#include <gtest/gtest.h>

#include <atomic>
#include <ios>
#include <optional>
#include <thread>

#include "ProbeOutput.h"
#include "RuntimeImage.h"
#include "TestEnvironment.h"

namespace winjdk {
namespace {

// The colour of splash.png (made by the build), seen nowhere else on an
// empty screen.
const COLORREF splashColour = RGB(0x2E, 0x8B, 0x57);

// The screen's device context, released with its owner.
class ScreenDc {
public:
    ScreenDc() : dc(GetDC(nullptr)) {}
    ~ScreenDc() { ReleaseDC(nullptr, dc); }
    ScreenDc(const ScreenDc&) = delete;
    ScreenDc& operator=(const ScreenDc&) = delete;
    COLORREF at(int x, int y) const { return GetPixel(dc, x, y); }

private:
    HDC dc;
};

// The pixels that tell a splash-sized window of the image's colour at the
// centre of the screen from anything else.
struct Sample {
    COLORREF centre, corner, leftOfSplash, insideSplash;
    bool operator==(const Sample& other) const {
        return centre == other.centre && corner == other.corner &&
               leftOfSplash == other.leftOfSplash && insideSplash == other.insideSplash;
    }
    bool showsSplash() const { return centre == splashColour && insideSplash == splashColour; }
};

Sample sample(const ScreenDc& screen) {
    const int x = GetSystemMetrics(SM_CXSCREEN) / 2;
    const int y = GetSystemMetrics(SM_CYSCREEN) / 2;
    return {screen.at(x, y), screen.at(0, 0), screen.at(x - 100, y), screen.at(x - 70, y - 40)};
}

class Splash : public ::testing::TestWithParam<RuntimeAndRoad> {};

TEST_P(Splash, ShownByTheRuntime) {
    const auto& [runtime, road] = GetParam();
    RuntimeImage image;
    image.linkRuntime(runtime).setCfg(
        "[Application]\n"
        "app.mainclass=probe.Main\n"
        "app.classpath=$APPDIR\\main\n"
        "app.classpath=$APPDIR\\helper.jar\n"
        "app.splash=$APPDIR\\splash.png\n"
        "[JavaOptions]\n"
        "java-options=-Dprobe.sleep=3000\n");

    // The runtime shows the splash before main runs and keeps it up until
    // the process ends; the screen is watched meanwhile. The window appears
    // before its picture is whole, and the four pixels are read one after
    // another: only the same picture twice in a row, with the splash's
    // colour inside it, counts as seen.
    std::atomic<bool> ended{false};
    std::optional<Sample> seen, last;
    std::thread watcher([&ended, &seen, &last] {
        const ScreenDc screen;
        const ULONGLONG deadline = GetTickCount64() + 60000;
        while (!ended && GetTickCount64() < deadline) {
            const Sample now = sample(screen);
            if (now.showsSplash() && last == now) {
                seen = now;
                return;
            }
            last = now;
            Sleep(50);
        }
    });
    const e2e::RunResult result = image.run(road);
    ended = true;
    watcher.join();

    ASSERT_TRUE(seen) << "no steady splash at the centre of the screen (last seen: centre 0x" << std::hex
                      << (last ? last->centre : 0) << ", inside 0x" << (last ? last->insideSplash : 0)
                      << "); stderr: " << result.err;
    // A splash-sized window, not a painted screen.
    EXPECT_NE(seen->corner, splashColour);
    EXPECT_NE(seen->leftOfSplash, splashColour);
    EXPECT_EQ(result.exitCode, 0u) << result.err;
    EXPECT_TRUE(jdktest::hasLinesInOrder(testenv::splitLines(result.out), {"args 0"}));
}

INSTANTIATE_TEST_SUITE_P(
    Runtimes, Splash,
    everyRuntimeAndRoad(), RuntimeAndRoadName());

} // namespace
} // namespace winjdk
