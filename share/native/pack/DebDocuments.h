#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "PackageInfo.h"

namespace pack {

// The texts a .deb carries besides the image.

// usr/share/doc/<package>/copyright in the machine-readable format: a
// license text that is one of /usr/share/common-licenses is referred to
// there, not repeated. Throws PackError when the license cannot be read.
std::string debianCopyright(const PackageInfo& info);

// usr/share/doc/<package>/changelog.Debian (before gzip): one entry for
// this version, dated by outputTime().
std::string debianChangelog(const PackageInfo& info, const std::string& debianVersion);

// usr/share/mime/packages/<package>.xml: a MIME type per association's
// type, with its description and the extensions as globs.
std::string sharedMimeInfo(const PackageInfo& info);

// Words to lines of at most width characters, each with the leading blank
// of a control file's continuation line.
std::string continuationLines(const std::string& text, std::size_t width);

} // namespace pack
