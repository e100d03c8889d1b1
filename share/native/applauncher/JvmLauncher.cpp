#include "JvmLauncher.h"

#include <string>

#include "CfgFile.h"
#include "Dll.h"
#include "Errors.h"
#include "JliCalls.h"
#include "Logging.h"
#include "MallocMemory.h"
#include "Paths.h"
#include "SysInfo.h"

namespace {

using LaunchDataBlock = MallocMemory<JvmlLauncherData>;

} // namespace

Jvm::Jvm() {
    LOG_TRACE(L"Jvm(" << static_cast<const void*>(this) << L")::Jvm()");
}

Jvm::~Jvm() {
    LOG_TRACE(L"Jvm(" << static_cast<const void*>(this) << L")::~Jvm()");
}

void Jvm::setLibraryPath(const NativeString& path) {
    libraryPath = path;
}

void Jvm::appendArg(const NativeString& arg) {
    launchArgs.push_back(arg);
}

Jvm& Jvm::addEnvironmentVariable(const NativeString& name,
                                 const NativeString& value) {
    envNames.push_back(name);
    envValues.push_back(value);
    return *this;
}

Jvm& Jvm::initFromConfigFile(const CfgFile& cfg) {
    using Section = CfgFile::SectionKey;
    using Key = CfgFile::PropertyKey;

    // The entry of key in section, or null when the property is absent.
    const auto property = [&cfg](const Section& section, const Key& key)
        -> const CfgFile::SectionData::value_type* {
        const CfgFile::SectionData& data = cfg.sectionData(section);
        const auto it = data.find(key);
        return it == data.end() ? nullptr : &*it;
    };

    // One option for all lines of a path key: the runtime keeps only the
    // last of repeated options. None when no entry is left.
    const auto appendPathList = [this, &property](const wchar_t* option, const Key& key) {
        const auto* entry = property(Section::Application, key);
        const NativeString list = entry ? CfgFile::pathListValue(*entry) : NativeString();
        if (!list.empty()) {
            appendArg(option);
            appendArg(list);
        }
    };
    appendPathList(L"--module-path", Key::app_modulepath);
    appendPathList(L"-classpath", Key::app_classpath);

    if (const auto* splash = property(Section::Application, Key::app_splash)) {
        const NativeString splashPath = CfgFile::lastValue(*splash);
        if (FileUtils::pathExists(splashPath)) {
            appendArg(L"-splash:" + splashPath);
        } else {
            LOG_WARNING(L"Splash property ignored. File \"" << splashPath
                        << L"\" not found");
        }
    }

    if (const auto* options = property(Section::JavaOptions, Key::java_options)) {
        for (const NativeString& value : options->second) {
            // The runtime would take an empty option as the main class.
            if (!value.empty()) {
                appendArg(value);
            }
        }
    }

    appendArg(L"-Dorvane.app-path=" + SysInfo::getProcessModulePath());

    // Everything from here on is the main module, class or jar and the
    // application's own arguments; none of it is a JVM option.
    jvmOptionCount = launchArgs.size();

    if (const auto* mainModule = property(Section::Application, Key::app_mainmodule)) {
        appendArg(L"-m");
        appendArg(CfgFile::lastValue(*mainModule));
    }

    if (const auto* mainClass = property(Section::Application, Key::app_mainclass)) {
        appendArg(CfgFile::lastValue(*mainClass));
    }

    if (const auto* mainJar = property(Section::Application, Key::app_mainjar)) {
        appendArg(L"-jar");
        appendArg(CfgFile::lastValue(*mainJar));
    }

    if (const auto* arguments = property(Section::ArgOptions, Key::arguments)) {
        for (const NativeString& value : arguments->second) {
            appendArg(value);
        }
    }

    return *this;
}

bool Jvm::hasSplashArg() const {
    const std::size_t end = jvmOptionCount.value_or(launchArgs.size());
    for (std::size_t i = 0; i != end; ++i) {
        if (tstrings::startsWith(launchArgs[i], L"-splash:")) {
            return true;
        }
    }
    return false;
}

NativeStringArray Jvm::getJvmOptions() const {
    const std::size_t end = jvmOptionCount.value_or(launchArgs.size());
    return NativeStringArray(launchArgs.begin() + (launchArgs.empty() ? 0 : 1),
                             launchArgs.begin() + end);
}

NativeStringArray Jvm::getMainArgs() const {
    const std::size_t end = jvmOptionCount.value_or(launchArgs.size());
    return NativeStringArray(launchArgs.begin() + end, launchArgs.end());
}

void Jvm::prependJvmOptions(const NativeStringArray& options) {
    // After the program path.
    const std::size_t start = launchArgs.empty() ? 0 : 1;
    launchArgs.insert(launchArgs.begin() + start, options.begin(), options.end());
    if (jvmOptionCount) {
        *jvmOptionCount += options.size();
    }
}

Jvm& Jvm::setClassDataArchive(std::optional<ClassDataArchive> archive) {
    classDataArchive = std::move(archive);
    return *this;
}

void Jvm::applyEnvironment() const {
    for (std::size_t i = 0; i != envNames.size(); ++i) {
        SysInfo::setEnvVariable(envNames[i], envValues[i]);
    }
}

void Jvm::launch() const {
    launch(*jvmLauncherGetAPI());
}

void Jvm::launch(const LaunchDataApi& api) const {
    Jvm started(*this);
    if (classDataArchive) {
        started.prependJvmOptions(guardBoundary(OV_CODE_LOCATION, NativeStringArray(),
                                            [this] { return classDataArchive->launchOptions(); }));
    }
    const LaunchDataBlock data(
        buildLaunchData(&api, createJliLaunchData(started), nullptr));
    if (!data) {
        // The runtime must never see a missing record.
        throw makeError("Failed to build the JvmlLauncherData record",
                        OV_CODE_LOCATION);
    }

    LOG_TRACE(L"JVM library: \"" << libraryPath << L"\"");

    // The function keeps its own reference to the library; the temporary
    // Dll is released at the end of this statement.
    const DllFunction<void*> jliLaunch(Dll(libraryPath),
                                       std::string("JLI_Launch"));

    const int rc = callJliLaunch(
        data.get(), reinterpret_cast<JliLaunchFunction>(
                        static_cast<void*>(jliLaunch)));
    if (rc != 0) {
        throw makeError("Failed to launch JVM", OV_CODE_LOCATION);
    }
}
