#include "WinApp.h"

#include <memory>
#include <stdexcept>

#include "Errors.h"
#include "LastErrorGuiLogAppender.h"
#include "LogAppenders.h"
#include "WinConsole.h"

int app::wlaunch(const std::nothrow_t&, LaunchProc procedure) {
    std::unique_ptr<Console> console;
    if (isDebugSwitchOn()) {
        try {
            console = std::make_unique<Console>();
        } catch (const std::runtime_error& e) {
            reportException(OV_CODE_LOCATION, e);
        } catch (...) {
            reportUnknownException(OV_CODE_LOCATION);
        }
    }

    // A failure goes to standard error as a line, then into the box.
    LastErrorGuiLogAppender guiAppender;
    TeeLogAppender lastErrorAppenders(&stderrLastErrorAppender(), &guiAppender);
    return launch(std::nothrow, procedure, &lastErrorAppenders);
}
