// The runtime libraries the launcher loads itself: jli.dll always; with a
// splash screen first jvm.dll (from "server"), then splashscreen.dll, and
// its own jvm.dll reference is gone again before the JVM starts.
#include <gtest/gtest.h>

#include "Scenario.h"

namespace e2e {
namespace {

std::string re(const fs::path& path) { return regexEscape(utf8(path.wstring())); }

std::string loadRecord(const fs::path& library) {
    return R"(\[TRACE\] WinLauncher\.cpp:\d+: LoadLibraryEx\()" + re(library) +
           R"(, LOAD_LIBRARY_SEARCH_DEFAULT_DIRS\): [0-9A-Fa-fx]+)";
}

RunOptions debugInProcess(const AppImage& image) {
    RunOptions options = inProcessOptions(image);
    options.env.emplace_back(L"ORVANE_DEBUG", std::wstring(L"true"));
    return options;
}

TEST(Splash, WithoutSplashOnlyTheLauncherLibrary) {
    AppImage image;
    const RunResult result = runLauncher(image, debugInProcess(image));

    EXPECT_EQ(result.exitCode, 0u);
    const auto record = image.record();
    ASSERT_TRUE(record);
    EXPECT_FALSE(record->jvmLoaded);
    EXPECT_FALSE(record->splashLoaded);
    const std::string trace = result.err + result.console;
    EXPECT_NE(trace.find("jli.dll"), std::string::npos) << "no trace";
    EXPECT_EQ(trace.find("jvm.dll"), std::string::npos);
    EXPECT_EQ(trace.find("splashscreen.dll"), std::string::npos);
}

TEST(Splash, VmLibraryFirstAndReleasedBeforeTheJvm) {
    AppImage image;
    image.setCfg(std::string("[Application]\napp.mainclass=com.example.Main\n"
                             "app.splash=$APPDIR\\splash.png\n"))
        .writeFile(L"app\\splash.png", "png");
    const fs::path bin = image.runtimeDir() / L"bin";

    const RunResult result = runLauncher(image, debugInProcess(image));

    EXPECT_EQ(result.exitCode, 0u) << result.err;
    const auto record = image.record();
    ASSERT_TRUE(record);
    EXPECT_FALSE(record->jvmLoaded) << "the launcher kept its jvm.dll reference";
    EXPECT_TRUE(record->splashLoaded);
    EXPECT_EQ(argsFrom(*record, 1).front(), "-splash:" + utf8((image.appDir() / L"splash.png").wstring()));
    EXPECT_TRUE(linesInOrder(result.traceLines(),
                             {
                                 loadRecord(bin / L"jli.dll"),
                                 R"(\[TRACE\] WinLauncher\.cpp:\d+: AddDllDirectory\()" +
                                     re(bin / L"server") + R"(\): OK)",
                                 loadRecord(bin / L"server\\jvm.dll"),
                                 loadRecord(bin / L"splashscreen.dll"),
                                 R"(\[TRACE\] JvmLauncher\.cpp:\d+: JVM library: .*)",
                             }));
}

// A runtime named by a relative path: AddDllDirectory refuses the relative
// directory, so the library loads the second way, with its directory at the
// end of "PATH" - and "PATH" is back as it was before the JVM starts.
TEST(Splash, SecondLoadingWayRestoresPath) {
    AppImage image;
    image.setCfg(std::string("[Application]\napp.mainclass=com.example.Main\napp.runtime=rt\n"))
        .installRuntime({}, L"rt");
    const RunOptions options = debugInProcess(image);
    const std::wstring path = image.appDir().wstring() + L";" + basePath();

    const RunResult result = runLauncher(image, options);

    EXPECT_EQ(result.exitCode, 0u) << result.err;
    EXPECT_TRUE(linesInOrder(result.traceLines(),
                             {
                                 R"(\[TRACE\] WinLauncher\.cpp:\d+: SetDllDirectory to: rt\\bin)",
                                 R"(\[TRACE\] WinLauncher\.cpp:\d+: Entering .*loadDllWithAlteredPATH)",
                                 R"(\[TRACE\] WinLauncher\.cpp:\d+: New value of PATH: )" +
                                     regexEscape(utf8(path)) + R"(;rt\\bin)",
                                 R"(\[TRACE\] WinLauncher\.cpp:\d+: Exiting .*loadDllWithAlteredPATH .*)",
                             }));
    const auto record = image.record();
    ASSERT_TRUE(record);
    EXPECT_EQ(record->env.at("PATH"), path);
}

} // namespace
} // namespace e2e
