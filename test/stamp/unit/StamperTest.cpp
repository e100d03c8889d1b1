/*
 * Stamps whole launcher images and examines the results as PE files. A seed image and, where they
 * exist, real builds must be accepted, and both go through one shared check that compares
 * sections, directories and checksum before and after. A table of damaged images must be refused,
 * each with its exact message. The real builds are stamped twice, to other values and back, and
 * must then equal the input outside the checksum field.
 */
#include <gtest/gtest.h>

#include <map>

#include "IconFile.h"
#include "PeImage.h"
#include "ResourceTree.h"
#include "StampError.h"
#include "StampFiles.h"
#include "Stamper.h"

namespace {

using namespace stamptest;
using stamp::AppValues;
using stamp::IconFile;
using stamp::PeImage;
using stamp::ResourceTree;
using stamp::Stamper;
using stamp::StampError;

// The description stays unset, so the version resource uses the name in its place.
AppValues otherValues() {
    AppValues app;
    app.name = "My App";
    app.version = "2.1.0";
    app.vendor = "Example Ltd";
    app.copyright = "Copyright (c) 2024 Example Ltd";
    app.originalFilename = "My App.exe";
    return app;
}

IconFile testIcon() { return IconFile::parse(readBytes(sourceDir() / "data" / "test-icon.ico")); }

// Collects what the file stores for each section, padding included, since the raw size is used.
// Sections are keyed by name, so names must be unique in an image; otherwise only the last one
// would be compared.
std::map<std::string, Bytes> sectionBytes(const PeImage& image) {
    std::map<std::string, Bytes> out;
    for (const auto& s : image.sections()) {
        const auto from = image.bytes().begin() + s.rawPointer;
        out[s.name] = Bytes(from, from + s.rawSize);
    }
    return out;
}

// CheckSum lies 64 bytes into the optional header, so subtracting 64 gives the header's start.
// Callers can then use the field offsets of the PE format: 32 for the section alignment, 36 for
// the file alignment, 56 for the image size.
std::uint32_t field32(const PeImage& image, std::size_t fromOptionalHeader) {
    return get32(image.bytes(), image.checksumOffset() - 64 + fromOptionalHeader);
}

// What every stamped image must satisfy whatever its input: the same
// sections in the same order with the same contents except the resources,
// headers that sum up the new layout, a correct checksum.
void expectConsistent(const PeImage& before, const PeImage& after) {
    // A failed ASSERT leaves only this helper, and the calling test goes on. The counts must agree
    // before the loop below indexes both section lists with the same number.
    ASSERT_EQ(before.sections().size(), after.sections().size());
    const std::uint32_t sectionAlignment = field32(after, 32);
    const std::uint32_t fileAlignment = field32(after, 36);
    const auto oldContents = sectionBytes(before);
    const auto newContents = sectionBytes(after);
    // The first section sets the starting point, so the loop checks how the sections follow each
    // other, not where the first one lies.
    std::uint32_t nextRva = after.sections().front().virtualAddress;
    std::uint32_t nextRaw = after.sections().front().rawPointer;
    for (std::size_t i = 0; i < after.sections().size(); ++i) {
        const auto& s = after.sections()[i];
        SCOPED_TRACE(s.name);
        EXPECT_EQ(s.name, before.sections()[i].name);
        EXPECT_EQ(s.virtualAddress, nextRva) << "sections are not contiguous in memory";
        EXPECT_EQ(s.rawPointer, nextRaw) << "sections are not contiguous in the file";
        EXPECT_EQ(s.rawPointer % fileAlignment, 0u);
        EXPECT_EQ(s.rawSize % fileAlignment, 0u);
        // The next section starts at the end of this one in memory, rounded up. With an alignment
        // of 0x1000, address 0x1000 and size 0x1234 end at 0x2234, which gives 0x3000.
        nextRva = static_cast<std::uint32_t>((s.virtualAddress + s.virtualSize + sectionAlignment - 1) /
                                             sectionAlignment * sectionAlignment);
        nextRaw = s.rawPointer + s.rawSize;
        // Only the resources may change in content or size. The relocation data must stay the same
        // as well, even when its section moves.
        if (s.name != ".rsrc") {
            EXPECT_EQ(newContents.at(s.name), oldContents.at(s.name));
            EXPECT_EQ(s.virtualSize, before.sections()[i].virtualSize);
        }
    }
    // After the loop this is the end of the last section rounded up to the alignment, which is how
    // the PE format defines the size of the image.
    EXPECT_EQ(field32(after, 56), nextRva) << "SizeOfImage";
    EXPECT_EQ(after.directoryRva(2), after.resourceSection().virtualAddress);
    EXPECT_EQ(after.directorySize(2), after.resourceSection().virtualSize);
    // Exports, imports, exception data, thread-local storage, load configuration and import
    // addresses must stay where they were. Directory 5, the base relocations, is left out because
    // it moves when its section does.
    for (const std::size_t d : {0, 1, 3, 9, 10, 12}) {
        EXPECT_EQ(after.directoryRva(d), before.directoryRva(d)) << "directory " << d;
        EXPECT_EQ(after.directorySize(d), before.directorySize(d)) << "directory " << d;
    }
    // The offset is passed along because the PE checksum does not count its own field.
    EXPECT_EQ(get32(after.bytes(), after.checksumOffset()),
              PeImage::checksum(after.bytes(), after.checksumOffset()));
}

TEST(Stamper, SeedImageGetsIconsAndVersionAndKeepsTheRest) {
    const Bytes input = readBytes(sourceDir() / "corpus" / "pe" / "seed.exe");
    const IconFile icon = testIcon();

    const Bytes output = Stamper::stamp(input, &icon, otherValues(), {});

    const PeImage before = PeImage::parse(input);
    const PeImage after = PeImage::parse(output);
    expectConsistent(before, after);
    EXPECT_EQ(after.directoryRva(5), after.sections().back().virtualAddress) << "the relocations moved with .reloc";
    // Shows that the new resources outgrew their old place and pushed the last section up. Without
    // this the test could pass without ever moving a section.
    EXPECT_GT(after.sections().back().virtualAddress, before.sections().back().virtualAddress);
    const ResourceTree oldTree = ResourceTree::parse(before.resourceBytes(), before.resourceSection().virtualAddress);
    const ResourceTree tree = ResourceTree::parse(after.resourceBytes(), after.resourceSection().virtualAddress);
    // Type 24 is the manifest, which stamping must carry over from the input. The assertion guards
    // the dereference that follows.
    ASSERT_TRUE(tree.find(24));
    EXPECT_EQ(tree.find(24)->data, oldTree.find(24)->data);
    // Type 14 is the icon group; its icons are numbered from 1.
    EXPECT_EQ(tree.find(14)->data, Stamper::iconGroup(icon, 1));
    EXPECT_EQ(tree.find(16)->data, stamp::VersionResource::build(otherValues(), {}));
    std::size_t icons = 0;
    for (const auto& r : tree.resources()) {
        if (r.type == stamp::ResourceKey::number(3)) {
            // The icons must appear in the order of the icon file. With a surplus icon, at()
            // throws and fails the test instead of reading past the images; the count below
            // catches missing ones.
            EXPECT_EQ(r.data, icon.images().at(icons).data);
            ++icons;
        }
    }
    EXPECT_EQ(icons, 4u);
}

struct HostilePe {
    const char* file;
    const char* message;
};

void PrintTo(const HostilePe& row, std::ostream* os) { *os << row.file; }

// The start of a message tells which stage refused the image: the PE headers, the demands on a
// launcher, or the resource tree. A file refused by a different check than intended therefore
// fails its case. The name with control characters fills all eight bytes of a section's name
// field, which then has no terminating zero.
const HostilePe hostileImages[] = {
    {"truncated-headers.exe", "not a PE image: the optional header is missing or truncated"},
    {"lfanew-outside.exe", "not a PE image: no PE signature"},
    {"pe32.exe", "not a PE image: not a 64-bit (PE32+) image"},
    {"too-many-directories.exe", "not a PE image: more data directories than the optional header holds"},
    {"section-outside-file.exe", "not a PE image: section .rsrc lies outside the file"},
    {"signed.exe", "the launcher is already signed; stamp the unsigned launcher, then sign the result"},
    {"no-export.exe", "not a halyard launcher: it does not export jvmLauncherGetAPI"},
    {"i386.exe", "not a halyard launcher: neither an x86_64 nor an ARM64 image"},
    {"resource-loop.exe", "resource section: a directory table is reached twice"},
    {"resource-data-outside.exe", "resource section: truncated (needs 34 bytes at offset 1048576 of 128)"},
    {"resource-too-deep.exe", "resource section: the tree is not three levels deep"},
    {"reloc-block-size.exe", "not a PE image: a damaged base relocation block"},
    {"no-resources.exe", "not a halyard launcher: no resource section"},
    {"file-alignment-huge.exe", "not a PE image: bad section or file alignment"},
    {"section-alignment-huge.exe", "not a PE image: bad section or file alignment"},
    {"file-alignment-small.exe", "not a PE image: bad section or file alignment"},
    {"section-beyond-4gib.exe", "not a PE image: section .reloc lies beyond 4 GiB"},
    {"section-name-control.exe", "not a PE image: section .r\nsr\x1b[2 lies outside the file"},
    {"raw-data-in-headers.exe", "not a halyard launcher: the file data of section .rdata overlaps the headers"},
    {"raw-ranges-overlap.exe", "not a halyard launcher: the file data of sections .rdata and .rsrc overlap"},
    {"section-stored-after-resources.exe", "not a halyard launcher: section .rsrc is stored before section .rdata"},
    {"exception-table-in-resources.exe", "not a halyard launcher: data directory 3 lies in the resource section"},
    {"import-table-reaches-resources.exe", "not a halyard launcher: data directory 1 lies in the resource section"},
    {"debug-directory-in-resources.exe", "not a halyard launcher: data directory 6 lies in the resource section"},
    {"debug-directory-ends-resources.exe", "not a halyard launcher: data directory 6 lies in the resource section"},
    {"debug-data-in-resources.exe", "not a halyard launcher: debug data lies in the resource section"},
    {"sections-overlap-in-memory.exe", "not a PE image: sections .rdata and .rsrc overlap in memory"},
    {"section-near-4gib.exe", "the resources do not fit the image"},
    {"resource-entry-repeated.exe", "resource section: its resources hold more than 64 MiB"},
    {"too-many-resources.exe", "resource section: holds more than 4096 resources"},
};

class HostileImage : public ::testing::TestWithParam<HostilePe> {};

TEST_P(HostileImage, IsRefused) {
    const Bytes file = readBytes(sourceDir() / "corpus" / "pe" / GetParam().file);
    // Reading a missing file gives no bytes, so this separates a corpus file that is not there
    // from an image that is refused.
    ASSERT_FALSE(file.empty());
    try {
        // With icons, so that the resources outgrow their section.
        const IconFile icon = testIcon();
        Stamper::stamp(file, &icon, {}, {});
        FAIL() << "accepted";
    } catch (const StampError& e) {
        EXPECT_EQ(std::string(e.what()), GetParam().message);
    }
}

INSTANTIATE_TEST_SUITE_P(Corpus, HostileImage, ::testing::ValuesIn(hostileImages),
                         [](const auto& info) { return corpusCaseName(info.param.file); });

// The deliverables of dist/ (made by the Windows builds of tools/build and
// tools/test): stamped with other values and back with the build's own, a
// launcher is the build's again, byte for byte but for the checksum the
// linker leaves 0.
class Deliverable : public ::testing::TestWithParam<const char*> {};

TEST_P(Deliverable, StampingBackWithTheBuildsValuesGivesTheBuild) {
    const fs::path exe = fs::path(HALYARD_STAMP_REPO_DIR) / "dist" / GetParam() / "halyard.exe";
    if (!fs::exists(exe)) {
        // Skips the test and leaves it, so a tree without the Windows builds reports these cases
        // as skipped, not failed.
        GTEST_SKIP() << exe << " is not built";
    }
    const Bytes built = readBytes(exe);
    const IconFile other = testIcon();
    const IconFile own = IconFile::parse(
        readBytes(fs::path(HALYARD_STAMP_REPO_DIR) / "windows/native/applauncher/resources/halyard.ico"));

    const Bytes stamped = Stamper::stamp(built, &other, otherValues(), {});
    expectConsistent(PeImage::parse(built), PeImage::parse(stamped));
    // Default values stand for the build's own here, so the result can match only if the
    // deliverable was built with those defaults and with the icon read above.
    const Bytes back = Stamper::stamp(stamped, &own, AppValues{}, {});
    expectConsistent(PeImage::parse(built), PeImage::parse(back));

    // Equal sizes keep the index below within both buffers.
    ASSERT_EQ(back.size(), built.size());
    const std::size_t checksumAt = PeImage::parse(built).checksumOffset();
    for (std::size_t i = 0; i < built.size(); ++i) {
        // Leaves out the four bytes of the checksum field, the one place where the two may differ.
        // The assertion inside stops at the first difference instead of reporting every byte.
        if (i < checksumAt || i >= checksumAt + 4) {
            ASSERT_EQ(back[i], built[i]) << "first difference at offset " << i;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Dist, Deliverable, ::testing::Values("windows-x64", "windows-arm64"),
                         [](const auto& info) {
                             // GoogleTest does not take '-' in a case name. Any value other than
                             // the first is named "arm64", so a third one would need a name of its
                             // own.
                             return std::string(info.param) == "windows-x64" ? "x64" : "arm64";
                         });

} // namespace
