// Host stand-in for the platform part of every log record. The prefix has
// the same shape as on Windows; "%ls" is the host's spelling of a wide "%s".
#include <sys/syscall.h>
#include <sys/time.h>
#include <time.h>
#include <unistd.h>

#include "Logging.h"
#include "Paths.h"
#include "SysInfo.h"

// Fills the caller's event in place from a single clock reading, so the calendar fields and the
// milliseconds belong to the same instant.
void stampLogEvent(LogEvent& event) {
    timeval now{};
    gettimeofday(&now, nullptr);
    tm local{};
    localtime_r(&now.tv_sec, &local);
    LogTimestamp& t = event.timestamp;
    // tm_year counts from 1900 and tm_mon from 0, so 124 and 0 become 2024 and 1; tm_wday is
    // stored as it is, with Sunday as 0.
    t.year = static_cast<std::uint16_t>(local.tm_year + 1900);
    t.month = static_cast<std::uint16_t>(local.tm_mon + 1);
    t.dayOfWeek = static_cast<std::uint16_t>(local.tm_wday);
    t.day = static_cast<std::uint16_t>(local.tm_mday);
    t.hour = static_cast<std::uint16_t>(local.tm_hour);
    t.minute = static_cast<std::uint16_t>(local.tm_min);
    t.second = static_cast<std::uint16_t>(local.tm_sec);
    // The division drops the remainder: 999999 microseconds give 999, so the field stays within
    // three digits.
    t.milliseconds = static_cast<std::uint16_t>(now.tv_usec / 1000);
    event.processId = static_cast<std::uint32_t>(getpid());
    event.threadId = static_cast<std::uint32_t>(syscall(SYS_gettid));
    event.moduleName = LogModuleName::buffer();
}

// Appends to text and keeps what it already holds. The prefix ends in ", " so the message can
// follow directly; a null module name prints as an empty one.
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
