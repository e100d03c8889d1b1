#pragma once

#include "tstrings.h"

// Where a Java runtime keeps its files, relative to its home directory; one
// definition per platform (LinuxRuntimeFiles.cpp, WinRuntimeFiles.cpp).
namespace RuntimeFiles {

// "release": the runtime's version and build.
NativeString releaseFile();
// The VM library (libjvm.so, jvm.dll of the server VM).
NativeString vmLibrary();
// The runtime's default class-data archive, which a dynamic archive builds on.
NativeString defaultArchive();
// The runtime's own command-line launcher.
NativeString javaLauncher();

} // namespace RuntimeFiles
