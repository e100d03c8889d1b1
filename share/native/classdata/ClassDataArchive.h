#pragma once

#include <optional>

#include "ArchiveMechanism.h"
#include "ArchiveStore.h"
#include "tstrings.h"

// The application class-data archive of one launch ("app.cds=auto"): made
// from what the first run loaded into the user's cache directory, and used
// by the runs after it while nothing it depends on has changed. It knows
// nothing of the configuration file: the launch core hands it plain values.
//
// A run without an archive only lists the classes it loads; at its exit it
// starts the launcher again as a builder (ArchiveBuilderProcess) and ends
// at once. The builder waits for that run's end, takes the archive's lock
// (one builder per archive) and dumps the archive with the runtime's java
// launcher, at the lowest priority, into a temporary name that only a
// complete archive leaves. A runtime without its java launcher dumps a
// dynamic archive at the end of the run itself.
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

    // The options to put before the JVM options of this start: those that
    // use the complete archive, or those that record what the archive is
    // made of (and, at the process's exit, start the builder or complete
    // the dynamic archive). Empty when neither is possible: the application
    // then starts as without an archive. Call once, right before the
    // runtime starts.
    NativeStringArray launchOptions() const;

    // First thing in the launcher's main: the builder's request when this
    // process was started as a builder, taken out of the environment so
    // that no process after it sees it, and the process put in the
    // background. Such a process never starts the application: whatever
    // the request says, it builds this image's archive or nothing.
    static std::optional<NativeString> takeBuildRequest();

    // In the builder: waits for the run of the request to end, then makes
    // the archive of this plan from that run's class list unless another
    // builder holds the archive's lock or the archive is complete already.
    // A request for another archive (other inputs than this plan's) or
    // naming a file outside the cache directory is refused. True when a
    // complete archive is in place afterwards.
    bool build(const NativeString& request) const;

private:
    ClassDataArchive(ArchiveMechanism kind, ArchiveStore files, NativeString javaLauncher,
                     NativeStringArray createOptions, NativeStringArray useExtra,
                     NativeStringArray makeExtra);

    ArchiveMechanism kind;
    ArchiveStore files;
    NativeString javaLauncher;
    // The JVM options of the builder's dump.
    NativeStringArray createOptions;
    NativeStringArray useExtra;
    NativeStringArray makeExtra;
};
