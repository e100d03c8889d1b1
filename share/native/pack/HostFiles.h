#pragma once

#include <cstdint>
#include <filesystem>

namespace pack {
namespace host {

// File times the standard library cannot reach: those of a symbolic link
// itself, which it always follows (linux/native/pack/HostFiles.cpp).

// Seconds since 1970 of the entry's last change, the link itself for a link.
std::int64_t modifiedTime(const std::filesystem::path& entry);

// Sets the entry's access and change time, the link itself for a link.
// Throws PackError.
void setModifiedTime(const std::filesystem::path& entry, std::int64_t seconds);

} // namespace host
} // namespace pack
