#pragma once

#include <cstdint>
#include <string>

// The 64-bit FNV-1a hash: short, stable across platforms and builds, and
// enough to tell one archive's inputs from another's (not for secrets).
class Fnv1a64 {
public:
    Fnv1a64& add(const std::string& bytes);
    std::uint64_t value() const { return state; }
    // The value as 16 lower-case hexadecimal digits.
    std::string hex() const;

private:
    std::uint64_t state = 0xcbf29ce484222325ULL;
};
