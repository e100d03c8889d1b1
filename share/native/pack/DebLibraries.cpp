/*
 * Finds the Debian packages an image depends on by reading which shared libraries its ELF files
 * ask for. collect() walks the image and fills needed and neededBy; installedPackages() then asks
 * dpkg which package owns each needed library, and packages() fills the gaps from a fixed table.
 * collect() has to run first, as the other steps work on what it stored. A library that neither
 * source knows ends up in a log note instead of the result.
 */
#include "DebLibraries.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <set>
#include <sstream>

#include "BinaryHeaders.h"
#include "Host.h"
#include "PackError.h"
#include "Parallel.h"

namespace fs = std::filesystem;

namespace pack {
namespace {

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

// The name of the folder below /usr/lib and /lib where Debian puts libraries of one architecture.
// Any cpu other than x64 is taken as aarch64, so a further Target::Cpu needs a case here.
std::string multiarchTriplet(const Target& target) {
    return target.cpu == Target::Cpu::x64 ? "x86_64-linux-gnu" : "aarch64-linux-gnu";
}

// The Debian packages behind the libraries this image's ELF files load
// that the image does not carry itself.
class LibraryDependencies {
public:
    LibraryDependencies(const Image& image, StepLog& log) : image(image), log(log) {}

    // Turns sonames into package names, with dpkg's answer preferred to the table's. The set
    // merges sonames that lead to one package and sorts the names, so the Depends field does not
    // vary with the order in which files were read.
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
        // dpkg may name libc6 for a library that libcLibraries does not list. DebWriter adds its
        // own entry for libc6 with a minimum version, so a bare one is dropped here.
        packages.erase("libc6");
        return {packages.begin(), packages.end()};
    }

private:
    // Works in two passes: the walk first gathers every name the image has, and only then are
    // dependencies checked against them. In a single pass a library could look missing just
    // because its file had not been visited yet.
    void collect() {
        std::set<std::string> provided;
        std::vector<fs::path> elfFiles;
        std::error_code error;
        for (fs::recursive_directory_iterator it(image.root, error), end; !error && it != end; it.increment(error)) {
            // Goes by the bare name, whatever the folder, and before the test for regular files,
            // so a symbolic link named like the soname also counts as provided.
            provided.insert(it->path().filename().string());
            if (it->is_regular_file(error) && !it->is_symlink(error) && isElfFile(it->path())) {
                elfFiles.push_back(it->path());
            }
        }
        // A walk that stopped early must not pass: names missing from provided would turn into
        // needless dependencies, and unread files would hide real ones.
        if (error) {
            throw PackError(image.root.string() + ": " + error.message());
        }
        // Guards needed and neededBy, which the callbacks below write. The headers are read before
        // the lock is taken, so that work can overlap; provided and libcLibraries are only read
        // and need no lock.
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
                    // emplace keeps the first file recorded for a soname, which may differ from
                    // run to run with the order of the callbacks. It serves only the wording of
                    // the note in packages().
                    neededBy.emplace(soname, file.lexically_relative(image.root).string());
                }
            }
        });
    }

    // soname → package, from this machine's package database when it is of
    // the target's architecture.
    std::map<std::string, std::string> installedPackages() {
        // An empty map is a normal result, not a failure: packages() then goes to the table for
        // every soname.
        std::map<std::string, std::string> bySoname;
        if (needed.empty() || !host::hasProgram("dpkg")) {
            return bySoname;
        }
        std::string arch;
        // The answer ends in a line break, which is cut off before comparing: "amd64\n" becomes
        // "amd64". On a machine of another architecture the package database would describe the
        // wrong libraries.
        if (host::run({"dpkg", "--print-architecture"}, &arch) != 0 ||
            arch.substr(0, arch.find_first_of("\r\n")) != image.target.debianArch()) {
            return bySoname;
        }
        const std::string triplet = multiarchTriplet(image.target);
        std::vector<std::string> argv = {"dpkg", "--search"};
        std::map<std::string, std::string> sonameOfPath;
        for (const std::string& soname : needed) {
            // dpkg knows a file by the path its package recorded. Where /lib is a link to
            // /usr/lib, a library can be reached through both but is found under just one of them,
            // so both spellings are asked for.
            for (const std::string& dir : {"/usr/lib/" + triplet, "/lib/" + triplet, std::string("/usr/lib"),
                                          std::string("/lib")}) {
                const std::string path = dir + "/" + soname;
                std::error_code error;
                // symlink_status looks at the entry itself: a soname is usually a symbolic link,
                // and it is the link's path that dpkg is asked about.
                if (fs::exists(fs::symlink_status(path, error))) {
                    argv.push_back(path);
                    sonameOfPath.emplace(path, soname);
                }
            }
        }
        // dpkg --search without a path to look for is a usage error.
        if (sonameOfPath.empty()) {
            return bySoname;
        }
        // Exit 1 when some path belongs to no package: the others still count.
        std::string output;
        host::run(argv, &output);
        std::istringstream lines(output);
        std::string line;
        while (std::getline(lines, line)) {
            // An answer looks like "libx11-6:amd64: /usr/lib/x86_64-linux-gnu/libX11.so.6".
            // Searching for colon and blank together passes over the colon before the architecture
            // and finds the one before the path. Lines about diversions name no owner in this
            // form.
            const std::size_t colon = line.find(": ");
            if (colon == std::string::npos || line.compare(0, 9, "diversion") == 0) {
                continue;
            }
            auto path = sonameOfPath.find(line.substr(colon + 2));
            if (path == sonameOfPath.end()) {
                continue;
            }
            // Several owners are listed as "a:amd64, b:amd64: /path"; the first is taken and its
            // architecture cut off, which leaves "a". If two paths of one soname are answered, the
            // emplace below keeps the first.
            std::string package = line.substr(0, std::min(colon, line.find(", ")));
            package = package.substr(0, package.find(':'));
            bySoname.emplace(path->second, package);
        }
        return bySoname;
    }

    // Both are references, so the object must not outlive the image or the log;
    // debianLibraryPackages uses it as a temporary within one expression.
    const Image& image;
    StepLog& log;
    std::set<std::string> needed;
    std::map<std::string, std::string> neededBy;
};

} // namespace

std::vector<std::string> debianLibraryPackages(const Image& image, StepLog& log) {
    return LibraryDependencies(image, log).packages();
}

} // namespace pack
