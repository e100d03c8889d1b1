#pragma once

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

namespace winjdk {

namespace fs = std::filesystem;

// A real Windows Java runtime on this machine, as the build found it below
// HALYARD_WINDOWS_RUNTIMES_DIR (a directory with bin/jli.dll for this
// build's machine).
struct WindowsRuntime {
    // Its directory's name, e.g. "jdk21".
    std::string name;
    // JAVA_VERSION of its release file: what java.version reports.
    std::string version;
    // Its directory on the host, and the same as a Windows path (Z:).
    std::string hostDir;
    fs::path dir;
};

inline void PrintTo(const WindowsRuntime& runtime, std::ostream* os) {
    *os << runtime.name << " " << runtime.version;
}

std::vector<WindowsRuntime> windowsRuntimes();

// "<name>_<version>" with "_" for every character a test name cannot hold.
std::string testNameOf(const WindowsRuntime& runtime);

} // namespace winjdk
