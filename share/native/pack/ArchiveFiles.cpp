/*
 * Writes an archive sequentially while counting its bytes, and loads ranges of input files into
 * memory for it. Stream failures are checked after each operation and become a PackError. A writer
 * must end with close(), since buffered data can still fail to reach the file at that point and
 * the stream's destructor would not report it.
 */
#include "ArchiveFiles.h"

#include "FileIo.h"
#include "PackError.h"

namespace pack {

ArchiveOutput::ArchiveOutput(const std::filesystem::path& path)
    : path(path), out(path, std::ios::binary | std::ios::trunc) {
    if (!out) {
        throw PackError("cannot create " + stamp::shown(path));
    }
}

void ArchiveOutput::write(const std::uint8_t* data, std::size_t size) {
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    if (!out) {
        throw PackError("cannot write " + stamp::shown(path) + " (is the disk full?)");
    }
    // Counted after the check, so position() covers just the bytes the stream has accepted. Some
    // of them may still be in its buffer until close().
    written += size;
}

void ArchiveOutput::close() {
    out.close();
    if (!out) {
        throw PackError("cannot write " + stamp::shown(path) + " (is the disk full?)");
    }
}

void appendFileBytes(const std::filesystem::path& file, std::uint64_t offset, std::uint64_t size, Bytes& out) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        throw PackError("cannot read " + stamp::shown(file));
    }
    if (offset) {
        in.seekg(static_cast<std::streamoff>(offset));
    }
    const std::size_t start = out.size();
    out.resize(start + size);
    in.read(reinterpret_cast<char*>(out.data() + start), static_cast<std::streamsize>(size));
    // One check covers a failed seek, a read error and an early end, since each leaves gcount()
    // short. The resize gives out back its former length, so the caller's earlier bytes survive
    // the throw; a size of 0 passes and appends nothing.
    if (static_cast<std::uint64_t>(in.gcount()) != size) {
        out.resize(start);
        throw PackError("cannot read " + stamp::shown(file) + ": it changed while it was packed");
    }
}

} // namespace pack
