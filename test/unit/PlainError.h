#pragma once

#include <cerrno>
#include <stdexcept>
#include <string>

#include "Errors.h"

// The plain message of the OvError that action throws.
template <class Action>
std::string plainErrorOf(Action action) {
    try {
        action();
    } catch (const std::runtime_error& e) {
        const auto* error = dynamic_cast<const OvErrorBase*>(&e);
        return error ? error->plainMessage() : std::string("not an OvError: ") + e.what();
    }
    return "no error";
}

// The text errnoText gives for code.
inline std::string errnoTextFor(int code) {
    errno = code;
    return errnoText();
}
