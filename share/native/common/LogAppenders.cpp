#include <iostream>
#include <string>

#include "LogAppenders.h"
#include "Logging.h"
#include "app.h"

void NopLogAppender::append(const LogEvent&) {}

void StreamLogAppender::append(const LogEvent& event) {
    NativeString text = L"[";
    appendLogEventPrefix(event, text);
    text += event.fileName;
    text += L':';
    text += std::to_wstring(event.lineNumber);
    text += L" (";
    text += event.functionName;
    text += L")]\n\t";
    text += event.levelName;
    text += L": ";
    text += event.message;
    stream << tstrings::toUtf8(text) << std::endl;
}

void TeeLogAppender::append(const LogEvent& event) {
    if (first) {
        first->append(event);
    }
    if (second) {
        second->append(event);
    }
}

void StandardLogAppender::append(const LogEvent& event) {
    std::cerr << '[' << tstrings::toUtf8(event.levelName) << "] "
              << tstrings::toUtf8(event.fileName) << ':' << event.lineNumber
              << ": " << tstrings::toUtf8(event.message) << std::endl;
}

void LastErrorLogAppender::append(const LogEvent&) {
    std::cerr << app::lastErrorMsg() << std::endl;
}

WithExtraLogAppender::WithExtraLogAppender(LogAppender& extra)
    : previous(&Logger::defaultLogger().getAppender()), tee(previous, &extra) {
    Logger::defaultLogger().setAppender(tee);
}

WithExtraLogAppender::~WithExtraLogAppender() {
    Logger::defaultLogger().setAppender(*previous);
}
