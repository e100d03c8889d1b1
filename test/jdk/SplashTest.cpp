// The runtime itself shows app.splash, on a display of this test's own.
#include <gtest/gtest.h>

#include <optional>
#include <thread>

#include "Jdks.h"
#include "JdkImage.h"
#include "ProbeOutput.h"
#include "VirtualDisplay.h"

namespace jdktest {
namespace {

// The colour of splash.png (made by the build), seen nowhere else on an
// empty Xvfb screen.
constexpr Rgb splashColour{0x2E, 0x8B, 0x57};

// The pixels that tell a splash-sized window of the image's colour at the
// centre of the screen from anything else.
struct Sample {
    Rgb centre, corner, leftOfSplash, insideSplash;
    bool operator==(const Sample& other) const {
        return centre == other.centre && corner == other.corner &&
               leftOfSplash == other.leftOfSplash && insideSplash == other.insideSplash;
    }
    bool showsSplash() const { return centre == splashColour && insideSplash == splashColour; }
};

Sample sample(const Screenshot& shot) {
    const int x = VirtualDisplay::width / 2;
    const int y = VirtualDisplay::height / 2;
    return {shot.at(x, y), shot.at(0, 0), shot.at(x - 100, y), shot.at(x - 70, y - 40)};
}


class Splash : public ::testing::TestWithParam<Jdk> {};

TEST_P(Splash, ShownByTheRuntime) {
    const Jdk& jdk = GetParam();
    if (!fs::exists(jdk.home / "lib" / "libsplashscreen.so")) {
        GTEST_SKIP() << "a headless runtime: no lib/libsplashscreen.so in " << jdk.home;
    }
    const VirtualDisplay screen;
    JdkImage image;
    image.linkRuntime(jdk.home)
        .setCfg("[Application]\n"
                "app.mainclass=probe.Main\n"
                "app.classpath=$APPDIR/main\n"
                "app.classpath=$APPDIR/helper.jar\n"
                "app.splash=$APPDIR/splash.png\n"
                "[JavaOptions]\n"
                "java-options=-Dprobe.sleep=3000\n");

    ChildProcess launcher(image.exe(), image.runOptions({}, {{"DISPLAY", screen.name()}}));
    // The centre of the screen is the centre of the splash, which the
    // runtime shows before main runs and keeps up until the process ends.
    // The window appears before its picture is whole: only the same picture
    // twice in a row, with the splash's colour inside it, counts as seen.
    std::optional<Sample> seen, last;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (launcher.running() && std::chrono::steady_clock::now() < deadline) {
        if (const auto shot = screen.screenshot()) {
            const Sample now = sample(*shot);
            if (now.showsSplash() && last == now) {
                seen = now;
                break;
            }
            last = now;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    const RunResult result = launcher.wait();

    ASSERT_TRUE(seen) << "no steady splash at the centre of the screen; stderr: " << result.err;
    // A splash-sized window, not a painted screen.
    EXPECT_EQ(seen->corner, Rgb{});
    EXPECT_EQ(seen->leftOfSplash, Rgb{});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_TRUE(hasLinesInOrder(result.outLines(), {"args 0"}));
}

INSTANTIATE_TEST_SUITE_P(Jdks, Splash, ::testing::ValuesIn(installedJdks()),
                         [](const auto& info) { return testNameOf(info.param.name); });

} // namespace
} // namespace jdktest
