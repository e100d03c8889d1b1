/*
 * Filters known Wine noise out of a runtime's output by matching whole lines, so any other VM
 * warning stays visible to the tests.
 */
#include "WineWarnings.h"

#include <algorithm>

namespace winjdk {

bool isWineWarning(const std::string& line) {
    // The VM's own name leads each line: "<name> 64-Bit Server VM warning: ...".
    static const std::string warnings[] = {
        " 64-Bit Server VM warning: Attempt to get process group affinity failed: "
        "Call not implemented",
        " 64-Bit Server VM warning: Attempt to query job object information failed: "
        "Invalid parameter",
    };
    const std::string text = !line.empty() && line.back() == '\r' ? line.substr(0, line.size() - 1) : line;
    return std::any_of(std::begin(warnings), std::end(warnings), [&text](const std::string& warning) {
        // The VM's name is whatever precedes the first blank, so it must be one non-empty word.
        // The rest, blank included, must equal a warning to its end: "OpenJDK" passes as the name,
        // extra text after the message does not.
        const std::size_t name = text.find(' ');
        return name != std::string::npos && name > 0 && text.compare(name, std::string::npos, warning) == 0;
    });
}

std::vector<std::string> withoutWineWarnings(const std::vector<std::string>& lines) {
    std::vector<std::string> kept;
    std::copy_if(lines.begin(), lines.end(), std::back_inserter(kept),
                 [](const std::string& line) { return !isWineWarning(line); });
    return kept;
}

} // namespace winjdk
