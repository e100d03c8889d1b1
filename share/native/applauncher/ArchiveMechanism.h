#pragma once

#include "tstrings.h"

// How a runtime keeps the classes an application loaded for its next start,
// and the JVM options of each step.
enum class ArchiveMechanism {
    // Too old a runtime (before 13): started as it is.
    none,
    // -XX:ArchiveClassesAtExit, then -XX:SharedArchiveFile (13 and later).
    dynamicArchive,
    // A training run records (-XX:AOTMode=record), a second runtime process
    // builds the cache from the record (-XX:AOTMode=create), later runs use
    // it (-XX:AOTCache); 25 and later, needs the runtime's java launcher.
    aotCache,
};

// The mechanism for a runtime of this feature release.
ArchiveMechanism chooseArchiveMechanism(int featureRelease, bool hasJavaLauncher);

// The name of the mechanism, as the archive's file name and the trace show it.
NativeString archiveMechanismName(ArchiveMechanism mechanism);

// The options that let the runtime use the archive, with its messages off.
NativeStringArray archiveUseOptions(ArchiveMechanism mechanism, const NativeString& archive);
// The options of a run that records: dynamicArchive dumps to output at exit;
// aotCache writes its record to output. Every message of the runtime about
// it stays off.
NativeStringArray archiveMakeOptions(ArchiveMechanism mechanism, const NativeString& output);
// The options, after the application's JVM options, of the process that
// builds an AOT cache from a record.
NativeStringArray aotCacheCreateOptions(const NativeString& record, const NativeString& cache);

// True when the option already manages class data (-Xshare:..., an archive
// or cache option of its own): then the launcher leaves archives alone.
bool isClassDataOption(const NativeString& option);
