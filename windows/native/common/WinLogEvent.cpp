// The Windows part of every log record: local time and the process and
// thread ids.
#include <windows.h>

#include <cstring>

#include "Logging.h"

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
