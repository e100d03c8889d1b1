// IconSet against the machine's own image tools: ImageMagick makes the
// input pictures and reads back what IconSet made, and the stamp library
// takes its .ico into the real launcher.
#include <algorithm>
#include <array>
#include <cstdio>
#include <functional>
#include <sstream>

#include <gtest/gtest.h>

#include "ByteWriter.h"
#include "FileIo.h"
#include "IconFile.h"
#include "IconSet.h"
#include "PackError.h"
#include "PackTestFiles.h"
#include "PeImage.h"
#include "ResourceTree.h"
#include "Stamper.h"

namespace {

using pack::IconSet;
using pack::PackError;
namespace fs = std::filesystem;

using Rgba = std::array<int, 4>;

// A red disc on a transparent square with a blue band along its top, made
// by ImageMagick.
fs::path makePicture(const PackScratch& scratch, const std::string& name, int width, int height) {
    const fs::path file = scratch.path(name);
    // The radius is two fifths of the shorter side, and ImageMagick takes a circle as its centre
    // and a point on its edge. For 300x300 that is centre 150,150 and edge point 150,30. The band
    // covers rows 0 to 60 and is drawn last, so it hides the top of the disc.
    const int r = std::min(width, height) * 2 / 5;
    std::ostringstream circle;
    circle << "circle " << width / 2 << "," << height / 2 << " " << width / 2 << "," << height / 2 - r;
    const std::string band = "rectangle 0,0 " + std::to_string(width - 1) + "," + std::to_string(height / 5);
    runTool({"convert", "-size", std::to_string(width) + "x" + std::to_string(height), "xc:none", "-fill",
             "red", "-draw", circle.str(), "-fill", "blue", "-draw", band, file.string()});
    return file;
}

fs::path writeFile(const PackScratch& scratch, const std::string& name, const pack::Bytes& bytes) {
    // The iterator pair carries the length, so zero bytes inside an image don't end the text
    // early.
    return scratch.write(name, std::string(bytes.begin(), bytes.end()));
}

// One pixel as ImageMagick reads it (0 to 255 each).
Rgba pixel(const std::string& image, int x, int y) {
    std::string format;
    for (const char* channel : {"r", "g", "b", "a"}) {
        // One fx term per channel, joined by commas: for x 8 and y 1 the first is
        // %[fx:round(255*p{8,1}.r)]. fx gives a channel as 0 to 1, hence the factor.
        format += std::string(format.empty() ? "" : ",") + "%[fx:round(255*p{" + std::to_string(x) + "," +
                  std::to_string(y) + "}." + channel + ")]";
    }
    const std::string text = runTool({"convert", image, "-format", format, "info:"});
    // A channel that sscanf can't fill stays -1, which no real pixel has, so unreadable output
    // fails a comparison instead of passing for 0.
    Rgba value{-1, -1, -1, -1};
    std::sscanf(text.c_str(), "%d,%d,%d,%d", &value[0], &value[1], &value[2], &value[3]);
    return value;
}

// "PNG 48x48" for each image of the file, as ImageMagick identifies it.
std::vector<std::string> identify(const fs::path& file) {
    std::istringstream lines(runTool({"identify", "-format", "%m %wx%h\n", file.string()}));
    std::vector<std::string> found;
    for (std::string line; std::getline(lines, line);) {
        found.push_back(line);
    }
    return found;
}

TEST(IconSetTest, PngBecomesAnIconThatTheStampLibraryAndImageMagickRead) {
    PackScratch scratch;
    const IconSet icons = IconSet::fromFile(makePicture(scratch, "app.png", 300, 300));
    const pack::Bytes ico = icons.ico();

    const stamp::IconFile parsed = stamp::IconFile::parse(ico);
    std::vector<int> sizes;
    for (const stamp::IconImage& image : parsed.images()) {
        // An .ico stores a width in one byte, where 0 stands for 256.
        sizes.push_back(image.width ? image.width : 256);
        // The 256 image is expected as a PNG, the smaller ones as plain bitmaps.
        EXPECT_EQ(image.isPng(), sizes.back() == 256) << sizes.back();
        EXPECT_EQ(image.bitCount, 32);
    }
    EXPECT_EQ(sizes, (std::vector<int>{16, 20, 24, 32, 40, 48, 64, 256}));

    // Another reader agrees, and sees the picture the right way up, at the
    // smallest size too: the band at the top, the disc in the middle, the
    // bottom corners clear.
    const fs::path file = writeFile(scratch, "app.ico", ico);
    // (ImageMagick names the format of each image: the 256 one is a PNG.)
    EXPECT_EQ(identify(file), (std::vector<std::string>{"ICO 16x16", "ICO 20x20", "ICO 24x24", "ICO 32x32",
                                                        "ICO 40x40", "ICO 48x48", "ICO 64x64", "PNG 256x256"}));
    for (int index : {0, 7}) {
        const std::string image = file.string() + "[" + std::to_string(index) + "]";
        // Image 0 is 16 wide and image 7 is 256, so middle is half of that and 2 * middle - 1 is
        // the last row, 15 or 255.
        const int middle = index == 0 ? 8 : 128;
        EXPECT_EQ(pixel(image, middle, middle), (Rgba{255, 0, 0, 255})) << image;
        EXPECT_EQ(pixel(image, middle, 1), (Rgba{0, 0, 255, 255})) << image;
        // Just the alpha is compared: the colour stored under a fully clear pixel doesn't show.
        EXPECT_EQ(pixel(image, 0, 2 * middle - 1)[3], 0) << image;
    }
}

TEST(IconSetTest, TheStampedLauncherTakesTheIcon) {
    const fs::path launcher = fs::path(HALYARD_SOURCE_DIR) / "dist/windows-x64/halyard.exe";
    if (!fs::exists(launcher)) {
        GTEST_SKIP() << launcher << " is not built (tools/build)";
    }
    PackScratch scratch;
    const stamp::IconFile icon =
        stamp::IconFile::parse(IconSet::fromFile(makePicture(scratch, "app.png", 512, 512)).ico());
    const pack::Bytes original = stamp::readFile(launcher, 64 << 20);
    const pack::Bytes stamped = stamp::Stamper::stamp(stamp::readFile(launcher, 64 << 20), &icon,
                                                      stamp::AppValues{}, stamp::LauncherValues{});
    // Read back from the stamped file: its icon resources are the images.
    const stamp::PeImage pe = stamp::PeImage::parse(stamped);
    // Resource entries in a PE file point to their data by addresses relative to the loaded image,
    // so the parser needs the section's virtual address to turn them into offsets within the
    // section's bytes.
    const stamp::ResourceTree tree =
        stamp::ResourceTree::parse(pe.resourceBytes(), pe.resourceSection().virtualAddress);
    std::vector<pack::Bytes> held;
    for (const stamp::Resource& resource : tree.resources()) {
        // A named type has no number to compare, so it is ruled out before the id is looked at.
        if (!resource.type.named && resource.type.id == stamp::resource_type::icon) {
            held.push_back(resource.data);
        }
    }
    std::vector<pack::Bytes> made;
    for (const stamp::IconImage& image : icon.images()) {
        made.push_back(image.data);
    }
    // Comparing whole lists checks count and order as well as bytes: an icon left over from the
    // launcher would show as an extra entry.
    EXPECT_EQ(held, made);
    // An ASSERT, because the next line dereferences what find returns.
    ASSERT_NE(tree.find(stamp::resource_type::iconGroup), nullptr);
    EXPECT_EQ(tree.find(stamp::resource_type::iconGroup)->data, stamp::Stamper::iconGroup(icon, 1));
}

TEST(IconSetTest, HicolorSizesArePngsOfTheirSize) {
    PackScratch scratch;
    const IconSet icons = IconSet::fromFile(makePicture(scratch, "app.png", 100, 100));
    for (int size : IconSet::hicolorSizes()) {
        // The scratch file is named after the size, so the rounds don't overwrite one another or
        // app.png.
        const fs::path file = writeFile(scratch, std::to_string(size) + ".png", icons.png(size));
        EXPECT_EQ(identify(file), (std::vector<std::string>{"PNG " + std::to_string(size) + "x" + std::to_string(size)}));
        EXPECT_EQ(pixel(file.string(), size / 2, size / 2), (Rgba{255, 0, 0, 255})) << size;
        // Row 0 lies in the band whatever the size, while the bottom left corner is outside both
        // band and disc.
        EXPECT_EQ(pixel(file.string(), size / 2, 0), (Rgba{0, 0, 255, 255})) << size;
        EXPECT_EQ(pixel(file.string(), 0, size - 1)[3], 0) << size;
    }
}

// An .ico's own images are kept as they are; a missing size is made from
// its largest.
TEST(IconSetTest, IcoInputKeepsItsImages) {
    PackScratch scratch;
    const fs::path png = makePicture(scratch, "app.png", 300, 300);
    const fs::path input = scratch.path("in.ico");
    // ImageMagick writes the images in the order listed, so index 0 is the 48 one.
    runTool({"convert", png.string(), "-define", "icon:auto-resize=48,32,16", input.string()});

    const fs::path output = writeFile(scratch, "out.ico", IconSet::fromFile(input).ico());
    EXPECT_EQ(identify(output).size(), 8u);
    // in.ico holds 48, 32, 16; out.ico 16, 20, 24, 32, 40, 48, 64, 256.
    for (const auto& same : {std::pair<int, int>{0, 5}, {1, 3}, {2, 0}}) {
        // Each pair holds the index of one size in both files: 0 and 5 are the 48 image, 1 and 3
        // the 32, 2 and 0 the 16.
        const std::string differing = [&] {
            std::string out;
            // AE counts the pixels that differ. compare reports the count on its error stream and
            // ends with a non-zero code when there are any, so the captured text is checked and
            // the exit code is not.
            pack::host::run({"compare", "-metric", "AE", input.string() + "[" + std::to_string(same.first) + "]",
                             output.string() + "[" + std::to_string(same.second) + "]", "null:"},
                            &out);
            return out;
        }();
        EXPECT_EQ(differing, "0") << "in.ico[" << same.first << "] against out.ico[" << same.second << "]";
    }
    // Image 7 is the 256 one, which in.ico lacks, so it had to be scaled up; its middle must still
    // be plain red.
    EXPECT_EQ(pixel(output.string() + "[7]", 128, 128), (Rgba{255, 0, 0, 255}));
}

// An icon bitmap of older kinds: a palette or 24-bit colour, with the AND
// mask telling which pixels show; here the top left quarter is clear.
pack::Bytes legacyIco(int bits) {
    const int size = 32;
    // Bitmap rows are padded to a multiple of 4 bytes. 32 pixels take 4 bytes at 1 bit, 16 at 4
    // bits, 32 at 8 bits and 96 at 24 bits.
    const std::size_t colourRow = (std::size_t(size) * bits + 31) / 32 * 4;
    const std::size_t maskRow = 4;
    // 2, 16 or 256 entries; 24-bit pixels hold their colour themselves and have no palette.
    const std::size_t palette = bits <= 8 ? std::size_t{1} << bits : 0;
    stamp::ByteWriter dib;
    dib.u32(40);
    dib.u32(size);
    // An icon's bitmap header gives twice the height, since the mask rows follow the colour rows:
    // 64 for 32 visible ones.
    dib.u32(size * 2);
    dib.u16(1);
    dib.u16(static_cast<std::uint16_t>(bits));
    // The six fields left of the 40-byte header. Zero means no compression, and for the colour
    // count it means a full palette.
    for (int i = 0; i < 6; ++i) {
        dib.u32(0);
    }
    for (std::size_t i = 0; i < palette; ++i) {
        // Entry 1 is yellow, every other one blue (as B, G, R, 0).
        dib.bytes(i == 1 ? pack::Bytes{0, 255, 255, 0} : pack::Bytes{255, 0, 0, 0});
    }
    for (int row = 0; row < size; ++row) {
        pack::Bytes line(colourRow, 0);
        for (int x = 0; x < size; ++x) {
            if (bits == 24) {
                // Pixels are stored as B, G, R, so bytes 1 and 2 at 255 make yellow, the same
                // colour as palette entry 1.
                line[std::size_t(x) * 3 + 1] = 255;
                line[std::size_t(x) * 3 + 2] = 255;
            } else {
                // Sets the pixel's index to 1, with the leftmost pixel in the highest bits. At 4
                // bits, pixel 0 shifts by 4 and pixel 1 by 0, which makes the byte 0x11; at 1 bit,
                // pixel 0 sets 0x80.
                const std::size_t bit = std::size_t(x) * std::size_t(bits);
                line[bit / 8] |= static_cast<std::uint8_t>(1u << (8 - bits - bit % 8));
            }
        }
        dib.bytes(line);
    }
    // Mask rows from the bottom: the upper 16 rows clear the left 16 pixels.
    for (int row = 0; row < size; ++row) {
        // A set mask bit makes its pixel clear. Row 0 is the bottom line of the picture, so rows
        // 16 to 31 are the upper half.
        dib.bytes(row >= size / 2 ? pack::Bytes{0xFF, 0xFF, 0, 0} : pack::Bytes(maskRow, 0));
    }
    const pack::Bytes image = dib.take();
    stamp::ByteWriter ico;
    ico.u16(0);
    ico.u16(1);
    ico.u16(1);
    ico.u8(size);
    ico.u8(size);
    // The field is one byte, so 256 colours wrap to 0, which is how the format writes them.
    ico.u8(bits <= 8 ? static_cast<std::uint8_t>(palette & 0xFF) : 0);
    ico.u8(0);
    ico.u16(1);
    ico.u16(static_cast<std::uint16_t>(bits));
    ico.u32(static_cast<std::uint32_t>(image.size()));
    // The image starts after the 6-byte file header and the single 16-byte directory entry.
    ico.u32(22);
    ico.bytes(image);
    return ico.take();
}

TEST(IconSetTest, OlderBitmapsKeepTheirColoursAndMask) {
    PackScratch scratch;
    for (int bits : {1, 4, 8, 24}) {
        SCOPED_TRACE(std::to_string(bits) + " bits");
        const fs::path input = writeFile(scratch, "legacy.ico", legacyIco(bits));
        const fs::path output = writeFile(scratch, "legacy.png", IconSet::fromFile(input).png(32));
        // One point in each quarter. A mask read upside down would clear 4,24 in place of 4,4, and
        // a misread palette index would show blue.
        EXPECT_EQ(pixel(output.string(), 24, 24), (Rgba{255, 255, 0, 255}));
        EXPECT_EQ(pixel(output.string(), 24, 4), (Rgba{255, 255, 0, 255}));
        EXPECT_EQ(pixel(output.string(), 4, 24), (Rgba{255, 255, 0, 255}));
        EXPECT_EQ(pixel(output.string(), 4, 4)[3], 0);
    }
}

TEST(IconSetTest, RefusesWhatIsNoUsableIcon) {
    PackScratch scratch;
    // The first 60 bytes of this picture keep the PNG signature, so the cut file is recognised as
    // a PNG and has to fail later, while being read.
    const std::string realPng = readBytes(makePicture(scratch, "good.png", 64, 64));
    struct Case {
        const char* name;
        std::function<fs::path()> make;
        const char* says;
    };
    // The lambdas run in the loop below, so what they capture by reference must outlive it. The
    // broken .ico passes an explicit length of 6 because its header contains zeros; the header
    // announces one image, and its directory entry is filled with x. The 5000x1 picture is also
    // neither square nor 32 high, so its expected message requires the upper limit to be tested
    // first.
    const Case cases[] = {
        {"text", [&] { return scratch.write("notes.png", "just some words\n"); }, "not a PNG or .ico image"},
        {"missing", [&] { return scratch.path("absent.png"); }, "cannot read"},
        {"non-square", [&] { return makePicture(scratch, "wide.png", 300, 200); }, "300x200 pixels, not square"},
        {"too small", [&] { return makePicture(scratch, "tiny.png", 16, 16); }, "smaller than 32x32"},
        {"cut short", [&] { return scratch.write("cut.png", realPng.substr(0, 60)); }, "not a readable PNG"},
        {"broken ico",
         [&] { return scratch.write("broken.ico", std::string("\0\0\1\0\1\0", 6) + std::string(20, 'x')); },
         "broken.ico"},
        {"huge", [&] { return makePicture(scratch, "huge.png", 5000, 1); }, "larger than an icon needs"},
    };
    for (const Case& c : cases) {
        // Made outside the try block, so that a failure to make the input isn't mistaken for a
        // refusal.
        const fs::path file = c.make();
        try {
            IconSet::fromFile(file);
            // Records the failure and goes on with the remaining cases.
            ADD_FAILURE() << c.name << ": taken";
        } catch (const PackError& e) {
            const std::string message = e.what();
            // Besides the reason, the message has to name the file.
            EXPECT_NE(message.find(file.filename().string()), std::string::npos) << c.name << ": " << message;
            EXPECT_NE(message.find(c.says), std::string::npos) << c.name << ": " << message;
        }
    }
}

} // namespace
