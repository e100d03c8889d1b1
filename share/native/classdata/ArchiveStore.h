#pragma once

#include <optional>
#include <string>

#include "tstrings.h"

// The archives of one application in its cache directory:
//   cds-<key>.<kind>           a complete archive
//   cds-<key>.<kind>.seal      its size, modification time and identity,
//                              written once the archive was whole
//   cds-<key>.<kind>.failed-<seconds since 1970>
//                              the last making of it failed then
//   cds-tmp-<pid>-<...>        what a making run writes; only a complete
//                              file is renamed to its final name
//   cds-run-<pid>-<key>.<kind> a start uses the archive; removed at its
//                              normal end
// An archive is used only while its seal matches it, so a truncated, half
// written or overwritten file is never handed to the runtime; and no
// longer once a start that used it died, so that an archive damaged inside
// (its seal still matching) costs at most that one start. Every file is
// created new (PrivateFiles::createExclusive), never through a link.
class ArchiveStore {
public:
    ArchiveStore(NativeString dir, std::string key, NativeString kind);

    // The one folder below the user's cache folder that holds the archives
    // of the image at imageLocation (its launcher's path) named appName (its
    // package name or program name): a name of safe letters alone (no
    // separator, no leading dot) and a hash of both, so that no name leads
    // outside the cache folder or into another application's folder, and
    // two copies of one image keep an archive each.
    static NativeString folderName(const NativeString& appName, const NativeString& imageLocation);

    // False when a path the store hands to the runtime would be longer than
    // the runtime takes (JDK 17 opens no file of 2,048 bytes or more).
    static bool pathsFit(const NativeString& dir);

    const NativeString& dir() const { return directory; }
    NativeString archivePath() const;
    // A name of this process's own, distinct per purpose.
    NativeString tempPath(const NativeString& purpose) const;

    // The archive exists and matches its seal.
    bool hasCompleteArchive() const;

    // The archive is complete and no start that used it died: it is marked
    // as used by this process until the process ends normally. When such a
    // start died, the archive is removed (and is made again).
    bool beginUse() const;

    // Makes the file at temp the archive, unless a complete archive is
    // there already (another run was first); temp is gone afterwards.
    // True when a complete archive is in place; a failure is recorded.
    bool promote(const NativeString& temp) const;

    // Records that making the archive failed (a full disk, a failed build
    // step), so that starts within the next day do not try again; a change
    // of any input gives another key, which is tried at once.
    void recordFailure() const;
    // False when the last making failed less than a day ago, or when the
    // volume has too little room for an archive (recorded as a failure: a
    // dump that runs out of room ends the application with 1 on some
    // runtimes). Call once the directory is there.
    bool mayMake() const;

    // Removes the temporary files and run marks of processes that no longer
    // run; a dead start's mark of this archive removes the archive too.
    void removeDeadTemps() const;
    // Removes archives, seals and failure records of other keys (of older
    // inputs).
    void removeOtherArchives() const;

private:
    NativeString sealPath() const;
    NativeString runMarkPath() const;
    NativeString failurePrefix() const;
    bool makingFailedRecently() const;
    // removeDeadTemps; true when it removed the archive.
    bool sweep() const;

    NativeString directory;
    std::string key;
    NativeString kind;
};
