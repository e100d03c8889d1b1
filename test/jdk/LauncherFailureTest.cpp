// Failures of the launcher itself: one plain line on standard error, exit 1,
// and no runtime started.
#include <gtest/gtest.h>

#include "JdkImage.h"

namespace jdktest {
namespace {

TEST(LauncherFailure, NoConfiguration) {
    JdkImage image;
    image.removeCfg();
    const RunResult result = image.run({});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err,
              "Error opening \"" + image.cfgPath().string() + "\" file: No such file or directory\n");
}

TEST(LauncherFailure, NoRuntime) {
    JdkImage image;
    image.setCfg("[Application]\napp.mainclass=probe.Main\n");
    const RunResult result = image.run({});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "Failed to find JVM in \"" + image.runtimeDir().string() + "\" directory.\n");
}

} // namespace
} // namespace jdktest
