#pragma once

#include <cstdio>

#include "Logging.h"

// Where log records go: the appender interface and its family. The launch
// frame picks one for the default logger (Logger::setAppender).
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
