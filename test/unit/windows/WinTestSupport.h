#pragma once

#include <windows.h>

#include <string>

#include "Paths.h"
#include "SysInfo.h"

// Helpers of the Windows-only unit tests.
namespace wintest {

// The directory of the test program, where the build puts the test DLL and
// the probe program next to it.
inline NativeString binDir() {
    return FileUtils::parentDir(SysInfo::getCurrentModulePath());
}

inline NativeString testDllPath() {
    return FileUtils::joinPath(binDir(), L"halyard_testdll.dll");
}

inline bool runningUnderWine() {
    const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

// True while a module of that path is loaded (no reference is taken).
inline bool isLoaded(const NativeString& path) {
    HMODULE module = nullptr;
    return GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT, path.c_str(),
                              &module) != 0;
}

} // namespace wintest
