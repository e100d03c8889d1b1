// Two real applications from Debian's archive, which nobody here wrote,
// shipped as a packager would: halyard-pack makes an MSI and a .deb from
// the manifest under test/pack/apps/<app>/ alone; the MSI is installed
// under Wine and the .deb into a scratch root, and the installed launcher
// must bring up the application's first window on a virtual display.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <thread>

#include "ChildProcess.h"
#include "DesktopWindows.h"
#include "ScratchDpkgRoot.h"
#include "TestEnvironment.h"
#include "VirtualDisplay.h"
#include "WineSession.h"

namespace packapps {
namespace {

using namespace std::chrono_literals;
using jdktest::RunResult;

struct App {
    const char* name;  // its folder under test/pack/apps and the unpacked packages' folder
    const char* launcher;
    const char* identifier;
    const char* debPackage;
    const char* command;
    const char* windowTitle;  // the first window's title, a regular expression
    const char* windowClass;  // its WM_CLASS on Linux, as the manifest names it
    std::vector<std::string> windowsSettings;  // --set for the Windows package
    const char* nativeLibrary;  // a JNI library of the package the Linux run must load
};

const App apps[] = {
    {"jedit", "jEdit", "org.jedit.jEdit", "jedit-halyard", "jedit-halyard", "^jEdit - ",
     "org-gjt-sp-jedit-jEdit", {}, nullptr},
    // The Windows runtime cannot load Java 3D's Linux library: there the
    // application runs with its 3D view off, by its own switch, which
    // replaces the manifest's Java options (a library path for Linux).
    {"sweethome3d", "SweetHome3D", "com.eteks.sweethome3d", "sweethome3d-halyard", "sweethome3d-halyard",
     " - Sweet Home 3D$", "com-eteks-sweethome3d-SweetHome3D",
     {"JavaOptions.java-options=-Dcom.eteks.sweethome3d.no3D=true"}, "libj3dcore-ogl.so"},
};

enum class Platform { windows, linux };

struct Case {
    const App* app;
    Platform platform;
};

std::string caseName(const Case& c) {
    return std::string(c.app->name) + (c.platform == Platform::windows ? "_msi_wine" : "_deb_linux");
}

// Test names and messages show the case by name, not as bytes.
void PrintTo(const Case& c, std::ostream* os) { *os << caseName(c); }

fs::path unpackedApps() {
    const char* overridden = std::getenv("HALYARD_PACK_APPS");
    return overridden && *overridden ? fs::path(overridden) : fs::path("/var/cache/halyard/apps");
}

std::string lastLines(const std::string& text, std::size_t count = 25) {
    std::vector<std::string> lines = testenv::splitLines(text);
    std::string tail;
    for (std::size_t i = lines.size() > count ? lines.size() - count : 0; i < lines.size(); ++i) {
        tail += lines[i] + "\n";
    }
    return tail;
}

// Every file below dir with this name.
std::vector<fs::path> filesNamed(const fs::path& dir, const std::string& name) {
    std::vector<fs::path> found;
    std::error_code error;
    for (fs::recursive_directory_iterator it(dir, fs::directory_options::skip_permission_denied, error), end;
         !error && it != end; it.increment(error)) {
        if (it->path().filename() == name && it->is_regular_file(error)) {
            found.push_back(it->path());
        }
    }
    return found;
}

std::vector<fs::path> outputs(const fs::path& dir, const std::string& extension) {
    std::vector<fs::path> found;
    for (const auto& entry : fs::directory_iterator(dir)) {
        if (entry.path().extension() == extension && entry.path().filename().string()[0] != '.') {
            found.push_back(entry.path());
        }
    }
    return found;
}

std::string desktopEntryValue(const fs::path& file, const std::string& key) {
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line)) {
        if (line.compare(0, key.size() + 1, key + "=") == 0) {
            return line.substr(key.size() + 1);
        }
    }
    return {};
}

// Closes the window as a user would (Alt+F4, which Wine turns into the
// window's close command) until the program has ended, again if the
// application put another window of its own in front.
bool closeUntilEnded(const DesktopWindows& windows, const std::vector<std::string>& search,
                     jdktest::ChildProcess& program, std::chrono::seconds timeout) {
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (program.running() && std::chrono::steady_clock::now() < end) {
        for (const std::string& window : windows.find(search)) {
            windows.pressKeys(window, "alt+F4");
        }
        for (int i = 0; i < 20 && program.running(); ++i) {
            std::this_thread::sleep_for(250ms);
        }
    }
    return !program.running();
}

class PackedApp : public ::testing::TestWithParam<Case> {
protected:
    void SetUp() override {
        const App& app = *GetParam().app;
        const fs::path packages = unpackedApps() / app.name;
        ASSERT_TRUE(fs::is_regular_file(packages / ".halyard-debs"))
            << packages << " is missing: tools/setup (tools/setup-pack-apps) unpacks it";
        // The manifest's paths are relative: it sits beside a link to the
        // unpacked packages, as it would in the application's own tree.
        fs::copy_file(fs::path(HALYARD_SOURCE_DIR) / "test/pack/apps" / app.name / (std::string(app.name) + ".ini"),
                      manifest());
        fs::create_directory_symlink(packages, scratch / "pkg");
        fs::create_directory(scratch / "logs");
    }

    fs::path manifest() const { return scratch / (std::string(GetParam().app->name) + ".ini"); }
    fs::path logs() const { return scratch / "logs"; }

    // halyard-pack on the manifest for one target and format; the one
    // output it made.
    fs::path pack(const std::string& target, const std::string& format,
                  const std::vector<std::string>& settings) const {
        jdktest::RunOptions options;
        options.args = {"--target", target, "--format", format, "--out", (scratch / "out").string(),
                        "--launchers", HALYARD_DIST_ROOT};
        for (const std::string& setting : settings) {
            options.args.insert(options.args.end(), {"--set", setting});
        }
        options.args.push_back(manifest().string());
        options.timeout = 5min;
        const RunResult result = jdktest::runProgram(HALYARD_PACK_EXE, std::move(options));
        EXPECT_EQ(result.exitCode, 0) << result.out << result.err;
        const std::vector<fs::path> made =
            fs::is_directory(scratch / "out") ? outputs(scratch / "out", "." + format) : std::vector<fs::path>{};
        if (made.size() != 1) {
            ADD_FAILURE() << "expected one ." << format << " in " << scratch / "out" << ", found " << made.size();
            return {};
        }
        return made.front();
    }

    // Installs the MSI under Wine, starts the installed launcher until its
    // window shows, closes it and uninstalls.
    void checkOnWindows(const App& app, const fs::path& msi);
    // Installs the .deb into a scratch root and starts the installed
    // command until its window shows; removes the package.
    void checkOnLinux(const App& app, const fs::path& deb);

    testenv::TempDir scratch{L"-pack-app", HALYARD_PACK_APPS_WORK_DIR};
    jdktest::VirtualDisplay display;
};

void PackedApp::checkOnWindows(const App& app, const fs::path& msi) {
    WineSession wine(fs::path(HALYARD_PACK_APPS_WORK_DIR) / "wineprefix", display.name(), logs());
    const std::string package = WineSession::windowsPath(msi);
    // A run that was stopped half-way may have left the product installed.
    wine.run({"msiexec", "/x", package, "/qn"}, 3min);

    const RunResult install = wine.run({"msiexec", "/i", package, "/qn"}, 5min);
    ASSERT_EQ(install.exitCode, 0) << install.err;
    const fs::path users = wine.prefix() / "drive_c/users";
    const std::vector<fs::path> launchers = filesNamed(users, std::string(app.launcher) + ".exe");
    ASSERT_EQ(launchers.size(), 1u) << "the per-user install put " << launchers.size() << " "
                                    << app.launcher << ".exe below " << users;
    const fs::path installed = launchers.front();

    {
        auto running = wine.start({installed.string()}, app.name);
        const DesktopWindows windows(display.name());
        const std::vector<std::string> search{"--name", app.windowTitle};
        const auto window = windows.waitFor(search, *running, 240s);
        ASSERT_TRUE(window) << "no window titled /" << app.windowTitle << "/; the launcher's stderr:\n"
                            << lastLines(jdktest::readFile(logs() / (std::string(app.name) + ".err")));
        EXPECT_TRUE(std::regex_search(windows.title(*window), std::regex(app.windowTitle)));
        EXPECT_TRUE(closeUntilEnded(windows, search, *running, 120s)) << "still running after its window was closed";
    }

    const RunResult uninstall = wine.run({"msiexec", "/x", package, "/qn"}, 5min);
    EXPECT_EQ(uninstall.exitCode, 0) << uninstall.err;
    EXPECT_FALSE(fs::exists(installed)) << installed << " is left after the uninstall";
}

void PackedApp::checkOnLinux(const App& app, const fs::path& deb) {
    const ScratchDpkgRoot root(scratch / "root");
    const RunResult install = root.install(deb);
    ASSERT_EQ(install.exitCode, 0) << install.out << install.err;

    // The command on PATH leads to the image's launcher.
    const fs::path command = root.path() / "usr/bin" / app.command;
    ASSERT_TRUE(fs::is_symlink(command) || fs::is_regular_file(command)) << command;
    const fs::path launcher = root.resolveInside(command);
    ASSERT_TRUE(fs::is_regular_file(launcher)) << command << " leads to " << launcher;
    EXPECT_EQ(launcher.filename(), app.launcher);

    // The desktop entry promises the class the window will have.
    const fs::path entry = root.path() / "usr/share/applications" / (std::string(app.identifier) + ".desktop");
    ASSERT_TRUE(fs::is_regular_file(entry)) << entry;
    EXPECT_EQ(desktopEntryValue(entry, "StartupWMClass"), app.windowClass);

    const fs::path home = scratch / "home";
    fs::create_directory(home);
    jdktest::RunOptions options;
    options.env = {{"DISPLAY", display.name()}, {"HOME", home.string()}, {"LC_ALL", "C.UTF-8"},
                   {"XDG_CONFIG_HOME", std::nullopt}, {"XDG_CACHE_HOME", std::nullopt}};
    options.workDir = home;
    options.outFile = logs() / "linux.out";
    options.errFile = logs() / "linux.err";
    options.timeout = 30min;
    {
        jdktest::ChildProcess running(launcher, options);
        const DesktopWindows windows(display.name());
        const auto window =
            windows.waitFor({"--class", std::string("^") + app.windowClass + "$"}, running, 180s);
        ASSERT_TRUE(window) << "no window of class " << app.windowClass << "; the launcher's stderr:\n"
                            << lastLines(jdktest::readFile(options.errFile));
        EXPECT_EQ(windows.windowClass(*window), app.windowClass);
        // The first window of that class may be a helper of the toolkit:
        // the application's own window comes with it.
        EXPECT_TRUE(windows.waitFor({"--name", app.windowTitle}, running, 60s))
            << "no window titled /" << app.windowTitle << "/";
        if (app.nativeLibrary) {
            // The launcher runs the runtime in its own process.
            const std::string maps = jdktest::readFile("/proc/" + std::to_string(running.pid()) + "/maps");
            EXPECT_NE(maps.find((launcher.parent_path() / "app/native" / app.nativeLibrary).string()),
                      std::string::npos)
                << app.nativeLibrary << " from the image is not loaded";
        }
    }

    const RunResult removal = root.remove(app.debPackage);
    EXPECT_EQ(removal.exitCode, 0) << removal.out << removal.err;
    EXPECT_FALSE(fs::exists(launcher)) << launcher << " is left after the removal";
}

TEST_P(PackedApp, InstallsAndShowsItsFirstWindow) {
    const auto& [app, platform] = GetParam();
    if (platform == Platform::windows) {
        const fs::path msi = pack("windows-x64", "msi", app->windowsSettings);
        ASSERT_FALSE(msi.empty());
        checkOnWindows(*app, msi);
    } else {
        const fs::path deb = pack("linux-x64", "deb", {});
        ASSERT_FALSE(deb.empty());
        checkOnLinux(*app, deb);
    }
}

std::vector<Case> everyCase() {
    std::vector<Case> cases;
    for (const App& app : apps) {
        cases.push_back({&app, Platform::windows});
        cases.push_back({&app, Platform::linux});
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Apps, PackedApp, ::testing::ValuesIn(everyCase()),
                         [](const ::testing::TestParamInfo<Case>& info) { return caseName(info.param); });

} // namespace
} // namespace packapps
