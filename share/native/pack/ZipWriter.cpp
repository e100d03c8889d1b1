/*
 * Writes an image as a zip, front to back. Links are first resolved into plain members; workers
 * then compute each member's CRC and, unless it is too large to hold in memory, try to compress
 * it. The Zip object writes the results one after another, remembering where each began, and
 * finish turns those records into the central directory. CRC and sizes are known before a local
 * header is written, so nothing has to be patched afterwards. Fields too small for a value switch
 * to their zip64 form.
 */
#include "ZipWriter.h"

#include <algorithm>
#include <ctime>
#include <limits>

#include "ArchiveFiles.h"
#include "ByteWriter.h"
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

constexpr std::uint32_t localHeaderSignature = 0x04034b50;
constexpr std::uint32_t centralHeaderSignature = 0x02014b50;
constexpr std::uint32_t endSignature = 0x06054b50;
constexpr std::uint32_t zip64EndSignature = 0x06064b50;
constexpr std::uint32_t zip64LocatorSignature = 0x07064b50;
constexpr std::uint16_t zip64ExtraId = 0x0001;
constexpr std::uint16_t timeExtraId = 0x5455;   // "UT": the modification time in UTC
constexpr std::uint16_t versionPlain = 20;
constexpr std::uint16_t versionZip64 = 45;
// The high byte names the host system, 3 for Unix; it tells readers that the upper half of the
// external attributes holds a Unix mode.
constexpr std::uint16_t madeOnUnix = 3 << 8;
constexpr std::uint16_t utf8Names = 1 << 11;
constexpr std::uint16_t stored = 0;
constexpr std::uint16_t deflated = 8;
constexpr std::uint32_t msDosDirectory = 0x10;
constexpr unsigned unixDirectory = 0040000;
constexpr unsigned unixFile = 0100000;
// In a zip the largest value of a field also means "see the zip64 data", so a real value equal to
// it needs zip64 too. That is why the comparisons below use >= and not >.
constexpr std::uint32_t max32 = std::numeric_limits<std::uint32_t>::max();
constexpr std::uint16_t max16 = std::numeric_limits<std::uint16_t>::max();

// A file larger than this is not held in memory: it is stored, read once
// for its CRC and once to copy it.
constexpr std::uint64_t inMemoryLimit = std::uint64_t{256} << 20;
// What the workers may hold, read and compressed, ahead of the writer.
constexpr std::uint64_t memoryBudget = std::uint64_t{768} << 20;
constexpr std::size_t copyChunk = std::size_t{1} << 20;

// One entry as the zip holds it.
struct Member {
    std::string name;       // with a trailing '/' for a directory
    fs::path source;        // of a file
    std::uint64_t size = 0;
    unsigned mode = 0;      // Unix type and permission bits
    bool directory = false;
};

// What a worker hands to Zip::add. The defaults, stored with CRC 0 and no data, are already right
// for directories and empty files.
struct Packed {
    std::uint32_t crc = 0;
    std::uint16_t method = stored;
    Bytes data;             // empty for a streamed file
    bool streamed = false;
};

struct CentralRecord {
    // Borrowed: the members must stay at the same address until finish has written the directory.
    const Member* member;
    std::uint32_t crc;
    std::uint16_t method;
    std::uint64_t compressedSize;
    std::uint64_t offset;
};

struct DosTime {
    std::uint16_t time;
    std::uint16_t date;
    std::uint32_t unixTime;
};

// The recorded time in both forms zip knows: MS-DOS fields (1980 to
// 2107, read as local time by most tools) and the "UT" extra field's UTC
// seconds, which unzip prefers.
DosTime dosTime(std::int64_t seconds) {
    const std::int64_t earliest = 315532800;   // 1980-01-01
    const std::int64_t latest = std::numeric_limits<std::int32_t>::max();
    // Clamped before the conversions below, so the year never falls under 1980 and the seconds fit
    // a signed 32-bit field.
    seconds = std::clamp(seconds, earliest, latest);
    const std::time_t t = static_cast<std::time_t>(seconds);
    const std::tm utc = *std::gmtime(&t);
    DosTime result;
    // Seconds are kept in steps of two: 14:30:07 becomes 14 << 11 | 30 << 5 | 3, which is 29635,
    // and reads back as 14:30:06.
    result.time = static_cast<std::uint16_t>(utc.tm_hour << 11 | utc.tm_min << 5 | utc.tm_sec / 2);
    // tm_year counts from 1900 and the zip date from 1980, hence the 80; tm_mon starts at 0 but
    // the zip month at 1.
    result.date = static_cast<std::uint16_t>((utc.tm_year - 80) << 9 | (utc.tm_mon + 1) << 5 | utc.tm_mday);
    result.unixTime = static_cast<std::uint32_t>(seconds);
    return result;
}

// A Windows image ships no links: a link to a file inside the image is
// stored as that file; any other is refused.
Member memberOf(const ImageEntry& entry, const fs::path& root) {
    // The name length is a 16-bit field, and the extra 1 leaves room for a directory's slash. A
    // name of 65534 bytes still passes.
    if (entry.name.size() + 1 > max16) {
        throw PackError(stamp::shown(entry.source) + ": its name is too long for a zip");
    }
    Member member{entry.name, entry.source, entry.size, entry.mode};
    switch (entry.kind) {
    case ImageEntry::Kind::directory:
        member.name += '/';
        member.directory = true;
        member.mode |= unixDirectory;
        return member;
    case ImageEntry::Kind::file:
        member.mode |= unixFile;
        return member;
    case ImageEntry::Kind::symlink:
        break;
    }
    std::error_code error;
    const fs::path target = fs::canonical(entry.source, error);
    // Both paths are canonical, so comparing their text is enough. With root /img, a target
    // /img/bin/a gives bin/a and is accepted, while /usr/x gives ../usr/x and is refused.
    const fs::path inside = error ? fs::path() : target.lexically_relative(root);
    const bool insideImage = !inside.empty() && *inside.begin() != "..";
    if (error || !insideImage || !fs::is_regular_file(target, error)) {
        throw PackError(stamp::shown(entry.source) + " is a link to \"" + entry.linkTarget +
                        "\", not to a file in the image: a zip for Windows holds no links");
    }
    const std::uint64_t size = fs::file_size(target, error);
    if (error) {
        throw PackError("cannot read " + stamp::shown(target) + ": " + error.message());
    }
    ImageEntry file = entry;
    file.kind = ImageEntry::Kind::file;
    file.source = target;
    file.size = size;
    const fs::perms exec = fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec;
    // The target's own permissions are reduced to two cases: 0755 if anyone may execute it,
    // otherwise 0644.
    file.mode = (fs::status(target).permissions() & exec) != fs::perms::none ? 0755 : 0644;
    // The copy is of kind file, so this recursion goes one level deep. The member keeps the link's
    // name but reads from the target.
    return memberOf(file, root);
}

// Call add once per member, in the order wanted in the archive, then finish once. Offsets come
// from the output's position, so nothing else may write to it in between.
class Zip {
public:
    Zip(const fs::path& output, std::int64_t time) : out(output), time(dosTime(time)) {}

    void add(const Member& member, const Packed& packed) {
        // A streamed file is stored uncompressed, so its compressed size is its own size.
        const std::uint64_t compressed = packed.streamed ? member.size : packed.data.size();
        // The position is taken before the header is written, because the directory must point at
        // the local header and not at the data.
        records.push_back({&member, packed.crc, packed.method, compressed, out.position()});
        // A local header's zip64 field must hold both sizes, so one large size moves both there.
        // The central header differs: it lists only the values that do not fit.
        const bool zip64Sizes = member.size >= max32 || compressed >= max32;
        stamp::ByteWriter header;
        header.u32(localHeaderSignature);
        header.u16(zip64Sizes ? versionZip64 : versionPlain);
        header.u16(utf8Names);
        header.u16(packed.method);
        header.u16(time.time);
        header.u16(time.date);
        header.u32(packed.crc);
        header.u32(zip64Sizes ? max32 : static_cast<std::uint32_t>(compressed));
        header.u32(zip64Sizes ? max32 : static_cast<std::uint32_t>(member.size));
        header.u16(static_cast<std::uint16_t>(member.name.size()));
        // The time field takes 4 bytes of id and length plus 5 of content; zip64 adds 4 + 16. The
        // length is thus 9 or 29 and must match what is written below.
        header.u16(static_cast<std::uint16_t>(9 + (zip64Sizes ? 20 : 0)));
        text(header, member.name);
        header.u16(timeExtraId);
        header.u16(5);
        header.u8(1);   // the modification time only
        header.u32(time.unixTime);
        if (zip64Sizes) {
            header.u16(zip64ExtraId);
            header.u16(16);
            u64(header, member.size);
            u64(header, compressed);
        }
        out.write(header.data());
        if (!packed.streamed) {
            out.write(packed.data);
            return;
        }
        Bytes chunk;
        // One chunk is held at a time; the last may be shorter. A file of 300 MiB and 5 bytes
        // takes 301 rounds, the last of 5 bytes.
        for (std::uint64_t at = 0; at < member.size; at += copyChunk) {
            chunk.clear();
            appendFileBytes(member.source, at, std::min<std::uint64_t>(copyChunk, member.size - at), chunk);
            out.write(chunk);
        }
    }

    void finish() {
        const std::uint64_t directoryStart = out.position();
        for (const CentralRecord& record : records) {
            out.write(centralHeader(record));
        }
        const std::uint64_t directorySize = out.position() - directoryStart;
        const std::uint64_t count = records.size();
        // Directory start and size are tested as well as the count, since a few large files can
        // push the directory past 4 GiB.
        const bool zip64 = count >= max16 || directorySize >= max32 || directoryStart >= max32;
        stamp::ByteWriter end;
        if (zip64) {
            const std::uint64_t recordStart = out.position();
            end.u32(zip64EndSignature);
            // The two versions take 4 bytes, the disk numbers 8 and the four 64-bit values 32,
            // which makes 44; the signature and this field are not counted.
            u64(end, 44);   // the size of the rest of this record
            end.u16(madeOnUnix | versionZip64);
            end.u16(versionZip64);
            end.u32(0);   // this disk, the directory's disk
            end.u32(0);
            u64(end, count);
            u64(end, count);
            u64(end, directorySize);
            u64(end, directoryStart);
            end.u32(zip64LocatorSignature);
            end.u32(0);
            // The locator has a fixed size and sits just before the end record, so a reader going
            // backwards finds the zip64 record through this offset.
            u64(end, recordStart);
            end.u32(1);   // disks
        }
        end.u32(endSignature);
        end.u16(0);
        end.u16(0);
        // Values too large are cut to the field's maximum, which sends the reader to the zip64
        // record.
        end.u16(static_cast<std::uint16_t>(std::min<std::uint64_t>(count, max16)));
        end.u16(static_cast<std::uint16_t>(std::min<std::uint64_t>(count, max16)));
        end.u32(static_cast<std::uint32_t>(std::min<std::uint64_t>(directorySize, max32)));
        end.u32(static_cast<std::uint32_t>(std::min<std::uint64_t>(directoryStart, max32)));
        end.u16(0);   // no comment
        out.write(end.data());
        out.close();
    }

private:
    // The low half goes first, as zip numbers are little-endian.
    static void u64(stamp::ByteWriter& out, std::uint64_t value) {
        out.u32(static_cast<std::uint32_t>(value));
        out.u32(static_cast<std::uint32_t>(value >> 32));
    }

    // Writes the bare bytes with no terminator; the header has given the length already.
    static void text(stamp::ByteWriter& out, const std::string& value) {
        for (char c : value) {
            out.u8(static_cast<std::uint8_t>(c));
        }
    }

    Bytes centralHeader(const CentralRecord& record) const {
        const Member& member = *record.member;
        // Only the fields that do not fit go into the zip64 extra field, in
        // this order.
        std::vector<std::uint64_t> wide;
        // A reader tells which values are present from the header fields that hold the maximum. A
        // small file at offset 5 GiB adds just its offset, so the extra data is 9 + 4 + 8 = 21
        // bytes long.
        if (member.size >= max32) {
            wide.push_back(member.size);
        }
        if (record.compressedSize >= max32) {
            wide.push_back(record.compressedSize);
        }
        if (record.offset >= max32) {
            wide.push_back(record.offset);
        }
        const std::uint16_t version = wide.empty() ? versionPlain : versionZip64;
        stamp::ByteWriter header;
        header.u32(centralHeaderSignature);
        header.u16(madeOnUnix | version);
        header.u16(version);
        header.u16(utf8Names);
        header.u16(record.method);
        header.u16(time.time);
        header.u16(time.date);
        header.u32(record.crc);
        header.u32(static_cast<std::uint32_t>(std::min<std::uint64_t>(record.compressedSize, max32)));
        header.u32(static_cast<std::uint32_t>(std::min<std::uint64_t>(member.size, max32)));
        header.u16(static_cast<std::uint16_t>(member.name.size()));
        header.u16(static_cast<std::uint16_t>(9 + (wide.empty() ? 0 : 4 + 8 * wide.size())));
        header.u16(0);   // no comment
        header.u16(0);   // disk
        header.u16(0);   // internal attributes
        // The Unix mode goes in the upper half and the MS-DOS flag in the lower: a directory with
        // mode 0755 gives 0x41ED0010.
        header.u32(static_cast<std::uint32_t>(member.mode) << 16 | (member.directory ? msDosDirectory : 0));
        header.u32(static_cast<std::uint32_t>(std::min<std::uint64_t>(record.offset, max32)));
        text(header, member.name);
        header.u16(timeExtraId);
        header.u16(5);
        header.u8(1);
        header.u32(time.unixTime);
        if (!wide.empty()) {
            header.u16(zip64ExtraId);
            header.u16(static_cast<std::uint16_t>(8 * wide.size()));
            for (std::uint64_t value : wide) {
                u64(header, value);
            }
        }
        return header.take();
    }

    ArchiveOutput out;
    DosTime time;
    std::vector<CentralRecord> records;
};

// Runs on a worker and changes nothing but its result and the Deflater it was given.
Packed pack(const Member& member, Deflater& deflater) {
    Packed packed;
    // The source is not opened here; a directory has no content to read.
    if (member.directory || member.size == 0) {
        return packed;
    }
    // The local header comes before the data and carries the CRC, so the whole file is read here
    // first. Zip::add reads it again, so it must not change in between.
    if (member.size > inMemoryLimit) {
        packed.streamed = true;
        Bytes chunk;
        for (std::uint64_t at = 0; at < member.size; at += copyChunk) {
            chunk.clear();
            appendFileBytes(member.source, at, std::min<std::uint64_t>(copyChunk, member.size - at), chunk);
            packed.crc = Deflater::crc32(packed.crc, chunk.data(), chunk.size());
        }
        return packed;
    }
    Bytes content;
    appendFileBytes(member.source, 0, member.size, content);
    packed.crc = Deflater::crc32(0, content.data(), content.size());
    // When deflate returns false, the content is stored as it was read, and the method stays at
    // its default.
    if (deflater.deflate(content.data(), content.size(), packed.data)) {
        packed.method = deflated;
    } else {
        packed.data = std::move(content);
    }
    return packed;
}

class ZipWriter : public FormatWriter {
public:
    std::string name() const override { return "zip"; }
    bool fits(const Target& target) const override { return target.isWindows(); }
    std::string fileName(const Image& image) const override {
        return image.topDirName + "-" + image.target.name + ".zip";
    }

    void write(const Image& image, const fs::path& output, StepLog& log) const override {
        const std::vector<ImageEntry> entries = listImageEntries(image);
        std::error_code error;
        // memberOf compares resolved link targets with this path, so it has to be resolved as
        // well.
        const fs::path root = fs::canonical(image.root, error);
        if (error) {
            throw PackError("cannot read " + stamp::shown(image.root) + ": " + error.message());
        }
        // Filled completely before the Zip takes pointers to its elements; growing it later could
        // move them.
        std::vector<Member> members;
        std::uint64_t total = 0;
        for (const ImageEntry& entry : entries) {
            members.push_back(memberOf(entry, root));
            // The member's size, not the entry's: for a link it is the size of the target, the
            // same number that advance reports later.
            total += members.back().size;
        }
        StepLog::Step step = log.begin(image.target.name + ": zip", total);
        Zip zip(output, outputTime());
        const unsigned workers = workerCount();
        // One for each worker, picked by worker number, so that no two threads share one.
        std::vector<Deflater> deflaters(workers);
        runInOrder<Packed>(
            members.size(), workers, memoryBudget,
            [&](std::size_t i) { return members[i].size > inMemoryLimit ? 0 : members[i].size; },
            [&](std::size_t i, unsigned worker) { return pack(members[i], deflaters[worker]); },
            [&](std::size_t i, Packed& packed) {
                zip.add(members[i], packed);
                step.advance(members[i].size);
            });
        zip.finish();
        // Reached only after finish has closed the output; an exception before this leaves the
        // step marked as failed.
        step.done();
    }
};

} // namespace

std::unique_ptr<FormatWriter> makeZipWriter() { return std::make_unique<ZipWriter>(); }

} // namespace pack
