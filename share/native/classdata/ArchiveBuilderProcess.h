#pragma once

#include <optional>

#include "tstrings.h"

// The builder: this launcher's executable started again, after the
// application's process, to make the class-data archive of the image in
// the background. The request travels in one environment variable, which
// the builder takes away before anything else. Definitions per platform
// (linux/native/classdata, windows/native/classdata).
namespace ArchiveBuilderProcess {

// Identifies this process for waitForStarter: its id and start time, so a
// later process that got the same id is not taken for it.
NativeString starterToken();

// Starts program as a builder with variable=value added to this process's
// environment: detached (a session of its own on Linux; no console, out of
// the launcher's job on Windows), at the lowest priority, its standard
// streams on the null device and no handle of this process inherited, so
// nothing waits for it. Returns at once; false when it could not be
// started. Never throws.
bool start(const NativeString& program, const NativeString& variable,
           const NativeString& value);

// The variable's value, removed from this process's environment; nullopt
// when it is not set.
std::optional<NativeString> takeVariable(const NativeString& variable);

// In the builder, first of all: what start() cannot set from outside
// (Linux: the idle scheduling class and I/O priority, every file
// descriptor above the standard ones closed). Never throws.
void enterBackground();

// Returns once the process of the token has ended (at once when none
// runs); false for a token that names no process of this form.
bool waitForStarter(const NativeString& token);

} // namespace ArchiveBuilderProcess
