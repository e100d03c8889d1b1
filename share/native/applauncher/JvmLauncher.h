#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "ClassDataArchive.h"
#include "LaunchData.h"
#include "tstrings.h"

class CfgFile;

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

    // The JVM options (after the program path), and the rest: the main
    // module, class or jar and the application's arguments.
    NativeStringArray getJvmOptions() const;
    NativeStringArray getMainArgs() const;
    // Put before the JVM options: where an option given after them sets the
    // same thing (a log option), the configured one wins.
    void prependJvmOptions(const NativeStringArray& options);

    // The archive whose options launch() adds right before the start.
    Jvm& setClassDataArchive(std::optional<ClassDataArchive> archive);
    const std::optional<ClassDataArchive>& getClassDataArchive() const {
        return classDataArchive;
    }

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
    std::optional<ClassDataArchive> classDataArchive;
};
