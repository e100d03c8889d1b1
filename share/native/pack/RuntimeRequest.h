#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace pack {

// One [Runtime <target>] section of the manifest: where the target's Java
// runtime comes from. Exactly one of copy and jdk is set; paths are
// absolute.
struct RuntimeRequest {
    // A runtime folder, copied as it is.
    std::optional<std::filesystem::path> copy;
    // A JDK to jlink from; jmods (the target platform's modules) when the
    // target is not the host's platform.
    std::optional<std::filesystem::path> jdk;
    std::optional<std::filesystem::path> jmods;
    // modules= (empty: what jdeps finds in the jars), add-modules=.
    std::vector<std::string> modules;
    std::vector<std::string> addModules;
    // jlink-options=, split at blanks; the default when the key is absent.
    std::vector<std::string> jlinkOptions;
    // The manifest line of copy= or jdk= (0 when --set gave it).
    int line = 0;
    // The manifest's path as messages show it.
    std::string manifest;
    // Where copy= or jdk= was given, as a refusal about the runtime starts:
    // "<manifest>:<line>" or "--set Runtime <target>.copy"; the refusal
    // reads "<origin>: <key()>: <what>".
    std::string origin;
    // "copy" or "jdk": the key that line holds.
    std::string key() const { return copy ? "copy" : "jdk"; }
};

} // namespace pack
