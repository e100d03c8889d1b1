#include "ByteWriter.h"

namespace stamp {

void ByteWriter::u16(std::uint16_t value) {
    out.push_back(static_cast<std::uint8_t>(value));
    out.push_back(static_cast<std::uint8_t>(value >> 8));
}

void ByteWriter::u32(std::uint32_t value) {
    u16(static_cast<std::uint16_t>(value));
    u16(static_cast<std::uint16_t>(value >> 16));
}

void ByteWriter::text(const std::u16string& value, bool terminate) {
    for (const char16_t unit : value) {
        u16(static_cast<std::uint16_t>(unit));
    }
    if (terminate) {
        u16(0);
    }
}

void ByteWriter::align(std::size_t alignment) {
    out.resize(static_cast<std::size_t>(alignUp(out.size(), alignment)), 0);
}

void ByteWriter::patch16(std::size_t offset, std::uint16_t value) { put16(out, offset, value); }
void ByteWriter::patch32(std::size_t offset, std::uint32_t value) { put32(out, offset, value); }

std::uint64_t alignUp(std::uint64_t value, std::uint64_t alignment) {
    return (value + alignment - 1) / alignment * alignment;
}

void put16(Bytes& block, std::size_t offset, std::uint16_t value) {
    block.at(offset) = static_cast<std::uint8_t>(value);
    block.at(offset + 1) = static_cast<std::uint8_t>(value >> 8);
}

void put32(Bytes& block, std::size_t offset, std::uint32_t value) {
    put16(block, offset, static_cast<std::uint16_t>(value));
    put16(block, offset + 2, static_cast<std::uint16_t>(value >> 16));
}

} // namespace stamp
