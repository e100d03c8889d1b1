#pragma once

#include <cstdint>
#include <cstdio>

#include "Errors.h"
#include "tstrings.h"

// <wingdi.h> defines ERROR as a macro, which would turn LogLevel::ERROR into
// LogLevel::0. The statement macros below avoid the token, so a Windows source
// that includes <windows.h> after this header still compiles them.
#ifdef ERROR
#undef ERROR
#endif

enum class LogLevel : int {
    TRACE = 0,
    INFO = 1,
    WARNING = 2,
    ERROR = 3,
};

// Local time in the layout of the Windows SYSTEMTIME structure.
struct LogTimestamp {
    std::uint16_t year = 0;
    std::uint16_t month = 0;
    std::uint16_t dayOfWeek = 0;
    std::uint16_t day = 0;
    std::uint16_t hour = 0;
    std::uint16_t minute = 0;
    std::uint16_t second = 0;
    std::uint16_t milliseconds = 0;
};

// One log record, built afresh by Logger::log for every statement.
struct LogEvent {
    LogTimestamp timestamp;
    std::uint32_t threadId = 0;
    std::uint32_t processId = 0;
    // Points to the process-wide module name buffer; never copied.
    const wchar_t* moduleName = nullptr;
    NativeString levelName;
    NativeString fileName;
    std::int32_t lineNumber = 0;
    NativeString functionName;
    NativeString message;
};

// Platform part of a record (defined per platform).
// Fills timestamp, processId, threadId and moduleName.
void stampLogEvent(LogEvent& event);
// Appends "<date> <time>, <module> (PID: <pid>, TID: <tid>), " to text.
void appendLogEventPrefix(const LogEvent& event, NativeString& text);
// Sets the module name buffer to the file name of the launcher's module.
void initModuleName();
// Empties the module name buffer.
void resetModuleName();

// The process-wide buffer that every record's moduleName points to.
namespace LogModuleName {
    // Units of the buffer, the terminating NUL included.
    constexpr std::size_t capacity = 260;

    // "Unknown" until the default logger is first requested.
    const wchar_t* buffer();
    // Keeps the first capacity - 1 units of name.
    void store(const NativeString& name);
    void clear();

    // Makes the next Logger::defaultLogger() call determine the module name
    // again, with determine in place of initModuleName. For tests only.
    void restartDetermination(void (*determine)());
}

// The text of a level: "TRACE", "INFO", "WARNING", "ERROR" or "UNKNOWN".
NativeString logLevelName(LogLevel level);

class LogAppender {
public:
    virtual ~LogAppender() = default;
    virtual void append(const LogEvent& event) = 0;
};

class NopLogAppender : public LogAppender {
public:
    void append(const LogEvent& event) override;
};

// Writes the full two-line record, UTF-8, to a C runtime stream it does not
// own, and flushes it.
class StreamLogAppender : public LogAppender {
public:
    explicit StreamLogAppender(std::FILE* stream) : stream(stream) {}
    void append(const LogEvent& event) override;

private:
    std::FILE* stream;
};

// Forwards every record to first, then to second; either may be null.
class TeeLogAppender : public LogAppender {
public:
    TeeLogAppender(LogAppender* first, LogAppender* second)
        : first(first), second(second) {}
    void append(const LogEvent& event) override;

private:
    LogAppender* first;
    LogAppender* second;
};

// Debug output: "[<level>] <file>:<line>: <message>" on standard error.
class StandardLogAppender : public LogAppender {
public:
    void append(const LogEvent& event) override;
};

// Ignores the record and writes the launch frame's last error message and a
// line feed to standard error.
class LastErrorLogAppender : public LogAppender {
public:
    void append(const LogEvent& event) override;
};

class Logger {
public:
    // The process-wide logger; its first call determines the module name
    // and lets a failure of that determination through.
    static Logger& defaultLogger();

    explicit Logger(LogAppender& appender,
                    LogLevel minimalLevel = LogLevel::TRACE)
        : minimalLevel(minimalLevel), appender(&appender) {}
    Logger(const Logger&) = delete;
    Logger& operator=(const Logger&) = delete;

    bool isLoggable(LogLevel level) const;
    // Builds one record and hands it to the current appender; no level test.
    void log(LogLevel level, const wchar_t* fileName, std::int32_t lineNumber,
             const wchar_t* functionName, const NativeString& message) const;
    void setAppender(LogAppender& newAppender);
    LogAppender& getAppender() const;

private:
    LogLevel minimalLevel;
    LogAppender* appender;
};

// While it exists, the default logger sends every record to the appender
// current at construction and then to extra; destruction reinstalls that
// earlier appender. Destroy instances in reverse order of construction.
class WithExtraLogAppender {
public:
    explicit WithExtraLogAppender(LogAppender& extra);
    virtual ~WithExtraLogAppender();
    WithExtraLogAppender(const WithExtraLogAppender&) = delete;
    WithExtraLogAppender& operator=(const WithExtraLogAppender&) = delete;

private:
    LogAppender* previous;
    TeeLogAppender tee;
};

// Writes "Entering <scope>" now and "Exiting <scope> (entered at
// <file>:<line>)" when the scope ends, both only if level was loggable at
// construction.
class ScopeTracer {
public:
    ScopeTracer(Logger& logger, LogLevel level, const wchar_t* fileName,
                std::int32_t lineNumber, const wchar_t* functionName,
                const NativeString& scopeName);
    ~ScopeTracer();
    ScopeTracer(const ScopeTracer&) = delete;
    ScopeTracer& operator=(const ScopeTracer&) = delete;

private:
    Logger& logger;
    LogLevel level;
    NativeString fileName;
    std::int32_t lineNumber;
    NativeString functionName;
    NativeString scopeName;
    bool enabled;
};

// The qualified function name (no return type, no parameters) out of the
// compiler's pretty function text: the same text as OV_CODE_LOCATION's
// function, widened.
NativeString logFunctionName(const char* prettyFunction);

#define OV_LOG_WIDEN_(text) L##text
#define OV_LOG_WIDEN(text) OV_LOG_WIDEN_(text)

// Levels spelled without the ERROR token (see the #undef above).
#define OV_LOG_LEVEL_TRACE static_cast<LogLevel>(0)
#define OV_LOG_LEVEL_INFO static_cast<LogLevel>(1)
#define OV_LOG_LEVEL_WARNING static_cast<LogLevel>(2)
#define OV_LOG_LEVEL_ERROR static_cast<LogLevel>(3)

// The message is composed only when the level is loggable.
#define OV_LOG_AT(level, chain)                                                \
    do {                                                                       \
        const Logger& ovLogger_ = Logger::defaultLogger();                     \
        if (ovLogger_.isLoggable(level)) {                                     \
            static const NativeString ovLogFunction_ =                         \
                logFunctionName(OV_PRETTY_FUNCTION_);                          \
            ovLogger_.log(level, OV_LOG_WIDEN(__FILE__), __LINE__,             \
                          ovLogFunction_.c_str(),                              \
                          (tstrings::Builder() << chain).str());               \
        }                                                                      \
    } while (false)

#define LOG_TRACE(chain) OV_LOG_AT(OV_LOG_LEVEL_TRACE, chain)
#define LOG_INFO(chain) OV_LOG_AT(OV_LOG_LEVEL_INFO, chain)
#define LOG_WARNING(chain) OV_LOG_AT(OV_LOG_LEVEL_WARNING, chain)
#define LOG_ERROR(chain) OV_LOG_AT(OV_LOG_LEVEL_ERROR, chain)

// Traces the enclosing function; use once, at the top of its body.
#define LOG_TRACE_FUNCTION()                                                   \
    static const NativeString ovTraceFunction_ =                               \
        logFunctionName(OV_PRETTY_FUNCTION_);                                  \
    const ScopeTracer ovScopeTracer_(                                          \
        Logger::defaultLogger(), OV_LOG_LEVEL_TRACE, OV_LOG_WIDEN(__FILE__),   \
        __LINE__, ovTraceFunction_.c_str(), ovTraceFunction_)
