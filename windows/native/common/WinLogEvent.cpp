// The Windows part of every log record: local time, ids and module name.
#include <windows.h>

#include <cstring>

#include "Logging.h"
#include "Paths.h"
#include "SysInfo.h"

static_assert(sizeof(SYSTEMTIME) == sizeof(LogTimestamp),
              "LogTimestamp mirrors the SYSTEMTIME layout");

void stampLogEvent(LogEvent& event) {
    SYSTEMTIME now;
    GetLocalTime(&now);
    std::memcpy(&event.timestamp, &now, sizeof now);
    event.processId = GetCurrentProcessId();
    event.threadId = GetCurrentThreadId();
    event.moduleName = LogModuleName::buffer();
}

void appendLogEventPrefix(const LogEvent& event, NativeString& text) {
    const LogTimestamp& t = event.timestamp;
    text += tstrings::format(
        L"%04u/%02u/%02u %02u:%02u:%02u.%03u, %s (PID: %u, TID: %u), ",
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
