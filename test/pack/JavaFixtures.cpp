/*
 * Builds real inputs for tests out of the host's JDK: javac and jar turn one source text into a
 * runnable jar, and the packer's own runtime code makes a desktop runtime. External programs go
 * through run, and a failing one becomes an exception that carries its output. Jars are compiled
 * in a ScratchFolder that goes away with its scope, whereas the runtime stays under the current
 * folder for later processes. CapturedLog supplies the log that making a runtime needs and lets a
 * test read it back.
 */
#include "JavaFixtures.h"

#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "Host.h"
#include "RuntimeSource.h"
#include "Target.h"

namespace fs = std::filesystem;

namespace javafix {

const fs::path& hostJdk() {
    static const fs::path jdk = "/usr/lib/jvm/default-java";
    return jdk;
}

ScratchFolder::ScratchFolder(const std::string& prefix) {
    std::string pattern = (fs::temp_directory_path() / (prefix + "-XXXXXX")).string();
    // mkdtemp replaces the six X characters in place, so it needs a writable buffer, and pattern
    // then holds the real name.
    if (::mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("mkdtemp " + pattern);
    }
    folder = pattern;
}

ScratchFolder::~ScratchFolder() {
    // The error_code form keeps a failed removal from throwing out of a destructor.
    std::error_code ignored;
    fs::remove_all(folder, ignored);
}

int run(const std::vector<std::string>& argv, std::string& output) {
    output.clear();
    return pack::host::run(argv, &output);
}

namespace {

void runOrThrow(const std::vector<std::string>& argv) {
    std::string output;
    if (run(argv, output) != 0) {
        throw std::runtime_error(argv[0] + " failed: " + output);
    }
}

} // namespace

void writeFile(const fs::path& file, const std::string& text) {
    fs::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << text;
    if (!out) {
        throw std::runtime_error("cannot write " + file.string());
    }
}

std::string readFile(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    // A file that can't be opened gives an empty string, just as an empty file does.
    text << in.rdbuf();
    return text.str();
}

void buildJar(const fs::path& jar, const std::string& className, const std::string& source) {
    ScratchFolder work("halyard-pack-jar");
    writeFile(work.path() / "src" / (className + ".java"), source);
    runOrThrow({(hostJdk() / "bin/javac").string(), "--release", "11", "-d", (work.path() / "classes").string(),
                (work.path() / "src" / (className + ".java")).string()});
    fs::create_directories(jar.parent_path());
    // With -C the classes land at the root of the jar, where the class loader looks for them.
    runOrThrow({(hostJdk() / "bin/jar").string(), "--create", "--file", jar.string(), "--main-class", className,
                "-C", (work.path() / "classes").string(), "."});
}

const fs::path& desktopRuntime() {
    // Test processes run side by side: each makes its own and the first
    // rename wins.
    static const fs::path runtime = [] {
        const fs::path shared = fs::current_path() / "pack-fixtures" / "desktop-runtime-17";
        if (fs::is_regular_file(shared / "lib/libawt_xawt.so")) {
            return shared;
        }
        fs::create_directories(shared.parent_path());
        // Lies beside the shared folder, so the rename stays within one file system and others see
        // either no runtime or a whole one.
        const fs::path mine = shared.string() + ".tmp-" + std::to_string(::getpid());
        fs::remove_all(mine);
        pack::RuntimeRequest request;
        request.jdk = hostJdk();
        request.modules = {"java.base", "java.desktop"};
        CapturedLog log;
        pack::RuntimeSource::make(request, *pack::findTarget("linux-x64"), {}, mine, log.log());
        std::error_code error;
        // Renaming onto a folder with content fails. That means another process was first, so the
        // error is dropped, its runtime is used and this copy is removed.
        fs::rename(mine, shared, error);
        fs::remove_all(mine, error);
        return shared;
    }();
    return runtime;
}

std::vector<std::string> treeListing(const fs::path& root) {
    std::vector<std::string> lines;
    for (fs::recursive_directory_iterator it(root), end; it != end; ++it) {
        // Looks at the link itself, not at its target.
        const fs::file_status status = it->symlink_status();
        std::ostringstream line;
        line << it->path().lexically_relative(root).generic_string() << ' ';
        if (fs::is_symlink(status)) {
            line << "link -> " << fs::read_symlink(it->path()).string();
        } else {
            line << (fs::is_directory(status) ? "dir " : "file ") << std::oct
                 << static_cast<unsigned>(status.permissions()) << std::dec;
            if (fs::is_regular_file(status)) {
                line << ' ' << it->file_size();
            }
        }
        lines.push_back(line.str());
    }
    std::sort(lines.begin(), lines.end());
    return lines;
}

CapturedLog::CapturedLog() : file(std::tmpfile()) {
    if (!file) {
        throw std::runtime_error("tmpfile");
    }
    stepLog = std::make_unique<pack::StepLog>(file, false);
}

CapturedLog::~CapturedLog() {
    // The StepLog writes to file, so it has to go before the file is closed; left to itself, the
    // member would be destroyed after this body.
    stepLog.reset();
    std::fclose(file);
}

std::string CapturedLog::text() {
    std::fflush(file);
    std::rewind(file);
    std::string text;
    char buffer[4096];
    std::size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) {
        text.append(buffer, n);
    }
    // Back to the end, so that later log lines follow the earlier ones.
    std::fseek(file, 0, SEEK_END);
    return text;
}

} // namespace javafix
