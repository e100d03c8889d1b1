#include "TarGzWriter.h"

#include <algorithm>
#include <cstring>

#include "ArchiveFiles.h"
#include "Deflater.h"
#include "FileIo.h"
#include "ImageEntries.h"
#include "InOrder.h"
#include "PackError.h"
#include "Reproducible.h"
#include "StepLog.h"

namespace pack {

namespace fs = std::filesystem;

namespace {

constexpr std::size_t block = 512;
// GNU tar and bsdtar end an archive on a whole record of 20 blocks.
constexpr std::size_t record = 20 * block;
// Each gzip member compresses this much of the tar stream: deflate looks
// back only 32 KiB, so pieces this size lose next to nothing.
constexpr std::size_t piece = std::size_t{1} << 20;

constexpr std::size_t nameField = 100;
constexpr std::size_t prefixField = 155;
constexpr std::uint64_t largestUstarSize = (std::uint64_t{1} << 33) - 1;   // 11 octal digits

// A piece of the tar stream: bytes made here, or a range of a file.
struct Segment {
    std::uint64_t start;   // in the tar stream
    std::uint64_t size;
    Bytes bytes;           // the headers and padding; empty for a file
    fs::path file;
};

void putText(Bytes& header, std::size_t offset, std::size_t field, const std::string& value) {
    std::memcpy(header.data() + offset, value.data(), std::min(field, value.size()));
}

// A number in octal, digits long, with a NUL after it.
void putOctal(Bytes& header, std::size_t offset, std::size_t digits, std::uint64_t value) {
    for (std::size_t i = digits; i-- > 0;) {
        header[offset + i] = static_cast<std::uint8_t>('0' + (value & 7));
        value >>= 3;
    }
    header[offset + digits] = 0;
}

// One pax record: "<length> <key>=<value>\n", the length counting itself.
std::string paxRecord(const std::string& key, const std::string& value) {
    const std::size_t rest = key.size() + value.size() + 3;   // ' ', '=', '\n'
    std::size_t length = rest + 1;
    while (std::to_string(length).size() + rest != length) {
        length = std::to_string(length).size() + rest;
    }
    return std::to_string(length) + " " + key + "=" + value + "\n";
}

// Where ustar's prefix and name fields split a long name, or npos.
std::size_t ustarSplit(const std::string& name) {
    if (name.size() <= nameField) {
        return 0;
    }
    for (std::size_t slash = name.find('/'); slash != std::string::npos; slash = name.find('/', slash + 1)) {
        if (slash <= prefixField && name.size() - slash - 1 <= nameField && slash + 1 < name.size()) {
            return slash;
        }
    }
    return std::string::npos;
}

class TarStream {
public:
    explicit TarStream(std::int64_t time) : time(static_cast<std::uint64_t>(std::max<std::int64_t>(time, 0))) {}

    void add(const ImageEntry& entry) {
        const bool directory = entry.kind == ImageEntry::Kind::directory;
        const std::string name = directory ? entry.name + "/" : entry.name;
        const std::uint64_t size = entry.kind == ImageEntry::Kind::file ? entry.size : 0;
        std::string pax;
        const std::size_t split = ustarSplit(name);
        if (split == std::string::npos) {
            pax += paxRecord("path", name);
        }
        if (entry.linkTarget.size() > nameField) {
            pax += paxRecord("linkpath", entry.linkTarget);
        }
        if (size > largestUstarSize) {
            pax += paxRecord("size", std::to_string(size));
        }
        if (!pax.empty()) {
            const std::string base = fs::path(entry.name).filename().string();
            header("PaxHeaders/" + base.substr(0, 80), 0, 0644, 'x', "", pax.size());
            inlineBytes(Bytes(pax.begin(), pax.end()));
            pad(pax.size());
        }
        const char type = directory ? '5' : entry.kind == ImageEntry::Kind::symlink ? '2' : '0';
        header(name, split, entry.mode, type, entry.linkTarget, size > largestUstarSize ? 0 : size);
        if (size) {
            segments.push_back({length, size, {}, entry.source});
            length += size;
            pad(size);
        }
    }

    void finish() {
        // Two empty blocks end the archive; the record is filled up.
        const std::uint64_t end = length + 2 * block;
        inlineBytes(Bytes((end + record - 1) / record * record - length, 0));
    }

    std::uint64_t size() const { return length; }

    // The bytes [start, start + count) of the stream.
    Bytes slice(std::uint64_t start, std::size_t count) const {
        Bytes out;
        out.reserve(count);
        auto at = std::upper_bound(segments.begin(), segments.end(), start,
                                   [](std::uint64_t offset, const Segment& s) { return offset < s.start; });
        for (--at; at != segments.end() && out.size() < count; ++at) {
            const std::uint64_t from = start + out.size() - at->start;
            const std::uint64_t take = std::min<std::uint64_t>(at->size - from, count - out.size());
            if (at->file.empty()) {
                out.insert(out.end(), at->bytes.begin() + static_cast<std::ptrdiff_t>(from),
                           at->bytes.begin() + static_cast<std::ptrdiff_t>(from + take));
            } else {
                appendFileBytes(at->file, from, take, out);
            }
        }
        return out;
    }

private:
    // A ustar header. split is where the name's prefix ends (0: the name
    // fits as it is); with npos a pax record before it gives the name, and
    // only its start goes into the name field.
    void header(const std::string& name, std::size_t split, unsigned mode, char type,
                const std::string& linkTarget, std::uint64_t size) {
        Bytes h(block, 0);
        if (split == 0 || split == std::string::npos) {
            putText(h, 0, nameField, name);
        } else {
            putText(h, 0, nameField, name.substr(split + 1));
            putText(h, 345, prefixField, name.substr(0, split));
        }
        putOctal(h, 100, 7, mode);
        putOctal(h, 108, 7, 0);   // uid
        putOctal(h, 116, 7, 0);   // gid
        putOctal(h, 124, 11, size);
        putOctal(h, 136, 11, time);
        h[156] = static_cast<std::uint8_t>(type);
        putText(h, 157, nameField, linkTarget);
        putText(h, 257, 6, std::string("ustar\0", 6));
        putText(h, 263, 2, "00");
        putText(h, 265, 32, "root");
        putText(h, 297, 32, "root");
        putOctal(h, 329, 7, 0);   // device numbers
        putOctal(h, 337, 7, 0);
        // The checksum counts its own field as blanks.
        std::memset(h.data() + 148, ' ', 8);
        unsigned sum = 0;
        for (std::uint8_t byte : h) {
            sum += byte;
        }
        putOctal(h, 148, 6, sum);
        h[155] = ' ';
        inlineBytes(std::move(h));
    }

    void pad(std::uint64_t size) {
        if (size % block) {
            inlineBytes(Bytes(block - size % block, 0));
        }
    }

    void inlineBytes(Bytes bytes) {
        if (bytes.empty()) {
            return;
        }
        // Headers and padding next to each other make one segment.
        if (!segments.empty() && segments.back().file.empty()) {
            Segment& last = segments.back();
            last.bytes.insert(last.bytes.end(), bytes.begin(), bytes.end());
            last.size += bytes.size();
        } else {
            const std::uint64_t size = bytes.size();
            segments.push_back({length, size, std::move(bytes), {}});
        }
        length = segments.back().start + segments.back().size;
    }

    std::uint64_t time;
    std::vector<Segment> segments;
    std::uint64_t length = 0;
};

class TarGzWriter : public FormatWriter {
public:
    std::string name() const override { return "tar.gz"; }
    bool fits(const Target& target) const override { return !target.isWindows(); }
    std::string fileName(const Image& image) const override {
        return image.topDirName + "-" + image.target.name + ".tar.gz";
    }

    void write(const Image& image, const fs::path& output, StepLog& log) const override {
        TarStream tar(outputTime());
        for (const ImageEntry& entry : listImageEntries(image)) {
            tar.add(entry);
        }
        tar.finish();
        const std::uint64_t size = tar.size();
        StepLog::Step step = log.begin(image.target.name + ": tar.gz", size);
        ArchiveOutput out(output);
        const unsigned workers = workerCount();
        std::vector<Deflater> deflaters(workers);
        const std::size_t pieces = static_cast<std::size_t>((size + piece - 1) / piece);
        const auto pieceSize = [size](std::size_t i) {
            return static_cast<std::size_t>(std::min<std::uint64_t>(piece, size - std::uint64_t{i} * piece));
        };
        runInOrder<Bytes>(
            pieces, workers, std::uint64_t{4} * workers * piece, [](std::size_t) { return piece; },
            [&](std::size_t i, unsigned worker) {
                const Bytes raw = tar.slice(std::uint64_t{i} * piece, pieceSize(i));
                return deflaters[worker].gzip(raw.data(), raw.size());
            },
            [&](std::size_t i, Bytes& compressed) {
                out.write(compressed);
                step.advance(pieceSize(i));
            });
        out.close();
        step.done();
    }
};

} // namespace

std::unique_ptr<FormatWriter> makeTarGzWriter() { return std::make_unique<TarGzWriter>(); }

} // namespace pack
