// Building the record through the table and handing it to the runtime's
// launch entry; the entry here is a function of the test that writes down
// what it receives.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "JliCalls.h"
#include "JvmLauncher.h"
#include "JvmSetup.h"
#include "MallocMemory.h"
#include "StderrCapture.h"
#include "TestEnvironment.h"

namespace {

using testenv::ScopedVar;

// Standard error as written; the Windows C runtime writes "\n" as "\r\n".
std::string normalized(std::string text) {
    std::string result;
    for (std::size_t i = 0; i != text.size(); ++i) {
        if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) {
            result += text[i];
        }
    }
    return result;
}

// The texts of debug trace records "[TRACE] <file>:<line>: <text>", one per
// line; a line of another form stays whole, so that a comparison shows it.
// file is a regular expression.
std::string recordTexts(const std::string& lines, const char* file = "JliCalls\\.cpp") {
    const std::regex record(std::string(R"(\[TRACE\] )") + file + R"(:[1-9][0-9]*: (.*))");
    std::string texts;
    std::size_t start = 0;
    while (start < lines.size()) {
        std::size_t end = lines.find('\n', start);
        if (end == std::string::npos) {
            end = lines.size();
        }
        const std::string line = lines.substr(start, end - start);
        std::smatch match;
        texts += std::regex_match(line, match, record) ? match[1].str() : "<not a record> " + line;
        texts += '\n';
        start = end + 1;
    }
    return texts;
}

using RecordBlock = MallocMemory<JvmlLauncherData>;

RecordBlock buildRecord(const Jvm& jvm) {
    RecordBlock record(buildLaunchData(jvmLauncherGetAPI(), createJliLaunchData(jvm),
                                       nullptr));
    EXPECT_NE(record, nullptr);
    return record;
}

template <typename T>
T readField(const JvmlLauncherData* data, std::size_t offset) {
    T value;
    std::memcpy(&value, reinterpret_cast<const unsigned char*>(data) + offset,
                sizeof(value));
    return value;
}

// ---- buildLaunchData with a table that counts its calls -------------------

struct TableCalls {
    int close = 0;
    int size = 0;
    int init = 0;
    int allocate = 0;
    std::optional<int> sizeOverride;
    bool initFails = false;
} calls;

void countingClose(LaunchDataHandle h) {
    ++calls.close;
    jvmLauncherGetAPI()->closeHandle(h);
}

int countingSize(LaunchDataHandle h) {
    ++calls.size;
    const int size = jvmLauncherGetAPI()->getJvmlLauncherDataSize(h);
    return calls.sizeOverride.value_or(size);
}

JvmlLauncherData* countingInit(LaunchDataHandle h, void* buffer, int bufferSize) {
    ++calls.init;
    if (calls.initFails) {
        return nullptr;
    }
    return jvmLauncherGetAPI()->initJvmlLauncherData(h, buffer, bufferSize);
}

const LaunchDataApi countingApi = {countingClose, countingSize, countingInit};

void* countingMalloc(std::size_t size) {
    ++calls.allocate;
    return std::malloc(size);
}

void* exhaustedHeap(std::size_t) {
    ++calls.allocate;
    errno = ENOMEM;
    return nullptr;
}

class BuildLaunchDataTest : public ::testing::Test {
protected:
    void SetUp() override { calls = TableCalls(); }
};

TEST_F(BuildLaunchDataTest, NullHandleCallsNothing) {
    int outSize = 12345;
    EXPECT_EQ(buildLaunchData(&countingApi, nullptr, &outSize, countingMalloc), nullptr);
    EXPECT_EQ(calls.close + calls.size + calls.init + calls.allocate, 0);
    EXPECT_EQ(outSize, 12345);
}

TEST_F(BuildLaunchDataTest, BuildsTheRecordAndClosesTheHandleOnce) {
    const Jvm jvm = makeJvm(L"lib", {L"abc"});
    int outSize = 0;
    const RecordBlock record(buildLaunchData(&countingApi, createJliLaunchData(jvm),
                                             &outSize, countingMalloc));
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(outSize, 64);
    EXPECT_EQ(calls.close, 1);
    EXPECT_EQ(calls.allocate, 1);
    EXPECT_EQ(readField<std::int32_t>(record.get(), JvmlLauncherDataLayout::argCountOffset), 1);
}

TEST_F(BuildLaunchDataTest, EveryFailureGivesNullAndClosesTheHandleOnce) {
    const struct {
        const char* name;
        std::optional<int> size;
        bool initFails;
        LaunchDataAllocator allocate;
        int allocations;
        std::string debugOutput;
    } cases[] = {
        {"size -1", -1, false, countingMalloc, 0, ""},
        {"size 0", 0, false, countingMalloc, 0, ""},
        {"record not written", std::nullopt, true, countingMalloc, 1, ""},
        {"heap exhausted", std::nullopt, false, exhaustedHeap, 1,
         std::string(std::strerror(ENOMEM)) + "\n"},
    };
    const ScopedVar debug(L"ORVANE_DEBUG", L"true");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        calls = TableCalls();
        calls.sizeOverride = c.size;
        calls.initFails = c.initFails;
        const Jvm jvm = makeJvm(L"lib", {L"abc"});
        int outSize = -7;

        StderrCapture capture;
        JvmlLauncherData* record =
            buildLaunchData(&countingApi, createJliLaunchData(jvm), &outSize, c.allocate);
        const std::string output = normalized(capture.finish());

        const RecordBlock owned(record);
        EXPECT_EQ(record, nullptr);
        EXPECT_EQ(calls.close, 1);
        EXPECT_EQ(calls.allocate, c.allocations);
        EXPECT_EQ(outSize, -7);
        EXPECT_EQ(recordTexts(output), c.debugOutput);
    }
}

// ---- callJliLaunch with a launch entry of the test ------------------------

struct Received {
    int calls = 0;
    int argc = 0;
    char** argv = nullptr;
    std::vector<std::string> args;
    bool terminated = false;
    int jargc = -1;
    const char** jargv = reinterpret_cast<const char**>(1);
    int appclassc = -1;
    const char** appclassv = reinterpret_cast<const char**>(1);
    std::optional<std::string> fullversion, dotversion, pname, lname;
    int javaargs = -1, cpwildcard = -1, javaw = -1, ergo = -1;
    std::vector<std::optional<std::wstring>> envAtCall;
} received;

std::vector<NativeString> watchedVars;
int resultToReturn = 0;

std::optional<std::string> textOf(const char* text) {
    return text ? std::optional<std::string>(text) : std::nullopt;
}

int recordingJliLaunch(int argc, char** argv, int jargc, const char** jargv,
                       int appclassc, const char** appclassv, const char* fullversion,
                       const char* dotversion, const char* pname, const char* lname,
                       unsigned char javaargs, unsigned char cpwildcard,
                       unsigned char javaw, int ergo) {
    Received r;
    r.calls = received.calls + 1;
    r.argc = argc;
    r.argv = argv;
    for (int i = 0; i < argc; ++i) {
        char* arg;
        std::memcpy(&arg, reinterpret_cast<unsigned char*>(argv) + 8 * i, sizeof(arg));
        r.args.emplace_back(arg);
    }
    char* last;
    std::memcpy(&last, reinterpret_cast<unsigned char*>(argv) + 8 * argc, sizeof(last));
    r.terminated = last == nullptr;
    r.jargc = jargc;
    r.jargv = jargv;
    r.appclassc = appclassc;
    r.appclassv = appclassv;
    r.fullversion = textOf(fullversion);
    r.dotversion = textOf(dotversion);
    r.pname = textOf(pname);
    r.lname = textOf(lname);
    r.javaargs = javaargs;
    r.cpwildcard = cpwildcard;
    r.javaw = javaw;
    r.ergo = ergo;
    for (const NativeString& name : watchedVars) {
        r.envAtCall.push_back(testenv::getVar(name));
    }
    received = r;
    return resultToReturn;
}

class CallJliLaunchTest : public ::testing::Test {
protected:
    void SetUp() override {
        received = Received();
        watchedVars.clear();
        resultToReturn = 0;
    }
};

TEST_F(CallJliLaunchTest, PassesTheFourteenArgumentsAfterSettingTheVariables) {
    const ScopedVar a(L"OV_JLI_A", std::nullopt);
    const ScopedVar b(L"OV_JLI_B", L"old");
    watchedVars = {L"OV_JLI_A", L"OV_JLI_B"};
    resultToReturn = -2;

    const Jvm jvm = makeJvm(L"C:\\rt\\bin\\jli.dll",
                            {L"C:\\app\\halyard.exe", L"-Dx=1", L"a b"},
                            {{L"OV_JLI_A", L"1"}, {L"OV_JLI_B", L"two"}});
    const RecordBlock record = buildRecord(jvm);
    ASSERT_NE(record, nullptr);

    EXPECT_EQ(callJliLaunch(record.get(), recordingJliLaunch), -2);

    EXPECT_EQ(received.calls, 1);
    EXPECT_EQ(received.argc, 3);
    EXPECT_EQ(received.argv,
              readField<char**>(record.get(), JvmlLauncherDataLayout::argvOffset));
    EXPECT_EQ(received.args,
              (std::vector<std::string>{"C:\\app\\halyard.exe", "-Dx=1", "a b"}));
    EXPECT_TRUE(received.terminated);
    EXPECT_EQ(received.jargc, 0);
    EXPECT_EQ(received.jargv, nullptr);
    EXPECT_EQ(received.appclassc, 0);
    EXPECT_EQ(received.appclassv, nullptr);
    EXPECT_EQ(received.fullversion, std::optional<std::string>(""));
    EXPECT_EQ(received.dotversion, std::optional<std::string>(""));
    EXPECT_EQ(received.pname, std::optional<std::string>("java"));
    EXPECT_EQ(received.lname, std::optional<std::string>("java"));
    EXPECT_EQ(received.javaargs, 0);
    EXPECT_EQ(received.cpwildcard, 0);
    EXPECT_EQ(received.javaw, 0);
    EXPECT_EQ(received.ergo, 0);
    EXPECT_EQ(received.envAtCall,
              (std::vector<std::optional<std::wstring>>{L"1", L"two"}));
}

TEST_F(CallJliLaunchTest, RefusedVariableIsReportedAndTheLaunchGoesOn) {
    const ScopedVar debug(L"ORVANE_DEBUG", L"true");
    const ScopedVar c(L"OV_JLI_C", std::nullopt);
    watchedVars = {L"OV_JLI_C"};

    const Jvm jvm = makeJvm(L"lib", {L"exe"}, {{L"A=B", L"x"}, {L"OV_JLI_C", L"y"}});
    const RecordBlock record = buildRecord(jvm);
    ASSERT_NE(record, nullptr);

    StderrCapture capture;
    const int rc = callJliLaunch(record.get(), recordingJliLaunch);
    const std::string output = normalized(capture.finish());

    EXPECT_EQ(rc, 0);
    EXPECT_EQ(received.calls, 1);
    EXPECT_EQ(received.envAtCall, (std::vector<std::optional<std::wstring>>{L"y"}));
    EXPECT_EQ(recordTexts(output),
              "jli lib: [lib]\n"
              "jli arg[0]: [exe]\n"
              "env var[0]: A=B=[x]\n"
              "env var[1]: OV_JLI_C=[y]\n"
              "SetEnvironmentVariable(0) failed\n");
}

TEST_F(CallJliLaunchTest, DebugLinesAreUtf8AndNeverFormats) {
    const ScopedVar debug(L"ORVANE_DEBUG", L"true");
    const ScopedVar d(L"OV_JLI_D", std::nullopt);

    // Conversion specifiers in outside text must come out as written.
    const Jvm jvm = makeJvm(L"C:\\\u00FC\\jli%s.dll", {L"a%sb%n"},
                            {{L"OV_JLI_D", L"\u00E9\u20AC\xD83D\xDE00%d"}});
    const RecordBlock record = buildRecord(jvm);
    ASSERT_NE(record, nullptr);

    StderrCapture capture;
    callJliLaunch(record.get(), recordingJliLaunch);
    const std::string output = normalized(capture.finish());

    EXPECT_EQ(recordTexts(output),
              "jli lib: [C:\\\xC3\xBC\\jli%s.dll]\n"
              "jli arg[0]: [a%sb%n]\n"
              "env var[0]: OV_JLI_D=[\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80%d]\n");
}

TEST_F(CallJliLaunchTest, NothingIsPrintedWithoutTheDebugSwitch) {
    const ScopedVar debug(L"ORVANE_DEBUG", std::nullopt);
    const ScopedVar e(L"OV_JLI_E", std::nullopt);
    const Jvm jvm = makeJvm(L"lib", {L"exe"}, {{L"A=B", L"x"}, {L"OV_JLI_E", L"1"}});
    const RecordBlock record = buildRecord(jvm);
    ASSERT_NE(record, nullptr);

    StderrCapture capture;
    callJliLaunch(record.get(), recordingJliLaunch);
    EXPECT_EQ(capture.finish(), "");
    EXPECT_EQ(received.calls, 1);
}

// ---- debugPrint ------------------------------------------------------------

TEST(DebugPrintTest, PrintsOnlyWhenTheSwitchIsExactlyTrue) {
    const struct {
        const char* name;
        std::optional<std::wstring> value;
        std::string output;
    } cases[] = {
        {"unset", std::nullopt, ""},
        {"capitals", L"TRUE", ""},
        {"capital first", L"True", ""},
        {"digit one", L"1", ""},
        {"trailing blank", L"true ", ""},
        {"exactly true", L"true", "x=5 [%s]\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ScopedVar debug(L"ORVANE_DEBUG", c.value);
        StderrCapture capture;
        debugPrint("x=%d [%s]", 5, "%s");
        EXPECT_EQ(recordTexts(normalized(capture.finish()), "JliCallsTest\\.cpp"), c.output);
    }
}

} // namespace
