#pragma once

#include <cstdint>
#include <string>

#include "ByteReader.h"

namespace stamp {

struct ImageSize {
    std::int64_t width = 0;
    std::int64_t height = 0;

    // "16x16"
    std::string text() const { return std::to_string(width) + "x" + std::to_string(height); }
};

bool startsWithPng(const ByteReader& data);

// The size of one image of an icon file, a PNG stream or a bitmap (a
// BITMAPINFOHEADER, its palette, the colour rows and the mask rows), after
// checking that its header is well-formed, that it is 1 to 256 pixels wide
// and high and, for a bitmap, that every row is there. A refusal names the
// image as which.
ImageSize checkIconImage(const ByteReader& image, const std::string& which);

} // namespace stamp
