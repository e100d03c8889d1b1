/*
 * Extracts a few facts from executable headers without loading the files: the target machine of PE
 * and ELF files, and the libraries an ELF file needs. A small reader does bounds-checked reads at
 * absolute offsets, and the parsers follow offsets found in one header to the next structure.
 * Probing reads return false so that a file of another kind can be told apart, while reads of
 * required fields throw PackError when the file is too short.
 */
#include "BinaryHeaders.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <fstream>

#include "PackError.h"

namespace pack {
namespace {

// A file read at offsets, little-endian fields.
class HeaderReader {
public:
    explicit HeaderReader(const std::filesystem::path& file) : file(file), in(file, std::ios::binary) {
        if (!in) {
            throw PackError(file.string() + ": cannot be read");
        }
        in.seekg(0, std::ios::end);
        size = static_cast<std::uint64_t>(in.tellg());
    }

    std::uint64_t fileSize() const { return size; }

    // Reads count bytes at offset; false when the file is shorter.
    bool bytes(std::uint64_t offset, void* out, std::size_t count) {
        // Comparing with size - offset avoids the sum offset + count, which could wrap for a huge
        // offset taken from a header. The first test guarantees that the subtraction itself
        // doesn't wrap.
        if (offset > size || count > size - offset) {
            return false;
        }
        // An earlier short read leaves the stream in a failed state in which seeking would fail
        // too, so the flags are cleared before every seek.
        in.clear();
        in.seekg(static_cast<std::streamoff>(offset));
        in.read(static_cast<char*>(out), static_cast<std::streamsize>(count));
        return static_cast<std::size_t>(in.gcount()) == count;
    }

    // width is at most 8, the size of raw. The loop starts at the last byte, the most significant
    // one: the bytes 3E 00 with width 2 give 0x003E, which is 62.
    std::uint64_t number(std::uint64_t offset, int width) {
        std::array<unsigned char, 8> raw{};
        if (!bytes(offset, raw.data(), static_cast<std::size_t>(width))) {
            throw PackError(file.string() + ": truncated header");
        }
        std::uint64_t value = 0;
        for (int i = width - 1; i >= 0; --i) {
            value = value << 8 | raw[static_cast<std::size_t>(i)];
        }
        return value;
    }

    // Reads up to the terminating zero, one byte at a time. The end of the file also ends the text
    // without an error, and so does a length of 4097, which bounds the work when no terminator
    // follows.
    std::string text(std::uint64_t offset) {
        std::string value;
        char c = 0;
        while (bytes(offset + value.size(), &c, 1) && c != '\0') {
            value.push_back(c);
            if (value.size() > 4096) {
                break;
            }
        }
        return value;
    }

    const std::filesystem::path& path() const { return file; }

private:
    std::filesystem::path file;
    std::ifstream in;
    std::uint64_t size = 0;
};

bool hasElfMagic(HeaderReader& reader) {
    unsigned char magic[4] = {};
    return reader.bytes(0, magic, 4) && magic[0] == 0x7f && magic[1] == 'E' && magic[2] == 'L' &&
           magic[3] == 'F';
}

// Program header types, then tags of the dynamic section; the two number spaces are separate, so
// equal values in them don't clash.
constexpr std::uint64_t ptLoad = 1;
constexpr std::uint64_t ptDynamic = 2;
constexpr std::uint64_t dtNeeded = 1;
constexpr std::uint64_t dtStrtab = 5;

} // namespace

// ELF is tried first, then PE through its MZ stub. A file that merely starts like a PE file gives
// nothing, but one that ends right after a valid signature throws.
std::optional<unsigned> binaryMachine(const std::filesystem::path& file) {
    HeaderReader reader(file);
    if (hasElfMagic(reader)) {
        return static_cast<unsigned>(reader.number(18, 2));
    }
    unsigned char mz[2] = {};
    // The PE header's offset is the four bytes at 0x3c, so a file under 0x40 bytes can't hold it.
    // Testing the size here makes a tiny file starting with MZ "neither" instead of a truncated
    // header error.
    if (!reader.bytes(0, mz, 2) || mz[0] != 'M' || mz[1] != 'Z' || reader.fileSize() < 0x40) {
        return std::nullopt;
    }
    const std::uint64_t peOffset = reader.number(0x3c, 4);
    unsigned char signature[4] = {};
    if (!reader.bytes(peOffset, signature, 4) || signature[0] != 'P' || signature[1] != 'E' ||
        signature[2] != 0 || signature[3] != 0) {
        return std::nullopt;
    }
    return static_cast<unsigned>(reader.number(peOffset + 4, 2));
}

// Each pair of cases is the ELF number followed by the PE number of the same machine, so both
// formats yield the same name. An unlisted value such as 243 gives "machine 0xf3".
std::string machineName(unsigned machine) {
    switch (machine) {
    case 3:
    case 0x14c:
        return "x86";
    case 40:
    case 0x1c4:
        return "ARM (32-bit)";
    case 62:
    case 0x8664:
        return "x86-64";
    case 183:
    case 0xAA64:
        return "ARM64";
    default:
        break;
    }
    char hex[16];
    std::snprintf(hex, sizeof hex, "0x%x", machine);
    return std::string("machine ") + hex;
}

// Unlike the functions built on HeaderReader, this one doesn't throw for a file that can't be
// opened or is too short; it answers false.
bool isElfFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    char magic[4] = {};
    return in.read(magic, 4) && magic[0] == 0x7f && magic[1] == 'E' && magic[2] == 'L' &&
           magic[3] == 'F';
}

// Works in three passes: program headers locate the segments, the dynamic section yields name
// offsets and the string table's address, and the names are read last. A file without a dynamic
// segment or without needed entries gives an empty list.
std::vector<std::string> elfNeeded(const std::filesystem::path& file) {
    HeaderReader reader(file);
    unsigned char ident[6] = {};
    // Byte 5 of the identification must be 1, little-endian, because number() assembles fields in
    // that order. Byte 4 then selects the 64-bit or 32-bit layout, and with it the field offsets
    // and the word size.
    if (!hasElfMagic(reader) || !reader.bytes(0, ident, 6) || ident[5] != 1) {
        throw PackError(file.string() + ": not a little-endian ELF file");
    }
    const bool wide = ident[4] == 2;
    const int word = wide ? 8 : 4;
    const std::uint64_t phoff = reader.number(wide ? 0x20 : 0x1c, word);
    const std::uint64_t phentsize = reader.number(wide ? 0x36 : 0x2a, 2);
    const std::uint64_t phnum = reader.number(wide ? 0x38 : 0x2c, 2);

    struct Load {
        std::uint64_t vaddr, offset, filesz;
    };
    std::vector<Load> loads;
    std::optional<std::uint64_t> dynamicOffset;
    std::uint64_t dynamicSize = 0;
    for (std::uint64_t i = 0; i < phnum; ++i) {
        const std::uint64_t header = phoff + i * phentsize;
        const std::uint64_t type = reader.number(header, 4);
        // Elf64_Phdr: type, flags, offset, vaddr, paddr, filesz; Elf32_Phdr:
        // type, offset, vaddr, paddr, filesz.
        const std::uint64_t offset = reader.number(header + (wide ? 8 : 4), word);
        const std::uint64_t vaddr = reader.number(header + (wide ? 16 : 8), word);
        const std::uint64_t filesz = reader.number(header + (wide ? 32 : 16), word);
        if (type == ptLoad) {
            loads.push_back({vaddr, offset, filesz});
        } else if (type == ptDynamic) {
            dynamicOffset = offset;
            dynamicSize = filesz;
        }
    }
    if (!dynamicOffset) {
        return {};
    }
    // Names can't be read during the scan, because an entry needing one may come before the entry
    // that gives the string table. Offsets are collected in order and resolved afterwards.
    std::vector<std::uint64_t> neededOffsets;
    std::optional<std::uint64_t> strtabAddress;
    const int entrySize = 2 * word;
    // An entry is a tag and a value of one word each, 16 bytes in a 64-bit file and 8 in a 32-bit
    // one. A partial entry at the end is not read, and a zero tag ends the table early.
    for (std::uint64_t at = *dynamicOffset; at + entrySize <= *dynamicOffset + dynamicSize; at += entrySize) {
        const std::uint64_t tag = reader.number(at, word);
        const std::uint64_t value = reader.number(at + word, word);
        if (tag == 0) {
            break;
        }
        if (tag == dtNeeded) {
            neededOffsets.push_back(value);
        } else if (tag == dtStrtab) {
            strtabAddress = value;
        }
    }
    if (neededOffsets.empty()) {
        return {};
    }
    std::optional<std::uint64_t> strtab;
    for (const Load& load : loads) {
        if (strtabAddress && *strtabAddress >= load.vaddr && *strtabAddress < load.vaddr + load.filesz) {
            // The table is given as a memory address, so the segment containing it supplies the
            // shift to a file offset. With vaddr 0x2000 and offset 0x1000, address 0x2340 becomes
            // 0x1340. The range uses filesz because memory beyond it has no bytes in the file.
            strtab = *strtabAddress - load.vaddr + load.offset;
        }
    }
    if (!strtab) {
        throw PackError(file.string() + ": its dynamic string table lies outside the file");
    }
    std::vector<std::string> needed;
    for (const std::uint64_t offset : neededOffsets) {
        needed.push_back(reader.text(*strtab + offset));
    }
    return needed;
}

} // namespace pack
