// What the real runtime writes when it fails to start, for a user without a
// console: a launcher started as Explorer starts it (no console, no standard
// handles) shows that text in its error box and ends with the runtime's exit
// code; with standard error redirected, a console or the debug switch the
// text goes there and no box appears.
#include <gtest/gtest.h>

#include "ProbeConfig.h"
#include "RuntimeImage.h"
#include "AppImage.h"
#include "Scenario.h"
#include "TestEnvironment.h"
#include "WineWarnings.h"

namespace winjdk {
namespace {

struct RuntimeFailure {
    const char* name;
    std::vector<std::string> javaOptions;
    std::string mainClass;
    std::uint32_t exitCode;
    // The box's lines (whole-line patterns), the Wine warnings left out.
    std::vector<std::string> lines;
};

void PrintTo(const RuntimeFailure& row, std::ostream* os) { *os << row.name; }

const RuntimeFailure failures[] = {
    {"MissingMainClass", {}, "no.such.Main", 1,
     {R"(Error: Could not find or load main class no\.such\.Main)",
      R"(Caused by: java\.lang\.ClassNotFoundException: no\.such\.Main)"}},
    {"UnrecognisedOption", {"--no-such-option"}, "probe.Main", 1,
     {R"(Unrecognized option: --no-such-option)",
      R"(Error: Could not create the Java Virtual Machine\.)",
      R"(Error: A fatal exception has occurred\. Program will exit\.)"}},
    {"UnrecognisedVmOption", {"-XX:+NoSuchOption"}, "probe.Main", 1,
     {R"(Unrecognized VM option 'NoSuchOption')",
      R"(Error: Could not create the Java Virtual Machine\.)",
      R"(Error: A fatal exception has occurred\. Program will exit\.)"}},
    // Written to standard output. (-Xmx99999g starts under Wine: reserving
    // that much address space works there.)
    {"ImpossibleHeapSize", {"-Xmx9999999g"}, "probe.Main", 1,
     {R"(Error occurred during initialization of VM)",
      R"(Could not reserve enough space for 10485758951424 ?KB object heap)"}},
    {"ThrownOutOfMain", {"-Dprobe.end=throw"}, "probe.Main", 1,
     {R"(Exception in thread "main" java\.lang\.IllegalStateException: probe asked to fail)",
      R"(\s+at probe\.Main\.main\(Main\.java:\d+\))",
      R"(Failed to launch JVM)"}},
    {"ApplicationExitCode", {"-Dprobe.stderr=failing on purpose", "-Dprobe.end=exit:3"},
     "probe.Main", 3, {R"(failing on purpose)"}},
};

// The image of a failure: the probe's report goes to a file, so that the
// box holds only what the runtime and the application wrote on purpose.
void prepare(RuntimeImage& image, const WindowsRuntime& runtime, const RuntimeFailure& failure) {
    std::vector<std::string> options = failure.javaOptions;
    options.push_back(reportToFile(image));
    image.linkRuntime(runtime).setCfg(probeConfig(options, failure.mainClass));
}

std::vector<std::string> boxLines(const e2e::MessageBoxSeen& box) {
    return withoutWineWarnings(testenv::splitLines(e2e::utf8(box.text)));
}

// As Explorer starts a program: no console, no standard handles.
e2e::RunOptions explorerStart(const RuntimeImage& image, Road road) {
    e2e::RunOptions options = image.runOptions(road);
    options.watchBoxes = true;
    options.detached = true;
    options.streams = e2e::StdStreams::none;
    return options;
}

::testing::AssertionResult exactly(const std::vector<std::string>& lines,
                                   const std::vector<std::string>& patterns) {
    if (lines.size() != patterns.size()) {
        return ::testing::AssertionFailure()
               << lines.size() << " lines, not " << patterns.size() << ":\n"
               << ::testing::PrintToString(lines);
    }
    return e2e::linesInOrder(lines, patterns);
}

class RuntimeFailureBox
    : public ::testing::TestWithParam<std::tuple<RuntimeFailure, WindowsRuntime, Road>> {};

TEST_P(RuntimeFailureBox, ShowsTheRuntimesTextAndKeepsItsExitCode) {
    const auto& [failure, runtime, road] = GetParam();
    RuntimeImage image;
    prepare(image, runtime, failure);

    const e2e::RunResult result = e2e::runProgram(image.exe(), explorerStart(image, road));

    EXPECT_EQ(result.exitCode, failure.exitCode);
    ASSERT_EQ(result.boxes.size(), 1u);
    EXPECT_EQ(result.boxes[0].pid, result.pid);
    EXPECT_EQ(result.boxes[0].caption, image.exe().filename().wstring());
    EXPECT_TRUE(exactly(boxLines(result.boxes[0]), failure.lines));
}

INSTANTIATE_TEST_SUITE_P(
    Runtimes, RuntimeFailureBox,
    ::testing::Combine(::testing::ValuesIn(failures), ::testing::ValuesIn(windowsRuntimes()),
                       ::testing::Values(Road::inProcess, Road::childProcess)),
    [](const auto& info) {
        return std::string(std::get<0>(info.param).name) + "_" + nameOf(std::get<2>(info.param)) +
               "_" + testNameOf(std::get<1>(info.param));
    });

class RuntimeFailureText : public ::testing::TestWithParam<RuntimeAndRoad> {};

// Someone can read the text: no box, the text where it was sent (the
// standard error it was given, or with the debug switch also the console of
// the program that started it), and the runtime's exit code.
TEST_P(RuntimeFailureText, GoesToTheReaderWithoutABox) {
    const auto& [runtime, road] = GetParam();
    const RuntimeFailure& failure = failures[0];
    struct Reader {
        const char* name;
        bool debug;
        bool detached;
        e2e::StdStreams streams;
    };
    for (const Reader& reader :
         {Reader{"standard streams redirected", false, false, e2e::StdStreams::files},
          // The runtime's text on standard error is lost then, as ever.
          Reader{"standard output redirected", false, true, e2e::StdStreams::outputOnly},
          Reader{"debug switch, from a command prompt", true, true, e2e::StdStreams::files},
          // Its console window shows no text under Wine.
          Reader{"debug switch, from Explorer", true, true, e2e::StdStreams::none}}) {
        SCOPED_TRACE(reader.name);
        RuntimeImage image;
        prepare(image, runtime, failure);
        EnvChanges env;
        if (reader.debug) {
            env.emplace_back(L"ORVANE_DEBUG", std::wstring(L"true"));
        }
        e2e::RunOptions options = image.runOptions(road, {}, env);
        options.watchBoxes = true;
        options.detached = reader.detached;
        options.streams = reader.streams;

        const e2e::RunResult result = e2e::runProgram(image.exe(), options);

        EXPECT_EQ(result.exitCode, failure.exitCode);
        EXPECT_TRUE(result.boxes.empty());
        if (reader.streams == e2e::StdStreams::files) {
            EXPECT_TRUE(e2e::linesInOrder(withoutWineWarnings(result.traceLines()), failure.lines))
                << result.err << result.console;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Runtimes, RuntimeFailureText,
    everyRuntimeAndRoad(), RuntimeAndRoadName());

// The newest runtime, for the cases that need only one.
std::optional<WindowsRuntime> newestRuntime() {
    const std::vector<WindowsRuntime> runtimes = windowsRuntimes();
    return runtimes.empty() ? std::nullopt : std::optional(runtimes.back());
}

// A successful start shows nothing, and what the application wrote is not
// kept for a box.
TEST(RuntimeFailureBoxes, NoneWhenTheApplicationSucceeds) {
    const auto runtime = newestRuntime();
    if (!runtime) {
        GTEST_SKIP() << "no runtime in the cache";
    }
    RuntimeImage image;
    image.linkRuntime(*runtime).setCfg(
        probeConfig({reportToFile(image), "-Dprobe.stderr=written on success"}));

    const e2e::RunResult result =
        e2e::runProgram(image.exe(), explorerStart(image, Road::inProcess));

    EXPECT_EQ(result.exitCode, 0u);
    EXPECT_TRUE(result.boxes.empty());
    EXPECT_NE(e2e::readFile(reportFile(image)), "");
}

// Streams sent to the NUL device were dropped on purpose by whoever started
// the launcher: no box, and the runtime's exit code.
TEST(RuntimeFailureBoxes, NotShownWhenTheStreamsGoToNul) {
    const auto runtime = newestRuntime();
    if (!runtime) {
        GTEST_SKIP() << "no runtime in the cache";
    }
    const RuntimeFailure& failure = failures[0];
    RuntimeImage image;
    prepare(image, *runtime, failure);
    e2e::RunOptions options = explorerStart(image, Road::inProcess);
    options.streams = e2e::StdStreams::nul;

    const e2e::RunResult result = e2e::runProgram(image.exe(), options);

    EXPECT_EQ(result.exitCode, failure.exitCode);
    EXPECT_TRUE(result.boxes.empty());
}

} // namespace
} // namespace winjdk
