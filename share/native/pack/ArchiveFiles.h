#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>

#include "ByteReader.h"

namespace pack {

using stamp::Bytes;

// The file an archive writer makes, written in order; every failure is a
// PackError naming it.
class ArchiveOutput {
public:
    explicit ArchiveOutput(const std::filesystem::path& path);

    void write(const std::uint8_t* data, std::size_t size);
    void write(const Bytes& bytes) { write(bytes.data(), bytes.size()); }
    std::uint64_t position() const { return written; }
    // Flushes and closes; throws when the data did not all reach the file.
    void close();

private:
    std::filesystem::path path;
    std::ofstream out;
    std::uint64_t written = 0;
};

// size bytes of a file of the image from offset on, appended to out.
// Throws PackError naming the file when it cannot be read or is shorter
// (it changed while it was packed).
void appendFileBytes(const std::filesystem::path& file, std::uint64_t offset, std::uint64_t size, Bytes& out);

} // namespace pack
