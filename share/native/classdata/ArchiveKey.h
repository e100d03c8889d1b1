#pragma once

#include <optional>
#include <string>

#include "Fnv1a64.h"
#include "tstrings.h"

// The name part that tells one archive's inputs from another's: a hash over
// labelled texts and file stamps, so that a change to any input gives a new
// name and an archive of old inputs is never used.
class ArchiveKey {
public:
    ArchiveKey& add(const std::string& label, const std::string& text);
    ArchiveKey& add(const std::string& label, const NativeString& text);
    // The path and the file's size, modification time and identity, or
    // that nothing is there.
    ArchiveKey& addFile(const std::string& label, const NativeString& path);

    std::string hex() const { return hash.hex(); }

private:
    Fnv1a64 hash;
};

// The files whose classes an archive holds: each entry of the class path
// and module path options and the main jar, in order. nullopt when one of
// them cannot be archived: a directory (the runtime refuses to dump then and
// ends the application with 1), a wildcard, or a missing file.
std::optional<NativeStringArray> archivedPathEntries(const NativeStringArray& jvmOptions,
                                                     const NativeStringArray& mainArgs);
