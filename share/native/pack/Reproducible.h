#pragma once

#include <cstdint>
#include <optional>

namespace pack {

// SOURCE_DATE_EPOCH as seconds, when set to a whole number: every time an
// output records (file times, creation dates) is then this one.
std::optional<std::int64_t> sourceDateEpoch();

// The time an output records: SOURCE_DATE_EPOCH, or now.
std::int64_t outputTime();

} // namespace pack
