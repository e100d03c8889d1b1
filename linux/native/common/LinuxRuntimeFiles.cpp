/*
 * Returns fixed relative paths for the runtime's files, with no lookup on the disk.
 */
#include "RuntimeFiles.h"

namespace RuntimeFiles {

NativeString releaseFile() { return L"release"; }
NativeString vmLibrary() { return L"lib/server/libjvm.so"; }
NativeString defaultArchive() { return L"lib/server/classes.jsa"; }
NativeString javaLauncher() { return L"bin/java"; }

} // namespace RuntimeFiles
