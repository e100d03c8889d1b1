#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include "StepLog.h"

namespace pack {

// Removes a file or a folder tree when it goes out of scope, unless it was
// released: what a failed step leaves behind.
class RemovalGuard {
public:
    explicit RemovalGuard(std::filesystem::path path) : path(std::move(path)) {}
    RemovalGuard(const RemovalGuard&) = delete;
    RemovalGuard& operator=(const RemovalGuard&) = delete;
    ~RemovalGuard();
    void release() { armed = false; }
    const std::filesystem::path& get() const { return path; }

private:
    std::filesystem::path path;
    bool armed = true;
};

// Writes a new file with these bytes (replacing one of that name). Throws
// PackError.
void writeFile(const std::filesystem::path& path, const std::string& bytes);
std::string readFile(const std::filesystem::path& path);

// The bytes of the regular files below a folder (links followed).
std::uint64_t treeBytes(const std::filesystem::path& root);

// Copies a file or a folder tree; symbolic links are followed, so the copy
// holds no link out of it. Reports the bytes copied to progress.
void copyTree(const std::filesystem::path& from, const std::filesystem::path& to,
              StepLog::Step* progress);

// Makes a finished tree the same on every run: folders 0755, files 0755 when
// any execute bit was set and 0644 otherwise, and with SOURCE_DATE_EPOCH set
// every time that one.
void settleTree(const std::filesystem::path& root);

} // namespace pack
