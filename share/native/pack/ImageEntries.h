#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "Image.h"

namespace pack {

// One entry of an archive of an image.
struct ImageEntry {
    enum class Kind { directory, file, symlink };

    Kind kind = Kind::file;
    // Under the image's top directory, with '/' between names and no
    // trailing '/': "App-1.0", "App-1.0/app/App.cfg".
    std::string name;
    std::filesystem::path source;
    std::uint64_t size = 0;      // of a file
    // 0755 for directories and for files that anyone may execute, else
    // 0644; 0777 for links.
    unsigned mode = 0;
    std::string linkTarget;      // of a link, as it reads
};

// The top directory and everything below it, sorted by name (so a
// directory comes before what it holds), without following links. Throws
// PackError for what an archive cannot hold (a device, a socket, a pipe).
std::vector<ImageEntry> listImageEntries(const Image& image);

} // namespace pack
