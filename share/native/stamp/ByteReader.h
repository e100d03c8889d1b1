#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace stamp {

using Bytes = std::vector<std::uint8_t>;

// Little-endian reads from a byte block that throw StampError, naming what
// was read, instead of reading past the end.
class ByteReader {
public:
    ByteReader(const std::uint8_t* data, std::size_t size, std::string what)
        : data(data), length(size), what(std::move(what)) {}
    explicit ByteReader(const Bytes& bytes, std::string what)
        : ByteReader(bytes.data(), bytes.size(), std::move(what)) {}

    std::size_t size() const { return length; }
    const std::uint8_t* begin() const { return data; }
    std::uint8_t u8(std::size_t offset) const;
    std::uint16_t u16(std::size_t offset) const;
    std::uint32_t u32(std::size_t offset) const;
    std::uint64_t u64(std::size_t offset) const;
    // count bytes from offset, copied.
    Bytes slice(std::size_t offset, std::size_t count) const;
    // Throws unless [offset, offset + count) lies inside the block.
    void require(std::size_t offset, std::size_t count) const;
    [[noreturn]] void fail(const std::string& problem) const;

private:
    const std::uint8_t* data;
    std::size_t length;
    std::string what;
};

} // namespace stamp
