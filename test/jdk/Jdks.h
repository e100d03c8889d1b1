#pragma once

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

namespace jdktest {

// A Java runtime installed on this machine.
struct Jdk {
    // The directory name under the JDK directory, as the distribution named
    // it.
    std::string name;
    std::filesystem::path home;
    // JAVA_VERSION of its release file: what java.version reports.
    std::string version;
};

inline void PrintTo(const Jdk& jdk, std::ostream* os) { *os << jdk.name; }

// Where the JDKs are: HALYARD_JDK_DIR, default /usr/lib/jvm.
std::filesystem::path jdkDir();

// Every JDK below jdkDir() with a lib/libjli.so, sorted by name; symlinked
// aliases of another directory are skipped.
std::vector<Jdk> installedJdks();

// The name as a test name may hold it: letters, digits and "_".
std::string testNameOf(const std::string& name);

} // namespace jdktest
