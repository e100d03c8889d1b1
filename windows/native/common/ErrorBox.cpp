/*
 * Shows errors in a system message box that has no owner window.
 */
#include "ErrorBox.h"

#include <windows.h>

#include "Paths.h"
#include "SysInfo.h"

void showErrorBox(const NativeString& text, const NativeString& caption) {
    MessageBoxW(nullptr, text.c_str(), caption.c_str(), MB_ICONERROR);
}

NativeString errorBoxCaption() {
    // For example, C:\app\Demo.exe gives Demo.exe.
    return FileUtils::lastComponent(SysInfo::getProcessModulePath());
}
