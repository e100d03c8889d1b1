// The implementation of Debian's header-only image libraries, compiled once
// here; the rest of the code includes them as headers only. PNG input only,
// from memory; PNG output goes through libdeflate, which compresses better
// and faster than the writer's own deflate.
#include <cstdlib>

#include <libdeflate.h>

namespace {

unsigned char* compressForPng(unsigned char* data, int length, int* outLength, int /*quality*/) {
    libdeflate_compressor* compressor = libdeflate_alloc_compressor(9);
    if (!compressor) {
        return nullptr;
    }
    const std::size_t bound = libdeflate_zlib_compress_bound(compressor, static_cast<std::size_t>(length));
    auto* out = static_cast<unsigned char*>(std::malloc(bound));
    const std::size_t written =
        out ? libdeflate_zlib_compress(compressor, data, static_cast<std::size_t>(length), out, bound) : 0;
    libdeflate_free_compressor(compressor);
    if (written == 0) {
        std::free(out);
        return nullptr;
    }
    *outLength = static_cast<int>(written);
    return out;
}

} // namespace

#define STBI_ONLY_PNG
#define STBI_NO_STDIO
#define STBI_NO_LINEAR
#define STBI_NO_HDR
#define STB_IMAGE_IMPLEMENTATION
#include <stb_image.h>

#define STBI_WRITE_NO_STDIO
#define STBIW_ZLIB_COMPRESS compressForPng
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

#define STB_IMAGE_RESIZE_IMPLEMENTATION
#include <stb_image_resize.h>
