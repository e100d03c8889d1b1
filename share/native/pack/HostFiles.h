#pragma once

#include <cstdint>
#include <filesystem>

namespace pack {
namespace host {

// The running process's id, and whether a process of that id is alive
// (a partial output of a dead run may be removed).
int processId();
bool processAlive(int pid);

// Sets the modification (and access) time of a file, folder or symbolic
// link itself to seconds since the epoch. Throws PackError.
void setFileTime(const std::filesystem::path& path, std::int64_t seconds);

// A folder only this user may enter, for secrets handed to a tool
// (removed by its owner, TemporaryFolder).
std::filesystem::path makePrivateFolder();

} // namespace host
} // namespace pack
