// What the real runtime writes when it fails to start, for a user without a
// console: a launcher started as Explorer starts it (no console, no standard
// handles) shows that text in its error box and ends with the runtime's exit
// code; with standard error redirected, a console or the debug switch the
// text goes there and no box appears.
#include <gtest/gtest.h>

#include "RealRuntime.h"
#include "Scenario.h"

namespace e2e {
namespace {

struct RuntimeFailure {
    const char* name;
    std::vector<std::string> javaOptions;
    std::vector<std::string> arguments;
    std::string mainClass;
    std::uint32_t exitCode;
    // The box's lines (whole-line patterns), the Wine warnings left out.
    std::vector<std::string> lines;
};

void PrintTo(const RuntimeFailure& row, std::ostream* os) { *os << row.name; }

const RuntimeFailure failures[] = {
    {"MissingMainClass", {}, {}, "no.such.Main", 1,
     {R"(Error: Could not find or load main class no\.such\.Main)",
      R"(Caused by: java\.lang\.ClassNotFoundException: no\.such\.Main)"}},
    {"UnrecognisedOption", {"--no-such-option"}, {}, realMainClass, 1,
     {R"(Unrecognized option: --no-such-option)",
      R"(Error: Could not create the Java Virtual Machine\.)",
      R"(Error: A fatal exception has occurred\. Program will exit\.)"}},
    {"UnrecognisedVmOption", {"-XX:+NoSuchOption"}, {}, realMainClass, 1,
     {R"(Unrecognized VM option 'NoSuchOption')",
      R"(Error: Could not create the Java Virtual Machine\.)",
      R"(Error: A fatal exception has occurred\. Program will exit\.)"}},
    // Written to standard output. (-Xmx99999g starts under Wine: reserving
    // that much address space works there.)
    {"ImpossibleHeapSize", {"-Xmx9999999g"}, {}, realMainClass, 1,
     {R"(Error occurred during initialization of VM)",
      R"(Could not reserve enough space for 10485758951424 ?KB object heap)"}},
    {"ThrownOutOfMain", {}, {"throw"}, realMainClass, 1,
     {R"(Exception in thread "main" java\.lang\.IllegalStateException: thrown out of main)",
      R"(\s+at winux\.RealMain\.main\(RealMain\.java:\d+\))",
      R"(Failed to launch JVM)"}},
    {"ApplicationExitCode", {}, {"fail", "3"}, realMainClass, 3, {R"(failing on purpose)"}},
};

std::vector<std::string> boxLines(const MessageBoxSeen& box) {
    return withoutWineWarnings(testenv::splitLines(utf8(box.text)));
}

// As Explorer starts a program: no console, no standard handles.
RunOptions explorerStart(RunOptions options) {
    options.watchBoxes = true;
    options.detached = true;
    options.streams = StdStreams::none;
    return options;
}

::testing::AssertionResult exactly(const std::vector<std::string>& lines,
                                   const std::vector<std::string>& patterns) {
    if (lines.size() != patterns.size()) {
        return ::testing::AssertionFailure()
               << lines.size() << " lines, not " << patterns.size() << ":\n"
               << ::testing::PrintToString(lines);
    }
    return linesInOrder(lines, patterns);
}

class RuntimeFailureBox
    : public ::testing::TestWithParam<std::tuple<RuntimeFailure, std::string>> {};

TEST_P(RuntimeFailureBox, ShowsTheRuntimesTextAndKeepsItsExitCode) {
    const RuntimeFailure& failure = std::get<0>(GetParam());
    const auto runtime = realRuntime(std::get<1>(GetParam()));
    if (!runtime) {
        GTEST_SKIP() << std::get<1>(GetParam()) << " is not in the runtime cache";
    }
    // Both roads: with the application directory on PATH, and without.
    for (const bool onPath : {true, false}) {
        SCOPED_TRACE(onPath ? "application directory on PATH" : "not on PATH");
        AppImage image;
        useRealRuntime(image, *runtime, failure.javaOptions, failure.arguments, L"classes",
                       failure.mainClass);
        const RunResult result = runLauncher(
            image, explorerStart(onPath ? inProcessOptions(image) : childProcessOptions(image)));

        EXPECT_EQ(result.exitCode, failure.exitCode);
        ASSERT_EQ(result.boxes.size(), 1u);
        EXPECT_EQ(result.boxes[0].pid, result.pid);
        EXPECT_EQ(result.boxes[0].caption, AppImage::defaultExeName);
        EXPECT_TRUE(exactly(boxLines(result.boxes[0]), failure.lines));
    }
}

INSTANTIATE_TEST_SUITE_P(RealRuntime, RuntimeFailureBox,
                         ::testing::Combine(::testing::ValuesIn(failures),
                                            ::testing::Values("jdk17", "jdk21", "jdk25")),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) + "_" +
                                    std::get<1>(info.param);
                         });

class RuntimeFailureText : public ::testing::TestWithParam<std::string> {};

// Someone can read the text: no box, the text where it was sent (the
// standard error it was given, or with the debug switch also the console of
// the program that started it), and the runtime's exit code.
TEST_P(RuntimeFailureText, GoesToTheReaderWithoutABox) {
    const auto runtime = realRuntime(GetParam());
    if (!runtime) {
        GTEST_SKIP() << GetParam() << " is not in the runtime cache";
    }
    const RuntimeFailure& failure = failures[0];
    struct Reader {
        const char* name;
        bool debug;
        bool detached;
        StdStreams streams;
    };
    for (const Reader& reader :
         {Reader{"standard streams redirected", false, false, StdStreams::files},
          // The runtime's text on standard error is lost then, as ever.
          Reader{"standard output redirected", false, true, StdStreams::outputOnly},
          Reader{"debug switch, from a command prompt", true, true, StdStreams::files},
          // Its console window shows no text under Wine.
          Reader{"debug switch, from Explorer", true, true, StdStreams::none}}) {
        for (const bool onPath : {true, false}) {
            SCOPED_TRACE(std::string(reader.name) + (onPath ? ", on PATH" : ", not on PATH"));
            AppImage image;
            useRealRuntime(image, *runtime, {}, {}, L"classes", failure.mainClass);
            RunOptions options = onPath ? inProcessOptions(image) : childProcessOptions(image);
            options.watchBoxes = true;
            options.detached = reader.detached;
            options.streams = reader.streams;
            if (reader.debug) {
                options.env.emplace_back(L"ORVANE_DEBUG", std::wstring(L"true"));
            }

            const RunResult result = runLauncher(image, options);

            EXPECT_EQ(result.exitCode, failure.exitCode);
            EXPECT_TRUE(result.boxes.empty());
            if (reader.streams == StdStreams::files) {
                EXPECT_TRUE(linesInOrder(withoutWineWarnings(result.traceLines()), failure.lines))
                    << result.err << result.console;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(RealRuntime, RuntimeFailureText,
                         ::testing::Values("jdk17", "jdk21", "jdk25"),
                         [](const auto& info) { return info.param; });

// A successful start shows nothing, and what the application wrote is not
// kept for a box.
TEST(RuntimeFailureBoxes, NoneWhenTheApplicationSucceeds) {
    const std::vector<RealRuntime> runtimes = realRuntimes();
    if (runtimes.empty()) {
        GTEST_SKIP() << "no runtime in the cache";
    }
    AppImage image;
    const fs::path reportFile = image.scratch(L"report.txt");
    useRealRuntime(image, runtimes.back(), {}, {"report", utf8(reportFile.wstring())});

    const RunResult result = runLauncher(image, explorerStart(inProcessOptions(image)));

    EXPECT_EQ(result.exitCode, 0u);
    EXPECT_TRUE(result.boxes.empty());
    EXPECT_NE(readFile(reportFile), "");
}

// Standard error that leads to the NUL device reaches nobody either.
TEST(RuntimeFailureBoxes, ShownWhenStandardErrorGoesToNul) {
    const std::vector<RealRuntime> runtimes = realRuntimes();
    if (runtimes.empty()) {
        GTEST_SKIP() << "no runtime in the cache";
    }
    const RuntimeFailure& failure = failures[0];
    AppImage image;
    useRealRuntime(image, runtimes.back(), {}, {}, L"classes", failure.mainClass);
    RunOptions options = explorerStart(inProcessOptions(image));
    options.streams = StdStreams::nul;

    const RunResult result = runLauncher(image, options);

    EXPECT_EQ(result.exitCode, failure.exitCode);
    ASSERT_EQ(result.boxes.size(), 1u);
    EXPECT_TRUE(exactly(boxLines(result.boxes[0]), failure.lines));
}

// With the stand-in runtime: a failure of the child's own (the runtime's
// launch entry failing) is shown once, by the launcher the user started,
// and the variable that tells the child so does not reach the application.
TEST(RuntimeFailureBoxes, ChildFailureShownOnceByTheLauncher) {
    AppImage image;
    RunOptions options = explorerStart(inProcessOptions(image));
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

} // namespace
} // namespace e2e
