#include "WinApp.h"

#include <windows.h>

#include <memory>

#include "Errors.h"
#include "LastErrorGuiLogAppender.h"
#include "LogAppenders.h"
#include "WinConsole.h"

namespace {

// Reads and removes the variable.
bool takeParentShowsFailures() {
    const bool set = GetEnvironmentVariableW(app::parentShowsFailuresVar, nullptr, 0) != 0;
    SetEnvironmentVariableW(app::parentShowsFailuresVar, nullptr);
    return set;
}

} // namespace

int app::wlaunch(const std::nothrow_t&, LaunchProc procedure) {
    const bool parentShowsFailures = takeParentShowsFailures();
    std::unique_ptr<Console> console;
    // Reading the switch can fail too (no memory for the value).
    guardBoundary(OV_CODE_LOCATION, [&console] {
        if (isDebugSwitchOn()) {
            console = std::make_unique<Console>();
        }
    });

    if (parentShowsFailures) {
        return launch(std::nothrow, procedure, &stderrLastErrorAppender());
    }
    // A failure goes to standard error as a line, then into the box.
    LastErrorGuiLogAppender guiAppender;
    TeeLogAppender lastErrorAppenders(&stderrLastErrorAppender(), &guiAppender);
    return launch(std::nothrow, procedure, &lastErrorAppenders);
}
