// The debug console: a launcher started from a program that has a console
// (a command prompt) writes its trace into that console, not into the
// standard error it was given. Needs a real console: run-in-terminal.sh.
#include <gtest/gtest.h>

#include "OwnedHandle.h"
#include "Scenario.h"

namespace e2e {
namespace {

TEST(DebugConsole, TraceGoesToTheStartingProgramsConsole) {
    const UniqueFileHandle console(CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE,
                                               FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                               OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(console) << "no console: run the test in a terminal";

    AppImage image;
    image.removeRuntime();
    RunOptions options = inProcessOptions(image);
    options.detached = true;
    options.env.emplace_back(L"ORVANE_DEBUG", std::wstring(L"true"));

    const RunResult result = runLauncher(image, options);
    const std::string& text = result.console;

    EXPECT_EQ(result.exitCode, 1u);
    EXPECT_EQ(result.err, "") << "the trace did not move to the console";
    const std::string message =
        "Failed to find JVM in \"" + utf8(image.runtimeDir().wstring()) + "\" directory.";
    for (const std::string& expected :
         {std::string("[TRACE] app.cpp:"), std::string(": Entering app::launch\n"),
          std::string("[ERROR] app.cpp:"), "\n" + message + "\n",
          std::string(": Exiting app::launch (entered at app.cpp:")}) {
        EXPECT_NE(text.find(expected), std::string::npos) << expected << "\nconsole:\n" << text;
    }
}

} // namespace
} // namespace e2e
