#include "ImageLayout.h"

#include "Paths.h"

ImageLayout::ImageLayout(const NativeString& executablePath)
    : executablePath(executablePath),
      rootDir(FileUtils::parentDir(executablePath)),
      appDir((FileUtils::PathBuilder(rootDir) << L"app").str()),
      defaultRuntimeDir((FileUtils::PathBuilder(rootDir) << L"runtime").str()) {}

AppLauncher ImageLayout::makeLauncher(const NativeString& jvmLib) const {
    AppLauncher launcher;
    launcher.setImageRootDir(rootDir)
        .addJvmLibCandidate(jvmLib)
        .setAppDir(appDir)
        .setDefaultRuntimeDir(defaultRuntimeDir);
    return launcher;
}
