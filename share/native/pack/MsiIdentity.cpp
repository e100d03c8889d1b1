/*
 * Builds GUIDs by hashing text. Each public function joins a kind word and its inputs with
 * newlines, and derived() hashes that text under one fixed namespace and formats the result. The
 * same inputs therefore give the same code on every run, and the kind word in front keeps a
 * product, a package and a component from hashing the same text.
 */
#include "MsiIdentity.h"

namespace pack {
namespace {

// halyard-pack's namespace for the names below; never to be changed, or
// every upgrade code changes with it.
constexpr Uuid packNamespace = {0xb1, 0x08, 0xec, 0x58, 0x16, 0x01, 0x42, 0x11,
                                0x9f, 0xbb, 0x2d, 0x9d, 0x46, 0x49, 0x91, 0x95};

std::string derived(const std::string& name) {
    return msiGuid(nameBasedUuid(packNamespace, name));
}

} // namespace

Uuid nameBasedUuid(const Uuid& nameSpace, const std::string& name) {
    Sha1 sha;
    sha.update(nameSpace.data(), nameSpace.size());
    sha.update(name);
    const Sha1::Digest digest = sha.finish();
    Uuid uuid;
    for (std::size_t i = 0; i < uuid.size(); ++i) {
        // SHA-1 gives 20 bytes; the last 4 are dropped.
        uuid[i] = digest[i];
    }
    // Marks version 5 and the RFC variant: 0x3C in byte 6 becomes 0x5C, 0xFF in byte 8 becomes
    // 0xBF.
    uuid[6] = static_cast<std::uint8_t>((uuid[6] & 0x0F) | 0x50);
    uuid[8] = static_cast<std::uint8_t>((uuid[8] & 0x3F) | 0x80);
    return uuid;
}

std::string msiGuid(const Uuid& uuid) {
    static const char digits[] = "0123456789ABCDEF";
    std::string text = "{";
    for (std::size_t i = 0; i < uuid.size(); ++i) {
        // Groups the digits 8-4-4-4-12.
        if (i == 4 || i == 6 || i == 8 || i == 10) {
            text += '-';
        }
        text += digits[uuid[i] >> 4];
        text += digits[uuid[i] & 15];
    }
    return text + "}";
}

std::string upgradeCode(const std::string& identifier) {
    return derived("upgrade\n" + identifier);
}

std::string productCode(const std::string& identifier, const std::string& version) {
    return derived("product\n" + identifier + "\n" + version);
}

std::string componentGuid(const std::string& identifier, bool perMachine,
                          const std::string& imagePath) {
    return derived(std::string("component\n") + (perMachine ? "machine\n" : "user\n") +
                   identifier + "\n" + imagePath);
}

std::string packageCode(const Sha1::Digest& inputs) {
    return derived("package\n" + hex(inputs));
}

} // namespace pack
