#pragma once

#include <vector>

#include "Logging.h"

// Installs itself as the default logger's appender and keeps a copy of
// every record until it goes, then puts the previous appender back.
class RecordCapture : public LogAppender {
public:
    RecordCapture() : previous(Logger::defaultLogger().getAppender()) {
        Logger::defaultLogger().setAppender(*this);
    }
    ~RecordCapture() override { Logger::defaultLogger().setAppender(previous); }
    RecordCapture(const RecordCapture&) = delete;
    RecordCapture& operator=(const RecordCapture&) = delete;

    void append(const LogEvent& event) override { records.push_back(event); }

    std::vector<LogEvent> records;

private:
    LogAppender& previous;
};
