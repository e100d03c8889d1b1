#include "RuntimeFiles.h"

namespace RuntimeFiles {

NativeString releaseFile() { return L"release"; }
NativeString vmLibrary() { return L"lib/server/libjvm.so"; }
NativeString javaLauncher() { return L"bin/java"; }

} // namespace RuntimeFiles
