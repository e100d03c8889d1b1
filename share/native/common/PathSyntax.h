#pragma once

// The path syntax of the platform the launcher is built for. Each platform
// layer defines these once (WinPathSyntax.cpp, LinuxPathSyntax.cpp); the
// neutral path and list operations read them instead of assuming Windows.
namespace PathSyntax {

// Inserted wherever two path parts are joined: '\' on Windows, '/' on Linux.
extern const wchar_t separator;
// Every character that separates components when a path is taken apart,
// as a NUL-terminated set: "\/" on Windows, "/" on Linux.
extern const wchar_t* const separators;
// Between the entries of a path list (a class path, a search variable):
// ';' on Windows, ':' on Linux.
extern const wchar_t listSeparator;
// Whether an executable's file name ends in an extension that is not part
// of the program's name: true on Windows (".exe"), false on Linux, where
// "my-app-1.0" is the whole name.
extern const bool executableNameHasExtension;

inline bool isSeparator(wchar_t c) {
    for (const wchar_t* s = separators; *s != L'\0'; ++s) {
        if (*s == c) {
            return true;
        }
    }
    return false;
}

} // namespace PathSyntax
