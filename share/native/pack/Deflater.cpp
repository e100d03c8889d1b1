/*
 * Thin layer over libdeflate that turns one whole buffer into raw deflate or gzip data in a single
 * call, with the compressor allocated once and reused by later calls.
 */
#include "Deflater.h"

#include <libdeflate.h>

#include "PackError.h"

namespace pack {

void Deflater::Free::operator()(libdeflate_compressor* c) const { libdeflate_free_compressor(c); }

Deflater::Deflater(int level) : compressor(libdeflate_alloc_compressor(level)) {
    if (!compressor) {
        throw PackError("out of memory for a compressor");
    }
}

bool Deflater::deflate(const std::uint8_t* data, std::size_t size, Bytes& out) {
    // Without this test, size - 1 would wrap around for an empty input.
    if (size == 0) {
        return false;
    }
    // Room for one byte less than the input: what does not fit there is
    // stored instead.
    out.resize(size - 1);
    // libdeflate returns 0 when the stream does not fit: 100 bytes must come out as 99 or fewer,
    // else out ends empty and the result is false.
    const std::size_t written = libdeflate_deflate_compress(compressor.get(), data, size, out.data(), out.size());
    out.resize(written);
    return written != 0;
}

Bytes Deflater::gzip(const std::uint8_t* data, std::size_t size) {
    Bytes out(libdeflate_gzip_compress_bound(compressor.get(), size));
    const std::size_t written = libdeflate_gzip_compress(compressor.get(), data, size, out.data(), out.size());
    if (written == 0) {
        throw PackError("gzip compression failed");
    }
    out.resize(written);
    return out;
}

std::uint32_t Deflater::crc32(std::uint32_t crc, const std::uint8_t* data, std::size_t size) {
    return libdeflate_crc32(crc, data, size);
}

} // namespace pack
