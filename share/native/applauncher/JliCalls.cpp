#include "JliCalls.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>

#include "MallocMemory.h"
#include "SourceFileName.h"
#include "SysInfo.h"
#include "tstrings.h"

namespace {

using namespace JvmlLauncherDataLayout;

template <typename T>
T readAt(const void* address) {
    T value;
    std::memcpy(&value, address, sizeof(value));
    return value;
}

template <typename T>
T readField(const JvmlLauncherData* data, std::size_t offset) {
    return readAt<T>(reinterpret_cast<const unsigned char*>(data) + offset);
}

template <typename T>
T readEntry(const void* array, std::size_t index) {
    return readAt<T>(static_cast<const unsigned char*>(array) +
                     index * pointerSize);
}

// A record text of 16-bit units, which need not be aligned.
NativeString readUnits(const char16_t* text) {
    NativeString result;
    const auto* bytes = reinterpret_cast<const unsigned char*>(text);
    for (;;) {
        const auto unit = readAt<std::uint16_t>(bytes);
        if (unit == 0) {
            return result;
        }
        result.push_back(static_cast<wchar_t>(unit));
        bytes += sizeof(unit);
    }
}

// The environment lines are UTF-8; the argument lines show the record's
// bytes as they are, in the ANSI code page.
std::string recordTextAsUtf8(const void* array, std::size_t index) {
    return tstrings::toUtf8(readUnits(readEntry<const char16_t*>(array, index)));
}

} // namespace

void debugPrintAt(const char* file, int line, const char* format, ...) {
    const char* debug = std::getenv("ORVANE_DEBUG");
    if (!debug || std::strcmp(debug, "true") != 0) {
        return;
    }
    // The record layout of StandardLogAppender, without the logger: these
    // functions know only the record.
    std::fprintf(stderr, "[TRACE] %s:%d: ", sourceFileName(file), line);
    std::va_list args;
    va_start(args, format);
    std::vfprintf(stderr, format, args);
    va_end(args);
    std::fputs("\n", stderr);
}

JvmlLauncherData* buildLaunchData(const LaunchDataApi* api, LaunchDataHandle h,
                                  int* outSize, LaunchDataAllocator allocate) {
    if (!h) {
        return nullptr;
    }

    JvmlLauncherData* result = nullptr;
    const int size = api->getJvmlLauncherDataSize(h);
    if (size >= 1) {
        MallocMemory<void> block(allocate(static_cast<std::size_t>(size)));
        if (!block) {
            debugPrint("%s", std::strerror(errno));
        } else {
            result = api->initJvmlLauncherData(h, block.get(), size);
            if (result) {
                if (outSize) {
                    *outSize = size;
                }
                // The caller owns the record from here on.
                block.release();
            }
        }
    }

    api->closeHandle(h);
    return result;
}

int callJliLaunch(const JvmlLauncherData* data, JliLaunchFunction jliLaunch) {
    const auto libraryPath = readField<const char*>(data, libraryPathOffset);
    const auto argCount = readField<std::int32_t>(data, argCountOffset);
    const auto envCount = readField<std::int32_t>(data, envCountOffset);
    const auto argv = readField<char**>(data, argvOffset);
    const auto envNames = readField<char16_t**>(data, envNamesOffset);
    const auto envValues = readField<char16_t**>(data, envValuesOffset);

    debugPrint("jli lib: [%s]", libraryPath);
    for (std::int32_t i = 0; i < argCount; ++i) {
        debugPrint("jli arg[%d]: [%s]", static_cast<int>(i),
                   readEntry<const char*>(argv, i));
    }

    for (std::int32_t i = 0; i < envCount; ++i) {
        debugPrint("env var[%d]: %s=[%s]", static_cast<int>(i),
                   recordTextAsUtf8(envNames, i).c_str(),
                   recordTextAsUtf8(envValues, i).c_str());
    }

    for (std::int32_t i = 0; i < envCount; ++i) {
        try {
            SysInfo::setEnvVariable(
                readUnits(readEntry<const char16_t*>(envNames, i)),
                readUnits(readEntry<const char16_t*>(envValues, i)));
        } catch (const std::exception&) {
            // A refused variable does not stop the launch.
            debugPrint("SetEnvironmentVariable(%d) failed", static_cast<int>(i));
        }
    }

    return jliLaunch(argCount, argv, 0, nullptr, 0, nullptr, "", "", "java",
                     "java", 0, 0, 0, 0);
}
