/*
 * Lays out an application image on disk around the launcher under test and builds the options it
 * runs with. The constructor makes the directories and copies in the launcher, the probe
 * applications and the native library; the setters and linkRuntime() then add to that tree and
 * return the image, so calls chain. run() hands the result of runOptions() straight to
 * e2e::runProgram, so a test that needs other streams or watches for boxes changes those options
 * and calls runProgram itself.
 */
#include "RuntimeImage.h"

#include <stdexcept>

#include "AppImage.h"
#include "Scenario.h"
#include "TestEnvironment.h"

namespace winjdk {

const char* nameOf(Road road) {
    return road == Road::inProcess ? "InProcess" : "ChildProcess";
}

RuntimeImage::RuntimeImage(const std::wstring& rootName, const std::wstring& exeName)
    : temp(fromHost(HALYARD_WINJDK_IMAGES_DIR), L"-winjdk"),
      rootDir(temp / rootName),
      exeName(exeName) {
    fs::create_directories(rootDir);
    fs::create_directories(localAppData());
    fs::create_directories(roamingAppData());
    fs::copy_file(e2e::launcherUnderTest(), exe());
    // This creates app, which copy_file below would not do, so it has to come before the library
    // is copied there.
    fs::copy(fromHost(HALYARD_WINJDK_APPS_DIR), appDir(), fs::copy_options::recursive);
    const fs::path library = e2e::buildBinDir() / L"probe_native.dll";
    fs::copy_file(library, appDir() / L"probe_native.dll");
    fs::create_directories(appDir() / L"native");
    fs::copy_file(library, appDir() / L"native" / L"probe_elsewhere.dll");
}

std::wstring RuntimeImage::cfgName() const {
    // stem() drops only the last extension: "My App.exe" gives "My App.cfg", "a.b.exe" gives
    // "a.b.cfg".
    return fs::path(exeName).stem().wstring() + L".cfg";
}

RuntimeImage& RuntimeImage::setCfg(const std::string& text) {
    testenv::writeFile(cfgPath(), text);
    return *this;
}

RuntimeImage& RuntimeImage::setPackage(const std::string& name) {
    testenv::writeFile(appDir() / L".package", name + "\n");
    return *this;
}

RuntimeImage& RuntimeImage::linkRuntime(const WindowsRuntime& runtime) {
    // Relative to the root, the link's own name is plain ASCII whatever
    // the root is called.
    startOnHost(L"Z:\\bin\\ln", {L"-s", L"--", fs::u8path(runtime.hostDir).wstring(), L"runtime"},
                rootDir);
    const fs::path jli = runtimeDir() / L"bin" / L"jli.dll";
    // Seeing jli.dll through the link proves that both the link and its target can be reached. It
    // is looked for every 10 ms, for about 20 seconds at most.
    for (const ULONGLONG deadline = GetTickCount64() + 20000; !fs::exists(jli);) {
        if (GetTickCount64() > deadline) {
            throw std::runtime_error("no runtime behind the link to " + runtime.hostDir);
        }
        Sleep(10);
    }
    return *this;
}

e2e::RunOptions RuntimeImage::runOptions(Road road, const std::vector<std::wstring>& args,
                                         const EnvChanges& env) const {
    e2e::RunOptions options;
    options.args = args;
    options.workDir = scratch();
    const std::wstring path = road == Road::inProcess
                                  ? appDir().wstring() + L";" + e2e::basePath()
                                  : e2e::basePath();
    options.env = {
        {L"PATH", path},
        {L"LOCALAPPDATA", localAppData().wstring()},
        {L"APPDATA", roamingAppData().wstring()},
        {L"ORVANE_DEBUG", std::nullopt},
        // Variables the runtime itself reads; a developer's would change
        // what the probe prints.
        {L"CLASSPATH", std::nullopt},
        {L"JAVA_TOOL_OPTIONS", std::nullopt},
        {L"_JAVA_OPTIONS", std::nullopt},
        {L"JDK_JAVA_OPTIONS", std::nullopt},
    };
    // Appended after the defaults, so a variable may be listed twice: ORVANE_DEBUG first without a
    // value, then with the caller's.
    options.env.insert(options.env.end(), env.begin(), env.end());
    return options;
}

e2e::RunResult RuntimeImage::run(Road road, const std::vector<std::wstring>& args,
                                 const EnvChanges& env) const {
    return e2e::runProgram(exe(), runOptions(road, args, env));
}

} // namespace winjdk
