#include "IconFile.h"

#include <string>

namespace stamp {

namespace {

constexpr std::size_t headerSize = 6;
constexpr std::size_t entrySize = 16;
constexpr std::uint32_t dibHeaderSize = 40;  // BITMAPINFOHEADER
const std::uint8_t pngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

bool startsWithPng(const Bytes& data) {
    if (data.size() < sizeof pngSignature) {
        return false;
    }
    for (std::size_t i = 0; i < sizeof pngSignature; ++i) {
        if (data[i] != pngSignature[i]) {
            return false;
        }
    }
    return true;
}

} // namespace

bool IconImage::isPng() const { return startsWithPng(data); }

IconFile IconFile::parse(const Bytes& file) {
    const ByteReader in(file, "icon file");
    if (in.u16(0) != 0 || in.u16(2) != 1) {
        in.fail("not an .ico file (the header is not 0, 1)");
    }
    const std::size_t count = in.u16(4);
    if (count == 0) {
        in.fail("holds no image");
    }
    const std::size_t directoryEnd = headerSize + count * entrySize;
    if (directoryEnd > file.size()) {
        in.fail("its directory of " + std::to_string(count) + " entries is longer than the file");
    }
    IconFile icon;
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t entry = headerSize + i * entrySize;
        const std::string which = "image " + std::to_string(i + 1);
        IconImage image;
        image.width = in.u8(entry);
        image.height = in.u8(entry + 1);
        image.colorCount = in.u8(entry + 2);
        image.reserved = in.u8(entry + 3);
        image.planes = in.u16(entry + 4);
        image.bitCount = in.u16(entry + 6);
        const std::uint32_t size = in.u32(entry + 8);
        const std::uint32_t offset = in.u32(entry + 12);
        if (size == 0) {
            in.fail(which + " is empty");
        }
        if (offset < directoryEnd || offset > file.size() || size > file.size() - offset) {
            in.fail(which + " (" + std::to_string(size) + " bytes at offset " +
                    std::to_string(offset) + ") is not in the file after its directory");
        }
        image.data = in.slice(offset, size);
        if (!image.isPng()) {
            const ByteReader dib(image.data, "icon file: " + which);
            const std::uint32_t headerBytes = dib.u32(0);
            if (headerBytes < dibHeaderSize || headerBytes > image.data.size()) {
                in.fail(which + " is neither a PNG nor a bitmap");
            }
        }
        icon.entries.push_back(std::move(image));
    }
    return icon;
}

} // namespace stamp
