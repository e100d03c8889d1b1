#pragma once

#include <cstddef>
#include <cstdlib>

#include "JvmLauncher.h"

// The runtime's launch entry, exported by jli.dll as "JLI_Launch".
typedef int (*JliLaunchFunction)(int argc, char** argv,
                                 int jargc, const char** jargv,
                                 int appclassc, const char** appclassv,
                                 const char* fullversion,
                                 const char* dotversion,
                                 const char* pname, const char* lname,
                                 unsigned char javaargs,
                                 unsigned char cpwildcard,
                                 unsigned char javaw, int ergo);

using LaunchDataAllocator = void* (*)(std::size_t size);

// Builds the record of handle h in one block that the caller releases with
// free; null when none could be built. Closes h whenever it is not null.
// allocate stands in for malloc where a test needs an exhausted heap.
JvmlLauncherData* buildLaunchData(const LaunchDataApi* api, LaunchDataHandle h,
                                  int* outSize,
                                  LaunchDataAllocator allocate = &std::malloc);

// Sets the record's environment variables and calls jliLaunch with the
// record's argument vector; returns what jliLaunch returned.
int callJliLaunch(const JvmlLauncherData* data, JliLaunchFunction jliLaunch);

// A printf-style TRACE record of the debug trace on standard error,
// "[TRACE] <file>:<line>: <text>" with the caller's location, only when
// ORVANE_DEBUG is exactly "true". Pass outside text through "%s", never as
// the format.
#define debugPrint(...) debugPrintAt(__FILE__, __LINE__, __VA_ARGS__)
#if defined(__GNUC__)
__attribute__((format(printf, 3, 4)))
#endif
void debugPrintAt(const char* file, int line, const char* format, ...);
