/*
 * Builds a throwaway application image on disk and runs the launcher copied into it. The
 * constructor lays out the directories, the launcher and the applications; the setters then change
 * single parts and return the image for chaining. run() passes the settings from runOptions() to a
 * ChildProcess, so the image must be complete by then.
 */
#include "JdkImage.h"

#include <cstdlib>

namespace jdktest {

fs::path launcherUnderTest() {
    // The build may point this at the deliverable in dist/.
    const char* launcher = std::getenv("HALYARD_JDK_LAUNCHER");
    return launcher && *launcher ? fs::path(launcher) : fs::path(HALYARD_JDK_DEFAULT_LAUNCHER);
}

// temp is declared before rootDir, so it already exists when the root's path is built from it.
JdkImage::JdkImage(const std::string& exeName)
    : rootDir(temp / "probe image \xc3\xa4"), exeName(exeName) {
    // Creates the root as well, which the launcher's copy below needs.
    fs::create_directories(appDir());
    fs::create_directories(home());
    fs::create_directories(xdgConfigHome());
    fs::copy_file(launcherUnderTest(), exe());
    fs::copy(HALYARD_JDK_APPS_DIR, appDir(), fs::copy_options::recursive);
}

std::string JdkImage::cfgName() const {
    return exeName + ".cfg";
}

JdkImage& JdkImage::setCfg(const std::string& text) {
    testenv::writeFile(cfgPath(), text);
    return *this;
}

// A configuration that was never written is no error here.
JdkImage& JdkImage::removeCfg() {
    fs::remove(cfgPath());
    return *this;
}

JdkImage& JdkImage::setPackage(const std::string& name) {
    testenv::writeFile(appDir() / ".package", name + "\n");
    return *this;
}

// Throws when the image already has a runtime entry.
JdkImage& JdkImage::linkRuntime(const fs::path& jdkHome) {
    fs::create_directory_symlink(jdkHome, runtimeDir());
    return *this;
}

RunOptions JdkImage::runOptions(const std::vector<std::string>& args,
                                const EnvChanges& env) const {
    RunOptions options;
    options.args = args;
    options.env = {
        {"LC_ALL", "C.UTF-8"},
        {"HOME", home().string()},
        {"XDG_CONFIG_HOME", xdgConfigHome().string()},
        {"DISPLAY", std::nullopt},
        {"ORVANE_DEBUG", std::nullopt},
        // Variables the runtime itself reads; a developer's would change
        // what the probe prints.
        {"CLASSPATH", std::nullopt},
        {"JAVA_TOOL_OPTIONS", std::nullopt},
        {"_JAVA_OPTIONS", std::nullopt},
        {"JDK_JAVA_OPTIONS", std::nullopt},
    };
    // The caller's changes come last and so win: XDG_CONFIG_HOME with nullopt undoes the value set
    // above.
    options.env.insert(options.env.end(), env.begin(), env.end());
    options.workDir = temp.path();
    options.outFile = temp / "stdout";
    options.errFile = temp / "stderr";
    options.timeout = std::chrono::seconds(60);
    return options;
}

RunResult JdkImage::run(const std::vector<std::string>& args, const EnvChanges& env) const {
    ChildProcess process(exe(), runOptions(args, env));
    return process.wait();
}

} // namespace jdktest
