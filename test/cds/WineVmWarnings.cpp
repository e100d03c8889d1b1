/*
 * Splits the text at '\n' and drops each line that in full is one of two fixed VM warnings, with
 * or without a '\r' at its end; other lines are copied byte for byte, and an unended last line
 * gains no newline.
 */
#include "WineVmWarnings.h"

#include <regex>

std::string withoutWineVmWarnings(const std::string& err) {
    static const std::regex warning(
        "^OpenJDK 64-Bit Server VM warning: Attempt to (get process group affinity failed: "
        "Call not implemented|query job object information failed: Invalid parameter)\r?$");
    std::string kept;
    std::size_t start = 0;
    while (start < err.size()) {
        std::size_t end = err.find('\n', start);
        const bool last = end == std::string::npos;
        if (last) {
            end = err.size();
        }
        const std::string line = err.substr(start, end - start);
        if (!std::regex_match(line, warning)) {
            kept += line;
            if (!last) {
                kept += '\n';
            }
        }
        // After an unended last line this is err.size() + 1, which ends the loop.
        start = end + 1;
    }
    return kept;
}
