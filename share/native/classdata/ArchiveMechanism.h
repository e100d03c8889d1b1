#pragma once

#include "tstrings.h"

// How a runtime keeps the classes an application loaded for its next start,
// and the JVM options of each step.
enum class ArchiveMechanism {
    // Too old a runtime (before 13), or one that lacks what the others
    // need: started as it is.
    none,
    // -XX:ArchiveClassesAtExit, then -XX:SharedArchiveFile: 13 and later,
    // on top of the runtime's default archive.
    dynamicArchive,
    // The run records its class list (-XX:DumpLoadedClassList), a second
    // runtime process dumps a static archive from it (-Xshare:dump), later
    // runs use it: 13 and later without a default archive (a trimmed
    // runtime); needs the runtime's java launcher.
    staticArchive,
    // The run records (-XX:AOTMode=record), a second runtime process builds
    // the cache from the record (-XX:AOTMode=create), later runs use it
    // (-XX:AOTCache): 25 and later; needs the runtime's java launcher.
    aotCache,
};

// The mechanism for a runtime of this feature release.
ArchiveMechanism chooseArchiveMechanism(int featureRelease, bool hasJavaLauncher,
                                        bool hasDefaultArchive);

// The mechanism's name, for the key and the trace.
NativeString archiveMechanismName(ArchiveMechanism mechanism);
// The extension of its archive file.
NativeString archiveFileKind(ArchiveMechanism mechanism);
// True when the recording run's file is turned into the archive by a
// runtime process of its own.
bool needsBuildStep(ArchiveMechanism mechanism);

// The options that let the runtime use the archive, with its messages off.
NativeStringArray archiveUseOptions(ArchiveMechanism mechanism, const NativeString& archive);
// The options of the run that records into output: the dynamic archive
// itself, or the record that the build step reads. Every message of the
// runtime about it stays off.
NativeStringArray archiveRecordOptions(ArchiveMechanism mechanism, const NativeString& output);
// The options, after the application's JVM options, of the build step's
// process.
NativeStringArray archiveBuildOptions(ArchiveMechanism mechanism, const NativeString& record,
                                      const NativeString& archive);

// True when the option already manages class data (-Xshare:..., an archive
// or cache option of its own): then the launcher leaves archives alone.
bool isClassDataOption(const NativeString& option);
