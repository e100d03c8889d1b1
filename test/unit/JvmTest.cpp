#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "CfgFile.h"
#include "Errors.h"
#include "JvmLauncher.h"
#include "LogRecorder.h"
#include "PlatformSyntax.h"
#include "StringByteSource.h"
#include "SysInfo.h"
#include "TestEnvironment.h"

namespace {

using testenv::ScopedVar;

CfgFile parseCfg(const std::string& text) {
    StringByteSource in(text);
    return CfgFile::parse(in, L"test.cfg");
}

std::string utf8(const NativeString& text) {
    return tstrings::toUtf8(text);
}

NativeStringArray argsAfterExe(const Jvm& jvm) {
    const NativeStringArray& args = jvm.getLaunchArgs();
    EXPECT_FALSE(args.empty());
    EXPECT_EQ(args.front(), L"exe");
    return NativeStringArray(args.begin() + 1, args.end());
}

// A scratch directory with a splash image file and a subdirectory.
class SplashFiles {
public:
    SplashFiles() {
        testenv::writeFile(dir / "splash.png", "png");
        std::filesystem::create_directories(dir / "images");
    }
    NativeString file() const { return (dir / "splash.png").wstring(); }
    NativeString directory() const { return (dir / "images").wstring(); }
    NativeString missing() const { return (dir / "missing.png").wstring(); }

private:
    testenv::TempDir dir;
};

Jvm jvmFrom(const CfgFile& cfg) {
    Jvm jvm;
    jvm.appendArg(L"exe");
    jvm.initFromConfigFile(cfg);
    return jvm;
}

TEST(JvmInitFromConfigFileTest, ArgumentsComeInTheirFixedOrder) {
    const SplashFiles splash;
    const NativeString appPath = L"-Dorvane.app-path=" + SysInfo::getProcessModulePath();
    const struct {
        const char* name;
        std::string cfg;
        NativeStringArray expected;
    } cases[] = {
        {"empty configuration", "", {appPath}},
        // The runtime keeps only the last of several module path options.
        {"module path values joined into one option",
         "[Application]\napp.modulepath=m1\napp.modulepath=m2\n",
         {L"--module-path", inPlatformSyntax(L"m1;m2"), appPath}},
        {"one module path value as it is",
         inPlatformSyntax("[Application]\napp.modulepath=m1;m2\n"),
         {L"--module-path", inPlatformSyntax(L"m1;m2"), appPath}},
        {"class path values joined",
         "[Application]\napp.classpath=a\napp.classpath=b\napp.classpath=c\n",
         {L"-classpath", inPlatformSyntax(L"a;b;c"), appPath}},
        // An empty entry would be the working directory to the runtime.
        {"empty path entries left out",
         inPlatformSyntax("[Application]\napp.classpath=\napp.classpath=a;\napp.classpath=\n"
                          "app.modulepath=;m\napp.modulepath=\n"),
         {L"--module-path", L"m", L"-classpath", L"a", appPath}},
        {"no path option when nothing is left",
         inPlatformSyntax("[Application]\napp.classpath=\napp.modulepath=;\n"), {appPath}},
        // An empty option would be the runtime's main class.
        {"empty java options left out",
         "[JavaOptions]\njava-options=\njava-options=-Da=b\njava-options=\n",
         {L"-Da=b", appPath}},
        {"empty application arguments kept",
         "[ArgOptions]\narguments=\narguments=x\narguments=\n", {appPath, L"", L"x", L""}},
        {"last splash value wins",
         "[Application]\napp.splash=" + utf8(splash.missing()) +
             "\napp.splash=" + utf8(splash.file()) + "\n",
         {L"-splash:" + splash.file(), appPath}},
        {"splash directory counts as present",
         "[Application]\napp.splash=" + utf8(splash.directory()) + "\n",
         {L"-splash:" + splash.directory(), appPath}},
        {"missing splash file dropped",
         "[Application]\napp.splash=" + utf8(splash.missing()) + "\n", {appPath}},
        {"java options stay whole, in order",
         "[JavaOptions]\njava-options=-Xmx1g -Dx=y\njava-options=-Da=b\n",
         {L"-Xmx1g -Dx=y", L"-Da=b", appPath}},
        {"last main module after the app path",
         "[Application]\napp.mainmodule=a/b.A\napp.mainmodule=m/c.M\n",
         {appPath, L"-m", L"m/c.M"}},
        {"main class before the jar",
         "[Application]\napp.mainjar=app.jar\napp.mainclass=com.Main\n",
         {appPath, L"com.Main", L"-jar", L"app.jar"}},
        {"application arguments last",
         "[ArgOptions]\narguments=x\narguments=y z\n", {appPath, L"x", L"y z"}},
        {"empty ArgOptions section", "[ArgOptions]\n", {appPath}},
        {"keys outside their sections and unread keys add nothing",
         "[AppCDSJavaOptions]\njava-options=-Xcds\n"
         "[Application]\napp.runtime=rt\napp.version=1\napp.memory=2\n"
         "java-options=-Xapp\narguments=app-arg\n"
         "[JavaOptions]\napp.mainclass=NotMain\narguments=jo-arg\n",
         {appPath}},
        {"everything",
         "[ArgOptions]\narguments=--flag\n"
         "[JavaOptions]\njava-options=-Dk=v\n"
         "[Application]\napp.mainjar=main.jar\napp.mainclass=Main\n"
         "app.mainmodule=mod/Main\napp.splash=" + utf8(splash.file()) + "\n"
         "app.classpath=c1\napp.modulepath=mp\n",
         {L"--module-path", L"mp", L"-classpath", L"c1", L"-splash:" + splash.file(),
          L"-Dk=v", appPath, L"-m", L"mod/Main", L"Main", L"-jar", L"main.jar",
          L"--flag"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(argsAfterExe(jvmFrom(parseCfg(c.cfg))), c.expected);
    }
}

TEST(JvmInitFromConfigFileTest, MissingSplashFileIsOneWarning) {
    const SplashFiles splash;
    const CfgFile cfg = parseCfg("[Application]\napp.splash=" + utf8(splash.missing()) + "\n");

    LogRecorder log;
    jvmFrom(cfg);
    EXPECT_EQ(log.messages(LogLevel::WARNING),
              std::vector<NativeString>{L"Splash property ignored. File \"" +
                                        splash.missing() + L"\" not found"});
}

TEST(JvmHasSplashArgTest, OnlyJvmOptionsCount) {
    const SplashFiles splash;
    const struct {
        const char* name;
        std::string cfg;
        bool expected;
    } cases[] = {
        {"no splash anywhere", "[Application]\napp.mainclass=Main\n", false},
        {"splash from app.splash",
         "[Application]\napp.splash=" + utf8(splash.file()) + "\napp.mainclass=Main\n", true},
        {"splash among java-options",
         "[JavaOptions]\njava-options=-splash:img.png\n[Application]\napp.mainclass=Main\n",
         true},
        {"bare prefix among java-options", "[JavaOptions]\njava-options=-splash:\n", true},
        {"prefix in another letter case", "[JavaOptions]\njava-options=-Splash:img.png\n",
         false},
        {"splash text among the application arguments",
         "[Application]\napp.mainclass=Main\n[ArgOptions]\narguments=-splash:off\n", false},
        {"splash text as the main class", "[Application]\napp.mainclass=-splash:x\n", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(jvmFrom(parseCfg(c.cfg)).hasSplashArg(), c.expected);
    }
}

TEST(JvmHasSplashArgTest, CommandLineArgumentsDoNotCount) {
    CfgFile cfg = parseCfg("[Application]\napp.mainjar=app.jar\n");
    cfg.replaceValues(CfgFile::SectionKey::ArgOptions, CfgFile::PropertyKey::arguments,
                      {L"-splash:off"});
    const Jvm jvm = jvmFrom(cfg);
    EXPECT_EQ(jvm.getLaunchArgs().back(), L"-splash:off");
    EXPECT_FALSE(jvm.hasSplashArg());
}

TEST(JvmHasSplashArgTest, WithoutConfigurationEveryArgumentCounts) {
    Jvm jvm;
    jvm.appendArg(L"exe");
    EXPECT_FALSE(jvm.hasSplashArg());
    jvm.appendArg(L"-splash:x");
    EXPECT_TRUE(jvm.hasSplashArg());
}

TEST(JvmTest, ConstructionAndDestructionAreTraced) {
    LogRecorder log;
    auto jvm = std::make_unique<Jvm>();
    const NativeString address =
        (tstrings::Builder() << static_cast<const void*>(jvm.get())).str();
    jvm.reset();

    ASSERT_EQ(log.records.size(), 2u);
    EXPECT_EQ(log.records[0].message, L"Jvm(" + address + L")::Jvm()");
    EXPECT_EQ(log.records[0].function, L"Jvm::Jvm");
    EXPECT_EQ(log.records[1].message, L"Jvm(" + address + L")::~Jvm()");
    EXPECT_EQ(log.records[1].function, L"Jvm::~Jvm");
}

TEST(JvmApplyEnvironmentTest, SetsTheVariablesInOrder) {
    const ScopedVar a(L"OV_JVM_A", std::nullopt);
    const ScopedVar b(L"OV_JVM_B", L"old");
    Jvm jvm;
    jvm.addEnvironmentVariable(L"OV_JVM_A", L"first")
        .addEnvironmentVariable(L"OV_JVM_B", L"")
        .addEnvironmentVariable(L"OV_JVM_A", L"second");
    jvm.applyEnvironment();
    EXPECT_EQ(testenv::getVar(L"OV_JVM_A"), std::optional<std::wstring>(L"second"));
    EXPECT_EQ(testenv::getVar(L"OV_JVM_B"), std::optional<std::wstring>(L""));
}

TEST(JvmApplyEnvironmentTest, StopsAtTheFirstRefusedVariable) {
    const ScopedVar a(L"OV_JVM_C", std::nullopt);
    const ScopedVar b(L"OV_JVM_D", std::nullopt);
    Jvm jvm;
    jvm.addEnvironmentVariable(L"OV_JVM_C", L"1")
        .addEnvironmentVariable(L"A=B", L"2")
        .addEnvironmentVariable(L"OV_JVM_D", L"3");
    EXPECT_THROW(jvm.applyEnvironment(), std::runtime_error);
    EXPECT_EQ(testenv::getVar(L"OV_JVM_C"), std::optional<std::wstring>(L"1"));
    EXPECT_EQ(testenv::getVar(L"OV_JVM_D"), std::nullopt);
}

// A table whose records can never be built; the handle is still closed.
void closeForReal(LaunchDataHandle h) { jvmLauncherGetAPI()->closeHandle(h); }
int noSize(LaunchDataHandle) { return -1; }
JvmlLauncherData* noRecord(LaunchDataHandle, void*, int) { return nullptr; }
const LaunchDataApi failingApi = {closeForReal, noSize, noRecord};

TEST(JvmLaunchTest, NoRecordMeansNoRuntimeCall) {
    const ScopedVar variable(L"OV_JVM_E", std::nullopt);
    Jvm jvm;
    // The library would fail to load; the missing record must be reported
    // before that.
    jvm.setLibraryPath(L"no-such-dir/no-such-jli.dll");
    jvm.appendArg(L"exe");
    jvm.addEnvironmentVariable(L"OV_JVM_E", L"1");
    try {
        jvm.launch(failingApi);
        ADD_FAILURE() << "launch returned";
    } catch (const OvErrorBase& e) {
        EXPECT_STREQ(e.plainMessage(), "Failed to build the JvmlLauncherData record");
    }
    EXPECT_EQ(testenv::getVar(L"OV_JVM_E"), std::nullopt);
}

} // namespace
