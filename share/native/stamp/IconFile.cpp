#include "IconFile.h"

#include <string>
#include <utility>

#include "IconImageCheck.h"
#include "StampLimits.h"

namespace stamp {

namespace {

constexpr std::size_t headerSize = 6;
constexpr std::size_t entrySize = 16;

} // namespace

bool IconImage::isPng() const { return startsWithPng(ByteReader(data, "icon image")); }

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
    if (count > limits::iconImages) {
        in.fail("holds " + std::to_string(count) + " images (at most " + std::to_string(limits::iconImages) + ")");
    }
    IconFile icon;
    std::vector<std::pair<std::size_t, std::size_t>> ranges;
    std::uint64_t total = 0;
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
        const ImageSize pixels = checkIconImage(ByteReader(file.data() + offset, size, "icon file"), which);
        if ((image.width && image.width != pixels.width) || (image.height && image.height != pixels.height)) {
            in.fail(which + " is " + pixels.text() + " pixels but its entry says " +
                    ImageSize{image.width ? image.width : 256, image.height ? image.height : 256}.text());
        }
        icon.entries.push_back(std::move(image));
        ranges.emplace_back(offset, size);
        total += size;
    }
    // Every entry may name the same bytes: their sum bounds what is copied.
    if (total > limits::iconImageBytes) {
        in.fail("its images hold more than " + std::to_string(limits::iconImageBytes / limits::mebibyte) + " MiB");
    }
    for (std::size_t i = 0; i < count; ++i) {
        icon.entries[i].data = in.slice(ranges[i].first, ranges[i].second);
    }
    return icon;
}

} // namespace stamp
