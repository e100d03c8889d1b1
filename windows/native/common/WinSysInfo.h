#pragma once

#include "SysInfo.h"

// Windows parts of SysInfo that tests reach directly.
namespace SysInfo {
namespace detail {

// The shape of GetSystemDirectoryW (x64 and ARM64 have one calling
// convention, so WINAPI adds nothing).
using SystemDirQuery = unsigned int (*)(wchar_t* buffer, unsigned int size);

// The worker behind getSystemDir: at most two calls of query, starting with
// 260 units; the text without trailing separators. Throws
// OvError<SysError> "<label> failed" for a reply of 0 and
// OvError<std::runtime_error> "Unexpected reply from <label>" when two
// calls do not succeed.
NativeString getSystemDirImpl(SystemDirQuery query, const char* label);

// GetModuleFileNameW with a buffer that starts at 260 units and doubles
// until the name fits; throws OvError<SysError> "GetModuleFileName failed".
NativeString getModulePath(void* module);

// Whether CommandLineToArgvW would find anything after the program name:
// a quoted name ends at its closing quote, an unquoted one at a blank or
// tab, and only blanks and tabs may follow.
bool commandLineHasArguments(const wchar_t* commandLine);

} // namespace detail
} // namespace SysInfo
