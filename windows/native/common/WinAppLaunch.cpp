#include "WinApp.h"

#include <memory>

#include "Errors.h"
#include "LastErrorGuiLogAppender.h"
#include "LogAppenders.h"
#include "WinConsole.h"

int app::wlaunch(const std::nothrow_t&, LaunchProc procedure) {
    std::unique_ptr<Console> console;
    // Reading the switch can fail too (no memory for the value).
    guardBoundary(OV_CODE_LOCATION, [&console] {
        if (isDebugSwitchOn()) {
            console = std::make_unique<Console>();
        }
    });

    // A failure goes to standard error as a line, then into the box.
    LastErrorGuiLogAppender guiAppender;
    TeeLogAppender lastErrorAppenders(&stderrLastErrorAppender(), &guiAppender);
    return launch(std::nothrow, procedure, &lastErrorAppenders);
}
