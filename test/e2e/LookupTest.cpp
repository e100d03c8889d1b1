// With a package name, the configuration is looked up in the per-user
// directories LOCALAPPDATA\<package> and APPDATA\<package> before the
// application directory.
#include <gtest/gtest.h>

#include "Scenario.h"

namespace e2e {
namespace {

const std::wstring packageName = L"com.example.app";

// The origin travels as an application argument: the file made for "local" passes "from-local", so
// the recorded launch tells which file was read.
std::string cfgNamed(const std::string& origin) {
    return "[Application]\napp.mainclass=com.example.Main\n[ArgOptions]\narguments=from-" +
           origin + "\n";
}

// The Cfg flags say which per-user files exist, the VarSet flags which variables the launcher
// gets. They are separate so that a file can exist while the variable leading to it is unset.
struct LookupCase {
    const char* name;
    std::optional<std::string> packageFile;
    bool localCfg;
    bool roamingCfg;
    bool localVarSet;
    bool roamingVarSet;
    const char* expectedOrigin;
};

void PrintTo(const LookupCase& row, std::ostream* os) { *os << row.name; }

// The name is the first line without its line end: "com.example.app\r\nsecond line\n" still finds
// the local file, while "\ncom.example.app\n" has an empty name and falls to "app". In
// LocalVariableUnset the local file exists but cannot be reached, so "roaming" wins.
const LookupCase lookupCases[] = {
    {"LocalFirst", "com.example.app\n", true, true, true, true, "local"},
    {"RoamingBeforeAppDir", "com.example.app", false, true, true, true, "roaming"},
    {"AppDirLast", "com.example.app\n", false, false, true, true, "app"},
    {"LocalVariableUnset", "com.example.app\n", true, true, false, true, "roaming"},
    {"BothVariablesUnset", "com.example.app\n", true, true, false, false, "app"},
    {"PackageNameBeforeCrLf", "com.example.app\r\nsecond line\n", true, true, true, true, "local"},
    {"EmptyPackageName", "", true, true, true, true, "app"},
    {"EmptyFirstLine", "\ncom.example.app\n", true, true, true, true, "app"},
    {"NoPackageFile", std::nullopt, true, true, true, true, "app"},
};

class Lookup : public ::testing::TestWithParam<LookupCase> {};

TEST_P(Lookup, FirstFoundConfigurationWins) {
    const LookupCase& row = GetParam();
    AppImage image;
    // The application directory has a configuration in every row, so the launch succeeds even when
    // both per-user places are passed over.
    image.setPackageFile(row.packageFile).setCfg(cfgNamed("app"));
    if (row.localCfg) {
        // Written under the fixed package name even in rows whose package file gives none; there
        // the result "app" shows that these files are ignored.
        testenv::writeFile(image.localAppData() / packageName / image.cfgName(), cfgNamed("local"));
    }
    if (row.roamingCfg) {
        testenv::writeFile(image.roamingAppData() / packageName / image.cfgName(),
                           cfgNamed("roaming"));
    }
    RunOptions options = inProcessOptions(image);
    if (!row.localVarSet) {
        // The file written above stays in place; only the way to it is taken from the launcher.
        options.env.emplace_back(L"LOCALAPPDATA", std::nullopt);
    }
    if (!row.roamingVarSet) {
        options.env.emplace_back(L"APPDATA", std::nullopt);
    }

    const RunResult result = runLauncher(image, options);

    EXPECT_EQ(result.exitCode, 0u) << result.err;
    EXPECT_EQ(result.err, "");
    const auto record = image.record();
    // Must hold before the record is dereferenced below.
    ASSERT_TRUE(record);
    // Compares a whole list, not one element, so arguments merged from two files would fail as
    // well.
    EXPECT_EQ(argsFrom(*record, 3), std::vector<std::string>{std::string("from-") + row.expectedOrigin});
}

INSTANTIATE_TEST_SUITE_P(Configuration, Lookup, ::testing::ValuesIn(lookupCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The trace shows the order, and an unset variable as an ERROR record that
// does not stop the launch.
TEST(Lookup, TraceShowsTheOrder) {
    AppImage image;
    // No per-user configuration is written, so the search has to go on to the default one in the
    // application directory.
    image.setPackageFile(std::string("com.example.app\n"));
    RunOptions options = inProcessOptions(image);
    options.env.emplace_back(L"ORVANE_DEBUG", std::wstring(L"true"));
    options.env.emplace_back(L"LOCALAPPDATA", std::nullopt);

    const RunResult result = runLauncher(image, options);

    EXPECT_EQ(result.exitCode, 0u);
    // Builds the pattern for one existence check; the source line number is left open as "\d+", so
    // moving code in the launcher does not break the test.
    const auto check = [](const fs::path& path) {
        return R"(\[TRACE\] AppLauncher\.cpp:\d+: Check \[)" + regexEscape(utf8(path.wstring())) +
               R"(\] file exit)";
    };
    // The error for LOCALAPPDATA stands where the check of the local file would be. The roaming
    // check after it shows that the search went on, and the last record names the file chosen.
    EXPECT_TRUE(linesInOrder(
        result.traceLines(),
        {
            R"(\[TRACE\] PackageFile\.cpp:\d+: Package name is \[com\.example\.app\])",
            R"(\[ERROR\] WinLauncher\.cpp:\d+: Exception with message '.*LOCALAPPDATA.*' caught)",
            check(image.roamingAppData() / packageName / image.cfgName()),
            R"(\[TRACE\] AppLauncher\.cpp:\d+: Launcher config file path: ")" +
                regexEscape(utf8(image.cfgPath().wstring())) + "\"",
        }));
}

} // namespace
} // namespace e2e
