// Jvm::launch against the stand-in runtime: a real jli.dll is loaded from a
// runtime layout, called, and writes down what it received.
#include <gtest/gtest.h>

#include <windows.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "Errors.h"
#include "JvmLauncher.h"
#include "OwnedHandle.h"
#include "StandinJliRecord.h"
#include "StderrCapture.h"
#include "SysInfo.h"
#include "TestEnvironment.h"

namespace {

namespace fs = std::filesystem;
using testenv::ScopedVar;

// Turns the outcome of a launch into text that can be compared. Only OvErrorBase is caught;
// another exception leaves the function and fails the test. A launch that returns normally gives
// "<no error>".
std::string plainMessageOf(const Jvm& jvm) {
    try {
        jvm.launch();
    } catch (const OvErrorBase& e) {
        return e.plainMessage();
    }
    return "<no error>";
}

// compare clamps the length to the text, so a text shorter than the prefix gives false rather than
// an exception.
bool startsWith(const std::string& text, const std::string& prefix) {
    return text.compare(0, prefix.size(), prefix) == 0;
}

class StandinRuntimeTest : public ::testing::Test {
protected:
    void SetUp() override {
        jliPath = standin::installRuntime(binDir, temp / "runtime");
    }

    // The executable goes in first as argv[0], so the three default arguments make an argc of 4.
    // Tests that need another library call setLibraryPath again on the result.
    Jvm makeJvm(const NativeStringArray& args = {L"-Dx=1", L"a b", L"Main"}) const {
        Jvm jvm;
        jvm.setLibraryPath(jliPath.wstring());
        jvm.appendArg(exe);
        for (const NativeString& arg : args) {
            jvm.appendArg(arg);
        }
        jvm.addEnvironmentVariable(L"OV_RT_A", L"1");
        // One character outside ASCII and one surrogate pair: D83D DE00 is U+1F600, from 0x10000 +
        // (0x3D << 10) + 0x200. Narrowing the value to a code page on the way could lose it.
        jvm.addEnvironmentVariable(L"OV_RT_B", L"\u00E9\xD83D\xDE00");
        return jvm;
    }

    // Empty when there is no record, which the failure tests use to show that the runtime was
    // never called.
    std::optional<standin::JliRecord> record() const {
        return standin::readJliRecord(recordFile);
    }

    const NativeString exe = SysInfo::getProcessModulePath();
    const fs::path binDir = fs::path(exe).parent_path();
    // A directory name outside ASCII: the library path must survive as UTF-8
    // and as a wide path.
    testenv::TempDir temp{L"-\u00E9"};
    const fs::path recordFile = temp / "record.txt";
    fs::path jliPath;

    ScopedVar recordVar{L"STANDIN_JLI_RECORD", recordFile.wstring()};
    ScopedVar namesVar{L"STANDIN_JLI_ENV_NAMES", L"OV_RT_A;OV_RT_B;OV_RT_UNSET"};
    ScopedVar resultVar{L"STANDIN_JLI_RESULT", std::nullopt};
    ScopedVar debugVar{L"ORVANE_DEBUG", std::nullopt};
    // OV_RT_A starts unset and OV_RT_B starts with a value, so a test can tell an added variable
    // from an overwritten one, and both from an untouched one. OV_RT_UNSET is never given to the
    // Jvm and must stay absent.
    ScopedVar varA{L"OV_RT_A", std::nullopt};
    ScopedVar varB{L"OV_RT_B", L"before"};
    ScopedVar varUnset{L"OV_RT_UNSET", std::nullopt};
};

TEST_F(StandinRuntimeTest, RuntimeReceivesTheCommandLineAfterTheVariables) {
    makeJvm().launch();

    const auto received = record();
    ASSERT_TRUE(received);
    // The runtime is called directly on the thread that called launch, neither in a child process
    // nor on a new thread.
    EXPECT_EQ(received->pid, GetCurrentProcessId());
    EXPECT_EQ(received->tid, GetCurrentThreadId());
    EXPECT_EQ(received->argc, 4);
    ASSERT_TRUE(received->argv);
    EXPECT_EQ(*received->argv, (std::vector<std::string>{tstrings::toACP(exe), "-Dx=1",
                                                         "a b", "Main"}));
    // Two separate rules for argv: a null follows the last argument, and none of the argc entries
    // before it is null.
    EXPECT_TRUE(received->argvTerminated);
    EXPECT_FALSE(received->argvHasNullEntry);
    EXPECT_EQ(received->jargc, 0);
    EXPECT_TRUE(received->jargvNull);
    EXPECT_EQ(received->appclassc, 0);
    EXPECT_TRUE(received->appclassvNull);
    EXPECT_EQ(received->fullversion, std::optional<std::string>(""));
    EXPECT_EQ(received->dotversion, std::optional<std::string>(""));
    EXPECT_EQ(received->pname, std::optional<std::string>("java"));
    EXPECT_EQ(received->lname, std::optional<std::string>("java"));
    EXPECT_EQ(received->javaargs, 0);
    EXPECT_EQ(received->cpwildcard, 0);
    EXPECT_EQ(received->javaw, 0);
    EXPECT_EQ(received->ergo, 0);
    // The values are those the runtime saw during the call, so they prove that the variables were
    // set before it was entered.
    EXPECT_EQ(received->env.at("OV_RT_A"), std::optional<std::wstring>(L"1"));
    EXPECT_EQ(received->env.at("OV_RT_B"),
              std::optional<std::wstring>(L"\u00E9\xD83D\xDE00"));
    EXPECT_EQ(received->env.at("OV_RT_UNSET"), std::nullopt);
    EXPECT_FALSE(received->jvmLoaded);
    EXPECT_FALSE(received->splashLoaded);

    // The library reference is given back once the runtime returned.
    EXPECT_EQ(GetModuleHandleW(jliPath.wstring().c_str()), nullptr);
}

TEST_F(StandinRuntimeTest, AnyNonZeroResultFailsTheLaunch) {
    const struct {
        const wchar_t* result;
        int expected;
    } cases[] = {
        {L"1", 1},
        {L"256", 256},  // low byte zero
        {L"-1", -1},
        {L"0x80000000", static_cast<int>(0x80000000u)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(tstrings::toUtf8(c.result));
        // Lives for one round of the loop and takes the place of the fixture's unset value, with
        // which the launch succeeds.
        const ScopedVar result(L"STANDIN_JLI_RESULT", c.result);
        EXPECT_EQ(plainMessageOf(makeJvm()), "Failed to launch JVM");
        const auto received = record();
        ASSERT_TRUE(received);
        EXPECT_EQ(received->result, c.expected);
        // Without this the next round could read the record of the round before and pass even if
        // the runtime was not called.
        fs::remove(recordFile);
    }
}

TEST_F(StandinRuntimeTest, MissingLibraryFailsBeforeAnyVariableIsSet) {
    Jvm jvm = makeJvm();
    jvm.setLibraryPath((temp / "runtime" / "bin" / "absent.dll").wstring());
    const std::string message = plainMessageOf(jvm);
    EXPECT_TRUE(startsWith(message, "LoadLibraryW(")) << message;
    // The library is loaded before the environment is touched, so a failed launch leaves both
    // variables as the fixture set them.
    EXPECT_EQ(testenv::getVar(L"OV_RT_A"), std::nullopt);
    EXPECT_EQ(testenv::getVar(L"OV_RT_B"), std::optional<std::wstring>(L"before"));
    EXPECT_FALSE(record());
}

TEST_F(StandinRuntimeTest, MissingEntryFailsBeforeAnyVariableIsSet) {
    standin::RuntimeLayout layout;
    layout.withJliExport = false;
    // Installed beside the first runtime, under its own path, so the module check at the end can
    // refer only to this library.
    const fs::path other = standin::installRuntime(binDir, temp / "other", layout);
    Jvm jvm = makeJvm();
    jvm.setLibraryPath(other.wstring());

    const std::string message = plainMessageOf(jvm);
    EXPECT_TRUE(startsWith(message, "GetProcAddress(")) << message;
    EXPECT_NE(message.find("JLI_Launch"), std::string::npos) << message;
    EXPECT_EQ(testenv::getVar(L"OV_RT_A"), std::nullopt);
    EXPECT_FALSE(record());
    // The library was loaded in order to look for the entry, so the failing path has to give back
    // that reference too.
    EXPECT_EQ(GetModuleHandleW(other.wstring().c_str()), nullptr);
}

TEST_F(StandinRuntimeTest, ArgumentsUseTheAnsiCodePageAndTheLibraryPathUtf8) {
    if (GetACP() != 1252) {
        GTEST_SKIP() << "expects the Western ANSI code page, have " << GetACP();
    }
    // Turns on the trace on stderr that the second half of the test reads.
    const ScopedVar debug(L"ORVANE_DEBUG", L"true");
    // U+4E2D is not in code page 1252 and becomes its default character;
    // U+00E9 is, as the single byte E9.
    const Jvm jvm = makeJvm({L"x\u4E2Dy\u00E9"});

    // The capture has to start before launch and be finished before the text is split into lines.
    StderrCapture capture;
    jvm.launch();
    const std::vector<std::string> output = testenv::splitLines(capture.finish());

    const auto received = record();
    ASSERT_TRUE(received);
    ASSERT_TRUE(received->argv);
    ASSERT_EQ(received->argv->size(), 2u);
    EXPECT_EQ(received->argv->at(1), "x?y\xE9");

    // The trace starts with the library path, then argument 0, then argument 1, which is why
    // output[2] below belongs to arg[1].
    ASSERT_GE(output.size(), 3u);
    const std::string utf8Path = tstrings::toUtf8(jliPath.wstring());
    // U+00E9 comes from the name of the temporary directory. Finding its two UTF-8 bytes shows
    // that the path really has a character that the two encodings write differently.
    EXPECT_NE(utf8Path.find("\xC3\xA9"), std::string::npos);
    // The text of a "[TRACE] JliCalls.cpp:<line>: <text>" record.
    const auto textOf = [](const std::string& line) {
        const std::string start = "[TRACE] JliCalls.cpp:";
        EXPECT_EQ(line.compare(0, start.size(), start), 0) << line;
        // The search starts behind the file name, so it finds the end of the line number. In
        // "[TRACE] JliCalls.cpp:42: jli lib: [x]" it stops after 42 and returns "jli lib: [x]",
        // leaving the later colon alone.
        const std::size_t colon = line.find(": ", start.size());
        return colon == std::string::npos ? line : line.substr(colon + 2);
    };
    EXPECT_EQ(textOf(output[0]), "jli lib: [" + utf8Path + "]");
    EXPECT_EQ(textOf(output[2]), "jli arg[1]: [x?y\xE9]");
}

TEST_F(StandinRuntimeTest, RecordShowsPreloadedRuntimeLibraries) {
    const fs::path bin = jliPath.parent_path();
    {
        const UniqueModule vm(LoadLibraryW((bin / "server" / "jvm.dll").wstring().c_str()));
        const UniqueModule splash(LoadLibraryW((bin / "splashscreen.dll").wstring().c_str()));
        ASSERT_TRUE(vm);
        ASSERT_TRUE(splash);

        makeJvm().launch();
    }

    const auto received = record();
    ASSERT_TRUE(received);
    EXPECT_TRUE(received->jvmLoaded);
    EXPECT_TRUE(received->splashLoaded);
}

} // namespace
