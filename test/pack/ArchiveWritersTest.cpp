// The zip and tar.gz writers, read back by the machine's own unzip, tar and
// gzip: the trees they extract, with modes, links and times, against the
// image; identical bytes for the same image; what they refuse.
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <sstream>

#include <gtest/gtest.h>

#include "PackError.h"
#include "PackTestFiles.h"
#include "StepLog.h"
#include "TarGzWriter.h"
#include "Target.h"
#include "ZipWriter.h"

namespace {

using pack::FormatWriter;
using pack::PackError;
namespace fs = std::filesystem;

// Sets SOURCE_DATE_EPOCH for one scope.
class SourceDate {
public:
    explicit SourceDate(const char* seconds) { ::setenv("SOURCE_DATE_EPOCH", seconds, 1); }
    ~SourceDate() { ::unsetenv("SOURCE_DATE_EPOCH"); }
};

// The seed is fixed, so two fixtures get identical bytes for the same size; the test for identical
// archives depends on that. Random bytes do not shrink under deflate, which is why the zip check
// expects them stored.
std::string randomBytes(std::size_t size) {
    std::mt19937 generator(20240229);
    std::string bytes(size, '\0');
    for (char& c : bytes) {
        c = static_cast<char>(generator() & 0xFF);
    }
    return bytes;
}

std::string text(std::size_t size) {
    std::string out;
    for (int line = 0; out.size() < size; ++line) {
        out += "line " + std::to_string(line) + " of a text that compresses well\n";
    }
    out.resize(size);
    return out;
}

// What an entry extracts to: its kind and mode, and its bytes or link.
struct Node {
    char kind;   // 'd', 'f', 'l'
    unsigned mode;
    std::string content;

    bool operator==(const Node& other) const {
        return kind == other.kind && mode == other.mode && content == other.content;
    }
};

// Prints the size in place of the bytes, as a mismatch may involve 3 MB of content; a plain file
// shows as "f644 (3145728 bytes)". std::dec undoes std::oct, so the size and whatever is printed
// next come out decimal.
std::ostream& operator<<(std::ostream& out, const Node& node) {
    return out << node.kind << std::oct << node.mode << std::dec << " (" << node.content.size() << " bytes)";
}

using Tree = std::map<std::string, Node>;

// The tree below root, without following links.
Tree readTree(const fs::path& root) {
    Tree tree;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root)) {
        const std::string name = entry.path().lexically_relative(root).generic_string();
        // symlink_status looks at the link itself; status would report on the target, and a link
        // could not be told from a file.
        const fs::file_status status = entry.symlink_status();
        const unsigned mode = static_cast<unsigned>(status.permissions()) & 0777;
        if (status.type() == fs::file_type::symlink) {
            tree[name] = {'l', 0, fs::read_symlink(entry.path()).string()};
        } else if (status.type() == fs::file_type::directory) {
            tree[name] = {'d', mode, ""};
        } else {
            tree[name] = {'f', mode, readBytes(entry.path())};
        }
    }
    return tree;
}

// A small image with what archives get wrong: modes the archive must
// normalise, an executable, empty files and folders, names longer than
// ustar's fields, a name outside ASCII, links (on Linux), a few MB of
// incompressible and of compressible data across several gzip pieces.
struct ImageFixture {
    pack::Image image;
    pack::PackageInfo info;
    // What extracting the archive must give below the top directory.
    Tree expected;

    ImageFixture(const PackScratch& scratch, const std::string& targetName, const std::string& folder = "image") {
        image.target = *pack::findTarget(targetName);
        // Points at this object's own member, so a fixture has to stay where it was built and
        // outlive the use of its image.
        image.info = &info;
        image.root = scratch.path(folder);
        image.topDirName = "App-1.0";
        const bool windows = image.target.isWindows();
        image.launcherFile = windows ? "App.exe" : "App";
        info.launcherName = "App";
        info.version = "1.0";

        // Writes the file with one mode and records the one the archive should give it. In the
        // calls below, files with the owner's execute bit come out as 0755 (the launcher's 0700)
        // and the others as 0644 (0600 for App.cfg, 0664 for classes.txt).
        const auto file = [&](const std::string& name, const std::string& bytes, unsigned mode, unsigned expectedMode) {
            scratch.write(folder + "/" + name, bytes, fs::perms(mode));
            expected[name] = {'f', expectedMode, bytes};
        };
        // Called for each level, parents first, because readTree lists folders as entries of their
        // own. The mode is set in a separate step, since the one create_directories gives depends
        // on the umask.
        const auto directory = [&](const std::string& name, unsigned mode) {
            fs::create_directories(scratch.path(folder + "/" + name));
            fs::permissions(scratch.path(folder + "/" + name), fs::perms(mode));
            expected[name] = {'d', 0755, ""};
        };
        fs::create_directories(image.root);
        directory("app", 0755);
        directory("runtime", 0700);
        directory("runtime/lib", 0755);
        directory("share", 0755);
        directory("share/empty", 0750);
        file(image.launcherFile, "the launcher", 0700, 0755);
        file("app/App.cfg", "[Application]\napp.mainclass=Main\n", 0600, 0644);
        file("app/.package", "com.example.app\n", 0644, 0644);
        file("app/empty", "", 0644, 0644);
        // These are UTF-8 bytes. The literal is split because a hex escape swallows all the hex
        // digits that follow it: "\xafc" would be one escape, not \xaf and the letter c.
        file("app/\xc3\x9c" "n\xc3\xaf" "c\xc3\xb6" "d\xc3\xa9.txt", "not ASCII", 0644, 0644);
        file("runtime/lib/modules", randomBytes(3 << 20), 0644, 0644);
        file("runtime/lib/classes.txt", text(3 << 20), 0664, 0644);
        // 150 bytes with slashes: ustar's prefix and name fields hold it.
        const std::string deep = std::string(60, 'd') + "/" + std::string(40, 'e');
        directory("app/" + std::string(60, 'd'), 0755);
        directory("app/" + deep, 0755);
        // With the top directory in front the path has 158 bytes. Split at the last slash, it
        // leaves 113 bytes for the 155-byte prefix and 44 for the 100-byte name.
        file("app/" + deep + "/" + std::string(40, 'f') + ".jar", "deep", 0644, 0644);
        // One name of 120 bytes: only a pax record holds it.
        file("app/" + std::string(120, 'n') + ".jar", "long", 0755, 0755);
        if (windows) {
            // A Windows image holds no links: a link to one of its files is
            // stored as that file.
            fs::create_symlink("lib/modules", scratch.path(folder + "/runtime/modules-link"));
            // Has to come after the file() call for modules, whose recorded node is copied here.
            // The extracted entry is thus expected as an 'f' with the full 3 MB, not as an 'l'.
            expected["runtime/modules-link"] = expected["runtime/lib/modules"];
        } else {
            directory("runtime/bin", 0755);
            fs::create_symlink("../lib/classes.txt", scratch.path(folder + "/runtime/bin/link"));
            expected["runtime/bin/link"] = {'l', 0, "../lib/classes.txt"};
            const std::string far = "../" + std::string(110, 't');
            // The target is 3 + 110 = 113 bytes, more than ustar's 100-byte link field, and it
            // does not exist, so the writer has to store the link without opening what it names.
            fs::create_symlink(far, scratch.path(folder + "/runtime/bin/far-link"));
            expected["runtime/bin/far-link"] = {'l', 0, far};
        }
    }
};

// A row ties a writer to the target its image is built for and to the outside tools that judge the
// result. The name doubles as the file extension and as the label expected in the step log.
struct Format {
    const char* name;
    std::function<std::unique_ptr<FormatWriter>()> make;
    const char* target;
    // Extracts the archive into the folder.
    std::function<void(const fs::path& archive, const fs::path& into)> extract;
    // Checks the archive with the format's own test.
    std::function<void(const fs::path& archive)> check;
};

// Without this, GoogleTest would show the parameter as the struct's raw bytes.
void PrintTo(const Format& format, std::ostream* out) { *out << format.name; }

const Format formats[] = {
    {"zip", pack::makeZipWriter, "windows-x64",
     [](const fs::path& archive, const fs::path& into) {
         runTool({"unzip", "-q", archive.string(), "-d", into.string()});
     },
     [](const fs::path& archive) {
         EXPECT_NE(runTool({"unzip", "-t", archive.string()}).find("No errors detected"), std::string::npos);
         // Only what deflate makes smaller is stored deflated.
         std::istringstream lines(runTool({"zipinfo", archive.string()}));
         std::map<std::string, std::string> methods;
         for (std::string line; std::getline(lines, line);) {
             // "-rw-r--r--  2.0 unx  3145728 bx stor 23-Nov-14 22:13 App-1.0/runtime/lib/modules"
             std::istringstream fields(line);
             std::string mode, version, system, size, kind, method, date, time, name;
             // A line with fewer than nine fields is passed over, and one of other text that has
             // nine adds a key the checks below do not look up. A name is read up to the first
             // space, which none of the fixture's names contains.
             if (fields >> mode >> version >> system >> size >> kind >> method >> date >> time >> name) {
                 methods[name] = method;
             }
         }
         EXPECT_EQ(methods["App-1.0/runtime/lib/modules"], "stor");
         // zipinfo adds a letter for the deflate level, as in "defN", so three characters are
         // compared. An entry missing from the listing reads as "", which fails the check without
         // throwing.
         EXPECT_EQ(methods["App-1.0/runtime/lib/classes.txt"].substr(0, 3), "def");
         EXPECT_EQ(methods["App-1.0/app/"], "stor");
     }},
    {"tar.gz", pack::makeTarGzWriter, "linux-x64",
     [](const fs::path& archive, const fs::path& into) {
         // tar's -C needs a folder that already exists.
         fs::create_directories(into);
         runTool({"tar", "-xzf", archive.string(), "-C", into.string()});
     },
     [](const fs::path& archive) {
         runTool({"gzip", "-t", archive.string()});
         // Every entry belongs to root, by number and by name.
         std::istringstream numeric(runTool({"tar", "--numeric-owner", "-tvzf", archive.string()}));
         std::istringstream named(runTool({"tar", "-tvzf", archive.string()}));
         int entries = 0;
         for (std::string line; std::getline(numeric, line); ++entries) {
             EXPECT_NE(line.find(" 0/0 "), std::string::npos) << line;
         }
         for (std::string line; std::getline(named, line);) {
             EXPECT_NE(line.find(" root/root "), std::string::npos) << line;
         }
         // Guards against an empty listing, for which both loops would pass without looking at a
         // single line. The Linux fixture has 19 entries below the top directory.
         EXPECT_GT(entries, 10);
     }},
};

class ArchiveWritersTest : public ::testing::TestWithParam<Format> {
protected:
    // Writes the image's archive to output; the step log's text goes to log.
    void write(const pack::Image& image, const fs::path& output, std::string* log = nullptr) {
        std::unique_ptr<std::FILE, int (*)(std::FILE*)> out(std::tmpfile(), std::fclose);
        {
            // The block ends the step log before the file is rewound and read, so the log adds
            // nothing to it behind the read.
            pack::StepLog steps(out.get(), false);
            GetParam().make()->write(image, output, steps);
        }
        if (log) {
            std::rewind(out.get());
            char buffer[4096];
            const std::size_t read = std::fread(buffer, 1, sizeof buffer, out.get());
            log->assign(buffer, read);
        }
    }

    PackScratch scratch;
};

TEST_P(ArchiveWritersTest, ExtractsToTheImage) {
    const ImageFixture fixture(scratch, GetParam().target);
    const std::unique_ptr<FormatWriter> writer = GetParam().make();
    EXPECT_TRUE(writer->fits(fixture.image.target));
    EXPECT_EQ(writer->fileName(fixture.image), std::string("App-1.0-") + GetParam().target + "." + GetParam().name);

    const fs::path archive = scratch.path("out.archive");
    std::string log;
    write(fixture.image, archive, &log);
    EXPECT_EQ(log.rfind(std::string(GetParam().target) + ": " + GetParam().name + "  ", 0), 0u) << log;
    EXPECT_EQ(log.find("failed"), std::string::npos) << log;
    GetParam().check(archive);

    GetParam().extract(archive, scratch.path("extracted"));
    // One top directory, holding the image.
    EXPECT_EQ(readTree(scratch.path("extracted")).count("App-1.0"), 1u);
    EXPECT_EQ(std::distance(fs::directory_iterator(scratch.path("extracted")), fs::directory_iterator()), 1);
    // Comparing whole maps catches an entry too many as well as one missing or changed.
    EXPECT_EQ(readTree(scratch.path("extracted/App-1.0")), fixture.expected);
}

TEST_P(ArchiveWritersTest, SameImageGivesTheSameBytesAndTheSourceDate) {
    // Has to be alive during both writes: its time is to replace the files' own, which differ
    // between the two images.
    const SourceDate date("1700000000");
    const ImageFixture first(scratch, GetParam().target);
    write(first.image, scratch.path("first"));
    // The same image elsewhere, its files touched at another time.
    const ImageFixture second(scratch, GetParam().target, "elsewhere");
    fs::last_write_time(second.image.root / "app/App.cfg", fs::file_time_type::clock::now() - std::chrono::hours(50));
    write(second.image, scratch.path("second"));
    EXPECT_EQ(readBytes(scratch.path("first")), readBytes(scratch.path("second")));

    GetParam().extract(scratch.path("first"), scratch.path("extracted"));
    // The empty folder is in the list so that a directory's time is checked too, not just those of
    // files.
    for (const char* name : {"App-1.0/app/App.cfg", "App-1.0/runtime/lib/modules", "App-1.0/share/empty"}) {
        struct stat info {};
        ASSERT_EQ(::stat(scratch.path("extracted/" + std::string(name)).c_str(), &info), 0) << name;
        EXPECT_EQ(info.st_mtime, 1700000000) << name;
    }
}

TEST_P(ArchiveWritersTest, RefusesWhatTheArchiveCannotHold) {
    const ImageFixture fixture(scratch, GetParam().target);
    // Opening a pipe for reading blocks until something opens it for writing, so a writer that did
    // not look at the kind first would hang here instead of failing.
    ASSERT_EQ(::mkfifo((fixture.image.root / "app/pipe").c_str(), 0644), 0);
    try {
        write(fixture.image, scratch.path("refused"));
        ADD_FAILURE() << "a pipe was packed";
    } catch (const PackError& e) {
        EXPECT_NE(std::string(e.what()).find("app/pipe\" is neither a file, a directory nor a link"),
                  std::string::npos)
            << e.what();
    }
}

INSTANTIATE_TEST_SUITE_P(Formats, ArchiveWritersTest, ::testing::ValuesIn(formats),
                         [](const ::testing::TestParamInfo<Format>& info) {
                             // GoogleTest allows letters, digits and underscores in these names,
                             // so the dot of "tar.gz" has to go.
                             return std::string(info.param.name) == "zip" ? "zip" : "tar_gz";
                         });

TEST(ZipWriterTest, RefusesALinkOutOfTheImage) {
    PackScratch scratch;
    const ImageFixture fixture(scratch, "windows-x64");
    scratch.write("secret", "outside the image");
    // From image/app the link climbs two levels to the scratch folder, where secret exists. The
    // refusal expected here is therefore about where the target lies, not about a dangling link.
    fs::create_symlink("../../secret", fixture.image.root / "app/secret");
    pack::StepLog log(stderr, false);
    try {
        pack::makeZipWriter()->write(fixture.image, scratch.path("out.zip"), log);
        ADD_FAILURE() << "the link was followed";
    } catch (const PackError& e) {
        EXPECT_NE(std::string(e.what()).find("app/secret\" is a link to \"../../secret\", not to a file in the image"),
                  std::string::npos)
            << e.what();
    }
}

// A file too large to hold in memory is stored and copied in pieces; its
// CRC is still right.
TEST(ZipWriterTest, AVeryLargeFileIsStoredWhole) {
    PackScratch scratch;
    pack::Image image;
    image.target = *pack::findTarget("windows-x64");
    image.root = scratch.path("image");
    image.topDirName = "Big-1";
    const fs::path big = scratch.write("image/runtime/lib/modules", "");
    // Extends the empty file with zeros to 3 bytes short of 257 MiB. The "end" appended next
    // brings it to 257 * 1048576 = 269484032 bytes, the size looked for in the listing.
    fs::resize_file(big, (std::uintmax_t{257} << 20) - 3);
    // in together with ate opens the file at its end without truncating it; ofstream's default
    // mode would empty it. The non-zero tail makes a lost last piece show up in the CRC.
    std::ofstream(big, std::ios::binary | std::ios::in | std::ios::ate) << "end";
    pack::StepLog log(stderr, false);
    pack::makeZipWriter()->write(image, scratch.path("big.zip"), log);
    EXPECT_NE(runTool({"unzip", "-t", scratch.path("big.zip").string()}).find("No errors detected"),
              std::string::npos);
    const std::string listing = runTool({"zipinfo", scratch.path("big.zip").string(), "Big-1/runtime/lib/modules"});
    EXPECT_NE(listing.find(" 269484032 bx stor "), std::string::npos) << listing;
}

// More entries than a plain zip's end record counts need zip64's.
TEST(ZipWriterTest, ManyEntriesTakeZip64) {
    PackScratch scratch;
    pack::Image image;
    image.target = *pack::findTarget("windows-arm64");
    image.root = scratch.path("image");
    image.topDirName = "Many-1";
    // 70 * 1000 = 70000 files exceed 65535, the most that the 16-bit count in the plain end record
    // can hold.
    const int folders = 70;
    const int perFolder = 1000;
    for (int d = 0; d < folders; ++d) {
        const fs::path folder = image.root / ("d" + std::to_string(d));
        fs::create_directories(folder);
        for (int f = 0; f < perFolder; ++f) {
            std::ofstream(folder / std::to_string(f)) << f;
        }
    }
    pack::StepLog log(stderr, false);
    pack::makeZipWriter()->write(image, scratch.path("many.zip"), log);
    const std::string summary = runTool({"unzip", "-t", scratch.path("many.zip").string()});
    EXPECT_NE(summary.find("No errors detected in compressed data"), std::string::npos) << summary.substr(0, 300);
    // unzip counts directory entries as files too, so the top directory and the folders are added:
    // 1 + 70 + 70000 = 70071.
    const std::string expectedCount = std::to_string(1 + folders + folders * perFolder) + " files";
    std::string listing = runTool({"unzip", "-l", scratch.path("many.zip").string()});
    EXPECT_NE(listing.find(expectedCount), std::string::npos) << listing.substr(listing.size() - 200);
}

} // namespace
