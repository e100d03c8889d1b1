// Failures a user can cause: each ends with exit code 1 and the plain
// message, without a code location, as the one line on standard error - on
// both roads (on the child road the child reports it).
#include <gtest/gtest.h>

#include <functional>
#include <regex>

#include "Scenario.h"

namespace e2e {
namespace {

// The quotes belong to the message; backslashes and dots in the path must be escaped to match
// literally.
std::string quotedPath(const fs::path& path) {
    return regexEscape("\"" + utf8(path.wstring()) + "\"");
}

// One way to break an image and the line expected for it. Both are functions because the paths are
// known only once the test has made its temporary image.
struct FailureCase {
    const char* name;
    std::function<void(AppImage&, RunOptions&)> prepare;
    // The whole line, as a regular expression.
    std::function<std::string(const AppImage&)> message;
};

// Lets GoogleTest show the row's name in a failure instead of the bytes of the struct.
void PrintTo(const FailureCase& row, std::ostream* os) { *os << row.name; }

// Shared by the two splash rows: a configured splash image brings the launcher to load jvm.dll and
// splashscreen.dll, so either load can be made to fail.
const char* const splashCfg =
    "[Application]\n"
    "app.mainclass=com.example.Main\n"
    "app.splash=$APPDIR\\splash.png\n";

// Each prepare starts from a complete, working image and spoils one thing, so the message can be
// traced to that change.
const FailureCase failureCases[] = {
    {"NoConfigFile",
     [](AppImage& image, RunOptions&) { image.setCfg(std::nullopt); },
     [](const AppImage& image) {
         return "Error opening " + quotedPath(image.cfgPath()) + " file: No such file or directory";
     }},
    {"ConfigFileWithUnclosedSection",
     [](AppImage& image, RunOptions&) {
         image.setCfg(std::string("# comment\n[Application\napp.mainclass=com.example.Main\n"));
     },
     [](const AppImage& image) {
         return "Error parsing " + regexEscape("[" + utf8(image.cfgPath().wstring()) + "]") +
                " file at 2: Missing '\\]' character";
     }},
    // Said before the runtime is looked for, let alone loaded.
    {"NothingToRun",
     [](AppImage& image, RunOptions&) {
         image.setCfg(std::string("[Application]\napp.classpath=$APPDIR\\app.jar\n"));
         // With the runtime gone too, a launcher that looked for it first would give the NoRuntime
         // message instead.
         image.removeRuntime();
     },
     [](const AppImage& image) {
         return "No main class, main jar or main module in " + quotedPath(image.cfgPath()) +
                " file";
     }},
    {"NoRuntime",
     [](AppImage& image, RunOptions&) { image.removeRuntime(); },
     [](const AppImage& image) {
         return "Failed to find JVM in " + quotedPath(image.runtimeDir()) + " directory\\.";
     }},
    {"ConfiguredRuntimeWithoutLauncherLibrary",
     [](AppImage& image, RunOptions&) {
         image.setCfg(std::string("[Application]\napp.mainclass=com.example.Main\n"
                                  "app.runtime=$ROOTDIR\\other runtime\n"));
         // The default runtime stays installed, so falling back to it would let the launch succeed
         // and fail this row.
         image.writeFile(L"other runtime\\bin\\readme.txt", "no jli.dll here");
     },
     [](const AppImage& image) {
         return "Failed to find JVM in " + quotedPath(image.root() / L"other runtime") +
                " directory\\.";
     }},
    {"NoLaunchEntry",
     [](AppImage& image, RunOptions&) { image.useJli(standin::jliNoExportDll); },
     [](const AppImage& image) {
         // Error 127 means that the library was loaded but lacks the function. The system's own
         // wording varies, so ".+" stands for it.
         return "GetProcAddress\\(" +
                regexEscape(utf8((image.runtimeDir() / L"bin\\jli.dll").wstring())) +
                ", JLI_Launch\\) failed\\. System error \\[127\\]\\(system error 127 \\(.+\\)\\)";
     }},
    {"LaunchEntryFails",
     [](AppImage&, RunOptions& options) {
         options.env.emplace_back(L"STANDIN_JLI_RESULT", std::wstring(L"1"));
     },
     [](const AppImage&) { return std::string("Failed to launch JVM"); }},
    {"PackageFileUnreadable",
     [](AppImage& image, RunOptions&) { fs::create_directories(image.appDir() / L".package"); },
     [](const AppImage& image) {
         // A directory has the file's name here, so the path exists but cannot be opened as a
         // file.
         return "Error opening " + quotedPath(image.appDir() / L".package") +
                " file: Permission denied";
     }},
    {"SplashWithoutVmLibrary",
     [](AppImage& image, RunOptions&) {
         image.setCfg(std::string(splashCfg)).writeFile(L"app\\splash.png", "png");
         standin::RuntimeLayout layout;
         // Only jvm.dll is left out; the other parts of the layout keep their defaults.
         layout.withJvm = false;
         image.installRuntime(layout);
     },
     [](const AppImage& image) {
         // Error 126 means that the module was not found, unlike 127 above, where only the
         // function is missing.
         return "LoadLibraryW\\(" +
                regexEscape(utf8((image.runtimeDir() / L"bin\\server\\jvm.dll").wstring())) +
                "\\) failed\\. System error \\[126\\]\\(system error 126 \\(.+\\)\\)";
     }},
    {"SplashWithoutSplashLibrary",
     [](AppImage& image, RunOptions&) {
         image.setCfg(std::string(splashCfg)).writeFile(L"app\\splash.png", "png");
         standin::RuntimeLayout layout;
         layout.withSplash = false;
         image.installRuntime(layout);
     },
     [](const AppImage& image) {
         return "LoadLibraryW\\(" +
                regexEscape(utf8((image.runtimeDir() / L"bin\\splashscreen.dll").wstring())) +
                "\\) failed\\. System error \\[126\\]\\(system error 126 \\(.+\\)\\)";
     }},
};

// The bool chooses the road: true runs the application in a child process.
class Failure : public ::testing::TestWithParam<std::tuple<FailureCase, bool>> {};

TEST_P(Failure, OneLineWithThePlainMessage) {
    const auto& [row, child] = GetParam();
    AppImage image;
    RunOptions options = child ? childProcessOptions(image) : inProcessOptions(image);
    // Comes after the options are made, since a row may add environment variables to them, and
    // before the start, since the launcher must find the image already spoiled.
    row.prepare(image, options);

    const RunResult result = runLauncher(image, options);

    EXPECT_EQ(result.exitCode, 1u);
    const std::vector<std::string> lines = result.errLines();
    // Stops the test here, because lines[0] below does not exist when nothing was written.
    ASSERT_EQ(lines.size(), 1u) << result.err;
    // regex_match must cover the whole line, so a prefix or trailing text fails too.
    EXPECT_TRUE(std::regex_match(lines[0], std::regex(row.message(image)))) << lines[0];
    // Looks for a location such as "app.cpp(12) at ". The ".+" in the system error rows could
    // otherwise let one through.
    EXPECT_FALSE(std::regex_search(lines[0], std::regex(R"(\.cpp\(\d+\) at )"))) << lines[0];
    EXPECT_EQ(result.out, "");
}

// Combines the ten rows with both roads, which makes twenty tests.
INSTANTIATE_TEST_SUITE_P(
    Rows, Failure,
    ::testing::Combine(::testing::ValuesIn(failureCases), ::testing::Bool()), RowAndRoadName());

} // namespace
} // namespace e2e
