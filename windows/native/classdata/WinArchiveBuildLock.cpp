// The build lock on Windows: the file opened unshared and deleted on
// close; a link in its place is opened itself, never followed.
#include "ArchiveBuildLock.h"

#include <windows.h>

#include "OwnedHandle.h"

struct ArchiveBuildLock::Held {
    UniqueFileHandle file;
};

ArchiveBuildLock::ArchiveBuildLock(std::unique_ptr<Held> held) : held(std::move(held)) {}

ArchiveBuildLock::ArchiveBuildLock(ArchiveBuildLock&&) noexcept = default;

ArchiveBuildLock::~ArchiveBuildLock() = default;

std::optional<ArchiveBuildLock> ArchiveBuildLock::tryTake(const NativeString& path) {
    try {
        auto held = std::make_unique<Held>();
        held->file.reset(CreateFileW(
            path.c_str(), GENERIC_READ | GENERIC_WRITE | DELETE, 0, nullptr, OPEN_ALWAYS,
            FILE_ATTRIBUTE_NORMAL | FILE_FLAG_DELETE_ON_CLOSE | FILE_FLAG_OPEN_REPARSE_POINT,
            nullptr));
        if (!held->file) {
            return std::nullopt;
        }
        return ArchiveBuildLock(std::move(held));
    } catch (...) {
        return std::nullopt;
    }
}
