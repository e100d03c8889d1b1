#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "ContentFiles.h"
#include "Image.h"
#include "Manifest.h"
#include "Signer.h"
#include "StepLog.h"

namespace pack {

// Builds the image of one target in a folder of its own: the target's
// launcher from the dist tree under the launcher's name (a Windows one
// stamped with the icon and version resource, then signed when [Signing]
// says so), app/<launcher>.cfg, app/.package, the content files, the
// runtime and, on Linux, the desktop entry and the hicolor icons. Several
// targets may be built at once from different threads.
class ImageBuilder {
public:
    // launchers: the dist tree holding <target>/halyard[.exe]. signer may
    // be null. info is the manifest's with the defaults known only from
    // the content (the window class) filled in.
    ImageBuilder(const Manifest& manifest, const PackageInfo& info, std::vector<PlacedFile> content,
                 std::filesystem::path launchers, const Signer* signer);

    // root must not exist yet; a Windows image's .ico goes to icoFile.
    // Throws PackError; what was made of root is then left for the caller
    // to remove.
    Image build(const Target& target, const RuntimeRequest& runtime, const std::filesystem::path& root,
                const std::filesystem::path& icoFile, StepLog& log) const;

    // The launcher of a target in the dist tree.
    std::filesystem::path launcherSource(const Target& target) const;

private:
    void placeLauncher(const Target& target, const Image& image, const std::filesystem::path& icoFile) const;
    void checkMainEntry(const Target& target, const std::filesystem::path& root) const;
    void placeDesktopFiles(const Image& image) const;

    const Manifest& manifest;
    const PackageInfo& info;
    std::vector<PlacedFile> content;
    std::filesystem::path launchers;
    const Signer* signer;
};

} // namespace pack
