#pragma once

#include <cstdint>
#include <vector>

#include "ByteReader.h"

namespace stamp {

// One image of an .ico file: its directory entry and its bytes (a DIB or
// a PNG stream).
struct IconImage {
    std::uint8_t width = 0;   // 0 means 256
    std::uint8_t height = 0;  // 0 means 256
    std::uint8_t colorCount = 0;
    std::uint8_t reserved = 0;
    std::uint16_t planes = 0;
    std::uint16_t bitCount = 0;
    Bytes data;

    bool isPng() const;
};

// The images of an .ico file, checked against the file: every count,
// offset and size must fit, and each image must be a PNG with a
// well-formed header or a complete uncompressed bitmap, 1 to 256 pixels
// wide and high, of the size its entry gives, within the limits of
// StampLimits.h.
class IconFile {
public:
    static IconFile parse(const Bytes& file);

    const std::vector<IconImage>& images() const { return entries; }

private:
    std::vector<IconImage> entries;
};

} // namespace stamp
