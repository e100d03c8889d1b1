#pragma once

#include <optional>
#include <string>
#include <vector>

#include "VersionResource.h"

namespace stamp {

// The command line of halyard-stamp (UTF-8 arguments without the program
// name). Option names follow the build's HALYARD_APP_* cache variables.
struct StampOptions {
    bool help = false;
    std::string input;
    std::string output;
    std::optional<std::string> icon;
    AppValues app;

    // Throws StampError for an unknown option, a missing value or a wrong
    // number of files.
    static StampOptions parse(const std::vector<std::string>& args);
    static const char* helpText();
};

} // namespace stamp
