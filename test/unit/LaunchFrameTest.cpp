#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <regex>
#include <stdexcept>
#include <string>
#include <typeinfo>
#include <vector>

#include "Errors.h"
#include "LogAppenders.h"
#include "Logging.h"
#include "RecordCapture.h"
#include "ScratchDir.h"
#include "StderrCapture.h"
#include "SysInfo.h"
#include "TextLineReader.h"
#include "UniqueFile.h"
#include "app.h"

namespace {

void unsetDebugVariable() {
#ifdef _WIN32
    _wputenv_s(L"ORVANE_DEBUG", L"");  // an empty value removes the variable
#else
    unsetenv("ORVANE_DEBUG");
#endif
}

// Keeps a copy of every record and the last error message it saw arrive.
class LastErrorProbe : public LogAppender {
public:
    void append(const LogEvent& event) override {
        events.push_back(event);
        messagesSeen.push_back(app::lastErrorMsg());
    }
    std::vector<LogEvent> events;
    std::vector<std::string> messagesSeen;
};

// What the procedures below observed or threw.
struct Observed {
    bool ran = false;
    std::string lastErrorDuringProcedure = "<not read>";
    std::string thrownWhat;
    NativeString moduleName = L"<not read>";
    int ownErrorLine = 0;
};
Observed observed;

const std::string nonAsciiMessage =
    "Fehler: \xC3\xA9 \xE4\xB8\xAD \xF0\x9F\x98\x80";  // é, 中, U+1F600

void succeed() {
    observed.ran = true;
    observed.lastErrorDuringProcedure = app::lastErrorMsg();
    LOG_TRACE(L"working");
}

void throwOvError(const std::string& message) {
    observed.ran = true;
    observed.ownErrorLine = __LINE__ + 1;
    LOG_ERROR(L"own error");
    const auto error = makeError(message, OV_CODE_LOCATION);
    observed.thrownWhat = error.what();
    throw error;
}
void throwPlainOvError() { throwOvError("plain message"); }
void throwNonAsciiOvError() { throwOvError(nonAsciiMessage); }

void throwRuntimeError() {
    observed.ran = true;
    LOG_ERROR(L"own error");
    errno = ENOENT;
    throw std::runtime_error("runtime failure");
}
void throwInteger() {
    observed.ran = true;
    throw 42;
}
void throwBadAlloc() {
    observed.ran = true;
    throw std::bad_alloc();
}
void throwLogicError() {
    observed.ran = true;
    throw std::logic_error("logic");
}

// Logs one record through its own appender to see the module name.
void readModuleName() {
    observed.ran = true;
    const RecordCapture probe;
    LOG_TRACE(L"m");
    if (!probe.moduleNames.empty()) {
        observed.moduleName = probe.moduleNames[0];
    }
}

class LaunchFrameTest : public ::testing::Test {
protected:
    void SetUp() override {
        observed = Observed();
        previous = &Logger::defaultLogger().getAppender();
        unsetDebugVariable();
    }
    void TearDown() override {
        unsetDebugVariable();
        LogModuleName::restartDetermination(initModuleName);
        Logger::defaultLogger().setAppender(*previous);
    }

    static void setDebugVariable(const NativeString& value) {
        SysInfo::setEnvVariable(L"ORVANE_DEBUG", value);
    }

    static bool installed(const std::type_info& type) {
        const LogAppender& appender = Logger::defaultLogger().getAppender();
        return typeid(appender) == type;
    }
    static bool nopInstalled() { return installed(typeid(NopLogAppender)); }

    LogAppender* previous = nullptr;
};

// Splits the debug trace of one launch and checks the frame's own lines:
// returns the trace with the frame's line numbers replaced by N (Entering,
// "entered at") and R (the report).
std::string normalizeFrameLines(const std::string& trace) {
    std::smatch m;
    std::string text = trace;
    if (std::regex_search(text, m, std::regex(R"(app\.cpp:(\d+): Entering)"))) {
        text = std::regex_replace(text, std::regex("app\\.cpp:" + m[1].str() + "\\b"),
                                  "app.cpp:N");
    }
    return std::regex_replace(text, std::regex(R"(\[ERROR\] app\.cpp:\d+:)"),
                              "[ERROR] app.cpp:R:");
}

struct DebugCase {
    const char* name;
    bool set;
    const wchar_t* value;
    bool on;
};

void PrintTo(const DebugCase& c, std::ostream* os) { *os << c.name; }

class DebugSwitchTest : public LaunchFrameTest,
                        public ::testing::WithParamInterface<DebugCase> {};

TEST_P(DebugSwitchTest, DecidesWhereRecordsGo) {
    const DebugCase& c = GetParam();
    if (c.set) {
        setDebugVariable(c.value);
    }
    EXPECT_EQ(app::isDebugSwitchOn(), c.on);

    StderrCapture capture;
    ASSERT_TRUE(capture.active());
    const int result = app::launch(std::nothrow, throwNonAsciiOvError, nullptr);
    const std::string err = capture.finish();

    EXPECT_EQ(result, 1);
    if (!c.on) {
        // Only the static last-error appender writes: the message and a line feed.
        EXPECT_EQ(err, nonAsciiMessage + "\n");
        EXPECT_TRUE(nopInstalled());
        return;
    }
    EXPECT_TRUE(installed(typeid(StandardLogAppender)));
    EXPECT_EQ(normalizeFrameLines(err),
              "[TRACE] app.cpp:N: Entering app::launch\n"
              "[ERROR] LaunchFrameTest.cpp:" + std::to_string(observed.ownErrorLine) +
                  ": own error\n"
                  "[ERROR] app.cpp:R: Exception with message '" + observed.thrownWhat +
                  "' caught\n" + nonAsciiMessage + "\n"
                  "[TRACE] app.cpp:N: Exiting app::launch (entered at app.cpp:N)\n");
}

INSTANTIATE_TEST_SUITE_P(
    Values, DebugSwitchTest,
    ::testing::Values(DebugCase{"Unset", false, L"", false},
                      DebugCase{"Empty", true, L"", false},
                      DebugCase{"Capitals", true, L"TRUE", false},
                      DebugCase{"One", true, L"1", false},
                      DebugCase{"TrailingBlank", true, L"true ", false},
                      DebugCase{"LeadingBlank", true, L" true", false},
                      DebugCase{"True", true, L"true", true}),
    [](const ::testing::TestParamInfo<DebugCase>& info) { return info.param.name; });

TEST_F(LaunchFrameTest, SuccessfulLaunchShowsNoLastError) {
    LastErrorProbe before;
    Logger::defaultLogger().setAppender(before);
    LastErrorProbe probe;

    EXPECT_EQ(app::launch(std::nothrow, succeed, &probe), 0);

    EXPECT_TRUE(observed.ran);
    EXPECT_EQ(observed.lastErrorDuringProcedure, "");
    EXPECT_EQ(app::lastErrorMsg(), "");
    EXPECT_TRUE(probe.events.empty());
    // The frame replaced the earlier appender and left its own choice.
    EXPECT_TRUE(before.events.empty());
    EXPECT_TRUE(nopInstalled());
}

TEST_F(LaunchFrameTest, SuccessfulDebugLaunchTracesTheFrame) {
    setDebugVariable(L"true");
    LastErrorProbe probe;
    StderrCapture capture;
    ASSERT_TRUE(capture.active());
    EXPECT_EQ(app::launch(std::nothrow, succeed, &probe), 0);
    const std::string err = capture.finish();

    EXPECT_TRUE(probe.events.empty());
    const std::regex trace(
        R"(\[TRACE\] app\.cpp:(\d+): Entering app::launch\n)"
        R"(\[TRACE\] LaunchFrameTest\.cpp:\d+: working\n)"
        R"(\[TRACE\] app\.cpp:(\d+): Exiting app::launch \(entered at app\.cpp:(\d+)\)\n)");
    std::smatch m;
    ASSERT_TRUE(std::regex_match(err, m, trace)) << err;
    EXPECT_EQ(m[1].str(), m[2].str());
    EXPECT_EQ(m[1].str(), m[3].str());
}

struct FailureCase {
    const char* name;
    app::LaunchProc procedure;
    std::string lastError;  // empty: the errno text of ENOENT
    std::string record;     // empty: the report of the thrown OvError
};

void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

class FailureTest : public LaunchFrameTest,
                    public ::testing::WithParamInterface<FailureCase> {};

TEST_P(FailureTest, ReportsOnceAndPresentsTheLastError) {
    const FailureCase& c = GetParam();
    std::string expectedLastError = c.lastError;
    if (expectedLastError.empty()) {
        errno = ENOENT;
        expectedLastError = errnoText();
        ASSERT_FALSE(expectedLastError.empty());
    }
    LastErrorProbe probe;

    EXPECT_EQ(app::launch(std::nothrow, c.procedure, &probe), 1);

    EXPECT_TRUE(observed.ran);
    const std::string expectedRecord =
        c.record.empty() ? "Exception with message '" + observed.thrownWhat + "' caught"
                         : c.record;
    // Only the frame's report reaches the last-error appender, never the
    // procedure's own ERROR record, and the store is set when it arrives.
    ASSERT_EQ(probe.events.size(), 1u);
    const LogEvent& report = probe.events[0];
    EXPECT_EQ(report.levelName, L"ERROR");
    EXPECT_EQ(report.fileName, L"app.cpp");
    EXPECT_EQ(report.functionName, L"app::launch");
    EXPECT_EQ(tstrings::toUtf8(report.message), expectedRecord);
    EXPECT_EQ(probe.messagesSeen[0], expectedLastError);

    EXPECT_EQ(app::lastErrorMsg(), "");
    EXPECT_TRUE(nopInstalled());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FailureTest,
    ::testing::Values(
        FailureCase{"OvError", throwPlainOvError, "plain message", ""},
        FailureCase{"NonAsciiOvError", throwNonAsciiOvError, nonAsciiMessage, ""},
        FailureCase{"RuntimeError", throwRuntimeError, "",
                    "Exception with message 'runtime failure' caught"},
        FailureCase{"Integer", throwInteger, "Unknown error", "Unknown exception caught"},
        FailureCase{"BadAlloc", throwBadAlloc, "Unknown error", "Unknown exception caught"},
        FailureCase{"LogicError", throwLogicError, "Unknown error",
                    "Unknown exception caught"}),
    [](const ::testing::TestParamInfo<FailureCase>& info) { return info.param.name; });

TEST_F(LaunchFrameTest, NonAsciiPlainMessageKeepsItsCharacters) {
    LastErrorProbe probe;
    EXPECT_EQ(app::launch(std::nothrow, throwNonAsciiOvError, &probe), 1);
    ASSERT_EQ(probe.messagesSeen.size(), 1u);
    // What a GUI appender decodes for the user.
    EXPECT_EQ(tstrings::fromUtf8(probe.messagesSeen[0]),
              L"Fehler: \u00e9 \u4e2d \xD83D\xDE00");
}

void failModuleName() {
    throw std::runtime_error("module name failed");
}

TEST_F(LaunchFrameTest, FailedModuleNameDoesNotStopTheLaunch) {
    setDebugVariable(L"true");
    LogModuleName::restartDetermination(failModuleName);
    StderrCapture capture;
    ASSERT_TRUE(capture.active());
    const int result = app::launch(std::nothrow, readModuleName, nullptr);
    const std::string err = capture.finish();

    EXPECT_EQ(result, 0);
    EXPECT_TRUE(observed.ran);
    EXPECT_EQ(observed.moduleName, L"");
    EXPECT_EQ(err.rfind("[ERROR] app.cpp:", 0), 0u) << err;
    EXPECT_NE(err.find(": Exception with message 'module name failed' caught\n"
                       "[TRACE] app.cpp:"),
              std::string::npos)
        << err;
}

// The debug trace goes to a standard error that refuses every write: the
// lost records do not disturb the launch.
TEST_F(LaunchFrameTest, UnwritableTraceLeavesTheLaunchAlone) {
    setDebugVariable(L"true");
    const ScratchDir dir;
    const UniqueFile readOnly = openForReading(dir.write("read-only", ""));
    ASSERT_NE(readOnly, nullptr);
    std::fflush(stderr);
    const int saved = OV_DUP(2);
    ASSERT_GE(saved, 0);
    OV_DUP2(OV_FILENO(readOnly.get()), 2);
    int result = -1;
    EXPECT_NO_THROW(result = app::launch(std::nothrow, succeed, nullptr));
    std::fflush(stderr);
    const bool writesFailed = std::ferror(stderr) != 0;
    OV_DUP2(saved, 2);
    OV_CLOSE(saved);
    std::clearerr(stderr);

    EXPECT_TRUE(writesFailed);
    EXPECT_EQ(result, 0);
    EXPECT_TRUE(observed.ran);
}

// Throws on every record, so the frame's own report fails.
class ThrowingAppender : public LogAppender {
public:
    void append(const LogEvent&) override { throw std::runtime_error("cannot show"); }
};

TEST_F(LaunchFrameTest, FailingReportEndsWithOneAndRestoresTheLogger) {
    ThrowingAppender throwing;
    int result = -1;
    EXPECT_NO_THROW(result = app::launch(std::nothrow, throwPlainOvError, &throwing));
    EXPECT_EQ(result, 1);
    EXPECT_EQ(app::lastErrorMsg(), "");
    EXPECT_TRUE(nopInstalled());
}

} // namespace
