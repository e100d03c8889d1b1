/*
 * Returns fixed relative paths, in Windows spelling, for files of a Java runtime directory.
 */
#include "RuntimeFiles.h"

namespace RuntimeFiles {

NativeString releaseFile() { return L"release"; }
NativeString vmLibrary() { return L"bin\\server\\jvm.dll"; }
NativeString defaultArchive() { return L"bin\\server\\classes.jsa"; }
NativeString javaLauncher() { return L"bin\\java.exe"; }

} // namespace RuntimeFiles
