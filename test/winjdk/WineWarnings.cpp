#include "WineWarnings.h"

#include <algorithm>

namespace winjdk {

bool isWineWarning(const std::string& line) {
    static const char* const warnings[] = {
        "OpenJDK 64-Bit Server VM warning: Attempt to get process group affinity failed: "
        "Call not implemented",
        "OpenJDK 64-Bit Server VM warning: Attempt to query job object information failed: "
        "Invalid parameter",
    };
    const std::string text = !line.empty() && line.back() == '\r' ? line.substr(0, line.size() - 1) : line;
    return std::any_of(std::begin(warnings), std::end(warnings),
                       [&text](const char* warning) { return text == warning; });
}

std::vector<std::string> withoutWineWarnings(const std::vector<std::string>& lines) {
    std::vector<std::string> kept;
    std::copy_if(lines.begin(), lines.end(), std::back_inserter(kept),
                 [](const std::string& line) { return !isWineWarning(line); });
    return kept;
}

} // namespace winjdk
