#pragma once

#include <vector>

#include "LogAppenders.h"
#include "Logging.h"

// Keeps a copy of every record it is given, and the text of the module name
// the record pointed to when it arrived (the buffer behind that pointer is
// process-wide and may change later).
class RecordingAppender : public LogAppender {
public:
    void append(const LogEvent& event) override {
        records.push_back(event);
        moduleNames.push_back(event.moduleName ? event.moduleName : L"<null>");
    }

    std::vector<LogEvent> records;
    std::vector<NativeString> moduleNames;
};

// Installs itself as the default logger's appender and keeps a copy of
// every record until it goes, then puts the previous appender back.
class RecordCapture : public RecordingAppender {
public:
    RecordCapture() : previous(Logger::defaultLogger().getAppender()) {
        Logger::defaultLogger().setAppender(*this);
    }
    ~RecordCapture() override { Logger::defaultLogger().setAppender(previous); }
    RecordCapture(const RecordCapture&) = delete;
    RecordCapture& operator=(const RecordCapture&) = delete;

private:
    LogAppender& previous;
};
