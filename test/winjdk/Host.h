#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace winjdk {

namespace fs = std::filesystem;

// A host path as this program sees it (Z: is the host's root under the
// Wine runners).
fs::path fromHost(const std::string& hostPath);

// Starts a host program in the directory: Wine starts one like a Windows
// program, but hands back no process handle, so nobody can wait for it or
// learn its exit code; a caller looks for what it does. Throws when it
// cannot be started.
void startOnHost(const fs::path& program, const std::vector<std::wstring>& args,
                 const fs::path& workDir);

// A fresh directory below base, removed with everything in it by the host's
// rm. Wine shows a symbolic link to a directory as that directory, so a
// removal from the Windows side (std::filesystem::remove_all) goes through
// the link and empties its target; rm removes the link itself.
class HostScratchDir {
public:
    HostScratchDir(const fs::path& base, const std::wstring& suffix);
    ~HostScratchDir();
    HostScratchDir(const HostScratchDir&) = delete;
    HostScratchDir& operator=(const HostScratchDir&) = delete;

    const fs::path& path() const { return dir; }
    fs::path operator/(const fs::path& relative) const { return dir / relative; }

private:
    fs::path dir;
};

} // namespace winjdk
