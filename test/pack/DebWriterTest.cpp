// The .deb of a small real image (the Linux launcher, a tiny Java program,
// a jlink'd runtime with java.desktop): what dpkg-deb reads back, lintian
// and desktop-file-validate, reproducible bytes, and an install into a
// scratch root where the command on PATH starts the program.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <regex>
#include <sstream>

#include "DebWriter.h"
#include "DesktopEntry.h"
#include "JavaFixtures.h"
#include "PackError.h"
#include "TreeCopy.h"

namespace fs = std::filesystem;
using javafix::ScratchFolder;

namespace {

// The path is built from the source folder compiled into the test, so the launcher must already
// exist under dist/linux-x64. Without it fs::copy_file throws and the tests that pack it fail.
const fs::path launcher = fs::path(HALYARD_SOURCE_DIR) / "dist/linux-x64/halyard";

// The program prints java.home and joins its arguments with "|". The install test can thus tell
// from one line which runtime was started and whether an argument with a blank arrived whole: "one
// arg" and "two" come out as "one arg|two".
const char* const helloSource = R"(
public class HelloDeb {
    public static void main(String[] args) {
        System.out.println("hello from " + System.getProperty("java.home") + " args=" + String.join("|", args));
    }
}
)";

// Built once: a jar records the time it was made, and the images of one
// test must have the same bytes.
const fs::path& helloJar() {
    // The folder is initialised before the jar, whose path lies inside it, and both stay alive
    // until the program ends. Later images can therefore copy the same jar file.
    static ScratchFolder folder("halyard-pack-deb-jar");
    static const fs::path jar = [] {
        javafix::buildJar(folder.path() / "hello.jar", "HelloDeb", helloSource);
        return folder.path() / "hello.jar";
    }();
    return jar;
}

// Gives a description the writer accepts, which the tests then change one field at a time. The
// license is just a path here: nothing creates the file, so a caller that writes a package has to
// put one there or reset the field.
pack::PackageInfo helloInfo(const fs::path& license) {
    pack::PackageInfo info;
    info.name = "Hello Deb";
    // The hyphen matters: in a Debian version it would separate the revision. The tests expect
    // 1.2.0~beta1-1, where "~" also makes the beta sort before a final 1.2.0.
    info.version = "1.2.0-beta1";
    info.vendor = "Example Vendor";
    info.description = "Greets from a packaged Java runtime";
    info.copyright = "2026 Example Vendor";
    info.homepage = "https://example.org/hello";
    info.identifier = "org.example.HelloDeb";
    info.license = license;
    info.launcherName = "HelloDeb";
    info.windowClass = "HelloDeb";
    info.categories = "Utility;";
    // File extension, MIME type and description. This one association is why the packaged entry
    // gets "%f" and a MimeType line, and why a file with the glob *.hello lands in
    // usr/share/mime/packages.
    info.associations = {{"hello", "application/x-hello-deb", "Hello greeting"}};
    info.debName = "hello-deb";
    info.maintainer = "Example Vendor <packages@example.org>";
    info.debSection = "misc";
    // Named by the packager rather than found by looking at libraries; the layout test expects it
    // in Depends beside the packages found that way.
    info.debDepends = {"fontconfig"};
    info.installDir = "/opt/hello-deb";
    info.command = "hello-deb";
    return info;
}

// A finished Linux image as the image builder leaves it.
class HelloImage {
public:
    // Lays out the image step by step in its own scratch folder, without calling the image
    // builder. A missing source file or a failing tool throws, so a test never goes on with half
    // an image.
    explicit HelloImage(const std::string& prefix) : work(prefix) {
        // Must come before the license is copied, because the copy's destination is read from
        // info.license.
        info = helloInfo(work.path() / "LICENSE.txt");
        // The license of most applications packed this way.
        fs::copy_file("/usr/share/common-licenses/GPL-2", *info.license);
        const fs::path root = work.path() / "HelloDeb-1.2.0-beta1-linux-x64";
        fs::create_directories(root);
        fs::copy_file(launcher, root / "HelloDeb");
        javafix::writeFile(root / "app/HelloDeb.cfg", "[Application]\napp.mainjar=$APPDIR/hello.jar\n");
        javafix::writeFile(root / "app/.package", info.identifier + "\n");
        fs::copy_file(helloJar(), root / "app/hello.jar");
        pack::copyTreeAsItIs(javafix::desktopRuntime(), root / "runtime");
        // The image's own entry starts "HelloDeb" directly, while the entry found in the package
        // must say /usr/bin/hello-deb. The fixture so provides an entry that differs from the
        // packaged one.
        javafix::writeFile(root / "share/applications" / (info.identifier + ".desktop"),
                           pack::desktopEntry(info, "HelloDeb", info.identifier));
        // The icon files carry the identifier as their name, the same name the desktop entry gives
        // as its icon. The layout test looks for the smallest and the largest of these sizes in
        // the package.
        for (const int size : {16, 24, 32, 48, 64, 128, 256}) {
            const std::string pixels = std::to_string(size) + "x" + std::to_string(size);
            const fs::path icon = root / "share/icons/hicolor" / pixels / "apps" / (info.identifier + ".png");
            fs::create_directories(icon.parent_path());
            std::string output;
            // ImageMagick draws a plain square; the PNG32 prefix forces 32-bit RGBA, where a
            // single colour might otherwise be stored as a palette image.
            if (javafix::run({"convert", "-size", pixels, "xc:#3070b0", "PNG32:" + icon.string()}, output) != 0) {
                throw std::runtime_error("convert: " + output);
            }
        }
        image.target = *pack::findTarget("linux-x64");
        // The image keeps a pointer to this object's own info member. A copied or moved HelloImage
        // would still point to the old object's info, so the tests keep each one in place as a
        // local variable.
        image.info = &info;
        image.root = root;
        image.launcherFile = "HelloDeb";
        image.topDirName = "HelloDeb-1.2.0-beta1";
    }

    const fs::path& folder() const { return work.path(); }

    // Writes the .deb with the writer, as halyard-pack would.
    fs::path writeDeb(const std::string& name = "") {
        // With no name given, the writer chooses the file name, which the layout test checks. The
        // reproducibility test passes its own names. The log of the last call replaces the earlier
        // text in logText.
        const auto writer = pack::makeDebWriter();
        const fs::path deb = work.path() / (name.empty() ? writer->fileName(image) : name);
        javafix::CapturedLog log;
        writer->write(image, deb, log.log());
        logText = log.text();
        return deb;
    }

    // Declared first, so the folder exists before the constructor's body fills it, and is
    // destroyed after the other members.
    ScratchFolder work;
    pack::PackageInfo info;
    pack::Image image;
    std::string logText;
};

// Returns the output even when the command fails: a fatal gtest assertion can't be used in a
// function that returns a value. The failure is recorded and the caller goes on with whatever was
// printed.
std::string runOk(const std::vector<std::string>& argv) {
    std::string output;
    const int rc = javafix::run(argv, output);
    EXPECT_EQ(rc, 0) << argv[0] << " " << (argv.size() > 1 ? argv[1] : "") << ": " << output;
    return output;
}

// The value of a control field as dpkg-deb shows it.
std::string field(const fs::path& deb, const std::string& name) {
    // Asked for a single field, dpkg-deb prints the value without the field's name. The newlines
    // at its end are cut off so that callers can compare with plain text; those inside a long
    // description stay.
    std::string value = runOk({"dpkg-deb", "--field", deb.string(), name});
    while (!value.empty() && value.back() == '\n') {
        value.pop_back();
    }
    return value;
}

// A newline at the end of the text gives no extra empty entry, and empty text gives an empty
// vector, so the result's size can be used as a count of lines.
std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> result;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        result.push_back(line);
    }
    return result;
}

// Goes from the outside in: file name and log, control fields, the listing, then the unpacked
// tree, and last the tools that judge the result. The later steps work on the folder unpacked in
// the middle of the test.
TEST(DebWriterTest, PackageHasTheLayoutControlAndChecksDebianWants) {
    HelloImage hello("halyard-pack-deb-contents");
    const fs::path deb = hello.writeDeb();
    // Package, version and architecture joined by underscores. 1.2.0-beta1 becomes 1.2.0~beta1,
    // "-1" is added as the Debian revision, and linux-x64 becomes amd64.
    EXPECT_EQ(deb.filename(), "hello-deb_1.2.0~beta1-1_amd64.deb");
    EXPECT_NE(hello.logText.find("linux-x64: deb: dpkg-deb"), std::string::npos) << hello.logText;
    std::cout << hello.logText;

    EXPECT_EQ(field(deb, "Package"), "hello-deb");
    EXPECT_EQ(field(deb, "Version"), "1.2.0~beta1-1");
    EXPECT_EQ(field(deb, "Architecture"), "amd64");
    EXPECT_EQ(field(deb, "Maintainer"), "Example Vendor <packages@example.org>");
    EXPECT_EQ(field(deb, "Section"), "misc");
    EXPECT_EQ(field(deb, "Priority"), "optional");
    EXPECT_EQ(field(deb, "Homepage"), "https://example.org/hello");
    const std::string description = field(deb, "Description");
    // rfind with position 0 can match at the very start alone, so comparing with 0 means "starts
    // with". The first line is the short description; the blank that opens the second marks the
    // long one.
    EXPECT_EQ(description.rfind("Greets from a packaged Java runtime\n Hello Deb 1.2.0-beta1 from Example Vendor", 0), 0u)
        << description;
    // What the launcher and the runtime's libraries load: libawt_xawt's X
    // libraries, libfontmanager's FreeType, libjsound's ALSA.
    const std::string depends = field(deb, "Depends");
    // The versioned libc6 has to come first, and the comma and blank after it require at least one
    // more package to follow.
    EXPECT_EQ(depends.rfind("libc6 (>= 2.28), ", 0), 0u) << depends;
    for (const char* package : {"libx11-6", "libxext6", "libxi6", "libxrender1", "libxtst6", "libfreetype6",
                                "libasound2", "zlib1g", "fontconfig"}) {
        // With a separator put on both sides, a name matches as a whole entry and not as part of a
        // longer one, and the first and last entries match like the others. An entry with a
        // version in brackets would not match.
        EXPECT_NE((", " + depends + ",").find(std::string(", ") + package + ","), std::string::npos)
            << depends << "\nlacks " << package;
    }
    // libc6 must not turn up a second time without its version, as it could when the libraries
    // found include the C library itself.
    EXPECT_EQ(depends.find("libc6,"), std::string::npos) << depends;

    // Every entry owned by root; the command a relative link; the parts where
    // desktops and Debian's tools look for them.
    const std::string contents = runOk({"dpkg-deb", "--contents", deb.string()});
    std::uint64_t bytes = 0;
    std::size_t entries = 0;
    // The first three columns of the listing are mode, owner and size. The sizes and the number of
    // entries are added up here for the check of Installed-Size further down.
    for (const std::string& line : lines(contents)) {
        std::istringstream parts(line);
        std::string mode, owner;
        std::uint64_t size = 0;
        parts >> mode >> owner >> size;
        EXPECT_EQ(owner, "root/root") << line;
        bytes += size;
        ++entries;
    }
    // These are regular expressions, searched in the whole listing. ".*" skips size and date but
    // can't cross a newline, so a match stays within one entry. The modes count too: bin/java must
    // be executable, while the shared library and the jar must not be.
    for (const char* expected : {
             "-rwxr-xr-x root/root .* ./opt/hello-deb/HelloDeb\n",
             "-rw-r--r-- root/root .* ./opt/hello-deb/app/hello.jar\n",
             "-rwxr-xr-x root/root .* ./opt/hello-deb/runtime/bin/java\n",
             "-rw-r--r-- root/root .* ./opt/hello-deb/runtime/lib/libjli.so\n",
             "lrwxrwxrwx root/root .* ./usr/bin/hello-deb -> ../../opt/hello-deb/HelloDeb\n",
             "-rw-r--r-- root/root .* ./usr/share/applications/org.example.HelloDeb.desktop\n",
             "-rw-r--r-- root/root .* ./usr/share/icons/hicolor/16x16/apps/org.example.HelloDeb.png\n",
             "-rw-r--r-- root/root .* ./usr/share/icons/hicolor/256x256/apps/org.example.HelloDeb.png\n",
             "-rw-r--r-- root/root .* ./usr/share/mime/packages/hello-deb.xml\n",
             "-rw-r--r-- root/root .* ./usr/share/doc/hello-deb/copyright\n",
             "-rw-r--r-- root/root .* ./usr/share/doc/hello-deb/changelog.Debian.gz\n",
             "-rw-r--r-- root/root .* ./usr/share/lintian/overrides/hello-deb\n",
         }) {
        EXPECT_TRUE(std::regex_search(contents, std::regex(expected))) << "lacks " << expected;
    }
    // The field is in KiB and its rounding isn't fixed here, so a range is checked. With 10
    // entries of 100 KiB in all, values from 100 to 120 pass: up to two KiB extra for each entry,
    // folders and links included.
    const std::uint64_t installedSize = std::stoull(field(deb, "Installed-Size"));
    EXPECT_GE(installedSize, bytes / 1024);
    EXPECT_LE(installedSize, bytes / 1024 + 2 * entries);

    // A raw extract puts the control files into DEBIAN beside the files to install, so both can be
    // read from one tree.
    const fs::path unpacked = hello.folder() / "unpacked";
    runOk({"dpkg-deb", "--raw-extract", deb.string(), unpacked.string()});
    // One checksum per file, none for folders and links; dpkg --verify
    // (the install test) compares them with the files.
    const std::vector<std::string> sums = lines(javafix::readFile(unpacked / "DEBIAN/md5sums"));
    const std::vector<std::string> listing = lines(contents);
    // In the listing a regular file's line starts with "-", a folder's with "d" and a link's with
    // "l". The number of checksums must equal the number of the first kind.
    EXPECT_EQ(sums.size(), static_cast<std::size_t>(std::count_if(listing.begin(), listing.end(),
                                                                   [](const std::string& line) { return line[0] == '-'; })));
    // The format is 32 hex digits, two blanks, and the path without a leading slash or "./". The
    // newline at the front ties the digits to the start of a line, so the entry can't be the first
    // in the file.
    EXPECT_TRUE(std::regex_search(javafix::readFile(unpacked / "DEBIAN/md5sums"),
                                  std::regex("\n[0-9a-f]{32}  opt/hello-deb/runtime/lib/libjli.so\n")));
    // Without these scripts the package runs no code of its own after it is unpacked or removed. A
    // change that adds one has to be matched here.
    EXPECT_FALSE(fs::exists(unpacked / "DEBIAN/postinst"));
    EXPECT_FALSE(fs::exists(unpacked / "DEBIAN/postrm"));
    // Compared as a whole, so a further override fails the test. The two tags come from installing
    // below /opt and from the command's link, which climbs to the root with "../../opt".
    EXPECT_EQ(javafix::readFile(unpacked / "usr/share/lintian/overrides/hello-deb"),
              "hello-deb: dir-or-file-in-opt\nhello-deb: relative-symlink\n");
    const std::string entry = javafix::readFile(unpacked / "usr/share/applications/org.example.HelloDeb.desktop");
    EXPECT_NE(entry.find("\nExec=/usr/bin/hello-deb %f\n"), std::string::npos) << entry;
    EXPECT_NE(entry.find("\nIcon=org.example.HelloDeb\n"), std::string::npos) << entry;
    EXPECT_NE(entry.find("\nStartupWMClass=HelloDeb\n"), std::string::npos) << entry;
    EXPECT_NE(entry.find("\nMimeType=application/x-hello-deb;\n"), std::string::npos) << entry;
    // The validator also prints warnings when its exit status is 0. Expecting no output at all
    // catches those as well.
    EXPECT_EQ(runOk({"desktop-file-validate",
                     (unpacked / "usr/share/applications/org.example.HelloDeb.desktop").string()}),
              "");
    // The license file was a full copy of the GPL-2 text. The writer has to recognise it and name
    // the license with a pointer to Debian's own copy.
    const std::string copyright = javafix::readFile(unpacked / "usr/share/doc/hello-deb/copyright");
    EXPECT_NE(copyright.find("\nCopyright: 2026 Example Vendor\n"), std::string::npos) << copyright;
    EXPECT_NE(copyright.find("\nLicense: GPL-2\n On Debian systems, the complete text of the GNU General Public License "
                             "version 2\n can be found in /usr/share/common-licenses/GPL-2.\n"),
              std::string::npos)
        << copyright;
    // Unpacked with zcat, since the changelog is compressed in the package. Its first line must
    // carry the same version as the control field, revision included.
    const std::string changelog = runOk({"zcat", (unpacked / "usr/share/doc/hello-deb/changelog.Debian.gz").string()});
    EXPECT_EQ(changelog.rfind("hello-deb (1.2.0~beta1-1) unstable; urgency=medium\n", 0), 0u) << changelog;

    // The MIME type as shared-mime-info builds its database from it.
    runOk({"update-mime-database", (unpacked / "usr/share/mime").string()});
    EXPECT_NE(javafix::readFile(unpacked / "usr/share/mime/globs").find("application/x-hello-deb:*.hello"),
              std::string::npos);

    // lintian: no error, the overridden tags not shown; its warnings go to
    // the log.
    std::string lint;
    // The exit status is ignored on purpose, as tags can make it non-zero; the lines that start
    // with "E: " decide. A display limit of 0 means no limit, so repeated tags are not cut from
    // the output.
    javafix::run({"lintian", "--tag-display-limit", "0", deb.string()}, lint);
    std::cout << "lintian:\n" << lint;
    for (const std::string& line : lines(lint)) {
        EXPECT_NE(line.rfind("E: ", 0), 0u) << line;
    }
    // If an override were misspelt or in the wrong place, its tag would appear in the output
    // again.
    EXPECT_EQ(lint.find("dir-or-file-in-opt"), std::string::npos);
    EXPECT_EQ(lint.find("relative-symlink"), std::string::npos);
}

// The entries below root that are not dpkg's own database.
std::vector<std::string> filesOutsideDatabase(const fs::path& root) {
    std::vector<std::string> left;
    for (const std::string& line : javafix::treeListing(root)) {
        // A listing line starts with the path and a blank, as in "image dir 755". The first two
        // tests drop the folders var and var/lib themselves, the third all below var/lib.
        // Something like var/log is kept and would show up as a leftover.
        if (line.rfind("var ", 0) != 0 && line.rfind("var/lib ", 0) != 0 && line.rfind("var/lib/", 0) != 0) {
            left.push_back(line);
        }
    }
    return left;
}

// Runs the life of the package in order: install, verify, start, remove. Each step needs the state
// the one before it left in the scratch root.
TEST(DebWriterTest, InstalledInAScratchRootTheCommandStartsTheApplicationAndRemovalLeavesNothing) {
    HelloImage hello("halyard-pack-deb-install");
    const fs::path deb = hello.writeDeb();
    const fs::path root = hello.folder() / "root";
    const fs::path admin = root / "var/lib/dpkg";
    // dpkg expects its database to exist: the updates and info folders and a status file. An empty
    // status file means that no package is installed.
    fs::create_directories(admin / "updates");
    fs::create_directories(admin / "info");
    javafix::writeFile(admin / "status", "");
    // The scratch root has none of the packages in Depends: the machine's
    // own libraries serve the launcher.
    const std::vector<std::string> dpkg = {"dpkg", "--root=" + root.string(), "--admindir=" + admin.string(),
                                           "--force-not-root", "--force-script-chrootless", "--force-depends",
                                           "--log=/dev/null"};
    // Copies the common options and adds the action at the end, so each call starts from the same
    // list.
    auto withDpkg = [&](std::vector<std::string> arguments) {
        std::vector<std::string> argv = dpkg;
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        return argv;
    };
    runOk(withDpkg({"--install", deb.string()}));
    EXPECT_NE(runOk(withDpkg({"--status", "hello-deb"})).find("Status: install ok installed"), std::string::npos);
    // Every file as its checksum in md5sums says.
    EXPECT_EQ(runOk(withDpkg({"--verify", "hello-deb"})), "");
    // Because the link is relative, it leads to the program inside the scratch root. An absolute
    // link would point to the /opt of the machine running the test.
    EXPECT_EQ(fs::read_symlink(root / "usr/bin/hello-deb"), "../../opt/hello-deb/HelloDeb");

    // Started through the link, as a user would from PATH. The java.home in the output must be the
    // runtime below the scratch root's opt folder, which shows that the launcher finds its image
    // from the link's target and not from usr/bin.
    const std::string output = runOk({"env", "LC_ALL=C.UTF-8", (root / "usr/bin/hello-deb").string(), "one arg", "two"});
    EXPECT_NE(output.find("hello from " + (root / "opt/hello-deb/runtime").string() + " args=one arg|two"),
              std::string::npos)
        << output;

    runOk(withDpkg({"--remove", "hello-deb"}));
    // Comparing the lists, rather than just testing for emptiness, makes a failure print the paths
    // left behind. Folders count too, so usr and opt must be gone as well.
    EXPECT_EQ(filesOutsideDatabase(root), std::vector<std::string>{});
    std::string status;
    // dpkg fails when asked about a package it doesn't know. Called through javafix::run because
    // runOk would report that expected failure.
    EXPECT_NE(javafix::run(withDpkg({"--status", "hello-deb"}), status), 0) << status;
}

TEST(DebWriterTest, SourceDateEpochGivesTheSameBytesFromImagesMadeAtDifferentTimes) {
    // Set before either package is written, and overwriting a value from outside. The variable
    // belongs to the whole process, so it is removed once both files exist and doesn't reach later
    // tests.
    ASSERT_EQ(::setenv("SOURCE_DATE_EPOCH", "1767225600", 1), 0);   // 2026-01-01 00:00:00 UTC
    // Two separate images in folders of different names, so a path or a build time that slipped
    // into the package would make the bytes differ. Both take the same jar from helloJar.
    HelloImage first("halyard-pack-deb-repro-a");
    const fs::path a = first.writeDeb("a.deb");
    HelloImage second("halyard-pack-deb-repro-b");
    // Files newer than the first image's, so only the clamp makes them equal.
    fs::last_write_time(second.image.root / "app/hello.jar", fs::file_time_type::clock::now() + std::chrono::hours(1));
    const fs::path b = second.writeDeb("b.deb");
    ::unsetenv("SOURCE_DATE_EPOCH");
    // Not EXPECT_EQ on the bytes: its diff of two large texts never ends.
    EXPECT_TRUE(javafix::readFile(a) == javafix::readFile(b)) << runOk({"cmp", "-l", a.string(), b.string()}).substr(0, 400);
    const std::string contents = runOk({"dpkg-deb", "--contents", a.string()});
    // Looks at the time of each entry, folders and links included. Equal bytes alone would not
    // show that the time is the one from the variable.
    for (const std::string& line : lines(contents)) {
        EXPECT_NE(line.find(" 2026-01-01 00:00 ./"), std::string::npos) << line;
    }
    // The second "sh" becomes $0 and the path $1, so the path needs no quoting of its own inside
    // the script. The changelog's date is checked separately because it is text inside a file, not
    // the time of an entry.
    const std::string changelog = runOk(
        {"sh", "-c", "dpkg-deb --fsys-tarfile \"$1\" | tar -xO ./usr/share/doc/hello-deb/changelog.Debian.gz | zcat",
         "sh", a.string()});
    EXPECT_NE(changelog.find("  Thu, 01 Jan 2026 00:00:00 +0000\n"), std::string::npos) << changelog;
}

// One way to spoil a valid description: change breaks a field and message is a part of the error
// expected for it. The plain function pointer takes lambdas without captures.
struct Refusal {
    const char* name;
    void (*change)(pack::PackageInfo&);
    const char* message;
};

// gtest calls this when it prints a parameter; without it the output would show the bytes of the
// struct. Found by argument lookup, so it has to stay in the type's namespace.
void PrintTo(const Refusal& row, std::ostream* os) { *os << row.name; }

class DebRefusalTest : public ::testing::TestWithParam<Refusal> {};

// Starts from the valid description and applies the row's single change. The image folder is empty
// and the license file doesn't exist, so the refusal has to come before the writer needs either.
TEST_P(DebRefusalTest, RefusesBeforeWritingAnything) {
    const Refusal& row = GetParam();
    ScratchFolder work("halyard-pack-deb-refusal");
    pack::PackageInfo info = helloInfo(work.path() / "LICENSE.txt");
    row.change(info);
    pack::Image image;
    image.target = *pack::findTarget("linux-x64");
    image.info = &info;
    image.root = work.path() / "image";
    image.launcherFile = "HelloDeb";
    fs::create_directories(image.root);
    const auto writer = pack::makeDebWriter();
    javafix::CapturedLog log;
    try {
        // Reaching the next line means that nothing was refused. An exception of another type
        // isn't caught here and fails the test through gtest.
        writer->write(image, work.path() / "out.deb", log.log());
        FAIL() << "written";
    } catch (const pack::PackError& error) {
        EXPECT_NE(std::string(error.what()).find(row.message), std::string::npos) << error.what();
    }
    // The image folder made above must be all there is: no out.deb and no temporary file or
    // folder. The mode 755 assumes the usual umask of 022.
    EXPECT_EQ(javafix::treeListing(work.path()), std::vector<std::string>{"image dir 755"});
}

INSTANTIATE_TEST_SUITE_P(
    Package, DebRefusalTest,
    ::testing::Values(
        Refusal{"NoMaintainer", [](pack::PackageInfo& info) { info.maintainer.clear(); },
                "[Linux] maintainer: must be one line, not empty"},
        Refusal{"UpperCasePackage", [](pack::PackageInfo& info) { info.debName = "Hello"; },
                "[Linux] package: Hello: a Debian package name"},
        Refusal{"VersionWithoutLeadingDigit", [](pack::PackageInfo& info) { info.version = "v1.0"; },
                "[Package] version: v1.0: a Debian version starts with a digit"},
        Refusal{"VersionWithBlank", [](pack::PackageInfo& info) { info.version = "1.0 final"; },
                "[Package] version: 1.0 final:"},
        Refusal{"RelativeInstallDir", [](pack::PackageInfo& info) { info.installDir = "opt/hello"; },
                "[Linux] install-dir: opt/hello: an absolute folder"},
        Refusal{"InstallDirOptItself", [](pack::PackageInfo& info) { info.installDir = "/opt/"; },
                "[Linux] install-dir: /opt/: an absolute folder of the application's own is needed"},
        Refusal{"InstallDirEscaping", [](pack::PackageInfo& info) { info.installDir = "/opt/../.."; },
                "[Linux] install-dir: /opt/../..:"},
        Refusal{"CommandWithSlash", [](pack::PackageInfo& info) { info.command = "../sbin/hello"; },
                "[Linux] command: ../sbin/hello: not a plain file name"},
        Refusal{"HomepageOnTwoLines", [](pack::PackageInfo& info) { info.homepage = "https://example.org\nX: y"; },
                "[Linux] homepage: must be one line"},
        Refusal{"DependsOnTwoLines", [](pack::PackageInfo& info) { info.debDepends = {"libgl1\nFoo: bar"}; },
                "[Linux] depends: must be one line"}),
    [](const ::testing::TestParamInfo<Refusal>& info) { return std::string(info.param.name); });

// Names are worked out without an image on disk: the root is left unset and the license path
// doesn't exist. 7.1 gets just the revision, 7.1-1. In 2.0-rc1+build5 the hyphen turns into "~",
// the plus stays, and the revision follows.
TEST(DebWriterTest, FitsLinuxTargetsAndNamesTheFileTheDebianWay) {
    const auto writer = pack::makeDebWriter();
    EXPECT_EQ(writer->name(), "deb");
    EXPECT_TRUE(writer->fits(*pack::findTarget("linux-x64")));
    EXPECT_TRUE(writer->fits(*pack::findTarget("linux-arm64")));
    EXPECT_FALSE(writer->fits(*pack::findTarget("windows-x64")));
    pack::PackageInfo info = helloInfo("/nonexistent");
    info.version = "7.1";
    pack::Image image;
    image.info = &info;
    image.target = *pack::findTarget("linux-arm64");
    EXPECT_EQ(writer->fileName(image), "hello-deb_7.1-1_arm64.deb");
    EXPECT_EQ(pack::debianVersion("2.0-rc1+build5"), "2.0~rc1+build5-1");
}

// The arm64 files are read, never run, so the test needs no arm64 machine, just the unpacked root.
// The library in the next constant belongs to an x86-64 host.
const fs::path arm64Jdk = "/var/cache/halyard/arm64-root/usr/lib/jvm/default-java";
const fs::path hostFontconfig = "/usr/lib/x86_64-linux-gnu/libfontconfig.so.1";

// One image and what its Depends must and must not hold. The names in packages are compared as
// whole entries without a version.
struct DependsCase {
    const char* name;
    const char* target;
    // image path <- source file; an empty source makes an empty file that
    // only stands for a library the image carries.
    std::vector<std::pair<std::string, fs::path>> files;
    std::vector<std::string> packages;
    std::vector<std::string> absent;
};

void PrintTo(const DependsCase& row, std::ostream* os) { *os << row.name; }

// The image is returned with the package so that a test can ask for its target. Its info pointer
// leads to the caller's PackageInfo, which therefore has to outlive this struct.
struct TinyDeb {
    pack::Image image;
    fs::path deb;
};

// The .deb of an image of just these files (image path <- source; an empty
// source makes an empty file).
TinyDeb writeTinyDeb(const fs::path& work, const pack::PackageInfo& info, const std::string& target,
                     const std::vector<std::pair<std::string, fs::path>>& files, javafix::CapturedLog& log) {
    TinyDeb tiny;
    tiny.image.target = *pack::findTarget(target);
    tiny.image.info = &info;
    tiny.image.root = work / "image";
    tiny.image.launcherFile = "HelloDeb";
    for (const auto& file : files) {
        const fs::path path = tiny.image.root / file.first;
        // Also creates the image's root, since there is no separate step for it; at least one file
        // has to be listed.
        fs::create_directories(path.parent_path());
        if (file.second.empty()) {
            javafix::writeFile(path, "");
        } else {
            fs::copy_file(file.second, path);
        }
    }
    const auto writer = pack::makeDebWriter();
    // The package is written beside the image folder, not into it, so it can't become part of its
    // own contents.
    tiny.deb = work / writer->fileName(tiny.image);
    writer->write(tiny.image, tiny.deb, log.log());
    return tiny;
}

class DebDependsTest : public ::testing::TestWithParam<DependsCase> {};

// Writes a package from a handful of files and reads Depends back, once for the host's
// architecture and once for another.
TEST_P(DebDependsTest, DependsOnThePackagesOfTheLibrariesTheImageLoads) {
    const DependsCase& row = GetParam();
    // Checked before anything is written, so a machine without the arm64 root gets a message that
    // says how to make it, instead of a copy error.
    for (const auto& file : row.files) {
        // tools/test makes the arm64 root (tools/setup-arm64-wine) first.
        ASSERT_TRUE(file.second.empty() || fs::exists(file.second))
            << file.second << " is not on this machine (tools/setup-arm64-wine makes the arm64 root)";
    }
    ScratchFolder work("halyard-pack-deb-depends");
    pack::PackageInfo info = helloInfo(work.path() / "LICENSE.txt");
    // No license file is written in this test, so the path must go. With the packager's own
    // dependencies cleared too, the names found can only come from the writer's look at the files.
    info.license.reset();
    info.debDepends.clear();
    javafix::CapturedLog log;
    const TinyDeb tiny = writeTinyDeb(work.path(), info, row.target, row.files, log);
    const pack::Image& image = tiny.image;
    const fs::path& deb = tiny.deb;

    EXPECT_EQ(field(deb, "Architecture"), image.target.debianArch());
    // The separators on both sides let each name be searched as a whole entry, wherever it stands
    // in the list.
    const std::string depends = ", " + field(deb, "Depends") + ",";
    EXPECT_EQ(depends.rfind(", libc6 (>= 2.28), ", 0), 0u) << depends;
    for (const std::string& package : row.packages) {
        EXPECT_NE(depends.find(", " + package + ","), std::string::npos) << depends << "\nlacks " << package;
    }
    for (const std::string& package : row.absent) {
        EXPECT_EQ(depends.find(", " + package + ","), std::string::npos) << depends;
    }
    // Each library needed must have led to a package or been left out for a reason; one the writer
    // couldn't place would be named in the log.
    EXPECT_EQ(log.text().find("no Debian package known"), std::string::npos) << log.text();
}

// Both rows carry the same x86-64 libfontconfig, which needs libexpat1. The host row must list
// that package and the arm64 row must not, which shows that a library for another machine is
// passed over even though it lies in the image.
INSTANTIATE_TEST_SUITE_P(
    Machines, DebDependsTest,
    ::testing::Values(
        // libexpat1 is known only to this machine's package database.
        DependsCase{"HostArchitectureAsksDpkg",
                    "linux-x64",
                    {{"HelloDeb", launcher}, {"app/native/libfontconfig.so.1", hostFontconfig}},
                    {"libfreetype6", "libexpat1"},
                    {}},
        // Another architecture: the known packages of the runtime's
        // libraries; the x86-64 library among the application's files is
        // never loaded there.
        DependsCase{"OtherArchitectureUsesTheKnownPackages",
                    "linux-arm64",
                    {{"HelloDeb", arm64Jdk / "bin/java"},
                     {"runtime/lib/libjli.so", arm64Jdk / "lib/libjli.so"},
                     {"runtime/lib/libfontmanager.so", arm64Jdk / "lib/libfontmanager.so"},
                     {"runtime/lib/libjsound.so", arm64Jdk / "lib/libjsound.so"},
                     {"runtime/lib/libjava.so", arm64Jdk / "lib/libjava.so"},
                     {"runtime/lib/libawt.so", ""},
                     {"runtime/lib/server/libjvm.so", ""},
                     {"app/native/x86-64/libfontconfig.so.1", hostFontconfig}},
                    {"libfreetype6", "libharfbuzz0b", "libasound2", "zlib1g", "libstdc++6"},
                    {"libexpat1"}}),
    [](const ::testing::TestParamInfo<DependsCase>& info) { return std::string(info.param.name); });

struct CopyrightCase {
    const char* name;
    std::string license;   // the license file's text; none when empty
    std::string copyright;
    std::vector<std::string> parts;
};

void PrintTo(const CopyrightCase& row, std::ostream* os) { *os << row.name; }

class DebCopyrightTest : public ::testing::TestWithParam<CopyrightCase> {};

TEST_P(DebCopyrightTest, WritesTheMachineReadableCopyrightFile) {
    const CopyrightCase& row = GetParam();
    ScratchFolder work("halyard-pack-deb-copyright");
    pack::PackageInfo info = helloInfo(work.path() / "LICENSE.txt");
    info.copyright = row.copyright;
    // Resetting the optional tells the writer that there is no license. Otherwise the row's text
    // is written to the path helloInfo recorded.
    if (row.license.empty()) {
        info.license.reset();
    } else {
        javafix::writeFile(*info.license, row.license);
    }
    javafix::CapturedLog log;
    const TinyDeb tiny = writeTinyDeb(work.path(), info, "linux-x64", {{"HelloDeb", launcher}}, log);
    const std::string copyright =
        runOk({"sh", "-c", "dpkg-deb --fsys-tarfile \"$1\" | tar -xO ./usr/share/doc/hello-deb/copyright", "sh",
               tiny.deb.string()});
    // Tested as the start of the file, so the header's fields, their order and the empty line
    // before the Files paragraph are all fixed.
    EXPECT_EQ(copyright.rfind("Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n"
                              "Upstream-Name: Hello Deb\nUpstream-Contact: Example Vendor\n"
                              "Source: https://example.org/hello\n\nFiles: *\n",
                              0),
              0u)
        << copyright;
    for (const std::string& part : row.parts) {
        EXPECT_NE(copyright.find(part), std::string::npos) << copyright << "\nlacks: " << part;
    }
    // Never a license's full text, which Debian keeps once.
    EXPECT_EQ(copyright.find("TERMS AND CONDITIONS"), std::string::npos) << copyright;
}

// Read from the machine when the rows are made, so the full texts are exactly those Debian ships
// and need no copy among the test files.
std::string licenseText(const char* name) {
    return javafix::readFile(fs::path("/usr/share/common-licenses") / name);
}

INSTANTIATE_TEST_SUITE_P(
    Licenses, DebCopyrightTest,
    ::testing::Values(
        CopyrightCase{"FullApacheText", licenseText("Apache-2.0"), "2026 Example Vendor",
                      {"\nCopyright: 2026 Example Vendor\nLicense: Apache-2.0\n On Debian systems, the complete text of "
                       "the Apache License version 2.0\n can be found in /usr/share/common-licenses/Apache-2.0.\n"}},
        CopyrightCase{"FullLgplText", licenseText("LGPL-2.1"), "",
                      {"\nCopyright: Example Vendor\nLicense: LGPL-2.1\n"}},
        CopyrightCase{"GplNotice",
                      "Hello Deb is free software; you can redistribute it under the terms of the\n"
                      "GNU General Public License, version 2 or later.\n",
                      "2026 Example Vendor",
                      {"\nLicense: custom\n Hello Deb is free software; you can redistribute it under the terms of "
                       "the\n GNU General Public License, version 2 or later.\n .\n On Debian systems, the complete "
                       "texts of the common licenses named above\n can be found in /usr/share/common-licenses/.\n"}},
        CopyrightCase{"OwnTerms", "Use it freely.\n\n\tNo warranty.\n\n", "2026 Example Vendor",
                      {"\nLicense: custom\n Use it freely.\n .\n \tNo warranty.\n"}},
        CopyrightCase{"NoLicense", "", "2026 Example Vendor",
                      {"\nLicense: custom\n The terms under which Example Vendor distributes Hello Deb were not "
                       "given\n to the packaging tool; ask Example Vendor.\n"}}),
    [](const ::testing::TestParamInfo<CopyrightCase>& info) { return std::string(info.param.name); });

// From usr/bin to usr/lib/hello-deb the link needs one step up, "../lib/hello-deb/HelloDeb", and
// never leaves usr. The two reasons for overrides are gone, so no lintian file may be in the
// package.
TEST(DebWriterTest, BelowUsrLibTheCommandLinksWithinUsrAndNeedsNoOverride) {
    ScratchFolder work("halyard-pack-deb-usr-lib");
    pack::PackageInfo info = helloInfo(work.path() / "LICENSE.txt");
    info.license.reset();
    // The closing slash is deliberate: it must not show up as a double slash in the paths or the
    // link.
    info.installDir = "/usr/lib/hello-deb/";
    javafix::CapturedLog log;
    const TinyDeb tiny = writeTinyDeb(work.path(), info, "linux-x64", {{"HelloDeb", launcher}}, log);
    const std::string contents = runOk({"dpkg-deb", "--contents", tiny.deb.string()});
    EXPECT_NE(contents.find(" ./usr/bin/hello-deb -> ../lib/hello-deb/HelloDeb\n"), std::string::npos) << contents;
    EXPECT_NE(contents.find(" ./usr/lib/hello-deb/HelloDeb\n"), std::string::npos) << contents;
    EXPECT_EQ(contents.find("./opt/"), std::string::npos) << contents;
    EXPECT_EQ(contents.find("lintian"), std::string::npos) << contents;
    // No icons in this image: the entry names none.
    const std::string entry = runOk(
        {"sh", "-c", "dpkg-deb --fsys-tarfile \"$1\" | tar -xO ./usr/share/applications/org.example.HelloDeb.desktop",
         "sh", tiny.deb.string()});
    EXPECT_EQ(entry.find("Icon="), std::string::npos) << entry;
}

} // namespace
