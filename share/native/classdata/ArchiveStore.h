#pragma once

#include <optional>
#include <string>

#include "tstrings.h"

// The archives of one application in its cache directory:
//   cds-<key>.<kind>           a complete archive
//   cds-<key>.<kind>.seal      its size, modification time and identity,
//                              written once the archive was whole
//   cds-tmp-<pid>-<...>        what a making run writes; only a complete
//                              file is renamed to its final name
// An archive is used only while its seal matches it, so a truncated, half
// written or overwritten file is never handed to the runtime.
class ArchiveStore {
public:
    ArchiveStore(NativeString dir, std::string key, NativeString kind);

    const NativeString& dir() const { return directory; }
    NativeString archivePath() const;
    // A name of this process's own, distinct per purpose.
    NativeString tempPath(const NativeString& purpose) const;

    // The archive exists and matches its seal.
    bool hasCompleteArchive() const;

    // Makes the file at temp the archive, unless a complete archive is
    // there already (another run was first); temp is gone afterwards.
    // True when a complete archive is in place.
    bool promote(const NativeString& temp) const;

    // Removes the temporary files of processes that no longer run.
    void removeDeadTemps() const;
    // Removes archives and seals of other keys (of older inputs).
    void removeOtherArchives() const;

private:
    NativeString sealPath() const;

    NativeString directory;
    std::string key;
    NativeString kind;
};
