#pragma once

#include <filesystem>

#include "PackageInfo.h"
#include "Target.h"

namespace pack {

// A finished application image of one target, as the folder format ships
// it and every other format packs it. Its layout:
//   <root>/<launcherFile>        the stamped launcher ("App.exe" or "app")
//   <root>/app/                  the configuration file, .package, the jars
//   <root>/runtime/              the Java runtime
// and on Linux also
//   <root>/share/applications/<identifier>.desktop
//   <root>/share/icons/hicolor/<N>x<N>/apps/<identifier>.png
// A Windows image's launcher carries the icon; the .ico is also kept at
// icoFile (outside the image) for installers that show it.
struct Image {
    Target target;
    const PackageInfo* info = nullptr;
    std::filesystem::path root;
    std::string launcherFile;
    std::filesystem::path icoFile;   // Windows only; empty without an icon
    // The name archives put the image under: "<launcherName>-<version>".
    std::string topDirName;
};

} // namespace pack
