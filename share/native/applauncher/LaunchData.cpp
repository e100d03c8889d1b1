#include "LaunchData.h"

#include <climits>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "Errors.h"
#include "JliCalls.h"
#include "JvmLauncher.h"
#include "Logging.h"

namespace {

using namespace JvmlLauncherDataLayout;

// The launch description in the forms the record needs.
class JliLaunchData {
public:
    explicit JliLaunchData(const Jvm& jvm);

    // With ptr null only computes the size; otherwise writes the record at
    // ptr. Returns the size in both cases, and traces what it did.
    int initJvmlLauncherData(JvmlLauncherData* ptr) const;
    // The size, untraced.
    int size() const;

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

int JliLaunchData::size() const {
    return checkedJvmlLauncherDataSize(walk(nullptr));
}

int JliLaunchData::initJvmlLauncherData(JvmlLauncherData* ptr) const {
    // Sized before anything is written, so an oversized record is refused
    // with the buffer untouched; the counts fit in int whenever the size does.
    const int size = this->size();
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
            // The caller asked for the size already; it is not traced twice.
            if (bufferSize < data->size()) {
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
