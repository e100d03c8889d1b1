#pragma once

#include "tstrings.h"

// Path operations in the platform's syntax (PathSyntax.h): on Windows
// backslash and slash both separate components and joining inserts a
// backslash; on Linux only the slash does either. Only pathExists and
// toAbsolutePath touch the file system.
namespace FileUtils {

// The text after the last separator; the whole path when there is none.
NativeString lastComponent(const NativeString& path);
// The directory part: "C:\a\b" -> "C:\a", "C:\a" -> "C:", "a" -> "".
NativeString parentDir(const NativeString& path);
// a and b joined with one separator: trailing separators of a and one
// leading separator of b are dropped; an empty part gives the other.
NativeString joinPath(const NativeString& a, const NativeString& b);
NativeString trimTrailingSeparators(const NativeString& path);
// The path up to its last "." unless that dot lies in a directory name.
NativeString stripExtension(const NativeString& path);
// The name of the program at executablePath, which its files are named
// after: the file name without its extension where executables have one
// ("My App.exe" -> "My App"), the whole file name elsewhere.
NativeString programName(const NativeString& executablePath);

// True when a file or a directory exists at path; never throws.
bool pathExists(const NativeString& path);
// The absolute form of path ("." and ".." resolved, backslashes only on
// Windows); the current directory for an empty path. Throws OvError.
NativeString toAbsolutePath(const NativeString& path);

// Joins components: (PathBuilder() << dir << L"server" << L"jvm.dll").str()
class PathBuilder {
public:
    PathBuilder() = default;
    explicit PathBuilder(const NativeString& start) : path(start) {}

    // path := joinPath(path, component)
    PathBuilder& operator<<(const NativeString& component);

    const NativeString& str() const { return path; }
    operator NativeString() const { return path; }

private:
    NativeString path;
};

} // namespace FileUtils
