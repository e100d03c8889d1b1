#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "ByteReader.h"

namespace stamp {

// A 64-bit PE image (PE32+) read from a file: its headers, its sections
// and their bytes. Reading checks that every header and section the tool
// relies on lies inside the file.
class PeImage {
public:
    struct Section {
        std::string name;
        std::uint32_t virtualSize = 0;
        std::uint32_t virtualAddress = 0;
        std::uint32_t rawSize = 0;
        std::uint32_t rawPointer = 0;
        std::uint32_t characteristics = 0;
        std::size_t headerOffset = 0;
    };

    static constexpr std::uint16_t machineAmd64 = 0x8664;
    static constexpr std::uint16_t machineArm64 = 0xAA64;

    // Throws StampError when the file is not a 64-bit PE image.
    static PeImage parse(Bytes file);

    std::uint16_t machine() const { return machineType; }
    // An Authenticode signature (a certificate table) is attached.
    bool isSigned() const;
    // The export directory names this function.
    bool exports(const std::string& function) const;
    // The section the resource directory starts, and its bytes.
    const Section& resourceSection() const;
    Bytes resourceBytes() const;

    // A new file with the resource section replaced by contents (laid out
    // for the section's address). The sections after it move up or down
    // unchanged, and every header, data directory, debug directory and
    // base relocation that points into them follows; the checksum is
    // computed again.
    Bytes withResources(const Bytes& contents) const;

    // The PE checksum of a file whose checksum field is at checksumOffset.
    static std::uint32_t checksum(const Bytes& file, std::size_t checksumOffset);
    std::size_t checksumOffset() const { return optionalHeader + 64; }

    const Bytes& bytes() const { return file; }
    const std::vector<Section>& sections() const { return sectionList; }
    std::uint32_t directoryRva(std::size_t index) const;
    std::uint32_t directorySize(std::size_t index) const;

private:
    // How the sections after the resource section move.
    struct Shift {
        std::uint64_t oldEnd = 0;      // the first address after the old section
        std::uint64_t oldFileEnd = 0;  // the first file offset after it
        std::int64_t byAddress = 0;
        std::int64_t byOffset = 0;

        bool moves(std::uint64_t rva) const { return rva >= oldEnd; }
        // Where an address or a file offset goes; throws StampError when
        // that is beyond 4 GiB.
        std::uint32_t address(std::uint32_t rva) const;
        std::uint32_t offset(std::uint32_t fileOffset) const;
    };

    explicit PeImage(Bytes file) : file(std::move(file)) {}
    // Throws unless the sections' file data follow the headers, in table
    // order, each in a range of its own.
    void checkFileLayout(std::size_t headersEnd) const;
    // Throws unless the writer can move the layout exactly: nothing but
    // the resources in their section, no other table after it than the
    // relocations and the debug directory.
    void checkMovable(const Shift& shift) const;
    void moveDebugEntries(Bytes& out, const Shift& shift, const Section& rsrc) const;
    void moveRelocations(Bytes& out, const Shift& shift, const Section& rsrc) const;
    // The file offset of an address inside a section's file data; throws
    // when the range [rva, rva + size) is not there.
    std::optional<std::size_t> findOffset(std::uint32_t rva, std::size_t size) const;
    std::size_t offsetOf(std::uint32_t rva, std::size_t size, const std::string& what) const;
    std::size_t resourceIndex() const;

    Bytes file;
    std::uint16_t machineType = 0;
    std::size_t coffHeader = 0;
    std::size_t optionalHeader = 0;
    std::uint32_t directoryCount = 0;
    std::vector<Section> sectionList;
};

} // namespace stamp
