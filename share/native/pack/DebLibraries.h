#pragma once

#include <string>
#include <vector>

#include "Image.h"
#include "StepLog.h"

namespace pack {

// The Debian packages that ship the shared libraries the image's ELF files
// (launcher, runtime, application natives of the target's machine) load
// and the image does not carry itself; libc6's own are left to its entry.
// On a machine of the target's architecture dpkg --search answers, else
// (or for a library not installed here) a table of Debian 12's packages; a
// library neither knows is named in a note and left out.
std::vector<std::string> debianLibraryPackages(const Image& image, StepLog& log);

} // namespace pack
