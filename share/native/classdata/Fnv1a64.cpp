/*
 * Hashes bytes into a running state, so split input hashes the same as joined input.
 */
#include "Fnv1a64.h"

Fnv1a64& Fnv1a64::add(const std::string& bytes) {
    for (const char c : bytes) {
        // Without the cast, a signed char from 0x80 up would also flip the high bits.
        state ^= static_cast<unsigned char>(c);
        state *= 0x100000001b3ULL;
    }
    return *this;
}

std::string Fnv1a64::hex() const {
    static const char digits[] = "0123456789abcdef";
    std::string text(16, '0');
    std::uint64_t rest = state;
    for (std::size_t i = text.size(); i-- > 0; rest >>= 4) {
        text[i] = digits[rest & 0xF];
    }
    return text;
}
