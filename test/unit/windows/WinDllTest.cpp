// Dll and DllFunction against the real test DLL (test/dll) and
// kernel32 from the system directory, with their reference counting.
#include "WinTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "Dll.h"
#include "Errors.h"
#include "WinErrorHandling.h"
#include "tstrings.h"

namespace {

using AnswerFunction = int (*)();
using AddDllDirectoryFunction = void* (*)(const wchar_t*);

// The plain message leaves out the file, line and function that what() puts in front, so tests can
// compare it from its first character. An exception without OvErrorBase gives a marked text
// instead of a null dereference, and the comparison then fails with a readable reason.
std::string plainMessageOf(const std::exception& e) {
    const OvErrorBase* base = dynamic_cast<const OvErrorBase*>(&e);
    return base != nullptr ? base->plainMessage() : std::string("(not an OvError) ") + e.what();
}

class WinDll : public ::testing::Test {
protected:
    // The checks on references ask whether the DLL is loaded, so a reference left from before
    // would make "still loaded" come out true for the wrong reason. A failed ASSERT here makes
    // GoogleTest skip the test body.
    void SetUp() override {
        path = wintest::testDllPath();
        ASSERT_TRUE(FileUtils::pathExists(path)) << tstrings::toUtf8(path);
        ASSERT_FALSE(wintest::isLoaded(path)) << "an earlier test left the DLL loaded";
    }
    // GoogleTest calls this after the test body has returned, so the Dll and DllFunction locals of
    // the body are already destroyed. For several tests this is the one place where the last
    // release is checked.
    void TearDown() override { EXPECT_FALSE(wintest::isLoaded(path)) << "the test leaked a reference"; }

    NativeString path;
};

TEST_F(WinDll, LoadsByFullPathAndFindsTheFunction) {
    const Dll library(path);
    EXPECT_EQ(library.path(), path);
    EXPECT_TRUE(wintest::isLoaded(path));
    // getFunction gives an untyped address, so the cast must match the real signature of the
    // export. The pointer may be called only while something still holds the module.
    const AnswerFunction answer = reinterpret_cast<AnswerFunction>(library.getFunction("halyardTestDllAnswer"));
    EXPECT_EQ(answer(), 42);
    // The path is streamed once between other text and once alone; both must show the bare path,
    // without quotes or a handle value.
    EXPECT_EQ((tstrings::Builder() << "[" << library << "]").str(), L"[" + path + L"]");
    EXPECT_EQ((tstrings::Builder() << library).str(), path);
}

TEST_F(WinDll, LoadsFromABuilder) {
    const Dll library(tstrings::Builder() << wintest::binDir() << L"\\halyard_testdll.dll");
    EXPECT_EQ(library.path(), path);
}

TEST_F(WinDll, MissingFileThrowsTheLoadLibraryMessage) {
    const NativeString missing = FileUtils::joinPath(wintest::binDir(), L"no_such_library.dll");
    try {
        const Dll library(missing);
        FAIL() << "no exception";
    } catch (const SysError& e) {
        const std::string plain = plainMessageOf(e);
        // rfind with position 0 can match only at the start, so a result of 0 means "begins with".
        // The text after the last parenthesis is the system's own wording and is left open.
        EXPECT_EQ(plain.rfind("LoadLibraryW(" + tstrings::toUtf8(missing) +
                                  ") failed. System error [126](system error 126 (",
                              0),
                  0u)
            << plain;
        // The location names the source file that threw. The line number after the parenthesis is
        // not pinned, so edits to that file do not break the test.
        EXPECT_NE(std::string(e.what()).find("WinDll.cpp("), std::string::npos) << e.what();
    }
}

TEST_F(WinDll, MissingFunctionThrowsTheGetProcAddressMessage) {
    // Loading succeeds here, so the exception must come from getFunction. Its message names both
    // the library path and the function asked for.
    const Dll library(path);
    try {
        library.getFunction("noSuchFunction");
        FAIL() << "no exception";
    } catch (const SysError& e) {
        EXPECT_EQ(plainMessageOf(e).rfind("GetProcAddress(" + tstrings::toUtf8(path) +
                                              ", noSuchFunction) failed. System error [127](system error 127 (",
                                          0),
                  0u)
            << plainMessageOf(e);
    }
}

// Both orders of destruction are run, because a copy that merely borrowed the original's handle
// would pass when the copy goes first and fail when the original does.
TEST_F(WinDll, TwoCopiesKeepTheModuleUntilTheSecondGoes) {
    for (bool originalFirst : {true, false}) {
        SCOPED_TRACE(originalFirst ? "original destroyed first" : "copy destroyed first");
        auto original = std::make_unique<Dll>(path);
        auto copy = std::make_unique<Dll>(*original);
        EXPECT_EQ(copy->path(), path);
        EXPECT_EQ(copy->nativeHandle(), original->nativeHandle());
        (originalFirst ? original : copy).reset();
        // The conditional expression yields the chosen pointer itself, not a copy, so reset()
        // empties that variable. With originalFirst true the original goes before this check and
        // the copy after it; with false it is the other way round.
        EXPECT_TRUE(wintest::isLoaded(path));
        (originalFirst ? copy : original).reset();
        EXPECT_FALSE(wintest::isLoaded(path));
    }
}

// The copy takes its reference from the handle, so it works for every
// spelling under which the library loaded.
TEST_F(WinDll, CopyWorksForPathsSpelledDifferently) {
    const NativeString bin = wintest::binDir();
    NativeString forward = path;
    for (wchar_t& c : forward) {
        if (c == L'\\') {
            c = L'/';
        }
    }
    // One spelling below steps into this directory and back out with "..", so it is created first
    // and removed at the end.
    std::filesystem::create_directories(std::filesystem::path(bin + L"\\spelling_test"));
    const struct {
        const char* name;
        NativeString spelling;
    } cases[] = {
        {"forward_slashes", forward},
        {"dotdot_component", bin + L"\\spelling_test\\..\\halyard_testdll.dll"},
        {"dot_component", bin + L"\\.\\halyard_testdll.dll"},
        {"relative_to_current_dir", L".\\halyard_testdll.dll"},
        {"mixed_case", FileUtils::joinPath(bin, L"HALYARD_TestDll.DLL")},
    };
    // The relative spelling resolves against the current directory, which belongs to the whole
    // process, so it is saved here and put back after the loop.
    const std::filesystem::path savedCwd = std::filesystem::current_path();
    std::filesystem::current_path(std::filesystem::path(bin));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Catching inside the loop lets the remaining spellings run, and keeps an exception from
        // skipping the restore of the current directory.
        try {
            auto original = std::make_unique<Dll>(c.spelling);
            const Dll copy(*original);
            // The copy reports the spelling it was loaded under, not a normalised path; isLoaded
            // is asked with the normal path instead.
            EXPECT_EQ(copy.path(), c.spelling);
            // From here the copy alone holds the module, so the call below shows that the code is
            // still mapped.
            original.reset();
            EXPECT_TRUE(wintest::isLoaded(path));
            const AnswerFunction answer = reinterpret_cast<AnswerFunction>(copy.getFunction("halyardTestDllAnswer"));
            EXPECT_EQ(answer(), 42);
        } catch (const std::exception& e) {
            ADD_FAILURE() << e.what();
        }
        EXPECT_FALSE(wintest::isLoaded(path));
    }
    std::filesystem::current_path(savedCwd);
    std::filesystem::remove(std::filesystem::path(bin + L"\\spelling_test"));
}

// Two different modules with the same file name: each copy must hold a
// reference to the module of its own original.
TEST_F(WinDll, CopiesOfSameNamedLibrariesKeepTheirOwnModule) {
    const NativeString bin = wintest::binDir();
    const NativeString first = bin + L"\\same_name_a\\halyard_testdll.dll";
    const NativeString second = bin + L"\\same_name_b\\halyard_testdll.dll";
    for (const NativeString& copyPath : {first, second}) {
        std::filesystem::create_directories(std::filesystem::path(FileUtils::parentDir(copyPath)));
        // FALSE lets CopyFileW overwrite a file left behind by an interrupted run.
        ASSERT_TRUE(CopyFileW(path.c_str(), copyPath.c_str(), FALSE)) << GetLastError();
    }
    {
        const Dll a(first);
        auto b = std::make_unique<Dll>(second);
        // If both paths gave one module, the comparisons below would hold without proving
        // anything, so the test stops here.
        ASSERT_NE(a.nativeHandle(), b->nativeHandle());
        const Dll copyOfB(*b);
        EXPECT_EQ(copyOfB.nativeHandle(), b->nativeHandle());
        // Now copyOfB is the sole holder of the second module. Had the copy looked its module up
        // by file name, it could have taken a reference to the first one, and the second would be
        // gone.
        b.reset();
        EXPECT_TRUE(wintest::isLoaded(second));
        const Dll copyOfA(a);
        EXPECT_EQ(copyOfA.nativeHandle(), a.nativeHandle());
    }
    EXPECT_FALSE(wintest::isLoaded(first));
    EXPECT_FALSE(wintest::isLoaded(second));
    // Windows does not delete the file of a loaded DLL, so the block above must end before the
    // directories can go.
    for (const NativeString& copyPath : {first, second}) {
        std::filesystem::remove_all(std::filesystem::path(FileUtils::parentDir(copyPath)));
    }
}

TEST_F(WinDll, FunctionKeepsItsOwnReference) {
    auto library = std::make_unique<Dll>(path);
    const DllFunction<AnswerFunction> function(*library, tstrings::Builder() << "halyardTestDllAnswer");
    library.reset();
    EXPECT_TRUE(wintest::isLoaded(path));
    // The typed pointer comes from an implicit conversion. The Dll it was built from is already
    // destroyed, so the call relies on the reference inside the DllFunction.
    const AnswerFunction answer = function;
    EXPECT_EQ(answer(), 42);
}

TEST_F(WinDll, FunctionReleasesItsReferenceWhenItGoes) {
    {
        const Dll library(path);
        { const DllFunction<void*> function(library, tstrings::Builder() << "halyardTestDllAnswer"); }
        // The DllFunction is gone and library is still alive, so the module must be loaded.
        // Releasing one reference too many would show here.
        EXPECT_TRUE(wintest::isLoaded(path));
    }
    // TearDown checks that nothing is left.
}

TEST_F(WinDll, AbsentFunctionThrowsFromTheConstructorAndLeavesNothing) {
    {
        const Dll library(path);
        try {
            // When a constructor throws, C++ does not run that object's destructor, only those of
            // members already built. The reference must therefore belong to a member, or it would
            // stay behind.
            const DllFunction<void*> function(library, tstrings::Builder() << "noSuchFunction");
            FAIL() << "no exception";
        } catch (const SysError& e) {
            EXPECT_EQ(plainMessageOf(e).rfind("GetProcAddress(" + tstrings::toUtf8(path) + ", noSuchFunction) failed. "
                                                                                        "System error [127]",
                                              0),
                      0u)
                << plainMessageOf(e);
        }
    }
    // The copy inside the half-built DllFunction has been released: TearDown.
}

// These tests do without the WinDll fixture: kernel32 stays loaded in every Windows process, so
// asking whether it is loaded says nothing about references.
TEST(WinDllSystemDir, Kernel32AndAddDllDirectory) {
    const Dll kernel32(L"kernel32.dll", Dll::InSystemDir);
    EXPECT_EQ(kernel32.path(), SysInfo::getSystemDir() + L"\\kernel32.dll");
    EXPECT_EQ(kernel32.nativeHandle(), static_cast<void*>(GetModuleHandleW(L"kernel32.dll")));
    const DllFunction<AddDllDirectoryFunction> add(kernel32, tstrings::Builder() << "AddDllDirectory");
    const AddDllDirectoryFunction f = add;
    // Comparing addresses proves the right export was found without calling it, which would change
    // the DLL search of the process.
    EXPECT_EQ(reinterpret_cast<void*>(f),
              reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "AddDllDirectory")));
}

TEST(WinDllSystemDir, MissingSystemLibrary) {
    try {
        const Dll library(L"halyard_no_such_system.dll", Dll::InSystemDir);
        FAIL() << "no exception";
    } catch (const SysError& e) {
        // Just the file name was passed, yet the message shows the full path, so the system
        // directory is joined on before the load.
        EXPECT_EQ(plainMessageOf(e).rfind("LoadLibraryW(" + tstrings::toUtf8(SysInfo::getSystemDir()) +
                                              "\\halyard_no_such_system.dll) failed. System error [126]",
                                          0),
                  0u)
            << plainMessageOf(e);
    }
}

} // namespace
