/*
 * Takes the time for outputs from the environment on each call, and falls back to the clock when
 * the variable is absent or unusable.
 */
#include "Reproducible.h"

#include <cstdlib>
#include <ctime>
#include <string>

namespace pack {

std::optional<std::int64_t> sourceDateEpoch() {
    const char* value = std::getenv("SOURCE_DATE_EPOCH");
    if (!value || !*value) {
        return std::nullopt;
    }
    std::size_t used = 0;
    try {
        const long long seconds = std::stoll(value, &used);
        // stoll stops at the first character it cannot use, so "12x" gives used 2 against a length
        // of 3.
        if (used != std::char_traits<char>::length(value) || seconds < 0) {
            return std::nullopt;
        }
        return seconds;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

std::int64_t outputTime() {
    return sourceDateEpoch().value_or(static_cast<std::int64_t>(std::time(nullptr)));
}

} // namespace pack
