#pragma once

#include <cstdint>
#include <filesystem>

#include "StepLog.h"

namespace pack {

// Copies the tree at from to to as it is (unlike FileTree's copyTree, which
// follows links so that content files bring no link along) (which must not exist yet): folders, regular
// files with their permission bits, and symbolic links as links with the
// same target. Files are copied on several threads, the largest first; each
// copied file's size goes to progress. Anything else (a device, a socket) is
// refused with a PackError naming it.
void copyTreeAsItIs(const std::filesystem::path& from, const std::filesystem::path& to,
              StepLog::Step* progress = nullptr);

} // namespace pack
