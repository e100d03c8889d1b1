#pragma once

#include "ByteReader.h"
#include "IconFile.h"
#include "VersionResource.h"

namespace stamp {

// Puts an icon group and a version resource into a halyard launcher.
class Stamper {
public:
    // The name the launcher exports; a PE image without it is not one.
    static constexpr const char* launcherExport = "jvmLauncherGetAPI";

    // The stamped copy of launcher: its icons replaced by icon's images
    // (kept when icon is null), its version resource made from the values,
    // everything else as it was. Throws StampError for a file that is not
    // an unsigned halyard launcher.
    static Bytes stamp(const Bytes& launcher, const IconFile* icon, const AppValues& app,
                       const LauncherValues& own);
    // The same with the version resource already made.
    static Bytes stamp(const Bytes& launcher, const IconFile* icon, const Bytes& version);

    // The icon group (GRPICONDIR) for images whose icon resources are
    // numbered firstId, firstId + 1, ...
    static Bytes iconGroup(const IconFile& icon, std::uint16_t firstId);
};

} // namespace stamp
