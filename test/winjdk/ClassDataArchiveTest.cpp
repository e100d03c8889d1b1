// Class-data archives ("app.cds=auto") with every real Windows runtime on
// both roads: the run lists its classes, and a builder process started at
// its exit (out of the child road's job, which ends with the launcher)
// dumps a static archive from the list afterwards (ahead-of-time linked on
// 25). Every run prints and ends as plain java.exe with the same class path
// and arguments does. The runs come from this Windows-side program, so the runtime sees
// the image's own LOCALAPPDATA (Wine ignores one set from the host).
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>
#include <string>
#include <tuple>
#include <vector>

#include "AppImage.h"
#include "RuntimeImage.h"
#include "TestEnvironment.h"
#include "WineWarnings.h"

namespace winjdk {
namespace {

std::vector<std::string> namesIn(const fs::path& dir) {
    std::vector<std::string> names;
    std::error_code ignored;
    for (const auto& entry : fs::directory_iterator(dir, ignored)) {
        names.push_back(e2e::utf8(entry.path().filename().wstring()));
    }
    std::sort(names.begin(), names.end());
    return names;
}

class ClassDataArchive : public ::testing::TestWithParam<RuntimeAndRoad> {
protected:
    void TearDown() override { awaitBuilder(); }

    void SetUp() override {
        image.linkRuntime(runtime());
        // The image's app directory already holds cds-app.jar and the
        // library's variants (cds-lib-<variant>.jar).
        useLibrary("one");
        image.setCfg("[Application]\n"
                     "app.classpath=$APPDIR\\cds-lib.jar\n"
                     "app.classpath=$APPDIR\\cds-app.jar\n"
                     "app.mainclass=probe.cds.CdsApp\n"
                     "app.cds=auto\n");
    }

    const WindowsRuntime& runtime() const { return std::get<0>(GetParam()); }
    Road road() const { return std::get<1>(GetParam()); }
    fs::path appCache() const { return image.localAppData() / L"My App"; }

    void useLibrary(const std::string& variant) {
        fs::copy_file(image.appDir() / ("cds-lib-" + variant + ".jar"),
                      image.appDir() / "cds-lib.jar", fs::copy_options::overwrite_existing);
    }

    e2e::RunResult run(const std::vector<std::wstring>& args, const EnvChanges& env = {}) const {
        return image.run(road(), args, env);
    }

    void expectSameAsJava(const e2e::RunResult& result, const std::vector<std::wstring>& args,
                          const std::string& what) const {
        e2e::RunOptions options = image.runOptions(Road::childProcess);
        options.args = {L"-cp",
                        (image.appDir() / L"cds-lib.jar").wstring() + L";" +
                            (image.appDir() / L"cds-app.jar").wstring(),
                        L"probe.cds.CdsApp"};
        options.args.insert(options.args.end(), args.begin(), args.end());
        const e2e::RunResult plain =
            e2e::runProgram(runtime().dir / L"bin" / L"java.exe", options);
        EXPECT_EQ(plain.exitCode, result.exitCode) << what << "\n" << result.err;
        EXPECT_EQ(plain.out, result.out) << what;
        EXPECT_EQ(withoutWineWarnings(plain.errLines()), withoutWineWarnings(result.errLines()))
            << what;
    }

    // Until the builder is done, the cache holds a class list or the
    // builder's files (all "cds-tmp-"), or its lock.
    void awaitBuilder() const {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(180);
        while (std::chrono::steady_clock::now() < deadline) {
            const std::vector<std::string> names = namesIn(appCache());
            if (std::none_of(names.begin(), names.end(), [](const std::string& name) {
                    return name.rfind("cds-tmp-", 0) == 0 || name.find(".lock") != std::string::npos;
                })) {
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        ADD_FAILURE() << "the builder did not finish: " << ::testing::PrintToString(namesIn(appCache()));
    }

    // Once the builder is done, the cache directory holds exactly one
    // complete archive and no temporary file; its name.
    std::string completeArchive() const {
        awaitBuilder();
        const std::vector<std::string> names = namesIn(appCache());
        if (names.size() != 2 || names[1] != names[0] + ".seal") {
            ADD_FAILURE() << "cache holds: " << ::testing::PrintToString(names);
            return std::string();
        }
        return names[0];
    }

    // The application's classes that the runtime took from its archive
    // (the default archive never holds them), by its class-loading log.
    int archivedAppClasses() const {
        const e2e::RunResult result = run({}, {{L"JAVA_TOOL_OPTIONS", L"-Xlog:class+load"}});
        int count = 0;
        std::size_t pos = 0;
        while ((pos = result.out.find(" probe.cds.", pos)) != std::string::npos) {
            const std::size_t end = result.out.find('\n', pos);
            if (result.out.substr(pos, end - pos).find("source: shared objects file") !=
                std::string::npos) {
                ++count;
            }
            pos = end;
        }
        return count;
    }

    // JDK 17 and 21 leave the application's classes out of a static
    // archive when their jar's path needs escaping as a URL (a blank, a
    // letter beyond ASCII): the root's name has neither.
    RuntimeImage image{L"image"};
};

// Every exit code reaches the caller whole: 300 is no 44 here.
TEST_P(ClassDataArchive, FirstRunMakesTheArchiveLaterRunsUseIt) {
    expectSameAsJava(run({L"exit:300"}), {L"exit:300"}, "making run");
    // Made after the run, by a builder that outlived it (and its job).
    for (const std::string& name : namesIn(appCache())) {
        EXPECT_EQ(name.find(".seal"), std::string::npos) << "made during the run: " << name;
    }
    const std::string archive = completeArchive();
    expectSameAsJava(run({L"a b", L""}), {L"a b", L""}, "using run");
    EXPECT_EQ(completeArchive(), archive);
    EXPECT_EQ(archivedAppClasses(), 2);
}

TEST_P(ClassDataArchive, TruncatedArchiveIsMadeAgain) {
    run({});
    const std::string archive = completeArchive();
    ASSERT_FALSE(archive.empty());
    fs::resize_file(appCache() / archive, fs::file_size(appCache() / archive) / 2);
    expectSameAsJava(run({L"exit:3"}), {L"exit:3"}, "run after truncation");
    EXPECT_EQ(completeArchive(), archive);
    EXPECT_EQ(archivedAppClasses(), 2);
}

TEST_P(ClassDataArchive, ChangedJarRunsItsNewClasses) {
    run({});
    const std::string first = completeArchive();
    useLibrary("two");
    const e2e::RunResult changed = run({});
    expectSameAsJava(changed, {}, "changed jar");
    EXPECT_NE(changed.out.find("library two"), std::string::npos) << changed.out;
    EXPECT_NE(completeArchive(), first);
}

TEST_P(ClassDataArchive, UnusableCacheDirectoryRunsAsWithout) {
    testenv::writeFile(appCache(), "a file where the directory should be");
    expectSameAsJava(run({L"exit:4"}), {L"exit:4"}, "cache is a file");
    EXPECT_TRUE(fs::is_regular_file(appCache()));
    EXPECT_EQ(namesIn(image.localAppData()), std::vector<std::string>{"My App"});
}

INSTANTIATE_TEST_SUITE_P(
    Runtimes, ClassDataArchive,
    everyRuntimeAndRoad(), RuntimeAndRoadName());

} // namespace
} // namespace winjdk
