#include "ByteReader.h"

#include "StampError.h"

namespace stamp {

void ByteReader::require(std::size_t offset, std::size_t count) const {
    if (offset > length || count > length - offset) {
        fail("truncated (needs " + std::to_string(count) + " bytes at offset " +
             std::to_string(offset) + " of " + std::to_string(length) + ")");
    }
}

void ByteReader::fail(const std::string& problem) const {
    throw StampError(what + ": " + problem);
}

std::uint8_t ByteReader::u8(std::size_t offset) const {
    require(offset, 1);
    return data[offset];
}

std::uint16_t ByteReader::u16(std::size_t offset) const {
    require(offset, 2);
    return static_cast<std::uint16_t>(data[offset] | data[offset + 1] << 8);
}

std::uint32_t ByteReader::u32(std::size_t offset) const {
    require(offset, 4);
    return static_cast<std::uint32_t>(data[offset]) |
           static_cast<std::uint32_t>(data[offset + 1]) << 8 |
           static_cast<std::uint32_t>(data[offset + 2]) << 16 |
           static_cast<std::uint32_t>(data[offset + 3]) << 24;
}

std::uint64_t ByteReader::u64(std::size_t offset) const {
    return static_cast<std::uint64_t>(u32(offset)) |
           static_cast<std::uint64_t>(u32(offset + 4)) << 32;
}

Bytes ByteReader::slice(std::size_t offset, std::size_t count) const {
    require(offset, count);
    return Bytes(data + offset, data + offset + count);
}

} // namespace stamp
