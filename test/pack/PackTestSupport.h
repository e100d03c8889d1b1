#pragma once

// What the halyard-pack tests share: a fixture made once per build tree (a
// tiny Java application, a small Linux runtime jlink'd from the host JDK,
// an icon), a manifest written into a test's own folder, and halyard-pack
// run with an argv vector.
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace packtest {

namespace fs = std::filesystem;

constexpr const char* hostJdk = "/usr/lib/jvm/default-java";
constexpr const char* windowsRuntime = "/var/cache/halyard/windows-runtimes/jdk21";

// The fixture folder: hello.jar (main class example.Hello, with
// example/Helper.class beside it), rt-linux/ (java.base only), icon.ico.
const fs::path& fixture();

// A fresh folder for one test (below the build tree), removed first when
// a run before left it.
fs::path freshFolder(const std::string& name);

// The folder: lib/hello.jar, lib/native/a.so, lib/native/sub/b.so,
// docs/readme.txt and icon.ico, and the manifest "app.manifest" with this
// text. Returns the manifest's path.
fs::path writeProject(const fs::path& dir, const std::string& manifest);

// A manifest of the fixture project for these runtime sections (whole
// "[Runtime ...]" sections), with extra text appended to [Package].
std::string standardManifest(const std::string& runtimes, const std::string& packageExtra = "");

struct PackRun {
    int exitCode = -1;
    std::string out;
    std::string err;
};

// halyard-pack with these arguments (and --launchers of the source tree's
// dist/), with extra environment variables.
PackRun runPack(const std::vector<std::string>& args, const std::map<std::string, std::string>& env = {});

// Every path below root (relative, sorted) with its type, mode, time and
// content digest: two equal listings are two identical trees.
std::string treeListing(const fs::path& root, bool withTimes);

std::string readText(const fs::path& file);

} // namespace packtest
