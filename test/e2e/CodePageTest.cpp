// An image under a directory whose name the ANSI code page of an English
// system (1252) cannot hold, started with every real runtime on both roads:
// the class path, the launcher's own path and an application argument must
// reach the application intact.
#include <gtest/gtest.h>

#include <map>

#include "RealRuntime.h"
#include "Scenario.h"

namespace e2e {
namespace {

// Greek, Cyrillic and CJK, as a per-user profile name may have them.
const std::wstring outsideCodePage = L"\u03a9\u03bc\u03ad\u03b3\u03b1 \u042e\u0437\u0435\u0440 \u7528\u6237";

// The report's "key=value" lines; repeated keys in order, "arg" among them.
std::multimap<std::string, std::string> readReport(const fs::path& file) {
    std::multimap<std::string, std::string> report;
    for (const std::string& line : testenv::splitLines(readFile(file))) {
        const std::size_t eq = line.find('=');
        if (eq != std::string::npos) {
            report.emplace(line.substr(0, eq), line.substr(eq + 1));
        }
    }
    return report;
}

std::string only(const std::multimap<std::string, std::string>& report, const std::string& key) {
    const auto found = report.equal_range(key);
    return found.first != found.second && std::next(found.first) == found.second
               ? found.first->second
               : "(not exactly one " + key + ")";
}

class OutsideCodePage : public ::testing::TestWithParam<std::tuple<std::string, bool>> {};

TEST_P(OutsideCodePage, PathsAndArgumentsArriveIntact) {
    const std::string runtimeName = std::get<0>(GetParam());
    const bool child = std::get<1>(GetParam());
    const auto runtime = realRuntime(runtimeName);
    if (!runtime) {
        GTEST_SKIP() << runtimeName << " is not in the runtime cache";
    }
    AppImage image(L"My App.exe", L"Users\\" + outsideCodePage);
    useRealRuntime(image, *runtime, {}, {});
    const fs::path reportFile = image.scratch(L"report.txt");
    RunOptions options = child ? childProcessOptions(image) : inProcessOptions(image);
    options.args = {L"report", reportFile.wstring(), outsideCodePage};

    const RunResult result = runLauncher(image, options);

    EXPECT_EQ(result.exitCode, 0u) << result.err << result.out;
    const auto report = readReport(reportFile);
    EXPECT_EQ(only(report, "arg"), utf8(outsideCodePage)) << readFile(reportFile);
    EXPECT_EQ(only(report, "java.class.path"), utf8((image.appDir() / L"classes").wstring()));
    EXPECT_EQ(only(report, "orvane.app-path"), utf8(image.exe().wstring()));
    EXPECT_EQ(only(report, "sun.jnu.encoding"), "UTF-8");
    // Standard output (a file here) is encoded in the active code page too.
    EXPECT_EQ(result.out, "arg=" + utf8(outsideCodePage) + "\r\n");
}

INSTANTIATE_TEST_SUITE_P(
    RealRuntime, OutsideCodePage,
    ::testing::Combine(::testing::Values("jdk17", "jdk21", "jdk25"), ::testing::Bool()),
    [](const auto& info) {
        return std::get<0>(info.param) + (std::get<1>(info.param) ? "_ChildProcess" : "_InProcess");
    });

} // namespace
} // namespace e2e
