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

// A printf-style line on standard error, only when ORVANE_DEBUG is exactly
// "true". Pass outside text through "%s", never as the format.
#if defined(__GNUC__)
__attribute__((format(printf, 1, 2)))
#endif
void debugPrint(const char* format, ...);
