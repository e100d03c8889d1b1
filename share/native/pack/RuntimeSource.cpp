/*
 * Fills an image with a Java runtime, either by copying a folder or by running jlink. make checks
 * the request and the destination, then hands over to copyRuntime or linkRuntime under a
 * RemovalGuard. Linking first makes sure that the JDK's tools can run on this machine, gathers the
 * modules from the request or from jdeps, and then runs jlink. Both ways pass through
 * checkMachine: the copy before a file is written, the link on jlink's output.
 */
#include "RuntimeSource.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "BinaryHeaders.h"
#include "Host.h"
#include "PackError.h"
#include "FileTree.h"
#include "TreeCopy.h"

namespace fs = std::filesystem;

namespace pack {
namespace {

// Options in the request replace these and are not added to them.
const std::vector<std::string> defaultJlinkOptions = {"--strip-debug", "--no-header-files",
                                                      "--no-man-pages"};

// "<manifest>:<line>: <key>" (or "--set ...: <key>" when the value came
// from the command line), the start of every refusal about this section.
std::string where(const RuntimeRequest& request, const std::string& key) {
    // The origin comes first because it also covers values given by --set; manifest and line are
    // the fallback, and a request with neither gives the bare key.
    if (!request.origin.empty()) {
        return request.origin + ": " + key;
    }
    if (request.manifest.empty()) {
        return key;
    }
    return request.manifest + ":" + std::to_string(request.line) + ": " + key;
}

// Megabytes are decimal here: 52428800 bytes read "52.4 MB".
std::string megabytes(std::uint64_t bytes) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f MB", static_cast<double>(bytes) / 1e6);
    return text;
}

std::string joined(const std::vector<std::string>& items, const std::string& separator) {
    std::string text;
    for (const std::string& item : items) {
        text += (text.empty() ? "" : separator) + item;
    }
    return text;
}

// Keeps the order of first appearance, so the same input gives the same jlink argument. Empty
// items, as a doubled comma leaves them, are dropped.
void addUnique(std::vector<std::string>& list, const std::string& item) {
    if (!item.empty() && std::find(list.begin(), list.end(), item) == list.end()) {
        list.push_back(item);
    }
}

// The leading number of a version text ("17" of "17.0.15+6").
std::string featureOf(const std::string& version) {
    std::string digits;
    for (const char c : version) {
        if (!std::isdigit(static_cast<unsigned char>(c))) {
            break;
        }
        digits.push_back(c);
    }
    return digits;
}

// The JDK's feature release, from its release file or else its jdeps.
std::string featureRelease(const fs::path& jdk) {
    std::ifstream release(jdk / "release");
    std::string line;
    while (std::getline(release, line)) {
        // The opening quote is part of the key, so JAVA_VERSION="17.0.15" leaves the text from 17
        // on, and featureOf stops at the first dot.
        const std::string key = "JAVA_VERSION=\"";
        if (line.compare(0, key.size(), key) == 0) {
            const std::string feature = featureOf(line.substr(key.size()));
            if (!feature.empty()) {
                return feature;
            }
        }
    }
    std::string output;
    if (host::run({(jdk / "bin" / "jdeps").string(), "--version"}, &output) == 0) {
        std::istringstream lines(output);
        // A line that does not start with a digit, such as a warning, gives an empty feature and
        // is passed over.
        while (std::getline(lines, line)) {
            const std::string feature = featureOf(line);
            if (!feature.empty()) {
                return feature;
            }
        }
    }
    throw PackError((jdk / "release").string() + ": no JAVA_VERSION, and jdeps tells no version");
}

// Tells the module list from other output: "java.base,java.desktop" passes, while a line with a
// blank or a colon does not.
bool isModuleList(const std::string& line) {
    return !line.empty() && std::all_of(line.begin(), line.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == ',' || c == '_';
    });
}

// "ARM64 (0xaa64)" for a PE machine, "ARM64 (183)" for an ELF one.
std::string machineText(unsigned machine) {
    char number[16];
    std::snprintf(number, sizeof number, machine > 0xff ? "0x%x" : "%u", machine);
    return machineName(machine) + " (" + number + ")";
}

// The machine is the number in the file format's own scheme, which differs between PE and ELF for
// the same processor; windows tells which scheme applies.
struct Platform {
    bool windows;
    unsigned machine;
};

// The platform a JDK's own tools run on, from its launcher library.
std::optional<Platform> jdkPlatform(const fs::path& jdk) {
    for (const bool windows : {false, true}) {
        const fs::path library = jdk / (windows ? "bin/jli.dll" : "lib/libjli.so");
        std::error_code error;
        // With an error_code, a path that cannot be examined counts as absent instead of throwing.
        if (fs::is_regular_file(library, error)) {
            if (const auto machine = binaryMachine(library)) {
                return Platform{windows, *machine};
            }
        }
    }
    return std::nullopt;
}

// Reads this program's own file once and keeps the number for later calls; 0 means that
// binaryMachine found none.
unsigned hostMachine() {
    static const unsigned machine = binaryMachine(host::executablePath()).value_or(0);
    return machine;
}

void copyRuntime(const RuntimeRequest& request, const Target& target, const fs::path& destination,
                 StepLog& log) {
    const fs::path& from = *request.copy;
    std::error_code error;
    if (!fs::is_directory(from, error)) {
        throw PackError(where(request, "copy") + ": " + from.string() + ": no such folder");
    }
    // Comes before measuring and copying, so a runtime for another machine is refused with nothing
    // written.
    RuntimeSource::checkMachine(from, target, where(request, "copy"));
    // Measured ahead of the copy because the step takes the total when it begins.
    const std::uint64_t bytes = treeBytes(from);
    StepLog::Step step = log.begin(target.name + ": runtime (copy, " + megabytes(bytes) + ")", bytes);
    copyTreeAsItIs(from, destination, &step);
    step.done();
}

void linkRuntime(const RuntimeRequest& request, const Target& target, const std::vector<fs::path>& appJars,
                 const fs::path& destination, StepLog& log) {
    const fs::path& jdk = *request.jdk;
    const std::string at = where(request, "jdk");
    std::error_code error;
    // A Windows JDK has jlink.exe instead, so it is already refused here.
    if (!fs::is_regular_file(jdk / "bin" / "jlink", error)) {
        throw PackError(at + ": " + (jdk / "bin" / "jlink").string() + ": missing: not a JDK of this machine");
    }
    const std::optional<Platform> platform = jdkPlatform(jdk);
    // jlink is run on this machine, whatever the target is. To build for ARM64 on an x86-64 Linux
    // host, the request gives an x86-64 JDK and the ARM64 jmods.
    if (!platform || platform->windows || platform->machine != hostMachine()) {
        throw PackError(at + ": " + jdk.string() + " is a JDK for " +
                        (platform ? std::string(platform->windows ? "Windows " : "Linux ") +
                                        machineName(platform->machine)
                                  : std::string("no known machine")) +
                        ": its jlink cannot run here; give a JDK of this machine and jmods= of the target");
    }
    // Without a module path jlink takes the modules of its own JDK, and those fit only this
    // machine's platform.
    const bool hostTarget = !target.isWindows() && target.runtimeMachine() == hostMachine();
    if (!hostTarget && !request.jmods) {
        throw PackError(at + ": the target " + target.name +
                        " is not this machine's platform: jlink needs that platform's modules (jmods=)");
    }
    // Every Java runtime contains java.base, so its file shows that the folder holds a platform's
    // modules.
    if (request.jmods && !fs::is_regular_file(*request.jmods / "java.base.jmod", error)) {
        throw PackError(where(request, "jmods") + ": " + request.jmods->string() + ": no java.base.jmod in it");
    }

    std::vector<std::string> modules;
    // jdeps runs only when the request lists no modules. The added modules join in both cases,
    // which serves those that jdeps cannot see, such as modules reached through reflection.
    if (request.modules.empty()) {
        StepLog::Step step = log.begin(target.name + ": modules of the jars (jdeps)");
        for (const std::string& module : RuntimeSource::modulesOfJars(jdk, appJars)) {
            addUnique(modules, module);
        }
        step.done();
    }
    for (const std::string& module : request.modules) {
        addUnique(modules, module);
    }
    for (const std::string& module : request.addModules) {
        addUnique(modules, module);
    }

    {
        StepLog::Step step = log.begin(target.name + ": runtime (jlink " + joined(modules, ",") + ")");
        std::vector<std::string> argv = {(jdk / "bin" / "jlink").string()};
        if (request.jmods) {
            argv.insert(argv.end(), {"--module-path", request.jmods->string()});
        }
        // jlink creates the output folder itself and refuses one that exists, which make has ruled
        // out beforehand.
        argv.insert(argv.end(), {"--add-modules", joined(modules, ","), "--output", destination.string()});
        const std::vector<std::string>& options =
            request.jlinkOptions.empty() ? defaultJlinkOptions : request.jlinkOptions;
        argv.insert(argv.end(), options.begin(), options.end());
        host::runChecked(at + ": jlink", argv);
        // The modules decide which platform the result is for, so jmods of the wrong platform show
        // up here at the latest.
        RuntimeSource::checkMachine(destination, target, at + ": jlink's output");
        step.done();
    }
    log.note(target.name + ": runtime " + megabytes(treeBytes(destination)) + " (" + joined(modules, ",") +
             "); the whole JDK " + jdk.string() + ": " + megabytes(treeBytes(jdk)));
}

} // namespace

// The launcher library stands for the whole runtime; the other files are not examined. Both a
// copied folder and jlink's output are judged this way, with what telling them apart in the
// message.
void RuntimeSource::checkMachine(const fs::path& runtime, const Target& target, const std::string& what) {
    const fs::path library = runtime / target.jliLibrary();
    std::error_code error;
    if (!fs::is_regular_file(library, error)) {
        throw PackError(what + ": " + library.string() + ": missing; a runtime for " + target.name +
                        " has its launcher library there");
    }
    const std::optional<unsigned> machine = binaryMachine(library);
    const unsigned wanted = target.runtimeMachine();
    if (!machine) {
        throw PackError(what + ": " + library.string() + ": neither a PE nor an ELF file; the target " +
                        target.name + " needs one for " + machineName(wanted));
    }
    if (*machine != wanted) {
        throw PackError(what + ": " + library.string() + " is built for " + machineText(*machine) +
                        "; the target " + target.name + " needs " + machineText(wanted));
    }
}

std::vector<std::string> RuntimeSource::modulesOfJars(const fs::path& jdk, const std::vector<fs::path>& jars) {
    // With no jars there is nothing for jdeps to read, and java.base is the least a runtime can
    // have.
    if (jars.empty()) {
        return {"java.base"};
    }
    // The feature release makes jdeps read multi-release jars as this JDK would, and missing
    // dependencies are ignored so that a jar may refer to classes found in none of the jars.
    std::vector<std::string> argv = {(jdk / "bin" / "jdeps").string(), "--print-module-deps",
                                     "--ignore-missing-deps", "--multi-release", featureRelease(jdk)};
    for (const fs::path& jar : jars) {
        argv.push_back(jar.string());
    }
    std::string output;
    const int rc = host::run(argv, &output);
    // Warnings may come before the list, on the same merged output.
    std::istringstream lines(output);
    std::string line;
    std::string list;
    while (std::getline(lines, line)) {
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        // A later match replaces an earlier one, so a one-word line among the warnings does not
        // end up as the list.
        if (isModuleList(line)) {
            list = line;
        }
    }
    if (rc != 0) {
        // The message shows at most 400 bytes of the output, with line breaks turned into blanks.
        std::string shown = output.substr(0, 400);
        std::replace(shown.begin(), shown.end(), '\n', ' ');
        throw PackError("jdeps failed on " + jars.front().string() + (jars.size() > 1 ? " and the other jars" : "") +
                        " (exit " + std::to_string(rc) + "): " + shown);
    }
    // java.base is put first and addUnique drops its repetition: "java.base,java.desktop" gives
    // two modules. If no list was found, java.base alone remains.
    std::vector<std::string> modules = {"java.base"};
    std::istringstream items(list);
    std::string module;
    while (std::getline(items, module, ',')) {
        addUnique(modules, module);
    }
    return modules;
}

void RuntimeSource::make(const RuntimeRequest& request, const Target& target, const std::vector<fs::path>& appJars,
                         const fs::path& destination, StepLog& log) {
    // Both keys set and both keys absent make the two sides equal, so one comparison refuses
    // either case.
    if (request.copy.has_value() == request.jdk.has_value()) {
        throw PackError(where(request, request.key()) + ": give either copy= or jdk=");
    }
    std::error_code error;
    // symlink_status does not follow links, so a link that points nowhere also counts as existing.
    if (fs::exists(fs::symlink_status(destination, error))) {
        throw PackError(destination.string() + ": already exists");
    }
    // Created after the check above, so a failure removes what this call made and not something
    // that was there before.
    RemovalGuard made(destination);
    if (request.copy) {
        copyRuntime(request, target, destination, log);
    } else {
        linkRuntime(request, target, appJars, destination, log);
    }
    made.release();
}

} // namespace pack
