#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

namespace pack {

// MD5, for the checksums a Debian package lists (DEBIAN/md5sums), where
// dpkg --verify compares them; not for anything that needs a secure hash.
class Md5 {
public:
    Md5();
    void update(const void* data, std::size_t size);
    // The digest in lower-case hex; the object is spent afterwards.
    std::string hexDigest();

    // The digest of a file's contents. Throws PackError when it cannot be read.
    static std::string ofFile(const std::filesystem::path& file);

private:
    void block(const unsigned char* data);

    std::uint32_t state[4];
    std::uint64_t length = 0;
    unsigned char pending[64];
    std::size_t pendingSize = 0;
};

} // namespace pack
