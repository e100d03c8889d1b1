#pragma once

#include <filesystem>
#include <map>
#include <utility>
#include <vector>

#include "PixelImage.h"

namespace pack {

// The application's icon at every size a target wants, made from the one
// picture the manifest names: a PNG of any square size, or an .ico whose
// images are taken as they are (a missing size is made from its largest).
class IconSet {
public:
    // The images of a Windows icon, and the sizes desktops on Linux look
    // for under share/icons/hicolor.
    static const std::vector<int>& icoSizes();
    static const std::vector<int>& hicolorSizes();
    // The smallest picture taken as the source of every size.
    static constexpr int smallestSource = 32;
    // A PNG larger than this is refused before it is decoded.
    static constexpr int largestSource = 4096;

    // Throws PackError naming the file when it cannot be read, is neither a
    // PNG nor an .ico, is not square, or is smaller than smallestSource.
    static IconSet fromFile(const std::filesystem::path& file);

    // A Windows icon with an image of each of icoSizes(): the 256 one a PNG
    // stream, the others 32-bit bitmaps with their AND mask.
    Bytes ico() const;
    // A PNG of size x size pixels (1 to 1024).
    Bytes png(int size) const;

private:
    explicit IconSet(std::map<int, PixelImage> given) : given(std::move(given)) {}
    // The given image of this size, else one made from the largest.
    PixelImage at(int size) const;

    // Square images by their size.
    std::map<int, PixelImage> given;
};

} // namespace pack
