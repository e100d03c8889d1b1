// The Windows side of the error model: SysError texts with the real system text, a
// module's own message table (the test DLL) and the lookup of the module.
#include "WinTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>

#include "Dll.h"
#include "RecordCapture.h"
#include "WinErrorHandling.h"
#include "WinLocalMemory.h"
#include "tstrings.h"

namespace {

// The system's own text for code, trimmed of trailing blanks, line breaks
// and full stops: what SysError should show.
std::string rawSystemText(DWORD code) {
    // With FORMAT_MESSAGE_ALLOCATE_BUFFER the system allocates the text and stores its address in
    // this variable. That is why the address of raw is passed, cast to the buffer type.
    wchar_t* raw = nullptr;
    const DWORD n = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_IGNORE_INSERTS |
                                       FORMAT_MESSAGE_FROM_SYSTEM,
                                   nullptr, code, 0, reinterpret_cast<LPWSTR>(&raw), 0, nullptr);
    // Zero characters means the call failed and allocated nothing, so there is nothing to free.
    if (n == 0) {
        return "";
    }
    // The buffer gets its owner before the string below allocates, so an exception there does not
    // leak it.
    const LocalMemory<wchar_t> owned(raw);
    NativeString text(raw, n);
    // Trimming runs from the end and stops at one remaining unit. "Access is denied." followed by
    // a carriage return and line feed loses the line feed, the carriage return and then the full
    // stop.
    while (text.size() > 1 && (text.back() <= L' ' || text.back() == L'.')) {
        text.pop_back();
    }
    return tstrings::toUtf8(text);
}

TEST(WinSysError, CarriesLabelCodeAndTheSystemText) {
    // The second argument is an address whose module is searched for the message text. Here that
    // search must still end with the system's wording for code 2.
    const SysError e(tstrings::Builder() << "CreateFileW(C:\\missing) failed", &CreateFileW,
                     ERROR_FILE_NOT_FOUND, "System error");
    const std::string system = rawSystemText(ERROR_FILE_NOT_FOUND);
    ASSERT_FALSE(system.empty());
    EXPECT_EQ(std::string(e.what()), "CreateFileW(C:\\missing) failed. System error [2](system error 2 (" +
                                         system + "))");
    if (wintest::runningUnderWine()) {
        // Wine 8's text; Windows says "The system cannot find the file specified".
        EXPECT_EQ(system, "File not found");
    }
}

TEST(WinSysError, NullLabelIsSomeError) {
    // A null label is replaced by "Some error". The message ends in a letter, so a full stop and a
    // space are put before the label.
    const SysError e("Doing it failed", nullptr, ERROR_ACCESS_DENIED, nullptr);
    EXPECT_EQ(std::string(e.what()), "Doing it failed. Some error [5](system error 5 (" +
                                         rawSystemText(ERROR_ACCESS_DENIED) + "))");
}

TEST(WinSysError, AllBitsSetPrintsUnsigned) {
    // Printed as a signed number this code would be -1. No table has a text for it, so the fixed
    // phrase stands in the parentheses.
    const SysError e("x failed", nullptr, 0xFFFFFFFFu, "System error");
    EXPECT_EQ(std::string(e.what()),
              "x failed. System error [4294967295](system error 4294967295 (No description available))");
}

TEST(WinSysError, MessageEndingInPunctuationGetsOneSpace) {
    // The two trailing blanks are dropped first. The message then ends in a colon, so one space
    // follows it and no full stop is added.
    const SysError e("Cannot start:  ", nullptr, ERROR_ACCESS_DENIED, "System error");
    EXPECT_EQ(std::string(e.what()).rfind("Cannot start: System error [5](", 0), 0u) << e.what();
}

TEST(WinSysError, NullAddressUsesTheSystemTableWithoutWarning) {
    // The capture has to exist before the SysError, because the lookup and any warning happen
    // while the error is being built.
    RecordCapture capture;
    const SysError e("x failed", nullptr, ERROR_INVALID_HANDLE, "System error");
    EXPECT_EQ(std::string(e.what()), "x failed. System error [6](system error 6 (" +
                                         rawSystemText(ERROR_INVALID_HANDLE) + "))");
    EXPECT_TRUE(capture.records.empty());
}

TEST(WinSysError, AddressOutsideEveryModuleGivesNoDescriptionAndOneWarning) {
    RecordCapture capture;
    // An address on the stack lies in no loaded module, so the module lookup itself fails. Null is
    // different: it means that no module was asked for, and it falls through to the system table.
    int onTheStack = 0;
    const void* address = &onTheStack;
    const SysError e("x failed", address, ERROR_ACCESS_DENIED, "System error");
    // With no module found, the whole parenthesis is left out; the system table is not tried as a
    // substitute.
    EXPECT_EQ(std::string(e.what()), "x failed. System error [5]");
    ASSERT_EQ(capture.records.size(), 1u);
    const LogEvent& r = capture.records[0];
    EXPECT_EQ(r.levelName, L"WARNING");
    // The expected text streams the pointer through the same Builder, so both sides format the
    // address alike.
    EXPECT_EQ(r.message,
              (tstrings::Builder() << "GetModuleHandleEx() failed for " << address << " address.").str());
    EXPECT_EQ(r.fileName, L"WinErrorHandling.cpp");
    // The recorded name may carry a scope or signature, depending on the compiler, so the test
    // looks for the bare name inside it.
    EXPECT_NE(r.functionName.find(L"makeMessage"), NativeString::npos) << tstrings::toUtf8(r.functionName);
}

TEST(WinSysError, MakeErrorLocatesIt) {
    const CodeLocation where{"C:\\src\\WinDll.cpp", "Dll::getFunction", 9};
    try {
        throw makeError(SysError("GetProcAddress(x, y) failed", &GetProcAddress, ERROR_PROC_NOT_FOUND,
                                 "System error"),
                        where);
    } catch (const SysError& e) {
        const std::string plain = "GetProcAddress(x, y) failed. System error [127](system error 127 (" +
                                  rawSystemText(ERROR_PROC_NOT_FOUND) + "))";
        EXPECT_EQ(std::string(e.what()), "WinDll.cpp(9) at Dll::getFunction(): " + plain);
        // SysError offers no plainMessage by itself, so the test casts across to the other base of
        // the thrown object.
        const OvErrorBase* base = dynamic_cast<const OvErrorBase*>(&e);
        ASSERT_NE(base, nullptr);
        EXPECT_EQ(std::string(base->plainMessage()), plain);
    }
}

// The code is the last error at the call, though building a long message
// allocates first; the location is the caller's. The explicit-code form
// ignores the last error.
TEST(WinThrowLastError, ThrowsTheCallersFailureAtTheCallersSite) {
    const CodeLocation where{"C:\\src\\Executor.cpp", "Executor::startProcess", 31};
    const NativeString longArgument(5000, L'x');
    const std::string denied = "System error [5](system error 5 (" + rawSystemText(ERROR_ACCESS_DENIED) + "))";
    struct Case {
        const char* name;
        // std::function gives the different lambdas one type, so that they fit in an array. They
        // capture locals by reference and must run before this test returns.
        std::function<void()> raise;
        std::string plain;
    };
    const Case cases[] = {
        {"LastErrorWithBuiltMessage",
         [&] {
             // The message is built after this line and before throwLastError is entered, so its
             // allocations fall between the failure and the reading of the code. An allocation may
             // change the last error.
             SetLastError(ERROR_ACCESS_DENIED);
             throwLastError(tstrings::Builder() << L"CreateProcess(" << longArgument << L") failed",
                            &CreateProcessW, where);
         },
         "CreateProcess(" + tstrings::toUtf8(longArgument) + ") failed. " + denied},
        {"LastErrorWithText",
         [&] {
             SetLastError(ERROR_ACCESS_DENIED);
             throwLastError("CreateJobObject() failed", &CreateJobObjectW, where);
         },
         "CreateJobObject() failed. " + denied},
        {"ExplicitCode",
         [&] {
             // The stale code 5 is planted to show that it is not used: the expected text carries
             // 203, the code passed in.
             SetLastError(ERROR_ACCESS_DENIED);
             throwSysError(ERROR_ENVVAR_NOT_FOUND, "GetEnvironmentVariable(X) failed. Variable not set",
                           &GetEnvironmentVariableW, where);
         },
         "GetEnvironmentVariable(X) failed. Variable not set. System error [203](system error 203 (" +
             rawSystemText(ERROR_ENVVAR_NOT_FOUND) + "))"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            c.raise();
            ADD_FAILURE() << "no exception";
        } catch (const OvError<SysError>& e) {
            // The same text is checked twice, bare and with the caller's location in front, so a
            // helper that reported its own location would fail on the second.
            EXPECT_EQ(std::string(e.plainMessage()), c.plain);
            EXPECT_EQ(std::string(e.what()), "Executor.cpp(31) at Executor::startProcess(): " + c.plain);
        }
    }
}

TEST(WinSysError, IsCaughtAsEachBase) {
    const CodeLocation where{"f.cpp", "f", 1};
    // Each call throws a fresh exception. EXPECT_THROW matches like a catch clause, so a base
    // class counts as a match and all five checks can pass for one type.
    const auto thrower = [&] { throw makeError(SysError("m", nullptr, 5, "System error"), where); };
    EXPECT_THROW(thrower(), OvError<SysError>);
    EXPECT_THROW(thrower(), SysError);
    EXPECT_THROW(thrower(), OvErrorBase);
    EXPECT_THROW(thrower(), std::runtime_error);
    EXPECT_THROW(thrower(), std::exception);
}

// The message table of the test DLL (test/dll/testdll.rc) holds texts that
// show each trimming rule of systemMessageText.
struct MessageTableCase {
    const char* name;
    DWORD code;
    // The text expected inside the inner parentheses, in UTF-8 and after trimming.
    std::string description;
};

// Lets CTest and GoogleTest name the case instead of dumping its bytes.
void PrintTo(const MessageTableCase& c, std::ostream* os) {
    *os << c.name;
}

class WinSysErrorMessageTable : public ::testing::TestWithParam<MessageTableCase> {
protected:
    // The DLL is loaded once for all cases and not once per case. Deleting it after the last case
    // drops the reference, so the suite does not leave the DLL loaded.
    static void SetUpTestSuite() { library = new Dll(wintest::testDllPath()); }
    static void TearDownTestSuite() {
        delete library;
        library = nullptr;
    }
    static Dll* library;
};

Dll* WinSysErrorMessageTable::library = nullptr;

TEST_P(WinSysErrorMessageTable, TrimsTheModulesText) {
    // An address inside the DLL is what leads SysError to the DLL's own message table.
    const void* inTheDll = library->getFunction("halyardTestDllAnswer");
    const SysError e("Test call failed", inTheDll, GetParam().code, "System error");
    // The code is printed in decimal, so 0x20000100 appears as 536871168.
    EXPECT_EQ(std::string(e.what()), "Test call failed. System error [" + std::to_string(GetParam().code) +
                                         "](system error " + std::to_string(GetParam().code) + " (" +
                                         GetParam().description + "))");
}

// The codes have bit 29 set, which Windows reserves for application codes, so the system table
// cannot answer in place of the DLL. In the non-ASCII case the literal is split before "e",
// because a hex escape would otherwise swallow that letter as another digit. The lambda's results
// become test names, so they may hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    TestDll, WinSysErrorMessageTable,
    ::testing::Values(
        MessageTableCase{"lone_full_stop_stays", 0x20000100, "."},
        MessageTableCase{"lone_control_character_becomes_space", 0x20000101, " "},
        MessageTableCase{"trailing_blank_stop_and_line_break_go", 0x20000102, "Text ends here"},
        MessageTableCase{"first_unit_never_cleared", 0x20000103, "."},
        MessageTableCase{"inner_tab_becomes_space", 0x20000104, "Tab inside"},
        MessageTableCase{"inner_line_break_becomes_two_spaces", 0x20000105, "Line one  Line two"},
        MessageTableCase{"inserts_ignored", 0x20000106, "Insert %1 stays"},
        MessageTableCase{"non_ascii_as_utf8", 0x20000107, "Gr\xC3\xBC\xC3\x9F" "e aus \xC3\x84gypten"},
        // Not in the DLL's table and not a system code: both calls fail.
        MessageTableCase{"unknown_code", 0x20000200, "No description available"}),
    [](const ::testing::TestParamInfo<MessageTableCase>& info) { return std::string(info.param.name); });

TEST(WinSysError, ModuleWithoutTheCodeFallsBackToTheSystemTable) {
    const Dll library(wintest::testDllPath());
    // The DLL has a message table but no entry for code 2, so the first lookup fails and a second
    // one asks the system. The library must stay loaded while the error is built, since the
    // address is resolved then.
    const SysError e("x failed", library.getFunction("halyardTestDllAnswer"), ERROR_FILE_NOT_FOUND,
                     "System error");
    EXPECT_EQ(std::string(e.what()), "x failed. System error [2](system error 2 (" +
                                         rawSystemText(ERROR_FILE_NOT_FOUND) + "))");
}

TEST(WinSysError, ModuleWithoutMessageTableFallsBackToTheSystemTable) {
    // The test program itself has no message table.
    const void* inTheExe = reinterpret_cast<const void*>(&rawSystemText);
    // Unlike a stack address, this one belongs to a module, so the lookup of the module succeeds
    // and just the text is absent. The system's description must then appear, not a message
    // without one.
    const SysError e("x failed", inTheExe, ERROR_ACCESS_DENIED, "System error");
    EXPECT_EQ(std::string(e.what()), "x failed. System error [5](system error 5 (" +
                                         rawSystemText(ERROR_ACCESS_DENIED) + "))");
}

} // namespace
