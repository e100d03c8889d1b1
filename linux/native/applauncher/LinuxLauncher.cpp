// The Linux launcher: the launch frame and core of the Windows program, on
// the in-process road only. The runtime's launcher library finds its VM
// library by itself and needs no search variable, so there is no library
// path check, no child process, and the environment is left as it is.
#include <memory>
#include <new>

#include "AppLauncher.h"
#include "ClassDataArchive.h"
#include "ImageLayout.h"
#include "JvmLauncher.h"
#include "PackageFile.h"
#include "Paths.h"
#include "SysInfo.h"
#include "app.h"

namespace {

// An absolute directory from the variable, or empty. A relative value would
// be taken from the working directory, where a file could add JVM options.
NativeString absoluteDirFromVariable(const wchar_t* name) {
    const NativeString value = SysInfo::getEnvVariable(name, NativeString());
    return !value.empty() && value[0] == L'/' ? value : NativeString();
}

// The base of per-user configuration: $XDG_CONFIG_HOME, or $HOME/.config
// when that is unset, empty or relative (a relative value is invalid by the
// XDG rules); empty when neither is usable, a relative HOME included.
NativeString userConfigDir() {
    const NativeString xdg = absoluteDirFromVariable(L"XDG_CONFIG_HOME");
    if (!xdg.empty()) {
        return xdg;
    }
    const NativeString home = absoluteDirFromVariable(L"HOME");
    if (home.empty()) {
        return NativeString();
    }
    return FileUtils::joinPath(home, L".config");
}

// The launch as the image configures it, before anything starts.
std::unique_ptr<Jvm> configuredJvm() {
    const ImageLayout image(SysInfo::getProcessModulePath());
    const PackageFile packageFile = PackageFile::loadFromAppDir(image.appDir);

    AppLauncher launcher = image.makeLauncher(L"lib/libjli.so");
    launcher.setPackageName(packageFile.packageName());

    if (!packageFile.packageName().empty()) {
        const NativeString configDir = userConfigDir();
        if (!configDir.empty()) {
            launcher.addCfgLookupDir(FileUtils::joinPath(configDir, packageFile.packageName()));
        }
    }

    return launcher.createJvmLauncher();
}

void launchApp() {
    configuredJvm()->launch();
}

// The builder of the image's class-data archive: no application, no output.
int buildClassDataArchive(const NativeString& request) {
    try {
        const std::unique_ptr<Jvm> jvm = configuredJvm();
        const auto& archive = jvm->getClassDataArchive();
        return archive && archive->build(request) ? 0 : 1;
    } catch (...) {
        return 1;
    }
}

} // namespace

int main() {
    if (const auto request = ClassDataArchive::takeBuildRequest()) {
        return buildClassDataArchive(*request);
    }
    return app::launch(std::nothrow, launchApp, nullptr);
}
