// The Windows launcher against real Windows Java runtimes: every row of the
// table runs on both roads on every runtime, with the probe application
// printing what reached it and the Windows-side runner seeing all 32 bits of
// the exit code.
#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <tuple>

#include "AppImage.h"
#include "ProbeOutput.h"
#include "RuntimeImage.h"
#include "Scenario.h"
#include "WineWarnings.h"

namespace winjdk {
namespace {

using Props = std::vector<std::pair<std::string, std::optional<std::string>>>;

enum class UserDir { local, roaming };

// One launch: the image, what the launcher gets, and what must come out.
// Texts (UTF-8) may hold placeholders for the image's paths: {root}, {app},
// {exe}, {cfg}, and the runtime's own directory {runtime}; command-line
// arguments are used as given.
struct Case {
    std::string name;
    std::string cfg;
    std::wstring rootName = RuntimeImage::defaultRootName;
    bool runtimeLink = true;
    std::optional<std::string> package;
    std::vector<std::pair<UserDir, std::string>> userCfgs;
    std::vector<std::pair<std::wstring, std::string>> workDirFiles;
    std::vector<std::wstring> args;
    EnvChanges env;

    // The application's arguments (UTF-8); nullopt: the application must
    // not run (nothing on standard output).
    std::optional<std::vector<std::string>> received = std::vector<std::string>{};
    // Beside orvane.app-path, java.home and java.version, which every run
    // checks.
    Props props;
    std::string module = "unnamed";
    // Further lines of standard output, in order.
    std::vector<std::string> out;
    std::uint32_t exitCode = 0;
    // Regular expressions for the lines of standard error but the Wine
    // warnings, one each, in order; a CR at the end of a line is part of it.
    // None: nothing else on standard error.
    std::vector<std::string> err;
    // Regular expressions for lines of the debug trace, in order; other
    // lines may come between them. Checked instead of err when given.
    std::vector<std::string> trace;

    Case(std::string name, std::string cfg) : name(std::move(name)), cfg(std::move(cfg)) {}
    Case& rootNamed(std::wstring value) { rootName = std::move(value); return *this; }
    Case& withoutRuntime() { runtimeLink = false; return *this; }
    Case& inPackage(std::string value) { package = std::move(value); return *this; }
    Case& withUserCfg(UserDir dir, std::string text) {
        userCfgs.emplace_back(dir, std::move(text));
        return *this;
    }
    Case& withWorkDirFile(std::wstring file, std::string text) {
        workDirFiles.emplace_back(std::move(file), std::move(text));
        return *this;
    }
    Case& withArgs(std::vector<std::wstring> values) { args = std::move(values); return *this; }
    Case& withEnv(std::wstring var, std::optional<std::wstring> value) {
        env.emplace_back(std::move(var), std::move(value));
        return *this;
    }
    Case& receives(std::vector<std::string> values) { received = std::move(values); return *this; }
    Case& notRun() { received.reset(); return *this; }
    Case& prop(std::string key, std::optional<std::string> value) {
        props.emplace_back(std::move(key), std::move(value));
        return *this;
    }
    Case& inModule(std::string value) { module = std::move(value); return *this; }
    Case& prints(std::vector<std::string> lines) { out = std::move(lines); return *this; }
    Case& exits(std::uint32_t code) { exitCode = code; return *this; }
    Case& stderrIs(std::vector<std::string> patterns) { err = std::move(patterns); return *this; }
    Case& traces(std::vector<std::string> patterns) { trace = std::move(patterns); return *this; }
};

void PrintTo(const Case& row, std::ostream* os) { *os << row.name; }

const std::string classPathApp =
    "[Application]\n"
    "app.mainclass=probe.Main\n"
    "app.classpath=$APPDIR\\main\n"
    "app.classpath=$APPDIR\\helper.jar\n";
const std::string twoEntries = "{app}\\main;{app}\\helper.jar";

std::string withJavaOptions(const std::string& cfg, const std::vector<std::string>& options) {
    std::string text = cfg + "[JavaOptions]\n";
    for (const std::string& option : options) {
        text += "java-options=" + option + "\n";
    }
    return text;
}

std::string from(const std::string& where) {
    return withJavaOptions(classPathApp, {"-Dprobe.from=" + where});
}

Case exitWith(const std::string& name, const std::string& status, std::uint32_t code) {
    return Case(name, withJavaOptions(classPathApp, {"-Dprobe.end=exit:" + status})).exits(code);
}

// é ü € (all in code page 1252) in UTF-8 and UTF-16.
const std::string cp1252Text = "caf\xc3\xa9 \xc3\xbc\xe2\x82\xac";
const std::wstring cp1252Wide = L"caf\u00e9 \u00fc\u20ac";

const std::string defaultArgs =
    classPathApp +
    "[ArgOptions]\n"
    "arguments=two words\n"
    "arguments=\n"
    "arguments=$APPDIR\\data\n"
    "arguments=" + cp1252Text + "\n";

const std::string package = "com.example.probe";
const std::string nativeAccess = "--enable-native-access=ALL-UNNAMED";

std::vector<Case> cases() {
    // Each reaches the application as it is: no macro, no JVM option, no
    // argument file; quotes and backslashes survive the command line.
    const std::vector<std::wstring> commandLine = {
        L"a b", L"", cp1252Wide, L"say \"hi\"", L"back\\\\\"slash", L"trailing\\",
        L"$APPDIR", L" lead", L"trail ", L"-Dprobe.leak=1", L"-version", L"--module-path",
        L"@args.txt"};
    std::vector<std::string> commandLineUtf8;
    for (const std::wstring& arg : commandLine) {
        commandLineUtf8.push_back(e2e::utf8(arg));
    }
    return {
        Case("ClassPathOneEntry",
             "[Application]\napp.mainclass=probe.Main\napp.classpath=$APPDIR\\probe-main.jar\n")
            .prop("java.class.path", "{app}\\probe-main.jar"),
        Case("ClassPathTwoEntries", classPathApp).prop("java.class.path", twoEntries),
        Case("ModulePathMainModule",
             "[Application]\napp.modulepath=$APPDIR\\probe-mod.jar\napp.mainmodule=probe/probe.Main\n")
            .prop("jdk.module.path", "{app}\\probe-mod.jar")
            .inModule("probe"),
        Case("MainJar", "[Application]\napp.mainjar=$APPDIR\\probe-main.jar\n")
            .prop("java.class.path", "{app}\\probe-main.jar"),
        Case("RuntimeFromCfg", classPathApp + "app.runtime={runtime}\n").withoutRuntime(),

        Case("DefaultArguments", defaultArgs)
            .receives({"two words", "", "{app}\\data", cp1252Text}),
        Case("CommandLineArguments", defaultArgs)
            .withWorkDirFile(L"args.txt", "-Dprobe.leak=2\n")
            .withArgs(commandLine)
            .receives(commandLineUtf8),

        Case("JavaOptions",
             withJavaOptions(classPathApp, {"-Dprobe.opt=two words  here", "-Dprobe.dir=$APPDIR",
                                            "-Dprobe.empty=", "-Xss2m"}))
            .prop("probe.opt", "two words  here")
            .prop("probe.dir", "{app}")
            .prop("probe.empty", ""),

        Case("UserCfgInLocalAppData", from("app"))
            .inPackage(package)
            .withUserCfg(UserDir::local, from("local"))
            .withUserCfg(UserDir::roaming, from("roaming"))
            .prop("probe.from", "local"),
        Case("UserCfgInRoamingAppData", from("app"))
            .inPackage(package)
            .withUserCfg(UserDir::roaming, from("roaming"))
            .prop("probe.from", "roaming"),
        Case("UserCfgNeedsPackage", from("app"))
            .withUserCfg(UserDir::local, from("local"))
            .prop("probe.from", "app"),

        exitWith("SystemExit0", "0", 0),
        exitWith("SystemExit3", "3", 3),
        exitWith("SystemExit255", "255", 255),
        exitWith("SystemExit256", "256", 256),
        exitWith("SystemExitAbove16Bits", "70000", 70000),
        exitWith("SystemExitAll32Bits", "-2", 0xFFFFFFFEu),
        Case("UncaughtException", withJavaOptions(classPathApp, {"-Dprobe.end=throw"}))
            .exits(1)
            .stderrIs({"Exception in thread \"main\" java\\.lang\\.IllegalStateException: "
                       "probe asked to fail\r",
                       "\tat probe\\.Main\\.main\\(Main\\.java:\\d+\\)\r", "Failed to launch JVM"}),
        Case("MissingMainClass",
             "[Application]\napp.mainclass=probe.Absent\napp.classpath=$APPDIR\\main\n")
            .notRun()
            .exits(1)
            .stderrIs({"Error: Could not find or load main class probe\\.Absent",
                       "Caused by: java\\.lang\\.ClassNotFoundException: probe\\.Absent\r"}),
        Case("BadJvmOption", withJavaOptions(classPathApp, {"-Xprobe-no-such-option"}))
            .notRun()
            .exits(1)
            .stderrIs({"Unrecognized option: -Xprobe-no-such-option",
                       "Error: Could not create the Java Virtual Machine\\.",
                       "Error: A fatal exception has occurred\\. Program will exit\\."}),

        // The log's records are UTF-8 and the runtime's argument lines are
        // in the ANSI code page: on the console one of the two shows a
        // non-ASCII path garbled, so this root's name is plain ASCII.
        Case("DebugTrace", classPathApp)
            .rootNamed(L"probe image")
            .withEnv(L"ORVANE_DEBUG", std::wstring(L"true"))
            .withArgs({L"x y"})
            .receives({"x y"})
            .traces({R"(\[TRACE\] app\.cpp:\d+: Entering app::launch)",
                     R"(\[TRACE\] AppLauncher\.cpp:\d+: Launcher config file path: "{cfg}")",
                     R"(\[TRACE\] JvmLauncher\.cpp:\d+: JVM library: "{root}\\runtime\\bin\\jli\.dll")",
                     R"(\[TRACE\] JliCalls\.cpp:\d+: jli arg\[0\]: \[{exe}\])",
                     R"(\[TRACE\] JliCalls\.cpp:\d+: jli arg\[3\]: \[-Dorvane\.app-path={exe}\])",
                     R"(\[TRACE\] JliCalls\.cpp:\d+: jli arg\[5\]: \[x y\])",
                     // Only after main has returned: JLI_Launch came back.
                     R"(\[TRACE\] app\.cpp:\d+: Exiting app::launch \(entered at app\.cpp:\d+\))"}),

        // System.loadLibrary searches "PATH" too: on the child road the
        // launcher's extension of it is what finds the library in app\.
        // (Without the access option JDK 25 warns about the call.)
        Case("NativeLibraryOnPath",
             withJavaOptions(classPathApp, {nativeAccess, "-Dprobe.native=probe_native"}))
            .prints({"native probe_native answer 42"}),
        // The same library where no "PATH" entry points: not found, so the
        // row above found it through "PATH".
        Case("NativeLibraryOffPath",
             withJavaOptions(classPathApp, {nativeAccess, "-Dprobe.native=probe_elsewhere"}))
            .prints({"native probe_elsewhere not found"}),
    };
}

std::string replaceAll(std::string text, const std::string& from, const std::string& to) {
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
    return text;
}

// The placeholders replaced; as regular expressions when asked.
std::string expand(std::string text, const RuntimeImage& image, const WindowsRuntime& runtime,
                   bool regex = false) {
    const auto value = [regex](const fs::path& path) {
        const std::string text = e2e::utf8(path.wstring());
        return regex ? e2e::regexEscape(text) : text;
    };
    text = replaceAll(text, "{root}", value(image.root()));
    text = replaceAll(text, "{app}", value(image.appDir()));
    text = replaceAll(text, "{exe}", value(image.exe()));
    text = replaceAll(text, "{cfg}", value(image.cfgPath()));
    return replaceAll(text, "{runtime}", value(runtime.dir));
}

std::vector<std::string> patterns(const std::vector<std::string>& texts, const RuntimeImage& image,
                                  const WindowsRuntime& runtime) {
    std::vector<std::string> result;
    for (const std::string& text : texts) {
        result.push_back(expand(text, image, runtime, true));
    }
    return result;
}

// The lines of standard error, each with its CR if it had one.
std::vector<std::string> rawLines(const std::string& text) {
    std::vector<std::string> lines;
    for (std::size_t start = 0; start < text.size();) {
        const std::size_t end = std::min(text.find('\n', start), text.size());
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

::testing::AssertionResult linesMatch(const std::vector<std::string>& lines,
                                      const std::vector<std::string>& patterns) {
    bool same = lines.size() == patterns.size();
    for (std::size_t i = 0; same && i < lines.size(); ++i) {
        same = std::regex_match(lines[i], std::regex(patterns[i]));
    }
    if (same) {
        return ::testing::AssertionSuccess();
    }
    auto failure = ::testing::AssertionFailure() << "expected lines:\n";
    for (const std::string& pattern : patterns) {
        failure << "  " << ::testing::PrintToString(pattern) << "\n";
    }
    failure << "got:\n";
    for (const std::string& line : lines) {
        failure << "  " << ::testing::PrintToString(line) << "\n";
    }
    return failure;
}

class RealRuntime : public ::testing::TestWithParam<std::tuple<WindowsRuntime, Road, Case>> {};

TEST_P(RealRuntime, Launch) {
    const auto& [runtime, road, row] = GetParam();
    RuntimeImage image(row.rootName);
    image.setCfg(expand(row.cfg, image, runtime));
    if (row.runtimeLink) {
        image.linkRuntime(runtime);
    }
    if (row.package) {
        image.setPackage(*row.package);
    }
    for (const auto& [dir, text] : row.userCfgs) {
        const fs::path base = dir == UserDir::local ? image.localAppData() : image.roamingAppData();
        // Where the package would point, also when the image names none.
        testenv::writeFile(base / fs::u8path(row.package.value_or(package)) / image.cfgName(),
                           expand(text, image, runtime));
    }
    for (const auto& [file, text] : row.workDirFiles) {
        testenv::writeFile(image.scratch(file), text);
    }

    const e2e::RunResult result = image.run(road, row.args, row.env);

    EXPECT_EQ(result.exitCode, row.exitCode) << "stdout:\n" << result.out << "stderr:\n" << result.err;
    const std::vector<std::string> out = testenv::splitLines(result.out);
    if (row.received) {
        std::vector<std::string> expected;
        for (const std::string& arg : *row.received) {
            expected.push_back(expand(arg, image, runtime));
        }
        EXPECT_TRUE(jdktest::hasLinesInOrder(out, jdktest::probeArgLines(expected)));
        Props props = row.props;
        props.emplace_back("orvane.app-path", "{exe}");
        // What the application sees as its runtime: the image's own
        // directory (Windows does not resolve the link).
        props.emplace_back("java.home", row.runtimeLink ? "{root}\\runtime" : "{runtime}");
        props.emplace_back("java.version", runtime.version);
        for (const auto& [key, value] : props) {
            const auto text = value ? std::optional(expand(*value, image, runtime)) : std::nullopt;
            EXPECT_TRUE(jdktest::hasLinesInOrder(out, {jdktest::probeProperty(key, text)}));
        }
        EXPECT_TRUE(jdktest::hasLinesInOrder(out, {"module " + row.module}));
        EXPECT_TRUE(jdktest::hasLinesInOrder(out, row.out));
    } else {
        EXPECT_EQ(result.out, "");
    }

    if (!row.trace.empty()) {
        const std::vector<std::string> trace = result.traceLines();
        EXPECT_TRUE(e2e::linesInOrder(trace, patterns(row.trace, image, runtime)));
        // The road is the one the run was made for.
        const bool childStarted = std::any_of(trace.begin(), trace.end(), [](const std::string& line) {
            return line.find("Executor.cpp") != std::string::npos &&
                   line.find(": CreateProcess") != std::string::npos;
        });
        EXPECT_EQ(childStarted, road == Road::childProcess);
    } else {
        EXPECT_TRUE(linesMatch(withoutWineWarnings(rawLines(result.err)),
                               patterns(row.err, image, runtime)));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Runtimes, RealRuntime,
    ::testing::Combine(::testing::ValuesIn(windowsRuntimes()),
                       ::testing::Values(Road::inProcess, Road::childProcess),
                       ::testing::ValuesIn(cases())),
    [](const auto& info) {
        return std::get<2>(info.param).name + "_" + nameOf(std::get<1>(info.param)) + "_" +
               testNameOf(std::get<0>(info.param));
    });

// Without a runtime every table above would be empty and pass unseen.
TEST(WindowsRuntimes, AtLeastOneFound) {
    EXPECT_FALSE(windowsRuntimes().empty())
        << "no runtime with bin/jli.dll for this machine below HALYARD_WINDOWS_RUNTIMES_DIR; "
           "run tools/setup";
}

} // namespace
} // namespace winjdk
