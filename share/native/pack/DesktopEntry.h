#pragma once

#include <string>

#include "PackageInfo.h"

namespace pack {

// The freedesktop desktop entry of the application: its name, comment,
// icon, categories, window class and the MIME types it opens. exec is the
// program to start (a path or a command name), quoted here as the Exec key
// needs it; with associations the entry passes the opened file (%f). icon
// is an icon name from the theme or an absolute path.
std::string desktopEntry(const PackageInfo& info, const std::string& exec, const std::string& icon);

} // namespace pack
