#pragma once

#include <optional>

#include "ArchiveMechanism.h"
#include "ArchiveStore.h"
#include "tstrings.h"

// The application class-data archive of one launch ("app.cds=auto"): an
// archive made by the first run into the user's cache directory, and used
// by the runs after it while nothing it depends on has changed. It knows
// nothing of the configuration file: the launch core hands it plain values.
class ClassDataArchive {
public:
    struct Launch {
        NativeString runtimeDir;
        // The runtime's launcher library.
        NativeString jliLibrary;
        // The JVM options and the main part (main module, class or jar and
        // what follows it) of the command line.
        NativeStringArray jvmOptions;
        NativeStringArray mainArgs;
        // The application's own cache directory; empty: none is usable.
        NativeString cacheDir;
        // Options for the runtime with a complete archive, and for the run
        // that makes one (and its build step); both are part of the key.
        NativeStringArray useOptions;
        NativeStringArray makeOptions;
    };

    // nullopt when this launch cannot have an archive (the trace says why).
    // Reads the runtime's files but writes nothing.
    static std::optional<ClassDataArchive> plan(const Launch& launch);

    ArchiveMechanism mechanism() const { return kind; }
    const ArchiveStore& store() const { return files; }

    // The options to add to the JVM options of this start: those that use
    // the complete archive, or those that make one (and, once the runtime
    // is done, at the process's exit, make it complete). Empty when neither
    // is possible: the application then starts as without an archive.
    // Call once, right before the runtime starts.
    NativeStringArray launchOptions() const;

private:
    ClassDataArchive(ArchiveMechanism kind, ArchiveStore files, NativeString javaLauncher,
                     NativeStringArray createOptions, NativeStringArray useExtra,
                     NativeStringArray makeExtra);

    ArchiveMechanism kind;
    ArchiveStore files;
    NativeString javaLauncher;
    // The JVM options of the build step (static archive, AOT cache).
    NativeStringArray createOptions;
    NativeStringArray useExtra;
    NativeStringArray makeExtra;
};
