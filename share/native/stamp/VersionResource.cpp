/*
 * Writes the version resource as a tree of nested nodes, front to back into one ByteWriter. A node
 * starts with its lengths set to zero, and valueLength and close patch them once the content is
 * there. A parent's length covers its children, so children must be written and closed before the
 * parent. The application's texts pass through stringTable, which converts them to UTF-16 and
 * refuses a value that is too long under the name of its option.
 */
#include "VersionResource.h"

#include <string>
#include <utility>
#include <vector>

#include "ByteWriter.h"
#include "StampError.h"
#include "Utf.h"

namespace stamp {

namespace {

constexpr std::uint16_t binaryType = 0;
constexpr std::uint16_t textType = 1;

// One node of the version tree. Every node starts on a 4-byte boundary;
// its length runs to the end of its last byte, so the padding before a
// following sibling belongs to the parent only (as the build's resource
// compiler lays it out).
class Node {
public:
    Node(ByteWriter& out, const std::u16string& key, std::uint16_t type) : out(out) {
        out.align(4);
        start = out.size();
        out.u16(0);  // wLength
        out.u16(0);  // wValueLength
        out.u16(type);
        out.text(key, true);
        out.align(4);
    }
    // Counts characters with the terminator for text nodes, but bytes for binary ones.
    void valueLength(std::uint16_t units) { out.patch16(start + 2, units); }
    // Must be called by hand after the last child; no destructor does it, and a node left open
    // keeps length 0.
    void close() {
        const std::size_t length = out.size() - start;
        // The length field has 16 bits. This catches sums: two values of 40000 bytes each pass the
        // check in stringTable, but their table does not fit.
        if (length > 0xFFFF) {
            throw StampError("the values do not fit a version resource (over 64 KB)");
        }
        out.patch16(start, static_cast<std::uint16_t>(length));
    }

private:
    ByteWriter& out;
    std::size_t start = 0;
};

// One string of a table: its key, its UTF-8 value, and what the value
// came from (the option), as refusals name it.
struct StringValue {
    const char16_t* key;
    std::string value;
    std::string source;
};
using Strings = std::vector<StringValue>;

constexpr std::size_t nodeHeaderSize = 6;  // wLength, wValueLength, wType

void stringTable(ByteWriter& out, const std::u16string& key, const Strings& strings) {
    Node table(out, key, textType);
    for (const StringValue& string : strings) {
        const std::u16string text = utf16FromUtf8(string.value, "the value of " + string.source);
        const std::size_t keyBytes = (std::char_traits<char16_t>::length(string.key) + 1) * 2;
        // Works out the node's length before writing it, so that the refusal can name the option;
        // close would give only the general message. For CompanyName the key takes 24 bytes, 6 +
        // 24 is rounded up to 32, and at most 32750 UTF-16 units remain for the value.
        if (alignUp(nodeHeaderSize + keyBytes, 4) + (text.size() + 1) * 2 > 0xFFFF) {
            throw StampError("the value of " + string.source + " is too long for a version resource");
        }
        Node node(out, string.key, textType);
        out.text(text, true);
        node.valueLength(static_cast<std::uint16_t>(text.size() + 1));
        node.close();
    }
    table.close();
}

// The first two numbers as one 32-bit value: {2, 1, 0, 0} gives 0x00020001.
std::uint32_t high(const std::array<std::uint16_t, 4>& n) {
    return static_cast<std::uint32_t>(n[0]) << 16 | n[1];
}
std::uint32_t low(const std::array<std::uint16_t, 4>& n) {
    return static_cast<std::uint32_t>(n[2]) << 16 | n[3];
}

} // namespace

std::array<std::uint16_t, 4> VersionResource::numbers(const std::string& version) {
    std::vector<std::string> parts;
    std::size_t from = 0;
    for (;;) {
        const std::size_t dot = version.find('.', from);
        // At the last part dot is npos; the count is then larger than the rest, and substr stops
        // at the end of the string. A trailing dot yields one more, empty part.
        parts.push_back(version.substr(from, dot - from));
        if (dot == std::string::npos) {
            break;
        }
        from = dot + 1;
    }
    // Empty parts count as well, so "1.2.3.4." has five and is refused.
    if (parts.size() > 4) {
        throw StampError("the version \"" + version + "\" has more than four parts");
    }
    // Starts as zeros, so "2.1" gives {2, 1, 0, 0}.
    std::array<std::uint16_t, 4> result{};
    for (std::size_t i = 0; i < parts.size(); ++i) {
        std::uint32_t number = 0;
        for (std::size_t k = 0; k < parts[i].size() && parts[i][k] >= '0' && parts[i][k] <= '9'; ++k) {
            number = number * 10 + static_cast<std::uint32_t>(parts[i][k] - '0');
            // Checked after every digit: number is at most 65535 * 10 + 9 here, so even a very
            // long run of digits cannot overflow the 32 bits.
            if (number > 0xFFFF) {
                throw StampError("the version \"" + version + "\" has a number above 65535");
            }
        }
        result[i] = static_cast<std::uint16_t>(number);
    }
    return result;
}

Bytes VersionResource::build(const AppValues& app, const LauncherValues& launcher) {
    // Runs at once, before anything is written. It wraps the refusal to name the option, which
    // numbers itself does not know.
    const auto versionNumbers = [&app] {
        try {
            return numbers(app.version);
        } catch (const StampError& e) {
            throw StampError(std::string("--app-version: ") + e.what());
        }
    }();
    // Decides both the text and the option that a refusal names: without a description of its own,
    // a name that is too long is blamed on --app-name.
    const bool ownDescription = !app.description.empty();
    const std::string& description = ownDescription ? app.description : app.name;

    ByteWriter out;
    // The key takes 32 bytes with its terminator; 6 + 32 = 38 is rounded up to 40, where the fixed
    // part starts.
    Node root(out, u"VS_VERSION_INFO", binaryType);
    // VS_FIXEDFILEINFO; flags mask VS_FFI_FILEFLAGSMASK, VOS_NT_WINDOWS32, VFT_APP.
    const std::size_t fixedStart = out.size();
    out.u32(0xFEEF04BD);
    out.u32(0x00010000);
    // File version and then product version, each with its upper half first; both come from the
    // same option.
    out.u32(high(versionNumbers));
    out.u32(low(versionNumbers));
    out.u32(high(versionNumbers));
    out.u32(low(versionNumbers));
    out.u32(0x3F);
    out.u32(0);
    out.u32(0x40004);
    out.u32(1);
    out.u32(0);
    out.u32(0);
    out.u32(0);
    // Thirteen 32-bit fields, so 52 bytes.
    root.valueLength(static_cast<std::uint16_t>(out.size() - fixedStart));
    {
        Node fileInfo(out, u"StringFileInfo", textType);
        // The key spells language and code page in hexadecimal: 0409, and 04b0, which is 1200.
        // Each table's key must have its matching pair in Translation below.
        stringTable(out, u"040904b0",
                    {{u"CompanyName", launcher.vendor, "the launcher's CompanyName"},
                     {u"FileDescription", launcher.description, "the launcher's FileDescription"},
                     {u"FileVersion", launcher.version, "the launcher's FileVersion"},
                     {u"InternalName", "halyard", "the launcher's InternalName"},
                     {u"ProductName", "halyard", "the launcher's ProductName"},
                     {u"ProductVersion", launcher.version, "the launcher's ProductVersion"}});
        stringTable(out, u"000004b0",
                    {{u"CompanyName", app.vendor, "--app-vendor"},
                     {u"FileDescription", description, ownDescription ? "--app-description" : "--app-name"},
                     {u"FileVersion", app.version, "--app-version"},
                     {u"InternalName", app.name, "--app-name"},
                     {u"LegalCopyright", app.copyright, "--app-copyright"},
                     {u"OriginalFilename", app.originalFilename, "--app-original-filename"},
                     {u"ProductName", app.name, "--app-name"},
                     {u"ProductVersion", app.version, "--app-version"}});
        fileInfo.close();
    }
    {
        Node varInfo(out, u"VarFileInfo", textType);
        Node translation(out, u"Translation", binaryType);
        // US English and neutral, both Unicode (1200).
        out.u16(0x0409);
        out.u16(1200);
        out.u16(0x0000);
        out.u16(1200);
        // Two pairs of two 16-bit numbers, counted in bytes because the node is binary.
        translation.valueLength(8);
        translation.close();
        varInfo.close();
    }
    root.close();
    return out.take();
}

} // namespace stamp
