// The launcher against the machine's real Java runtimes: every row of the
// table runs on every installed JDK, with the probe application printing
// what reached it.
#include <gtest/gtest.h>

#include <tuple>

#include "Jdks.h"
#include "JdkImage.h"
#include "ProbeOutput.h"

namespace jdktest {
namespace {

using Props = std::vector<std::pair<std::string, std::optional<std::string>>>;

enum class UserDir { xdg, home };

// One launch: the image, what the launcher gets, and what must come out.
// Texts may hold placeholders for the image's paths: {root}, {app}, {exe},
// {cfg} and the JDK's home {jdk}; command-line arguments are used as given.
struct Case {
    std::string name;
    std::string cfg;
    std::string exeName = "My App";
    bool runtimeLink = true;
    // Started through a symbolic link in another directory, as a package's
    // /usr/bin entry starts it.
    bool throughLink = false;
    std::optional<std::string> package;
    std::optional<std::pair<UserDir, std::string>> userCfg;
    std::vector<std::pair<std::string, std::string>> workDirFiles;
    // Directories of the app directory copied into the working directory.
    std::vector<std::string> workDirCopies;
    std::vector<std::string> args;
    EnvChanges env;

    // The application's arguments; nullopt: the application must not run
    // (nothing on standard output).
    std::optional<std::vector<std::string>> received = std::vector<std::string>{};
    // Beside orvane.app-path, java.home and java.version, which every run
    // checks.
    Props props;
    std::string module = "unnamed";
    int exitCode = 0;
    // Regular expressions for lines of standard error, in order; none: it
    // must stay empty.
    std::vector<std::string> err;

    Case(std::string name, std::string cfg) : name(std::move(name)), cfg(std::move(cfg)) {}
    Case& named(std::string exe) { exeName = std::move(exe); return *this; }
    Case& withoutRuntime() { runtimeLink = false; return *this; }
    Case& startedThroughLink() { throughLink = true; return *this; }
    Case& inPackage(std::string name) { package = std::move(name); return *this; }
    Case& withUserCfg(UserDir dir, std::string text) { userCfg = {{dir, std::move(text)}}; return *this; }
    Case& withWorkDirFile(std::string name, std::string text) {
        workDirFiles.emplace_back(std::move(name), std::move(text));
        return *this;
    }
    Case& withWorkDirCopyOf(std::string appSubdir) {
        workDirCopies.push_back(std::move(appSubdir));
        return *this;
    }
    Case& withArgs(std::vector<std::string> values) { args = std::move(values); return *this; }
    Case& withEnv(std::string name, std::optional<std::string> value) {
        env.emplace_back(std::move(name), std::move(value));
        return *this;
    }
    Case& receives(std::vector<std::string> values) { received = std::move(values); return *this; }
    Case& notRun() { received.reset(); return *this; }
    Case& prop(std::string name, std::optional<std::string> value) {
        props.emplace_back(std::move(name), std::move(value));
        return *this;
    }
    Case& inModule(std::string name) { module = std::move(name); return *this; }
    Case& exits(int code) { exitCode = code; return *this; }
    Case& stderrHas(std::vector<std::string> patterns) { err = std::move(patterns); return *this; }
};

void PrintTo(const Case& row, std::ostream* os) { *os << row.name; }

const std::string classPathApp =
    "[Application]\n"
    "app.mainclass=probe.Main\n"
    "app.classpath=$APPDIR/main\n"
    "app.classpath=$APPDIR/helper.jar\n";
const std::string twoEntries = "{app}/main:{app}/helper.jar";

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

const std::string defaultArgs =
    classPathApp +
    "[ArgOptions]\n"
    "arguments=two words\n"
    "arguments=\n"
    "arguments=$APPDIR/data\n"
    "arguments=\xc3\xa9\xe2\x82\xac\xf0\x9d\x84\x9e\n";

const std::string package = "com.example.probe";

const std::string fffd = "\xef\xbf\xbd";

// Arguments that are no UTF-8 and what java makes of them: one U+FFFD per
// maximal ill-formed subsequence, except that an encoded surrogate (ED A0
// to ED BF and what follows) is one U+FFFD however long it is.
const std::vector<std::pair<std::string, std::string>> notUtf8Table = {
    {"caf\xe9", "caf" + fffd},
    {"\xff\xfe-x", fffd + fffd + "-x"},
    {"\xe2\x82\x41", fffd + "A"},
    {"\xf0\x9f\x98", fffd},
    {"\xf0\x9f\x98x", fffd + "x"},
    {"a\xe2\x82", "a" + fffd},
    {"\xe1\x80\xe2", fffd + fffd},
    {"\xc0\x80", fffd + fffd},
    {"\xe0\x80\x80", fffd + fffd + fffd},
    {"\xf4\x90\x80\x80", fffd + fffd + fffd + fffd},
    {"\xf8\x88\x80\x80\x80", fffd + fffd + fffd + fffd + fffd},
    {"\xed\xa0\x80", fffd},
    {"\xed\xa0\x80\xed\xb0\x80", fffd + fffd},
    {"\xed\xa0\x41", fffd + "A"},
    {"\xed\x9f\xbf", "\xed\x9f\xbf"},
    {"\xc3\xa9\xff", "\xc3\xa9" + fffd},
    {"ok", "ok"},
};

std::vector<std::string> notUtf8Args() {
    std::vector<std::string> args;
    for (const auto& row : notUtf8Table) {
        args.push_back(row.first);
    }
    return args;
}

std::vector<std::string> notUtf8Decoded() {
    std::vector<std::string> texts;
    for (const auto& row : notUtf8Table) {
        texts.push_back(row.second);
    }
    return texts;
}

std::vector<Case> cases() {
    const std::string nonAscii = "\xc3\xa9\xe2\x82\xac\xf0\x9d\x84\x9e";  // é € 𝄞
    const std::vector<std::string> commandLine = {
        "a b", "", nonAscii, "$APPDIR", " lead", "trail ", "-Dprobe.leak=1", "-version",
        "--module-path", "@args.txt"};
    return {
        Case("ClassPathOneEntry",
             "[Application]\napp.mainclass=probe.Main\napp.classpath=$APPDIR/probe-main.jar\n")
            .prop("java.class.path", "{app}/probe-main.jar"),
        Case("ClassPathTwoEntries", classPathApp).prop("java.class.path", twoEntries),
        Case("ModulePathMainModule",
             "[Application]\napp.modulepath=$APPDIR/probe-mod.jar\napp.mainmodule=probe/probe.Main\n")
            .prop("jdk.module.path", "{app}/probe-mod.jar")
            .inModule("probe"),
        // The runtime keeps only the last of several module path options:
        // the lines make one.
        Case("ModulePathTwoLines",
             "[Application]\napp.modulepath=$APPDIR/probe-mod.jar\n"
             "app.modulepath=$APPDIR/more-modules\napp.mainmodule=probe/probe.Main\n")
            .prop("jdk.module.path", "{app}/probe-mod.jar:{app}/more-modules")
            .inModule("probe"),
        // An empty entry is the working directory to the runtime; a main
        // class there must not run in place of the application's.
        Case("EmptyClassPathEntries",
             "[Application]\napp.mainclass=probe.Main\napp.classpath=\n"
             "app.classpath=$APPDIR/helper.jar:\n")
            .withWorkDirCopyOf("main")
            .notRun()
            .exits(1)
            .stderrHas({R"(^Error: Could not find or load main class probe\.Main$)"}),
        Case("EmptyModulePathEntries",
             "[Application]\napp.modulepath=\napp.modulepath=$APPDIR/probe-mod.jar\n"
             "app.modulepath=\napp.mainmodule=probe/probe.Main\n")
            .prop("jdk.module.path", "{app}/probe-mod.jar")
            .inModule("probe"),
        Case("MainJar", "[Application]\napp.mainjar=$APPDIR/probe-main.jar\n")
            .prop("java.class.path", "{app}/probe-main.jar"),
        Case("RuntimeFromCfg", classPathApp + "app.runtime={jdk}\n").withoutRuntime(),
        // The configuration is named after the whole file name.
        Case("NameWithDots", classPathApp).named("probe.v2"),
        Case("NameWithVersion", classPathApp).named("my-app-1.0"),
        // The image is where the launcher's file is, not where the link is.
        Case("StartedThroughLink", classPathApp).startedThroughLink(),

        Case("DefaultArguments", defaultArgs)
            .receives({"two words", "", "{app}/data", nonAscii}),
        // Given on the command line, they replace the defaults as they are:
        // no macro, no JVM option, no argument file.
        Case("CommandLineArguments", defaultArgs)
            .withWorkDirFile("args.txt", "-Dprobe.leak=2\n")
            .withArgs(commandLine)
            .receives(commandLine),
        // Bytes that are no UTF-8 arrive as the runtime itself decodes them
        // when java is given them (ArgumentDecoding checks against java).
        Case("ArgumentNotUtf8", defaultArgs)
            .withArgs(notUtf8Args())
            .receives(notUtf8Decoded()),

        Case("JavaOptions",
             withJavaOptions(classPathApp, {"-Dprobe.opt=two words  here", "-Dprobe.dir=$APPDIR",
                                            "-Dprobe.empty=", "-Xss2m"}))
            .prop("probe.opt", "two words  here")
            .prop("probe.dir", "{app}")
            .prop("probe.empty", ""),
        // An empty option would be taken as the main class.
        Case("EmptyJavaOption", withJavaOptions(classPathApp, {"", "-Dprobe.opt=after"}))
            .prop("probe.opt", "after"),

        Case("UserCfgInXdgConfigHome", from("app"))
            .inPackage(package)
            .withUserCfg(UserDir::xdg, from("xdg"))
            .prop("probe.from", "xdg"),
        Case("UserCfgInHomeWhenXdgEmpty", from("app"))
            .inPackage(package)
            .withUserCfg(UserDir::home, from("home"))
            .withEnv("XDG_CONFIG_HOME", "")
            .prop("probe.from", "home"),
        Case("UserCfgInHomeWhenXdgUnset", from("app"))
            .inPackage(package)
            .withUserCfg(UserDir::home, from("home"))
            .withEnv("XDG_CONFIG_HOME", std::nullopt)
            .prop("probe.from", "home"),
        // A relative value is no XDG base directory.
        Case("UserCfgInHomeWhenXdgRelative", from("app"))
            .inPackage(package)
            .withUserCfg(UserDir::home, from("home"))
            .withWorkDirFile("xdg/" + package + "/My App.cfg", from("relative"))
            .withEnv("XDG_CONFIG_HOME", "xdg")
            .prop("probe.from", "home"),
        Case("UserCfgInHomeIgnoredWhenXdgSet", from("app"))
            .inPackage(package)
            .withUserCfg(UserDir::home, from("home"))
            .prop("probe.from", "app"),
        // Nor is a relative HOME a home: a file under the working directory
        // must not add options.
        Case("UserCfgIgnoredWhenHomeRelative", from("app"))
            .inPackage(package)
            .withWorkDirFile("relative-home/.config/" + package + "/My App.cfg", from("relative"))
            .withEnv("XDG_CONFIG_HOME", std::nullopt)
            .withEnv("HOME", "relative-home")
            .prop("probe.from", "app"),
        Case("UserCfgNeedsPackage", from("app"))
            .withUserCfg(UserDir::xdg, from("xdg"))
            .prop("probe.from", "app"),

        Case("SystemExit", withJavaOptions(classPathApp, {"-Dprobe.end=exit:3"})).exits(3),
        Case("SystemExitLowByte", withJavaOptions(classPathApp, {"-Dprobe.end=exit:300"})).exits(44),
        Case("UncaughtException", withJavaOptions(classPathApp, {"-Dprobe.end=throw"}))
            .exits(1)
            .stderrHas({R"(^Exception in thread "main" java\.lang\.IllegalStateException: probe asked to fail$)",
                        R"(^\s+at probe\.Main\.main\()", "^Failed to launch JVM$"}),
        Case("MissingMainClass",
             "[Application]\napp.mainclass=probe.Absent\napp.classpath=$APPDIR/main\n")
            .notRun()
            .exits(1)
            .stderrHas({R"(^Error: Could not find or load main class probe\.Absent$)",
                        R"(ClassNotFoundException: probe\.Absent)"}),
        Case("BadJvmOption", withJavaOptions(classPathApp, {"-Xprobe-no-such-option"}))
            .notRun()
            .exits(1)
            .stderrHas({R"(^Unrecognized option: -Xprobe-no-such-option$)",
                        R"(Could not create the Java Virtual Machine)"}),

        Case("DebugTrace", classPathApp)
            .withEnv("ORVANE_DEBUG", "true")
            .withArgs({"x y"})
            .receives({"x y"})
            .stderrHas({R"(^\[TRACE\] app\.cpp:\d+: Entering app::launch$)",
                        R"(^\[TRACE\] AppLauncher\.cpp:\d+: Launcher config file path: "{cfg}"$)",
                        R"(^\[TRACE\] JvmLauncher\.cpp:\d+: JVM library: "{root}/runtime/lib/libjli\.so"$)",
                        R"(^\[TRACE\] JliCalls\.cpp:\d+: jli arg\[0\]: \[{exe}\]$)",
                        R"(^\[TRACE\] JliCalls\.cpp:\d+: jli arg\[3\]: \[-Dorvane\.app-path={exe}\]$)",
                        R"(^\[TRACE\] JliCalls\.cpp:\d+: jli arg\[5\]: \[x y\]$)",
                        // Only after main has returned: JLI_Launch came back.
                        R"(^\[TRACE\] app\.cpp:\d+: Exiting app::launch \(entered at app\.cpp:\d+\)$)"}),
    };
}

std::string replaceAll(std::string text, const std::string& from, const std::string& to) {
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
    return text;
}

// The placeholders replaced; as regular expressions when asked.
std::string expand(std::string text, const JdkImage& image, const Jdk& jdk, bool regex = false) {
    const auto value = [regex](const fs::path& path) {
        return regex ? regexEscape(path.string()) : path.string();
    };
    text = replaceAll(text, "{root}", value(image.root()));
    text = replaceAll(text, "{app}", value(image.appDir()));
    text = replaceAll(text, "{exe}", value(image.exe()));
    text = replaceAll(text, "{cfg}", value(image.cfgPath()));
    return replaceAll(text, "{jdk}", value(jdk.home));
}

class RealRuntime : public ::testing::TestWithParam<std::tuple<Jdk, Case>> {};

TEST_P(RealRuntime, Launch) {
    const auto& [jdk, row] = GetParam();
    JdkImage image(row.exeName);
    image.setCfg(expand(row.cfg, image, jdk));
    if (row.runtimeLink) {
        image.linkRuntime(jdk.home);
    }
    if (row.package) {
        image.setPackage(*row.package);
    }
    if (row.userCfg) {
        const fs::path base =
            row.userCfg->first == UserDir::xdg ? image.xdgConfigHome() : image.home() / ".config";
        testenv::writeFile(base / row.package.value_or("") / image.cfgName(),
                           expand(row.userCfg->second, image, jdk));
    }
    for (const auto& [name, text] : row.workDirFiles) {
        testenv::writeFile(image.scratch(name), text);
    }
    for (const std::string& dir : row.workDirCopies) {
        fs::copy(image.appDir() / dir, image.scratch(""), fs::copy_options::recursive);
    }

    fs::path program = image.exe();
    if (row.throughLink) {
        program = image.scratch("bin") / "probe";
        fs::create_directories(program.parent_path());
        fs::create_symlink(image.exe(), program);
    }
    ChildProcess launcher(program, image.runOptions(row.args, row.env));
    const RunResult result = launcher.wait();

    ASSERT_FALSE(result.timedOut) << result.err;
    EXPECT_EQ(result.exitCode, row.exitCode) << "stdout:\n" << result.out << "stderr:\n" << result.err;
    if (row.received) {
        std::vector<std::string> expected;
        for (const std::string& arg : *row.received) {
            expected.push_back(expand(arg, image, jdk));
        }
        const std::vector<std::string> out = result.outLines();
        EXPECT_TRUE(hasLinesInOrder(out, probeArgLines(expected)));
        Props props = row.props;
        props.emplace_back("orvane.app-path", image.exe().string());
        // The runtime reports its real directory, not the image's link.
        props.emplace_back("java.home", jdk.home.string());
        props.emplace_back("java.version", jdk.version);
        for (const auto& [name, value] : props) {
            const auto text = value ? std::optional(expand(*value, image, jdk)) : std::nullopt;
            EXPECT_TRUE(hasLinesInOrder(out, {probeProperty(name, text)}));
        }
        EXPECT_TRUE(hasLinesInOrder(out, {"module " + row.module}));
    } else {
        EXPECT_EQ(result.out, "");
    }
    if (row.err.empty()) {
        EXPECT_EQ(result.err, "");
    } else {
        std::vector<std::string> patterns;
        for (const std::string& pattern : row.err) {
            patterns.push_back(expand(pattern, image, jdk, true));
        }
        EXPECT_TRUE(hasMatchesInOrder(result.errLines(), patterns));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Jdks, RealRuntime, ::testing::Combine(::testing::ValuesIn(installedJdks()), ::testing::ValuesIn(cases())),
    [](const auto& info) {
        return std::get<1>(info.param).name + "_" + testNameOf(std::get<0>(info.param).name);
    });

// The launcher decodes arguments that are no UTF-8 as the runtime's own
// java command does.
class ArgumentDecoding : public ::testing::TestWithParam<Jdk> {};

TEST_P(ArgumentDecoding, SameAsJava) {
    const Jdk& jdk = GetParam();
    JdkImage image;
    image.setCfg(classPathApp);
    image.linkRuntime(jdk.home);
    const std::vector<std::string> args = notUtf8Args();

    std::vector<std::string> javaArgs = {
        "-cp", (image.appDir() / "main").string() + ":" + (image.appDir() / "helper.jar").string(),
        "probe.Main"};
    javaArgs.insert(javaArgs.end(), args.begin(), args.end());
    RunOptions javaOptions = image.runOptions(javaArgs, {});
    javaOptions.outFile = image.scratch("java-stdout");
    javaOptions.errFile = image.scratch("java-stderr");
    ChildProcess java(jdk.home / "bin" / "java", javaOptions);
    const RunResult byJava = java.wait();
    ASSERT_EQ(byJava.exitCode, 0) << byJava.err;

    const RunResult byLauncher = image.run(args);
    ASSERT_EQ(byLauncher.exitCode, 0) << byLauncher.err;

    const auto argLines = [](const RunResult& result) {
        std::vector<std::string> lines;
        for (const std::string& line : result.outLines()) {
            if (line.rfind("arg", 0) == 0) {
                lines.push_back(line);
            }
        }
        return lines;
    };
    EXPECT_EQ(argLines(byLauncher), argLines(byJava));
    EXPECT_TRUE(hasLinesInOrder(byJava.outLines(), probeArgLines(notUtf8Decoded())));
}

INSTANTIATE_TEST_SUITE_P(Jdks, ArgumentDecoding, ::testing::ValuesIn(installedJdks()),
                         [](const auto& info) { return testNameOf(info.param.name); });

// Without a JDK every table above would be empty and pass unseen.
TEST(Jdks, AtLeastOneInstalled) {
    EXPECT_FALSE(installedJdks().empty()) << "no /usr/lib/jvm/*/lib/libjli.so; run tools/setup";
}

} // namespace
} // namespace jdktest
