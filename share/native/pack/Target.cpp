/*
 * Derives the file names and machine numbers that differ between platforms from a target's os and
 * cpu, and finds targets by name in one fixed table.
 */
#include "Target.h"

namespace pack {

std::string Target::launcherDistPath() const {
    return name + (isWindows() ? "/halyard.exe" : "/halyard");
}

unsigned Target::runtimeMachine() const {
    if (isWindows()) {
        return cpu == Cpu::x64 ? 0x8664u : 0xAA64u;
    }
    return cpu == Cpu::x64 ? 62u : 183u;
}

std::string Target::jliLibrary() const {
    return isWindows() ? "bin/jli.dll" : "lib/libjli.so";
}

std::string Target::debianArch() const {
    return cpu == Cpu::x64 ? "amd64" : "arm64";
}

const std::vector<Target>& allTargets() {
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid.
    static const std::vector<Target> targets = {
        {"windows-x64", Target::Os::windows, Target::Cpu::x64},
        {"windows-arm64", Target::Os::windows, Target::Cpu::arm64},
        {"linux-x64", Target::Os::linux, Target::Cpu::x64},
        {"linux-arm64", Target::Os::linux, Target::Cpu::arm64},
    };
    return targets;
}

// Matches the whole name, case included, and returns a copy; an unknown name gives nullopt.
std::optional<Target> findTarget(const std::string& name) {
    for (const Target& target : allTargets()) {
        if (target.name == name) {
            return target;
        }
    }
    return std::nullopt;
}

} // namespace pack
