// An image under a directory whose name the ANSI code page of an English
// system (1252) cannot hold, started with every real runtime on both roads:
// the class path, the launcher's own path and an application argument must
// reach the application intact.
#include <gtest/gtest.h>

#include "AppImage.h"
#include "ProbeConfig.h"
#include "ProbeOutput.h"
#include "RuntimeImage.h"
#include "TestEnvironment.h"

namespace winjdk {
namespace {

// Greek, Cyrillic and CJK, as a per-user profile name may have them.
const std::wstring outsideCodePage = L"\u03a9\u03bc\u03ad\u03b3\u03b1 \u042e\u0437\u0435\u0440 \u7528\u6237";

class OutsideCodePage : public ::testing::TestWithParam<RuntimeAndRoad> {};

TEST_P(OutsideCodePage, PathsAndArgumentsArriveIntact) {
    const auto& [runtime, road] = GetParam();
    RuntimeImage image(L"Users\\" + outsideCodePage);
    image.setCfg(probeConfig({reportToFile(image), "-Dprobe.echo=true"}, "probe.Main",
                             e2e::utf8(runtime.dir.wstring())));

    const e2e::RunResult result = image.run(road, {outsideCodePage});

    EXPECT_EQ(result.exitCode, 0u) << result.err << result.out;
    const std::string report = e2e::readFile(reportFile(image));
    const std::vector<std::string> lines = testenv::splitLines(report);
    EXPECT_TRUE(jdktest::hasLinesInOrder(lines, jdktest::probeArgLines({e2e::utf8(outsideCodePage)})))
        << report;
    const std::string app = e2e::utf8(image.appDir().wstring());
    EXPECT_TRUE(jdktest::hasLinesInOrder(
        lines, {jdktest::probeProperty("orvane.app-path", e2e::utf8(image.exe().wstring())),
                jdktest::probeProperty("java.class.path", app + "\\main;" + app + "\\helper.jar"),
                jdktest::probeProperty("sun.jnu.encoding", std::string("UTF-8"))}));
    // Standard output (a file here) is encoded in the active code page too.
    EXPECT_EQ(result.out, "echo " + e2e::utf8(outsideCodePage) + "\r\n");
}

INSTANTIATE_TEST_SUITE_P(
    Runtimes, OutsideCodePage,
    everyRuntimeAndRoad(), RuntimeAndRoadName());

} // namespace
} // namespace winjdk
