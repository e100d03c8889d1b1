/*
 * Finds the Java runtimes to test with by looking one level deep into a single directory. Entries
 * that hold the launch library are kept, each with the version read from its release file, and
 * sorted, since a directory is listed in no fixed order.
 */
#include "Jdks.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <system_error>

namespace jdktest {
namespace fs = std::filesystem;
namespace {

std::string releaseVersion(const fs::path& home) {
    std::ifstream release(home / "release");
    // The opening quote in the key keeps out longer names such as JAVA_VERSION_DATE.
    // JAVA_VERSION="17.0.9" gives 17.0.9; without a release file or such a line the version is
    // empty.
    const std::string key = "JAVA_VERSION=\"";
    for (std::string line; std::getline(release, line);) {
        if (line.compare(0, key.size(), key) == 0) {
            const std::string rest = line.substr(key.size());
            return rest.substr(0, rest.find('"'));
        }
    }
    return "";
}

} // namespace

fs::path jdkDir() {
    // Another machine's JDKs: the arm64 ones inside the emulated root.
    const char* dir = std::getenv("HALYARD_JDK_DIR");
    return dir && *dir ? fs::path(dir) : fs::path("/usr/lib/jvm");
}

std::vector<Jdk> installedJdks() {
    std::vector<Jdk> jdks;
    std::error_code error;
    // With the error code, a missing directory gives an empty list instead of an exception.
    for (const fs::directory_entry& entry : fs::directory_iterator(jdkDir(), error)) {
        // is_directory() follows links, so aliases need a test of their own.
        if (entry.is_symlink() || !entry.is_directory() ||
            !fs::exists(entry.path() / "lib" / "libjli.so")) {
            continue;
        }
        jdks.push_back({entry.path().filename().string(), entry.path(),
                        releaseVersion(entry.path())});
    }
    std::sort(jdks.begin(), jdks.end(),
              [](const Jdk& a, const Jdk& b) { return a.name < b.name; });
    return jdks;
}

std::string testNameOf(const std::string& name) {
    std::string result = name;
    std::replace_if(
        result.begin(), result.end(),
        [](unsigned char ch) { return !std::isalnum(ch); }, '_');
    return result;
}

} // namespace jdktest
