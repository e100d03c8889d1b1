#include "LogAppenders.h"
#include "Logging.h"

#include <algorithm>
#include <cstdio>

#include "Immortal.h"
#include "Paths.h"
#include "SourceFileName.h"
#include "SysInfo.h"

namespace {

enum class ModuleNameState { notStarted, running, done };

wchar_t moduleNameBuffer[LogModuleName::capacity] = L"Unknown";
ModuleNameState moduleNameState = ModuleNameState::notStarted;
void (*determineModuleName)() = initModuleName;

// A log statement inside the determination itself gets an empty module name
// instead of recursing; a failed determination leaves the state running, so
// every later record carries an empty module name.
void advanceModuleName() {
    switch (moduleNameState) {
    case ModuleNameState::notStarted:
        moduleNameState = ModuleNameState::running;
        determineModuleName();
        moduleNameState = ModuleNameState::done;
        break;
    case ModuleNameState::running:
        resetModuleName();
        break;
    case ModuleNameState::done:
        break;
    }
}

} // namespace

const wchar_t* LogModuleName::buffer() {
    return moduleNameBuffer;
}

void LogModuleName::store(const NativeString& name) {
    const std::size_t length = std::min(name.size(), capacity - 1);
    std::copy_n(name.begin(), length, moduleNameBuffer);
    moduleNameBuffer[length] = L'\0';
}

void LogModuleName::clear() {
    moduleNameBuffer[0] = L'\0';
}

void LogModuleName::restartDetermination(void (*determine)()) {
    determineModuleName = determine;
    moduleNameState = ModuleNameState::notStarted;
}

// "%ls" is a wide string under both the Windows C runtime and the ISO
// convention of glibc on Linux.
void appendLogEventPrefix(const LogEvent& event, NativeString& text) {
    const LogTimestamp& t = event.timestamp;
    text += tstrings::format(
        L"%04u/%02u/%02u %02u:%02u:%02u.%03u, %ls (PID: %u, TID: %u), ",
        unsigned{t.year}, unsigned{t.month}, unsigned{t.day},
        unsigned{t.hour}, unsigned{t.minute}, unsigned{t.second},
        unsigned{t.milliseconds}, event.moduleName ? event.moduleName : L"",
        unsigned{event.processId}, unsigned{event.threadId});
}

void initModuleName() {
    LogModuleName::store(FileUtils::lastComponent(SysInfo::getCurrentModulePath()));
}

void resetModuleName() {
    LogModuleName::clear();
}

NativeString logLevelName(LogLevel level) {
    switch (level) {
    case LogLevel::TRACE:
        return L"TRACE";
    case LogLevel::INFO:
        return L"INFO";
    case LogLevel::WARNING:
        return L"WARNING";
    case LogLevel::ERROR:
        return L"ERROR";
    }
    return L"UNKNOWN";
}

Logger& Logger::defaultLogger() {
    static Immortal<StreamLogAppender> stdoutAppender(stdout);
    static Immortal<Logger> logger(stdoutAppender.get());
    // After the statics above, so that a statement logged while the module
    // name is determined finds a complete logger.
    advanceModuleName();
    return logger.get();
}

bool Logger::isLoggable(LogLevel level) const {
    return static_cast<int>(level) >= static_cast<int>(minimalLevel);
}

void Logger::log(LogLevel level, const wchar_t* fileName,
                 std::int32_t lineNumber, const wchar_t* functionName,
                 const NativeString& message) const {
    LogEvent event;
    stampLogEvent(event);
    event.fileName = sourceFileName(fileName ? fileName : L"");
    event.functionName = functionName ? functionName : L"";
    event.levelName = logLevelName(level);
    event.lineNumber = lineNumber;
    event.message = message;
    appender->append(event);
}

void Logger::setAppender(LogAppender& newAppender) {
    appender = &newAppender;
}

LogAppender& Logger::getAppender() const {
    return *appender;
}

NativeString logFunctionName(const char* prettyFunction) {
    return tstrings::fromUtf8(errors_detail::functionNameFromPretty(prettyFunction));
}
