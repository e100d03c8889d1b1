// The two roads of a launch: in-process when "PATH" holds the application
// directory, otherwise a child process of the launcher, in a job, that
// finds the directory on the extended "PATH".
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <tuple>
#include <utility>
#include <vector>

#include "OwnedHandle.h"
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

// The job's limits, by their effect (Wine 8 answers a query of a job's
// limits with zeros): the processes the application starts are outside it
// (silent breakaway), and the child ends with the launcher, even when the
// launcher is ended from outside (kill on job close).
TEST(Roads, ChildsJobLetsProcessesGoAndEndsWithTheLauncher) {
    AppImage image;
    image.useJli(L"halyard_e2e_probe_jli.dll");
    RunOptions options = childProcessOptions(image);
    options.env.emplace_back(L"HALYARD_E2E_GRANDCHILD", std::wstring(L"1"));
    options.env.emplace_back(L"HALYARD_E2E_KILL_PARENT", std::wstring(L"1"));

    const RunResult result = runLauncher(image, options);

    EXPECT_EQ(result.exitCode, 77u) << "the launcher was not ended by its child";
    const std::string probe = image.probe();
    EXPECT_NE(probe.find("injob=1\n"), std::string::npos) << probe;
    EXPECT_NE(probe.find("grandchildinjob=0\n"), std::string::npos) << probe;
    const std::size_t pidAt = probe.find("pid=");
    ASSERT_EQ(pidAt, 0u) << probe;
    const DWORD childPid = static_cast<DWORD>(std::stoul(probe.substr(4)));
    const UniqueHandle child(OpenProcess(SYNCHRONIZE, FALSE, childPid));
    if (child) {
        EXPECT_EQ(WaitForSingleObject(child.get(), 5000), WAIT_OBJECT_0)
            << "the child outlived the launcher";
    }
    EXPECT_EQ(image.probe().find("survived"), std::string::npos) << image.probe();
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

// A real runtime ends the process itself when the application exits or the
// VM cannot start; the launcher never gets control back. Its process (on the
// child road: the child first, then the launcher) ends with the runtime's
// code, and only the runtime's own text is on standard error: the runtime
// puts the stream into binary mode, so its own lines end in LF, and only
// what Java code prints (the "Caused by:" line) ends in CR LF.
struct RuntimeEndCase {
    const char* name;
    std::vector<std::pair<std::wstring, std::wstring>> env;
    std::uint32_t exitCode;
    std::string err;
};

void PrintTo(const RuntimeEndCase& row, std::ostream* os) { *os << row.name; }

const RuntimeEndCase runtimeEndCases[] = {
    {"Exit0", {{L"STANDIN_JLI_EXIT", L"0"}}, 0, ""},
    {"Exit3", {{L"STANDIN_JLI_EXIT", L"3"}}, 3, ""},
    {"Exit255", {{L"STANDIN_JLI_EXIT", L"255"}}, 255, ""},
    {"Exit256", {{L"STANDIN_JLI_EXIT", L"256"}}, 256, ""},
    {"Exit70000", {{L"STANDIN_JLI_EXIT", L"70000"}}, 70000, ""},
    {"ExitMinus1", {{L"STANDIN_JLI_EXIT", L"-1"}}, 0xFFFFFFFFu, ""},
    // The runtime's return value is never seen.
    {"ExitDespiteAFailingResult", {{L"STANDIN_JLI_EXIT", L"4"}, {L"STANDIN_JLI_RESULT", L"1"}}, 4, ""},
    {"UnrecognizedOption",
     {{L"STANDIN_JLI_UNRECOGNIZED_OPTIONS", L"-Xfoo"}},
     1,
     "Unrecognized option: -Xfoo\n"
     "Error: Could not create the Java Virtual Machine.\n"
     "Error: A fatal exception has occurred. Program will exit.\n"},
    {"MissingMainClass",
     {{L"STANDIN_JLI_MISSING_CLASSES", L"com.example.Main"}},
     1,
     "Error: Could not find or load main class com.example.Main\n"
     "Caused by: java.lang.ClassNotFoundException: com.example.Main\r\n"},
};

class RuntimeEnds : public ::testing::TestWithParam<std::tuple<RuntimeEndCase, bool>> {};

TEST_P(RuntimeEnds, ProcessEndsWithTheRuntimesCodeAndText) {
    const auto& [row, child] = GetParam();
    AppImage image;
    image.setCfg(std::string("[Application]\napp.mainclass=com.example.Main\n"
                             "[JavaOptions]\njava-options=-Xfoo\n"));
    RunOptions options = child ? childProcessOptions(image) : inProcessOptions(image);
    for (const auto& [name, value] : row.env) {
        options.env.emplace_back(name, value);
    }

    const RunResult result = runLauncher(image, options);

    EXPECT_EQ(result.exitCode, row.exitCode);
    EXPECT_EQ(result.err, row.err);
    EXPECT_EQ(result.out, "");
    const auto record = image.record();
    ASSERT_TRUE(record) << "JLI_Launch was not called";
    EXPECT_EQ(record->pid == result.pid, !child);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, RuntimeEnds,
    ::testing::Combine(::testing::ValuesIn(runtimeEndCases), ::testing::Bool()), RowAndRoadName());

// Every argument reaches JLI_Launch unchanged on both roads (in the ANSI
// code page, as the runtime receives it).
TEST(Roads, ArgumentsSurviveTheChildProcess) {
    const std::vector<std::wstring> args = {
        L"plain", L"", L"two words", L"tab\there", L"quote\"inside",
        L"\"quoted words\"", L"\"", L"trailing\\", L"trailing blank \\",
        L"\\\\server\\share\\\\", L"\\\"", L"caf\u00e9 \u00fcber", L"\u0416\u4e2d",
    };
    // The runtime gets them in the launcher's active code page: UTF-8, which
    // its manifest asks for (Windows 10 1903 and later, and Wine, honour it).
    std::vector<std::string> expected;
    for (const std::wstring& arg : args) {
        expected.push_back(utf8(arg));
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
