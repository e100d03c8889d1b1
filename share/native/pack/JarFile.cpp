#include "JarFile.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>

#include "PackError.h"

#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_NO_STDIO
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#endif
#include <stb_image.h>
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

namespace pack {
namespace {

std::uint16_t u16(const std::string& b, std::size_t at) {
    return static_cast<std::uint16_t>(static_cast<unsigned char>(b[at]) |
                                      static_cast<unsigned char>(b[at + 1]) << 8);
}

std::uint32_t u32(const std::string& b, std::size_t at) {
    return static_cast<std::uint32_t>(u16(b, at)) | static_cast<std::uint32_t>(u16(b, at + 2)) << 16;
}

struct FreeDeleter {
    void operator()(char* p) const { std::free(p); }
};

} // namespace

JarFile JarFile::open(const std::filesystem::path& file) {
    JarFile jar;
    jar.path = file;
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    jar.bytes = text.str();
    const std::string& b = jar.bytes;
    const PackError notJar(file.u8string() + ": not a jar file");
    if (!in || b.size() < 22) {
        throw notJar;
    }
    // The end record lies in the last 64 KiB + 22 bytes (a comment before it).
    std::size_t end = std::string::npos;
    const std::size_t lowest = b.size() > 65557 ? b.size() - 65557 : 0;
    for (std::size_t at = b.size() - 22 + 1; at-- > lowest;) {
        if (u32(b, at) == 0x06054b50) {
            end = at;
            break;
        }
    }
    if (end == std::string::npos) {
        throw notJar;
    }
    const std::uint16_t count = u16(b, end + 10);
    std::size_t at = u32(b, end + 16);
    for (std::uint16_t i = 0; i < count; ++i) {
        if (at + 46 > b.size() || u32(b, at) != 0x02014b50) {
            throw notJar;
        }
        Entry entry;
        entry.method = u16(b, at + 10);
        entry.compressedSize = u32(b, at + 20);
        entry.size = u32(b, at + 24);
        const std::size_t nameLength = u16(b, at + 28);
        const std::size_t extraLength = u16(b, at + 30);
        const std::size_t commentLength = u16(b, at + 32);
        entry.localHeader = u32(b, at + 42);
        if (at + 46 + nameLength > b.size()) {
            throw notJar;
        }
        entry.name = b.substr(at + 46, nameLength);
        jar.entries.push_back(std::move(entry));
        at += 46 + nameLength + extraLength + commentLength;
    }
    return jar;
}

bool JarFile::contains(const std::string& name) const {
    return std::any_of(entries.begin(), entries.end(), [&](const Entry& e) { return e.name == name; });
}

std::vector<std::string> JarFile::names() const {
    std::vector<std::string> result;
    for (const Entry& entry : entries) {
        result.push_back(entry.name);
    }
    return result;
}

std::optional<std::string> JarFile::read(const std::string& name) const {
    const auto it = std::find_if(entries.begin(), entries.end(), [&](const Entry& e) { return e.name == name; });
    if (it == entries.end()) {
        return std::nullopt;
    }
    const std::string& b = bytes;
    const PackError broken(path.u8string() + ": " + name + ": cannot read the entry");
    if (std::size_t{it->localHeader} + 30 > b.size() || u32(b, it->localHeader) != 0x04034b50) {
        throw broken;
    }
    const std::size_t data = it->localHeader + 30u + u16(b, it->localHeader + 26) + u16(b, it->localHeader + 28);
    if (data + it->compressedSize > b.size()) {
        throw broken;
    }
    if (it->method == 0) {
        return b.substr(data, it->compressedSize);
    }
    if (it->method != 8 || it->compressedSize > 0x7fffffff) {
        throw broken;
    }
    int length = 0;
    std::unique_ptr<char, FreeDeleter> inflated(stbi_zlib_decode_noheader_malloc(
        b.data() + data, static_cast<int>(it->compressedSize), &length));
    if (!inflated) {
        throw broken;
    }
    return std::string(inflated.get(), static_cast<std::size_t>(length));
}

std::optional<std::string> JarFile::mainClass() const {
    const std::optional<std::string> manifest = read("META-INF/MANIFEST.MF");
    if (!manifest) {
        return std::nullopt;
    }
    // Main-Class: value, continuation lines start with a blank.
    std::istringstream in(*manifest);
    std::string line;
    std::optional<std::string> value;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        if (value && !line.empty() && line[0] == ' ') {
            *value += line.substr(1);
            continue;
        }
        if (value) {
            break;
        }
        const std::string key = "Main-Class:";
        if (line.compare(0, key.size(), key) == 0) {
            value = line.substr(key.size());
            value->erase(0, value->find_first_not_of(' '));
        }
    }
    return value;
}

} // namespace pack
