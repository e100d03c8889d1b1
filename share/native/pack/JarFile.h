#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace pack {

// The entries of a jar (a zip file) as its central directory lists them,
// and the bytes of one of them: enough to find a class or a module in an
// application's jars and read their manifest.
class JarFile {
public:
    // Throws PackError "<jar>: not a jar file" when it has no readable
    // central directory.
    static JarFile open(const std::filesystem::path& file);

    bool contains(const std::string& name) const;
    // The bytes of a stored or deflated entry; nothing when it is absent.
    std::optional<std::string> read(const std::string& name) const;
    // The manifest's Main-Class, if any.
    std::optional<std::string> mainClass() const;
    std::vector<std::string> names() const;

private:
    struct Entry {
        std::string name;
        std::uint16_t method = 0;
        std::uint32_t compressedSize = 0;
        std::uint32_t size = 0;
        std::uint32_t localHeader = 0;
    };

    std::filesystem::path path;
    std::string bytes;
    std::vector<Entry> entries;
};

} // namespace pack
