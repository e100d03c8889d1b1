#include "VersionResource.h"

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
    void valueLength(std::uint16_t units) { out.patch16(start + 2, units); }
    void close() {
        const std::size_t length = out.size() - start;
        if (length > 0xFFFF) {
            throw StampError("the values do not fit a version resource (over 64 KB)");
        }
        out.patch16(start, static_cast<std::uint16_t>(length));
    }

private:
    ByteWriter& out;
    std::size_t start = 0;
};

using Strings = std::vector<std::pair<const char16_t*, std::string>>;

void stringTable(ByteWriter& out, const std::u16string& key, const Strings& strings) {
    Node table(out, key, textType);
    for (const auto& [name, value] : strings) {
        const std::u16string text = utf16FromUtf8(value, std::string("the value of ") +
                                                              utf8FromUtf16(name));
        if (text.size() + 1 > 0xFFFF) {
            throw StampError("the value of " + utf8FromUtf16(name) + " is too long for a version resource");
        }
        Node string(out, name, textType);
        out.text(text, true);
        string.valueLength(static_cast<std::uint16_t>(text.size() + 1));
        string.close();
    }
    table.close();
}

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
        parts.push_back(version.substr(from, dot - from));
        if (dot == std::string::npos) {
            break;
        }
        from = dot + 1;
    }
    if (parts.size() > 4) {
        throw StampError("the version \"" + version + "\" has more than four parts");
    }
    std::array<std::uint16_t, 4> result{};
    for (std::size_t i = 0; i < parts.size(); ++i) {
        std::uint32_t number = 0;
        for (std::size_t k = 0; k < parts[i].size() && parts[i][k] >= '0' && parts[i][k] <= '9'; ++k) {
            number = number * 10 + static_cast<std::uint32_t>(parts[i][k] - '0');
            if (number > 0xFFFF) {
                throw StampError("the version \"" + version + "\" has a number above 65535");
            }
        }
        result[i] = static_cast<std::uint16_t>(number);
    }
    return result;
}

Bytes VersionResource::build(const AppValues& app, const LauncherValues& launcher) {
    const auto versionNumbers = numbers(app.version);
    const std::string& description = app.description.empty() ? app.name : app.description;

    ByteWriter out;
    Node root(out, u"VS_VERSION_INFO", binaryType);
    // VS_FIXEDFILEINFO; flags mask VS_FFI_FILEFLAGSMASK, VOS_NT_WINDOWS32, VFT_APP.
    const std::size_t fixedStart = out.size();
    out.u32(0xFEEF04BD);
    out.u32(0x00010000);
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
    root.valueLength(static_cast<std::uint16_t>(out.size() - fixedStart));
    {
        Node fileInfo(out, u"StringFileInfo", textType);
        stringTable(out, u"040904b0",
                    {{u"CompanyName", launcher.vendor},
                     {u"FileDescription", launcher.description},
                     {u"FileVersion", launcher.version},
                     {u"InternalName", "halyard"},
                     {u"ProductName", "halyard"},
                     {u"ProductVersion", launcher.version}});
        stringTable(out, u"000004b0",
                    {{u"CompanyName", app.vendor},
                     {u"FileDescription", description},
                     {u"FileVersion", app.version},
                     {u"InternalName", app.name},
                     {u"LegalCopyright", app.copyright},
                     {u"OriginalFilename", app.originalFilename},
                     {u"ProductName", app.name},
                     {u"ProductVersion", app.version}});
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
        translation.valueLength(8);
        translation.close();
        varInfo.close();
    }
    root.close();
    return out.take();
}

} // namespace stamp
