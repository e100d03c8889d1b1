/*
 * Checks SHA-1 and the identifiers derived from it against fixed literals, and then against each
 * other. The digest cases run first because the GUID cases rest on hashing. Literals pin values
 * that must hold across builds, while the pairwise comparison shows which inputs have to lead to
 * separate codes.
 */
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "MsiIdentity.h"
#include "Sha1.h"

namespace pack {
namespace {

TEST(Sha1Test, KnownDigests) {
    struct Case {
        std::string input;
        const char* digest;
    };
    const Case cases[] = {
        {"", "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
        {"abc", "a9993e364706816aba3e25717850c26c9cd0d89d"},
        // Two blocks, the padding in a block of its own.
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "84983e441c3bd26ebaae4aa1f95129e5e54670f1"},
        {std::string(1000000, 'a'), "34aa973cd4c4daa4f61eeb2bdbad27316534016f"},
    };
    for (const Case& c : cases) {
        Sha1 whole;
        whole.update(c.input);
        EXPECT_EQ(hex(whole.finish()), c.digest) << c.input.size() << " bytes";
        // The same message fed in uneven pieces.
        Sha1 pieces;
        // Steps run 1, 4, 13, 40, 24, 73 and never drop to 0 or pass 97, so pieces end at odd
        // places inside a block and some span two. The empty message skips the loop, which tests
        // finish() with no update() before it.
        for (std::size_t at = 0, step = 1; at < c.input.size(); at += step, step = step * 3 % 97 + 1) {
            pieces.update(c.input.substr(at, step));
        }
        EXPECT_EQ(hex(pieces.finish()), c.digest) << c.input.size() << " bytes in pieces";
    }
}

TEST(MsiIdentityTest, NameBasedUuidFollowsTheStandard) {
    // The DNS namespace and "python.org": the example every version 5
    // implementation agrees on.
    const Uuid dns = {0x6b, 0xa7, 0xb8, 0x10, 0x9d, 0xad, 0x11, 0xd1,
                      0x80, 0xb4, 0x00, 0xc0, 0x4f, 0xd4, 0x30, 0xc8};
    EXPECT_EQ(msiGuid(nameBasedUuid(dns, "python.org")), "{886313E1-3B8A-5372-9B90-0C9AEE199E5D}");
}

TEST(MsiIdentityTest, UpgradeCodeNeverChanges) {
    // Shipped packages carry these: a change here breaks every upgrade.
    EXPECT_EQ(upgradeCode("com.eteks.sweethome3d"), upgradeCode("com.eteks.sweethome3d"));
    // The literal catches a changed derivation; the comparison above would still pass, since both
    // of its sides would change together.
    EXPECT_EQ(upgradeCode("org.example.hello"), "{941D9068-654F-510B-900B-0272526FD1E2}");
}

TEST(MsiIdentityTest, CodesDifferWhereTheyMust) {
    // The 5 is the UUID version and [89AB] the variant, whose top two bits are 10.
    const std::regex guid("\\{[0-9A-F]{8}-[0-9A-F]{4}-5[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}\\}");
    const std::string id = "org.example.hello";
    const std::string codes[] = {
        upgradeCode(id),
        upgradeCode("org.example.hello2"),
        productCode(id, "1.0"),
        productCode(id, "1.1"),
        componentGuid(id, false, "app/Hello.class"),
        componentGuid(id, true, "app/Hello.class"),
        componentGuid(id, false, "app/hello.class"),
        packageCode(Sha1().finish()),
    };
    for (std::size_t i = 0; i < std::size(codes); ++i) {
        EXPECT_TRUE(std::regex_match(codes[i], guid)) << codes[i];
        // Comparing only with earlier entries covers each of the 28 pairs once.
        for (std::size_t j = 0; j < i; ++j) {
            EXPECT_NE(codes[i], codes[j]) << i << " and " << j;
        }
    }
    EXPECT_EQ(productCode(id, "1.0"), productCode(id, "1.0"));
    EXPECT_EQ(componentGuid(id, false, "App.exe"), componentGuid(id, false, "App.exe"));
}

} // namespace
} // namespace pack
