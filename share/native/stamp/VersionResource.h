#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "ByteReader.h"

namespace stamp {

// The per-application values of the executable's version resource (UTF-8).
struct AppValues {
    std::string name = "halyard";
    std::string version = HALYARD_STAMP_LAUNCHER_VERSION;
    std::string vendor = "halyard developers";
    std::string copyright = "Copyright (c) halyard developers";
    std::string originalFilename = "halyard.exe";
    // The file description; empty: the name, as the build has it.
    std::string description;
};

// The launcher's own block: what the executable says about itself.
struct LauncherValues {
    std::string vendor = "halyard developers";
    std::string description = "halyard application launcher";
    std::string version = HALYARD_STAMP_LAUNCHER_VERSION;
};

// The VS_VERSIONINFO resource with the build's keys, code pages and
// layout: the launcher's block (040904b0) and the application's
// (000004b0), numeric versions from the application's version.
class VersionResource {
public:
    // Throws StampError for a value that does not fit a version resource.
    static Bytes build(const AppValues& app, const LauncherValues& launcher);

    // "2.1.0-beta" -> {2, 1, 0, 0}: the leading number of each of up to
    // four parts; a part without one counts as 0, as in the build.
    static std::array<std::uint16_t, 4> numbers(const std::string& version);
};

} // namespace stamp
