#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "tstrings.h"

class CfgFile;

// The flat launch-data record. Every pointer in it points into the same block,
// so a written record can be neither moved nor copied. The block carries no
// alignment: read and write every field and array entry with memcpy at the
// offsets below, never through a JvmlLauncherData lvalue.
struct JvmlLauncherData {
    char* libraryPath;       // UTF-8, always the bytes at offset 40
    std::int32_t argCount;
    std::int32_t envCount;
    char** argv;             // argCount + 1 entries, the last one null
    char16_t** envNames;     // envCount entries, no terminating entry
    char16_t** envValues;    // envCount entries, no terminating entry
};

namespace JvmlLauncherDataLayout {
    constexpr std::size_t libraryPathOffset = 0;
    constexpr std::size_t argCountOffset = 8;
    constexpr std::size_t envCountOffset = 12;
    constexpr std::size_t argvOffset = 16;
    constexpr std::size_t envNamesOffset = 24;
    constexpr std::size_t envValuesOffset = 32;
    constexpr std::size_t headerSize = 40;
    constexpr std::size_t pointerSize = 8;
}

static_assert(sizeof(void*) == JvmlLauncherDataLayout::pointerSize,
              "the launch-data record is defined for 8-byte pointers");
static_assert(sizeof(char16_t) == 2, "record texts are 16-bit units");
static_assert(offsetof(JvmlLauncherData, argCount) ==
                  JvmlLauncherDataLayout::argCountOffset &&
              offsetof(JvmlLauncherData, envCount) ==
                  JvmlLauncherDataLayout::envCountOffset &&
              offsetof(JvmlLauncherData, argv) ==
                  JvmlLauncherDataLayout::argvOffset &&
              offsetof(JvmlLauncherData, envNames) ==
                  JvmlLauncherDataLayout::envNamesOffset &&
              offsetof(JvmlLauncherData, envValues) ==
                  JvmlLauncherDataLayout::envValuesOffset &&
              sizeof(JvmlLauncherData) == JvmlLauncherDataLayout::headerSize,
              "JvmlLauncherData header layout");

// Opaque handle of the converted launch description.
typedef struct LaunchDataOpaque* LaunchDataHandle;

// The table handed out by jvmLauncherGetAPI. Its functions never throw.
struct LaunchDataApi {
    // A null handle does nothing.
    void (*closeHandle)(LaunchDataHandle handle);
    // The record size in bytes, or -1 after a failure.
    int (*getJvmlLauncherDataSize)(LaunchDataHandle handle);
    // Writes the record at the start of buffer and returns buffer; null when
    // the buffer is too small (nothing written) or after a failure.
    JvmlLauncherData* (*initJvmlLauncherData)(LaunchDataHandle handle,
                                              void* buffer, int bufferSize);
};

extern "C" {
// Exported by the launcher executable: ordinal 1 of the Windows program,
// the one dynamic symbol of the Linux one. Same table on every call.
const LaunchDataApi* jvmLauncherGetAPI(void);
}

// The record size as the table's int, or an OvError when it does not fit.
int checkedJvmlLauncherDataSize(std::uint64_t size);

// One start of the JVM inside this process: runtime library, command line and
// the environment variables to set first.
class Jvm {
public:
    Jvm();
    ~Jvm();
    Jvm(const Jvm&) = default;
    Jvm& operator=(const Jvm&) = default;

    void setLibraryPath(const NativeString& path);
    const NativeString& getLibraryPath() const { return libraryPath; }

    void appendArg(const NativeString& arg);
    const NativeStringArray& getLaunchArgs() const { return launchArgs; }

    Jvm& addEnvironmentVariable(const NativeString& name,
                                const NativeString& value);
    const NativeStringArray& getEnvNames() const { return envNames; }
    const NativeStringArray& getEnvValues() const { return envValues; }

    // Appends the configured arguments and remembers where the JVM options
    // end: every argument appended before the main module, class or jar.
    Jvm& initFromConfigFile(const CfgFile& cfg);

    // True when one of the JVM options starts with "-splash:". Application
    // arguments do not count; before initFromConfigFile every argument is
    // taken as an option.
    bool hasSplashArg() const;

    // Sets the recorded variables in this process, in order; stops at the
    // first one the system refuses.
    void applyEnvironment() const;

    // Starts the JVM in this process; returns only when the runtime's launch
    // entry returned 0.
    void launch() const;
    // The same with a given record table (the exported one above in launch()).
    void launch(const LaunchDataApi& api) const;

private:
    NativeString libraryPath;
    NativeStringArray launchArgs;
    NativeStringArray envNames;
    NativeStringArray envValues;
    std::optional<std::size_t> jvmOptionCount;
};

// A new converted copy of jvm; released by the table's closeHandle.
LaunchDataHandle createJliLaunchData(const Jvm& jvm);
