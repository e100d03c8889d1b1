// The message box of a failure, seen for real on a display: its caption is
// the executable's file name, its text the plain message (the same text as
// the line on standard error); a successful launch shows none.
#include <gtest/gtest.h>

#include <algorithm>
#include <utility>

#include "Scenario.h"

namespace e2e {
namespace {

std::wstring missingRuntimeMessage(const AppImage& image) {
    return L"Failed to find JVM in \"" + image.runtimeDir().wstring() + L"\" directory.";
}

struct BoxCase {
    const char* name;
    std::wstring exeName;
    std::wstring rootName;
    bool debug;
};

void PrintTo(const BoxCase& row, std::ostream* os) { *os << row.name; }

const BoxCase boxCases[] = {
    {"ImageName", L"My App.exe", L"image", false},
    {"OtherName", L"B.exe", L"image", false},
    {"NonAscii", L"\u00c4pp \u0416\u4e2d.exe", L"Bild \u00fcber \u0416", false},
    {"DebugSwitchOn", L"My App.exe", L"image", true},
};

class ErrorBox : public ::testing::TestWithParam<BoxCase> {};

TEST_P(ErrorBox, CaptionIsTheFileNameTextThePlainMessage) {
    const BoxCase& row = GetParam();
    AppImage image(row.exeName, row.rootName);
    image.removeRuntime();
    RunOptions options = inProcessOptions(image);
    options.watchBoxes = true;
    if (row.debug) {
        options.env.emplace_back(L"ORVANE_DEBUG", std::wstring(L"true"));
    }

    const RunResult result = runLauncher(image, options);

    EXPECT_EQ(result.exitCode, 1u);
    ASSERT_EQ(result.boxes.size(), 1u);
    EXPECT_EQ(result.boxes[0].pid, result.pid);
    EXPECT_EQ(result.boxes[0].caption, row.exeName);
    EXPECT_EQ(result.boxes[0].text, missingRuntimeMessage(image));
    const std::vector<std::string> lines = result.traceLines();
    EXPECT_NE(std::find(lines.begin(), lines.end(), utf8(missingRuntimeMessage(image))), lines.end())
        << result.err << result.console;
}

INSTANTIATE_TEST_SUITE_P(Failure, ErrorBox, ::testing::ValuesIn(boxCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ErrorBoxes, NoneOnSuccess) {
    for (const bool child : {false, true}) {
        SCOPED_TRACE(child ? "child process" : "in-process");
        AppImage image;
        RunOptions options = child ? childProcessOptions(image) : inProcessOptions(image);
        options.watchBoxes = true;

        const RunResult result = runLauncher(image, options);

        EXPECT_EQ(result.exitCode, 0u);
        EXPECT_TRUE(result.boxes.empty());
        EXPECT_TRUE(image.record());
    }
}

// A runtime that ends the process itself (the application's exit, a VM that
// cannot start) leaves the launcher nothing to report.
TEST(ErrorBoxes, NoneWhenTheRuntimeEndsTheProcess) {
    const std::pair<const wchar_t*, const wchar_t*> ends[] = {
        {L"STANDIN_JLI_EXIT", L"3"},
        {L"STANDIN_JLI_MISSING_CLASSES", L"com.example.Main"},
    };
    for (const auto& [name, value] : ends) {
        for (const bool child : {false, true}) {
            SCOPED_TRACE(utf8(name) + (child ? ", child process" : ", in-process"));
            AppImage image;
            RunOptions options = child ? childProcessOptions(image) : inProcessOptions(image);
            options.watchBoxes = true;
            options.env.emplace_back(name, std::wstring(value));

            const RunResult result = runLauncher(image, options);

            EXPECT_NE(result.exitCode, 0u);
            EXPECT_TRUE(result.boxes.empty());
            EXPECT_TRUE(image.record());
        }
    }
}

// On the child road the child reports its own failure; the launcher only
// passes its exit code on.
TEST(ErrorBoxes, ChildShowsItsOwnFailure) {
    AppImage image;
    RunOptions options = childProcessOptions(image);
    options.watchBoxes = true;
    options.env.emplace_back(L"STANDIN_JLI_RESULT", std::wstring(L"7"));

    const RunResult result = runLauncher(image, options);

    EXPECT_EQ(result.exitCode, 1u);
    ASSERT_EQ(result.boxes.size(), 1u);
    const auto record = image.record();
    ASSERT_TRUE(record);
    EXPECT_EQ(result.boxes[0].pid, record->pid);
    EXPECT_NE(result.boxes[0].pid, result.pid);
    EXPECT_EQ(result.boxes[0].caption, L"My App.exe");
    EXPECT_EQ(result.boxes[0].text, L"Failed to launch JVM");
}

// Started as Explorer starts it (no console, no standard handles), the
// launcher runs the application as a child and shows the failures itself: a
// failure of the child's own (the runtime's launch entry failing) is shown
// once, by the launcher the user started, and the variable that tells the
// child so does not reach the application.
TEST(ErrorBoxes, ChildFailureShownOnceByTheLauncherWithoutStandardHandles) {
    AppImage image;
    RunOptions options = inProcessOptions(image);
    options.watchBoxes = true;
    options.detached = true;
    options.streams = StdStreams::none;
    options.env.emplace_back(L"STANDIN_JLI_RESULT", std::wstring(L"7"));
    options.env.emplace_back(L"STANDIN_JLI_ENV_NAMES",
                             std::wstring(L"PATH;ORVANE_PARENT_SHOWS_FAILURES"));

    const RunResult result = runLauncher(image, options);

    EXPECT_EQ(result.exitCode, 1u);
    ASSERT_EQ(result.boxes.size(), 1u);
    EXPECT_EQ(result.boxes[0].pid, result.pid);
    EXPECT_EQ(result.boxes[0].caption, AppImage::defaultExeName);
    EXPECT_EQ(result.boxes[0].text, L"Failed to launch JVM");
    const auto record = image.record();
    ASSERT_TRUE(record);
    EXPECT_NE(record->pid, result.pid);
    EXPECT_EQ(record->javaw, 0);
    EXPECT_FALSE(record->env.at("ORVANE_PARENT_SHOWS_FAILURES"));
}

// The executable is renamed after the launcher has started, so starting it
// again fails on the worker thread: exit code 1, no message box, the
// failure only in the trace.
TEST(ErrorBoxes, NoneWhenTheChildCannotStart) {
    for (const bool debug : {false, true}) {
        SCOPED_TRACE(debug ? "debug" : "silent");
        AppImage image;
        RunOptions options = childProcessOptions(image);
        options.watchBoxes = true;
        if (debug) {
            options.env.emplace_back(L"ORVANE_DEBUG", std::wstring(L"true"));
        }
        const fs::path moved = image.scratch(L"moved.exe");
        options.whileSuspended = [&](const PROCESS_INFORMATION&) {
            ASSERT_TRUE(MoveFileW(image.exe().c_str(), moved.c_str()));
        };

        const RunResult result = runLauncher(image, options);

        EXPECT_EQ(result.exitCode, 1u);
        EXPECT_TRUE(result.boxes.empty());
        EXPECT_FALSE(image.record());
        if (!debug) {
            EXPECT_EQ(result.err, "");
            continue;
        }
        const std::string exe = regexEscape(utf8(image.exe().wstring()));
        EXPECT_TRUE(linesInOrder(
            result.traceLines(),
            {
                R"(\[ERROR\] RunExecutorWithMsgLoop\.cpp:\d+: Exception with message 'Executor\.cpp\(\d+\) at )"
                R"(Executor::startProcess\(\): CreateProcess\[suspended\]\[visible\]\[inherit\]\()" +
                    exe + ", \"" + exe + R"("\) failed\. System error \[2\].*' caught)",
                R"(\[TRACE\] RunExecutorWithMsgLoop\.cpp:\d+: Executor worker thread terminated\. Exit code=1)",
            }));
    }
}

} // namespace
} // namespace e2e
