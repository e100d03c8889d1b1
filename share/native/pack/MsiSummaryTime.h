#pragma once

#include <cstdint>
#include <filesystem>

namespace pack {

// Sets the creation and last-saved times in an MSI's summary information
// to unixSeconds, in place. wixl records the clock there and no msitools
// option changes it; everything else of a package follows from its inputs.
// The file is a compound file: the summary is found through its sector
// tables and only those 16 bytes change. Throws PackError when the file
// is not a package of that shape.
void setSummaryTimes(const std::filesystem::path& msi, std::int64_t unixSeconds);

} // namespace pack
