/*
 * Reads zip files in memory. open() loads the whole file, finds the end record from the back and
 * walks the central directory into a list of entries. read() goes from an entry to its local
 * header and on to its data in those same bytes, so the file on disk is not touched again, and
 * mainClass() is built on read(). Deflated data is unpacked by the zlib decoder that stb_image
 * carries for PNG.
 */
#include "JarFile.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>

#include "ByteReader.h"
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

// The jar's bytes read little-endian; the callers check every range first.
stamp::ByteReader readerOf(const std::string& bytes, const std::filesystem::path& file) {
    return stamp::ByteReader(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), file.u8string());
}

// The decoder allocates its result with malloc, so it must go back through free and not delete.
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
    const stamp::ByteReader r = readerOf(b, file);
    const PackError notJar(file.u8string() + ": not a jar file");
    // An end record without a comment takes 22 bytes. Shorter files are refused here, before the
    // subtraction below could wrap around.
    if (!in || b.size() < 22) {
        throw notJar;
    }
    // The end record lies in the last 64 KiB + 22 bytes (a comment before it).
    std::size_t end = std::string::npos;
    // 65557 is the longest comment, 65535 bytes, plus the 22 of the record.
    const std::size_t lowest = b.size() > 65557 ? b.size() - 65557 : 0;
    // Runs backwards and ends at lowest itself. With 100 bytes at starts as 79, so the first
    // offset tested is 78 and the last is 0.
    for (std::size_t at = b.size() - 22 + 1; at-- > lowest;) {
        if (r.u32(at) == 0x06054b50) {
            end = at;
            break;
        }
    }
    if (end == std::string::npos) {
        throw notJar;
    }
    // The end record holds the number of entries at offset 10 and the start of the central
    // directory at offset 16.
    const std::uint16_t count = r.u16(end + 10);
    std::size_t at = r.u32(end + 16);
    for (std::uint16_t i = 0; i < count; ++i) {
        // The fixed part of a directory entry is 46 bytes; its presence is checked before any
        // field is read.
        if (at + 46 > b.size() || r.u32(at) != 0x02014b50) {
            throw notJar;
        }
        Entry entry;
        entry.method = r.u16(at + 10);
        entry.compressedSize = r.u32(at + 20);
        entry.size = r.u32(at + 24);
        const std::size_t nameLength = r.u16(at + 28);
        const std::size_t extraLength = r.u16(at + 30);
        const std::size_t commentLength = r.u16(at + 32);
        entry.localHeader = r.u32(at + 42);
        if (at + 46 + nameLength > b.size()) {
            throw notJar;
        }
        entry.name = b.substr(at + 46, nameLength);
        jar.entries.push_back(std::move(entry));
        // Name, extra field and comment follow the fixed part. A name of 20 bytes with neither of
        // the others moves on by 66. A step past the end is caught by the check at the top of the
        // next round.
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

// An absent entry gives nothing, while one that is there but cannot be unpacked throws. Of two
// entries with the same name the first is read.
std::optional<std::string> JarFile::read(const std::string& name) const {
    const auto it = std::find_if(entries.begin(), entries.end(), [&](const Entry& e) { return e.name == name; });
    if (it == entries.end()) {
        return std::nullopt;
    }
    const std::string& b = bytes;
    const stamp::ByteReader r = readerOf(b, path);
    const PackError broken(path.u8string() + ": " + name + ": cannot read the entry");
    // Widened to size_t before adding, so that a large offset does not wrap around in 32 bits
    // where size_t is wider.
    if (std::size_t{it->localHeader} + 30 > b.size() || r.u32(it->localHeader) != 0x04034b50) {
        throw broken;
    }
    // The lengths are taken from the local header, because its extra field may differ in length
    // from the one in the central directory.
    const std::size_t data = it->localHeader + 30u + r.u16(it->localHeader + 26) + r.u16(it->localHeader + 28);
    if (data + it->compressedSize > b.size()) {
        throw broken;
    }
    if (it->method == 0) {
        return b.substr(data, it->compressedSize);
    }
    // Method 8 is deflate. The decoder takes the length as an int, hence the upper limit.
    if (it->method != 8 || it->compressedSize > 0x7fffffff) {
        throw broken;
    }
    int length = 0;
    // A zip holds bare deflate data without a zlib header, so the variant that expects none is
    // used.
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
    // A value may run over several lines: "Main-Class: com.example.Ma" followed by " in" gives
    // com.example.Main. The first line that does not continue it ends the search.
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
            // A value of blanks only becomes an empty text, which still counts as a Main-Class
            // that is present.
            value->erase(0, value->find_first_not_of(' '));
        }
    }
    return value;
}

} // namespace pack
