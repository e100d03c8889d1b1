#pragma once

#include "AppLauncher.h"
#include "tstrings.h"

// Where an application image lies, derived from the launcher's own path: the
// image root is the launcher's directory, with "app" (configuration and
// package file) and "runtime" (the default Java runtime) below it.
struct ImageLayout {
    explicit ImageLayout(const NativeString& executablePath);

    // An AppLauncher for this image: its root, application and default
    // runtime directories, and jvmLib (relative to a runtime directory) as
    // the runtime's launcher library. The platform adds the rest.
    AppLauncher makeLauncher(const NativeString& jvmLib) const;

    NativeString executablePath;
    NativeString rootDir;
    NativeString appDir;
    NativeString defaultRuntimeDir;
};
