#pragma once

#include <stdexcept>
#include <string>

namespace pack {

// What halyard-pack reports to its user: one line, naming the file (and the
// line and key, where there is one) that it is about. PackMain prints it
// and ends with exit code 1; nothing half-made is left in the output.
class PackError : public std::runtime_error {
public:
    explicit PackError(const std::string& message) : std::runtime_error(message) {}
};

} // namespace pack
