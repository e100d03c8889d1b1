#include "JvmLauncher.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "CfgFile.h"
#include "Dll.h"
#include "Errors.h"
#include "JliCalls.h"
#include "Logging.h"
#include "MallocMemory.h"
#include "Paths.h"
#include "SysInfo.h"

namespace {

using namespace JvmlLauncherDataLayout;

// The launch description in the forms the record needs.
class JliLaunchData {
public:
    explicit JliLaunchData(const Jvm& jvm);

    // With ptr null only computes the size; otherwise writes the record at
    // ptr. Returns the size in both cases.
    int initJvmlLauncherData(JvmlLauncherData* ptr) const;

private:
    std::uint64_t walk(unsigned char* base) const;

    std::string libraryPath;
    std::vector<std::string> launchArgs;
    NativeStringArray envNames;
    NativeStringArray envValues;
};

JliLaunchData::JliLaunchData(const Jvm& jvm)
    : libraryPath(tstrings::toUtf8(jvm.getLibraryPath())),
      envNames(jvm.getEnvNames()),
      envValues(jvm.getEnvValues()) {
    launchArgs.reserve(jvm.getLaunchArgs().size());
    for (const NativeString& arg : jvm.getLaunchArgs()) {
        launchArgs.push_back(tstrings::toACP(arg));
    }
}

// Lays the record out at base, or only counts its bytes when base is null.
// The position runs in 64 bits so that an oversized record cannot wrap.
class RecordWalk {
public:
    explicit RecordWalk(unsigned char* base) : base(base), pos(headerSize) {}

    std::uint64_t position() const { return pos; }

    // The absolute address of the current position (null when counting).
    void* here() const { return base ? base + pos : nullptr; }

    void setField(std::size_t offset, const void* value) {
        if (base) {
            std::memcpy(base + offset, &value, pointerSize);
        }
    }

    void setCount(std::size_t offset, std::int32_t value) {
        if (base) {
            std::memcpy(base + offset, &value, sizeof(value));
        }
    }

    // Reserves an array of count pointers and returns its offset.
    std::uint64_t reservePointers(std::size_t count) {
        const std::uint64_t start = pos;
        pos += std::uint64_t{pointerSize} * count;
        return start;
    }

    void setPointer(std::uint64_t arrayOffset, std::size_t index,
                    const void* value) {
        if (base) {
            std::memcpy(base + arrayOffset + index * pointerSize, &value,
                        pointerSize);
        }
    }

    // Copies the bytes and one zero byte.
    void putBytes(const std::string& text) {
        if (base) {
            std::memcpy(base + pos, text.data(), text.size());
            base[pos + text.size()] = 0;
        }
        pos += std::uint64_t{text.size()} + 1;
    }

    // Copies the text as 16-bit units and one zero unit.
    void putUnits(const NativeString& text) {
        if (base) {
            unsigned char* out = base + pos;
            for (const wchar_t ch : text) {
                const auto unit = static_cast<std::uint16_t>(ch);
                std::memcpy(out, &unit, sizeof(unit));
                out += sizeof(unit);
            }
            const std::uint16_t zero = 0;
            std::memcpy(out, &zero, sizeof(zero));
        }
        pos += (std::uint64_t{text.size()} + 1) * sizeof(std::uint16_t);
    }

private:
    unsigned char* base;
    std::uint64_t pos;
};

std::uint64_t JliLaunchData::walk(unsigned char* base) const {
    RecordWalk walk(base);

    walk.setField(libraryPathOffset, walk.here());
    walk.putBytes(libraryPath);

    walk.setField(argvOffset, walk.here());
    walk.setCount(argCountOffset, static_cast<std::int32_t>(launchArgs.size()));
    const std::uint64_t argv = walk.reservePointers(launchArgs.size() + 1);
    walk.setPointer(argv, launchArgs.size(), nullptr);
    for (std::size_t i = 0; i != launchArgs.size(); ++i) {
        walk.setPointer(argv, i, walk.here());
        walk.putBytes(launchArgs[i]);
    }

    walk.setField(envNamesOffset, walk.here());
    walk.setCount(envCountOffset, static_cast<std::int32_t>(envNames.size()));
    const std::uint64_t names = walk.reservePointers(envNames.size());
    for (std::size_t i = 0; i != envNames.size(); ++i) {
        walk.setPointer(names, i, walk.here());
        walk.putUnits(envNames[i]);
    }

    walk.setField(envValuesOffset, walk.here());
    const std::uint64_t values = walk.reservePointers(envValues.size());
    for (std::size_t i = 0; i != envValues.size(); ++i) {
        walk.setPointer(values, i, walk.here());
        walk.putUnits(envValues[i]);
    }

    return walk.position();
}

int JliLaunchData::initJvmlLauncherData(JvmlLauncherData* ptr) const {
    // Sized before anything is written, so an oversized record is refused
    // with the buffer untouched; the counts fit in int whenever the size does.
    const int size = checkedJvmlLauncherDataSize(walk(nullptr));
    if (ptr) {
        walk(reinterpret_cast<unsigned char*>(ptr));
        LOG_TRACE(L"Initialized " << size << L" bytes at "
                  << static_cast<const void*>(ptr) << L" address");
    } else {
        LOG_TRACE(L"Need " << size << L" bytes for JvmlLauncherData buffer");
    }
    return size;
}

JliLaunchData* fromHandle(LaunchDataHandle h) {
    return reinterpret_cast<JliLaunchData*>(h);
}

void closeHandle(LaunchDataHandle h) {
    guardBoundary(OV_CODE_LOCATION, [h] { delete fromHandle(h); });
}

int getJvmlLauncherDataSize(LaunchDataHandle h) {
    return guardBoundary(OV_CODE_LOCATION, -1,
                         [h] { return fromHandle(h)->initJvmlLauncherData(nullptr); });
}

JvmlLauncherData* initJvmlLauncherData(LaunchDataHandle h, void* buffer,
                                       int bufferSize) {
    return guardBoundary<JvmlLauncherData*>(
        OV_CODE_LOCATION, nullptr, [&]() -> JvmlLauncherData* {
            const JliLaunchData* data = fromHandle(h);
            if (bufferSize < data->initJvmlLauncherData(nullptr)) {
                return nullptr;
            }
            auto* record = static_cast<JvmlLauncherData*>(buffer);
            data->initJvmlLauncherData(record);
            return record;
        });
}

const LaunchDataApi launchDataApi = {
    closeHandle,
    getJvmlLauncherDataSize,
    initJvmlLauncherData,
};

using LaunchDataBlock = MallocMemory<JvmlLauncherData>;

} // namespace

extern "C" const LaunchDataApi* jvmLauncherGetAPI(void) {
    return &launchDataApi;
}

int checkedJvmlLauncherDataSize(std::uint64_t size) {
    if (size > static_cast<std::uint64_t>(INT_MAX)) {
        throw makeError(tstrings::Builder()
                            << "JvmlLauncherData record of " << size
                            << " bytes exceeds the limit of " << INT_MAX
                            << " bytes",
                        OV_CODE_LOCATION);
    }
    return static_cast<int>(size);
}

LaunchDataHandle createJliLaunchData(const Jvm& jvm) {
    auto data = std::make_unique<JliLaunchData>(jvm);
    return reinterpret_cast<LaunchDataHandle>(data.release());
}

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

    if (const auto* modulePath = property(Section::Application, Key::app_modulepath)) {
        for (const NativeString& value : modulePath->second) {
            appendArg(L"--module-path");
            appendArg(value);
        }
    }

    if (const auto* classPath = property(Section::Application, Key::app_classpath)) {
        appendArg(L"-classpath");
        appendArg(CfgFile::pathListValue(*classPath));
    }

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
            appendArg(value);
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

void Jvm::applyEnvironment() const {
    for (std::size_t i = 0; i != envNames.size(); ++i) {
        SysInfo::setEnvVariable(envNames[i], envValues[i]);
    }
}

void Jvm::launch() const {
    launch(*jvmLauncherGetAPI());
}

void Jvm::launch(const LaunchDataApi& api) const {
    const LaunchDataBlock data(
        buildLaunchData(&api, createJliLaunchData(*this), nullptr));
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
