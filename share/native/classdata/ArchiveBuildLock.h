#pragma once

#include <memory>
#include <optional>

#include "tstrings.h"

// One builder at a time per archive: an exclusive lock on a file beside the
// archive, held while the owner lives and removed when it is released. The
// system drops it with a builder that is killed; the next one takes the
// file over. Definitions per platform (flock on Linux, an unshared open
// on Windows).
class ArchiveBuildLock {
public:
    // The lock, or nullopt when another process holds it or the file cannot
    // be made (a link in its place is never followed). Never throws.
    static std::optional<ArchiveBuildLock> tryTake(const NativeString& path);

    ArchiveBuildLock(ArchiveBuildLock&&) noexcept;
    ArchiveBuildLock& operator=(ArchiveBuildLock&&) = delete;
    ~ArchiveBuildLock();

private:
    struct Held;
    explicit ArchiveBuildLock(std::unique_ptr<Held> held);

    std::unique_ptr<Held> held;
};
