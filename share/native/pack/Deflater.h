#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "ByteReader.h"

struct libdeflate_compressor;

namespace pack {

using stamp::Bytes;

// A compressor of whole buffers (libdeflate), owned by one thread at a time.
class Deflater {
public:
    // The level of zip's and gzip's usual default.
    static constexpr int defaultLevel = 6;

    explicit Deflater(int level = defaultLevel);

    // A raw deflate stream of the bytes, or nothing when it would not be
    // smaller than they are (the caller then stores them).
    bool deflate(const std::uint8_t* data, std::size_t size, Bytes& out);
    // One gzip member holding the bytes.
    Bytes gzip(const std::uint8_t* data, std::size_t size);

    // The CRC-32 of zip and gzip, continued from crc (0 to start).
    static std::uint32_t crc32(std::uint32_t crc, const std::uint8_t* data, std::size_t size);

private:
    struct Free {
        void operator()(libdeflate_compressor* compressor) const;
    };
    std::unique_ptr<libdeflate_compressor, Free> compressor;
};

} // namespace pack
