// Reads arbitrary bytes as a ".package" file and compares the name with the
// first line as text mode defines it: up to the first LF or 0x1A, a CR right
// before the LF dropped, decoded from UTF-8 (empty when invalid).
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

#include "LogAppenders.h"
#include "Logging.h"
#include "PackageFile.h"
#include "Paths.h"

namespace {

void check(bool condition, const char* what) {
    if (!condition) {
        std::fprintf(stderr, "check failed: %s\n", what);
        std::abort();
    }
}

NativeString expectedName(const std::string& bytes) {
    std::string line = bytes.substr(0, bytes.find('\x1a'));
    const std::size_t end = line.find('\n');
    if (end != std::string::npos) {
        line.resize(end);
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
    }
    return tstrings::fromUtf8(line);
}

// A private directory for the file, removed when the fuzzer exits.
class Workspace {
public:
    Workspace() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "halyard-package-fuzz-XXXXXX").string();
        check(mkdtemp(pattern.data()) != nullptr, "mkdtemp");
        root = pattern;
        appDir = tstrings::fromUtf8((root / "app").string());
        std::filesystem::create_directory(root / "app");
        packagePath = std::filesystem::u8path(
            tstrings::toUtf8(FileUtils::joinPath(appDir, L".package")));
        Logger::defaultLogger().setAppender(nop);
    }
    ~Workspace() {
        std::error_code ignored;
        std::filesystem::remove_all(root, ignored);
    }

    std::filesystem::path root;
    NativeString appDir;
    std::filesystem::path packagePath;

private:
    NopLogAppender nop;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Workspace workspace;
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    {
        std::ofstream file(workspace.packagePath, std::ios::binary | std::ios::trunc);
        file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        check(static_cast<bool>(file), "write the package file");
    }
    const PackageFile package = PackageFile::loadFromAppDir(workspace.appDir);
    check(package.packageName() == expectedName(bytes), "the name is the first line");
    return 0;
}
