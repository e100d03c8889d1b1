#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "ByteReader.h"

namespace stamp {

// Appends little-endian values to a growing block, and patches values
// already written (lengths known only after their contents).
class ByteWriter {
public:
    void u8(std::uint8_t value) { out.push_back(value); }
    void u16(std::uint16_t value);
    void u32(std::uint32_t value);
    void bytes(const Bytes& block) { out.insert(out.end(), block.begin(), block.end()); }
    // UTF-16 code units, optionally followed by a terminating zero.
    void text(const std::u16string& value, bool terminate);
    // Zero bytes up to the next multiple of alignment.
    void align(std::size_t alignment);

    void patch16(std::size_t offset, std::uint16_t value);
    void patch32(std::size_t offset, std::uint32_t value);

    std::size_t size() const { return out.size(); }
    const Bytes& data() const { return out; }
    Bytes take() { return std::move(out); }

private:
    Bytes out;
};

// value rounded up to a multiple of alignment (a power of two or any
// positive number).
std::uint64_t alignUp(std::uint64_t value, std::uint64_t alignment);

// Writes a little-endian value into an existing block.
void put16(Bytes& block, std::size_t offset, std::uint16_t value);
void put32(Bytes& block, std::size_t offset, std::uint32_t value);

} // namespace stamp
