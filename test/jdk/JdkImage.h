#pragma once

#include <filesystem>
#include <string>

#include "ChildProcess.h"
#include "TestEnvironment.h"

namespace jdktest {

// The launcher that the images are made with.
fs::path launcherUnderTest();

// An application image in a fresh directory of the build tree, with the probe
// applications of the build tree in its app directory:
//   <root>/<name>                 the launcher under the image's own name
//   <root>/app/<cfg name>         its configuration
//   <root>/app/main/, helper.jar, probe-main.jar, probe-mod.jar, splash.png
//   <root>/runtime -> a JDK's home (linkRuntime)
// Beside the root: a home directory and an XDG configuration directory for
// the per-user configuration, and the run's output files.
class JdkImage {
public:
    // The root's name has a blank and a non-ASCII letter, as a user's
    // directory may.
    explicit JdkImage(const std::string& exeName = "My App");
    JdkImage(const JdkImage&) = delete;
    JdkImage& operator=(const JdkImage&) = delete;

    const fs::path& root() const { return rootDir; }
    fs::path exe() const { return rootDir / exeName; }
    fs::path appDir() const { return rootDir / "app"; }
    fs::path runtimeDir() const { return rootDir / "runtime"; }
    // "<name>.cfg": the launcher's whole file name, dots and all.
    std::string cfgName() const;
    fs::path cfgPath() const { return appDir() / cfgName(); }
    fs::path home() const { return temp / "home"; }
    fs::path xdgConfigHome() const { return temp / "xdg config"; }
    // A place beside the image.
    fs::path scratch(const std::string& name) const { return temp / name; }

    JdkImage& setCfg(const std::string& text);
    JdkImage& removeCfg();
    JdkImage& setPackage(const std::string& name);
    // runtime as a symbolic link to the JDK's home.
    JdkImage& linkRuntime(const fs::path& jdkHome);

    // Runs the launcher with the suite's base environment (UTF-8 locale; no
    // display, debug switch or runtime option variables; home and XDG
    // directories beside the image), then the given changes.
    RunResult run(const std::vector<std::string>& args, const EnvChanges& env = {}) const;
    // The same, started and left running.
    RunOptions runOptions(const std::vector<std::string>& args, const EnvChanges& env) const;

private:
    testenv::TempDir temp{L"-jdk", HALYARD_JDK_IMAGES_DIR};
    fs::path rootDir;
    std::string exeName;
};

} // namespace jdktest
