/*
 * Checks that a PE image is an unsigned halyard launcher, edits its parsed resource tree and has
 * the image rebuilt around the new tree. All checks on the launcher come before the first change
 * to the tree. The images of an icon become separate resources, and the group refers to them by
 * number, so both must number the images in the same order from the same first id.
 */
#include "Stamper.h"

#include "ByteWriter.h"
#include "PeImage.h"
#include "ResourceTree.h"
#include "StampError.h"

namespace stamp {

namespace {

constexpr std::uint16_t usEnglish = 0x0409;  // the build's resource language
// The size of a BITMAPINFOHEADER, which such a header also holds in its own first field.
constexpr std::uint32_t dibHeaderSize = 40;

Resource resource(std::uint16_t type, std::uint16_t name, Bytes data) {
    Resource r;
    r.type = ResourceKey::number(type);
    r.name = ResourceKey::number(name);
    r.language = ResourceKey::number(usEnglish);
    r.data = std::move(data);
    return r;
}

} // namespace

Bytes Stamper::iconGroup(const IconFile& icon, std::uint16_t firstId) {
    ByteWriter out;
    out.u16(0);
    // Type 1 marks the group as icons; cursors use 2.
    out.u16(1);
    out.u16(static_cast<std::uint16_t>(icon.images().size()));
    std::uint16_t id = firstId;
    for (const IconImage& image : icon.images()) {
        std::uint16_t planes = image.planes;
        std::uint16_t bitCount = image.bitCount;
        // As the build's resource compiler does: a bitmap's own header has
        // the last word on planes and bits per pixel.
        const ByteReader dib(image.data, "icon image");
        // The header's first field is its size; planes and bits per pixel lie at offsets 12 and
        // 14. A PNG has no such header, so the directory's values stand.
        if (!image.isPng() && dib.u32(0) == dibHeaderSize) {
            planes = dib.u16(12);
            bitCount = dib.u16(14);
        }
        // In the icon format a width or height byte of 0 stands for 256.
        out.u8(image.width);
        out.u8(image.height);
        out.u8(image.colorCount);
        out.u8(image.reserved);
        out.u16(planes);
        out.u16(bitCount);
        out.u32(static_cast<std::uint32_t>(image.data.size()));
        // A group entry ends in the 16-bit id of an icon resource, where an .ico file has the
        // offset of the image.
        out.u16(id++);
    }
    return out.take();
}

Bytes Stamper::stamp(const Bytes& launcher, const IconFile* icon, const AppValues& app,
                     const LauncherValues& own) {
    return stamp(launcher, icon, VersionResource::build(app, own));
}

Bytes Stamper::stamp(const Bytes& launcher, const IconFile* icon, const Bytes& version) {
    const PeImage image = PeImage::parse(launcher);
    if (image.machine() != PeImage::machineAmd64 && image.machine() != PeImage::machineArm64) {
        throw StampError("not a halyard launcher: neither an x86_64 nor an ARM64 image");
    }
    // A signature covers the resources too, so changing them would make it invalid.
    if (image.isSigned()) {
        throw StampError("the launcher is already signed; stamp the unsigned launcher, then sign the result");
    }
    if (!image.exports(launcherExport)) {
        throw StampError("not a halyard launcher: it does not export " + std::string(launcherExport));
    }
    // Data entries in a resource section hold addresses relative to the image, not to the section,
    // so both parse and build need the section's own address.
    const std::uint32_t rva = image.resourceSection().virtualAddress;
    ResourceTree tree = ResourceTree::parse(image.resourceBytes(), rva);
    if (!tree.find(resource_type::manifest)) {
        throw StampError("not a halyard launcher: it has no manifest");
    }

    // Removes the whole type, whatever names and languages it has, so that no second version
    // resource is left beside the new one.
    tree.removeType(resource_type::version);
    if (icon) {
        // Icons and groups go together: a group left behind would refer to icons that are gone or
        // replaced.
        tree.removeType(resource_type::icon);
        tree.removeType(resource_type::iconGroup);
        std::uint16_t id = 1;
        for (const IconImage& picture : icon->images()) {
            tree.add(resource(resource_type::icon, id++, picture.data));
        }
        // Its first id must equal the start of the loop above: three images become icons 1, 2 and
        // 3, and the group lists 1, 2 and 3.
        tree.add(resource(resource_type::iconGroup, 1, iconGroup(*icon, 1)));
    }
    tree.add(resource(resource_type::version, 1, version));
    return image.withResources(tree.build(rva));
}

} // namespace stamp
