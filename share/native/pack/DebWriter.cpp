#include "DebWriter.h"

#include <algorithm>
#include <cctype>
#include <ctime>
#include <fstream>
#include <map>
#include <mutex>
#include <regex>
#include <set>
#include <sstream>

#include "BinaryHeaders.h"
#include "DesktopEntry.h"
#include "FolderGuard.h"
#include "Host.h"
#include "HostFiles.h"
#include "Md5.h"
#include "PackError.h"
#include "Parallel.h"
#include "Reproducible.h"
#include "StepLog.h"
#include "TreeCopy.h"

namespace fs = std::filesystem;

namespace pack {
namespace {

// The glibc the launcher is linked against (Zig's x86_64-linux-gnu.2.28).
const char* const libcDependency = "libc6 (>= 2.28)";

// Libraries libc6 itself ships: covered by its Depends entry.
const std::set<std::string> libcLibraries = {
    "libc.so.6",  "libm.so.6",    "libdl.so.2",   "libpthread.so.0",       "librt.so.1",
    "libutil.so.1", "libresolv.so.2", "libanl.so.1", "ld-linux-x86-64.so.2", "ld-linux-aarch64.so.1",
};

// What a runtime's libraries load, by soname, for a target this machine's
// package database cannot answer for (another architecture, no dpkg, a
// library not installed here): the packages of Debian 12 that ship them.
const std::map<std::string, std::string> knownLibraryPackages = {
    {"libX11.so.6", "libx11-6"},         {"libXext.so.6", "libxext6"},
    {"libXi.so.6", "libxi6"},            {"libXrender.so.1", "libxrender1"},
    {"libXtst.so.6", "libxtst6"},        {"libXrandr.so.2", "libxrandr2"},
    {"libxcb.so.1", "libxcb1"},          {"libfreetype.so.6", "libfreetype6"},
    {"libfontconfig.so.1", "libfontconfig1"}, {"libasound.so.2", "libasound2"},
    {"libz.so.1", "zlib1g"},             {"libstdc++.so.6", "libstdc++6"},
    {"libgcc_s.so.1", "libgcc-s1"},      {"libjpeg.so.62", "libjpeg62-turbo"},
    {"libpng16.so.16", "libpng16-16"},   {"liblcms2.so.2", "liblcms2-2"},
    {"libharfbuzz.so.0", "libharfbuzz0b"}, {"libgif.so.7", "libgif7"},
    {"libGL.so.1", "libgl1"},            {"libGLU.so.1", "libglu1-mesa"},
    {"libgtk-3.so.0", "libgtk-3-0"},     {"libglib-2.0.so.0", "libglib2.0-0"},
};

std::string multiarchTriplet(const Target& target) {
    return target.cpu == Target::Cpu::x64 ? "x86_64-linux-gnu" : "aarch64-linux-gnu";
}

void writeText(const fs::path& file, const std::string& text) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << text;
    out.close();
    if (!out) {
        throw PackError(file.string() + ": cannot be written");
    }
}

std::string readText(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        throw PackError(file.string() + ": cannot be read");
    }
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void makeFolders(const fs::path& folder) {
    std::error_code error;
    fs::create_directories(folder, error);
    if (error) {
        throw PackError(folder.string() + ": " + error.message());
    }
}

// A control field's value: one line, not empty.
std::string oneLine(const std::string& key, const std::string& value) {
    if (value.empty() || value.find_first_of("\r\n") != std::string::npos) {
        throw PackError("[Linux] " + key + ": must be one line, not empty, for a .deb");
    }
    return value;
}

void checkPackageName(const std::string& name) {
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
    if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos ||
        name.find('\0') != std::string::npos) {
        throw PackError("[Linux] " + key + ": " + name + ": not a plain file name");
    }
}

fs::path checkedInstallDir(const std::string& installDir) {
    fs::path dir = fs::path(installDir).lexically_normal();
    if (!dir.has_filename()) {
        dir = dir.parent_path();   // "/opt/app/"
    }
    const bool escapes = std::any_of(dir.begin(), dir.end(), [](const fs::path& part) { return part == ".."; });
    if (!dir.is_absolute() || escapes || dir.relative_path().empty()) {
        throw PackError("[Linux] install-dir: " + installDir + ": an absolute folder below / is needed");
    }
    return dir;
}

// Words to lines of at most width characters, each line with a leading blank
// as a control file's continuation lines have it.
std::string continuationLines(const std::string& text, std::size_t width) {
    std::istringstream words(text);
    std::string word;
    std::string lines;
    std::string line;
    while (words >> word) {
        if (!line.empty() && line.size() + 1 + word.size() > width) {
            lines += " " + line + "\n";
            line.clear();
        }
        line += (line.empty() ? "" : " ") + word;
    }
    if (!line.empty()) {
        lines += " " + line + "\n";
    }
    return lines;
}

std::string rfc2822Date(std::int64_t seconds) {
    const std::time_t time = static_cast<std::time_t>(seconds);
    std::tm parts{};
    if (const std::tm* utc = std::gmtime(&time)) {
        parts = *utc;
    }
    static const char* const days[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char* const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    char text[64];
    std::snprintf(text, sizeof text, "%s, %02d %s %04d %02d:%02d:%02d +0000", days[parts.tm_wday % 7],
                  parts.tm_mday, months[parts.tm_mon % 12], parts.tm_year + 1900, parts.tm_hour,
                  parts.tm_min, parts.tm_sec);
    return text;
}

std::string xmlEscaped(const std::string& text) {
    std::string escaped;
    for (const char c : text) {
        switch (c) {
        case '&': escaped += "&amp;"; break;
        case '<': escaped += "&lt;"; break;
        case '>': escaped += "&gt;"; break;
        case '"': escaped += "&quot;"; break;
        case '\'': escaped += "&apos;"; break;
        default: escaped += c; break;
        }
    }
    return escaped;
}

// The shared-mime-info description of the associations: a type per MIME
// type, with its comment and the extensions as globs.
std::string mimeInfo(const PackageInfo& info) {
    std::vector<std::string> types;
    for (const FileAssociation& association : info.associations) {
        if (std::find(types.begin(), types.end(), association.mimeType) == types.end()) {
            types.push_back(association.mimeType);
        }
    }
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                      "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n";
    for (const std::string& type : types) {
        xml += "  <mime-type type=\"" + xmlEscaped(type) + "\">\n";
        bool commented = false;
        for (const FileAssociation& association : info.associations) {
            if (association.mimeType != type) {
                continue;
            }
            if (!commented && !association.description.empty()) {
                xml += "    <comment>" + xmlEscaped(association.description) + "</comment>\n";
                commented = true;
            }
            xml += "    <glob pattern=\"*." + xmlEscaped(association.extension) + "\"/>\n";
        }
        xml += "  </mime-type>\n";
    }
    return xml + "</mime-info>\n";
}

// Text as the body of a control-style field: every line indented by one
// blank, an empty line as " .".
std::string fieldBody(const std::string& text) {
    std::istringstream lines(text);
    std::string line;
    std::string body;
    while (std::getline(lines, line)) {
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        const bool blank = line.find_first_not_of(" \t") == std::string::npos;
        body += blank ? " .\n" : " " + line + "\n";
    }
    while (body.size() >= 3 && body.compare(body.size() - 3, 3, " .\n") == 0) {
        body.erase(body.size() - 3);
    }
    return body;
}

// A license whose full text Debian keeps in /usr/share/common-licenses:
// a copyright file refers to it there instead of repeating it (lintian's
// copyright-file-contains-full-*-license errors).
struct CommonLicense {
    const char* shortName;   // also its file name there
    const char* title;       // how its text starts, upper case, blanks collapsed
    const char* name;
};

const CommonLicense commonLicenses[] = {
    {"GPL-2", "GNU GENERAL PUBLIC LICENSE VERSION 2, JUNE 1991", "the GNU General Public License version 2"},
    {"GPL-3", "GNU GENERAL PUBLIC LICENSE VERSION 3, 29 JUNE 2007", "the GNU General Public License version 3"},
    {"LGPL-2", "GNU LIBRARY GENERAL PUBLIC LICENSE VERSION 2, JUNE 1991",
     "the GNU Library General Public License version 2"},
    {"LGPL-2.1", "GNU LESSER GENERAL PUBLIC LICENSE VERSION 2.1, FEBRUARY 1999",
     "the GNU Lesser General Public License version 2.1"},
    {"LGPL-3", "GNU LESSER GENERAL PUBLIC LICENSE VERSION 3, 29 JUNE 2007",
     "the GNU Lesser General Public License version 3"},
    {"Apache-2.0", "APACHE LICENSE VERSION 2.0, JANUARY 2004", "the Apache License version 2.0"},
    {"MPL-2.0", "MOZILLA PUBLIC LICENSE VERSION 2.0", "the Mozilla Public License version 2.0"},
    {"GFDL-1.2", "GNU FREE DOCUMENTATION LICENSE VERSION 1.2, NOVEMBER 2002",
     "the GNU Free Documentation License version 1.2"},
    {"GFDL-1.3", "GNU FREE DOCUMENTATION LICENSE VERSION 1.3, 3 NOVEMBER 2008",
     "the GNU Free Documentation License version 1.3"},
};

// Upper case, every run of white space one blank.
std::string normalized(const std::string& text) {
    std::string result;
    for (const char c : text) {
        if (std::isspace(static_cast<unsigned char>(c))) {
            if (!result.empty() && result.back() != ' ') {
                result += ' ';
            }
        } else {
            result += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        }
    }
    return result;
}

// The common license this text is the whole of: its title near the start,
// and long as only a full license text is (a notice quoting a title is short).
const CommonLicense* commonLicenseOf(const std::string& text) {
    const std::string words = normalized(text);
    constexpr std::size_t fullTextLength = 8000;
    if (words.size() < fullTextLength) {
        return nullptr;
    }
    for (const CommonLicense& license : commonLicenses) {
        const std::size_t at = words.find(license.title);
        if (at != std::string::npos && at < 2000) {
            return &license;
        }
    }
    return nullptr;
}

// usr/share/doc/<package>/copyright in the machine-readable format.
std::string copyrightFile(const PackageInfo& info) {
    std::string text = "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n";
    text += "Upstream-Name: " + info.name + "\n";
    text += "Upstream-Contact: " + info.vendor + "\n";
    if (!info.homepage.empty()) {
        text += "Source: " + info.homepage + "\n";
    }
    text += "\nFiles: *\n";
    text += "Copyright: " + (info.copyright.empty() ? info.vendor : info.copyright) + "\n";
    const std::string license = info.license ? readText(*info.license) : std::string();
    if (const CommonLicense* common = commonLicenseOf(license)) {
        return text + "License: " + common->shortName + "\n On Debian systems, the complete text of " + common->name +
               "\n can be found in /usr/share/common-licenses/" + common->shortName + ".\n";
    }
    const std::string body = fieldBody(license);
    if (body.empty()) {
        return text + "License: custom\n The terms under which " + info.vendor + " distributes " + info.name +
               " were not given\n to the packaging tool; ask " + info.vendor + ".\n";
    }
    text += "License: custom\n" + body;
    if (std::regex_search(license, std::regex("\\bGPL\\b|General Public License|Apache License|"
                                              "Free Documentation License",
                                              std::regex::icase))) {
        // A notice that names a common license: Debian wants the way to its text.
        text += " .\n On Debian systems, the complete texts of the common licenses named above\n"
                " can be found in /usr/share/common-licenses/.\n";
    }
    return text;
}

std::string changelogFile(const PackageInfo& info, const std::string& version) {
    return info.debName + " (" + version + ") unstable; urgency=medium\n\n  * " + info.name + " " +
           info.version + ".\n\n -- " + info.maintainer + "  " + rfc2822Date(outputTime()) + "\n";
}

// The Debian packages behind the libraries this image's ELF files load
// that the image does not carry itself.
class LibraryDependencies {
public:
    LibraryDependencies(const Image& image, StepLog& log) : image(image), log(log) {}

    std::vector<std::string> packages() {
        collect();
        std::map<std::string, std::string> found = installedPackages();
        std::set<std::string> packages;
        for (const std::string& soname : needed) {
            auto installed = found.find(soname);
            if (installed != found.end()) {
                packages.insert(installed->second);
                continue;
            }
            auto known = knownLibraryPackages.find(soname);
            if (known != knownLibraryPackages.end()) {
                packages.insert(known->second);
                continue;
            }
            log.note(image.target.name + ": deb: no Debian package known for " + soname + " (needed by " +
                     neededBy[soname] + "): not in Depends");
        }
        packages.erase("libc6");
        return {packages.begin(), packages.end()};
    }

private:
    void collect() {
        std::set<std::string> provided;
        std::vector<fs::path> elfFiles;
        std::error_code error;
        for (fs::recursive_directory_iterator it(image.root, error), end; !error && it != end; it.increment(error)) {
            provided.insert(it->path().filename().string());
            if (it->is_regular_file(error) && !it->is_symlink(error) && isElfFile(it->path())) {
                elfFiles.push_back(it->path());
            }
        }
        if (error) {
            throw PackError(image.root.string() + ": " + error.message());
        }
        std::mutex lock;
        forEachInParallel(elfFiles.size(), 4, [&](std::size_t index) {
            const fs::path& file = elfFiles[index];
            // A library for another machine (an application's other
            // natives) is never loaded here.
            if (binaryMachine(file) != image.target.runtimeMachine()) {
                return;
            }
            const std::vector<std::string> libraries = elfNeeded(file);
            std::lock_guard<std::mutex> guard(lock);
            for (const std::string& soname : libraries) {
                if (provided.count(soname) == 0 && libcLibraries.count(soname) == 0) {
                    needed.insert(soname);
                    neededBy.emplace(soname, file.lexically_relative(image.root).string());
                }
            }
        });
    }

    // soname → package, from this machine's package database when it is of
    // the target's architecture.
    std::map<std::string, std::string> installedPackages() {
        std::map<std::string, std::string> bySoname;
        if (needed.empty() || !host::hasProgram("dpkg")) {
            return bySoname;
        }
        std::string arch;
        if (host::run({"dpkg", "--print-architecture"}, &arch) != 0 ||
            arch.substr(0, arch.find_first_of("\r\n")) != image.target.debianArch()) {
            return bySoname;
        }
        const std::string triplet = multiarchTriplet(image.target);
        std::vector<std::string> argv = {"dpkg", "--search"};
        std::map<std::string, std::string> sonameOfPath;
        for (const std::string& soname : needed) {
            for (const std::string& dir : {"/usr/lib/" + triplet, "/lib/" + triplet, std::string("/usr/lib"),
                                          std::string("/lib")}) {
                const std::string path = dir + "/" + soname;
                std::error_code error;
                if (fs::exists(fs::symlink_status(path, error))) {
                    argv.push_back(path);
                    sonameOfPath.emplace(path, soname);
                }
            }
        }
        if (sonameOfPath.empty()) {
            return bySoname;
        }
        // Exit 1 when some path belongs to no package: the others still count.
        std::string output;
        host::run(argv, &output);
        std::istringstream lines(output);
        std::string line;
        while (std::getline(lines, line)) {
            const std::size_t colon = line.find(": ");
            if (colon == std::string::npos || line.compare(0, 9, "diversion") == 0) {
                continue;
            }
            auto path = sonameOfPath.find(line.substr(colon + 2));
            if (path == sonameOfPath.end()) {
                continue;
            }
            std::string package = line.substr(0, std::min(colon, line.find(", ")));
            package = package.substr(0, package.find(':'));
            bySoname.emplace(path->second, package);
        }
        return bySoname;
    }

    const Image& image;
    StepLog& log;
    std::set<std::string> needed;
    std::map<std::string, std::string> neededBy;
};

// Modes as Debian expects them (folders 0755, files 0644 or 0755) and, for
// a reproducible package, no time later than SOURCE_DATE_EPOCH.
void normalizeTree(const fs::path& root) {
    const std::optional<std::int64_t> epoch = sourceDateEpoch();
    std::vector<fs::path> entries = {root};
    std::error_code error;
    for (fs::recursive_directory_iterator it(root, error), end; !error && it != end; it.increment(error)) {
        entries.push_back(it->path());
    }
    if (error) {
        throw PackError(root.string() + ": " + error.message());
    }
    for (const fs::path& entry : entries) {
        const fs::file_status status = fs::symlink_status(entry, error);
        if (fs::is_directory(status)) {
            fs::permissions(entry, static_cast<fs::perms>(0755), fs::perm_options::replace, error);
        } else if (fs::is_regular_file(status)) {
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
            if (host::modifiedTime(*entry) > *epoch) {
                host::setModifiedTime(*entry, *epoch);
            }
        }
    }
}

struct PayloadFile {
    std::string name;   // relative to the root, with '/'
    fs::path path;
    std::uint64_t size;
};

// Everything the package installs (all but DEBIAN/), and the size dpkg
// reckons for it: a KiB per started KiB of a file, one per other entry.
std::vector<PayloadFile> payload(const fs::path& root, std::uint64_t& installedKib) {
    std::vector<PayloadFile> files;
    installedKib = 0;
    std::error_code error;
    for (fs::recursive_directory_iterator it(root, error), end; !error && it != end; it.increment(error)) {
        const fs::path relative = it->path().lexically_relative(root);
        if (*relative.begin() == "DEBIAN") {
            if (it->is_directory(error)) {
                it.disable_recursion_pending();
            }
            continue;
        }
        if (it->is_regular_file(error) && !it->is_symlink(error)) {
            const std::uint64_t size = it->file_size(error);
            installedKib += (size + 1023) / 1024;
            files.push_back({relative.generic_string(), it->path(), size});
        } else {
            installedKib += 1;
        }
    }
    if (error) {
        throw PackError(root.string() + ": " + error.message());
    }
    std::sort(files.begin(), files.end(), [](const PayloadFile& a, const PayloadFile& b) { return a.name < b.name; });
    return files;
}

std::string md5sums(const std::vector<PayloadFile>& files, StepLog::Step& step) {
    std::vector<std::string> digests(files.size());
    forEachInParallel(files.size(), 4, [&](std::size_t index) {
        digests[index] = Md5::ofFile(files[index].path);
        step.advance(files[index].size);
    });
    std::string text;
    for (std::size_t i = 0; i < files.size(); ++i) {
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
    argv.insert(argv.end(), {"--strip-unneeded", "--remove-section=.comment", "--remove-section=.note"});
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
    if (argv.size() > options) {
        host::runChecked("llvm-strip", argv);
    }
}

class DebWriter : public FormatWriter {
public:
    std::string name() const override { return "deb"; }

    bool fits(const Target& target) const override { return !target.isWindows(); }

    std::string fileName(const Image& image) const override {
        return image.info->debName + "_" + debianVersion(image.info->version) + "_" + image.target.debianArch() +
               ".deb";
    }

    void write(const Image& image, const fs::path& output, StepLog& log) const override {
        const PackageInfo& info = *image.info;
        checkPackageName(info.debName);
        oneLine("maintainer", info.maintainer);
        oneLine("description", info.description);
        for (const std::string& extra : info.debDepends) {
            oneLine("depends", extra);
        }
        checkPlainName("command", info.command);
        checkPlainName("identifier", info.identifier);
        const fs::path installDir = checkedInstallDir(info.installDir.empty() ? "/opt/" + info.debName : info.installDir);
        const std::string version = debianVersion(info.version);

        FolderGuard staging(fs::path(output.string() + ".root"));
        std::error_code error;
        fs::remove_all(staging.path(), error);
        const fs::path root = staging.path();
        {
            const std::uint64_t bytes = treeBytes(image.root);
            StepLog::Step step = log.begin(image.target.name + ": deb: staging", bytes);
            makeFolders((root / installDir.relative_path()).parent_path());
            copyTree(image.root, root / installDir.relative_path(), &step);
            stripElfFiles(root / installDir.relative_path(), image.target, log);
            stageDesktopFiles(image, root, installDir);
            stageDocuments(info, root, version);
            step.done();
        }
        std::uint64_t installedKib = 0;
        {
            const std::vector<PayloadFile> files = payload(root, installedKib);
            std::uint64_t bytes = 0;
            for (const PayloadFile& file : files) {
                bytes += file.size;
            }
            StepLog::Step step = log.begin(image.target.name + ": deb: control, md5sums", bytes);
            makeFolders(root / "DEBIAN");
            writeText(root / "DEBIAN" / "control",
                      control(image, version, installDir, installedKib, LibraryDependencies(image, log).packages()));
            writeText(root / "DEBIAN" / "md5sums", md5sums(files, step));
            normalizeTree(root);
            step.done();
        }
        StepLog::Step step = log.begin(image.target.name + ": deb: dpkg-deb");
        host::runChecked("dpkg-deb", {"dpkg-deb", "--root-owner-group", "-Zxz", "--build", root.string(),
                                      output.string()});
        step.done();
    }

private:
    static void stageDesktopFiles(const Image& image, const fs::path& root, const fs::path& installDir) {
        const PackageInfo& info = *image.info;
        const fs::path launcher = installDir / image.launcherFile;
        if (*installDir.relative_path().begin() == "opt") {
            // Debian keeps its own archive out of /opt; a package from
            // elsewhere belongs there. The command's link into /opt is
            // relative, so that the package also works unpacked in another
            // root (dpkg --root): policy asks for an absolute one.
            makeFolders(root / "usr/share/lintian/overrides");
            writeText(root / "usr/share/lintian/overrides" / info.debName,
                      info.debName + ": dir-or-file-in-opt\n" + info.debName + ": relative-symlink\n");
        }
        makeFolders(root / "usr/bin");
        std::error_code error;
        // Relative, so that it also resolves in a root other than / (dpkg --root).
        fs::create_symlink(launcher.lexically_relative("/usr/bin"), root / "usr/bin" / info.command, error);
        if (error) {
            throw PackError((root / "usr/bin" / info.command).string() + ": " + error.message());
        }

        // The image's icons, where icon themes look for them by name.
        bool haveIcon = false;
        const fs::path icons = image.root / "share/icons/hicolor";
        for (fs::directory_iterator it(icons, error), end; !error && it != end; it.increment(error)) {
            const fs::path icon = it->path() / "apps" / (info.identifier + ".png");
            if (fs::is_regular_file(icon, error)) {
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
        writeText(root / "usr/share/applications" / (info.identifier + ".desktop"),
                  desktopEntry(info, "/usr/bin/" + info.command, haveIcon ? info.identifier : std::string()));

        if (!info.associations.empty()) {
            makeFolders(root / "usr/share/mime/packages");
            writeText(root / "usr/share/mime/packages" / (info.debName + ".xml"), mimeInfo(info));
        }
    }

    static void stageDocuments(const PackageInfo& info, const fs::path& root, const std::string& version) {
        const fs::path doc = root / "usr/share/doc" / info.debName;
        makeFolders(doc);
        writeText(doc / "copyright", copyrightFile(info));
        writeText(doc / "changelog.Debian", changelogFile(info, version));
        // -n: neither name nor time in the header, so the bytes repeat.
        host::runChecked("gzip", {"gzip", "-9n", (doc / "changelog.Debian").string()});
    }

    static std::string control(const Image& image, const std::string& version, const fs::path& installDir,
                               std::uint64_t installedKib, const std::vector<std::string>& libraryPackages) {
        const PackageInfo& info = *image.info;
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
        text += "Description: " + oneLine("description", info.description) + "\n";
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
    const bool allowed = !version.empty() && std::isdigit(static_cast<unsigned char>(version[0])) &&
                         std::all_of(version.begin(), version.end(), [](char c) {
                             return std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '+' ||
                                    c == '~' || c == '-';
                         });
    if (!allowed) {
        throw PackError("[Package] version: " + version +
                        ": a Debian version starts with a digit and has only letters, digits and . + ~ -");
    }
    std::string debian = version;
    // Debian reads a '-' as the start of its own revision.
    std::replace(debian.begin(), debian.end(), '-', '~');
    // The first packaging of that upstream version: a package with a
    // revision is not "native", and its changelog is changelog.Debian.gz.
    return debian + "-1";
}

std::unique_ptr<FormatWriter> makeDebWriter() {
    return std::make_unique<DebWriter>();
}

} // namespace pack
