// Failures of the launcher itself: one plain line on standard error, exit 1,
// and no runtime started.
#include <gtest/gtest.h>

#include <functional>

#include "Jdks.h"
#include "JdkImage.h"

namespace jdktest {
namespace {

struct FailureCase {
    const char* name;
    std::function<void(JdkImage&)> prepare;
    std::function<std::string(const JdkImage&)> message;
};

void PrintTo(const FailureCase& row, std::ostream* os) { *os << row.name; }

const std::string probeCfg = "[Application]\napp.mainclass=probe.Main\n";

fs::path jliOf(const JdkImage& image) { return image.runtimeDir() / "lib" / "libjli.so"; }

// runtime/lib/libjli.so as a copy of the given file.
void fakeJli(JdkImage& image, const fs::path& file) {
    fs::create_directories(jliOf(image).parent_path());
    fs::copy_file(file, jliOf(image));
}

const FailureCase failureCases[] = {
    {"NoConfiguration", [](JdkImage& image) { image.removeCfg(); },
     [](const JdkImage& image) {
         return "Error opening \"" + image.cfgPath().string() + "\" file: No such file or directory";
     }},
    // Said before the runtime is looked for: the runtime would print its
    // whole usage text instead.
    {"NoMainClass", [](JdkImage& image) { image.setCfg("[Application]\napp.classpath=$APPDIR/main\n"); },
     [](const JdkImage& image) {
         return "No main class, main jar or main module in \"" + image.cfgPath().string() + "\" file";
     }},
    {"NoRuntime", [](JdkImage& image) { image.setCfg(probeCfg); },
     [](const JdkImage& image) {
         return "Failed to find JVM in \"" + image.runtimeDir().string() + "\" directory.";
     }},
    // The loader's own reason follows the launcher's text.
    {"LibraryThatDoesNotLoad",
     [](JdkImage& image) {
         image.setCfg(probeCfg);
         testenv::writeFile(jliOf(image), "");
     },
     [](const JdkImage& image) {
         const std::string jli = jliOf(image).string();
         return "dlopen(" + jli + ") failed. " + jli + ": file too short";
     }},
    // A real shared library of the runtime, without the launch entry.
    {"LibraryWithoutEntry",
     [](JdkImage& image) {
         image.setCfg(probeCfg);
         fakeJli(image, installedJdks().at(0).home / "lib" / "libjsig.so");
     },
     [](const JdkImage& image) {
         const std::string jli = jliOf(image).string();
         return "dlsym(" + jli + ", JLI_Launch) failed. " + jli + ": undefined symbol: JLI_Launch";
     }},
};

class LauncherFailure : public ::testing::TestWithParam<FailureCase> {};

TEST_P(LauncherFailure, OneLineAndExitOne) {
    JdkImage image;
    GetParam().prepare(image);
    const RunResult result = image.run({});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, GetParam().message(image) + "\n");
}

INSTANTIATE_TEST_SUITE_P(Image, LauncherFailure, ::testing::ValuesIn(failureCases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace jdktest
