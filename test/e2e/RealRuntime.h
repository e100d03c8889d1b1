#pragma once

#include <optional>
#include <string>
#include <vector>

#include "AppImage.h"

namespace e2e {

// A real Windows Java runtime of the machine's cache.
struct RealRuntime {
    std::string name;  // "jdk21"
    fs::path dir;      // as a Windows path (Z:\var\cache\...)
};

// The runtimes below the directory the build names
// (HALYARD_WINDOWS_RUNTIMES_DIR) that are there; none for a launcher that
// cannot load them (ARM64).
std::vector<RealRuntime> realRuntimes();
// The one of these with the name; nullopt when it is not there.
std::optional<RealRuntime> realRuntime(const std::string& name);

// The runtime's main class of the scenarios ("winux.RealMain", see
// java/winux/RealMain.java).
constexpr const char* realMainClass = "winux.RealMain";

// Makes image run the test application on runtime: the stand-in runtime
// goes, the classes are copied to app\<classDir>, and the configuration
// names the runtime (app.runtime), the class path, the Java options and the
// default arguments.
void useRealRuntime(AppImage& image, const RealRuntime& runtime,
                    const std::vector<std::string>& javaOptions,
                    const std::vector<std::string>& arguments,
                    const std::wstring& classDir = L"classes",
                    const std::string& mainClass = realMainClass);

// The lines of a real runtime's standard error without the warnings that
// JDK 21 and later print at every start under Wine (a process-group
// affinity and a job-object query that Wine does not implement).
std::vector<std::string> withoutWineWarnings(const std::vector<std::string>& lines);

} // namespace e2e
