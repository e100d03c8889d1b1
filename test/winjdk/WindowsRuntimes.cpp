/*
 * Turns the runtime list fixed at build time into WindowsRuntime values, keeping its order, and
 * derives test names from them.
 */
#include "WindowsRuntimes.h"

#include <algorithm>
#include <cctype>

#include "Host.h"
// HALYARD_WINJDK_RUNTIMES, written by CMake.
#include "WindowsRuntimeList.h"

namespace winjdk {

std::vector<WindowsRuntime> windowsRuntimes() {
    struct Listed {
        const char* name;
        const char* version;
        const char* hostDir;
    };
    const std::vector<Listed> listed = {HALYARD_WINJDK_RUNTIMES};
    std::vector<WindowsRuntime> runtimes;
    for (const Listed& entry : listed) {
        runtimes.push_back({entry.name, entry.version, entry.hostDir, fromHost(entry.hostDir)});
    }
    return runtimes;
}

std::string testNameOf(const WindowsRuntime& runtime) {
    // Name "jdk21" with version "21.0.2" becomes "jdk21_21_0_2".
    std::string name = runtime.name + "_" + runtime.version;
    // Taking unsigned char keeps isalnum() defined for bytes beyond ASCII.
    std::replace_if(
        name.begin(), name.end(), [](unsigned char ch) { return !std::isalnum(ch); }, '_');
    return name;
}

} // namespace winjdk
