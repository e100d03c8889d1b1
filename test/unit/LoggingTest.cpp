#include <gtest/gtest.h>

#include <cstdio>
#include <cwchar>
#include <regex>
#include <stdexcept>
#include <string>
#include <vector>

#include "Errors.h"
#include "LogAppenders.h"
#include "Logging.h"
#include "Paths.h"
#include "RecordCapture.h"
#include "StderrCapture.h"
#include "SysInfo.h"
#include "TemporaryFile.h"
#include "UniqueFile.h"
#include "app.h"

namespace {

// A temporary file for a stream appender to write to.
class WrittenFile {
public:
    std::FILE* get() const { return file.get(); }

    // Everything written so far.
    std::string text() const {
        std::string result;
        std::fflush(file.get());
        std::rewind(file.get());
        char buffer[4096];
        std::size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, file.get())) > 0) {
            result.append(buffer, n);
        }
        return result;
    }

private:
    UniqueFile file{temporaryFile()};
};

// Records what reaches the default logger during one test.
class DefaultLoggerTest : public ::testing::Test {
protected:
    RecordCapture recorder;
};

LogEvent sampleEvent(const wchar_t* moduleName) {
    LogEvent event;
    event.timestamp.year = 2024;
    event.timestamp.month = 3;
    event.timestamp.dayOfWeek = 6;
    event.timestamp.day = 2;
    event.timestamp.hour = 9;
    event.timestamp.minute = 5;
    event.timestamp.second = 7;
    event.timestamp.milliseconds = 42;
    event.processId = 1234;
    event.threadId = 5678;
    event.moduleName = moduleName;
    event.levelName = L"ERROR";
    event.fileName = L"Main.cpp";
    event.lineNumber = 12;
    event.functionName = L"ns::f";
    return event;
}

// U+00E9, U+4E2D and U+1F600 (a surrogate pair) and their UTF-8 bytes.
const NativeString nonAsciiText = L"\u00e9\u4e2d\xD83D\xDE00";
const std::string nonAsciiUtf8 = "\xC3\xA9\xE4\xB8\xAD\xF0\x9F\x98\x80";

TEST(LoggerTest, LogFillsEveryFieldOfTheRecord) {
    RecordingAppender recorder;
    const Logger logger(recorder);
    logger.log(LogLevel::WARNING, L"C:\\src\\dir/Main.cpp", 42, L"ns::Cls::f",
               L"hello");

    ASSERT_EQ(recorder.records.size(), 1u);
    const LogEvent& e = recorder.records[0];
    EXPECT_EQ(e.levelName, L"WARNING");
    EXPECT_EQ(e.fileName, L"Main.cpp");
    EXPECT_EQ(e.lineNumber, 42);
    EXPECT_EQ(e.functionName, L"ns::Cls::f");
    EXPECT_EQ(e.message, L"hello");
    // The record refers to the process-wide buffer instead of copying it.
    EXPECT_EQ(e.moduleName, LogModuleName::buffer());
    EXPECT_NE(e.processId, 0u);
    EXPECT_NE(e.threadId, 0u);
    EXPECT_GE(e.timestamp.year, 2024);
    EXPECT_GE(e.timestamp.month, 1);
    EXPECT_LE(e.timestamp.month, 12);
    EXPECT_GE(e.timestamp.day, 1);
    EXPECT_LE(e.timestamp.milliseconds, 999);
}

TEST(LoggerTest, LevelTextsIncludeUnknownForOtherValues) {
    const struct {
        int value;
        const wchar_t* text;
    } cases[] = {{0, L"TRACE"}, {1, L"INFO"},    {2, L"WARNING"}, {3, L"ERROR"},
                 {7, L"UNKNOWN"}, {-1, L"UNKNOWN"}, {4, L"UNKNOWN"}};
    for (const auto& c : cases) {
        RecordingAppender recorder;
        const Logger logger(recorder);
        logger.log(static_cast<LogLevel>(c.value), L"f.cpp", 1, L"f", L"m");
        ASSERT_EQ(recorder.records.size(), 1u) << c.value;
        EXPECT_EQ(recorder.records[0].levelName, c.text) << c.value;
    }
}

TEST(LoggerTest, RecordKeepsOnlyTheLastComponentOfTheFile) {
    const struct {
        const wchar_t* path;
        const wchar_t* fileName;
    } cases[] = {
        {L"plain.cpp", L"plain.cpp"},  {L"a\\b\\c.cpp", L"c.cpp"},
        {L"a/b/c.cpp", L"c.cpp"},      {L"a/b\\c.cpp", L"c.cpp"},
        {L"a\\b/c.cpp", L"c.cpp"},     {L"dir\\", L""},
        {L"dir/", L""},                {L"", L""},
    };
    for (const auto& c : cases) {
        RecordingAppender recorder;
        const Logger logger(recorder);
        logger.log(LogLevel::TRACE, c.path, 1, L"f", L"m");
        ASSERT_EQ(recorder.records.size(), 1u);
        EXPECT_EQ(recorder.records[0].fileName, c.fileName) << c.path;
    }
}

TEST(LoggerTest, IsLoggableFromTheMinimalLevelUp) {
    RecordingAppender recorder;
    const Logger logger(recorder, LogLevel::WARNING);
    EXPECT_FALSE(logger.isLoggable(LogLevel::TRACE));
    EXPECT_FALSE(logger.isLoggable(LogLevel::INFO));
    EXPECT_TRUE(logger.isLoggable(LogLevel::WARNING));
    EXPECT_TRUE(logger.isLoggable(LogLevel::ERROR));
    EXPECT_TRUE(Logger::defaultLogger().isLoggable(LogLevel::TRACE));
}

TEST(LoggerTest, SetAppenderRedirectsRecords) {
    RecordingAppender first;
    RecordingAppender second;
    Logger logger(first);
    logger.log(LogLevel::INFO, L"f.cpp", 1, L"f", L"one");
    logger.setAppender(second);
    EXPECT_EQ(&logger.getAppender(), &second);
    logger.log(LogLevel::INFO, L"f.cpp", 2, L"f", L"two");
    ASSERT_EQ(first.records.size(), 1u);
    ASSERT_EQ(second.records.size(), 1u);
    EXPECT_EQ(second.records[0].message, L"two");
}

TEST(StreamLogAppenderTest, WritesTheFullTwoLineRecord) {
    WrittenFile out;
    ASSERT_NE(out.get(), nullptr);
    StreamLogAppender appender(out.get());
    LogEvent event = sampleEvent(L"A.exe");
    event.message = L"msg " + nonAsciiText;
    appender.append(event);

    EXPECT_EQ(out.text(),
              "[2024/03/02 09:05:07.042, A.exe (PID: 1234, TID: 5678), "
              "Main.cpp:12 (ns::f)]\n\tERROR: msg " + nonAsciiUtf8 + "\n");
}

TEST(StreamLogAppenderTest, EmptyFieldsKeepTheRecordShape) {
    WrittenFile out;
    ASSERT_NE(out.get(), nullptr);
    StreamLogAppender appender(out.get());
    LogEvent event = sampleEvent(L"");
    event.fileName.clear();
    event.functionName.clear();
    event.lineNumber = -3;
    appender.append(event);
    appender.append(event);

    const std::string record =
        "[2024/03/02 09:05:07.042,  (PID: 1234, TID: 5678), :-3 ()]\n\tERROR: \n";
    EXPECT_EQ(out.text(), record + record);
}

TEST(StreamLogAppenderTest, StampedRecordCarriesTimeModuleAndIds) {
    WrittenFile out;
    ASSERT_NE(out.get(), nullptr);
    StreamLogAppender appender(out.get());
    const Logger logger(appender);
    logger.log(LogLevel::INFO, L"x/y/Here.cpp", 5, L"ns::g", L"real");

    const std::string module = std::regex_replace(
        tstrings::toUtf8(LogModuleName::buffer()),
        std::regex(R"([.^$|()\[\]{}*+?\\])"), R"(\$&)");
    ASSERT_FALSE(module.empty());
    const std::regex record(
        R"(\[\d{4}/\d{2}/\d{2} \d{2}:\d{2}:\d{2}\.\d{3}, )" + module +
        R"( \(PID: [1-9]\d*, TID: [1-9]\d*\), Here\.cpp:5 \(ns::g\)\]\n\tINFO: real\n)");
    EXPECT_TRUE(std::regex_match(out.text(), record)) << out.text();
}

TEST(LogEventPrefixTest, PadsEveryNumber) {
    const struct {
        LogTimestamp time;
        const wchar_t* module;
        std::uint32_t pid;
        std::uint32_t tid;
        const wchar_t* prefix;
    } cases[] = {
        {{2024, 3, 6, 2, 9, 5, 7, 42}, L"A.exe", 1234, 5678,
         L"2024/03/02 09:05:07.042, A.exe (PID: 1234, TID: 5678), "},
        {{987, 12, 0, 31, 23, 59, 59, 999}, L"", 0, 4294967295u,
         L"0987/12/31 23:59:59.999,  (PID: 0, TID: 4294967295), "},
        {{2, 1, 0, 1, 0, 0, 0, 0}, L"m\u00e9.exe", 7, 8,
         L"0002/01/01 00:00:00.000, m\u00e9.exe (PID: 7, TID: 8), "},
        {{65535, 10, 0, 10, 10, 10, 10, 100}, L"B", 1, 2,
         L"65535/10/10 10:10:10.100, B (PID: 1, TID: 2), "},
    };
    for (const auto& c : cases) {
        LogEvent event;
        event.timestamp = c.time;
        event.moduleName = c.module;
        event.processId = c.pid;
        event.threadId = c.tid;
        NativeString text = L"[";
        appendLogEventPrefix(event, text);
        EXPECT_EQ(text, NativeString(L"[") + c.prefix);
    }
}

TEST(StandardLogAppenderTest, WritesTheShortFormToStandardError) {
    StandardLogAppender appender;
    const Logger logger(appender);
    StderrCapture capture;
    ASSERT_TRUE(capture.active());
    logger.log(LogLevel::WARNING, L"C:\\src\\Main.cpp", 7, L"ns::f",
               L"h\u00e9llo " + nonAsciiText);
    logger.log(static_cast<LogLevel>(7), L"x", 0, L"f", L"");
    EXPECT_EQ(capture.finish(), "[WARNING] Main.cpp:7: h\xC3\xA9llo " + nonAsciiUtf8 +
                                    "\n[UNKNOWN] x:0: \n");
}

TEST(LastErrorLogAppenderTest, WithoutLastErrorWritesAnEmptyLine) {
    LastErrorLogAppender appender;
    StderrCapture capture;
    ASSERT_TRUE(capture.active());
    appender.append(sampleEvent(L"A.exe"));
    app::stderrLastErrorAppender().append(sampleEvent(L"A.exe"));
    EXPECT_EQ(capture.finish(), "\n\n");
}

// Records which appender saw each record, in order.
class SequenceAppender : public LogAppender {
public:
    SequenceAppender(std::vector<std::string>& sequence, std::string name)
        : sequence(sequence), name(std::move(name)) {}
    void append(const LogEvent& event) override {
        sequence.push_back(name + ":" + tstrings::toUtf8(event.message));
    }

private:
    std::vector<std::string>& sequence;
    std::string name;
};

TEST(TeeLogAppenderTest, ForwardsToFirstThenSecondSkippingNullEnds) {
    const struct {
        bool first;
        bool second;
        std::vector<std::string> expected;
    } cases[] = {
        {true, true, {"a:m", "b:m"}},
        {false, true, {"b:m"}},
        {true, false, {"a:m"}},
        {false, false, {}},
    };
    for (const auto& c : cases) {
        std::vector<std::string> sequence;
        SequenceAppender a(sequence, "a");
        SequenceAppender b(sequence, "b");
        TeeLogAppender tee(c.first ? &a : nullptr, c.second ? &b : nullptr);
        LogEvent event;
        event.message = L"m";
        tee.append(event);
        EXPECT_EQ(sequence, c.expected) << c.first << c.second;
    }
}

using WithExtraLogAppenderTest = DefaultLoggerTest;

TEST_F(WithExtraLogAppenderTest, NestedInstancesRestoreTheFirstAppender) {
    std::vector<std::string> sequence;
    SequenceAppender base(sequence, "base");
    SequenceAppender extra1(sequence, "extra1");
    SequenceAppender extra2(sequence, "extra2");
    Logger& logger = Logger::defaultLogger();
    logger.setAppender(base);
    {
        const WithExtraLogAppender outer(extra1);
        LOG_INFO(L"1");
        {
            const WithExtraLogAppender inner(extra2);
            LOG_INFO(L"2");
        }
        LOG_INFO(L"3");
    }
    LOG_INFO(L"4");
    EXPECT_EQ(&logger.getAppender(), &base);
    EXPECT_EQ(sequence, (std::vector<std::string>{
                            "base:1", "extra1:1", "base:2", "extra1:2",
                            "extra2:2", "base:3", "extra1:3", "base:4"}));
}

TEST_F(WithExtraLogAppenderTest, DestructionDropsAppendersInstalledMeanwhile) {
    RecordingAppender extra;
    RecordingAppender meanwhile;
    {
        const WithExtraLogAppender withExtra(extra);
        Logger::defaultLogger().setAppender(meanwhile);
    }
    EXPECT_EQ(&Logger::defaultLogger().getAppender(), &recorder);
}

TEST(ScopeTracerTest, WritesEnteringAndExitingRecords) {
    RecordingAppender recorder;
    Logger logger(recorder);
    {
        const ScopeTracer tracer(logger, LogLevel::TRACE, L"C:\\src\\Foo.cpp", 17,
                                 L"ns::f", L"ns::f");
        ASSERT_EQ(recorder.records.size(), 1u);
    }
    ASSERT_EQ(recorder.records.size(), 2u);
    const LogEvent& entering = recorder.records[0];
    const LogEvent& exiting = recorder.records[1];
    EXPECT_EQ(entering.message, L"Entering ns::f");
    EXPECT_EQ(entering.lineNumber, 17);
    EXPECT_EQ(entering.fileName, L"Foo.cpp");
    EXPECT_EQ(entering.functionName, L"ns::f");
    EXPECT_EQ(entering.levelName, L"TRACE");
    EXPECT_EQ(exiting.message, L"Exiting ns::f (entered at Foo.cpp:17)");
    // The trace has no line 0: the record keeps the scope's first line.
    EXPECT_EQ(exiting.lineNumber, 17);
    EXPECT_EQ(exiting.fileName, L"Foo.cpp");
    EXPECT_EQ(exiting.functionName, L"ns::f");
    EXPECT_EQ(exiting.levelName, L"TRACE");
}

TEST(ScopeTracerTest, WritesExitingWhileAnExceptionPasses) {
    RecordingAppender recorder;
    Logger logger(recorder);
    try {
        const ScopeTracer tracer(logger, LogLevel::TRACE, L"a/b.cpp", 3, L"g",
                                 L"scope");
        throw std::runtime_error("x");
    } catch (const std::runtime_error&) {
    }
    ASSERT_EQ(recorder.records.size(), 2u);
    EXPECT_EQ(recorder.records[1].message, L"Exiting scope (entered at b.cpp:3)");
}

TEST(ScopeTracerTest, WritesNothingBelowTheMinimalLevel) {
    RecordingAppender recorder;
    Logger logger(recorder, LogLevel::WARNING);
    {
        const ScopeTracer quiet(logger, LogLevel::TRACE, L"f.cpp", 1, L"f", L"f");
        const ScopeTracer loud(logger, LogLevel::ERROR, L"f.cpp", 2, L"f", L"g");
    }
    ASSERT_EQ(recorder.records.size(), 2u);
    EXPECT_EQ(recorder.records[0].message, L"Entering g");
    EXPECT_EQ(recorder.records[0].levelName, L"ERROR");
    EXPECT_EQ(recorder.records[1].message, L"Exiting g (entered at f.cpp:2)");
}

// Accepts the first record and throws on every later one.
class FailingAfterFirstAppender : public LogAppender {
public:
    void append(const LogEvent&) override {
        if (++count > 1) {
            throw std::runtime_error("appender failed");
        }
    }
    int count = 0;
};

TEST(ScopeTracerTest, FailingExitingRecordNeverLeavesTheDestructor) {
    FailingAfterFirstAppender appender;
    Logger logger(appender);
    EXPECT_NO_THROW({
        const ScopeTracer tracer(logger, LogLevel::TRACE, L"f.cpp", 1, L"f", L"f");
    });
    EXPECT_EQ(appender.count, 2);

    // While another exception passes, that exception arrives unchanged.
    appender.count = 0;
    try {
        const ScopeTracer tracer(logger, LogLevel::TRACE, L"f.cpp", 1, L"f", L"f");
        throw std::logic_error("original");
    } catch (const std::logic_error& e) {
        EXPECT_STREQ(e.what(), "original");
    }
    EXPECT_EQ(appender.count, 2);
}

using LoggingMacrosTest = DefaultLoggerTest;

TEST_F(LoggingMacrosTest, StatementsRecordTheirLevelPositionAndMessage) {
    const NativeString function = tstrings::fromUtf8(OV_CODE_LOCATION.function);
    const int line = __LINE__ + 1;
    LOG_TRACE(L"value " << 42 << L' ' << std::string("\xC3\xBC") << L" " << -7);
    LOG_INFO(L"info");
    LOG_WARNING(L"warning");
    LOG_ERROR(L"error");

    ASSERT_EQ(recorder.records.size(), 4u);
    const LogEvent& e = recorder.records[0];
    EXPECT_EQ(e.message, L"value 42 \u00fc -7");
    EXPECT_EQ(e.levelName, L"TRACE");
    EXPECT_EQ(e.fileName, L"LoggingTest.cpp");
    EXPECT_EQ(e.lineNumber, line);
    EXPECT_EQ(e.functionName, function);
    EXPECT_EQ(e.functionName, L"(anonymous namespace)::LoggingMacrosTest_"
                              L"StatementsRecordTheirLevelPositionAndMessage_Test::TestBody");
    EXPECT_EQ(recorder.records[1].levelName, L"INFO");
    EXPECT_EQ(recorder.records[2].levelName, L"WARNING");
    EXPECT_EQ(recorder.records[3].levelName, L"ERROR");
    EXPECT_EQ(recorder.records[3].lineNumber, line + 3);
}

int tracedLine = 0;

int tracedHelper(int x) {
    tracedLine = __LINE__ + 1;
    LOG_TRACE_FUNCTION();
    LOG_TRACE(L"inside");
    return x + 1;
}

TEST_F(LoggingMacrosTest, TraceFunctionTracesTheEnclosingFunction) {
    EXPECT_EQ(tracedHelper(1), 2);
    ASSERT_EQ(recorder.records.size(), 3u);
    const NativeString name = L"(anonymous namespace)::tracedHelper";
    EXPECT_EQ(recorder.records[0].message, L"Entering " + name);
    EXPECT_EQ(recorder.records[0].functionName, name);
    EXPECT_EQ(recorder.records[0].lineNumber, tracedLine);
    EXPECT_EQ(recorder.records[1].message, L"inside");
    EXPECT_EQ(recorder.records[2].message,
              L"Exiting " + name + L" (entered at LoggingTest.cpp:" +
                  std::to_wstring(tracedLine) + L")");
    EXPECT_EQ(recorder.records[2].lineNumber, tracedLine);
}

// Every test here ends with the real determination done again.
class ModuleNameTest : public DefaultLoggerTest {
protected:
    void TearDown() override {
        LogModuleName::restartDetermination(initModuleName);
        Logger::defaultLogger();
    }
};

int determinations = 0;

void determineWhileLogging() {
    ++determinations;
    LOG_TRACE(L"inside");
    LogModuleName::store(L"Mod.exe");
}

void determineAndFail() {
    ++determinations;
    LogModuleName::store(L"Half.exe");
    throw std::runtime_error("no module name");
}

TEST_F(ModuleNameTest, StoreKeepsAtMost259Units) {
    const NativeString longName(300, L'x');
    LogModuleName::store(longName + L".exe");
    EXPECT_EQ(NativeString(LogModuleName::buffer()), longName.substr(0, 259));
    LOG_TRACE(L"m");
    ASSERT_EQ(recorder.moduleNames.size(), 1u);
    EXPECT_EQ(recorder.moduleNames[0], longName.substr(0, 259));

    const NativeString exact(259, L'y');
    LogModuleName::store(exact);
    EXPECT_EQ(NativeString(LogModuleName::buffer()), exact);
    LogModuleName::store(L"A.exe");
    EXPECT_EQ(NativeString(LogModuleName::buffer()), L"A.exe");
}

TEST_F(ModuleNameTest, DeterminedOnceAndEmptyForStatementsInsideIt) {
    determinations = 0;
    LogModuleName::restartDetermination(determineWhileLogging);
    LOG_TRACE(L"outside");
    LOG_TRACE(L"later");
    EXPECT_EQ(determinations, 1);
    ASSERT_EQ(recorder.moduleNames.size(), 3u);
    EXPECT_EQ(tstrings::toUtf8(recorder.records[0].message), "inside");
    EXPECT_EQ(recorder.moduleNames[0], L"");
    EXPECT_EQ(recorder.moduleNames[1], L"Mod.exe");
    EXPECT_EQ(recorder.moduleNames[2], L"Mod.exe");
}

TEST_F(ModuleNameTest, FailedDeterminationReachesTheCallerOnceThenEmptiesTheName) {
    determinations = 0;
    LogModuleName::restartDetermination(determineAndFail);
    EXPECT_THROW(Logger::defaultLogger(), std::runtime_error);
    EXPECT_NO_THROW(LOG_TRACE(L"after"));
    EXPECT_NO_THROW(LOG_TRACE(L"again"));
    EXPECT_EQ(determinations, 1);
    ASSERT_EQ(recorder.moduleNames.size(), 2u);
    EXPECT_EQ(recorder.moduleNames[0], L"");
    EXPECT_EQ(recorder.moduleNames[1], L"");
}

TEST_F(ModuleNameTest, RealDeterminationGivesTheModuleFileName) {
    LogModuleName::restartDetermination(initModuleName);
    LOG_TRACE(L"m");
    ASSERT_EQ(recorder.moduleNames.size(), 1u);
    const NativeString expected =
        FileUtils::lastComponent(SysInfo::getCurrentModulePath());
    EXPECT_FALSE(expected.empty());
    EXPECT_NE(expected, L"Unknown");
    EXPECT_EQ(recorder.moduleNames[0], expected);
}

} // namespace
