#include <windows.h>

#include <new>

#include "Errors.h"
#include "app.h"

namespace {

// The launch procedure: until the image lookup and the runtime call are in
// place it fails through the frame, so nobody mistakes it for a launch.
void launchApp() {
    throw makeError("Launching applications is not implemented yet", OV_CODE_LOCATION);
}

} // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, LPWSTR, int) {
    return app::launch(std::nothrow, launchApp, nullptr);
}
