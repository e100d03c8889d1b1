/*
 * Puts itself in place as the default logger's appender, keeps a record of each event it receives,
 * and restores the earlier appender when destroyed. Events are not passed on to that earlier
 * appender.
 */
#pragma once

// Collects the default logger's records while it exists; for suites that link
// the launcher core.

#include <vector>

#include "LogAppenders.h"
#include "Logging.h"

class LogRecorder : public LogAppender {
public:
    struct Record {
        LogLevel level;
        NativeString file;
        NativeString function;
        NativeString message;
    };

    LogRecorder() : previous(Logger::defaultLogger().getAppender()) {
        Logger::defaultLogger().setAppender(*this);
    }
    // Nested recorders must end in reverse order of creation, or this would reinstall one that is
    // already gone.
    ~LogRecorder() override { Logger::defaultLogger().setAppender(previous); }
    LogRecorder(const LogRecorder&) = delete;
    LogRecorder& operator=(const LogRecorder&) = delete;

    void append(const LogEvent& event) override {
        records.push_back({levelOf(event.levelName), event.fileName,
                           event.functionName, event.message});
    }

    // The messages of the records of one level, in order.
    std::vector<NativeString> messages(LogLevel level) const {
        std::vector<NativeString> result;
        for (const Record& record : records) {
            if (record.level == level) {
                result.push_back(record.message);
            }
        }
        return result;
    }

    std::vector<Record> records;

private:
    static LogLevel levelOf(const NativeString& name) {
        if (name == L"TRACE") return LogLevel::TRACE;
        if (name == L"INFO") return LogLevel::INFO;
        if (name == L"WARNING") return LogLevel::WARNING;
        // Any other name counts as ERROR, so an unknown level turns up in
        // messages(LogLevel::ERROR).
        return LogLevel::ERROR;
    }

    // Held by reference, so it must outlive the recorder.
    LogAppender& previous;
};
