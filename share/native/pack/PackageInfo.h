#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace pack {

// A file type the application opens: the installers register it, and the
// launcher then receives the file's path as its argument.
struct FileAssociation {
    // Without the dot: "sh3d".
    std::string extension;
    // "application/x-sweethome3d".
    std::string mimeType;
    // "Sweet Home 3D design".
    std::string description;
};

// The product as the manifest describes it, for every writer: identity,
// looks and the installers' choices. All text is UTF-8.
struct PackageInfo {
    // [Package]
    std::string name;         // "Sweet Home 3D": shown to the user
    std::string version;      // "7.1.0"
    std::string vendor;
    std::string description;
    std::string copyright;
    std::string homepage;     // may be empty
    std::string identifier;   // "com.eteks.sweethome3d": every stable identity derives from it
    std::optional<std::filesystem::path> license;   // a text file, absolute
    // The launcher's file name without ".exe": "SweetHome3D".
    std::string launcherName;
    // The application's window class (X11 WM_CLASS), for StartupWMClass.
    std::string windowClass;
    // Desktop entry categories: "Graphics;Engineering;".
    std::string categories;
    std::vector<FileAssociation> associations;

    // [Windows]: the MSI.
    bool perMachine = false;       // scope=machine; default per user, no elevation
    bool desktopShortcut = false;

    // [Linux]: the .deb.
    std::string debName;           // "sweethome3d": lower case, Debian's rules
    std::string maintainer;        // "Vendor <mail@example.org>"
    std::string debSection;        // "misc" by default
    std::vector<std::string> debDepends;   // added to what the launcher needs
    // Where the image is installed: "/opt/<debName>" or "/usr/lib/<debName>".
    std::string installDir;
    // The command on PATH: "sweethome3d".
    std::string command;
};

} // namespace pack
