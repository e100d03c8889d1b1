#pragma once

#include <stdexcept>
#include <string>

namespace stamp {

// A refusal: the one-line message the tool prints before it exits with 1.
class StampError : public std::runtime_error {
public:
    explicit StampError(const std::string& message) : std::runtime_error(message) {}
};

} // namespace stamp
