// The platform part of every log record on Linux: local time and the
// process and thread ids.
#include <sys/syscall.h>
#include <sys/time.h>
#include <time.h>
#include <unistd.h>

#include "Logging.h"

void stampLogEvent(LogEvent& event) {
    timeval now{};
    // Seconds and milliseconds both come from this one reading, so they cannot straddle a change
    // of second.
    gettimeofday(&now, nullptr);
    tm local{};
    localtime_r(&now.tv_sec, &local);
    LogTimestamp& t = event.timestamp;
    // tm counts years from 1900 and months from 0: 124 and 0 become 2024 and 1.
    t.year = static_cast<std::uint16_t>(local.tm_year + 1900);
    t.month = static_cast<std::uint16_t>(local.tm_mon + 1);
    t.dayOfWeek = static_cast<std::uint16_t>(local.tm_wday);
    t.day = static_cast<std::uint16_t>(local.tm_mday);
    t.hour = static_cast<std::uint16_t>(local.tm_hour);
    t.minute = static_cast<std::uint16_t>(local.tm_min);
    t.second = static_cast<std::uint16_t>(local.tm_sec);
    // Cut off, not rounded: 999999 microseconds give 999, never 1000.
    t.milliseconds = static_cast<std::uint16_t>(now.tv_usec / 1000);
    event.processId = static_cast<std::uint32_t>(getpid());
    // The kernel's thread id, which equals the process id in the main thread.
    event.threadId = static_cast<std::uint32_t>(syscall(SYS_gettid));
    event.moduleName = LogModuleName::buffer();
}
