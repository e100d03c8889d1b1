// Stand-in for a runtime library that the launcher only loads (the VM library
// and the splash-screen library). One export so that the image has an export
// table like any other DLL.
#include <windows.h>

extern "C" __declspec(dllexport) const char* standinModuleName(void) {
    return STANDIN_MODULE_NAME;
}
