// The .ico reader and the icon group made from what it accepts.
#include <cstddef>
#include <cstdint>

#include "IconFile.h"
#include "StampError.h"
#include "Stamper.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    try {
        const stamp::IconFile icon = stamp::IconFile::parse(stamp::Bytes(data, data + size));
        stamp::Stamper::iconGroup(icon, 1);
    } catch (const stamp::StampError&) {
    }
    return 0;
}
