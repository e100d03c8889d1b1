#pragma once

#include <optional>
#include <string>
#include <vector>

namespace pack {

// A machine halyard-pack makes images for.
struct Target {
    enum class Os { windows, linux };
    enum class Cpu { x64, arm64 };

    // "windows-x64", "windows-arm64", "linux-x64", "linux-arm64".
    std::string name;
    Os os;
    Cpu cpu;

    bool isWindows() const { return os == Os::windows; }
    // The launcher's file in a dist tree ("windows-x64/halyard.exe").
    std::string launcherDistPath() const;
    // The machine word of the runtime's launcher library: the PE machine of
    // jli.dll (0x8664, 0xAA64) or the ELF e_machine of libjli.so (62, 183).
    unsigned runtimeMachine() const;
    // The runtime's launcher library, relative to the runtime folder.
    std::string jliLibrary() const;
    // The Debian architecture ("amd64", "arm64").
    std::string debianArch() const;

    friend bool operator==(const Target& a, const Target& b) { return a.name == b.name; }
};

// Every target, in the order above.
const std::vector<Target>& allTargets();
std::optional<Target> findTarget(const std::string& name);

} // namespace pack
