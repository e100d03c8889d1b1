#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>

#include "ByteReader.h"

namespace stamp {

// The bytes of a file of at most maxBytes; throws StampError naming it
// when it cannot be read or is larger.
Bytes readFile(const std::filesystem::path& path, std::size_t maxBytes);

// Both paths name one existing file (by identity, through links).
bool sameFile(const std::filesystem::path& a, const std::filesystem::path& b);

// A short random name for a temporary file (".hs" and 8 hex digits and
// ".tmp"): it fits wherever the output's own name fits.
std::string randomTemporaryName();

// Writes the bytes to a new file beside target and renames it to target,
// so target is either left as it was or holds all of the bytes, on the
// disk. The file gets modeFrom's permissions. The temporary file takes
// the first name of temporaryName that is free. Throws StampError,
// leaving no temporary file, when that fails.
void writeFileReplacing(const std::filesystem::path& target, const Bytes& bytes,
                        const std::filesystem::path& modeFrom,
                        const std::function<std::string()>& temporaryName = randomTemporaryName);

// A path as messages show it, in double quotes.
std::string shown(const std::filesystem::path& path);

} // namespace stamp
