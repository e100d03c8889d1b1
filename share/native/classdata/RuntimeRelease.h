#pragma once

#include <optional>
#include <string>

#include "tstrings.h"

// The facts of a runtime's "release" file that the launcher uses: the text
// as a whole (it names the build) and the feature release of JAVA_VERSION
// ("17.0.15" -> 17, "1.8.0_412" -> 8, "25" -> 25).
class RuntimeRelease {
public:
    // nullopt when there is no JAVA_VERSION="..." line with a number first.
    static std::optional<RuntimeRelease> parse(const std::string& text);
    // The runtime directory's release file; nullopt when it cannot be read
    // or parsed.
    static std::optional<RuntimeRelease> load(const NativeString& runtimeDir);

    const std::string& text() const { return content; }
    const std::string& javaVersion() const { return version; }
    int feature() const { return featureRelease; }

private:
    RuntimeRelease(std::string content, std::string version, int feature)
        : content(std::move(content)), version(std::move(version)), featureRelease(feature) {}

    std::string content;
    std::string version;
    int featureRelease;
};
