// The debug console: a launcher started from a program that has a console
// (a command prompt) writes its trace into that console, not into the
// standard error it was given. Needs a real console: run-in-terminal.sh.
#include <gtest/gtest.h>

#include "Scenario.h"

namespace e2e {
namespace {

// The rows of this process's console from row `first` to the cursor, rows
// that fill the whole width joined with the next one.
std::string consoleText(HANDLE console, SHORT first) {
    CONSOLE_SCREEN_BUFFER_INFO info = {};
    GetConsoleScreenBufferInfo(console, &info);
    std::wstring text;
    for (SHORT row = first; row <= info.dwCursorPosition.Y; ++row) {
        std::wstring line(static_cast<std::size_t>(info.dwSize.X), L' ');
        DWORD read = 0;
        ReadConsoleOutputCharacterW(console, &line[0], info.dwSize.X, COORD{0, row}, &read);
        line.resize(read);
        const bool full = !line.empty() && line.back() != L' ';
        while (!line.empty() && line.back() == L' ') {
            line.pop_back();
        }
        text += line;
        if (!full) {
            text += L'\n';
        }
    }
    return utf8(text);
}

TEST(DebugConsole, TraceGoesToTheStartingProgramsConsole) {
    const HANDLE console = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE,
                                       FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                       OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(console, INVALID_HANDLE_VALUE) << "no console: run the test in a terminal";
    CONSOLE_SCREEN_BUFFER_INFO before = {};
    ASSERT_TRUE(GetConsoleScreenBufferInfo(console, &before));

    AppImage image;
    image.removeRuntime();
    RunOptions options = inProcessOptions(image);
    options.detached = true;
    options.env.emplace_back(L"ORVANE_DEBUG", std::wstring(L"true"));

    const RunResult result = runLauncher(image, options);
    const std::string text = consoleText(console, before.dwCursorPosition.Y);
    CloseHandle(console);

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
