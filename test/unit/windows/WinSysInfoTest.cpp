// Windows system services: system directory, command line,
// executable path beyond MAX_PATH, environment variables, measured against
// the real system and a probe program of our own (test/sysprobe).
#include "WinTestSupport.h"

#include <windows.h>
#include <shellapi.h>

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "Dll.h"
#include "Errors.h"
#include "OwnedHandle.h"
#include "ScratchDir.h"
#include "WinErrorHandling.h"
#include "WinSysInfo.h"
#include "tstrings.h"

namespace {

// ------------------------------------------------------------ system directory

TEST(WinSysInfoSystemDir, IsTheSystemsDirectoryWithoutTrailingSeparator) {
    wchar_t buffer[MAX_PATH] = {};
    const UINT n = GetSystemDirectoryW(buffer, MAX_PATH);
    ASSERT_GT(n, 0u);
    const NativeString dir = SysInfo::getSystemDir();
    // The direct call gives the reference value, trimmed the same way, so the test holds wherever
    // Windows is installed.
    EXPECT_EQ(dir, FileUtils::trimTrailingSeparators(buffer));
    // back() on an empty string is undefined, so this has to stop the test first.
    ASSERT_FALSE(dir.empty());
    EXPECT_NE(dir.back(), L'\\');
    EXPECT_TRUE(FileUtils::pathExists(FileUtils::joinPath(dir, L"kernel32.dll")));
}

// Fake queries with the shape of GetSystemDirectoryW.
int fakeCalls = 0;

// The fake follows the rule of the real call: a buffer that is too small gets the size needed with
// the terminator, a large enough one gets the length without it. The text has 21 units, so a size
// of 21 is refused with 22, and a size of 22 succeeds and returns 21.
unsigned int withTrailingBackslash(wchar_t* buffer, unsigned int size) {
    ++fakeCalls;
    const NativeString text = L"C:\\windows\\system32\\\\";
    if (size <= text.size()) {
        return static_cast<unsigned int>(text.size() + 1);
    }
    text.copy(buffer, text.size());
    buffer[text.size()] = L'\0';
    return static_cast<unsigned int>(text.size());
}

// 403 units, so 404 with the terminator: more than a buffer of MAX_PATH units can hold.
const NativeString longDir = L"D:\\" + NativeString(400, L'x');

unsigned int longerThanTheFirstBuffer(wchar_t* buffer, unsigned int size) {
    ++fakeCalls;
    // The first call is refused with 404. Called again with that size, the fake copies the 403
    // units and the terminator.
    if (size <= longDir.size()) {
        return static_cast<unsigned int>(longDir.size() + 1);
    }
    longDir.copy(buffer, longDir.size());
    buffer[longDir.size()] = L'\0';
    return static_cast<unsigned int>(longDir.size());
}

unsigned int alwaysTooSmall(wchar_t*, unsigned int size) {
    ++fakeCalls;
    // Whatever size is offered, the reply asks for 100 more, so no number of attempts would
    // succeed.
    return size + 100;
}

unsigned int failing(wchar_t*, unsigned int) {
    ++fakeCalls;
    // The code must be set before returning 0, because the caller learns the reason from
    // GetLastError.
    SetLastError(ERROR_ACCESS_DENIED);
    return 0;
}

TEST(WinSysInfoSystemDir, TrailingSeparatorsReportedBySystemAreRemoved) {
    // The counter is shared by the fakes, so each test that reads it starts from zero.
    fakeCalls = 0;
    EXPECT_EQ(SysInfo::detail::getSystemDirImpl(&withTrailingBackslash, "GetSystemDirectory"),
              L"C:\\windows\\system32");
    // One call is enough when the text fits; removing the separators needs no second query.
    EXPECT_EQ(fakeCalls, 1);
}

TEST(WinSysInfoSystemDir, SecondAttemptWithTheSizeNeeded) {
    fakeCalls = 0;
    EXPECT_EQ(SysInfo::detail::getSystemDirImpl(&longerThanTheFirstBuffer, "GetSystemDirectory"), longDir);
    // Two calls show that the size from the first reply was used. A larger guess of its own might
    // have needed more attempts.
    EXPECT_EQ(fakeCalls, 2);
}

TEST(WinSysInfoSystemDir, NoSuccessInTwoAttempts) {
    fakeCalls = 0;
    // The handlers are tried in order, and a SysError would also match OvErrorBase. It must
    // therefore be caught first, or the wrong kind of error would pass unnoticed. No system call
    // failed here, so no system code belongs in the message.
    try {
        SysInfo::detail::getSystemDirImpl(&alwaysTooSmall, "GetSystemDirectory");
        FAIL() << "no exception";
    } catch (const SysError&) {
        FAIL() << "not a SysError";
    } catch (const OvErrorBase& e) {
        EXPECT_STREQ(e.plainMessage(), "Unexpected reply from GetSystemDirectory");
    }
    // The count proves that the retry is bounded, even when the system keeps asking for more.
    EXPECT_EQ(fakeCalls, 2);
}

TEST(WinSysInfoSystemDir, ReplyZeroIsASysError) {
    try {
        SysInfo::detail::getSystemDirImpl(&failing, "GetSystemDirectory");
        FAIL() << "no exception";
    } catch (const SysError& e) {
        // The cast to a reference throws std::bad_cast if the error lacks that base, which fails
        // the test without a null check.
        const std::string plain = dynamic_cast<const OvErrorBase&>(e).plainMessage();
        EXPECT_EQ(plain.rfind("GetSystemDirectory failed. System error [5](system error 5 (", 0), 0u) << plain;
    }
}

// ------------------------------------------------------- environment variables

// What GetEnvironmentVariableW does with the last error; the reason why
// getEnvVariable resets it before each call. Recorded, not required: these
// are Wine 8's answers.
TEST(WinSysInfoEnv, GetEnvironmentVariableLastErrorBehaviour) {
    ASSERT_TRUE(SetEnvironmentVariableW(L"HALYARD_WINE_PROBE", L"0123456789"));
    // The value has 10 characters and needs 11 units with the terminator, so this buffer is one
    // unit short.
    wchar_t small[10] = {};
    // An arbitrary marker: if it is still there after the call, the call did not touch the last
    // error.
    SetLastError(12345);
    const DWORD needed = GetEnvironmentVariableW(L"HALYARD_WINE_PROBE", small, 10);
    // Read straight after the call, before the checks below can make system calls of their own.
    const DWORD afterSmall = GetLastError();
    EXPECT_EQ(needed, 11u);
    EXPECT_EQ(small[0], L'\0') << "the buffer is left alone";

    wchar_t big[11] = {};
    SetLastError(12345);
    const DWORD length = GetEnvironmentVariableW(L"HALYARD_WINE_PROBE", big, 11);
    const DWORD afterFit = GetLastError();
    // Success returns the length without the terminator, 10, while the short buffer got 11.
    // Comparing the reply with the buffer size tells the two cases apart.
    EXPECT_EQ(length, 10u);
    EXPECT_EQ(NativeString(big), L"0123456789");

    // A variable that is set but empty also gives 0, so only the last error can tell it from one
    // that is not set. It has to be cleared first for that answer to mean anything.
    SetLastError(0);
    EXPECT_EQ(GetEnvironmentVariableW(L"HALYARD_NOT_SET_ANYWHERE", small, 10), 0u);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ENVVAR_NOT_FOUND));

    if (wintest::runningUnderWine()) {
        // Neither the too-small call nor the successful one touches it: a code
        // left from before either call would be taken for a failure.
        EXPECT_EQ(afterSmall, 12345u);
        EXPECT_EQ(afterFit, 12345u);
    }
}

TEST(WinSysInfoEnv, StaleLastErrorIsNotTakenForAFailure) {
    const NativeString value(5000, L'v');
    ASSERT_TRUE(SetEnvironmentVariableW(L"HALYARD_STALE_LAST_ERROR", value.c_str()));
    // This code is left over from nothing that concerns the variable. If it were read after a
    // successful call, getEnvVariable would throw.
    SetLastError(ERROR_ACCESS_DENIED);
    EXPECT_EQ(SysInfo::getEnvVariable(L"HALYARD_STALE_LAST_ERROR"), value);
    // This leftover is the very code that means "not set". If it were believed, the default would
    // come back in place of the value.
    SetLastError(ERROR_ENVVAR_NOT_FOUND);
    EXPECT_EQ(SysInfo::getEnvVariable(L"HALYARD_STALE_LAST_ERROR", L"default"), value);
}

TEST(WinSysInfoEnv, SetFailureCarriesTheSystemError) {
    try {
        // An empty name is refused by the system. In the message it leaves nothing before the
        // comma.
        SysInfo::setEnvVariable(L"", L"x");
        FAIL() << "no exception";
    } catch (const SysError& e) {
        const std::string plain = dynamic_cast<const OvErrorBase&>(e).plainMessage();
        EXPECT_EQ(plain.rfind("SetEnvironmentVariable(, x) failed. System error [", 0), 0u) << plain;
        // The number of the code is left open, but it must be one for which the system has a text.
        EXPECT_EQ(plain.find("No description available"), std::string::npos) << plain;
    }
}

// ------------------------------------------------ probe program in a process

struct ProbeResult {
    // The probe's lines are sorted into two places: "arg" lines keep their order in args, other
    // keys go to values, where a repeated key keeps its last value. The raw output is kept for
    // failure messages.
    DWORD exitCode = 0;
    std::map<std::string, std::string> values;
    std::vector<std::string> args;
    std::string output;
};

// Starts program with the given command line (as CreateProcessW receives
// it) and collects what the probe prints.
ProbeResult runProbe(const NativeString& program, const NativeString& commandLine) {
    // TRUE makes both pipe handles inheritable, which the probe needs to receive the write end.
    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE readRaw = nullptr;
    HANDLE writeRaw = nullptr;
    EXPECT_TRUE(CreatePipe(&readRaw, &writeRaw, &inherit, 0));
    const UniqueHandle readEnd(readRaw);
    UniqueHandle writeEnd(writeRaw);
    // The read end is taken out of the inheritance again, so the probe gets just the end it writes
    // to.
    SetHandleInformation(readEnd.get(), HANDLE_FLAG_INHERIT, 0);

    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdOutput = writeEnd.get();
    // Errors go into the same pipe as normal output, so they show up in the output that failing
    // tests print.
    startup.hStdError = writeEnd.get();
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    PROCESS_INFORMATION process{};
    // CreateProcessW may write into the command line, so it gets a mutable copy with its own
    // terminator and not the caller's string.
    std::vector<wchar_t> line(commandLine.begin(), commandLine.end());
    line.push_back(L'\0');
    // The program is named separately from the command line, so the command line may begin with
    // any word. Inheritance has to be TRUE for the standard handles above to reach the probe.
    const BOOL started = CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, TRUE, 0,
                                        nullptr, nullptr, &startup, &process);
    // Taken before the write end is closed, because closing a handle may change the last error.
    const DWORD startError = GetLastError();
    // The probe holds the only write end now, so the reads end with it.
    writeEnd.reset();
    ProbeResult result;
    if (!started) {
        ADD_FAILURE() << "CreateProcessW failed with " << startError << " for "
                      << tstrings::toUtf8(program);
        return result;
    }
    char chunk[4096];
    DWORD got = 0;
    const UniqueHandle probeProcess(process.hProcess);
    const UniqueHandle probeThread(process.hThread);
    // The pipe is drained before the wait. Waiting first could hang both sides: the probe would
    // block on a full pipe while this process waits for it to end.
    while (ReadFile(readEnd.get(), chunk, sizeof chunk, &got, nullptr) && got > 0) {
        result.output.append(chunk, got);
    }
    WaitForSingleObject(probeProcess.get(), INFINITE);
    GetExitCodeProcess(probeProcess.get(), &result.exitCode);

    std::size_t start = 0;
    while (start < result.output.size()) {
        std::size_t end = result.output.find('\n', start);
        // A last line without a line break runs to the end of the output; start then passes the
        // end and the loop stops.
        if (end == std::string::npos) {
            end = result.output.size();
        }
        const std::string text = result.output.substr(start, end - start);
        // The split is at the first colon, so a value may hold colons itself: "arg:C:\dir\" gives
        // the key "arg" and the value "C:\dir\".
        const std::size_t colon = text.find(':');
        if (colon != std::string::npos) {
            const std::string key = text.substr(0, colon);
            const std::string value = text.substr(colon + 1);
            if (key == "arg") {
                result.args.push_back(value);
            } else {
                result.values[key] = value;
            }
        }
        start = end + 1;
    }
    return result;
}

NativeString probePath() {
    return FileUtils::joinPath(wintest::binDir(), L"halyard_sysprobe.exe");
}

TEST(WinSysInfoCommandArgs, NoArgumentsGiveAnEmptyList) {
    // The path is quoted because it may contain blanks. The program name is not counted by the
    // probe, so its argc is 0 here.
    ProbeResult r = runProbe(probePath(), L"\"" + probePath() + L"\"");
    EXPECT_EQ(r.exitCode, 0u) << r.output;
    EXPECT_EQ(r.values["argc"], "0") << r.output;
    EXPECT_TRUE(r.args.empty());
}

TEST(WinSysInfoCommandArgs, SplitByTheWindowsRules) {
    const struct {
        const char* name;
        NativeString commandTail;
        std::vector<std::string> args;
    } cases[] = {
        {"plain_words", L"a b  c", {"a", "b", "c"}},
        {"quoted_blanks_are_one_argument", L"\"with blanks\" x", {"with blanks", "x"}},
        {"escaped_quote", L"c\\\"d", {"c\"d"}},
        {"empty_quoted_argument", L"\"\" x", {"", "x"}},
        {"backslashes_not_before_a_quote_stay", L"a\\\\b C:\\dir\\", {"a\\\\b", "C:\\dir\\"}},
        {"doubled_backslashes_before_a_quote", L"\"x\\\\\" y", {"x\\", "y"}},
        {"quote_inside_a_word", L"ab\"c d\"e", {"abc de"}},
        {"non_ascii", L"gr\u00FC\u00DF \u20AC", {"gr\xC3\xBC\xC3\x9F", "\xE2\x82\xAC"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ProbeResult r = runProbe(probePath(), L"\"" + probePath() + L"\" " + c.commandTail);
        EXPECT_EQ(r.exitCode, 0u) << r.output;
        EXPECT_EQ(r.args, c.args) << r.output;
        // The probe's own count is compared as well, so an argument lost in printing or parsing
        // does not go unnoticed.
        EXPECT_EQ(r.values["argc"], std::to_string(c.args.size()));
    }
}

// The launcher splits its command line only when there is something after
// the program name: it must see that exactly as CommandLineToArgvW does.
TEST(WinSysInfoCommandArgs, ArgumentsSeenAsCommandLineToArgvWSeesThem) {
    const NativeString lines[] = {
        L"",
        L"app.exe",
        L"app.exe   \t ",
        L"\"C:\\Program Files\\app.exe\"",
        L"\"C:\\Program Files\\app.exe\"  ",
        L"\"C:\\Program Files\\app.exe\" x",
        L"\"app.exe\"x",
        L"\"unterminated name",
        L"\"\"",
        L"\"\" x",
        L"app.exe x",
        L"app.exe\tx",
        L"app\"quoted part\".exe",
        L"app\"quoted part\".exe y",
        L"C:\\dir\\app.exe \"\"",
    };
    for (const NativeString& line : lines) {
        SCOPED_TRACE(tstrings::toUtf8(line));
        int count = 0;
        LPWSTR* argv = CommandLineToArgvW(line.c_str(), &count);
        ASSERT_NE(argv, nullptr);
        // CommandLineToArgvW returns the array and its strings in one block, so a single LocalFree
        // releases them; count was already copied out.
        LocalFree(argv);
        // The count includes the program name, so there are arguments only when it is above 1. For
        // an empty line Windows supplies the path of the running program, which also gives 1.
        EXPECT_EQ(SysInfo::detail::commandLineHasArguments(line.c_str()), count > 1);
    }
}

TEST(WinSysInfoModule, ProbeSeesItsOwnPath) {
    // The command line holds just the word "probe", so a path taken from it and not from the
    // system would fail the checks below.
    ProbeResult r = runProbe(probePath(), L"probe");
    EXPECT_EQ(r.exitCode, 0u) << r.output;
    EXPECT_EQ(r.values["module"], tstrings::toUtf8(probePath()));
    EXPECT_EQ(r.values["process"], tstrings::toUtf8(probePath()));
}

// getModulePath of a module loaded from a directory whose path is longer
// than MAX_PATH: the first buffer of 260 units is too small and doubles.
// (Wine cannot start a program from such a path with CreateProcessW, so the
// whole-process form of this test, with the probe program, is the CTest
// test sysprobe.long_module_path.)
TEST(WinSysInfoModule, PathLongerThanMaxPathComesBackWhole) {
    ScratchDir scratch;
    NativeString dir = scratch.path();
    int level = 0;
    // CreateDirectoryW makes one level at a time, and the prefix lets it go past MAX_PATH.
    // Stopping at 560 puts the file path beyond 520 units.
    while (dir.size() < 560) {
        dir = FileUtils::joinPath(dir, L"a_rather_long_directory_name_" + std::to_wstring(level++));
        ASSERT_TRUE(CreateDirectoryW((L"\\\\?\\" + dir).c_str(), nullptr)) << GetLastError();
    }
    const NativeString copy = FileUtils::joinPath(dir, L"halyard_testdll.dll");
    ASSERT_GT(copy.size(), 2u * MAX_PATH); // two doublings: 260, 520, 1040
    ASSERT_TRUE(CopyFileW(wintest::testDllPath().c_str(), (L"\\\\?\\" + copy).c_str(), FALSE))
        << GetLastError();
    {
        const Dll library(L"\\\\?\\" + copy);
        NativeString path = SysInfo::detail::getModulePath(library.nativeHandle());
        if (tstrings::startsWith(path, L"\\\\?\\")) {
            path.erase(0, 4); // Windows keeps the prefix it was loaded with.
        }
        // The length is compared first, so a path cut off at a buffer size shows up as a plain
        // number.
        EXPECT_EQ(path.size(), copy.size());
        EXPECT_TRUE(path == copy) << tstrings::toUtf8(path);
        EXPECT_TRUE(SysInfo::getCurrentModulePath().size() < MAX_PATH);
    }
    // Remove the deep tree with the prefix that lifts MAX_PATH.
    EXPECT_TRUE(DeleteFileW((L"\\\\?\\" + copy).c_str())) << GetLastError();
    // RemoveDirectoryW takes only empty directories, so the walk goes from the deepest one
    // upwards. It stops when the path is as short as the scratch directory, which is left to its
    // owner.
    for (NativeString d = dir; d.size() > scratch.path().size(); d = FileUtils::parentDir(d)) {
        RemoveDirectoryW((L"\\\\?\\" + d).c_str());
    }
}

TEST(WinSysInfoModule, AbsolutePathOfALongModulePath) {
    // getProcessModulePath runs the module path through toAbsolutePath,
    // which must not stop at MAX_PATH either.
    const NativeString longPath = L"C:\\" + NativeString(300, L'p') + L"\\..\\x\\halyard.exe";
    EXPECT_EQ(FileUtils::toAbsolutePath(longPath), L"C:\\x\\halyard.exe");
    // This one is already in normal form with 315 units, so the result is as long as the input and
    // must come back unchanged.
    const NativeString kept = L"C:\\" + NativeString(300, L'q') + L"\\halyard.exe";
    EXPECT_TRUE(FileUtils::toAbsolutePath(kept) == kept);
}

TEST(WinSysInfoModule, CurrentModuleHandleIsTheTestProgram) {
    // The test code is linked into the program itself, so its module is the executable, which is
    // what GetModuleHandleW returns for null. A null handle given to getModulePath means the same
    // module.
    EXPECT_EQ(SysInfo::getCurrentModuleHandle(), static_cast<void*>(GetModuleHandleW(nullptr)));
    EXPECT_EQ(SysInfo::detail::getModulePath(nullptr), SysInfo::getCurrentModulePath());
}

} // namespace
