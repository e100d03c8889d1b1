#pragma once

#include <map>
#include <string>
#include <utility>

#include "StampFiles.h"

namespace stamptest {

// The resources the build's resource compiler (llvm-windres, as the
// launcher's build runs it) makes of a script, by (type, name) number.
std::map<std::pair<int, int>, Bytes> compileResources(const std::string& script,
                                                      const fs::path& workDir);

// The launcher's resource script (windows/native/applauncher/resources/
// halyard.rc.in) with its @VARIABLES@ replaced, as CMake's configure_file
// does.
std::string launcherScript(const std::map<std::string, std::string>& variables);

// Text for an L"..." string of a resource script, escaped as the build does.
std::string rcText(const std::string& value);

} // namespace stamptest
