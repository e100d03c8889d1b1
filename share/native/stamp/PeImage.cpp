#include "PeImage.h"

#include <algorithm>

#include "ByteWriter.h"
#include "StampError.h"
#include "StampLimits.h"

namespace stamp {

namespace {

constexpr std::uint16_t pe32PlusMagic = 0x20B;
constexpr std::size_t sectionHeaderSize = 40;
constexpr std::size_t directoryOffset = 112;  // in the PE32+ optional header
constexpr std::size_t exportDirectory = 0;
constexpr std::size_t resourceDirectory = 2;
constexpr std::size_t certificateDirectory = 4;
constexpr std::size_t relocationDirectory = 5;
constexpr std::size_t debugDirectory = 6;
constexpr std::size_t debugEntrySize = 28;
constexpr std::uint32_t initializedDataFlag = 0x40;  // IMAGE_SCN_CNT_INITIALIZED_DATA
constexpr std::uint16_t relocationDir64 = 10;        // IMAGE_REL_BASED_DIR64
constexpr std::uint16_t relocationAbsolute = 0;      // padding entry

constexpr std::uint64_t maxAddress = 0xFFFFFFFFu;

[[noreturn]] void notPe(const std::string& why) { throw StampError("not a PE image: " + why); }
[[noreturn]] void notMovable(const std::string& why) { throw StampError("not a halyard launcher: " + why); }

bool isPowerOfTwo(std::uint32_t value) { return value && !(value & (value - 1)); }

// [start, start + size) and [otherStart, otherEnd) share an address; an
// empty range counts as its first address.
bool overlaps(std::uint64_t start, std::uint64_t size, std::uint64_t otherStart, std::uint64_t otherEnd) {
    return start < otherEnd && start + std::max<std::uint64_t>(size, 1) > otherStart;
}

// The first address after a section as loaded (a section without a
// virtual size takes its file data's size).
std::uint64_t memoryEnd(const PeImage::Section& s, std::uint32_t sectionAlignment) {
    return alignUp(std::uint64_t{s.virtualAddress} + (s.virtualSize ? s.virtualSize : s.rawSize), sectionAlignment);
}

// A header field after the move; throws when it no longer fits 32 bits.
std::uint32_t field32(std::int64_t value) {
    if (value < 0 || static_cast<std::uint64_t>(value) > maxAddress) {
        throw StampError("the resources do not fit the image");
    }
    return static_cast<std::uint32_t>(value);
}

} // namespace

PeImage PeImage::parse(Bytes bytes) {
    PeImage image(std::move(bytes));
    const ByteReader in(image.file, "PE image");
    if (image.file.size() < 64 || in.u16(0) != 0x5A4D) {
        notPe("no MZ header");
    }
    image.coffHeader = in.u32(0x3C) + std::size_t{4};
    if (image.coffHeader + 20 > image.file.size() || in.u32(image.coffHeader - 4) != 0x4550) {
        notPe("no PE signature");
    }
    image.machineType = in.u16(image.coffHeader);
    const std::size_t sectionCount = in.u16(image.coffHeader + 2);
    const std::size_t optionalSize = in.u16(image.coffHeader + 16);
    image.optionalHeader = image.coffHeader + 20;
    if (optionalSize < directoryOffset || image.optionalHeader + optionalSize > image.file.size()) {
        notPe("the optional header is missing or truncated");
    }
    if (in.u16(image.optionalHeader) != pe32PlusMagic) {
        notPe("not a 64-bit (PE32+) image");
    }
    image.directoryCount = in.u32(image.optionalHeader + 108);
    if (image.directoryCount > (optionalSize - directoryOffset) / 8) {
        notPe("more data directories than the optional header holds");
    }
    const std::uint32_t sectionAlignment = in.u32(image.optionalHeader + 32);
    const std::uint32_t fileAlignment = in.u32(image.optionalHeader + 36);
    if (!isPowerOfTwo(fileAlignment) || fileAlignment < 512 || fileAlignment > 0x10000 ||
        !isPowerOfTwo(sectionAlignment) || sectionAlignment < fileAlignment) {
        notPe("bad section or file alignment");
    }
    const std::size_t table = image.optionalHeader + optionalSize;
    in.require(table, sectionCount * sectionHeaderSize);
    for (std::size_t i = 0; i < sectionCount; ++i) {
        const std::size_t at = table + i * sectionHeaderSize;
        Section section;
        for (std::size_t k = 0; k < 8 && image.file[at + k]; ++k) {
            section.name += static_cast<char>(image.file[at + k]);
        }
        section.virtualSize = in.u32(at + 8);
        section.virtualAddress = in.u32(at + 12);
        section.rawSize = in.u32(at + 16);
        section.rawPointer = in.u32(at + 20);
        section.characteristics = in.u32(at + 36);
        section.headerOffset = at;
        if (section.rawSize && (section.rawPointer > image.file.size() ||
                                section.rawSize > image.file.size() - section.rawPointer)) {
            notPe("section " + section.name + " lies outside the file");
        }
        if (i && section.virtualAddress < image.sectionList.back().virtualAddress) {
            notPe("the sections are not in address order");
        }
        if (memoryEnd(section, sectionAlignment) > maxAddress) {
            notPe("section " + section.name + " lies beyond 4 GiB");
        }
        if (i && section.virtualAddress < memoryEnd(image.sectionList.back(), sectionAlignment)) {
            notPe("sections " + image.sectionList.back().name + " and " + section.name + " overlap in memory");
        }
        image.sectionList.push_back(section);
    }
    image.checkFileLayout(table + sectionCount * sectionHeaderSize);
    return image;
}

void PeImage::checkFileLayout(std::size_t headersEnd) const {
    // The writer copies the sections' file data as it lies and rewrites the
    // headers: data inside the headers, or out of table order, or shared
    // between sections, would not come out as it was.
    const Section* previous = nullptr;
    for (const Section& s : sectionList) {
        if (!s.rawSize) {
            continue;
        }
        if (s.rawPointer < headersEnd) {
            notMovable("the file data of section " + s.name + " overlaps the headers");
        }
        if (previous && s.rawPointer < previous->rawPointer) {
            notMovable("section " + s.name + " is stored before section " + previous->name);
        }
        if (previous && s.rawPointer < std::uint64_t{previous->rawPointer} + previous->rawSize) {
            notMovable("the file data of sections " + previous->name + " and " + s.name + " overlap");
        }
        previous = &s;
    }
}

std::uint32_t PeImage::directoryRva(std::size_t index) const {
    return index < directoryCount ? ByteReader(file, "PE image").u32(optionalHeader + directoryOffset + index * 8) : 0;
}

std::uint32_t PeImage::directorySize(std::size_t index) const {
    return index < directoryCount ? ByteReader(file, "PE image").u32(optionalHeader + directoryOffset + index * 8 + 4) : 0;
}

bool PeImage::isSigned() const {
    return directoryRva(certificateDirectory) != 0 || directorySize(certificateDirectory) != 0;
}

std::optional<std::size_t> PeImage::findOffset(std::uint32_t rva, std::size_t size) const {
    for (const Section& s : sectionList) {
        const std::uint64_t end = std::uint64_t{s.virtualAddress} + std::min(s.virtualSize, s.rawSize);
        if (rva >= s.virtualAddress && rva + std::uint64_t{size} <= end) {
            return s.rawPointer + (rva - s.virtualAddress);
        }
    }
    return std::nullopt;
}

std::size_t PeImage::offsetOf(std::uint32_t rva, std::size_t size, const std::string& what) const {
    if (const auto offset = findOffset(rva, size)) {
        return *offset;
    }
    throw StampError("not a PE image: " + what + " lies outside the sections");
}

bool PeImage::exports(const std::string& function) const {
    if (directorySize(exportDirectory) < 40) {
        return false;
    }
    const ByteReader in(file, "export directory");
    const std::size_t directory = offsetOf(directoryRva(exportDirectory), 40, "the export directory");
    const std::uint32_t names = in.u32(directory + 24);
    const std::uint32_t nameTable = in.u32(directory + 32);
    if (names > file.size() / 4) {
        return false;
    }
    const std::size_t table = offsetOf(nameTable, std::size_t{names} * 4, "the export name table");
    for (std::uint32_t i = 0; i < names; ++i) {
        const std::size_t name = offsetOf(in.u32(table + i * 4), function.size() + 1, "an export name");
        if (std::equal(function.begin(), function.end(), file.begin() + name) &&
            file[name + function.size()] == 0) {
            return true;
        }
    }
    return false;
}

std::size_t PeImage::resourceIndex() const {
    const std::uint32_t rva = directoryRva(resourceDirectory);
    for (std::size_t i = 0; i < sectionList.size(); ++i) {
        if (rva != 0 && sectionList[i].virtualAddress == rva) {
            return i;
        }
    }
    throw StampError("not a halyard launcher: no resource section");
}

const PeImage::Section& PeImage::resourceSection() const { return sectionList[resourceIndex()]; }

Bytes PeImage::resourceBytes() const {
    const Section& s = resourceSection();
    const std::uint32_t size = std::min({s.virtualSize, s.rawSize, directorySize(resourceDirectory)});
    return ByteReader(file, "resource section").slice(s.rawPointer, size);
}

std::uint32_t PeImage::Shift::address(std::uint32_t rva) const {
    return moves(rva) ? field32(rva + byAddress) : rva;
}

std::uint32_t PeImage::Shift::offset(std::uint32_t fileOffset) const {
    return fileOffset >= oldFileEnd ? field32(fileOffset + byOffset) : fileOffset;
}

void PeImage::checkMovable(const Shift& shift) const {
    const std::size_t index = resourceIndex();
    const Section& rsrc = sectionList[index];
    for (std::size_t i = index + 1; i < sectionList.size(); ++i) {
        const Section& s = sectionList[i];
        if (s.virtualAddress < shift.oldEnd || (s.rawSize && s.rawPointer < shift.oldFileEnd)) {
            notMovable("section " + s.name + " overlaps the resource section");
        }
    }
    // The resource section is made anew: nothing else may lie in it. Only
    // tables whose contents hold no addresses of their own may move: the
    // base relocations and the debug directory.
    for (std::size_t d = 0; d < directoryCount; ++d) {
        const std::uint32_t rva = directoryRva(d);
        if (!rva || d == resourceDirectory || d == certificateDirectory) {
            continue;
        }
        if (overlaps(rva, directorySize(d), rsrc.virtualAddress, shift.oldEnd)) {
            notMovable("data directory " + std::to_string(d) + " lies in the resource section");
        }
        if (shift.moves(rva) && d != relocationDirectory && d != debugDirectory) {
            notMovable("data directory " + std::to_string(d) + " lies after the resource section");
        }
    }
    const std::uint32_t symbols = ByteReader(file, "PE image").u32(coffHeader + 8);
    if (symbols && symbols >= rsrc.rawPointer && symbols < shift.oldFileEnd) {
        notMovable("the symbol table lies in the resource section");
    }
}

Bytes PeImage::withResources(const Bytes& contents) const {
    const ByteReader in(file, "PE image");
    const std::size_t index = resourceIndex();
    const Section& rsrc = sectionList[index];
    const std::uint32_t sectionAlignment = in.u32(optionalHeader + 32);
    const std::uint32_t fileAlignment = in.u32(optionalHeader + 36);

    // What moves: everything after the old section, in memory and in the file.
    const std::uint64_t newEnd = alignUp(std::uint64_t{rsrc.virtualAddress} + contents.size(), sectionAlignment);
    const std::uint64_t newRaw = alignUp(contents.size(), fileAlignment);
    Shift shift;
    shift.oldEnd = alignUp(std::uint64_t{rsrc.virtualAddress} + rsrc.virtualSize, sectionAlignment);
    shift.oldFileEnd = std::uint64_t{rsrc.rawPointer} + rsrc.rawSize;
    shift.byAddress = static_cast<std::int64_t>(newEnd) - static_cast<std::int64_t>(shift.oldEnd);
    shift.byOffset = static_cast<std::int64_t>(newRaw) - static_cast<std::int64_t>(rsrc.rawSize);
    checkMovable(shift);
    const auto rest = std::min<std::uint64_t>(shift.oldFileEnd, file.size());
    const std::uint64_t outSize = rsrc.rawPointer + newRaw + (file.size() - rest);
    if (newEnd > maxAddress || outSize > maxAddress) {
        throw StampError("the resources do not fit the image");
    }
    if (outSize > limits::outputBytes) {
        throw StampError("the stamped launcher would be larger than " +
                         std::to_string(limits::outputBytes / limits::mebibyte) + " MiB");
    }
    // Every address the new layout needs, before anything is written.
    std::uint64_t imageEnd = newEnd;
    for (std::size_t i = index + 1; i < sectionList.size(); ++i) {
        const Section& s = sectionList[i];
        imageEnd = alignUp(std::uint64_t{shift.address(s.virtualAddress)} + s.virtualSize, sectionAlignment);
    }
    const std::uint32_t sizeOfImage = field32(static_cast<std::int64_t>(imageEnd));
    const std::uint32_t initializedData =
        (rsrc.characteristics & initializedDataFlag)
            ? field32(std::int64_t{in.u32(optionalHeader + 8)} + shift.byOffset)
            : in.u32(optionalHeader + 8);

    Bytes out(file.begin(), file.begin() + rsrc.rawPointer);
    out.reserve(static_cast<std::size_t>(outSize));
    out.insert(out.end(), contents.begin(), contents.end());
    out.resize(static_cast<std::size_t>(rsrc.rawPointer + newRaw), 0);
    out.insert(out.end(), file.begin() + static_cast<std::ptrdiff_t>(rest), file.end());

    // The section table.
    put32(out, rsrc.headerOffset + 8, static_cast<std::uint32_t>(contents.size()));
    put32(out, rsrc.headerOffset + 16, static_cast<std::uint32_t>(newRaw));
    for (std::size_t i = index + 1; i < sectionList.size(); ++i) {
        const Section& s = sectionList[i];
        put32(out, s.headerOffset + 12, shift.address(s.virtualAddress));
        if (s.rawSize) {
            put32(out, s.headerOffset + 20, shift.offset(s.rawPointer));
        }
    }

    // The headers that sum up the sections: the COFF symbol table (its
    // string table holds the long section names) follows the sections.
    const std::uint32_t symbols = in.u32(coffHeader + 8);
    if (symbols) {
        put32(out, coffHeader + 8, shift.offset(symbols));
    }
    put32(out, optionalHeader + 8, initializedData);
    put32(out, optionalHeader + 56, sizeOfImage);
    const std::size_t directories = optionalHeader + directoryOffset;
    put32(out, directories + resourceDirectory * 8 + 4, static_cast<std::uint32_t>(contents.size()));
    for (const std::size_t d : {relocationDirectory, debugDirectory}) {
        if (d < directoryCount) {
            put32(out, directories + d * 8, shift.address(directoryRva(d)));
        }
    }
    moveDebugEntries(out, shift, rsrc);
    moveRelocations(out, shift, rsrc);

    put32(out, checksumOffset(), checksum(out, checksumOffset()));
    return out;
}

void PeImage::moveDebugEntries(Bytes& out, const Shift& shift, const Section& rsrc) const {
    // Each entry names its data by address and by file offset.
    if (!directorySize(debugDirectory)) {
        return;
    }
    const ByteReader in(file, "debug directory");
    const std::size_t count = directorySize(debugDirectory) / debugEntrySize;
    const std::size_t at = offsetOf(directoryRva(debugDirectory), count * debugEntrySize, "the debug directory");
    const std::size_t outAt = shift.offset(static_cast<std::uint32_t>(at));
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t entry = i * debugEntrySize;
        const std::uint32_t size = in.u32(at + entry + 16);
        const std::uint32_t rva = in.u32(at + entry + 20);
        const std::uint32_t pointer = in.u32(at + entry + 24);
        if ((rva && overlaps(rva, size, rsrc.virtualAddress, shift.oldEnd)) ||
            (pointer && overlaps(pointer, size, rsrc.rawPointer, shift.oldFileEnd))) {
            notMovable("debug data lies in the resource section");
        }
        if (rva) {
            put32(out, outAt + entry + 20, shift.address(rva));
        }
        if (pointer) {
            put32(out, outAt + entry + 24, shift.offset(pointer));
        }
    }
}

void PeImage::moveRelocations(Bytes& out, const Shift& shift, const Section& rsrc) const {
    // The blocks of pages that moved follow them. A pointer into the
    // resources or into the moved sections would have to change as well,
    // which the tool does not do: such an image is refused.
    const std::uint32_t size = directorySize(relocationDirectory);
    if (!size) {
        return;
    }
    const ByteReader in(file, "base relocations");
    const std::size_t at = offsetOf(directoryRva(relocationDirectory), size, "the base relocations");
    const std::size_t outAt = shift.offset(static_cast<std::uint32_t>(at));
    const std::uint64_t imageBase = in.u64(optionalHeader + 24);
    for (std::size_t block = 0; block + 8 <= size;) {
        const std::uint32_t page = in.u32(at + block);
        const std::uint32_t blockSize = in.u32(at + block + 4);
        if (blockSize < 8 || blockSize > size - block) {
            throw StampError("not a PE image: a damaged base relocation block");
        }
        for (std::size_t e = 8; e + 2 <= blockSize; e += 2) {
            const std::uint16_t entry = in.u16(at + block + e);
            const std::uint16_t type = entry >> 12;
            if (type == relocationAbsolute) {
                continue;
            }
            if (type != relocationDir64) {
                throw StampError("not a halyard launcher: base relocation of type " + std::to_string(type));
            }
            const std::uint64_t where = std::uint64_t{page} + (entry & 0xFFF);
            if (overlaps(where, 8, rsrc.virtualAddress, shift.oldEnd)) {
                notMovable("a base relocation in the resource section");
            }
            // A pointer in zero-filled memory is zero until relocated.
            const auto offset = where <= maxAddress ? findOffset(static_cast<std::uint32_t>(where), 8) : std::nullopt;
            const std::uint64_t value = offset ? in.u64(*offset) : 0;
            if (value >= imageBase && value - imageBase >= rsrc.virtualAddress) {
                if (!shift.moves(value - imageBase)) {
                    notMovable("a pointer into the resource section");
                }
                notMovable("a pointer into the sections after the resources");
            }
        }
        if (shift.moves(page)) {
            put32(out, outAt + block, shift.address(page));
        }
        block += blockSize;
    }
}

std::uint32_t PeImage::checksum(const Bytes& file, std::size_t checksumOffset) {
    // The 16-bit one's-complement style sum of the file with the checksum
    // field taken as zero, folded, plus the file's length.
    std::uint64_t sum = 0;
    for (std::size_t i = 0; i < file.size(); i += 2) {
        std::uint32_t word = file[i];
        if (i + 1 < file.size()) {
            word |= std::uint32_t{file[i + 1]} << 8;
        }
        if (i >= checksumOffset && i < checksumOffset + 4) {
            word = 0;
        }
        sum += word;
        sum = (sum & 0xFFFF) + (sum >> 16);
    }
    sum = (sum & 0xFFFF) + (sum >> 16);
    return static_cast<std::uint32_t>((sum & 0xFFFF) + file.size());
}

} // namespace stamp
