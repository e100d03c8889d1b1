/*
 * Tests the icon file parser from both sides: one well-formed file must give its images with the
 * sizes of its directory and their exact bytes, and every damaged file of a table must be refused
 * with one exact message. The table feeds a parameterised test whose case names are derived from
 * the file names. The inputs are read from the data and corpus folders of the source tree, and no
 * test changes them.
 */
#include <gtest/gtest.h>

#include "IconFile.h"
#include "StampError.h"
#include "StampFiles.h"

namespace {

using namespace stamptest;
using stamp::IconFile;
using stamp::StampError;

TEST(IconFile, ReadsBitmapAndPngImagesWithTheirDirectoryEntries) {
    const IconFile icon = IconFile::parse(readBytes(sourceDir() / "data" / "test-icon.ico"));

    ASSERT_EQ(icon.images().size(), 4u);
    // A directory entry has one byte for each side, so the ICO format writes 256 as 0. The test
    // expects that 0 unchanged, not 256.
    const int sizes[] = {16, 32, 48, 0};
    for (std::size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(icon.images()[i].width, sizes[i]);
        EXPECT_EQ(icon.images()[i].height, sizes[i]);
        // Only the last image is a PNG; the three before it are bitmaps.
        EXPECT_EQ(icon.images()[i].isPng(), i == 3);
    }
    // The bytes are the file's, not a copy of the directory.
    const Bytes file = readBytes(sourceDir() / "data" / "test-icon.ico");
    // The header takes 6 bytes and each entry 16, so entry 3 starts at 6 + 48 = 54. Its size field
    // is at 62 and its offset field at 66.
    const std::uint32_t size = get32(file, 6 + 3 * 16 + 8);
    const std::uint32_t offset = get32(file, 6 + 3 * 16 + 12);
    EXPECT_EQ(icon.images()[3].data, Bytes(file.begin() + offset, file.begin() + offset + size));
}

// Every hostile file of the corpus is refused with a message that says
// what does not fit, never read past its end (the sanitizers watch).
struct HostileIcon {
    const char* file;
    const char* message;
};

// GoogleTest finds this overload through the argument's type and prints the file name for a
// failing case instead of the struct's raw bytes.
void PrintTo(const HostileIcon& row, std::ostream* os) { *os << row.file; }

// Messages are compared whole, so a row fixes which check refuses the file. The offset 4294967280
// plus 1128 would wrap to 1112 in 32 bits, so the range check cannot rely on such a sum. The 1128
// bytes are a 16x16 bitmap at 32 bits: 40 of header, 1024 of pixels, 64 of mask.
const HostileIcon hostileIcons[] = {
    {"empty-file.ico", "icon file: truncated (needs 2 bytes at offset 0 of 0)"},
    {"header-only.ico", "icon file: its directory of 1 entries is longer than the file"},
    {"not-an-icon.ico", "icon file: not an .ico file (the header is not 0, 1)"},
    {"cursor.ico", "icon file: not an .ico file (the header is not 0, 1)"},
    {"no-images.ico", "icon file: holds no image"},
    {"count-beyond-file.ico", "icon file: its directory of 65535 entries is longer than the file"},
    {"offset-beyond-file.ico", "icon file: image 1 (1128 bytes at offset 4294967280) is not in the file after its directory"},
    {"size-beyond-file.ico", "icon file: image 1 (4294967295 bytes at offset 22) is not in the file after its directory"},
    {"image-inside-directory.ico", "icon file: image 1 (1128 bytes at offset 2) is not in the file after its directory"},
    {"empty-image.ico", "icon file: image 1 is empty"},
    {"bitmap-header-too-long.ico", "icon file: image 1 is neither a PNG nor a bitmap"},
    {"neither-png-nor-bitmap.ico", "icon file: image 1 is neither a PNG nor a bitmap"},
    {"too-many-images.ico", "icon file: holds 2000 images (at most 128)"},
    {"images-too-large.ico", "icon file: its images hold more than 16 MiB"},
    {"png-garbage.ico", "icon file: image 1 is a PNG without a well-formed IHDR chunk"},
    {"png-bad-crc.ico", "icon file: image 1 is a PNG without a well-formed IHDR chunk"},
    {"png-bad-colour-type.ico", "icon file: image 1 is a PNG without a well-formed IHDR chunk"},
    {"png-257.ico", "icon file: image 1 is 257x257 pixels (icons are 1 to 256 pixels wide and high)"},
    {"png-size-not-the-entry.ico", "icon file: image 1 is 32x32 pixels but its entry says 16x16"},
    {"bitmap-257.ico", "icon file: image 1 is 257x257 pixels (icons are 1 to 256 pixels wide and high)"},
    {"bitmap-size-not-the-entry.ico", "icon file: image 1 is 16x16 pixels but its entry says 32x32"},
    {"bitmap-without-pixels.ico", "icon file: image 1 is cut short (its bitmap needs 1128 bytes, it has 40)"},
    {"bitmap-bit-count-0.ico", "icon file: image 1 has 0 bits per pixel (not 1, 4, 8, 16, 24 or 32)"},
    {"bitmap-bit-count-99.ico", "icon file: image 1 has 99 bits per pixel (not 1, 4, 8, 16, 24 or 32)"},
    {"bitmap-zero-planes.ico", "icon file: image 1 has 0 colour planes (not 1)"},
    {"bitmap-odd-height.ico", "icon file: image 1 has a bitmap height of 33, not twice its height"},
    {"bitmap-compressed.ico", "icon file: image 1 is a compressed bitmap"},
};

class HostileIconFile : public ::testing::TestWithParam<HostileIcon> {};

TEST_P(HostileIconFile, IsRefused) {
    const Bytes file = readBytes(sourceDir() / "corpus" / "ico" / GetParam().file);
    try {
        IconFile::parse(file);
        // Reached only if parse returns. FAIL records the failure and leaves the test; an
        // exception of another type is not caught below and fails the case too.
        FAIL() << "accepted";
    } catch (const StampError& e) {
        EXPECT_EQ(std::string(e.what()), GetParam().message);
    }
}

// Case names must be unique in the suite: "png-257.ico" becomes "png_257", so two files differing
// only in punctuation would clash.
INSTANTIATE_TEST_SUITE_P(Corpus, HostileIconFile, ::testing::ValuesIn(hostileIcons),
                         [](const auto& info) { return corpusCaseName(info.param.file); });

} // namespace
