#pragma once

#include <new>
#include <string>

class LogAppender;

// The no-throw launch frame every launch runs inside.
namespace app {
    // Reports failure only by throwing.
    using LaunchProc = void (*)();

    // Runs procedure with logging set up by the debug switch and turns any
    // exception into one ERROR record, the last error message and result 1.
    // lastErrorAppender (null: stderrLastErrorAppender()) is attached only
    // while the failure is reported. Returns 0 or 1 and never throws.
    int launch(const std::nothrow_t&, LaunchProc procedure,
               LogAppender* lastErrorAppender);

    // True exactly when ORVANE_DEBUG is "true"; read afresh on every call.
    bool isDebugSwitchOn();

    // A UTF-8 copy of the current last error message; empty when none is set.
    std::string lastErrorMsg();

    // Writes the last error message and a line feed to standard error.
    LogAppender& stderrLastErrorAppender();
}
