#pragma once

#include "tstrings.h"

// Process queries. Failed Windows calls throw OvError<SysError>, other
// failures OvError<std::runtime_error>.
namespace SysInfo {

// An HMODULE on Windows (a dlopen-style handle on the host).
using ModuleHandle = void*;

// The module that contains the launcher's code; no reference is taken.
ModuleHandle getCurrentModuleHandle();
// The full path of that module.
NativeString getCurrentModulePath();
// The absolute path of the process's executable.
NativeString getProcessModulePath();

// The value of the variable; throws when it is not set
// ("GetEnvironmentVariable(<name>) failed. Variable not set").
NativeString getEnvVariable(const NativeString& name);
// The no-throw form: defaultValue when the variable is not set or cannot be
// read; the empty text for a variable set to the empty text.
NativeString getEnvVariable(const NativeString& name,
                            const NativeString& defaultValue);
// Sets the variable in the current process (its children inherit it).
void setEnvVariable(const NativeString& name, const NativeString& value);

// The Windows system directory without trailing separators.
NativeString getSystemDir();
// The command-line arguments without the program name, in order.
NativeStringArray getCommandArgs();

// The base of the user's cache files: $XDG_CACHE_HOME, else $HOME/.cache on
// Linux (absolute values only); %LOCALAPPDATA% on Windows. Empty when none
// is usable; never throws.
NativeString getUserCacheDir();

// This process's id, and whether a process with the given id still runs.
unsigned long getProcessId();
bool isProcessRunning(unsigned long id);

// Runs the program with the arguments, its standard streams on the null
// device, and waits for it; its exit code, or -1 when it could not be
// started or waited for. Never throws.
int runQuietly(const NativeString& program, const NativeStringArray& args);

} // namespace SysInfo
