#pragma once

#include "tstrings.h"

// How a runtime keeps the classes an application loaded for its next start,
// and the JVM options of each step.
enum class ArchiveMechanism {
    // Too old a runtime (before 13), or one that lacks what the others
    // need: started as it is.
    none,
    // -XX:ArchiveClassesAtExit, then -XX:SharedArchiveFile: 13 and later,
    // on top of the runtime's default archive, for a runtime without its
    // java launcher. The dump runs at the end of the application's own
    // process.
    dynamicArchive,
    // The run only writes the names of the classes it loads
    // (-XX:DumpLoadedClassList, a few per cent of a start); after its end a
    // builder process of its own dumps a static archive from that list
    // (-Xshare:dump) with the runtime's java launcher; later runs use it.
    // 13 and later.
    staticArchive,
    // The same, and the dump links the archived classes ahead of time
    // (-XX:+AOTClassLinking): 25 and later.
    linkedStaticArchive,
};

// The mechanism for a runtime of this feature release.
ArchiveMechanism chooseArchiveMechanism(int featureRelease, bool hasJavaLauncher,
                                        bool hasDefaultArchive);

// The mechanism's name, for the key and the trace.
NativeString archiveMechanismName(ArchiveMechanism mechanism);
// The extension of its archive file.
NativeString archiveFileKind(ArchiveMechanism mechanism);
// True when the run records a class list that a builder process turns into
// the archive after the run; false when the run's own process dumps it.
bool buildsInABuilder(ArchiveMechanism mechanism);

// The use and record lists go before the application's JVM options, so that
// the application's own options win where both set one thing: its -Xlog:cds or
// -Xlog:aot options show the runtime's archive messages, which the
// launcher's silence otherwise (they go to standard output).

// The options that let the runtime use the archive.
NativeStringArray archiveUseOptions(ArchiveMechanism mechanism, const NativeString& archive);
// The options of the run that records into output: the dynamic archive
// itself, or the class list that the builder reads.
NativeStringArray archiveRecordOptions(ArchiveMechanism mechanism, const NativeString& output);
// The options, after the application's JVM options, of the builder's
// runtime process that dumps the archive from the class list.
NativeStringArray archiveBuildOptions(ArchiveMechanism mechanism, const NativeString& classList,
                                      const NativeString& archive);

// True when the option already manages class data (-Xshare:..., an archive
// or cache option of its own): then the launcher leaves archives alone.
bool isClassDataOption(const NativeString& option);
