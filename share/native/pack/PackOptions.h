#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace pack {

// The command line:
//   halyard-pack [--target T]... [--format F]... [--out DIR]
//                [--launchers DIR] [--set SECTION.KEY=VALUE]... MANIFEST
struct PackOptions {
    bool help = false;
    std::vector<std::string> targets;
    std::vector<std::string> formats;
    std::optional<std::filesystem::path> out;
    std::optional<std::filesystem::path> launchers;
    std::vector<std::string> overrides;
    std::filesystem::path manifest;

    // Throws PackError for an unknown option, a missing value, an unknown
    // target or format, or not exactly one manifest. Options take their
    // value as the next argument or after '='.
    static PackOptions parse(const std::vector<std::string>& args);
    static const char* helpText();
};

// Every format halyard-pack knows, in the order outputs are made.
const std::vector<std::string>& knownFormats();

} // namespace pack
