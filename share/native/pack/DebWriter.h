#pragma once

#include <memory>
#include <string>

#include "FormatWriter.h"

namespace pack {

// The Debian package of a Linux image: the image under the install folder
// (/opt/<package> by default), the command on PATH, the desktop entry,
// icons and MIME types where desktops find them, the copyright and
// changelog Debian wants, and Depends on what the launcher and the runtime
// load; built with dpkg-deb.
std::unique_ptr<FormatWriter> makeDebWriter();

// The Debian version of the manifest's version, with the revision 1:
// "1.2.0" as "1.2.0-1", a pre-release "2.0-beta1" as "2.0~beta1-1" (ordered
// before 2.0-1). Throws PackError for one Debian cannot order (no leading
// digit, a blank, ...).
std::string debianVersion(const std::string& version);

} // namespace pack
