/*
 * Turns one PNG or .ico into square RGBA images keyed by size, and writes them back out as a
 * Windows icon or as single PNGs. fromFile tells the format by its first bytes, decodes it and
 * refuses a picture that is too small; for an icon, iconImages picks one image per size. ico and
 * png then both draw on at, which takes the exact size or scales the largest image.
 * decodeIconBitmap and encodeIconBitmap are two directions of one layout, rows from the bottom
 * with the mask after the colours, so a change to one usually concerns the other.
 */
#include "IconSet.h"

#include <algorithm>
#include <initializer_list>

#include "ByteWriter.h"
#include "FileIo.h"
#include "IconFile.h"
#include "PackError.h"
#include "StampError.h"
#include "StampLimits.h"

namespace pack {

namespace {

constexpr int channels = 4;
constexpr std::uint32_t bitmapHeaderSize = 40;   // BITMAPINFOHEADER

bool startsWith(const Bytes& data, std::initializer_list<std::uint8_t> prefix) {
    return data.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), data.begin());
}

bool isPng(const Bytes& data) { return startsWith(data, {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'}); }
// A reserved word of 0, then type 1 in little-endian order; a cursor file has type 2 and does not
// match.
bool isIco(const Bytes& data) { return startsWith(data, {0, 0, 1, 0}); }

// Rows are padded to whole 32-bit words: 17 pixels of 24 bits are 408 bits, and 439 / 32 gives 13
// words, or 52 bytes.
std::size_t rowBytes(std::size_t pixels, std::size_t bitsPerPixel) { return (pixels * bitsPerPixel + 31) / 32 * 4; }

// An icon's bitmap: the header, a palette for 8 bits or fewer, the colour
// rows from the bottom and then the AND mask's rows (1 = transparent).
// IconFile has checked that every row is there.
PixelImage decodeIconBitmap(const Bytes& dib) {
    const stamp::ByteReader in(dib, "icon bitmap");
    PixelImage image;
    image.width = static_cast<int>(in.u32(4));
    // The header's height counts colour and mask rows together, so a 32-pixel icon says 64.
    image.height = static_cast<int>(in.u32(8)) / 2;
    const unsigned bits = in.u16(14);
    const std::uint32_t colours = in.u32(32);
    // A colour count of 0 means the full palette: 4 bits give 16 entries of 4 bytes, and the
    // pixels begin at 40 + 64 = 104.
    const std::size_t paletteSize = colours ? colours : (bits <= 8 ? 1u << bits : 0u);
    const std::size_t pixelsAt = bitmapHeaderSize + paletteSize * 4;
    const std::size_t colourRow = rowBytes(std::size_t(image.width), bits);
    const std::size_t maskAt = pixelsAt + colourRow * std::size_t(image.height);
    const std::size_t maskRow = rowBytes(std::size_t(image.width), 1);
    image.rgba.resize(std::size_t(image.width) * std::size_t(image.height) * channels);

    bool anyAlpha = false;
    for (int y = 0; y < image.height; ++y) {
        // The last stored row is the top one, so y = 0 reads row height - 1.
        const std::size_t row = pixelsAt + colourRow * std::size_t(image.height - 1 - y);
        for (int x = 0; x < image.width; ++x) {
            std::uint8_t* out = &image.rgba[(std::size_t(y) * std::size_t(image.width) + std::size_t(x)) * channels];
            std::uint8_t b = 0, g = 0, r = 0, a = 255;
            if (bits == 32 || bits == 24) {
                const std::size_t at = row + std::size_t(x) * (bits / 8);
                b = in.u8(at);
                g = in.u8(at + 1);
                r = in.u8(at + 2);
                if (bits == 32) {
                    a = in.u8(at + 3);
                    // One alpha byte other than 0 anywhere makes the alpha channel count;
                    // otherwise the mask pass below overwrites it.
                    anyAlpha = anyAlpha || a != 0;
                }
            } else if (bits == 16) {
                // 5 bits each of red, green and blue.
                const unsigned v = in.u16(row + std::size_t(x) * 2);
                // Scaling by 255 / 31 maps 31 to 255 and 16 to 131, where a plain shift by 3 would
                // leave full white at 248.
                r = static_cast<std::uint8_t>(((v >> 10) & 31) * 255 / 31);
                g = static_cast<std::uint8_t>(((v >> 5) & 31) * 255 / 31);
                b = static_cast<std::uint8_t>((v & 31) * 255 / 31);
            } else {
                const std::size_t bit = std::size_t(x) * bits;
                // The leftmost pixel sits in the highest bits: with 4 bits per pixel, x = 0 shifts
                // by 4 and x = 1 by 0.
                const unsigned shift = 8 - bits - bit % 8;
                const unsigned index = (in.u8(row + bit / 8) >> shift) & ((1u << bits) - 1);
                // An index past a short palette leaves the pixel black instead of reading colour
                // rows as palette entries.
                if (index < paletteSize) {
                    const std::size_t entry = bitmapHeaderSize + index * 4;
                    b = in.u8(entry);
                    g = in.u8(entry + 1);
                    r = in.u8(entry + 2);
                }
            }
            out[0] = r;
            out[1] = g;
            out[2] = b;
            out[3] = a;
        }
    }
    // Without alpha (or a 32-bit bitmap whose alpha is all 0, as older
    // icons have it), the mask says which pixels show.
    if (bits != 32 || !anyAlpha) {
        for (int y = 0; y < image.height; ++y) {
            const std::size_t row = maskAt + maskRow * std::size_t(image.height - 1 - y);
            for (int x = 0; x < image.width; ++x) {
                const bool transparent = (in.u8(row + std::size_t(x) / 8) >> (7 - x % 8)) & 1;
                image.rgba[(std::size_t(y) * std::size_t(image.width) + std::size_t(x)) * channels + 3] =
                    transparent ? 0 : 255;
            }
        }
    }
    return image;
}

// A 32-bit bitmap of the pixels with its AND mask, as an icon file holds it.
Bytes encodeIconBitmap(const PixelImage& image) {
    const auto width = std::size_t(image.width);
    const auto height = std::size_t(image.height);
    const std::size_t maskRow = rowBytes(width, 1);
    // A 16-pixel image takes 1024 colour bytes and 16 mask rows of 4 bytes, 1088 in all.
    const std::size_t pixelBytes = width * height * 4 + maskRow * height;
    stamp::ByteWriter out;
    out.u32(bitmapHeaderSize);
    out.u32(static_cast<std::uint32_t>(width));
    out.u32(static_cast<std::uint32_t>(height * 2));   // the colour rows and the mask rows
    out.u16(1);                                         // planes
    out.u16(32);                                        // bits per pixel
    out.u32(0);                                         // BI_RGB
    out.u32(static_cast<std::uint32_t>(pixelBytes));
    out.u32(0);                                         // pixels per metre, x and y
    out.u32(0);
    out.u32(0);                                         // colours used, important
    out.u32(0);
    Bytes bytes = out.take();
    bytes.reserve(bytes.size() + pixelBytes);
    for (std::size_t y = height; y-- > 0;) {
        for (std::size_t x = 0; x < width; ++x) {
            const std::uint8_t* p = &image.rgba[(y * width + x) * channels];
            bytes.insert(bytes.end(), {p[2], p[1], p[0], p[3]});
        }
    }
    for (std::size_t y = height; y-- > 0;) {
        Bytes row(maskRow, 0);
        for (std::size_t x = 0; x < width; ++x) {
            // Only fully transparent pixels are masked; partial alpha lives in the colour data
            // alone. For x = 10 this sets bit 0x20 of byte 1.
            if (image.rgba[(y * width + x) * channels + 3] == 0) {
                row[x / 8] |= static_cast<std::uint8_t>(0x80u >> (x % 8));
            }
        }
        bytes.insert(bytes.end(), row.begin(), row.end());
    }
    return bytes;
}

std::map<int, PixelImage> iconImages(const Bytes& file, const std::string& name) {
    stamp::IconFile icon;
    try {
        // Parser errors become PackError here, with the icon's name in front.
        icon = stamp::IconFile::parse(file);
    } catch (const stamp::StampError& e) {
        throw PackError(name + ": " + e.what());
    }
    std::map<int, PixelImage> images;
    std::map<int, int> depths;
    int index = 0;
    for (const stamp::IconImage& entry : icon.images()) {
        const std::string which = name + ": image " + std::to_string(++index);
        const bool png = entry.isPng();
        PixelImage image = png ? PixelImage::fromPng(entry.data.data(), entry.data.size(), 256, which)
                               : decodeIconBitmap(entry.data);
        // An oblong image is passed over, not refused, since others in the file may still serve;
        // only a file left with none fails below.
        if (image.width != image.height) {
            continue;
        }
        // Of two images of one size, the deeper one.
        const int depth = png ? 32 : stamp::ByteReader(entry.data, which).u16(14);
        auto known = depths.find(image.width);
        // On equal depth the first image stays. A PNG counts as 32 bits, so it replaces an earlier
        // 24-bit bitmap of its size but not an earlier 32-bit one.
        if (known != depths.end() && known->second >= depth) {
            continue;
        }
        depths[image.width] = depth;
        images[image.width] = std::move(image);
    }
    if (images.empty()) {
        throw PackError(name + ": holds no square image");
    }
    return images;
}

} // namespace

const std::vector<int>& IconSet::icoSizes() {
    static const std::vector<int> sizes{16, 20, 24, 32, 40, 48, 64, 256};
    return sizes;
}

const std::vector<int>& IconSet::hicolorSizes() {
    static const std::vector<int> sizes{16, 24, 32, 48, 64, 128, 256};
    return sizes;
}

IconSet IconSet::fromFile(const std::filesystem::path& file) {
    const std::string name = stamp::shown(file);
    Bytes bytes;
    try {
        bytes = stamp::readFile(file, stamp::limits::iconFileBytes);
    } catch (const stamp::StampError& e) {
        throw PackError(std::string("icon: ") + e.what());
    }
    std::map<int, PixelImage> given;
    if (isPng(bytes)) {
        PixelImage image = PixelImage::fromPng(bytes.data(), bytes.size(), largestSource, name);
        if (image.width != image.height) {
            throw PackError(name + ": the icon is " + std::to_string(image.width) + "x" +
                            std::to_string(image.height) + " pixels, not square");
        }
        given.emplace(image.width, std::move(image));
    } else if (isIco(bytes)) {
        given = iconImages(bytes, name);
    } else {
        throw PackError(name + ": not a PNG or .ico image");
    }
    // Neither branch leaves the map empty, and it is ordered by size, so the last entry is the
    // largest. The method at relies on both.
    const int largest = given.rbegin()->first;
    if (largest < smallestSource) {
        throw PackError(name + ": the icon is " + std::to_string(largest) + "x" + std::to_string(largest) +
                        " pixels, smaller than " + std::to_string(smallestSource) + "x" +
                        std::to_string(smallestSource) + " (256x256 or more is best)");
    }
    return IconSet(std::move(given));
}

PixelImage IconSet::at(int size) const {
    const auto exact = given.find(size);
    if (exact != given.end()) {
        return exact->second;
    }
    // Scaling starts from the largest image even when a nearer size exists, and may enlarge: with
    // 16 and 48 given, 32 and 256 are both made from 48.
    return given.rbegin()->second.resized(size);
}

Bytes IconSet::ico() const {
    const std::vector<int>& sizes = icoSizes();
    std::vector<Bytes> images;
    for (int size : sizes) {
        // As a bitmap the 256 image would take over 270,000 bytes; a PNG stream is usually far
        // smaller.
        images.push_back(size == 256 ? at(size).png() : encodeIconBitmap(at(size)));
    }
    stamp::ByteWriter out;
    out.u16(0);
    out.u16(1);   // an icon, not a cursor
    out.u16(static_cast<std::uint16_t>(sizes.size()));
    // Image data begins after the 6-byte header and 16 bytes per entry, at 134 for eight sizes.
    // The 16-pixel bitmap has 40 + 1088 = 1128 bytes, so the next image starts at 1262.
    std::size_t offset = 6 + 16 * sizes.size();
    for (std::size_t i = 0; i < sizes.size(); ++i) {
        out.u8(static_cast<std::uint8_t>(sizes[i] == 256 ? 0 : sizes[i]));   // 0 means 256
        out.u8(static_cast<std::uint8_t>(sizes[i] == 256 ? 0 : sizes[i]));
        out.u8(0);   // no palette
        out.u8(0);
        out.u16(1);   // planes
        out.u16(32);  // bits per pixel
        out.u32(static_cast<std::uint32_t>(images[i].size()));
        out.u32(static_cast<std::uint32_t>(offset));
        offset += images[i].size();
    }
    Bytes file = out.take();
    // The data must follow in the order of the entries, or the offsets written above would point
    // at the wrong images.
    for (const Bytes& image : images) {
        file.insert(file.end(), image.begin(), image.end());
    }
    return file;
}

Bytes IconSet::png(int size) const {
    // The range is tested before any scaling, so a wrong size is refused without building an
    // image.
    if (size < 1 || size > 1024) {
        throw PackError("an icon of " + std::to_string(size) + " pixels was asked for (1 to 1024)");
    }
    return at(size).png();
}

} // namespace pack
