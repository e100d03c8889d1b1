#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "ProgramRun.h"
#include "Host.h"
#include "WindowsRuntimes.h"

namespace winjdk {

// The two ways the launcher starts the JVM: in its own process when the
// application directory is on "PATH", else in a child process (with "PATH"
// extended) inside a job object.
enum class Road { inProcess, childProcess };

const char* nameOf(Road road);
inline void PrintTo(Road road, std::ostream* os) { *os << nameOf(road); }

// The parameters of a suite run on every runtime and both roads, and their
// test names: "<road>_<runtime>_<version>".
using RuntimeAndRoad = std::tuple<WindowsRuntime, Road>;
inline auto everyRuntimeAndRoad() {
    return ::testing::Combine(::testing::ValuesIn(windowsRuntimes()),
                              ::testing::Values(Road::inProcess, Road::childProcess));
}
struct RuntimeAndRoadName {
    template <class Info>
    std::string operator()(const Info& info) const {
        return std::string(nameOf(std::get<1>(info.param))) + "_" +
               testNameOf(std::get<0>(info.param));
    }
};

using EnvChanges = std::vector<std::pair<std::wstring, std::optional<std::wstring>>>;

// An application image around a real runtime, in a fresh directory of the
// build tree:
//   <root>\<exe name>          the launcher under the image's own name
//   <root>\app\<cfg name>      its configuration
//   <root>\app\                the probe applications (main\, helper.jar,
//                              probe-main.jar, probe-mod.jar, splash.png),
//                              the class-data archive tests' application
//                              (cds-app.jar, cds-lib-<variant>.jar) and
//                              the probe's native library (probe_native.dll;
//                              the same as native\probe_elsewhere.dll, which
//                              no "PATH" names)
//   <root>\runtime             a symbolic link to the real runtime (linkRuntime)
// Beside the root: the per-user directories (LOCALAPPDATA, APPDATA) and the
// scratch place that is the launcher's working directory. The whole is
// removed from the host side, which leaves the runtime alone.
class RuntimeImage {
public:
    // By default the root's name has a blank and a letter of the ANSI code
    // page beyond ASCII, as a user's directory may.
    static constexpr const wchar_t* defaultRootName = L"probe image \u00e4";

    explicit RuntimeImage(const std::wstring& rootName = defaultRootName,
                          const std::wstring& exeName = L"My App.exe");
    RuntimeImage(const RuntimeImage&) = delete;
    RuntimeImage& operator=(const RuntimeImage&) = delete;

    const fs::path& root() const { return rootDir; }
    fs::path exe() const { return rootDir / exeName; }
    fs::path appDir() const { return rootDir / L"app"; }
    fs::path runtimeDir() const { return rootDir / L"runtime"; }
    // "<exe name without .exe>.cfg".
    std::wstring cfgName() const;
    fs::path cfgPath() const { return appDir() / cfgName(); }
    fs::path localAppData() const { return temp / L"Local AppData"; }
    fs::path roamingAppData() const { return temp / L"Roaming AppData"; }
    // A place beside the image: the working directory of every run.
    fs::path scratch(const std::wstring& name = L"") const { return temp / name; }

    // The configuration (UTF-8, as the launcher reads it).
    RuntimeImage& setCfg(const std::string& text);
    // app\.package naming the package.
    RuntimeImage& setPackage(const std::string& name);
    // runtime as a Unix symbolic link to the runtime's directory: Windows
    // programs under Wine see the runtime there, and nothing is copied
    // (Wine's CreateSymbolicLinkW does nothing, so the host's ln makes it).
    RuntimeImage& linkRuntime(const WindowsRuntime& runtime);

    // A launcher run on the road: "PATH" for it (the application directory
    // first on the in-process road), the per-user directories, no debug
    // switch and no variable the runtime reads options from, then env.
    e2e::RunOptions runOptions(Road road, const std::vector<std::wstring>& args = {},
                               const EnvChanges& env = {}) const;
    e2e::RunResult run(Road road, const std::vector<std::wstring>& args = {},
                       const EnvChanges& env = {}) const;

private:
    HostScratchDir temp;
    fs::path rootDir;
    std::wstring exeName;
};

} // namespace winjdk
