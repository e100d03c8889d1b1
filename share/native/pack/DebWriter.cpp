/*
 * Writes an image as a .deb: it stages the package's whole file tree in a folder next to the
 * output and has dpkg-deb pack that. DebWriter::write leads through the steps: check the fields,
 * copy and strip the image, add desktop files and documents, measure and hash the result, write
 * the control data, and even out modes and times. The order matters, since sizes and checksums
 * must describe the files as they are packed. The texts come from DebDocuments and the library
 * dependencies from DebLibraries. Bad input and failed steps are reported as PackError.
 */
#include "DebWriter.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <sstream>

#include "BinaryHeaders.h"
#include "DebDocuments.h"
#include "DebLibraries.h"
#include "DesktopEntry.h"
#include "Host.h"
#include "HostFiles.h"
#include "Md5.h"
#include "PackError.h"
#include "Parallel.h"
#include "Reproducible.h"
#include "StepLog.h"
#include "FileTree.h"
#include "TreeCopy.h"

namespace fs = std::filesystem;

namespace pack {
namespace {

// The glibc the launcher is linked against (Zig's *-linux-gnu.2.28 targets).
const char* const libcDependency = "libc6 (>= 2.28)";

// A folder that already exists is no error, so callers can ask for the same one repeatedly.
void makeFolders(const fs::path& folder) {
    std::error_code error;
    fs::create_directories(folder, error);
    if (error) {
        throw PackError(folder.string() + ": " + error.message());
    }
}

// A control field's value: one line, not empty.
std::string oneLine(const std::string& key, const std::string& value) {
    // A line break inside a value would end the field, and the rest would be read as another field
    // or as a broken line. The value is returned unchanged so that control() can check it in the
    // middle of an expression; write() calls this for the check alone.
    if (value.empty() || value.find_first_of("\r\n") != std::string::npos) {
        throw PackError("[Linux] " + key + ": must be one line, not empty, for a .deb");
    }
    return value;
}

void checkPackageName(const std::string& name) {
    // Spelled out as ranges because isalnum would let upper case through. "my-app" passes;
    // "My-App", "a" and "-app" do not. As '/' is excluded too, the name can serve as a single part
    // of a path, which the staging code relies on.
    auto lowerOrDigit = [](char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); };
    const bool valid = name.size() >= 2 && lowerOrDigit(name[0]) &&
                       std::all_of(name.begin(), name.end(), [&](char c) {
                           return lowerOrDigit(c) || c == '+' || c == '-' || c == '.';
                       });
    if (!valid) {
        throw PackError("[Linux] package: " + name +
                        ": a Debian package name has two or more of a-z 0-9 + - . and starts with a letter or digit");
    }
}

// A file name of its own in a fixed folder (/usr/bin, /usr/share/applications).
void checkPlainName(const std::string& key, const std::string& name) {
    // The name is joined to a staging folder, so a '/' or ".." would place the file somewhere
    // else, and a null character would cut the path short in a system call.
    if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos ||
        name.find('\0') != std::string::npos) {
        throw PackError("[Linux] " + key + ": " + name + ": not a plain file name");
    }
}

fs::path checkedInstallDir(const std::string& installDir) {
    // Normalizing comes first, so that the depth is counted on the folder really meant:
    // "/opt/x/../app" is "/opt/app", and "/usr/../opt" is "/opt", which is refused.
    fs::path dir = fs::path(installDir).lexically_normal();
    if (!dir.has_filename()) {
        dir = dir.parent_path();   // "/opt/app/"
    }
    const bool escapes = std::any_of(dir.begin(), dir.end(), [](const fs::path& part) { return part == ".."; });
    // A folder of its own: the image's files straight into /opt or /usr
    // would mix with everyone else's.
    const fs::path below = dir.relative_path();
    // Counts the parts below "/": "/opt/app" has 2 and passes, "/opt" has 1 and "/" has 0.
    // stageDesktopFiles depends on there being a first part.
    const auto depth = std::distance(below.begin(), below.end());
    if (!dir.is_absolute() || escapes || depth < 2) {
        throw PackError("[Linux] install-dir: " + installDir +
                        ": an absolute folder of the application's own is needed (/opt/<package>)");
    }
    return dir;
}

// Modes as Debian expects them (folders 0755, files 0644 or 0755) and, for
// a reproducible package, no time later than SOURCE_DATE_EPOCH.
void normalizeTree(const fs::path& root) {
    // Has to run after the last file is staged, DEBIAN/ included: anything written later would
    // keep its own mode, and would give its folder a new time.
    const std::optional<std::int64_t> epoch = sourceDateEpoch();
    // The walk names a folder before its contents, and the root is put first. The loop over the
    // times goes through this list backwards for that reason.
    std::vector<fs::path> entries = {root};
    std::error_code error;
    for (fs::recursive_directory_iterator it(root, error), end; !error && it != end; it.increment(error)) {
        entries.push_back(it->path());
    }
    if (error) {
        throw PackError(root.string() + ": " + error.message());
    }
    for (const fs::path& entry : entries) {
        // Looks at the entry itself, so a symbolic link falls into neither branch below. Setting
        // permissions by its path would change the file it points to.
        const fs::file_status status = fs::symlink_status(entry, error);
        if (fs::is_directory(status)) {
            fs::permissions(entry, static_cast<fs::perms>(0755), fs::perm_options::replace, error);
        } else if (fs::is_regular_file(status)) {
            // The owner's execute bit alone decides: 0700 becomes 0755, and 0640 becomes 0644.
            const bool executable = (status.permissions() & fs::perms::owner_exec) != fs::perms::none;
            fs::permissions(entry, static_cast<fs::perms>(executable ? 0755 : 0644), fs::perm_options::replace,
                            error);
        }
        if (error) {
            throw PackError(entry.string() + ": " + error.message());
        }
    }
    if (epoch) {
        // Folders last: nothing changes inside them after their time is set.
        for (auto entry = entries.rbegin(); entry != entries.rend(); ++entry) {
            // Times are only lowered to the epoch, never raised: a file older than
            // SOURCE_DATE_EPOCH keeps its time.
            if (host::modifiedTime(*entry) > *epoch) {
                host::setFileTime(*entry, *epoch);
            }
        }
    }
}

// One regular file to be installed. The name is both the sort key and what md5sums lists, the path
// is where the staged copy is read, and the size feeds the progress count.
struct PayloadFile {
    std::string name;   // relative to the root, with '/'
    fs::path path;
    std::uint64_t size;
};

// Everything the package installs (all but DEBIAN/), and the size dpkg
// reckons for it: a KiB per started KiB of a file, one per other entry.
std::vector<PayloadFile> payload(const fs::path& root, std::uint64_t& installedKib) {
    // Takes sizes from the staged tree, so it belongs after stripping and staging. The size in KiB
    // goes back through the reference, which is reset first; the caller's value does not matter.
    std::vector<PayloadFile> files;
    installedKib = 0;
    std::error_code error;
    for (fs::recursive_directory_iterator it(root, error), end; !error && it != end; it.increment(error)) {
        const fs::path relative = it->path().lexically_relative(root);
        // Compares just the first part of the path, so a folder named DEBIAN deeper in the
        // application is still installed and counted.
        if (*relative.begin() == "DEBIAN") {
            if (it->is_directory(error)) {
                it.disable_recursion_pending();
            }
            continue;
        }
        if (it->is_regular_file(error) && !it->is_symlink(error)) {
            const std::uint64_t size = it->file_size(error);
            // Rounds up: 1 and 1024 bytes count as 1, 1025 bytes as 2, an empty file as 0.
            installedKib += (size + 1023) / 1024;
            files.push_back({relative.generic_string(), it->path(), size});
        } else {
            installedKib += 1;
        }
    }
    if (error) {
        throw PackError(root.string() + ": " + error.message());
    }
    // The order in which a folder is walked is unspecified; sorting by name makes the md5sums text
    // the same for the same tree.
    std::sort(files.begin(), files.end(), [](const PayloadFile& a, const PayloadFile& b) { return a.name < b.name; });
    return files;
}

std::string md5sums(const std::vector<PayloadFile>& files, StepLog::Step& step) {
    // Sized up front so that every callback writes to a slot of its own. That needs no lock, and
    // the text below follows the order of files, whichever digest is ready first.
    std::vector<std::string> digests(files.size());
    forEachInParallel(files.size(), 4, [&](std::size_t index) {
        digests[index] = Md5::ofFile(files[index].path);
        step.advance(files[index].size);
    });
    std::string text;
    for (std::size_t i = 0; i < files.size(); ++i) {
        // The format of md5sum: digest, two blanks, then the path relative to the root, without a
        // leading '/'.
        text += digests[i] + "  " + files[i].name + "\n";
    }
    return text;
}

// Debian ships binaries without their symbol tables (lintian's
// unstripped-binary-or-object is an error); runtimes from a distribution's
// JDK keep them. Strips the staged copies, as dh_strip does; the image
// itself stays as it is. llvm-strip reads every machine, binutils' strip
// only this one's.
void stripElfFiles(const fs::path& folder, const Target& target, StepLog& log) {
    std::vector<std::string> argv;
    // The first tool found wins. Having none is not an error: the package is still built, with
    // larger binaries, and the log says so.
    for (const char* tool : {"llvm-strip-14", "llvm-strip"}) {
        if (host::hasProgram(tool)) {
            argv = {tool};
            break;
        }
    }
    if (argv.empty()) {
        log.note(target.name + ": deb: no llvm-strip: the runtime's libraries keep their symbols");
        return;
    }
    // --strip-unneeded removes symbols that relocation does not need; the dynamic symbol table
    // stays, so the libraries can still be linked at run time.
    argv.insert(argv.end(), {"--strip-unneeded", "--remove-section=.comment", "--remove-section=.note"});
    // Remembers the length before files are added. If it has not grown there is no ELF file, and
    // the tool must not be started, as it fails without an input.
    const std::size_t options = argv.size();
    std::error_code error;
    for (fs::recursive_directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        if (it->is_regular_file(error) && !it->is_symlink(error) && isElfFile(it->path())) {
            argv.push_back(it->path().string());
        }
    }
    if (error) {
        throw PackError(folder.string() + ": " + error.message());
    }
    // One call handles the files together and rewrites them in place, which changes their sizes
    // and digests.
    if (argv.size() > options) {
        host::runChecked("llvm-strip", argv);
    }
}

// The FormatWriter for Debian packages. It has no data members, so what one package needs travels
// through the parameters of its methods, and one instance can write several packages in turn.
class DebWriter : public FormatWriter {
public:
    std::string name() const override { return "deb"; }

    bool fits(const Target& target) const override { return !target.isWindows(); }

    // Follows Debian's name_version_architecture pattern: "app", "1.2.3" and "amd64" give
    // "app_1.2.3-1_amd64.deb". debianVersion throws for a version it cannot use, so merely asking
    // for the name can fail.
    std::string fileName(const Image& image) const override {
        return image.info->debName + "_" + debianVersion(image.info->version) + "_" + image.target.debianArch() +
               ".deb";
    }

    // The fields are checked before the staging folder is touched, so a wrong setting is reported
    // before any copying starts. Optional fields are checked only when they are set, since oneLine
    // refuses an empty value.
    void write(const Image& image, const fs::path& output, StepLog& log) const override {
        const PackageInfo& info = *image.info;
        checkPackageName(info.debName);
        oneLine("maintainer", info.maintainer);
        oneLine("description", info.description);
        if (!info.homepage.empty()) {
            oneLine("homepage", info.homepage);
        }
        if (!info.debSection.empty()) {
            oneLine("section", info.debSection);
        }
        for (const std::string& extra : info.debDepends) {
            oneLine("depends", extra);
        }
        checkPlainName("command", info.command);
        checkPlainName("identifier", info.identifier);
        // Without a configured folder the image goes to /opt/<package>. The result is the absolute
        // path on the user's machine, not one in the staging tree.
        const fs::path installDir = checkedInstallDir(info.installDir.empty() ? "/opt/" + info.debName : info.installDir);
        const std::string version = debianVersion(info.version);

        RemovalGuard staging(fs::path(output.string() + ".root"));
        std::error_code error;
        // A folder left from an earlier run has to go first, because everything found below root
        // is packed.
        fs::remove_all(staging.get(), error);
        const fs::path root = staging.get();
        {
            const std::uint64_t bytes = treeBytes(image.root);
            StepLog::Step step = log.begin(image.target.name + ": deb: staging", bytes);
            // relative_path() is essential: joining root with an absolute path would discard root
            // and write to the real /opt. Just the parent is created here; the last folder is the
            // target of the copy.
            makeFolders((root / installDir.relative_path()).parent_path());
            copyTreeAsItIs(image.root, root / installDir.relative_path(), &step);
            // Works on the staged copy and must come before payload(), or the sizes and checksums
            // would be those of the unstripped files.
            stripElfFiles(root / installDir.relative_path(), image.target, log);
            stageDesktopFiles(image, root, installDir);
            stageDocuments(info, root, version);
            step.done();
        }
        // Outside the block because payload() fills it there by reference; control() then writes
        // it as Installed-Size.
        std::uint64_t installedKib = 0;
        {
            const std::vector<PayloadFile> files = payload(root, installedKib);
            std::uint64_t bytes = 0;
            for (const PayloadFile& file : files) {
                bytes += file.size;
            }
            StepLog::Step step = log.begin(image.target.name + ": deb: control, md5sums", bytes);
            // Created after payload() has listed the tree, as control data is not among the files
            // installed.
            makeFolders(root / "DEBIAN");
            // The libraries are looked up in the image itself rather than in the staged tree,
            // where files such as the desktop entry have been added.
            writeFile(root / "DEBIAN" / "control",
                      control(image, version, installDir, installedKib, debianLibraryPackages(image, log)));
            writeFile(root / "DEBIAN" / "md5sums", md5sums(files, step));
            normalizeTree(root);
            step.done();
        }
        StepLog::Step step = log.begin(image.target.name + ": deb: dpkg-deb");
        // --root-owner-group records root as the owner of the files, so neither root rights nor a
        // change of ownership is needed for the build; -Zxz selects xz compression.
        host::runChecked("dpkg-deb", {"dpkg-deb", "--root-owner-group", "-Zxz", "--build", root.string(),
                                      output.string()});
        step.done();
    }

private:
    static void stageDesktopFiles(const Image& image, const fs::path& root, const fs::path& installDir) {
        const PackageInfo& info = *image.info;
        // The launcher's path once installed. It need not exist on the building machine, as a
        // symbolic link can be created without its target.
        const fs::path launcher = installDir / image.launcherFile;
        const fs::path belowRoot = installDir.relative_path();
        if (*belowRoot.begin() == "opt") {
            // Debian keeps its own archive out of /opt; a package from
            // elsewhere belongs there. The command's link into /opt is
            // relative, so that it also resolves in another root (dpkg
            // --root), where policy asks for an absolute one.
            makeFolders(root / "usr/share/lintian/overrides");
            // lintian looks for a package's overrides in a file named after the package; each line
            // names one tag to be silent about.
            writeFile(root / "usr/share/lintian/overrides" / info.debName,
                      info.debName + ": dir-or-file-in-opt\n" + info.debName + ": relative-symlink\n");
        }
        makeFolders(root / "usr/bin");
        std::error_code error;
        // Relative to the folder that holds the link: for /opt/app/bin/app it is
        // "../../opt/app/bin/app". The base is the installed /usr/bin, not the staged one, which
        // would put the staging path into the package.
        fs::create_symlink(launcher.lexically_relative("/usr/bin"), root / "usr/bin" / info.command, error);
        if (error) {
            throw PackError((root / "usr/bin" / info.command).string() + ": " + error.message());
        }

        // The image's icons, where icon themes look for them by name.
        bool haveIcon = false;
        const fs::path icons = image.root / "share/icons/hicolor";
        // An image without an icons folder is fine: the iterator reports an error, the loop does
        // not run and haveIcon stays false.
        for (fs::directory_iterator it(icons, error), end; !error && it != end; it.increment(error)) {
            const fs::path icon = it->path() / "apps" / (info.identifier + ".png");
            if (fs::is_regular_file(icon, error)) {
                // The size folder keeps its name, so an icon in 48x48/apps goes to
                // usr/share/icons/hicolor/48x48/apps.
                const fs::path target = root / "usr/share/icons/hicolor" / it->path().filename() / "apps";
                makeFolders(target);
                fs::copy_file(icon, target / icon.filename(), error);
                if (error) {
                    throw PackError((target / icon.filename()).string() + ": " + error.message());
                }
                haveIcon = true;
            }
        }

        makeFolders(root / "usr/share/applications");
        // Has to follow the icon loop: the entry gets the icon's name, without folder or ".png",
        // only if at least one size was staged. It starts the application through the link in
        // /usr/bin, so the install folder does not appear in the call.
        writeFile(root / "usr/share/applications" / (info.identifier + ".desktop"),
                  desktopEntry(info, "/usr/bin/" + info.command, haveIcon ? info.identifier : std::string()));

        // Without associations there is no type to declare, and sharedMimeInfo would return an
        // empty list.
        if (!info.associations.empty()) {
            makeFolders(root / "usr/share/mime/packages");
            writeFile(root / "usr/share/mime/packages" / (info.debName + ".xml"), sharedMimeInfo(info));
        }
    }

    static void stageDocuments(const PackageInfo& info, const fs::path& root, const std::string& version) {
        const fs::path doc = root / "usr/share/doc" / info.debName;
        makeFolders(doc);
        writeFile(doc / "copyright", debianCopyright(info));
        // Written as plain text first: the gzip call below replaces it with changelog.Debian.gz,
        // so the uncompressed file is not packed.
        writeFile(doc / "changelog.Debian", debianChangelog(info, version));
        // -n: neither name nor time in the header, so the bytes repeat.
        host::runChecked("gzip", {"gzip", "-9n", (doc / "changelog.Debian").string()});
    }

    // Puts the control file together. Several values go in unchecked here and rely on the tests at
    // the start of write(), so a new field needs its own check.
    static std::string control(const Image& image, const std::string& version, const fs::path& installDir,
                               std::uint64_t installedKib, const std::vector<std::string>& libraryPackages) {
        const PackageInfo& info = *image.info;
        // The launcher's glibc comes first, then the libraries found, then the configured extras,
        // joined as "libc6 (>= 2.28), libx11-6, ...". Extras are added as given, even if a library
        // package of the same name is already there.
        std::vector<std::string> depends = {libcDependency};
        depends.insert(depends.end(), libraryPackages.begin(), libraryPackages.end());
        for (const std::string& extra : info.debDepends) {
            depends.push_back(oneLine("depends", extra));
        }
        std::string dependsField;
        for (const std::string& item : depends) {
            dependsField += (dependsField.empty() ? "" : ", ") + item;
        }
        std::string text = "Package: " + info.debName + "\n";
        text += "Version: " + version + "\n";
        text += "Architecture: " + image.target.debianArch() + "\n";
        text += "Maintainer: " + info.maintainer + "\n";
        text += "Installed-Size: " + std::to_string(installedKib) + "\n";
        text += "Depends: " + dependsField + "\n";
        text += "Section: " + oneLine("section", info.debSection.empty() ? "misc" : info.debSection) + "\n";
        text += "Priority: optional\n";
        if (!info.homepage.empty()) {
            text += "Homepage: " + oneLine("homepage", info.homepage) + "\n";
        }
        // The one-line summary; the continuation lines added next belong to this field, so no
        // other field may come between them.
        text += "Description: " + oneLine("description", info.description) + "\n";
        // Name and vendor are not checked for line breaks, but continuationLines treats a break as
        // white space and folds it away.
        text += continuationLines(info.name + " " + info.version + " from " + info.vendor +
                                      ", with the Java runtime it runs on, installed in " + installDir.string() +
                                      ". Start it from the desktop's menu of applications or with the command " +
                                      info.command + ".",
                                  72);
        return text;
    }
};

} // namespace

std::string debianVersion(const std::string& version) {
    // The test for an empty text comes first, as the next one reads the first character. "v1.0"
    // and "1.0_2" are refused.
    const bool allowed = !version.empty() && std::isdigit(static_cast<unsigned char>(version[0])) &&
                         std::all_of(version.begin(), version.end(), [](char c) {
                             return std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '+' ||
                                    c == '~' || c == '-';
                         });
    if (!allowed) {
        throw PackError("[Package] version: " + version +
                        ": a Debian version starts with a digit and has only letters, digits and . + ~ -");
    }
    // "1.2.0-beta" becomes "1.2.0~beta-1". Since dpkg sorts '~' before the end of a version, that
    // counts as older than "1.2.0-1", as a prerelease should.
    std::string debian = version;
    // Debian reads a '-' as the start of its own revision.
    std::replace(debian.begin(), debian.end(), '-', '~');
    // The first packaging of that upstream version: a package with a
    // revision is not "native", and its changelog is changelog.Debian.gz.
    return debian + "-1";
}

// The class is local to this source, so callers get a writer through this function and use it by
// the FormatWriter interface.
std::unique_ptr<FormatWriter> makeDebWriter() {
    return std::make_unique<DebWriter>();
}

} // namespace pack
