// ORVANE_DEBUG=true traces the launch on standard error, record by record;
// every other value keeps the launcher silent but for a failure's one line.
#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <set>

#include "Scenario.h"

namespace e2e {
namespace {

std::string re(const fs::path& path) { return regexEscape(utf8(path.wstring())); }

// The x in the class lets an address match with or without a 0x prefix.
const std::string pointer = "[0-9A-Fa-fx]+";

// Appends after the entry launcherOptions made for the same variable, so it must be applied to
// finished options. A nullopt value asks for the variable to be absent, which is how the Unset
// case runs.
RunOptions withDebug(RunOptions options, const std::optional<std::wstring>& value = L"true") {
    options.env.emplace_back(L"ORVANE_DEBUG", value);
    return options;
}

// The records of an in-process launch of the default image.
std::vector<std::string> inProcessRecords(const AppImage& image) {
    // Windows paths are full of backslashes and dots, so each is escaped before it is joined to
    // the patterns below.
    const std::string bin = re(image.runtimeDir() / L"bin");
    const std::string jli = re(image.runtimeDir() / L"bin\\jli.dll");
    const std::string exe = re(image.exe());
    // The order is the order of the launch, since linesInOrder never goes back. The patterns stop
    // at jli arg[2], the main class; a launch with user arguments still matches, because further
    // argument records may come between that one and the ~Jvm record.
    return {
        R"(\[TRACE\] app\.cpp:\d+: Entering app::launch)",
        R"(\[TRACE\] AppLauncher\.cpp:\d+: Launcher config file path: ")" + re(image.cfgPath()) + "\"",
        R"(\[TRACE\] JvmLauncher\.cpp:\d+: Jvm\()" + pointer + R"(\)::Jvm\(\))",
        R"(\[TRACE\] AppLauncher\.cpp:\d+: Property "app\.runtime" not found in "Application")"
        R"( section of launcher config file\. Using Java runtime from ")" +
            re(image.runtimeDir()) + R"(" directory)",
        R"(\[TRACE\] WinLauncher\.cpp:\d+: SetDllDirectory to: )" + bin,
        R"(\[TRACE\] WinLauncher\.cpp:\d+: Entering .*loadDllWithAddDllDirectory)",
        R"(\[TRACE\] WinLauncher\.cpp:\d+: AddDllDirectory\()" + bin + R"(\): OK)",
        R"(\[TRACE\] WinLauncher\.cpp:\d+: LoadLibraryEx\()" + jli +
            R"(, LOAD_LIBRARY_SEARCH_DEFAULT_DIRS\): )" + pointer,
        R"(\[TRACE\] WinLauncher\.cpp:\d+: Exiting .*loadDllWithAddDllDirectory \(entered at WinLauncher\.cpp:\d+\))",
        R"(\[TRACE\] JvmLauncher\.cpp:\d+: JVM library: ")" + jli + "\"",
        R"(\[TRACE\] JliCalls\.cpp:\d+: jli lib: \[)" + jli + R"(\])",
        R"(\[TRACE\] JliCalls\.cpp:\d+: jli arg\[0\]: \[)" + exe + R"(\])",
        R"(\[TRACE\] JliCalls\.cpp:\d+: jli arg\[1\]: \[-Dorvane\.app-path=)" + exe + R"(\])",
        R"(\[TRACE\] JliCalls\.cpp:\d+: jli arg\[2\]: \[com\.example\.Main\])",
        R"(\[TRACE\] JvmLauncher\.cpp:\d+: Jvm\()" + pointer + R"(\)::~Jvm\(\))",
        R"(\[TRACE\] app\.cpp:\d+: Exiting app::launch \(entered at app\.cpp:\d+\))",
    };
}

// Every line one record "[LEVEL] file:line: message" with a real line;
// with once, none twice either (a child repeats its parent's first records).
::testing::AssertionResult everyLineARecord(const std::vector<std::string>& lines, bool once) {
    const std::regex record(R"(\[(TRACE|INFO|WARNING|ERROR)\] [A-Za-z0-9_]+\.(cpp|h):[1-9][0-9]*: .*)");
    std::set<std::string> seen;
    for (const std::string& line : lines) {
        if (!std::regex_match(line, record)) {
            return ::testing::AssertionFailure() << "not a record: " << line;
        }
        // insert reports false in second when the line is already in the set. Without once the set
        // stays empty and repeats pass.
        if (once && !seen.insert(line).second) {
            return ::testing::AssertionFailure() << "written twice: " << line;
        }
    }
    return ::testing::AssertionSuccess();
}

// A plain substring search: text is taken literally and must not be escaped.
bool anyLineHas(const std::vector<std::string>& lines, const std::string& text) {
    for (const std::string& line : lines) {
        if (line.find(text) != std::string::npos) {
            return true;
        }
    }
    return false;
}

// The checks complete each other: linesInOrder tolerates extra lines, everyLineARecord refuses any
// that are not records, and the missing CreateProcess shows that the launch stayed in one process.
TEST(Trace, InProcessLaunch) {
    AppImage image;
    const RunResult result = runLauncher(image, withDebug(inProcessOptions(image)));

    EXPECT_EQ(result.exitCode, 0u);
    const std::vector<std::string> lines = result.traceLines();
    EXPECT_TRUE(linesInOrder(lines, inProcessRecords(image)));
    EXPECT_TRUE(everyLineARecord(lines, true));
    EXPECT_FALSE(anyLineHas(lines, "CreateProcess"));
}

// The parent's records around the child's own in-process trace; the parent
// ends inside the launch procedure, so its frame never writes "Exiting".
TEST(Trace, ChildProcessLaunch) {
    AppImage image;
    RunOptions options = withDebug(childProcessOptions(image));
    // One argument with a blank and one without: the CreateProcess record below must show quotes
    // around the second only.
    options.args = {L"x", L"two words"};
    const RunResult result = runLauncher(image, options);

    EXPECT_EQ(result.exitCode, 0u);
    const auto record = image.record();
    ASSERT_TRUE(record);
    const std::string childPid = std::to_string(record->pid);
    const std::string exe = re(image.exe());

    // The parent's Jvm object is already gone before CreateProcess. The child starts suspended and
    // joins the job before ResumeThread, so none of its own records can come earlier than that
    // one.
    std::vector<std::string> expected = {
        R"(\[TRACE\] app\.cpp:\d+: Entering app::launch)",
        R"(\[TRACE\] AppLauncher\.cpp:\d+: Launcher config file path: ")" + re(image.cfgPath()) + "\"",
        R"(\[TRACE\] JvmLauncher\.cpp:\d+: Jvm\()" + pointer + R"(\)::Jvm\(\))",
        R"(\[TRACE\] JvmLauncher\.cpp:\d+: Jvm\()" + pointer + R"(\)::~Jvm\(\))",
        R"(\[TRACE\] Executor\.cpp:\d+: CreateProcess\[suspended\]\[visible\]\[inherit\]\()" + exe +
            ", \"" + exe + R"(" x "two words"\) succeeded; PID=)" + childPid,
        R"(\[TRACE\] Executor\.cpp:\d+: AssignProcessToJobObject\(PID=)" + childPid + R"(\))",
        R"(\[TRACE\] Executor\.cpp:\d+: ResumeThread\(\))",
    };
    for (const std::string& childRecord : inProcessRecords(image)) {
        expected.push_back(childRecord);
    }
    expected.push_back(R"(\[TRACE\] Executor\.cpp:\d+: Process with PID=)" + childPid +
                       R"( terminated\. Exit code=0)");
    expected.push_back(
        R"(\[TRACE\] RunExecutorWithMsgLoop\.cpp:\d+: Executor worker thread terminated\. Exit code=0)");
    const std::vector<std::string> lines = result.traceLines();
    EXPECT_TRUE(linesInOrder(lines, expected));
    EXPECT_TRUE(everyLineARecord(lines, false));
    // back() on an empty vector is undefined, so the test has to stop here if nothing was traced.
    ASSERT_FALSE(lines.empty());
    // linesInOrder accepts lines after the last match, so a separate check is needed to show that
    // the parent wrote nothing after the worker thread's end.
    EXPECT_TRUE(std::regex_match(lines.back(), std::regex(expected.back()))) << lines.back();
}

// Without a runtime the launch fails while looking for the JVM library. The same message is
// expected twice, first inside the ERROR record and then alone on a line, and the Exiting record
// still follows both.
TEST(Trace, FailureRecordThenPlainLine) {
    AppImage image;
    image.removeRuntime();
    const RunResult result = runLauncher(image, withDebug(inProcessOptions(image)));

    EXPECT_EQ(result.exitCode, 1u);
    // Serves both as a part of the ERROR pattern and as the pattern of a whole line, so it carries
    // no anchors or line end.
    const std::string message =
        R"(Failed to find JVM in ")" + re(image.runtimeDir()) + R"(" directory\.)";
    std::vector<std::string> lines = result.traceLines();
    EXPECT_TRUE(linesInOrder(
        lines,
        {
            R"(\[TRACE\] app\.cpp:\d+: Entering app::launch)",
            R"(\[ERROR\] app\.cpp:\d+: Exception with message 'AppLauncher\.cpp\(\d+\) at )"
            R"(.*findJvmLib\(\): )" + message + R"(' caught)",
            message,
            R"(\[TRACE\] app\.cpp:\d+: Exiting app::launch \(entered at app\.cpp:\d+\))",
        }));
    // The plain line is the user's report; everything else is the trace.
    const auto plain = std::find_if(lines.begin(), lines.end(), [&](const std::string& line) {
        // regex_match needs the whole line to fit, so the ERROR record, which only contains the
        // message, is not taken for the plain line.
        return std::regex_match(line, std::regex(message));
    });
    // Erasing end() is undefined, so a missing plain line must end the test here.
    ASSERT_NE(plain, lines.end());
    // Only one copy is removed; a second plain line would then fail the next check as not being a
    // record.
    lines.erase(plain);
    EXPECT_TRUE(everyLineARecord(lines, true));
}

struct SilentCase {
    const char* name;
    std::optional<std::wstring> value;
};

// GoogleTest finds this by argument-dependent lookup and prints the row's name instead of the
// bytes of the struct.
void PrintTo(const SilentCase& row, std::ostream* os) { *os << row.name; }

// Near misses of "true" in case, surrounding blanks or wording: each must leave the trace off, so
// the switch has to be compared exactly.
const SilentCase silentCases[] = {
    {"Unset", std::nullopt},          {"Empty", std::wstring()},
    {"Capitals", std::wstring(L"TRUE")}, {"One", std::wstring(L"1")},
    {"TrailingBlank", std::wstring(L"true ")}, {"LeadingBlank", std::wstring(L" true")},
    {"Yes", std::wstring(L"yes")},
};

class Silent : public ::testing::TestWithParam<SilentCase> {};

// Both runs share one image and removeRuntime is not undone, so the successful launch has to come
// first.
TEST_P(Silent, NothingButTheFailureLine) {
    AppImage image;
    const RunOptions options = withDebug(inProcessOptions(image), GetParam().value);

    const RunResult success = runLauncher(image, options);
    EXPECT_EQ(success.exitCode, 0u);
    EXPECT_EQ(success.err, "");
    EXPECT_EQ(success.out, "");
    EXPECT_EQ(success.console, "");

    image.removeRuntime();
    const RunResult failure = runLauncher(image, options);
    // Compared as a whole string and not as a pattern, so the path goes in unescaped and any extra
    // output fails the test.
    EXPECT_EQ(failure.exitCode, 1u);
    // Standard error is a text-mode stream: the line ends in CR LF.
    EXPECT_EQ(failure.err, "Failed to find JVM in \"" + utf8(image.runtimeDir().wstring()) +
                               "\" directory.\r\n");
}

// The row names become the last part of the test names, so they must be unique and free of blanks
// and punctuation.
INSTANTIATE_TEST_SUITE_P(DebugSwitch, Silent, ::testing::ValuesIn(silentCases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace e2e
