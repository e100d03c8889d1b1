// Class-data archives ("app.cds=auto") with the real Windows runtimes under
// Wine: 17 and 21 (trimmed, without a default archive: a static archive from
// the recorded class list) and 25 (the AOT cache). Every run prints and ends
// as plain java.exe with the same class path and arguments does.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "AppImage.h"
#include "ProgramRun.h"
#include "WineVmWarnings.h"

namespace e2e {
namespace {

// Turns the slashes of the build's path into backslashes, as the path goes into the launcher's
// configuration.
fs::path windowsRuntime(const std::wstring& name) {
    return fs::path(HALYARD_WINDOWS_RUNTIMES_DIR).make_preferred() / name;
}

// Sorted, because a directory lists its entries in no fixed order. A directory that cannot be
// opened, or a file in its place, gives an empty list instead of an error.
std::vector<std::string> namesIn(const fs::path& dir) {
    std::vector<std::string> names;
    std::error_code ignored;
    for (const auto& entry : fs::directory_iterator(dir, ignored)) {
        names.push_back(utf8(entry.path().filename().wstring()));
    }
    std::sort(names.begin(), names.end());
    return names;
}

class WinCds : public ::testing::TestWithParam<std::wstring> {
protected:
    void SetUp() override {
        if (!fs::exists(java())) {
            // A skip in SetUp also keeps the test body from running, so a machine without this
            // runtime reports no failure.
            GTEST_SKIP() << "no " << utf8(java().wstring()) << "; run tools/setup-windows-runtimes";
        }
        image.removeRuntime();
        for (const char* jar : {"cds-app.jar", "cds-lib-one.jar", "cds-lib-two.jar"}) {
            fs::copy_file(fs::path(HALYARD_CDS_APPS_DIR) / jar, image.appDir() / jar);
        }
        // The class path names cds-lib.jar, a copy of one of the two variants, so that a test can
        // change the library without touching the configuration.
        useLibrary("one");
        // The library comes before the application, the same order that expectSameAsJava gives to
        // java.exe.
        image.setCfg("[Application]\n"
                     "app.classpath=$APPDIR\\cds-lib.jar\n"
                     "app.classpath=$APPDIR\\cds-app.jar\n"
                     "app.mainclass=probe.cds.CdsApp\n"
                     "app.runtime=" + utf8(runtime().wstring()) + "\n"
                     "app.cds=auto\n");
    }

    fs::path runtime() const { return windowsRuntime(GetParam()); }
    fs::path java() const { return runtime() / L"bin" / L"java.exe"; }
    fs::path appCache() const { return image.localAppData() / L"My App"; }

    // Replaces the contents under an unchanged path. Without overwrite_existing the second call in
    // a test would fail, as SetUp has already made the file.
    void useLibrary(const std::string& variant) {
        fs::copy_file(image.appDir() / ("cds-lib-" + variant + ".jar"),
                      image.appDir() / "cds-lib.jar", fs::copy_options::overwrite_existing);
    }

    RunResult run(const std::vector<std::wstring>& args,
                  const std::optional<std::wstring>& javaToolOptions = std::nullopt) const {
        RunOptions options;
        options.args = args;
        // Local application data lies inside the test's own image, where appCache looks for the
        // archive. The Java option variables are listed because a JVM that finds one set reports
        // it on stderr, which would spoil the comparison.
        options.env = {{L"LOCALAPPDATA", image.localAppData().wstring()},
                       {L"APPDATA", image.roamingAppData().wstring()},
                       {L"ORVANE_DEBUG", std::nullopt},
                       {L"JAVA_TOOL_OPTIONS", javaToolOptions},
                       {L"_JAVA_OPTIONS", std::nullopt}};
        return runProgram(image.exe(), options);
    }

    // Runs the same runtime's java.exe for each comparison, so the expected output is never
    // written down here and may differ between runtimes.
    void expectSameAsJava(const RunResult& result, const std::vector<std::wstring>& args,
                          const std::string& what) const {
        RunOptions options;
        options.args = {L"-cp",
                        (image.appDir() / L"cds-lib.jar").wstring() + L";" +
                            (image.appDir() / L"cds-app.jar").wstring(),
                        L"probe.cds.CdsApp"};
        options.args.insert(options.args.end(), args.begin(), args.end());
        options.env = {{L"JAVA_TOOL_OPTIONS", std::nullopt}, {L"_JAVA_OPTIONS", std::nullopt}};
        const RunResult plain = runProgram(java(), options);
        EXPECT_EQ(plain.exitCode, result.exitCode) << what << "\n" << result.err;
        EXPECT_EQ(plain.out, result.out) << what;
        // Warnings are filtered from both sides; stdout above must match exactly.
        EXPECT_EQ(withoutWineVmWarnings(plain.err), withoutWineVmWarnings(result.err)) << what;
    }

    // The cache directory holds exactly one complete archive and no
    // temporary file; its name.
    std::string completeArchive() const {
        const std::vector<std::string> names = namesIn(appCache());
        // The archive's name is a prefix of its seal's name, so in the sorted list it always comes
        // first. Any additional file, such as a leftover temporary one, makes the count wrong.
        if (names.size() != 2 || names[1] != names[0] + ".seal") {
            ADD_FAILURE() << "cache holds: " << ::testing::PrintToString(names);
            // Does not end the test: the caller goes on with an empty name.
            return std::string();
        }
        return names[0];
    }

    // The application's classes that the runtime took from its archive
    // (the default archive never holds them), by its class-loading log.
    int archivedAppClasses() const {
        // This starts the launcher once more, with the option passed through JAVA_TOOL_OPTIONS.
        // The JVM writes this log to stdout, so it is searched in out, not in err.
        const RunResult result = run({}, std::wstring(L"-Xlog:class+load"));
        int count = 0;
        std::size_t pos = 0;
        while ((pos = result.out.find(" probe.cds.", pos)) != std::string::npos) {
            const std::size_t end = result.out.find('\n', pos);
            // Looks only within the line of the match, so the source of another class is not
            // counted. On a last line without a line feed end is npos; substr then takes the rest
            // and the next find ends the loop.
            if (result.out.substr(pos, end - pos).find("source: shared objects file") !=
                std::string::npos) {
                ++count;
            }
            pos = end;
        }
        return count;
    }

    // GoogleTest makes a new fixture for each test, so every test starts with its own image.
    AppImage image;
};

// Every exit code reaches the caller whole: 300 is no 44 here.
TEST_P(WinCds, FirstRunMakesTheArchiveLaterRunsUseIt) {
    expectSameAsJava(run({L"exit:300"}), {L"exit:300"}, "making run");
    const std::string archive = completeArchive();
    // An argument with a space and an empty one show that the launcher hands on arguments without
    // splitting or dropping them.
    expectSameAsJava(run({L"a b", L""}), {L"a b", L""}, "using run");
    EXPECT_EQ(completeArchive(), archive);
    // The comparisons above would also pass if no archive were ever used; this count shows that
    // the classes really come from it.
    EXPECT_EQ(archivedAppClasses(), 2);
}

TEST_P(WinCds, TruncatedArchiveIsMadeAgain) {
    run({});
    const std::string archive = completeArchive();
    // Must stop the test here: with an empty name the path below would be the cache directory
    // itself.
    ASSERT_FALSE(archive.empty());
    // Cuts only the archive and leaves its .seal file alone, so a seal that is merely present must
    // not be enough for the next run.
    fs::resize_file(appCache() / archive, fs::file_size(appCache() / archive) / 2);
    expectSameAsJava(run({L"exit:3"}), {L"exit:3"}, "run after truncation");
    // The application has not changed, so the new archive is expected under the old name, and the
    // count below shows that it is usable.
    EXPECT_EQ(completeArchive(), archive);
    EXPECT_EQ(archivedAppClasses(), 2);
}

TEST_P(WinCds, ChangedJarRunsItsNewClasses) {
    run({});
    const std::string first = completeArchive();
    useLibrary("two");
    const RunResult changed = run({});
    expectSameAsJava(changed, {}, "changed jar");
    // Guards the test itself: if both variants printed the same, the comparison with java.exe
    // could not tell old classes from new ones.
    EXPECT_NE(changed.out.find("library two"), std::string::npos) << changed.out;
    // completeArchive accepts a single archive only, so this also requires that the one for the
    // old jar is gone.
    EXPECT_NE(completeArchive(), first);
}

TEST_P(WinCds, UnusableCacheDirectoryRunsAsWithout) {
    // Put there before the first run, so the launcher never gets to create its directory.
    testenv::writeFile(appCache(), "a file where the directory should be");
    expectSameAsJava(run({L"exit:4"}), {L"exit:4"}, "cache is a file");
    // The launcher must neither replace the file nor, as the next line checks, leave anything
    // beside it.
    EXPECT_TRUE(fs::is_regular_file(appCache()));
    EXPECT_EQ(namesIn(image.localAppData()), std::vector<std::string>{"My App"});
}

// The runtime's name becomes the end of each test's name, for which GoogleTest allows only
// letters, digits and underscores; a name such as "jdk-17" would not do.
INSTANTIATE_TEST_SUITE_P(Runtimes, WinCds, ::testing::Values(L"jdk17", L"jdk21", L"jdk25"),
                         [](const auto& info) { return utf8(info.param); });

} // namespace
} // namespace e2e
