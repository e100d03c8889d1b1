// The PE image reader, the resource tree reader and the writer behind them
// on arbitrary bytes: a refusal is fine, a crash or a read past the end is
// not. A stamped result must be readable again.
#include <cstddef>
#include <cstdint>

#include "IconFile.h"
#include "PeImage.h"
#include "StampError.h"
#include "Stamper.h"

namespace {

const stamp::IconFile& smallIcon() {
    // A 1x1 bitmap image.
    static const stamp::Bytes file = [] {
        stamp::Bytes bytes = {0, 0, 1, 0, 1, 0, 1, 1, 0, 0, 1, 0, 32, 0, 48, 0, 0, 0, 22, 0, 0, 0};
        const std::uint8_t dib[48] = {40, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 1, 0, 32, 0};
        bytes.insert(bytes.end(), dib, dib + sizeof dib);
        return bytes;
    }();
    static const stamp::IconFile icon = stamp::IconFile::parse(file);
    return icon;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const stamp::Bytes input(data, data + size);
    try {
        const stamp::Bytes output = stamp::Stamper::stamp(input, &smallIcon(), {}, {});
        stamp::PeImage::parse(output).resourceBytes();
    } catch (const stamp::StampError&) {
    }
    return 0;
}
