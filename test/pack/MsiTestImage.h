#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "Image.h"
#include "PackageInfo.h"

namespace pack {
namespace test {

// Where the MSI tests keep what they make: beside the test program, in
// the build tree.
std::filesystem::path msiWorkDir();

// A Windows image as halyard-pack makes one, built for a test: the
// target's launcher from dist/ as App.exe, app/App.cfg starting the Hello
// class of test/pack/msi, app/.package, and as runtime a link to the real
// Windows JDK 21 or, with realRuntime false, a few files standing in.
struct TestImage {
    PackageInfo info;
    Image image;
};

std::unique_ptr<TestImage> makeTestImage(const std::filesystem::path& dir, PackageInfo info,
                                         const Target& target, bool realRuntime);

// A package description for the tests: name, vendor, version, identifier.
PackageInfo testPackage(const std::string& name, const std::string& identifier,
                        const std::string& version);

} // namespace test
} // namespace pack
