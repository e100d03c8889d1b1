#pragma once

#include <filesystem>
#include <system_error>
#include <utility>

namespace pack {

// Owns a folder halyard-pack made: removes it with everything in it when the
// scope ends, unless keep() was called (a finished result).
class FolderGuard {
public:
    explicit FolderGuard(std::filesystem::path folder) : folder(std::move(folder)) {}
    FolderGuard(const FolderGuard&) = delete;
    FolderGuard& operator=(const FolderGuard&) = delete;
    ~FolderGuard() {
        if (!kept) {
            std::error_code ignored;
            std::filesystem::remove_all(folder, ignored);
        }
    }

    void keep() { kept = true; }
    const std::filesystem::path& path() const { return folder; }

private:
    std::filesystem::path folder;
    bool kept = false;
};

} // namespace pack
