#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ByteReader.h"

namespace pack {

using stamp::Bytes;

// A picture as four bytes a pixel, red, green, blue and alpha (not
// premultiplied), row after row from the top.
struct PixelImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;

    // The PNG stream's pixels; throws PackError "<what>: ..." when it is
    // not one, or when it is wider or higher than maxSide.
    static PixelImage fromPng(const std::uint8_t* data, std::size_t size, int maxSide,
                              const std::string& what);

    // A PNG stream of the pixels.
    Bytes png() const;
    // This square picture at size x size, through a filter that weighs
    // colour by alpha and works in linear light.
    PixelImage resized(int size) const;
};

} // namespace pack
