// The two roads of a launch: in-process when "PATH" holds the application
// directory, otherwise a child process of the launcher, in a job, that
// finds the directory on the extended "PATH".
#include <gtest/gtest.h>

#include <functional>

#include "Scenario.h"

namespace e2e {
namespace {

bool selfInJob() {
    BOOL inJob = FALSE;
    IsProcessInJob(GetCurrentProcess(), nullptr, &inJob);
    return inJob != FALSE;
}

struct PathCase {
    const char* name;
    // The launcher's "PATH"; nullopt: unset.
    std::function<std::optional<std::wstring>(const AppImage&)> path;
    bool inProcess;
};

void PrintTo(const PathCase& row, std::ostream* os) { *os << row.name; }

const PathCase pathCases[] = {
    {"AppDirFirst", [](const AppImage& i) { return i.appDir().wstring() + L";" + basePath(); }, true},
    {"AppDirLast", [](const AppImage& i) { return basePath() + L";" + i.appDir().wstring(); }, true},
    {"AppDirInUpperCase", [](const AppImage& i) { return upper(i.appDir().wstring()) + L";" + basePath(); }, true},
    {"AppDirInLowerCase", [](const AppImage& i) { return basePath() + L";" + lower(i.appDir().wstring()); }, true},
    {"AppDirMissing", [](const AppImage&) { return basePath(); }, false},
    {"PathUnset", [](const AppImage&) { return std::optional<std::wstring>(); }, false},
    {"AppDirWithTrailingBackslash", [](const AppImage& i) { return i.appDir().wstring() + L"\\;" + basePath(); }, false},
    {"AppDirInQuotes", [](const AppImage& i) { return L"\"" + i.appDir().wstring() + L"\";" + basePath(); }, false},
};

class Roads : public ::testing::TestWithParam<PathCase> {};

TEST_P(Roads, RoadFollowsPath) {
    const PathCase& row = GetParam();
    AppImage image;
    RunOptions options = launcherOptions(image);
    const std::optional<std::wstring> path = row.path(image);
    options.env.emplace_back(L"PATH", path);

    const RunResult result = runLauncher(image, options);

    EXPECT_EQ(result.exitCode, 0u);
    EXPECT_EQ(result.err, "");
    const auto record = image.record();
    ASSERT_TRUE(record) << "JLI_Launch was not called";
    ASSERT_TRUE(record->env.count("PATH"));
    const std::optional<std::wstring> pathAtLaunch = record->env.at("PATH");
    if (row.inProcess) {
        EXPECT_EQ(record->pid, result.pid) << "the JVM ran in another process";
        EXPECT_EQ(record->ppid, GetCurrentProcessId());
        EXPECT_EQ(pathAtLaunch, path);
    } else {
        EXPECT_NE(record->pid, result.pid) << "the JVM ran in the launcher itself";
        EXPECT_EQ(record->ppid, result.pid) << "the JVM ran outside the launcher's child";
        EXPECT_EQ(pathAtLaunch, path.value_or(L"") + L";" + image.appDir().wstring());
    }
}

INSTANTIATE_TEST_SUITE_P(Path, Roads, ::testing::ValuesIn(pathCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Roads, ChildRunsInTheJobAndInProcessNeedsNone) {
    AppImage image;
    image.useJli(L"halyard_e2e_probe_jli.dll");

    EXPECT_EQ(runLauncher(image, childProcessOptions(image)).exitCode, 0u);
    EXPECT_NE(image.probe().find("injob=1"), std::string::npos) << image.probe();

    const RunResult inProcess = runLauncher(image, inProcessOptions(image));
    EXPECT_EQ(inProcess.exitCode, 0u);
    EXPECT_EQ(image.probe(), "pid=" + std::to_string(inProcess.pid) +
                                 "\ninjob=" + (selfInJob() ? "1" : "0") + "\n");
}

class ChildExitCode : public ::testing::TestWithParam<std::uint32_t> {};

TEST_P(ChildExitCode, PassesThroughAllBits) {
    AppImage image;
    image.useJli(L"halyard_e2e_probe_jli.dll");
    RunOptions options = childProcessOptions(image);
    options.env.emplace_back(L"HALYARD_E2E_EXIT_CODE", std::to_wstring(GetParam()));

    const RunResult result = runLauncher(image, options);

    EXPECT_EQ(result.exitCode, GetParam());
    EXPECT_EQ(result.err, "");
    EXPECT_NE(image.probe().find("injob=1"), std::string::npos) << "the child did not run";
}

INSTANTIATE_TEST_SUITE_P(Codes, ChildExitCode,
                         ::testing::Values(0u, 3u, 0xC0000005u, 0xFFFFFFFFu),
                         [](const auto& info) {
                             char name[16];
                             std::snprintf(name, sizeof name, "x%08X", info.param);
                             return std::string(name);
                         });

// Every argument reaches JLI_Launch unchanged on both roads (in the ANSI
// code page, as the runtime receives it).
TEST(Roads, ArgumentsSurviveTheChildProcess) {
    const std::vector<std::wstring> args = {
        L"plain", L"", L"two words", L"tab\there", L"quote\"inside",
        L"\"quoted words\"", L"\"", L"trailing\\", L"trailing blank \\",
        L"\\\\server\\share\\\\", L"\\\"", L"caf\u00e9 \u00fcber", L"\u0416\u4e2d",
    };
    std::vector<std::string> expected;
    for (const std::wstring& arg : args) {
        expected.push_back(acp(arg));
    }

    for (const bool child : {false, true}) {
        SCOPED_TRACE(child ? "child process" : "in-process");
        AppImage image;
        RunOptions options = child ? childProcessOptions(image) : inProcessOptions(image);
        options.args = args;

        const RunResult result = runLauncher(image, options);

        EXPECT_EQ(result.exitCode, 0u) << result.err;
        const auto record = image.record();
        ASSERT_TRUE(record);
        // exe, app path property, main class, then the arguments
        EXPECT_EQ(argsFrom(*record, 3), expected);
    }
}

// A directory with ";" can never be a "PATH" entry: the child would start
// a child of its own without end.
TEST(Roads, AppDirWithSemicolonFailsInsteadOfRecursing) {
    AppImage image(AppImage::defaultExeName, L"image;one");
    const RunResult result = runLauncher(image, childProcessOptions(image));

    EXPECT_EQ(result.exitCode, 1u);
    EXPECT_EQ(result.errLines(),
              std::vector<std::string>{"The application directory \"" +
                                       utf8(image.appDir().wstring()) +
                                       "\" cannot be added to PATH. Move the application "
                                       "to a directory whose path has no \";\" in it"});
    EXPECT_FALSE(image.record());
}

} // namespace
} // namespace e2e
