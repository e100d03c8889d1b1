/*
 * Computes SHA-1 over data given in pieces of any size. update passes full 64-byte blocks to
 * compress and keeps the remainder in buffer; finish sends the padding through update and reads
 * the digest from state. An object serves one message, since finish leaves the padding mixed into
 * its state.
 */
#include "Sha1.h"

#include <algorithm>
#include <cstring>

namespace pack {
namespace {

// bits must be from 1 to 31, as a shift by 32 is undefined; the calls here use 1, 5 and 30.
std::uint32_t rotl(std::uint32_t value, int bits) {
    return (value << bits) | (value >> (32 - bits));
}

} // namespace

Sha1::Sha1() : state{0x67452301u, 0xEFCDAB89u, 0x98BADCFEu, 0x10325476u, 0xC3D2E1F0u} {}

void Sha1::compress(const std::uint8_t* block) {
    std::uint32_t w[80];
    // Words are big-endian whatever the host's byte order: 61 62 63 80 becomes 0x61626380.
    for (int i = 0; i < 16; ++i) {
        w[i] = static_cast<std::uint32_t>(block[4 * i]) << 24 |
               static_cast<std::uint32_t>(block[4 * i + 1]) << 16 |
               static_cast<std::uint32_t>(block[4 * i + 2]) << 8 |
               static_cast<std::uint32_t>(block[4 * i + 3]);
    }
    for (int i = 16; i < 80; ++i) {
        w[i] = rotl(w[i - 3] ^ w[i - 8] ^ w[i - 14] ^ w[i - 16], 1);
    }
    std::uint32_t a = state[0], b = state[1], c = state[2], d = state[3], e = state[4];
    for (int i = 0; i < 80; ++i) {
        std::uint32_t f;
        std::uint32_t k;
        if (i < 20) {
            f = (b & c) | (~b & d);
            k = 0x5A827999u;
        } else if (i < 40) {
            f = b ^ c ^ d;
            k = 0x6ED9EBA1u;
        } else if (i < 60) {
            f = (b & c) | (b & d) | (c & d);
            k = 0x8F1BBCDCu;
        } else {
            f = b ^ c ^ d;
            k = 0xCA62C1D6u;
        }
        const std::uint32_t next = rotl(a, 5) + f + e + k + w[i];
        e = d;
        d = c;
        c = rotl(b, 30);
        b = a;
        a = next;
    }
    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
    state[4] += e;
}

void Sha1::update(const void* data, std::size_t size) {
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    totalBytes += size;
    // A part-filled block is completed first: with 60 bytes held and 10 given, 4 complete it and 6
    // go on below.
    if (buffered > 0) {
        const std::size_t take = std::min(size, buffer.size() - buffered);
        std::memcpy(buffer.data() + buffered, bytes, take);
        buffered += take;
        bytes += take;
        size -= take;
        if (buffered < buffer.size()) {
            return;
        }
        compress(buffer.data());
        buffered = 0;
    }
    for (; size >= 64; bytes += 64, size -= 64) {
        compress(bytes);
    }
    // Fewer than 64 bytes remain and buffer holds nothing pending, so they go to its start.
    std::memcpy(buffer.data(), bytes, size);
    buffered = size;
}

Sha1::Digest Sha1::finish() {
    // Taken before the padding, because update counts those bytes in totalBytes too.
    const std::uint64_t bits = totalBytes * 8;
    const std::uint8_t one = 0x80;
    update(&one, 1);
    const std::uint8_t zero = 0;
    // Stopping at 56 leaves 8 bytes for the length. A 3-byte message gets 52 zeros; one of 60
    // bytes runs on into a second block.
    while (buffered != 56) {
        update(&zero, 1);
    }
    std::uint8_t length[8];
    for (int i = 0; i < 8; ++i) {
        length[i] = static_cast<std::uint8_t>(bits >> (56 - 8 * i));
    }
    update(length, sizeof length);
    Digest digest;
    for (int i = 0; i < 5; ++i) {
        for (int j = 0; j < 4; ++j) {
            digest[4 * i + j] = static_cast<std::uint8_t>(state[i] >> (24 - 8 * j));
        }
    }
    return digest;
}

std::string hex(const Sha1::Digest& digest) {
    static const char digits[] = "0123456789abcdef";
    std::string text;
    for (std::uint8_t byte : digest) {
        text += digits[byte >> 4];
        text += digits[byte & 15];
    }
    return text;
}

} // namespace pack
