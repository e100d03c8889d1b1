// The launcher splits its command line itself: exactly as
// CommandLineToArgvW does, on the lines where the rules bite.
#include <windows.h>
#include <shellapi.h>

#include <gtest/gtest.h>

#include "WinCommandLine.h"
#include "WinLocalMemory.h"

namespace {

// CommandLineToArgvW's arguments after the program's name.
NativeStringArray byShell(const NativeString& commandLine) {
    int count = 0;
    const LocalMemory<LPWSTR> argv(CommandLineToArgvW(commandLine.c_str(), &count));
    return argv ? NativeStringArray(argv.get() + 1, argv.get() + count) : NativeStringArray{L"<failed>"};
}

struct Line {
    const wchar_t* text;
    NativeStringArray args;
};

const Line lines[] = {
    {L"app.exe", {}},
    {L"app.exe   \t ", {}},
    {L"app.exe a b\tc", {L"a", L"b", L"c"}},
    {L"\"C:\\Program Files\\app.exe\" one", {L"one"}},
    // The program's name knows no escapes; its closing quote ends it.
    {L"\"C:\\dir\\\"app.exe x", {L"app.exe", L"x"}},
    {L"\"unclosed name", {}},
    {L"a\\\\b\\\"c app.exe", {L"app.exe"}},
    {L"app.exe \"two words\" \"\" end", {L"two words", L"", L"end"}},
    {L"app.exe a\"b c\"d", {L"ab cd"}},
    {L"app.exe \\\\server\\share\\ x\\", {L"\\\\server\\share\\", L"x\\"}},
    {L"app.exe a\\\"b", {L"a\"b"}},
    {L"app.exe a\\\\\"b c\"", {L"a\\b c"}},
    {L"app.exe a\\\\\\\"b", {L"a\\\"b"}},
    {L"app.exe \"a\\\\\"", {L"a\\"}},
    // Quotes in a row.
    {L"app.exe \"a\"\"b\" c", {L"a\"b c"}},
    {L"app.exe \"\"\"a\"\"\" b", {L"\"a\"", L"b"}},
    {L"app.exe \"\"\"\"", {L"\""}},
    {L"app.exe \"\"\"\"\"\" x", {L"\"\"", L"x"}},
    {L"app.exe a\"\"b", {L"ab"}},
    {L"app.exe \"open", {L"open"}},
    {L"app.exe \"open end\\", {L"open end\\"}},
    {L"app.exe caf\u00e9 \u65e5\u672c \"\U0001F600 x\"", {L"caf\u00e9", L"\u65e5\u672c", L"\U0001F600 x"}},
};

TEST(CommandLineSplit, AsCommandLineToArgvW) {
    for (const Line& line : lines) {
        SCOPED_TRACE(::testing::Message() << "command line " << testing::PrintToString(NativeString(line.text)));
        EXPECT_EQ(splitCommandLineArgs(line.text), line.args);
        EXPECT_EQ(splitCommandLineArgs(line.text), byShell(line.text));
    }
}

} // namespace
