/*
 * Turns log records into UTF-8 lines on C streams, and forwards or drops them. The two appenders
 * that write record text, and the one printing the last error instead, share one helper that adds
 * the line feed and flushes. A scoped object swaps a tee into the default logger and later puts
 * the earlier appender back.
 */
#include <cstdio>
#include <string>

#include "LogAppenders.h"
#include "Logging.h"
#include "app.h"

namespace {

// One write per record, then a flush, as the trace may be the last thing the
// process does.
void writeLine(std::FILE* stream, std::string line) {
    line += '\n';
    std::fwrite(line.data(), 1, line.size(), stream);
    std::fflush(stream);
}

} // namespace

void NopLogAppender::append(const LogEvent&) {}

void StreamLogAppender::append(const LogEvent& event) {
    NativeString text = L"[";
    appendLogEventPrefix(event, text);
    text += event.fileName;
    text += L':';
    text += std::to_wstring(event.lineNumber);
    text += L" (";
    text += event.functionName;
    // The header ends here; level and message follow on a second, tab-indented line.
    text += L")]\n\t";
    text += event.levelName;
    text += L": ";
    text += event.message;
    writeLine(stream, tstrings::toUtf8(text));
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
    writeLine(stderr, '[' + tstrings::toUtf8(event.levelName) + "] " +
                          tstrings::toUtf8(event.fileName) + ':' +
                          std::to_string(event.lineNumber) + ": " +
                          tstrings::toUtf8(event.message));
}

// With no last error stored, the text is empty and a lone line feed is written.
void LastErrorLogAppender::append(const LogEvent&) {
    writeLine(stderr, app::lastErrorMsg());
}

WithExtraLogAppender::WithExtraLogAppender(LogAppender& extra)
    : previous(&Logger::defaultLogger().getAppender()), tee(previous, &extra) {
    Logger::defaultLogger().setAppender(tee);
}

WithExtraLogAppender::~WithExtraLogAppender() {
    // Reinstalls the saved appender whatever is current now, hence the reverse order of
    // destruction.
    Logger::defaultLogger().setAppender(*previous);
}
