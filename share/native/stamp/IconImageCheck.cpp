#include "IconImageCheck.h"

#include <algorithm>
#include <array>

namespace stamp {

namespace {

const std::uint8_t pngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
constexpr std::size_t ihdrBodySize = 13;
constexpr std::size_t ihdrChunkEnd = 8 + 8 + ihdrBodySize + 4;  // after the signature: length, type, body, CRC
constexpr std::uint32_t dibHeaderSize = 40;                     // BITMAPINFOHEADER
constexpr std::uint32_t uncompressed = 0;                       // BI_RGB
constexpr std::int64_t largest = 256;

std::uint32_t bigEndian32(const ByteReader& in, std::size_t offset) {
    return static_cast<std::uint32_t>(in.u8(offset)) << 24 | static_cast<std::uint32_t>(in.u8(offset + 1)) << 16 |
           static_cast<std::uint32_t>(in.u8(offset + 2)) << 8 | in.u8(offset + 3);
}

std::uint32_t crc32(const ByteReader& in, std::size_t offset, std::size_t count) {
    static const std::array<std::uint32_t, 256> table = [] {
        std::array<std::uint32_t, 256> t{};
        for (std::uint32_t n = 0; n < 256; ++n) {
            std::uint32_t c = n;
            for (int k = 0; k < 8; ++k) {
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            }
            t[n] = c;
        }
        return t;
    }();
    std::uint32_t crc = 0xFFFFFFFFu;
    for (std::size_t i = 0; i < count; ++i) {
        crc = table[(crc ^ in.u8(offset + i)) & 0xFF] ^ (crc >> 8);
    }
    return crc ^ 0xFFFFFFFFu;
}

// The bit depths PNG allows for each colour type.
bool validPngDepth(std::uint8_t colourType, std::uint8_t depth) {
    switch (colourType) {
    case 0: return depth == 1 || depth == 2 || depth == 4 || depth == 8 || depth == 16;
    case 3: return depth == 1 || depth == 2 || depth == 4 || depth == 8;
    case 2:
    case 4:
    case 6: return depth == 8 || depth == 16;
    default: return false;
    }
}

void checkSize(const ByteReader& in, const std::string& which, ImageSize size) {
    if (size.width < 1 || size.width > largest || size.height < 1 || size.height > largest) {
        in.fail(which + " is " + size.text() + " pixels (icons are 1 to 256 pixels wide and high)");
    }
}

ImageSize checkPng(const ByteReader& in, const std::string& which) {
    const bool wellFormed = [&in] {
        if (in.size() < ihdrChunkEnd || bigEndian32(in, 8) != ihdrBodySize ||
            bigEndian32(in, 12) != 0x49484452u /* IHDR */) {
            return false;
        }
        const std::uint32_t width = bigEndian32(in, 16);
        const std::uint32_t height = bigEndian32(in, 20);
        return width >= 1 && width <= 0x7FFFFFFFu && height >= 1 && height <= 0x7FFFFFFFu &&
               validPngDepth(in.u8(25), in.u8(24)) && in.u8(26) == 0 && in.u8(27) == 0 && in.u8(28) <= 1 &&
               bigEndian32(in, 29) == crc32(in, 12, 4 + ihdrBodySize);
    }();
    if (!wellFormed) {
        in.fail(which + " is a PNG without a well-formed IHDR chunk");
    }
    const ImageSize size{bigEndian32(in, 16), bigEndian32(in, 20)};
    checkSize(in, which, size);
    return size;
}

ImageSize checkBitmap(const ByteReader& in, const std::string& which) {
    if (in.size() < dibHeaderSize || in.u32(0) != dibHeaderSize) {
        in.fail(which + " is neither a PNG nor a bitmap");
    }
    const auto width = static_cast<std::int32_t>(in.u32(4));
    const auto doubleHeight = static_cast<std::int32_t>(in.u32(8));
    const std::uint16_t planes = in.u16(12);
    const std::uint16_t bits = in.u16(14);
    const std::uint32_t colours = in.u32(32);
    if (planes != 1) {
        in.fail(which + " has " + std::to_string(planes) + " colour planes (not 1)");
    }
    const std::uint16_t allowedBits[] = {1, 4, 8, 16, 24, 32};
    if (std::find(std::begin(allowedBits), std::end(allowedBits), bits) == std::end(allowedBits)) {
        in.fail(which + " has " + std::to_string(bits) + " bits per pixel (not 1, 4, 8, 16, 24 or 32)");
    }
    if (in.u32(16) != uncompressed) {
        in.fail(which + " is a compressed bitmap");
    }
    // The bitmap holds the colour rows and then the mask rows.
    if (doubleHeight <= 0 || doubleHeight % 2) {
        in.fail(which + " has a bitmap height of " + std::to_string(doubleHeight) + ", not twice its height");
    }
    const ImageSize size{width, doubleHeight / 2};
    checkSize(in, which, size);
    if (colours > 256) {
        in.fail(which + " has a palette of " + std::to_string(colours) + " colours (at most 256)");
    }
    const std::uint64_t palette = colours ? colours : (bits <= 8 ? 1u << bits : 0u);
    const auto rowBytes = [](std::int64_t pixels, std::uint64_t bitsPerPixel) {
        return (static_cast<std::uint64_t>(pixels) * bitsPerPixel + 31) / 32 * 4;
    };
    const std::uint64_t needed = dibHeaderSize + palette * 4 +
                                 (rowBytes(size.width, bits) + rowBytes(size.width, 1)) *
                                     static_cast<std::uint64_t>(size.height);
    if (in.size() < needed) {
        in.fail(which + " is cut short (its bitmap needs " + std::to_string(needed) + " bytes, it has " +
                std::to_string(in.size()) + ")");
    }
    return size;
}

} // namespace

bool startsWithPng(const ByteReader& data) {
    return data.size() >= sizeof pngSignature &&
           std::equal(std::begin(pngSignature), std::end(pngSignature), data.begin());
}

ImageSize checkIconImage(const ByteReader& image, const std::string& which) {
    return startsWithPng(image) ? checkPng(image, which) : checkBitmap(image, which);
}

} // namespace stamp
