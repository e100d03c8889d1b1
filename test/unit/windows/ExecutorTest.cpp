/*
 * Runs Executor against a real helper program and checks the command line it builds, the exit code
 * it returns, the trace it logs and its cleanup after a failure. Command lines are compared with
 * fixed texts and also parsed back by CommandLineToArgvW. The process tests choose the helper's
 * behaviour through its first argument and read the result from its exit code or from a
 * LogRecorder. The failure tests compare the list of this process's children before and after the
 * call.
 */
#include <windows.h>
#include <shellapi.h>
#include <tlhelp32.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Executor.h"
#include "LogRecorder.h"
#include "OwnedHandle.h"
#include "Toolbox.h"
#include "WinLocalMemory.h"
#include "WinTestSupport.h"

namespace {

NativeString childPath() { return FileUtils::joinPath(wintest::binDir(), L"halyard_test_child.exe"); }

// What CommandLineToArgvW makes of a command line.
NativeStringArray parseCommandLine(const NativeString& commandLine) {
    // Unlike a list of bare arguments, the result keeps the program's name as its first element.
    // CommandLineToArgvW returns a single block, which owned frees after the strings were copied
    // into the result.
    int count = 0;
    LPWSTR* argv = CommandLineToArgvW(commandLine.c_str(), &count);
    const LocalMemory<LPWSTR> owned(argv);
    return NativeStringArray(argv, argv + count);
}

// The processes this one started that still exist.
std::vector<DWORD> ownChildren() {
    std::vector<DWORD> children;
    // The snapshot covers the whole system, so the loop keeps only the entries whose parent is
    // this process.
    const UniqueFileHandle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
    PROCESSENTRY32W entry = {};
    // Process32FirstW fails unless dwSize is set beforehand, and the list would then come out
    // empty.
    entry.dwSize = sizeof(entry);
    for (BOOL more = Process32FirstW(snapshot.get(), &entry); more;
         more = Process32NextW(snapshot.get(), &entry)) {
        if (entry.th32ParentProcessID == GetCurrentProcessId()) {
            children.push_back(entry.th32ProcessID);
        }
    }
    return children;
}

// The first argument selects what the helper does, such as exit, sleep, report-job or
// report-startup; the ones after it are that action's parameters.
Executor childExecutor(const NativeStringArray& args) {
    Executor executor(childPath());
    executor.arguments() = args;
    return executor;
}

// One row: the program and arguments go in, commandLine is the exact text expected. In
// BackslashesBeforeQuote the argument has two backslashes before a quote; they are doubled to four
// and a fifth escapes the quote. In InnerBackslashesStay no quote follows the backslash, so it
// stays single.
struct CommandLineCase {
    const char* name;
    NativeString executable;
    NativeStringArray args;
    NativeString commandLine;
};

// GoogleTest finds this overload by argument lookup and prints the row's name in failures instead
// of a dump of the struct.
void PrintTo(const CommandLineCase& row, std::ostream* os) { *os << row.name; }

// Texts that pass through CommandLineToArgvW as they are stay plain (or just
// quoted for a blank); the rest is escaped so that they arrive unchanged.
const CommandLineCase commandLineCases[] = {
    {"QuotedPathAndMixedArgs", L"C:\\Program Files\\A\\A.exe",
     {L"x", L"", L"a b", L"\"c d\""},
     L"\"C:\\Program Files\\A\\A.exe\" x \"\" \"a b\" \"\\\"c d\\\"\""},
    {"PlainPath", L"C:\\A\\B.exe", {L"-v", L"C:\\dir\\"}, L"C:\\A\\B.exe -v C:\\dir\\"},
    {"TabIsQuoted", L"B.exe", {L"a\tb"}, L"B.exe \"a\tb\""},
    {"InnerBackslashesStay", L"B.exe", {L"C:\\a b\\c"}, L"B.exe \"C:\\a b\\c\""},
    {"QuoteInsideIsEscaped", L"B.exe", {L"a\"b"}, L"B.exe \"a\\\"b\""},
    {"TrailingBackslashBeforeClosingQuoteIsDoubled", L"B.exe", {L"a b\\"},
     L"B.exe \"a b\\\\\""},
    {"LoneQuote", L"B.exe", {L"\""}, L"B.exe \"\\\"\""},
    {"BackslashesBeforeQuote", L"B.exe", {L"a\\\\\"b"}, L"B.exe \"a\\\\\\\\\\\"b\""},
    {"NoArguments", L"C:\\A\\B.exe", {}, L"C:\\A\\B.exe"},
};

class CommandLine : public ::testing::TestWithParam<CommandLineCase> {};

TEST_P(CommandLine, IsBuiltAsExpected) {
    Executor executor(GetParam().executable);
    executor.arguments() = GetParam().args;
    EXPECT_EQ(executor.buildCommandLine(), GetParam().commandLine);
}

// The row's name becomes part of the test's name, so it must be unique and hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Executor, CommandLine, ::testing::ValuesIn(commandLineCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ExecutorCommandLine, RoundTripsThroughCommandLineToArgvW) {
    // Blanks at either end, quotes, backslashes before a quote or at the end, and text outside
    // ASCII: the cases where a wrong escape would split, join or alter arguments.
    const NativeStringArray args = {
        L"", L"plain", L"two words", L"tab\there", L" lead", L"trail ", L"\"",
        L"\"\"", L"\"quoted words\"", L"quote\"inside", L"trailing\\",
        L"trailing blank \\", L"\\\\server\\share\\\\", L"\\\"", L"a\\\\\"b\\\\",
        L"caf\u00e9 \u00fcber", L"\u0416\u4e2d\U0001F600", L"C:\\Program Files\\",
    };
    Executor executor(L"C:\\Program Files\\App\\App.exe");
    executor.arguments() = args;

    // The parser returns the program's name first. The path has a blank, so it comes back in one
    // piece only if it was quoted.
    NativeStringArray expected = {L"C:\\Program Files\\App\\App.exe"};
    expected.insert(expected.end(), args.begin(), args.end());
    EXPECT_EQ(parseCommandLine(executor.buildCommandLine()), expected);
}

class ExitCode : public ::testing::TestWithParam<unsigned> {};

TEST_P(ExitCode, ComesBackWithAllBits) {
    const Executor executor =
        childExecutor({L"exit", std::to_wstring(GetParam())});
    // The exit code is returned as an int, so 0xC0000005 arrives as a negative number; the cast
    // compares the same 32 bits.
    EXPECT_EQ(static_cast<unsigned>(executor.execAndWaitForExit()), GetParam());
}

INSTANTIATE_TEST_SUITE_P(Executor, ExitCode,
                         ::testing::Values(0u, 3u, 0x80000000u, 0xC0000005u, 0xFFFFFFFFu));

// The launcher's settings: suspended, visible, inheriting, in a job.
TEST(Executor, SuspendedChildRunsInTheJobWithTheTrace) {
    const UniqueHandle job(CreateJobObjectW(nullptr, nullptr));
    ASSERT_TRUE(job);
    Executor executor = childExecutor({L"report-job"});
    executor.setSuspended(true).setVisible(true).setInheritHandles(true).setJobHandle(job.get());

    const LogRecorder recorder;
    const int code = executor.execAndWaitForExit();

    EXPECT_EQ(code, 1) << "the child did not run in the job";
    // The order of the records matters: creation, job assignment, resume, exit. The assignment
    // comes before the resume, so the child is in the job before its first instruction runs. The
    // size is asserted because the lines below index the vector.
    const std::vector<NativeString> traces = recorder.messages(LogLevel::TRACE);
    ASSERT_EQ(traces.size(), 4u);
    const NativeString prefix = L"CreateProcess[suspended][visible][inherit](" + childPath() +
                                L", " + executor.buildCommandLine() + L") succeeded; PID=";
    // The PID is known only at run time. The text up to it is compared, and what follows is taken
    // as the PID that the later records must repeat.
    ASSERT_EQ(traces[0].compare(0, prefix.size(), prefix), 0) << traces[0];
    const NativeString pid = traces[0].substr(prefix.size());
    EXPECT_EQ(traces[1], L"AssignProcessToJobObject(PID=" + pid + L")");
    EXPECT_EQ(traces[2], L"ResumeThread()");
    EXPECT_EQ(traces[3], L"Process with PID=" + pid + L" terminated. Exit code=1");
}

TEST(Executor, HiddenChildGetsAHiddenWindowAndNoFlagsInTheTrace) {
    const Executor hidden = childExecutor({L"report-startup"});
    const LogRecorder recorder;
    // SW_HIDE is 0, so the expected code is exactly 0x10000. The visible child below must come
    // back with that bit clear.
    EXPECT_EQ(hidden.execAndWaitForExit(), 0x10000 | SW_HIDE);
    const NativeString first = recorder.messages(LogLevel::TRACE).at(0);
    // rfind with position 0 can match only at the start. The parenthesis directly after the name
    // shows that no bracketed flag was written.
    EXPECT_EQ(first.rfind(L"CreateProcess(", 0), 0u) << first;

    Executor visible = childExecutor({L"report-startup"});
    visible.setVisible(true);
    EXPECT_EQ(visible.execAndWaitForExit() & 0x10000, 0);
}

TEST(Executor, MissingProgramThrowsTheCreateProcessFailure) {
    // The blank in the name makes the two places in the message differ: the program path stands
    // bare, the command line has it in quotes. System error 2 is ERROR_FILE_NOT_FOUND.
    const NativeString missing = FileUtils::joinPath(wintest::binDir(), L"no such program.exe");
    const Executor executor(missing);
    try {
        executor.execAndWaitForExit();
        FAIL() << "no exception";
    } catch (const std::runtime_error& e) {
        const std::string message = e.what();
        EXPECT_NE(message.find("CreateProcess(" + tstrings::toUtf8(missing) + ", \"" +
                               tstrings::toUtf8(missing) + "\") failed. System error [2]"),
                  std::string::npos)
            << message;
    }
}

// A child that cannot be put into the job is ended, not left suspended.
TEST(Executor, FailedJobAssignmentEndsTheChild) {
    // An event is a valid kernel handle of the wrong type, so the child is created first and only
    // the assignment to the job fails.
    const UniqueHandle notAJob(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    ASSERT_TRUE(notAJob);
    Executor executor = childExecutor({L"sleep", L"60000"});
    executor.setSuspended(true).setJobHandle(notAJob.get());
    // Taken before the call, so that children left from elsewhere do not count against this test.
    const std::vector<DWORD> before = ownChildren();

    try {
        executor.execAndWaitForExit();
        ADD_FAILURE() << "no exception";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("AssignProcessToJobObject() failed. System error"),
                  std::string::npos)
            << e.what();
    }

    EXPECT_EQ(ownChildren(), before) << "the suspended child was left behind";
}

// A failure anywhere between the creation and the start, here the trace of
// the creation itself, ends the child too.
TEST(Executor, FailingTraceAfterTheCreationEndsTheChild) {
    // Throws only for the record that reports the creation. By then the process exists but is
    // still suspended, and neither the assignment nor the resume has happened.
    struct ThrowingAppender : LogAppender {
        void append(const LogEvent& event) override {
            if (event.message.find(L"succeeded; PID=") != NativeString::npos) {
                throw std::runtime_error("trace failed");
            }
        }
    } appender;
    const UniqueHandle job(CreateJobObjectW(nullptr, nullptr));
    ASSERT_TRUE(job);
    Executor executor = childExecutor({L"sleep", L"60000"});
    executor.setSuspended(true).setJobHandle(job.get());
    const std::vector<DWORD> before = ownChildren();

    LogAppender& previous = Logger::defaultLogger().getAppender();
    Logger::defaultLogger().setAppender(appender);
    // Declared after appender, so it runs first when the test ends, and the default logger never
    // refers to a destroyed object.
    const AtEndOfScope restore([&previous] { Logger::defaultLogger().setAppender(previous); });
    EXPECT_THROW(executor.execAndWaitForExit(), std::runtime_error);

    EXPECT_EQ(ownChildren(), before) << "the suspended child was left behind";
}

} // namespace
