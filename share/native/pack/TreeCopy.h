#pragma once

#include <cstdint>
#include <filesystem>

#include "StepLog.h"

namespace pack {

// The bytes of the regular files under root (links are not followed).
std::uint64_t treeBytes(const std::filesystem::path& root);

// Copies the tree at from to to (which must not exist yet): folders, regular
// files with their permission bits, and symbolic links as links with the
// same target. Files are copied on several threads, the largest first; each
// copied file's size goes to progress. Anything else (a device, a socket) is
// refused with a PackError naming it.
void copyTree(const std::filesystem::path& from, const std::filesystem::path& to,
              StepLog::Step* progress = nullptr);

} // namespace pack
