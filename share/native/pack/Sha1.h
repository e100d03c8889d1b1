#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace pack {

// SHA-1 (FIPS 180-4), for name-based UUIDs and for identities derived from
// an image's bytes; not for anything that has to resist an attacker.
class Sha1 {
public:
    using Digest = std::array<std::uint8_t, 20>;

    Sha1();
    void update(const void* data, std::size_t size);
    void update(const std::string& text) { update(text.data(), text.size()); }
    // Ends the message; the object is then spent.
    Digest finish();

private:
    void compress(const std::uint8_t* block);

    std::array<std::uint32_t, 5> state;
    std::array<std::uint8_t, 64> buffer{};
    std::size_t buffered = 0;
    std::uint64_t totalBytes = 0;
};

// Lower-case hex of a digest.
std::string hex(const Sha1::Digest& digest);

} // namespace pack
