#pragma once

// The Windows side of the launch frame and of the log records.
//
// Record platform fields: stampLogEvent is declared in Logging.h (the
// logger calls it) and defined in WinLogEvent.cpp.

#include "Logging.h"
#include "app.h"

// The Windows entry's frame (WinAppLaunch.cpp).
namespace app {
    // With the debug switch on, connects a console first (Console,
    // WinConsole.h); then runs app::launch with a last-error appender that
    // writes the message to standard error and shows it in a message box,
    // or only writes it when parentShowsFailuresVar is set (it is removed
    // then, so that the application does not inherit it).
    // Returns app::launch's result and never throws.
    int wlaunch(const std::nothrow_t&, LaunchProc procedure);

    // Set by a launcher for the child it collects the output of: the
    // parent shows the child's failures, the child must not show them too.
    constexpr const wchar_t* parentShowsFailuresVar = L"ORVANE_PARENT_SHOWS_FAILURES";
}
