// Class-data archives ("app.cds=auto") on every installed JDK: the first run
// lists its classes and ends with the application, a builder process makes
// the archive in the user's cache afterwards, the runs after it use it, and
// every run prints and ends exactly as plain java with the same class path
// and arguments does, whatever happened to the archive, the builder, the
// jars or the cache directory.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <map>
#include <random>
#include <thread>
#include <tuple>

#include "Jdks.h"
#include "JdkImage.h"

namespace jdktest {
namespace {

const std::string cdsCfg =
    "[Application]\n"
    "app.classpath=$APPDIR/cds-lib.jar\n"
    "app.classpath=$APPDIR/cds-app.jar\n"
    "app.mainclass=probe.cds.CdsApp\n"
    "app.cds=auto\n";

// Every file below dir with its size and modification time; links are
// listed, not followed.
std::map<std::string, std::string> listing(const fs::path& dir) {
    std::map<std::string, std::string> files;
    for (auto it = fs::recursive_directory_iterator(dir); it != fs::recursive_directory_iterator();
         ++it) {
        const fs::path path = it->path();
        if (it->is_symlink()) {
            files[path.string()] = "link " + fs::read_symlink(path).string();
            it.disable_recursion_pending();
        } else if (it->is_regular_file()) {
            files[path.string()] =
                std::to_string(it->file_size()) + " " +
                std::to_string(static_cast<long long>(
                    fs::last_write_time(path).time_since_epoch().count()));
        }
    }
    return files;
}

std::vector<std::string> namesIn(const fs::path& dir) {
    std::vector<std::string> names;
    std::error_code ignored;
    for (const auto& entry : fs::directory_iterator(dir, ignored)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

// The processes whose program is exe (a launcher's builders among them).
std::vector<pid_t> processesOf(const fs::path& exe) {
    std::vector<pid_t> found;
    std::error_code ignored;
    const fs::path wanted = fs::weakly_canonical(exe, ignored);
    for (const auto& entry : fs::directory_iterator("/proc", ignored)) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) {
            continue;
        }
        std::error_code error;
        if (fs::read_symlink(entry.path() / "exe", error) == wanted && !error) {
            found.push_back(static_cast<pid_t>(std::stol(name)));
        }
    }
    return found;
}

// The processes whose command line mentions text.
std::vector<pid_t> processesMentioning(const std::string& text) {
    std::vector<pid_t> found;
    std::error_code ignored;
    for (const auto& entry : fs::directory_iterator("/proc", ignored)) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") == std::string::npos &&
            readFile(entry.path() / "cmdline").find(text) != std::string::npos) {
            found.push_back(static_cast<pid_t>(std::stol(name)));
        }
    }
    return found;
}

class CdsFixture {
protected:
    explicit CdsFixture(const Jdk& jdk) : jdk(jdk) {
        image.linkRuntime(jdk.home).setCfg(cdsCfg);
        useLibrary("one");
    }

    // The library variant as the image's cds-lib.jar; the image as it is now
    // is what every run must leave alone.
    void useLibrary(const std::string& variant) {
        fs::copy_file(image.appDir() / ("cds-lib-" + variant + ".jar"),
                      image.appDir() / "cds-lib.jar", fs::copy_options::overwrite_existing);
        imageBefore = listing(image.root());
    }

    fs::path cache() const { return image.scratch("cache"); }
    fs::path appCache() const { return cache() / "My App"; }
    EnvChanges cacheEnv(const EnvChanges& more = {}) const {
        EnvChanges env{{"XDG_CACHE_HOME", cache().string()}};
        env.insert(env.end(), more.begin(), more.end());
        return env;
    }

    RunResult run(const std::vector<std::string>& args, const EnvChanges& env = {}) const {
        return image.run(args, cacheEnv(env));
    }

    // What plain java prints for the same class path and arguments.
    RunResult plainJava(const std::vector<std::string>& args, const Jdk& runtime,
                        const fs::path& appDir) const {
        std::vector<std::string> javaArgs = {
            "-cp", (appDir / "cds-lib.jar").string() + ":" + (appDir / "cds-app.jar").string(),
            "probe.cds.CdsApp"};
        javaArgs.insert(javaArgs.end(), args.begin(), args.end());
        RunOptions options = image.runOptions(javaArgs, {});
        options.outFile = image.scratch("java-stdout");
        options.errFile = image.scratch("java-stderr");
        return runProgram(runtime.home / "bin" / "java", options);
    }

    void expectSameAsJava(const RunResult& result, const std::vector<std::string>& args,
                          const std::string& what) const {
        expectSameAsJava(result, args, what, jdk, image.appDir());
    }
    void expectSameAsJava(const RunResult& result, const std::vector<std::string>& args,
                          const std::string& what, const Jdk& runtime,
                          const fs::path& appDir) const {
        const RunResult java = plainJava(args, runtime, appDir);
        ASSERT_EQ(java.exitCode, result.exitCode) << what << "\n" << result.err;
        EXPECT_EQ(java.signal, result.signal) << what;
        EXPECT_EQ(java.out, result.out) << what;
        EXPECT_EQ(java.err, result.err) << what;
    }

    // Waits until no builder of the image runs any more (they run at the
    // lowest priority: on a busy machine that takes a while).
    void awaitBuilders() const { awaitBuilders(image.exe()); }
    void awaitBuilders(const fs::path& exe) const {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(180);
        while (!processesOf(exe).empty()) {
            if (std::chrono::steady_clock::now() > deadline) {
                ADD_FAILURE() << "a builder still runs";
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    }

    // Once the builders are done, the cache directory holds exactly one
    // complete archive, and no temporary file; its name.
    std::string completeArchive() const {
        awaitBuilders();
        const std::vector<std::string> names = namesIn(appCache());
        if (names.size() != 2 || names[1] != names[0] + ".seal") {
            ADD_FAILURE() << "cache holds: " << ::testing::PrintToString(names);
            return std::string();
        }
        return names[0];
    }

    // How many more classes the runtime took from archives than plain java
    // does, by their class-loading logs: those of the application's
    // archive that the default one lacks. (JDK 17 leaves the application's
    // own classes out when the class path has a blank in it, as the test
    // images' has; classes of the class library it loaded are in it.)
    int archivedClasses(const EnvChanges& env = {}) const {
        const auto shared = [](const RunResult& result) {
            int count = 0;
            for (const std::string& line : result.outLines()) {
                count += line.find("source: shared objects file") != std::string::npos;
            }
            return count;
        };
        EnvChanges diagnostic = env;
        diagnostic.emplace_back("JAVA_TOOL_OPTIONS", "-Xlog:class+load");
        const RunResult java =
            runProgram(jdk.home / "bin" / "java",
                       image.runOptions({"-cp", (image.appDir() / "cds-lib.jar").string() + ":" +
                                                    (image.appDir() / "cds-app.jar").string(),
                                         "probe.cds.CdsApp"},
                                        cacheEnv(diagnostic)));
        return shared(run({}, diagnostic)) - shared(java);
    }

    void expectImageUntouched() const {
        EXPECT_EQ(listing(image.root()), imageBefore);
        for (const std::string& name : namesIn(image.scratch(""))) {
            EXPECT_EQ(name.rfind("hs_err", 0), std::string::npos) << "crash file " << name;
        }
    }

    const Jdk jdk;
    JdkImage image;
    std::map<std::string, std::string> imageBefore;
};

class Cds : public CdsFixture, public ::testing::TestWithParam<Jdk> {
protected:
    Cds() : CdsFixture(GetParam()) {}
    void TearDown() override {
        awaitBuilders();
        expectImageUntouched();
    }
};

TEST_P(Cds, FirstRunMakesTheArchiveLaterRunsUseIt) {
    const std::vector<std::string> args = {"a b", "", "\xc3\xa9"};
    expectSameAsJava(run(args), args, "making run");
    const std::string archive = completeArchive();
    expectSameAsJava(run(args), args, "using run");
    EXPECT_EQ(completeArchive(), archive);
    EXPECT_GT(archivedClasses(), 0);
}

// The first run's process ends with the application: a reader of its
// output sees the end before anything is made, and the builder makes the
// archive afterwards.
TEST_P(Cds, FirstRunEndsWithTheApplicationAndTheArchiveComesAfter) {
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    fcntl(ends[0], F_SETFD, FD_CLOEXEC);
    // Standard output is the pipe; the pipe is open on another descriptor
    // of the launcher too, as a descriptor the runtime did not close would.
    RunOptions options = image.runOptions({"exit:3"}, cacheEnv());
    options.outFile = "/dev/fd/" + std::to_string(ends[1]);
    ChildProcess starter(image.exe(), options);
    close(ends[1]);
    std::string out;
    pollfd readable{ends[0], POLLIN, 0};
    char buffer[4096];
    while (poll(&readable, 1, 60000) > 0) {
        const ssize_t got = read(ends[0], buffer, sizeof buffer);
        if (got <= 0) {
            break;
        }
        out.append(buffer, static_cast<std::size_t>(got));
    }
    const std::vector<std::string> atTheEnd = namesIn(appCache());
    close(ends[0]);
    EXPECT_EQ(starter.wait().exitCode, 3);
    EXPECT_NE(out.find("args exit:3"), std::string::npos) << out;
    // Its class list, and at most the lock of a builder that began.
    for (const std::string& name : atTheEnd) {
        EXPECT_TRUE(name.rfind("cds-tmp-", 0) == 0 || name.find(".lock") != std::string::npos)
            << "made by the run itself: " << ::testing::PrintToString(atTheEnd);
    }
    completeArchive();
    EXPECT_GT(archivedClasses(), 0);
}

// The application's own archive messages are not silenced.
TEST_P(Cds, ApplicationsOwnCdsLogStays) {
    image.setCfg(cdsCfg + "[JavaOptions]\njava-options=-Xlog:cds\n");
    imageBefore = listing(image.root());
    for (const char* what : {"making run", "using run"}) {
        const RunResult result = run({"x"});
        EXPECT_EQ(result.exitCode, 0) << what << "\n" << result.err;
        EXPECT_NE(result.out.find("[cds]"), std::string::npos) << what << "\n" << result.out;
        EXPECT_NE(result.out.find("args x"), std::string::npos) << what;
        completeArchive();
    }
    const RunResult using_ = run({});
    EXPECT_NE(using_.out.find(completeArchive()), std::string::npos)
        << "the log names the application's archive\n" << using_.out;
}

// A builder killed at any moment leaves nothing under a final name; the
// next first run's builder makes the archive and clears what it left.
TEST_P(Cds, KilledBuilderLeavesNothingFinal) {
    std::mt19937 random(std::random_device{}());
    for (int round = 0; round < 4; ++round) {
        run({});
        const std::vector<pid_t> builders = processesOf(image.exe());
        if (builders.empty()) {
            // Done before it could be killed: complete and nothing else.
            completeArchive();
        } else {
            std::this_thread::sleep_for(
                std::chrono::milliseconds(std::uniform_int_distribution<int>(0, 1500)(random)));
            for (const pid_t builder : builders) {
                kill(builder, SIGKILL);
            }
            // Its dump, if it had started one, ends on its own.
            const std::string cacheText = appCache().string();
            while (!processesMentioning(cacheText).empty()) {
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
        }
        const std::vector<std::string> names = namesIn(appCache());
        const bool complete = names.size() >= 2 &&
                              std::find(names.begin(), names.end(), names[0] + ".seal") != names.end();
        for (const std::string& name : names) {
            const bool temporary = name.rfind("cds-tmp-", 0) == 0 ||
                                   name.find(".lock") != std::string::npos;
            EXPECT_TRUE(temporary || complete) << "round " << round << ": " << name;
        }
        if (complete) {
            fs::remove_all(appCache());
        }
    }
    expectSameAsJava(run({"exit:9"}), {"exit:9"}, "run after the killed builders");
    completeArchive();
}

TEST_P(Cds, SystemExitDuringTheMakingRunKeepsItsCodeAndCompletesTheArchive) {
    expectSameAsJava(run({"exit:7"}), {"exit:7"}, "making run");
    completeArchive();
    expectSameAsJava(run({"exit:300"}), {"exit:300"}, "using run");
    EXPECT_GT(archivedClasses(), 0);
}

TEST_P(Cds, ChangedJarRunsItsNewClasses) {
    run({});
    const std::string first = completeArchive();
    ASSERT_EQ(fs::file_size(image.appDir() / "cds-lib-one.jar"),
              fs::file_size(image.appDir() / "cds-lib-two.jar"));
    useLibrary("two");
    const RunResult sameSize = run({});
    expectSameAsJava(sameSize, {}, "jar of the same size");
    EXPECT_NE(sameSize.out.find("library two"), std::string::npos) << sameSize.out;
    const std::string second = completeArchive();
    EXPECT_NE(second, first);

    useLibrary("three");
    const RunResult otherSize = run({});
    expectSameAsJava(otherSize, {}, "jar of another size");
    EXPECT_NE(otherSize.out.find("library three!"), std::string::npos) << otherSize.out;
    EXPECT_NE(completeArchive(), second);
    EXPECT_GT(archivedClasses(), 0);
}

TEST_P(Cds, MovedImageGetsAnArchiveOfItsOwn) {
    run({});
    const std::string before = completeArchive();
    const fs::path moved = image.scratch("moved image");
    fs::rename(image.root(), moved);
    RunOptions options = image.runOptions({"x"}, cacheEnv());
    expectSameAsJava(runProgram(moved / "My App", options), {"x"}, "moved image", jdk,
                     moved / "app");
    awaitBuilders(moved / "My App");
    fs::rename(moved, image.root());
    EXPECT_NE(completeArchive(), before);
}

TEST_P(Cds, OtherRuntimeGetsAnArchiveOfItsOwn) {
    const std::vector<Jdk> jdks = installedJdks();
    const auto other = std::find_if(jdks.begin(), jdks.end(),
                                    [this](const Jdk& j) { return j.version != jdk.version; });
    if (other == jdks.end()) {
        GTEST_SKIP() << "one runtime version only";
    }
    run({});
    const std::string before = completeArchive();
    fs::remove(image.runtimeDir());
    image.linkRuntime(other->home);
    imageBefore = listing(image.root());
    expectSameAsJava(run({}), {}, "other runtime", *other, image.appDir());
    EXPECT_NE(completeArchive(), before);
}

// Two first runs at once: both run as java does, one archive stays.
TEST_P(Cds, TwoFirstRunsAtOnce) {
    RunOptions first = image.runOptions({"1"}, cacheEnv());
    RunOptions second = image.runOptions({"2"}, cacheEnv());
    first.outFile = image.scratch("out1");
    first.errFile = image.scratch("err1");
    second.outFile = image.scratch("out2");
    second.errFile = image.scratch("err2");
    ChildProcess one(image.exe(), first);
    ChildProcess two(image.exe(), second);
    const RunResult oneResult = one.wait();
    const RunResult twoResult = two.wait();
    expectSameAsJava(oneResult, {"1"}, "first of two");
    expectSameAsJava(twoResult, {"2"}, "second of two");
    completeArchive();
    EXPECT_GT(archivedClasses(), 0);
}

// A making run killed before its end leaves no archive; the next run makes
// one and removes the dead run's file.
TEST_P(Cds, KilledMakingRun) {
    RunOptions options = image.runOptions({"sleep:30000"}, cacheEnv());
    ChildProcess sleeper(image.exe(), options);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (readFile(options.outFile).find("args sleep") == std::string::npos &&
           std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ASSERT_EQ(kill(sleeper.pid(), SIGKILL), 0);
    EXPECT_EQ(sleeper.wait().signal, SIGKILL);
    const std::vector<std::string> left = namesIn(appCache());
    ASSERT_EQ(left.size(), 1u) << ::testing::PrintToString(left);
    EXPECT_EQ(left[0].rfind("cds-tmp-", 0), 0u) << left[0];

    expectSameAsJava(run({}), {}, "run after the killed one");
    completeArchive();
}

// What happens to an archive between runs: the launcher notices, runs as
// java does and makes a new one.
enum class Damage { truncated10, truncated50, truncated99, overwrittenInTheMiddle, removed };

std::string damageName(Damage damage) {
    switch (damage) {
    case Damage::truncated10: return "Truncated10Percent";
    case Damage::truncated50: return "Truncated50Percent";
    case Damage::truncated99: return "Truncated99Percent";
    case Damage::overwrittenInTheMiddle: return "OverwrittenInTheMiddle";
    case Damage::removed: return "Removed";
    }
    return "Unknown";
}

void damageFile(const fs::path& file, Damage damage) {
    const auto size = fs::file_size(file);
    switch (damage) {
    case Damage::truncated10: fs::resize_file(file, size / 10); break;
    case Damage::truncated50: fs::resize_file(file, size / 2); break;
    case Damage::truncated99: fs::resize_file(file, size - size / 100); break;
    case Damage::overwrittenInTheMiddle: {
        std::fstream stream(file, std::ios::in | std::ios::out | std::ios::binary);
        stream.seekp(static_cast<std::streamoff>(size / 2));
        const std::string garbage(4096, '\xff');
        stream.write(garbage.data(), static_cast<std::streamsize>(garbage.size()));
        break;
    }
    case Damage::removed: fs::remove(file); break;
    }
}

class CdsDamage : public CdsFixture, public ::testing::TestWithParam<std::tuple<Jdk, Damage>> {
protected:
    CdsDamage() : CdsFixture(std::get<0>(GetParam())) {}
    void TearDown() override {
        awaitBuilders();
        expectImageUntouched();
    }
};

TEST_P(CdsDamage, IsNeverUsedAndIsMadeAgain) {
    run({});
    const std::string archive = completeArchive();
    ASSERT_FALSE(archive.empty());
    damageFile(appCache() / archive, std::get<1>(GetParam()));
    expectSameAsJava(run({"exit:5"}), {"exit:5"}, "run after the damage");
    EXPECT_EQ(completeArchive(), archive);
    EXPECT_GT(archivedClasses(), 0);
}

// Where no archive can be kept, the application starts as it always did.
struct NoArchiveCase {
    std::string name;
    EnvChanges env;
    // Made before the run, relative to the scratch directory: a file.
    std::string file;
};

void PrintTo(const NoArchiveCase& row, std::ostream* os) { *os << row.name; }

class CdsNoArchive : public CdsFixture,
                     public ::testing::TestWithParam<std::tuple<Jdk, NoArchiveCase>> {
protected:
    CdsNoArchive() : CdsFixture(std::get<0>(GetParam())) {}
    void TearDown() override {
        awaitBuilders();
        expectImageUntouched();
    }
};

TEST_P(CdsNoArchive, RunsAsWithout) {
    const NoArchiveCase& row = std::get<1>(GetParam());
    if (!row.file.empty()) {
        testenv::writeFile(image.scratch(row.file), "in the way\n");
    }
    EnvChanges env = cacheEnv(row.env);
    for (auto& change : env) {
        if (change.second) {
            const std::string placeholder = "{scratch}";
            const auto at = change.second->find(placeholder);
            if (at != std::string::npos) {
                change.second->replace(at, placeholder.size(), image.scratch("").string());
            }
        }
    }
    expectSameAsJava(image.run({"exit:4"}, env), {"exit:4"}, row.name);
    EXPECT_EQ(namesIn(appCache()), std::vector<std::string>{});
    EXPECT_EQ(namesIn(image.home() / ".cache"), std::vector<std::string>{});
}

const NoArchiveCase noArchiveCases[] = {
    {"CacheBaseIsAFile", {{"XDG_CACHE_HOME", "{scratch}/cache"}}, "cache"},
    {"AppCacheIsAFile", {}, "cache/My App"},
    // Nothing can be made below /proc, not even by root.
    {"CacheUnwritable", {{"XDG_CACHE_HOME", "/proc/self/cache"}}, ""},
    {"NoUsableCacheBase", {{"XDG_CACHE_HOME", "relative"}, {"HOME", "relative"}}, ""},
};

std::string jdkName(const Jdk& jdk) { return testNameOf(jdk.name); }

INSTANTIATE_TEST_SUITE_P(Jdks, Cds, ::testing::ValuesIn(installedJdks()),
                         [](const auto& info) { return jdkName(info.param); });

INSTANTIATE_TEST_SUITE_P(
    Jdks, CdsDamage,
    ::testing::Combine(::testing::ValuesIn(installedJdks()),
                       ::testing::Values(Damage::truncated10, Damage::truncated50,
                                         Damage::truncated99, Damage::overwrittenInTheMiddle,
                                         Damage::removed)),
    [](const auto& info) {
        return damageName(std::get<1>(info.param)) + "_" + jdkName(std::get<0>(info.param));
    });

INSTANTIATE_TEST_SUITE_P(
    Jdks, CdsNoArchive,
    ::testing::Combine(::testing::ValuesIn(installedJdks()), ::testing::ValuesIn(noArchiveCases)),
    [](const auto& info) {
        return std::get<1>(info.param).name + "_" + jdkName(std::get<0>(info.param));
    });

} // namespace
} // namespace jdktest
