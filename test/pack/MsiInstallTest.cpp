// The MSI installed, started, upgraded and removed by Wine's msiexec: one
// prefix in the build tree, one persistent wineserver (tools/wine-run),
// so that the few processes each case needs start fast.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <fstream>
#include <iterator>
#include <regex>
#include <set>
#include <sstream>

#include "Host.h"
#include "MsiIdentity.h"
#include "MsiTestImage.h"
#include "MsiWriter.h"
#include "StepLog.h"

namespace pack {
namespace {
namespace fs = std::filesystem;

const fs::path sourceDir = HALYARD_SOURCE_DIR;
const fs::path windowsJdk = "/var/cache/halyard/windows-runtimes/jdk21";
const fs::path arm64Root = "/var/cache/halyard/arm64-root";

std::string fileBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// "Z:\work\...", the path Wine gives a Unix path.
std::string windowsPath(const fs::path& path) {
    std::string text = "Z:" + fs::absolute(path).string();
    for (char& c : text) {
        if (c == '/') {
            c = '\\';
        }
    }
    return text;
}

// Windows Installer's packed form of a GUID, as its registry keys name
// products and upgrade codes: each of the first three groups reversed,
// then each byte's two digits swapped.
std::string packedGuid(const std::string& guid) {
    std::string hexDigits;
    for (char c : guid) {
        if (std::isxdigit(static_cast<unsigned char>(c))) {
            hexDigits += c;
        }
    }
    std::string packed;
    for (auto [at, size] : {std::pair<int, int>{0, 8}, {8, 4}, {12, 4}}) {
        packed += std::string(hexDigits.rbegin() + (32 - at - size), hexDigits.rbegin() + (32 - at));
    }
    for (int at = 16; at < 32; at += 2) {
        packed += hexDigits[at + 1];
        packed += hexDigits[at];
    }
    return packed;
}

// Holds an exclusive lock on a file while it lives: Windows Installer runs
// one installation at a time per machine, and the cases share a prefix.
class FileLock {
public:
    explicit FileLock(const fs::path& path) : fd(::open(path.c_str(), O_CREAT | O_RDWR | O_CLOEXEC, 0644)) {
        if (fd < 0 || ::flock(fd, LOCK_EX) != 0) {
            throw std::runtime_error("cannot lock " + path.string());
        }
    }
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;
    ~FileLock() { ::close(fd); }

private:
    int fd;
};

// Sets an environment variable for one scope.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const std::string& value) : name(name) { setenv(name, value.c_str(), 1); }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;
    ~ScopedEnv() { unsetenv(name); }

private:
    const char* name;
};

struct Result {
    int exitCode;
    std::string output;
};

// The x86_64 Wine of tools/wine-run.
class Wine {
public:
    virtual ~Wine() = default;

    virtual Result run(const std::vector<std::string>& argv) const {
        // Without winemenubuilder: it would copy every shortcut into the
        // desktop menus of the machine's user, outside the prefix.
        ScopedEnv overrides("WINEDLLOVERRIDES", "mscoree,mshtml=;winemenubuilder.exe=d");
        std::vector<std::string> full = {(sourceDir / "tools/wine-run").string(), "--prefix", prefix.string()};
        full.insert(full.end(), argv.begin(), argv.end());
        Result result{0, {}};
        result.exitCode = host::run(full, &result.output);
        return result;
    }

    // msiexec with a verbose log; Wine's exit status holds only the low
    // 8 bits of msiexec's (1603 → 67, 1638 → 102).
    Result msiexec(const std::string& action, const fs::path& msi, const fs::path& logFile) const {
        FileLock lock(prefix.string() + ".msiexec.lock");
        Result result = run({"msiexec", action, windowsPath(msi), "/qn", "/l*v", windowsPath(logFile)});
        result.output += fileBytes(logFile);
        return result;
    }

    bool hasKey(const std::string& key) const { return run({"reg", "query", key}).exitCode == 0; }

    // The values of a key, name → data, as `reg query` lists them.
    std::map<std::string, std::string> values(const std::string& key) const {
        const Result result = run({"reg", "query", key});
        EXPECT_EQ(result.exitCode, 0) << key << ": " << result.output;
        std::map<std::string, std::string> found;
        static const std::regex line("^    (.+?)    (REG_[A-Z_]+)    ?(.*?)\r?$");
        std::istringstream text(result.output);
        for (std::string row; std::getline(text, row);) {
            std::smatch match;
            if (std::regex_match(row, match, line)) {
                found[match[1]] = match[3];
            }
        }
        return found;
    }

    // Every registry key of the user's and the machine's hives, for a look
    // at what an installation left.
    std::string registryKeys() const {
        std::string keys;
        for (const char* hive : {"HKCU", "HKLM"}) {
            // One file per test process: the cases may run side by side.
            const fs::path file = prefix.string() + "." + hive + "." + std::to_string(::getpid()) + ".reg";
            const Result result = run({"reg", "export", hive, windowsPath(file), "/y"});
            EXPECT_EQ(result.exitCode, 0) << result.output;
            // UTF-16; the names looked for are ASCII.
            const std::string wide = fileBytes(file);
            for (std::size_t i = 0; i + 1 < wide.size(); i += 2) {
                keys += wide[i + 1] == 0 ? wide[i] : '?';
            }
            fs::remove(file);
        }
        return keys;
    }

    // The user's profile folder, C:\users\<name>, as a Unix path.
    // A C:\ path in the prefix, as a Unix path.
    fs::path unixPath(const std::string& windows) const {
        EXPECT_EQ(windows.substr(0, 3), "C:\\") << windows;
        std::string path = (prefix / "drive_c").string() + "/" + windows.substr(3);
        std::replace(path.begin(), path.end(), '\\', '/');
        return path;
    }

    fs::path profile() const {
        for (const auto& entry : fs::directory_iterator(prefix / "drive_c/users")) {
            if (entry.path().filename() != "Public" && fs::is_directory(entry.path() / "AppData")) {
                return entry.path();
            }
        }
        throw std::runtime_error("no user profile in " + prefix.string());
    }

    fs::path prefix;
};

// A property as the verbose log of an installation lists it
// ("Property(S): ProgramMenuFolder = C:\...\").
std::string loggedProperty(const std::string& log, const std::string& name) {
    const std::string marker = "Property(S): " + name + " = ";
    const std::size_t at = log.find(marker);
    if (at == std::string::npos) {
        return {};
    }
    const std::size_t end = log.find_first_of("\r\n", at);
    return log.substr(at + marker.size(), end - at - marker.size());
}

class MsiInstallTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* tool : {"wixl", "msibuild"}) {
            if (!host::hasProgram(tool)) {
                GTEST_SKIP() << tool << " is not installed (tools/setup)";
            }
        }
        wine.prefix = test::msiWorkDir() / "wineprefix";
    }

    fs::path dir(const std::string& name) {
        const fs::path path = test::msiWorkDir() / "install" / name;
        fs::remove_all(path);
        fs::create_directories(path);
        return path;
    }

    // Writes the package, and removes what an earlier run that stopped
    // half-way may have left installed of it.
    fs::path write(const Image& image, const fs::path& msi, const Wine& on) {
        StepLog log(stderr, false);
        makeMsiWriter()->write(image, msi, log);
        on.msiexec("/x", msi, msi.string() + ".cleanup.log");
        return msi;
    }
    fs::path write(const Image& image, const fs::path& msi) { return write(image, msi, wine); }

    // The image's application started from the installed launcher, with
    // the application folder on PATH (the JVM in the launcher's process)
    // and without (the launcher starts itself again with PATH extended).
    void expectStarts(const std::string& installedExe, const std::string& version) {
        const std::string appDir = installedExe.substr(0, installedExe.rfind('\\')) + "\\app";
        for (bool onPath : {true, false}) {
            SCOPED_TRACE(onPath ? "application folder on PATH" : "application folder not on PATH");
            std::unique_ptr<ScopedEnv> path;
            if (onPath) {
                path = std::make_unique<ScopedEnv>("WINEPATH", appDir);
            }
            const Result result = wine.run({installedExe, "an argument"});
            EXPECT_EQ(result.exitCode, 0) << result.output;
            EXPECT_NE(result.output.find("hello-msi version=" + version + " java=21"), std::string::npos)
                << result.output;
            EXPECT_NE(result.output.find("launcher=" + installedExe), std::string::npos) << result.output;
            EXPECT_NE(result.output.find("arg=an argument"), std::string::npos) << result.output;
        }
    }

    // What an installed product shows in Add/Remove Programs. Wine keeps
    // the entry of a per-user product under HKLM too.
    void expectUninstallEntry(const PackageInfo& info) {
        const std::string code = productCode(info.identifier, info.version);
        const std::string key = "HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\" + code;
        auto entry = wine.values(key);
        EXPECT_EQ(entry["DisplayName"], info.name);
        EXPECT_EQ(entry["DisplayVersion"], info.version);
        EXPECT_EQ(entry["Publisher"], info.vendor);
        EXPECT_EQ(entry["URLInfoAbout"], info.homepage);
        EXPECT_EQ(entry["HelpLink"], info.homepage);
        EXPECT_EQ(entry["UninstallString"], "MsiExec.exe /X" + code);
        // The icon it shows: the .ico, kept in the installer's cache.
        const std::string products = std::string(info.perMachine ? "HKLM\\Software\\Classes\\Installer\\Products\\"
                                                                 : "HKCU\\Software\\Microsoft\\Installer\\Products\\") +
                                     packedGuid(code);
        const fs::path icon = wine.unixPath(wine.values(products)["ProductIcon"]);
        EXPECT_EQ(fileBytes(icon), fileBytes(sourceDir / "test/stamp/corpus/ico/seed.ico")) << icon;
    }

    // A shell link to the installed launcher with no icon of its own: the
    // shell shows the launcher's.
    static void expectShortcut(const fs::path& link, const std::string& installedExe) {
        const std::string bytes = fileBytes(link);
        ASSERT_GE(bytes.size(), 76u) << link;
        const auto flags = static_cast<unsigned char>(bytes[20]);
        EXPECT_EQ(flags & 0x40, 0) << "an icon location in " << link;
        EXPECT_NE(bytes.find(installedExe + '\0'), std::string::npos) << link << " does not point to " << installedExe;
    }

    // No key that names the product is left.
    void expectNoRegistryTrace(const PackageInfo& info, const std::string& extension) {
        const std::string keys = wine.registryKeys();
        const std::string code = productCode(info.identifier, info.version);
        std::vector<std::string> traces = {info.identifier, code, packedGuid(code),
                                           packedGuid(upgradeCode(info.identifier)), info.name};
        if (!extension.empty()) {
            traces.push_back("\\Classes\\." + extension + "]");
        }
        for (const std::string& trace : traces) {
            EXPECT_EQ(keys.find(trace), std::string::npos) << "left in the registry: " << trace;
        }
    }

    Wine wine;
};

// Per user: no elevation, under %LOCALAPPDATA%\Programs, shortcuts, the
// uninstall entry, a file association that hands the file to the
// launcher, the application on the real runtime, and nothing left after
// msiexec /x.
TEST_F(MsiInstallTest, PerUserInstallStartsAndUninstallsCleanly) {
    if (!fs::exists(windowsJdk / "bin/jli.dll")) {
        GTEST_SKIP() << "no Windows runtime at " << windowsJdk << " (tools/setup)";
    }
    PackageInfo info = test::testPackage("Hello Per User", "org.example.msi.user", "1.0");
    info.desktopShortcut = true;
    info.associations.push_back({"hellouser", "application/x-hellouser", "Hello document"});
    const fs::path work = dir("user");
    auto made = test::makeTestImage(work, info, *findTarget("windows-x64"), true);
    const fs::path msi = write(made->image, work / "pkg.msi");

    const Result installed = wine.msiexec("/i", msi, work / "install.log");
    ASSERT_EQ(installed.exitCode, 0) << installed.output;
    const fs::path menu = wine.unixPath(loggedProperty(installed.output, "ProgramMenuFolder")) / "Hello Per User.lnk";
    const fs::path desktop = wine.unixPath(loggedProperty(installed.output, "DesktopFolder")) / "Hello Per User.lnk";

    const fs::path profile = wine.profile();
    const fs::path root = profile / "AppData/Local/Programs/Hello Per User";
    for (const char* file : {"App.exe", "app/App.cfg", "app/.package", "app/Hello.class",
                             "runtime/bin/jli.dll", "runtime/bin/server/jvm.dll", "runtime/lib/modules"}) {
        EXPECT_TRUE(fs::is_regular_file(root / file)) << file;
    }
    EXPECT_EQ(fileBytes(root / "runtime/lib/modules").size(), fs::file_size(windowsJdk / "lib/modules"));
    const std::string exe = "C:\\users\\" + profile.filename().string() +
                            "\\AppData\\Local\\Programs\\Hello Per User\\App.exe";
    EXPECT_EQ(menu, profile / "AppData/Roaming/Microsoft/Windows/Start Menu/Programs/Hello Per User.lnk");
    expectShortcut(menu, exe);
    expectShortcut(desktop, exe);
    expectUninstallEntry(info);
    EXPECT_EQ(wine.values("HKCR\\org.example.msi.user.hellouser\\shell\\open\\command")["(Default)"],
              "\"" + exe + "\" \"%1\"");
    EXPECT_EQ(wine.values("HKCR\\.hellouser")["(Default)"], "org.example.msi.user.hellouser");
    expectStarts(exe, "1.0");
    {
        // Opened through the association, the file's path reaches the
        // application.
        const fs::path document = profile / "Documents/a letter.hellouser";
        fs::create_directories(document.parent_path());
        std::ofstream(document) << "hello\n";
        const std::string windowsDocument =
            "C:\\users\\" + profile.filename().string() + "\\Documents\\a letter.hellouser";
        const fs::path said = work / "opened.txt";
        ScopedEnv out("HELLO_MSI_OUT", windowsPath(said));
        const Result opened = wine.run({"cmd", "/c", "start", "/wait", "", windowsDocument});
        EXPECT_EQ(opened.exitCode, 0) << opened.output;
        EXPECT_NE(fileBytes(said).find("\narg=" + windowsDocument + "\n"), std::string::npos) << fileBytes(said);
        fs::remove(document);
    }

    const Result removed = wine.msiexec("/x", msi, work / "uninstall.log");
    ASSERT_EQ(removed.exitCode, 0) << removed.output;
    EXPECT_FALSE(fs::exists(root));
    EXPECT_FALSE(fs::exists(menu));
    EXPECT_FALSE(fs::exists(desktop));
    expectNoRegistryTrace(info, "hellouser");
}

// Per machine: Program Files, the machine's Start menu, the same launcher.
TEST_F(MsiInstallTest, PerMachineInstallStartsAndUninstallsCleanly) {
    if (!fs::exists(windowsJdk / "bin/jli.dll")) {
        GTEST_SKIP() << "no Windows runtime at " << windowsJdk << " (tools/setup)";
    }
    PackageInfo info = test::testPackage("Hello Per Machine", "org.example.msi.machine", "2.5.1");
    info.perMachine = true;
    const fs::path work = dir("machine");
    auto made = test::makeTestImage(work, info, *findTarget("windows-x64"), true);
    const fs::path msi = write(made->image, work / "pkg.msi");

    const Result installed = wine.msiexec("/i", msi, work / "install.log");
    ASSERT_EQ(installed.exitCode, 0) << installed.output;
    const fs::path root = wine.prefix / "drive_c/Program Files/Hello Per Machine";
    for (const char* file : {"App.exe", "app/App.cfg", "app/Hello.class", "runtime/bin/jli.dll"}) {
        EXPECT_TRUE(fs::is_regular_file(root / file)) << file;
    }
    const std::string exe = "C:\\Program Files\\Hello Per Machine\\App.exe";
    // Wine's ProgramMenuFolder is the user's Start menu also for a
    // per-machine installation.
    const fs::path link = wine.unixPath(loggedProperty(installed.output, "ProgramMenuFolder")) / "Hello Per Machine.lnk";
    expectShortcut(link, exe);
    expectUninstallEntry(info);
    expectStarts(exe, "2.5.1");

    const Result removed = wine.msiexec("/x", msi, work / "uninstall.log");
    ASSERT_EQ(removed.exitCode, 0) << removed.output;
    EXPECT_FALSE(fs::exists(root));
    EXPECT_FALSE(fs::exists(link));
    expectNoRegistryTrace(info, "");
}

// 1.1 over 1.0 replaces it; 1.0 over 1.1 is refused with the package's
// message and leaves 1.1 in place.
TEST_F(MsiInstallTest, UpgradeReplacesAndDowngradeIsRefused) {
    const Target x64 = *findTarget("windows-x64");
    const fs::path work = dir("upgrade");
    const PackageInfo older = test::testPackage("Hello Upgrade", "org.example.msi.upgrade", "1.0");
    const PackageInfo newer = test::testPackage("Hello Upgrade", "org.example.msi.upgrade", "1.1");
    auto olderImage = test::makeTestImage(work / "1.0", older, x64, false);
    auto newerImage = test::makeTestImage(work / "1.1", newer, x64, false);
    const fs::path olderMsi = write(olderImage->image, work / "1.0.msi");
    const fs::path newerMsi = write(newerImage->image, work / "1.1.msi");

    const std::string products = "HKCU\\Software\\Microsoft\\Installer\\UpgradeCodes\\" +
                                 packedGuid(upgradeCode("org.example.msi.upgrade"));
    const fs::path cfg = wine.profile() / "AppData/Local/Programs/Hello Upgrade/app/App.cfg";

    ASSERT_EQ(wine.msiexec("/i", olderMsi, work / "1.0.log").exitCode, 0);
    EXPECT_NE(fileBytes(cfg).find("-Dhello.version=1.0\n"), std::string::npos);

    const Result upgraded = wine.msiexec("/i", newerMsi, work / "1.1.log");
    ASSERT_EQ(upgraded.exitCode, 0) << upgraded.output;
    EXPECT_NE(fileBytes(cfg).find("-Dhello.version=1.1\n"), std::string::npos);
    auto family = wine.values(products);
    EXPECT_EQ(family.size(), 1u);
    EXPECT_EQ(family.count(packedGuid(productCode("org.example.msi.upgrade", "1.1"))), 1u);
    EXPECT_FALSE(wine.hasKey("HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\" +
                             productCode("org.example.msi.upgrade", "1.0")));

    const Result downgrade = wine.msiexec("/i", olderMsi, work / "downgrade.log");
    // ERROR_INSTALL_FAILURE from the launch condition, which found 1.1.
    // Wine neither shows nor logs the condition's message without a user
    // interface (the writer's tests read it from the package).
    EXPECT_EQ(downgrade.exitCode, 1603 & 0xFF) << downgrade.output;
    EXPECT_EQ(loggedProperty(downgrade.output, "WIX_DOWNGRADE_DETECTED"),
              productCode("org.example.msi.upgrade", "1.1"));
    EXPECT_NE(downgrade.output.find("Action ended"), std::string::npos);
    EXPECT_NE(downgrade.output.find("LaunchConditions. Return value 0."), std::string::npos) << downgrade.output;
    EXPECT_NE(fileBytes(cfg).find("-Dhello.version=1.1\n"), std::string::npos);
    EXPECT_EQ(wine.values(products).size(), 1u);

    ASSERT_EQ(wine.msiexec("/x", newerMsi, work / "remove.log").exitCode, 0);
    EXPECT_FALSE(fs::exists(cfg.parent_path().parent_path()));
    expectNoRegistryTrace(newer, "");
}

// The arm64 Wine of the arm64 root (tools/arm64-wine), through qemu.
class Arm64Wine : public Wine {
public:
    Result run(const std::vector<std::string>& argv) const override {
        ScopedEnv prefixEnv("HALYARD_ARM64_PREFIX", prefix.string());
        ScopedEnv overrides("HALYARD_ARM64_DLLOVERRIDES", "winemenubuilder.exe=d");
        std::vector<std::string> full = {(sourceDir / "tools/arm64-wine").string()};
        full.insert(full.end(), argv.begin(), argv.end());
        Result result{0, {}};
        result.exitCode = host::run(full, &result.output);
        return result;
    }
};

// An ARM64 package installs and uninstalls under ARM64 Windows (Wine);
// no Windows ARM64 Java runtime exists to start the application with.
TEST_F(MsiInstallTest, Arm64InstallsAndUninstallsUnderArm64Wine) {
    // tools/test makes the root (tools/setup-arm64-wine) before any test runs.
    ASSERT_TRUE(fs::exists(arm64Root / ".halyard-arm64-ready"))
        << "no arm64 Wine root at " << arm64Root << " (tools/setup-arm64-wine)";
    Arm64Wine arm64;
    arm64.prefix = test::msiWorkDir() / "arm64-wineprefix";
    PackageInfo info = test::testPackage("Hello Arm", "org.example.msi.arm64", "1.0");
    const fs::path work = dir("arm64");
    auto made = test::makeTestImage(work, info, *findTarget("windows-arm64"), false);
    const fs::path msi = write(made->image, work / "pkg.msi", arm64);

    const Result installed = arm64.msiexec("/i", msi, work / "install.log");
    ASSERT_EQ(installed.exitCode, 0) << installed.output;
    const fs::path root = arm64.profile() / "AppData/Local/Programs/Hello Arm";
    EXPECT_TRUE(fs::is_regular_file(root / "App.exe"));
    EXPECT_EQ(fileBytes(root / "App.exe"), fileBytes(sourceDir / "dist/windows-arm64/halyard.exe"));
    EXPECT_TRUE(arm64.hasKey("HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\" +
                             productCode(info.identifier, info.version)));

    const Result removed = arm64.msiexec("/x", msi, work / "uninstall.log");
    ASSERT_EQ(removed.exitCode, 0) << removed.output;
    EXPECT_FALSE(fs::exists(root));
    EXPECT_FALSE(arm64.hasKey("HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\" +
                              productCode(info.identifier, info.version)));
}

} // namespace
} // namespace pack
