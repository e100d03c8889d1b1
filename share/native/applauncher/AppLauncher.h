#pragma once

#include <memory>

#include "tstrings.h"

class Jvm;

// Turns the facts gathered about the application image into a ready Jvm.
// Holds only strings; every platform-specific value is set by the caller.
class AppLauncher {
public:
    // Command-line arguments and executable path of this process.
    AppLauncher();
    // The same facts given explicitly.
    AppLauncher(const NativeString& executablePath,
                const NativeStringArray& commandArgs);

    AppLauncher& setDefaultRuntimeDir(const NativeString& dir);
    AppLauncher& setAppDir(const NativeString& dir);
    AppLauncher& setPathVarName(const NativeString& name);
    AppLauncher& setImageRootDir(const NativeString& dir);
    // The package name of the image (empty: none); names the application's
    // cache directory, the launcher's name standing in for a missing one.
    AppLauncher& setPackageName(const NativeString& name);
    // Paths relative to the runtime directory, in order of preference.
    AppLauncher& addJvmLibCandidate(const NativeString& relPath);
    // Searched for the configuration file, in order, before the app dir.
    AppLauncher& addCfgLookupDir(const NativeString& dir);

    // True when the application directory is an entry of the library search
    // variable, compared whole after lower-casing A to Z.
    bool isAppDirInPathVar() const;

    // The configuration file to load.
    NativeString getCfgFilePath() const;

    // A new Jvm for this image, owned by the caller; throws on any failure.
    std::unique_ptr<Jvm> createJvmLauncher() const;

private:
    NativeStringArray commandArgs;
    NativeString executablePath;
    NativeString defaultRuntimeDir;
    NativeString appDir;
    NativeString pathVarName;
    NativeString imageRootDir;
    NativeString packageName;
    NativeStringArray jvmLibCandidates;
    NativeStringArray cfgLookupDirs;
};
