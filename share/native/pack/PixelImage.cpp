/*
 * Decodes, encodes and resizes pictures through the stb libraries, holding them as four-channel
 * pixels throughout. A picture enters through fromPng, is scaled by resized into a new image, and
 * leaves through png as an encoded stream. A failure reported by stb becomes a PackError.
 */
#include "PixelImage.h"

#include <memory>

#include <stb_image.h>
#include <stb_image_resize.h>
#include <stb_image_write.h>

#include "PackError.h"

namespace pack {

namespace {

constexpr int channels = 4;
constexpr int alphaChannel = 3;

struct StbFree {
    void operator()(stbi_uc* pixels) const { stbi_image_free(pixels); }
};

// The write callback for stb, which may deliver the stream in pieces; each piece is appended to
// the Bytes passed as context.
void appendTo(void* context, void* data, int size) {
    auto* out = static_cast<Bytes*>(context);
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    out->insert(out->end(), bytes, bytes + size);
}

} // namespace

PixelImage PixelImage::fromPng(const std::uint8_t* data, std::size_t size, int maxSide,
                               const std::string& what) {
    // stb takes the length as an int, so a larger size has to be refused before the cast below.
    if (size > static_cast<std::size_t>(INT32_MAX)) {
        throw PackError(what + ": too large for a PNG image");
    }
    const int length = static_cast<int>(size);
    int width = 0;
    int height = 0;
    int stored = 0;
    // This reads only the header, so an oversized picture is refused before memory for its pixels
    // is allocated.
    if (!stbi_info_from_memory(data, length, &width, &height, &stored)) {
        throw PackError(what + ": not a readable PNG image (" + stbi_failure_reason() + ")");
    }
    if (width > maxSide || height > maxSide) {
        throw PackError(what + ": " + std::to_string(width) + "x" + std::to_string(height) +
                        " pixels is larger than an icon needs (at most " + std::to_string(maxSide) + ")");
    }
    // Asking for four channels makes stb convert what is stored, so the copy below can count on
    // width * height * 4 bytes even for a grey picture.
    std::unique_ptr<stbi_uc, StbFree> pixels(
        stbi_load_from_memory(data, length, &width, &height, &stored, channels));
    if (!pixels) {
        throw PackError(what + ": not a readable PNG image (" + stbi_failure_reason() + ")");
    }
    PixelImage image;
    image.width = width;
    image.height = height;
    image.rgba.assign(pixels.get(), pixels.get() + std::size_t(width) * std::size_t(height) * channels);
    return image;
}

Bytes PixelImage::png() const {
    Bytes out;
    // The last argument is the length of a row in bytes: 16 pixels give 64.
    if (!stbi_write_png_to_func(appendTo, &out, width, height, channels, rgba.data(), width * channels)) {
        throw PackError("cannot encode a " + std::to_string(width) + "x" + std::to_string(height) + " PNG image");
    }
    return out;
}

PixelImage PixelImage::resized(int size) const {
    if (size == width && size == height) {
        return *this;
    }
    PixelImage out;
    out.width = size;
    out.height = size;
    out.rgba.resize(std::size_t(size) * std::size_t(size) * channels);
    // A stride of 0 tells stb that the rows follow each other without gaps.
    if (!stbir_resize_uint8_srgb(rgba.data(), width, height, 0, out.rgba.data(), size, size, 0, channels,
                                 alphaChannel, 0)) {
        throw PackError("cannot resize a " + std::to_string(width) + "x" + std::to_string(height) +
                        " image to " + std::to_string(size) + "x" + std::to_string(size));
    }
    return out;
}

} // namespace pack
