/*
 * Checks the resource tree both as a round trip and as raw bytes. Small helpers make the
 * resources, the tree is built for a chosen section address, and the result is parsed back or read
 * field by field against the PE resource layout. Build and parse must be given the same address,
 * because data entries hold image addresses, not offsets into the section.
 */
#include <gtest/gtest.h>

#include "ResourceTree.h"
#include "StampError.h"
#include "StampFiles.h"

namespace {

using namespace stamptest;
using stamp::Resource;
using stamp::ResourceKey;
using stamp::ResourceTree;

ResourceKey named(const std::u16string& name) {
    ResourceKey key;
    key.named = true;
    key.name = name;
    return key;
}

Resource make(ResourceKey type, ResourceKey name, std::uint16_t language, std::size_t size,
              std::uint32_t codePage = 0) {
    Resource r;
    r.type = std::move(type);
    r.name = std::move(name);
    r.language = ResourceKey::number(language);
    r.codePage = codePage;
    // The bytes depend on the index and the size, so resources of different small sizes differ
    // from their first byte: size 3 gives 3, 10, 17. Size 0 leaves the data empty.
    for (std::size_t i = 0; i < size; ++i) {
        r.data.push_back(static_cast<std::uint8_t>(i * 7 + size));
    }
    return r;
}

// The resources are added out of table order, 24 before 3 and language 1033 before 1031, and the
// last one is empty. They are compared by index, so parsing must return them in the order they
// were added although the tables themselves are sorted.
TEST(ResourceTree, BuildThenParseGivesTheSameResourcesInDataOrder) {
    ResourceTree tree;
    tree.add(make(ResourceKey::number(24), ResourceKey::number(1), 1033, 33));
    tree.add(make(named(u"PNG"), named(u"LOGO"), 0, 5, 1252));
    tree.add(make(ResourceKey::number(3), ResourceKey::number(2), 1033, 1));
    tree.add(make(ResourceKey::number(3), ResourceKey::number(1), 1033, 9));
    tree.add(make(ResourceKey::number(3), ResourceKey::number(1), 1031, 3));
    tree.add(make(named(u"PNG"), named(u"BANNER"), 0, 0));
    const std::uint32_t rva = 0x12000;

    const stamp::Bytes section = tree.build(rva);
    const ResourceTree back = ResourceTree::parse(section, rva);

    ASSERT_EQ(back.resources().size(), tree.resources().size());
    for (std::size_t i = 0; i < tree.resources().size(); ++i) {
        SCOPED_TRACE(i);
        const Resource& want = tree.resources()[i];
        const Resource& got = back.resources()[i];
        EXPECT_EQ(got.type, want.type);
        EXPECT_EQ(got.name, want.name);
        EXPECT_EQ(got.language, want.language);
        EXPECT_EQ(got.codePage, want.codePage);
        EXPECT_EQ(got.data, want.data);
    }
    EXPECT_EQ(section.size() % 8, 0u);
}

// The loader searches the tables by binary search: names first in code-unit
// order, then numbers ascending. Data entries hold image addresses, 8-byte
// aligned data.
TEST(ResourceTree, TablesAreSortedAndDataEntriesHoldAlignedImageAddresses) {
    ResourceTree tree;
    tree.add(make(ResourceKey::number(24), ResourceKey::number(1), 1033, 3));
    tree.add(make(named(u"ZED"), ResourceKey::number(1), 0, 3));
    tree.add(make(ResourceKey::number(3), ResourceKey::number(1), 1033, 3));
    tree.add(make(named(u"ALPHA"), ResourceKey::number(1), 0, 3));
    const std::uint32_t rva = 0x5000;
    const stamp::Bytes s = tree.build(rva);

    // A directory table has a 16-byte header with its two entry counts at 12 and 14; the 8-byte
    // entries start at 16.
    EXPECT_EQ(get16(s, 12), 2) << "named entries";
    EXPECT_EQ(get16(s, 14), 2) << "numbered entries";
    auto nameAt = [&](std::size_t entry) {
        // For a named entry the high bit is a flag and the rest an offset to the name: a 16-bit
        // length, then that many UTF-16 units without a terminator.
        const std::uint32_t offset = get32(s, 16 + entry * 8) & 0x7FFFFFFF;
        std::u16string name;
        for (std::size_t k = 0; k < get16(s, offset); ++k) name += char16_t(get16(s, offset + 2 + 2 * k));
        return name;
    };
    EXPECT_EQ(nameAt(0), u"ALPHA");
    EXPECT_EQ(nameAt(1), u"ZED");
    // The two named entries come first, so the numbers start at entry 2, at offset 32.
    EXPECT_EQ(get32(s, 16 + 2 * 8), 3u);
    EXPECT_EQ(get32(s, 16 + 3 * 8), 24u);
    // Follow type 3 down to its data entry.
    const std::uint32_t names = get32(s, 16 + 2 * 8 + 4) & 0x7FFFFFFF;
    // Skips the subtable's header and the first entry's identifier to reach its offset field. The
    // high bit marks another table; at the language level it is clear, so the next read needs no
    // mask.
    const std::uint32_t languages = get32(s, names + 16 + 4) & 0x7FFFFFFF;
    const std::uint32_t entry = get32(s, languages + 16 + 4);
    const std::uint32_t dataRva = get32(s, entry);
    EXPECT_GE(dataRva, rva);
    EXPECT_EQ((dataRva - rva) % 8, 0u);
    // The second field of a data entry is the size of the data without padding.
    EXPECT_EQ(get32(s, entry + 4), 3u);
}

// The sizes differ, so equal keys alone cause the refusal. Adding the second resource must still
// succeed; the error comes from build.
TEST(ResourceTree, TwoResourcesWithTheSameKeysAreRefused) {
    ResourceTree tree;
    tree.add(make(ResourceKey::number(16), ResourceKey::number(1), 1033, 4));
    tree.add(make(ResourceKey::number(16), ResourceKey::number(1), 1033, 8));
    EXPECT_THROW(tree.build(0x1000), stamp::StampError);
}

} // namespace
