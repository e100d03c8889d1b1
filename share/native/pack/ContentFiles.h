#pragma once

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "Manifest.h"

namespace pack {

// A file of the application's content and where it goes below app/.
struct PlacedFile {
    std::filesystem::path source;
    // Relative to app/, with '/': "lib/x.jar".
    std::string destination;
};

// The files the [Content] rules name, in a stable order (rule by rule,
// paths sorted). A glob segment may hold '*' and '?' (within one name) or
// be "**" (any number of folders); the segments before the first one with
// a wildcard are the glob's fixed part, and a file keeps its path below it.
// A folder matched as a whole brings every file below it. Throws PackError
// "<origin>: files: ..." for a glob that matches no file, and for two files
// that would land on one place or on a reserved name.
std::vector<PlacedFile> expandContent(const std::vector<ContentRule>& rules,
                                      const std::filesystem::path& baseDir,
                                      const std::set<std::string>& reserved);

// One name against one glob segment ('*' and '?').
bool matchesSegment(const std::string& pattern, const std::string& name);

} // namespace pack
