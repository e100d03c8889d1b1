// The application launcher against a real image directory. Paths are built
// the way the launcher builds them (FileUtils::joinPath) and the files are
// created at exactly those texts; cases written in Windows syntax are turned
// into the syntax of the platform under test (PlatformSyntax.h).
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "AppLauncher.h"
#include "Errors.h"
#include "JvmLauncher.h"
#include "LogRecorder.h"
#include "PathSyntax.h"
#include "Paths.h"
#include "PlatformSyntax.h"
#include "RuntimeFiles.h"
#include "SysInfo.h"
#include "TestEnvironment.h"

namespace {

using FileUtils::joinPath;
using testenv::ScopedVar;

// The launcher learns this name through setPathVarName, so the tests set and clear a variable of
// their own and leave the library search path of the test process alone.
const NativeString pathVar = L"OV_TEST_LIBPATH";

// One byte is enough where a test needs the file merely to exist; configurations pass their text.
// Callers rely on the parent directories being made along the way: no test creates app, runtime or
// bin before writing into them. Writing to the same path again replaces the old text, which the
// tests with several configurations depend on.
void createFile(const NativeString& path, const std::string& content = "x") {
    testenv::writeFile(std::filesystem::path(path), content);
}

// Makes missing parents too, and an existing directory is no error.
void createDir(const NativeString& path) {
    std::filesystem::create_directories(std::filesystem::path(path));
}

// Turns the outcome of a call into a text to compare. An exception that is not an OvErrorBase
// passes through and fails the test, so a wrong error type is not mistaken for a wrong message.
std::string plainMessageOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const OvErrorBase& e) {
        return e.plainMessage();
    }
    // A marker no launcher message equals: a test that expects an error shows it in its failure
    // output, and AnyOfTheThreeMainKeysIsEnough compares against it to prove success.
    return "<no error>";
}

// Order and repeats are kept, so comparing the result with a list checks how often and in which
// sequence the messages came, not just that they came.
std::vector<NativeString> withPrefix(const std::vector<NativeString>& messages,
                                     const NativeString& prefix) {
    std::vector<NativeString> result;
    std::copy_if(messages.begin(), messages.end(), std::back_inserter(result),
                 [&](const NativeString& m) { return tstrings::startsWith(m, prefix); });
    return result;
}

// The launcher's file name on the platform under test.
const NativeString launcherFileName =
    PathSyntax::executableNameHasExtension ? L"halyard.exe" : L"halyard";

// An application image: <root>\halyard.exe (no extension where executables
// have none), <root>\app, <root>\runtime.
class AppLauncherImageTest : public ::testing::Test {
protected:
    // Computes paths and creates nothing under root; each test writes the files its case needs.
    // The initialisers build on one another (temp, root, appDir, cfgPath), and members are
    // initialised in the order of their declaration, so that order has to stay as it is below.
    AppLauncherImageTest()
        : root((temp / "img").wstring()),
          exe(joinPath(root, launcherFileName)),
          appDir(joinPath(root, L"app")),
          runtimeDir(joinPath(root, L"runtime")),
          cfgPath(joinPath(appDir, L"halyard.cfg")),
          defaultJli(joinPath(runtimeDir, L"bin\\jli.dll")) {}

    // A fresh launcher for each call, with one library candidate and no lookup directory; tests
    // add more to their own copy. Without commandArgs the arguments from the configuration file
    // apply, with them they are replaced.
    AppLauncher launcher(const NativeStringArray& commandArgs = {}) const {
        AppLauncher result(exe, commandArgs);
        result.setImageRootDir(root)
            .addJvmLibCandidate(L"bin\\jli.dll")
            .setAppDir(appDir)
            .setPathVarName(pathVar)
            .setDefaultRuntimeDir(runtimeDir);
        return result;
    }

    // Declared first because root is derived from it, and therefore destroyed last, after onPath
    // has gone.
    testenv::TempDir temp;
    const NativeString root;
    const NativeString exe;
    const NativeString appDir;
    const NativeString runtimeDir;
    const NativeString cfgPath;
    const NativeString defaultJli;
    // The application directory is on the search variable unless a test
    // says otherwise.
    ScopedVar onPath{pathVar, appDir};
};

// Named after the program: the launcher's file name without the extension
// where executables have one (Windows), the whole file name elsewhere.
TEST(AppLauncherCfgFileNameTest, NamedAfterTheProgram) {
    // Each row carries both results, so one table serves both kinds of platform. Cutting an
    // extension from "my-app-1.0" leaves "my-app-1", hence my-app-1.cfg; the whole name gives
    // my-app-1.0.cfg. In "C:\img.d\launcher" the last dot belongs to the directory, so it must not
    // be taken for the start of an extension.
    const struct {
        NativeString executable;
        NativeString withExtension;
        NativeString wholeName;
    } cases[] = {
        {L"C:\\img\\halyard.exe", L"halyard.cfg", L"halyard.exe.cfg"},
        {L"C:\\img\\my.app.exe", L"my.app.cfg", L"my.app.exe.cfg"},
        {L"C:\\img\\my-app-1.0", L"my-app-1.cfg", L"my-app-1.0.cfg"},
        {L"C:\\img\\launcher", L"launcher.cfg", L"launcher.cfg"},
        {L"C:\\img.d\\launcher", L"launcher.cfg", L"launcher.cfg"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(tstrings::toUtf8(c.executable));
        // Nothing has to exist at these paths: the name comes from the text of the executable's
        // path and is joined to the application directory.
        AppLauncher launcher(inPlatformSyntax(c.executable), {});
        launcher.setAppDir(inPlatformSyntax(L"C:\\img\\app"));
        LogRecorder log;
        EXPECT_EQ(launcher.getCfgFilePath(),
                  joinPath(inPlatformSyntax(L"C:\\img\\app"),
                           PathSyntax::executableNameHasExtension ? c.withExtension
                                                                  : c.wholeName));
        // No lookup directory was added, so there is nothing to check and the application
        // directory's path is returned without a test for the file.
        EXPECT_TRUE(withPrefix(log.messages(LogLevel::TRACE), L"Check [").empty());
    }
}

// The first directory lacks the file while the second and third both have it. The result alone
// shows that the second wins; the list of exactly two messages shows that the search stopped there
// and the third was not looked at.
TEST_F(AppLauncherImageTest, FirstLookupDirectoryHoldingTheFileWins) {
    const NativeString first = joinPath(root, L"first");
    const NativeString second = joinPath(root, L"second");
    const NativeString third = joinPath(root, L"third");
    createFile(joinPath(second, L"halyard.cfg"));
    createFile(joinPath(third, L"halyard.cfg"));

    AppLauncher l = launcher();
    l.addCfgLookupDir(first).addCfgLookupDir(second).addCfgLookupDir(third);

    LogRecorder log;
    EXPECT_EQ(l.getCfgFilePath(), joinPath(second, L"halyard.cfg"));
    // The messages are compared letter for letter, so this list and the launcher's trace text have
    // to change together.
    EXPECT_EQ(withPrefix(log.messages(LogLevel::TRACE), L"Check ["),
              (std::vector<NativeString>{
                  L"Check [" + joinPath(first, L"halyard.cfg") + L"] file exit",
                  L"Check [" + joinPath(second, L"halyard.cfg") + L"] file exit"}));
}

// Neither the lookup directory nor the application directory holds the file. The path is still
// returned, and its absence comes to light when createJvmLauncher opens it.
TEST_F(AppLauncherImageTest, NoLookupHitFallsBackToTheAppDirUntested) {
    AppLauncher l = launcher();
    l.addCfgLookupDir(joinPath(root, L"nowhere"));
    EXPECT_EQ(l.getCfgFilePath(), cfgPath);
    EXPECT_FALSE(FileUtils::pathExists(cfgPath));

    const std::string message = plainMessageOf([&] { l.createJvmLauncher(); });
    // rfind with position 0 can match at the very start or not at all, which makes it a "starts
    // with" test. What follows "file: " is left open.
    EXPECT_EQ(message.rfind("Error opening \"" + tstrings::toUtf8(cfgPath) + "\" file: ", 0),
              0u)
        << message;
}

// The lookup accepts whatever exists under the name, a directory included. It then commits to that
// hit: the error names it, and the application directory is not tried as a second choice.
TEST_F(AppLauncherImageTest, DirectoryNamedLikeTheFileIsAHitThatFailsToLoad) {
    const NativeString lookup = joinPath(root, L"user");
    const NativeString hit = joinPath(lookup, L"halyard.cfg");
    createDir(hit);
    // A complete configuration in the fallback place. Had the launcher passed over the directory,
    // it would have got further than opening the file, and the message would differ.
    createFile(cfgPath, "[Application]\napp.mainclass=Main\n");

    AppLauncher l = launcher();
    l.addCfgLookupDir(lookup);
    EXPECT_EQ(l.getCfgFilePath(), hit);
    const std::string message = plainMessageOf([&] { l.createJvmLauncher(); });
    EXPECT_EQ(message.rfind("Error opening \"" + tstrings::toUtf8(hit) + "\" file: ", 0), 0u)
        << message;
}

TEST(AppLauncherPathVarTest, EntriesAreComparedWholeIgnoringOnlyLetterCase) {
    const NativeString appDir = inPlatformSyntax(L"C:\\Img\\App");
    // An absent value means the variable is not set at all, which is a different case from set but
    // empty. In "C:\x;C:\IMG\APP;D:\y" the second of three entries matches apart from letter case;
    // in ";;C:\Img\App;" the empty entries are passed over. Nothing is trimmed, unquoted or
    // normalised, so a trailing backslash, quotes or a leading blank each make a different entry.
    const struct {
        const char* name;
        std::optional<std::wstring> value;
        bool expected;
    } cases[] = {
        {"unset", std::nullopt, false},
        {"empty", L"", false},
        {"exact", L"C:\\Img\\App", true},
        {"other letter case", L"c:\\IMG\\app", true},
        {"among others", L"C:\\x;C:\\IMG\\APP;D:\\y", true},
        {"after empty entries", L";;C:\\Img\\App;", true},
        {"trailing backslash", L"C:\\Img\\App\\", false},
        {"quoted", L"\"C:\\Img\\App\"", false},
        {"leading blank", L" C:\\Img\\App", false},
        {"longer name", L"C:\\Img\\Apps", false},
        {"only a parent", L"C:\\Img", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The first branch is spelled out as an optional because a plain string and std::nullopt
        // have no common type for the conditional operator. The variable lives for one row, so no
        // row sees the value of another.
        const ScopedVar var(pathVar, c.value ? std::optional<std::wstring>(inPlatformSyntax(*c.value))
                                             : std::nullopt);
        AppLauncher launcher(inPlatformSyntax(L"C:\\Img\\halyard.exe"), {});
        launcher.setAppDir(appDir).setPathVarName(pathVar);
        EXPECT_EQ(launcher.isAppDirInPathVar(), c.expected);
    }
}

// The executable lies directly in root, so $BINDIR and $ROOTDIR both become root here, while
// $APPDIR becomes appDir. Repeated app.classpath lines are joined into one list in file order, and
// repeated arguments lines become separate arguments.
TEST_F(AppLauncherImageTest, CreatesTheJvmFromTheSubstitutedConfiguration) {
    createFile(defaultJli);
    createFile(cfgPath, inPlatformSyntax("[Application]\n"
                                         "app.classpath=$BINDIR\\lib.jar\n"
                                         "app.classpath=$ROOTDIR\\x.jar\n"
                                         "app.mainjar=$APPDIR\\main.jar\n"
                                         "[ArgOptions]\n"
                                         "arguments=$APPDIR\n"
                                         "arguments=two\n"));

    LogRecorder log;
    // The launcher is a temporary that ends with this statement, so the Jvm must hold by itself
    // whatever the checks below read.
    const std::unique_ptr<Jvm> jvm = launcher().createJvmLauncher();

    EXPECT_EQ(jvm->getLibraryPath(), defaultJli);
    // onPath already lists the application directory, so there is no change to the search variable
    // to record.
    EXPECT_TRUE(jvm->getEnvNames().empty());
    // The order matters: the java launcher hands everything after the jar to the application, so
    // the class path and the property have to stand before "-jar". The first element is the
    // program itself, as in an argument vector.
    EXPECT_EQ(jvm->getLaunchArgs(),
              (NativeStringArray{exe, L"-classpath",
                                 joinPath(root, L"lib.jar") + listSeparator + joinPath(root, L"x.jar"),
                                 L"-Dorvane.app-path=" + SysInfo::getProcessModulePath(),
                                 L"-jar", joinPath(appDir, L"main.jar"), appDir, L"two"}));
    const std::vector<NativeString> traces = log.messages(LogLevel::TRACE);
    // Searched for one by one, since other trace messages may come before or between these two.
    EXPECT_NE(std::find(traces.begin(), traces.end(),
                        L"Launcher config file path: \"" + cfgPath + L"\""),
              traces.end());
    EXPECT_NE(std::find(traces.begin(), traces.end(),
                        L"Property \"app.runtime\" not found in \"Application\" section of "
                        L"launcher config file. Using Java runtime from \"" +
                            runtimeDir + L"\" directory"),
              traces.end());
}

// "$APPDIR" on the command line stays as typed, whereas the same text under [ArgOptions] would be
// substituted. The splash option comes after the main class, so it belongs to the application and
// must not count as the runtime's own.
TEST_F(AppLauncherImageTest, CommandLineArgumentsReplaceTheConfiguredOnesAsTheyAre) {
    createFile(defaultJli);
    createFile(cfgPath,
               "[Application]\napp.mainclass=Main\n"
               "[ArgOptions]\narguments=configured\n");
    const std::unique_ptr<Jvm> jvm =
        launcher({L"$APPDIR", L"b c", L"-splash:off"}).createJvmLauncher();
    const NativeStringArray& args = jvm->getLaunchArgs();
    // Has to stop the test here: with fewer than four elements, end() - 4 would point before the
    // beginning.
    ASSERT_GE(args.size(), 4u);
    EXPECT_EQ(NativeStringArray(args.end() - 4, args.end()),
              (NativeStringArray{L"Main", L"$APPDIR", L"b c", L"-splash:off"}));
    EXPECT_FALSE(jvm->hasSplashArg());
}

TEST_F(AppLauncherImageTest, AppDirMissingFromTheSearchVariableIsRecordedNotApplied) {
    createFile(defaultJli);
    createFile(cfgPath, "[Application]\napp.mainclass=Main\n");
    // The application directory is appended behind the existing entries. For an unset variable the
    // recorded value still begins with the separator, so its first entry is empty.
    const struct {
        const char* name;
        std::optional<std::wstring> value;
        NativeString recorded;
    } cases[] = {
        {"set", inPlatformSyntax(L"C:\\x;C:\\y"), inPlatformSyntax(L"C:\\x;C:\\y;") + appDir},
        {"unset", std::nullopt, listSeparator + appDir},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Overrides the fixture's onPath for this row, which would otherwise leave nothing to
        // record.
        const ScopedVar var(pathVar, c.value);
        const std::unique_ptr<Jvm> jvm = launcher().createJvmLauncher();
        EXPECT_EQ(jvm->getEnvNames(), NativeStringArray{pathVar});
        EXPECT_EQ(jvm->getEnvValues(), NativeStringArray{c.recorded});
        // Creating the Jvm must not touch the process's own variable. An unset one has to stay
        // unset, not turn into an empty one.
        EXPECT_EQ(testenv::getVar(pathVar), c.value);
    }
}

// rt1 and rt2 both hold a library, so taking rt2 proves that the last value counts. Nothing is
// created for rt3, while the default runtime is usable; the error naming rt3 proves that a
// configured directory is not replaced by the default.
TEST_F(AppLauncherImageTest, ConfiguredRuntimeIsTheLastValueWithoutFallback) {
    const NativeString wrong = joinPath(root, L"rt1");
    const NativeString chosen = joinPath(root, L"rt2");
    const NativeString empty = joinPath(root, L"rt3");
    createFile(joinPath(wrong, L"bin\\jli.dll"));
    createFile(joinPath(chosen, L"bin\\jli.dll"));
    createFile(defaultJli);

    // The paths are already in the platform's syntax, so they go into the file as UTF-8 without a
    // further conversion.
    createFile(cfgPath, "[Application]\napp.mainclass=Main\napp.runtime=" + tstrings::toUtf8(wrong) +
                            "\napp.runtime=" + tstrings::toUtf8(chosen) + "\n");
    EXPECT_EQ(launcher().createJvmLauncher()->getLibraryPath(),
              joinPath(chosen, L"bin\\jli.dll"));

    createFile(cfgPath,
               "[Application]\napp.mainclass=Main\napp.runtime=" + tstrings::toUtf8(empty) + "\n");
    EXPECT_EQ(plainMessageOf([&] { launcher().createJvmLauncher(); }),
              "Failed to find JVM in \"" + tstrings::toUtf8(empty) + "\" directory.");
}

TEST_F(AppLauncherImageTest, RuntimeKeyOutsideApplicationIsIgnored) {
    createFile(defaultJli);
    // The stray key names a directory that does not exist: if it were honoured, the launch would
    // fail instead of finding defaultJli.
    createFile(cfgPath, "[Application]\napp.mainclass=Main\n[JavaOptions]\napp.runtime=" +
                            tstrings::toUtf8(joinPath(root, L"elsewhere")) + "\n");
    LogRecorder log;
    EXPECT_EQ(launcher().createJvmLauncher()->getLibraryPath(), defaultJli);
    EXPECT_EQ(withPrefix(log.messages(LogLevel::TRACE), L"Property \"app.runtime\""),
              std::vector<NativeString>{
                  L"Property \"app.runtime\" not found in \"Application\" section of "
                  L"launcher config file. Using Java runtime from \"" +
                  runtimeDir + L"\" directory"});
}

// Said in the launcher's words before the runtime is looked for; the
// runtime itself would print its whole usage text.
TEST_F(AppLauncherImageTest, NothingToRunIsAnErrorBeforeTheRuntimeSearch) {
    // No row has a runtime library, so a launcher that searched for it first would report "Failed
    // to find JVM" instead. An empty value counts as no value, and the last one decides:
    // "app.mainjar=a.jar" followed by "app.mainjar=" leaves no main jar.
    const struct {
        const char* name;
        std::string cfg;
    } cases[] = {
        {"empty file", ""},
        {"class path only", "[Application]\napp.classpath=a.jar\n"},
        {"empty values", "[Application]\napp.mainclass=\napp.mainjar=\napp.mainmodule=\n"},
        {"last value empty", "[Application]\napp.mainjar=a.jar\napp.mainjar=\n"},
        {"outside Application", "[JavaOptions]\napp.mainclass=Main\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        createFile(cfgPath, c.cfg);
        EXPECT_EQ(plainMessageOf([&] { launcher().createJvmLauncher(); }),
                  "No main class, main jar or main module in \"" + tstrings::toUtf8(cfgPath) +
                      "\" file");
    }
}

TEST_F(AppLauncherImageTest, AnyOfTheThreeMainKeysIsEnough) {
    createFile(defaultJli);
    for (const char* key : {"app.mainclass", "app.mainjar", "app.mainmodule"}) {
        SCOPED_TRACE(key);
        // "x" names nothing real; creating the Jvm asks for a value and does not check what it
        // refers to.
        createFile(cfgPath, std::string("[Application]\n") + key + "=x\n");
        EXPECT_EQ(plainMessageOf([&] { launcher().createJvmLauncher(); }), "<no error>");
    }
}

// With no app.runtime key the message names the default directory, so the user sees where the
// search took place.
TEST_F(AppLauncherImageTest, MissingDefaultRuntimeNamesItsDirectory) {
    createFile(cfgPath, "[Application]\napp.mainclass=Main\n");
    EXPECT_EQ(plainMessageOf([&] { launcher().createJvmLauncher(); }),
              "Failed to find JVM in \"" + tstrings::toUtf8(runtimeDir) + "\" directory.");
}

// With the library under lib alone, the first candidate misses and the second is taken. Once bin
// has one too, the same launcher object returns that, so the search runs anew on each call and
// nothing is remembered from the last.
TEST_F(AppLauncherImageTest, LibraryCandidatesAreTriedInOrder) {
    createFile(joinPath(runtimeDir, L"lib\\jli.dll"));
    createFile(cfgPath, "[Application]\napp.mainclass=Main\n");
    AppLauncher l = launcher();
    l.addJvmLibCandidate(L"lib\\jli.dll");
    EXPECT_EQ(l.createJvmLauncher()->getLibraryPath(), joinPath(runtimeDir, L"lib\\jli.dll"));

    createFile(defaultJli);
    EXPECT_EQ(l.createJvmLauncher()->getLibraryPath(), defaultJli);
}

// Only the exact value "auto" asks for a class-data archive; the runtime,
// the class path and the cache would allow one in every row.
TEST_F(AppLauncherImageTest, OnlyCdsAutoAsksForAnArchive) {
    // Sets up what an archive needs: a release that supports one, the VM library, the default
    // archive and a jar that exists. A row that gets none can then owe it to its app.cds line
    // alone.
    createFile(defaultJli);
    createFile(joinPath(runtimeDir, RuntimeFiles::releaseFile()), "JAVA_VERSION=\"17.0.15\"\n");
    createFile(joinPath(runtimeDir, RuntimeFiles::vmLibrary()));
    createFile(joinPath(runtimeDir, RuntimeFiles::defaultArchive()));
    createFile(joinPath(appDir, L"main.jar"));
    const NativeString cache = (temp / "cache").wstring();
    // Both names point into the temporary directory, so whichever of them the launcher reads, the
    // archive files stay out of the user's own cache.
    const ScopedVar xdg{L"XDG_CACHE_HOME", cache};
    const ScopedVar local{L"LOCALAPPDATA", cache};
    // The value is taken as it stands, so "AUTO" and " auto" do not count. Where the key repeats,
    // the last line decides: off then auto asks for an archive, auto then off does not.
    const struct {
        const char* line;
        bool asks;
    } rows[] = {
        {"app.cds=auto\n", true},
        {"app.cds=off\napp.cds=auto\n", true},
        {"app.cds=off\n", false},
        {"app.cds=AUTO\n", false},
        {"app.cds= auto\n", false},
        {"app.cds=\n", false},
        {"", false},
        {"app.cds=auto\napp.cds=off\n", false},
    };
    for (const auto& row : rows) {
        createFile(cfgPath, inPlatformSyntax(std::string("[Application]\n"
                                                         "app.classpath=$APPDIR\\main.jar\n"
                                                         "app.mainclass=Main\n") +
                                             row.line));
        const std::unique_ptr<Jvm> jvm = launcher().createJvmLauncher();
        EXPECT_EQ(jvm->getClassDataArchive().has_value(), row.asks) << row.line;
    }
}

} // namespace
