/*
 * Rewrites two timestamps inside a compound file without changing its size or layout. CompoundFile
 * loads the sector tables when it is constructed; streamBytes() then turns a stream into a list
 * holding the file offset of each of its bytes. With that list setSummaryTimes() can parse the
 * stream as if it lay in one piece and put changed bytes back where they are scattered in the
 * file. Problems of shape or access end in fail(), which throws.
 */
#include "MsiSummaryTime.h"

#include <fstream>
#include <string>
#include <vector>

#include "PackError.h"

namespace pack {
namespace {

// Ends a sector chain. This value and the one above it are not sector numbers.
constexpr std::uint32_t endOfChain = 0xFFFFFFFEu;

// A compound file opened for reading and writing in place. The header fields and the whole FAT are
// held in memory after construction; the directory and stream contents are read from the file on
// each call.
class CompoundFile {
public:
    explicit CompoundFile(const std::filesystem::path& path)
        : path(path), file(path, std::ios::binary | std::ios::in | std::ios::out) {
        if (!file) {
            fail("cannot open");
        }
        const std::vector<std::uint8_t> header = read(0, 512);
        static const std::uint8_t signature[] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
        if (!std::equal(std::begin(signature), std::end(signature), header.begin())) {
            fail("not a compound file");
        }
        // The sizes are stored as powers of two: 9 is 512 bytes, 12 is 4096, and 6 is a mini
        // sector of 64. They are checked first because every offset below is computed by shifting
        // with them.
        sectorShift = le16(header, 0x1E);
        miniShift = le16(header, 0x20);
        if ((sectorShift != 9 && sectorShift != 12) || miniShift != 6) {
            fail("unexpected sector sizes");
        }
        firstDirectory = le32(header, 0x30);
        miniCutoff = le32(header, 0x38);
        firstMiniFat = le32(header, 0x3C);
        // The FAT's sectors: 109 in the header, then chained DIFAT sectors.
        std::vector<std::uint32_t> fatSectors;
        const std::uint32_t fatCount = le32(header, 0x2C);
        for (std::size_t i = 0; i < 109 && fatSectors.size() < fatCount; ++i) {
            fatSectors.push_back(le32(header, 0x4C + 4 * i));
        }
        const std::size_t perSector = sectorSize() / 4;
        // Runs only when the header's 109 places were not enough. The last number of a DIFAT
        // sector links to the next one, so a 512-byte sector lists 127 FAT sectors, not 128. Even
        // a chain that loops ends, since each round adds numbers until fatCount is reached.
        for (std::uint32_t difat = le32(header, 0x44); fatSectors.size() < fatCount;) {
            if (difat >= endOfChain) {
                fail("DIFAT ends early");
            }
            const std::vector<std::uint8_t> sector = read(sectorOffset(difat), sectorSize());
            for (std::size_t i = 0; i + 1 < perSector && fatSectors.size() < fatCount; ++i) {
                fatSectors.push_back(le32(sector, 4 * i));
            }
            difat = le32(sector, 4 * (perSector - 1));
        }
        // Joins the FAT sectors in order, so that fat[n] is the sector that follows sector n in
        // its chain.
        for (std::uint32_t sector : fatSectors) {
            const std::vector<std::uint8_t> bytes = read(sectorOffset(sector), sectorSize());
            for (std::size_t i = 0; i < perSector; ++i) {
                fat.push_back(le32(bytes, 4 * i));
            }
        }
    }

    // The file offset of every byte of the stream with this name.
    std::vector<std::uint64_t> streamBytes(const std::u16string& name) {
        const std::vector<std::uint64_t> directory = chainBytes(firstDirectory, fat, sectorShift, nullptr);
        const std::vector<std::uint8_t> entries = readMapped(directory);
        if (entries.size() < 128) {
            fail("no directory");
        }
        // The first directory entry is the root, and its start sector is where the mini stream
        // begins.
        const std::uint32_t miniStreamStart = le32(entries, 116);
        for (std::size_t at = 0; at + 128 <= entries.size(); at += 128) {
            // The stored length is in bytes and counts the closing null: a name of 19 characters
            // has 40. Type 2 is a stream, so a storage with the same name is passed over.
            const std::size_t nameBytes = le16(entries, at + 64);
            if (entries[at + 66] != 2 || nameBytes != 2 * (name.size() + 1)) {
                continue;
            }
            bool same = true;
            for (std::size_t i = 0; i < name.size(); ++i) {
                same = same && le16(entries, at + 2 * i) == name[i];
            }
            if (!same) {
                continue;
            }
            const std::uint32_t start = le32(entries, at + 116);
            const std::uint64_t size = le32(entries, at + 120);
            std::vector<std::uint64_t> bytes;
            // A stream below the cutoff lies in 64-byte mini sectors, chained by the mini FAT.
            // Those sectors are pieces of the mini stream, which is itself an ordinary chain, so
            // its offsets have to be worked out first.
            if (size < miniCutoff) {
                const std::vector<std::uint64_t> miniStream =
                    chainBytes(miniStreamStart, fat, sectorShift, nullptr);
                const std::vector<std::uint8_t> miniFatBytes =
                    readMapped(chainBytes(firstMiniFat, fat, sectorShift, nullptr));
                std::vector<std::uint32_t> miniFat;
                for (std::size_t i = 0; i + 4 <= miniFatBytes.size(); i += 4) {
                    miniFat.push_back(le32(miniFatBytes, i));
                }
                bytes = chainBytes(start, miniFat, miniShift, &miniStream);
            } else {
                bytes = chainBytes(start, fat, sectorShift, nullptr);
            }
            if (bytes.size() < size) {
                fail("a stream shorter than its entry says");
            }
            // A chain covers whole sectors. A stream of 400 bytes in 7 mini sectors yields 448
            // offsets, and the last 48 are padding.
            bytes.resize(size);
            return bytes;
        }
        fail("no summary information");
    }

    // Reads byte by byte, because neighbours in the stream need not be neighbours in the file.
    std::vector<std::uint8_t> readMapped(const std::vector<std::uint64_t>& offsets) {
        std::vector<std::uint8_t> bytes;
        bytes.reserve(offsets.size());
        for (std::uint64_t offset : offsets) {
            bytes.push_back(read(offset, 1)[0]);
        }
        return bytes;
    }

    void writeMapped(const std::vector<std::uint64_t>& offsets, std::size_t at,
                     const std::uint8_t* data, std::size_t size) {
        // The position counts within the stream, and at() throws beyond its end, so a write cannot
        // spill into other data. A failed put leaves the stream in a failed state, which the one
        // check after the flush sees.
        for (std::size_t i = 0; i < size; ++i) {
            file.seekp(static_cast<std::streamoff>(offsets.at(at + i)));
            file.put(static_cast<char>(data[i]));
        }
        file.flush();
        if (!file) {
            fail("cannot write");
        }
    }

    [[noreturn]] void fail(const std::string& what) const {
        throw PackError(path.string() + ": " + what);
    }

    static std::uint32_t le16(const std::vector<std::uint8_t>& b, std::size_t at) {
        return static_cast<std::uint32_t>(b.at(at) | b.at(at + 1) << 8);
    }
    static std::uint32_t le32(const std::vector<std::uint8_t>& b, std::size_t at) {
        return le16(b, at) | le16(b, at + 2) << 16;
    }

private:
    std::size_t sectorSize() const { return std::size_t{1} << sectorShift; }
    std::uint64_t sectorOffset(std::uint32_t sector) const {
        // The header takes the place of one sector, so numbering starts behind it: with 512-byte
        // sectors, sector 2 begins at 1536.
        return (static_cast<std::uint64_t>(sector) + 1) << sectorShift;
    }

    std::vector<std::uint8_t> read(std::uint64_t offset, std::size_t size) {
        std::vector<std::uint8_t> bytes(size);
        file.seekg(static_cast<std::streamoff>(offset));
        file.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(size));
        if (!file) {
            fail("ends early");
        }
        return bytes;
    }

    // The offsets of a chain's bytes: in the file, or (for the mini
    // stream's sectors) in the file through the mini stream's own offsets.
    std::vector<std::uint64_t> chainBytes(std::uint32_t start, const std::vector<std::uint32_t>& table,
                                          unsigned shift, const std::vector<std::uint64_t>* container) {
        std::vector<std::uint64_t> offsets;
        const std::size_t size = std::size_t{1} << shift;
        // A start of endOfChain gives an empty list. The range check in the body runs before
        // table[sector] is read for the next step, and a chain with more steps than the table has
        // entries must have visited a sector twice.
        for (std::uint32_t sector = start, steps = 0; sector != endOfChain; sector = table[sector]) {
            if (sector >= table.size() || ++steps > table.size()) {
                fail("a broken sector chain");
            }
            for (std::size_t i = 0; i < size; ++i) {
                // Within a container this is a position in the mini stream, not in the file: mini
                // sector 3 starts at 192 and is looked up there.
                const std::uint64_t at = (static_cast<std::uint64_t>(sector) << shift) + i;
                if (container) {
                    if (at >= container->size()) {
                        fail("a mini sector beyond the mini stream");
                    }
                    offsets.push_back((*container)[at]);
                } else {
                    offsets.push_back(sectorOffset(sector) + i);
                }
            }
        }
        return offsets;
    }

    std::filesystem::path path;
    std::fstream file;
    unsigned sectorShift = 9;
    unsigned miniShift = 6;
    std::uint32_t firstDirectory = 0;
    std::uint32_t miniCutoff = 4096;
    std::uint32_t firstMiniFat = endOfChain;
    std::vector<std::uint32_t> fat;
};

} // namespace

void setSummaryTimes(const std::filesystem::path& msi, std::int64_t unixSeconds) {
    CompoundFile file(msi);
    const std::vector<std::uint64_t> stream = file.streamBytes(u"\x05SummaryInformation");
    const std::vector<std::uint8_t> bytes = file.readMapped(stream);
    // The property set opens with the byte order mark 0xFFFE. 48 bytes are needed to read the
    // first section's offset at 44.
    if (bytes.size() < 48 || CompoundFile::le16(bytes, 0) != 0xFFFE) {
        file.fail("summary information of an unknown shape");
    }
    const std::size_t section = CompoundFile::le32(bytes, 44);
    if (section + 8 > bytes.size()) {
        file.fail("summary information of an unknown shape");
    }
    // A section starts with its size and its property count, 4 bytes each; pairs of id and offset
    // follow, 8 bytes a pair.
    const std::uint32_t count = CompoundFile::le32(bytes, section + 4);
    // Windows' FILETIME: 100 ns steps since 1601.
    const std::uint64_t filetime = (static_cast<std::uint64_t>(unixSeconds) + 11644473600ull) * 10000000ull;
    std::uint8_t value[8];
    for (int i = 0; i < 8; ++i) {
        value[i] = static_cast<std::uint8_t>(filetime >> (8 * i));
    }
    constexpr std::uint32_t createTime = 12, lastSaveTime = 13, vtFiletime = 64;
    int patched = 0;
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::size_t entry = section + 8 + 8 * static_cast<std::size_t>(i);
        // Also stops a count that is larger than the stream could hold.
        if (entry + 8 > bytes.size()) {
            file.fail("summary information of an unknown shape");
        }
        const std::uint32_t id = CompoundFile::le32(bytes, entry);
        // Property offsets count from the start of the section, not of the stream.
        const std::size_t at = section + CompoundFile::le32(bytes, entry + 4);
        // A value is a 4-byte type and then the 8-byte time, hence 12. The write below starts at 4
        // and leaves the type as it is.
        if ((id != createTime && id != lastSaveTime) || at + 12 > bytes.size() ||
            CompoundFile::le32(bytes, at) != vtFiletime) {
            continue;
        }
        file.writeMapped(stream, at + 4, value, sizeof value);
        ++patched;
    }
    // One of the two times is enough; a summary with neither is refused, so that the caller does
    // not take an unchanged file for a patched one.
    if (patched == 0) {
        file.fail("no creation time in the summary information");
    }
}

} // namespace pack
