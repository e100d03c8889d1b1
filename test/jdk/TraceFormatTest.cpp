// The debug trace on a real runtime, line by line: every line the launcher
// writes is one record "[LEVEL] file:line: message" with a real line, and
// none comes twice. A launcher failure adds the user's plain message.
#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <set>

#include "Jdks.h"
#include "JdkImage.h"
#include "ProbeOutput.h"

namespace jdktest {
namespace {

const std::regex record(R"(\[(TRACE|INFO|WARNING|ERROR)\] [A-Za-z0-9_]+\.(cpp|h):[1-9][0-9]*: .*)");

::testing::AssertionResult everyLineARecordOnce(const std::vector<std::string>& lines) {
    std::set<std::string> seen;
    for (const std::string& line : lines) {
        if (!std::regex_match(line, record)) {
            return ::testing::AssertionFailure() << "not a record: " << line;
        }
        if (!seen.insert(line).second) {
            return ::testing::AssertionFailure() << "written twice: " << line;
        }
    }
    return ::testing::AssertionSuccess();
}

const std::vector<std::pair<std::string, std::optional<std::string>>> debug = {
    {"ORVANE_DEBUG", "true"}};

class TraceFormat : public ::testing::TestWithParam<Jdk> {};

// A launch with a warning, a Java option and two equal arguments: every
// kind of record a successful launch writes.
TEST_P(TraceFormat, SuccessfulLaunch) {
    JdkImage image;
    image.setCfg(
        "[Application]\napp.mainclass=probe.Main\napp.classpath=$APPDIR/main\n"
        "app.classpath=$APPDIR/helper.jar\napp.splash=$APPDIR/missing.png\n"
        "[JavaOptions]\njava-options=-Dprobe.opt=1\n");
    image.linkRuntime(GetParam().home);
    const RunResult result = image.run({"x", "x"}, debug);

    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_TRUE(hasLinesInOrder(result.outLines(), probeArgLines({"x", "x"})));
    const std::vector<std::string> lines = result.errLines();
    EXPECT_TRUE(everyLineARecordOnce(lines)) << result.err;
    EXPECT_TRUE(hasMatchesInOrder(
        lines, {R"(^\[WARNING\] JvmLauncher\.cpp:\d+: Splash property ignored)",
                R"(^\[TRACE\] JliCalls\.cpp:\d+: jli arg\[\d+\]: \[-Dprobe\.opt=1\]$)"}));
}

// The user's one line comes right after the ERROR record it repeats.
TEST_P(TraceFormat, LauncherFailureAddsThePlainMessage) {
    JdkImage image;
    image.setCfg("[Application]\napp.mainclass=probe.Main\napp.runtime=$ROOTDIR/absent\n");
    const RunResult result = image.run({}, debug);

    EXPECT_EQ(result.exitCode, 1);
    std::vector<std::string> lines = result.errLines();
    const std::string message = "Failed to find JVM in \"" + (image.root() / "absent").string() +
                                "\" directory.";
    const auto plain = std::find(lines.begin(), lines.end(), message);
    ASSERT_NE(plain, lines.end()) << result.err;
    ASSERT_NE(plain, lines.begin());
    EXPECT_TRUE(std::regex_match(*(plain - 1),
                                 std::regex("\\[ERROR\\] app\\.cpp:\\d+: .*" + regexEscape(message) + ".*")))
        << *(plain - 1);
    lines.erase(plain);
    EXPECT_TRUE(everyLineARecordOnce(lines)) << result.err;
}

INSTANTIATE_TEST_SUITE_P(Jdks, TraceFormat, ::testing::ValuesIn(installedJdks()),
                         [](const auto& info) { return testNameOf(info.param.name); });

} // namespace
} // namespace jdktest
