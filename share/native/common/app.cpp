#include "app.h"

#include <memory>
#include <stdexcept>

#include "Errors.h"
#include "Immortal.h"
#include "LogAppenders.h"
#include "Logging.h"
#include "SysInfo.h"

namespace {

// Points to the running frame's own string, or null.
const std::string* lastErrorMsgStore = nullptr;

Immortal<StandardLogAppender> standardAppender;
Immortal<NopLogAppender> nopAppender;
Immortal<LastErrorLogAppender> lastErrorAppender;

class ResetLastErrorMsgAtEndOfScope {
public:
    ResetLastErrorMsgAtEndOfScope() = default;
    ResetLastErrorMsgAtEndOfScope(const ResetLastErrorMsgAtEndOfScope&) = delete;
    ResetLastErrorMsgAtEndOfScope& operator=(const ResetLastErrorMsgAtEndOfScope&) = delete;

    ~ResetLastErrorMsgAtEndOfScope() { lastErrorMsgStore = nullptr; }
};

// Attaches the last-error appender when the protected region is left, so
// that only the frame's own report reaches it.
class SetLoggerAtEndOfScope {
public:
    SetLoggerAtEndOfScope(std::unique_ptr<WithExtraLogAppender>& holder,
                          LogAppender& lastErrorAppender)
        : holder(holder), lastErrorAppender(lastErrorAppender) {}
    SetLoggerAtEndOfScope(const SetLoggerAtEndOfScope&) = delete;
    SetLoggerAtEndOfScope& operator=(const SetLoggerAtEndOfScope&) = delete;

    ~SetLoggerAtEndOfScope() {
        try {
            guardBoundary(OV_CODE_LOCATION, [this] {
                holder = std::make_unique<WithExtraLogAppender>(lastErrorAppender);
            });
        } catch (...) {
            // The report failed too; a destructor must not throw.
        }
    }

private:
    std::unique_ptr<WithExtraLogAppender>& holder;
    LogAppender& lastErrorAppender;
};

// The last error message of the failure being handled; only valid inside a
// catch block.
std::string currentFailureMessage() {
    try {
        throw;
    } catch (const std::runtime_error& e) {
        // Every OvErrorBase is a std::runtime_error. Its plain message is
        // UTF-8 already and is kept byte for byte.
        if (const auto* error = dynamic_cast<const OvErrorBase*>(&e)) {
            return error->plainMessage();
        }
        return errnoText();
    } catch (...) {
        return "Unknown error";
    }
}

} // namespace

bool app::isDebugSwitchOn() {
    return SysInfo::getEnvVariable(L"ORVANE_DEBUG", NativeString()) == L"true";
}

std::string app::lastErrorMsg() {
    return lastErrorMsgStore ? *lastErrorMsgStore : std::string();
}

LogAppender& app::stderrLastErrorAppender() {
    return lastErrorAppender.get();
}

int app::launch(const std::nothrow_t&, LaunchProc procedure,
                LogAppender* lastErrorAppenderArg) {
    // Nothing may leave the frame: a failure of its own steps (or of a
    // report) that the handlers below do not absorb ends the launch with 1.
    try {
        LogAppender& destination = isDebugSwitchOn()
                                       ? static_cast<LogAppender&>(standardAppender.get())
                                       : nopAppender.get();
        try {
            Logger::defaultLogger().setAppender(destination);
        } catch (...) {
            // The module name could not be determined. Later requests of the
            // logger no longer try and records carry an empty module name.
            Logger::defaultLogger().setAppender(destination);
            reportCurrentException(OV_CODE_LOCATION);
        }

        const ScopeTracer tracer(Logger::defaultLogger(), LogLevel::TRACE,
                                 OV_LOG_WIDEN(__FILE__), __LINE__,
                                 L"app::launch", L"app::launch");

        // Destroyed in reverse order: the store is reset before the string
        // it points to goes, and the last-error appender is detached before
        // the tracer's Exiting record.
        std::unique_ptr<WithExtraLogAppender> withLastErrorAppender;
        std::string lastError;
        const ResetLastErrorMsgAtEndOfScope resetLastErrorMsg;

        int result = 0;
        try {
            const SetLoggerAtEndOfScope setLogger(
                withLastErrorAppender,
                lastErrorAppenderArg ? *lastErrorAppenderArg
                                     : lastErrorAppender.get());
            procedure();
        } catch (...) {
            result = 1;
            lastError = currentFailureMessage();
            // Set before the report: the last-error appender presents the
            // store while the report record passes through it.
            lastErrorMsgStore = &lastError;
            reportCurrentException(OV_CODE_LOCATION);
        }
        return result;
    } catch (...) {
        return 1;
    }
}
