#pragma once

#include <filesystem>
#include <functional>
#include <string>

#include "ByteReader.h"

namespace stamp {

// The bytes of a file; throws StampError naming it when it cannot be read.
Bytes readFile(const std::filesystem::path& path);

// Writes the bytes to a new file beside target and renames it to target,
// so target is either left as it was or holds all of the bytes. Throws
// StampError, leaving no temporary file, when that fails.
void writeFileReplacing(const std::filesystem::path& target, const Bytes& bytes, const std::filesystem::path& modeFrom, const std::function<std::string()>& temporaryName);

} // namespace stamp
