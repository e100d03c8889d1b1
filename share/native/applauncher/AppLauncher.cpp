/*
 * Turns the launcher's path, its command line and its configuration file into a Jvm object ready
 * for use. The setters and add methods only record directories, names and candidates, and return
 * the object for chaining. They have to be called before createJvmLauncher, which reads what they
 * left, locates and checks the configuration, picks the runtime and fills the Jvm step by step. A
 * missing main entry or runtime library ends in an exception, whereas the class data archive is
 * optional.
 */
#include "AppLauncher.h"

#include "ArchiveStore.h"
#include "CfgFile.h"
#include "ClassDataArchive.h"
#include "Errors.h"
#include "JvmLauncher.h"
#include "Logging.h"
#include "PathSyntax.h"
#include "Paths.h"
#include "SysInfo.h"

namespace {

// The runtime directory: app.runtime, else the image's default one.
NativeString findRuntimeDir(const CfgFile& cfg, const NativeString& defaultRuntimeDir) {
    const CfgFile::SectionData& appOptions =
        cfg.sectionData(CfgFile::SectionKey::Application);
    const auto runtime = appOptions.find(CfgFile::PropertyKey::app_runtime);

    NativeString runtimeDir;
    // A present entry wins even when its value is empty; the default serves only when the property
    // is missing.
    if (runtime != appOptions.end()) {
        runtimeDir = CfgFile::lastValue(*runtime);
    } else {
        runtimeDir = defaultRuntimeDir;
        LOG_TRACE(L"Property \"app.runtime\" not found in \"Application\""
                  L" section of launcher config file."
                  L" Using Java runtime from \"" << runtimeDir
                  << L"\" directory");
    }
    return runtimeDir;
}

// The full path of the runtime's launcher library, or an OvError.
NativeString findJvmLib(const NativeString& runtimeDir, const NativeStringArray& candidates) {
    // The first existing candidate wins, so the order in which they were added is their priority.
    // An empty list ends in the error below.
    for (const NativeString& candidate : candidates) {
        const NativeString path = FileUtils::joinPath(runtimeDir, candidate);
        if (FileUtils::pathExists(path)) {
            return path;
        }
    }

    throw makeError(tstrings::Builder() << "Failed to find JVM in \""
                                        << runtimeDir << "\" directory.",
                    OV_CODE_LOCATION);
}

// The java-options of a section of the configuration.
NativeStringArray sectionJavaOptions(const CfgFile& cfg, const CfgFile::SectionKey& section) {
    const CfgFile::SectionData& data = cfg.sectionData(section);
    const auto it = data.find(CfgFile::PropertyKey::java_options);
    return it == data.end() ? NativeStringArray() : it->second;
}

bool asksForClassDataArchive(const CfgFile& cfg) {
    const CfgFile::SectionData& app = cfg.sectionData(CfgFile::SectionKey::Application);
    const auto it = app.find(CfgFile::PropertyKey::app_cds);
    // The match is exact: "Auto", any other value or a missing property leaves the archive off.
    return it != app.end() && CfgFile::lastValue(*it) == L"auto";
}

// The archive's directory in the user's cache, one folder of this image's
// own whatever the package name holds; empty when there is none.
NativeString archiveCacheDir(const NativeString& packageName, const NativeString& executablePath) {
    const NativeString base = SysInfo::getUserCacheDir();
    if (base.empty()) {
        return NativeString();
    }
    const NativeString name = packageName.empty()
        ? FileUtils::programName(executablePath)
        : packageName;
    return FileUtils::joinPath(base, ArchiveStore::folderName(name, executablePath));
}

// Throws unless the configuration names what to run: without it the runtime
// would answer with its whole usage text.
void requireMainEntry(const CfgFile& cfg, const NativeString& cfgFilePath) {
    const CfgFile::SectionData& appOptions =
        cfg.sectionData(CfgFile::SectionKey::Application);
    for (const CfgFile::PropertyKey* key :
         {&CfgFile::PropertyKey::app_mainclass, &CfgFile::PropertyKey::app_mainjar,
          &CfgFile::PropertyKey::app_mainmodule}) {
        const auto it = appOptions.find(*key);
        // One filled key is enough. A key whose last value is empty counts as missing, and the
        // next one is tried.
        if (it != appOptions.end() && !CfgFile::lastValue(*it).empty()) {
            return;
        }
    }
    throw makeError(tstrings::Builder()
                        << "No main class, main jar or main module in \""
                        << cfgFilePath << "\" file",
                    OV_CODE_LOCATION);
}

} // namespace

// Takes both values from the running process. On Linux the arguments come without the program's
// own name, so an empty list means the user gave none.
AppLauncher::AppLauncher()
    : AppLauncher(SysInfo::getProcessModulePath(), SysInfo::getCommandArgs()) {
}

AppLauncher::AppLauncher(const NativeString& executablePath,
                         const NativeStringArray& commandArgs)
    : commandArgs(commandArgs), executablePath(executablePath) {
}

AppLauncher& AppLauncher::setDefaultRuntimeDir(const NativeString& dir) {
    defaultRuntimeDir = dir;
    return *this;
}

AppLauncher& AppLauncher::setAppDir(const NativeString& dir) {
    appDir = dir;
    return *this;
}

AppLauncher& AppLauncher::setPathVarName(const NativeString& name) {
    pathVarName = name;
    return *this;
}

AppLauncher& AppLauncher::setImageRootDir(const NativeString& dir) {
    imageRootDir = dir;
    return *this;
}

AppLauncher& AppLauncher::setPackageName(const NativeString& name) {
    packageName = name;
    return *this;
}

AppLauncher& AppLauncher::addJvmLibCandidate(const NativeString& relPath) {
    jvmLibCandidates.push_back(relPath);
    return *this;
}

AppLauncher& AppLauncher::addCfgLookupDir(const NativeString& dir) {
    cfgLookupDirs.push_back(dir);
    return *this;
}

bool AppLauncher::isAppDirInPathVar() const {
    // A platform without a library search variable to extend (Linux) leaves
    // the name empty: the application directory never needs adding there.
    if (pathVarName.empty()) {
        return true;
    }
    // Both sides are lowered, so case does not matter, but a whole entry must match: the same
    // directory written with a trailing separator counts as a different one. An unset variable
    // reads as empty text.
    const NativeString pathVar = tstrings::toLower(
        SysInfo::getEnvVariable(pathVarName, NativeString()));
    const NativeString wanted = tstrings::toLower(appDir);
    const NativeString listSeparator(1, PathSyntax::listSeparator);
    for (const NativeString& entry : tstrings::split(pathVar, listSeparator)) {
        if (entry == wanted) {
            return true;
        }
    }
    return false;
}

NativeString AppLauncher::getCfgFilePath() const {
    const NativeString cfgFileName = FileUtils::programName(executablePath) + L".cfg";

    for (const NativeString& dir : cfgLookupDirs) {
        const NativeString path = FileUtils::joinPath(dir, cfgFileName);
        LOG_TRACE(L"Check [" << path << L"] file exit");
        if (FileUtils::pathExists(path)) {
            return path;
        }
    }

    // Falls back to the application directory without checking that the file exists, so a returned
    // path is no proof of a file.
    return FileUtils::joinPath(appDir, cfgFileName);
}

std::unique_ptr<Jvm> AppLauncher::createJvmLauncher() const {
    const NativeString cfgFilePath = getCfgFilePath();
    LOG_TRACE(L"Launcher config file path: \"" << cfgFilePath << L"\"");

    // For an executable /opt/app/bin/run, $BINDIR stands for /opt/app/bin. The other two are the
    // values given to the setters, empty if those were not called.
    const CfgFile::MacroTable macros = {
        {L"$APPDIR", appDir},
        {L"$BINDIR", FileUtils::parentDir(executablePath)},
        {L"$ROOTDIR", imageRootDir},
    };
    CfgFile cfg = CfgFile::load(cfgFilePath).substituteMacros(macros);
    // Checked before the runtime is searched for, so a configuration with nothing to run is
    // reported first.
    requireMainEntry(cfg, cfgFilePath);

    // Command-line arguments replace the configured ones as they are,
    // without macro substitution.
    if (!commandArgs.empty()) {
        cfg.replaceValues(CfgFile::SectionKey::ArgOptions,
                          CfgFile::PropertyKey::arguments, commandArgs);
    }

    auto jvm = std::make_unique<Jvm>();
    if (!isAppDirInPathVar()) {
        // The directory goes behind the existing entries, which therefore keep their precedence in
        // the search.
        jvm->addEnvironmentVariable(
            pathVarName,
            SysInfo::getEnvVariable(pathVarName, NativeString()) +
                PathSyntax::listSeparator + appDir);
    }
    const NativeString runtimeDir = findRuntimeDir(cfg, defaultRuntimeDir);
    jvm->setLibraryPath(findJvmLib(runtimeDir, jvmLibCandidates));
    // Appended before the configuration is applied, so that the executable's path comes ahead of
    // the arguments taken from there, in the place of argv[0].
    jvm->appendArg(executablePath);
    jvm->initFromConfigFile(cfg);

    // Without an archive the application starts as it always did.
    if (asksForClassDataArchive(cfg)) {
        // Has to stay after setLibraryPath and initFromConfigFile: the plan is made from the
        // library path, options and main arguments that the Jvm holds by then. The empty optional
        // is the fallback value given to guardBoundary.
        jvm->setClassDataArchive(
            guardBoundary(OV_CODE_LOCATION, std::optional<ClassDataArchive>(), [&] {
                return ClassDataArchive::plan(
                    {runtimeDir, jvm->getLibraryPath(), jvm->getJvmOptions(),
                     jvm->getMainArgs(), archiveCacheDir(packageName, executablePath),
                     sectionJavaOptions(cfg, CfgFile::SectionKey::AppCDSJavaOptions),
                     sectionJavaOptions(cfg, CfgFile::SectionKey::AppCDSGenerateCacheJavaOptions)});
            }));
    }
    return jvm;
}
