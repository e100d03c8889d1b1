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
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <map>
#include <random>
#include <regex>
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
    // The one folder the launcher keeps this image's archives in.
    fs::path appCache() const {
        const std::vector<std::string> names = namesIn(cache());
        return cache() / (names.size() == 1 ? names[0] : "(not one folder)");
    }
    // Its name, learnt from a run; the cache is empty again afterwards.
    std::string appCacheName() {
        run({});
        const std::string name = appCache().filename().string();
        fs::remove_all(cache());
        return name;
    }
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
                        const fs::path& appDir, const EnvChanges& env = {}) const {
        std::vector<std::string> javaArgs = {
            "-cp", (appDir / "cds-lib.jar").string() + ":" + (appDir / "cds-app.jar").string(),
            "probe.cds.CdsApp"};
        javaArgs.insert(javaArgs.end(), args.begin(), args.end());
        RunOptions options = image.runOptions(javaArgs, env);
        options.outFile = image.scratch("java-stdout");
        options.errFile = image.scratch("java-stderr");
        return runProgram(runtime.home / "bin" / "java", options);
    }

    void expectSameAsJava(const RunResult& result, const std::vector<std::string>& args,
                          const std::string& what, const EnvChanges& env = {}) const {
        expectSameAsJava(result, args, what, jdk, image.appDir(), env);
    }
    void expectSameAsJava(const RunResult& result, const std::vector<std::string>& args,
                          const std::string& what, const Jdk& runtime,
                          const fs::path& appDir, const EnvChanges& env = {}) const {
        const RunResult java = plainJava(args, runtime, appDir, env);
        ASSERT_EQ(java.exitCode, result.exitCode) << what << "\n" << result.err;
        EXPECT_EQ(java.signal, result.signal) << what;
        EXPECT_EQ(withoutUptime(java.out), withoutUptime(result.out)) << what;
        EXPECT_EQ(withoutUptime(java.err), withoutUptime(result.err)) << what;
    }

    // The runtime's log lines start with its uptime ("[0.002s]"), which no
    // two runs share.
    static std::string withoutUptime(const std::string& text) {
        static const std::regex uptime(R"((^|\n)\[[0-9]+\.[0-9]+s\])");
        return std::regex_replace(text, uptime, "$1[uptime]");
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
        return archivedClassesOf(image.exe(), env);
    }
    int archivedClassesOf(const fs::path& exe, const EnvChanges& env = {}) const {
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
        return shared(runProgram(exe, image.runOptions({}, cacheEnv(diagnostic)))) - shared(java);
    }

    // A run with the debug trace on.
    RunResult debugRun(const EnvChanges& env = {}) const {
        EnvChanges debug = env;
        debug.emplace_back("ORVANE_DEBUG", "true");
        return run({}, debug);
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
    // A folder of its own, beside the first one, which stays.
    EXPECT_EQ(namesIn(cache()).size(), 2u);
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

// Where no archive can be kept, the application starts as it always did,
// and the debug trace says why in one line.
struct NoArchiveCase {
    std::string name;
    EnvChanges env;
    // Made before the run, relative to the scratch directory: a file.
    std::string file;
    // What the trace line says after "No class data archive".
    std::string reason;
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

// One line of the trace that has every fragment, or the whole trace.
std::string traceLineWith(const RunResult& result, const std::vector<std::string>& fragments) {
    for (const std::string& line : result.errLines()) {
        if (std::all_of(fragments.begin(), fragments.end(), [&line](const std::string& part) {
                return line.find(part) != std::string::npos;
            })) {
            return line;
        }
    }
    return "no trace line with " + ::testing::PrintToString(fragments) + " in\n" + result.err;
}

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
    expectSameAsJava(image.run({"exit:4"}, env), {"exit:4"}, row.name, env);
    EXPECT_EQ(namesIn(cache()), std::vector<std::string>{});
    EXPECT_EQ(namesIn(image.home() / ".cache"), std::vector<std::string>{});

    env.emplace_back("ORVANE_DEBUG", "true");
    const std::string line = traceLineWith(image.run({}, env), {"No class data archive", row.reason});
    EXPECT_EQ(line.rfind("[TRACE] ", 0), 0u) << line;
}

// A path that, with the cache folder's own name and the store's longest
// file name, is about 2,000 characters long.
std::string longCachePath() {
    std::string path = "{scratch}";
    while (path.size() < 1950) {
        path += "/" + std::string(60, 'd');
    }
    return path;
}

const NoArchiveCase noArchiveCases[] = {
    {"CacheBaseIsAFile", {{"XDG_CACHE_HOME", "{scratch}/cache"}}, "cache", "is not a directory"},
    // Nothing can be made below /proc, not even by root.
    {"CacheUnwritable", {{"XDG_CACHE_HOME", "/proc/self/cache"}}, "", "cannot make directory"},
    {"NoUsableCacheBase", {{"XDG_CACHE_HOME", "relative"}, {"HOME", "relative"}}, "",
     "no user cache directory"},
    {"CachePathOfAbout2000Characters", {{"XDG_CACHE_HOME", longCachePath()}}, "",
     "longer than the runtime takes"},
    // The runtime reads these itself; the launcher's archive options would
    // clash with them (JDK 17 refuses to start, JDK 25 ends with 1).
    {"ToolOptionsShareOff", {{"JAVA_TOOL_OPTIONS", "-Dx=1 -Xshare:off"}}, "",
     "JAVA_TOOL_OPTIONS has -Xshare:off"},
    {"JavaOptionsArchiveFile", {{"_JAVA_OPTIONS", "-XX:SharedArchiveFile={scratch}/own.jsa"}}, "",
     "_JAVA_OPTIONS has -XX:SharedArchiveFile="},
    {"ToolOptionsQuotedArchiveAtExit",
     {{"JAVA_TOOL_OPTIONS", "-Dtitle='a b' \"-XX:ArchiveClassesAtExit={scratch}/own.jsa\""}}, "",
     "JAVA_TOOL_OPTIONS has -XX:ArchiveClassesAtExit="},
    {"ToolOptionsFlagsFile", {{"JAVA_TOOL_OPTIONS", "-XX:Flags={scratch}/flags"}}, "",
     "JAVA_TOOL_OPTIONS has -XX:Flags="},
};

// The cache against other users, links, damage, full disks and odd package
// names. The tests run as root: another user is the owner of nobody's id,
// which root's launcher must distrust as any user's would.
constexpr uid_t otherUser = 65534;

class CdsHostile : public CdsFixture, public ::testing::TestWithParam<Jdk> {
protected:
    CdsHostile() : CdsFixture(GetParam()) {}
    void TearDown() override { expectImageUntouched(); }

    // Runs the image in the background until its application has started,
    // then calls during(); the result once it has ended.
    template <class During>
    RunResult runWhile(const std::vector<std::string>& args, const std::string& outName,
                       During during) const {
        RunOptions options = image.runOptions(args, cacheEnv());
        options.outFile = image.scratch(outName + "-out");
        options.errFile = image.scratch(outName + "-err");
        ChildProcess process(image.exe(), options);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (readFile(options.outFile).find("args") == std::string::npos &&
               std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        during(process);
        return process.wait();
    }
};

// A cache folder another user could have filled: the planted archive with a
// seal that matches is never used, nothing is made there.
struct PlantedCase {
    std::string name;
    // Makes the cache below base, whose folder for this image is named
    // folder; the folder's path.
    fs::path (*plant)(const fs::path& base, const std::string& folder);
    std::string reason;
};

void PrintTo(const PlantedCase& row, std::ostream* os) { *os << row.name; }

fs::path stickyBase(const fs::path& base) {
    fs::create_directories(base);
    fs::permissions(base, fs::perms::all | fs::perms::sticky_bit);
    return base;
}

const PlantedCase plantedCases[] = {
    {"FolderOfAnotherUserInASharedPlace",
     [](const fs::path& base, const std::string& folder) {
         const fs::path dir = stickyBase(base) / folder;
         fs::create_directory(dir);
         EXPECT_EQ(chown(dir.c_str(), otherUser, otherUser), 0);
         return dir;
     },
     "belongs to another user"},
    {"FolderWritableByItsGroup",
     [](const fs::path& base, const std::string& folder) {
         const fs::path dir = base / folder;
         fs::create_directories(dir);
         fs::permissions(dir, fs::perms::owner_all | fs::perms::group_all);
         return dir;
     },
     "can be written by other users"},
    {"ParentWritableByAll",
     [](const fs::path& base, const std::string& folder) {
         fs::create_directories(base / folder);
         fs::permissions(base, fs::perms::all);
         return base / folder;
     },
     "can be written by other users"},
    {"LinkOfAnotherUserInASharedPlace",
     [](const fs::path& base, const std::string& folder) {
         const fs::path target = base.parent_path() / "link target";
         fs::create_directories(target);
         fs::permissions(target, fs::perms::owner_all);
         fs::create_directory_symlink(target, stickyBase(base) / folder);
         EXPECT_EQ(lchown((base / folder).c_str(), otherUser, otherUser), 0);
         return target;
     },
     "is a link of another user"},
};

class CdsPlanted : public CdsFixture,
                   public ::testing::TestWithParam<std::tuple<Jdk, PlantedCase>> {
protected:
    CdsPlanted() : CdsFixture(std::get<0>(GetParam())) {}
    void TearDown() override { expectImageUntouched(); }
};

TEST_P(CdsPlanted, IsNeitherUsedNorFilled) {
    const PlantedCase& row = std::get<1>(GetParam());
    // A real archive of this image and its seal, as another user could copy.
    run({});
    const std::string archive = completeArchive();
    ASSERT_FALSE(archive.empty());
    const std::string folder = appCache().filename().string();
    const fs::path base = image.scratch("shared");
    const fs::path planted = row.plant(base, folder);
    // Moved, not copied: the seal names the file's identity.
    fs::rename(appCache() / archive, planted / archive);
    fs::rename(appCache() / (archive + ".seal"), planted / (archive + ".seal"));
    const auto plantedBefore = listing(planted);

    const EnvChanges shared{{"XDG_CACHE_HOME", base.string()}};
    expectSameAsJava(run({"exit:4"}, shared), {"exit:4"}, row.name);
    EXPECT_EQ(archivedClasses(shared), 0);
    EXPECT_EQ(listing(planted), plantedBefore);
    const std::string line =
        traceLineWith(debugRun(shared), {"No class data archive", row.reason, "shared"});
    EXPECT_EQ(line.rfind("[TRACE] ", 0), 0u) << line;
}

// The seal's temporary name, taken by a link to a file of the user's while
// the first run goes on: the link is removed, never written through.
TEST_P(CdsHostile, LinkAtATemporaryNameIsNotWrittenThrough) {
    const fs::path victim = image.scratch("victim");
    testenv::writeFile(victim, "the user's own file\n");
    const RunResult result = runWhile({"sleep:1500"}, "linked", [&](ChildProcess&) {
        for (const std::string& name : namesIn(appCache())) {
            if (name.rfind("cds-tmp-", 0) != 0) {
                continue;
            }
            // An ahead-of-time cache is sealed under the build step's name.
            std::string sealed = name;
            const auto at = sealed.find("-record-");
            if (at != std::string::npos && sealed.size() > 4 &&
                sealed.compare(sealed.size() - 4, 4, ".aot") == 0) {
                sealed.replace(at, 8, "-archive-");
            }
            fs::create_symlink(victim, appCache() / (sealed + ".seal"));
        }
    });
    expectSameAsJava(result, {"sleep:1500"}, "run with planted links");
    EXPECT_EQ(readFile(victim), "the user's own file\n");
    completeArchive();
    EXPECT_GT(archivedClasses(), 0);
}

// The archive's bytes changed where nothing checks them, its size, time and
// identity kept: at most the first start after suffers, then it is made
// again.
TEST_P(CdsHostile, DamageThatKeepsTheSealCostsAtMostOneStart) {
    run({});
    const std::string archive = completeArchive();
    ASSERT_FALSE(archive.empty());
    const fs::path file = appCache() / archive;
    const auto time = fs::last_write_time(file);
    {
        std::fstream stream(file, std::ios::in | std::ios::out | std::ios::binary);
        const auto size = fs::file_size(file);
        for (const auto at : {size / 8, size / 4, size / 2}) {
            stream.seekp(static_cast<std::streamoff>(at));
            const std::string garbage(16384, '\x5a');
            stream.write(garbage.data(), static_cast<std::streamsize>(garbage.size()));
        }
    }
    fs::last_write_time(file, time);
    const RunResult first = run({"exit:6"});
    const RunResult java = plainJava({"exit:6"}, jdk, image.appDir());
    // The runtime's report of the crash that start may have been.
    for (const std::string& name : namesIn(image.scratch(""))) {
        if (name.rfind("hs_err", 0) == 0) {
            fs::remove(image.scratch(name));
        }
    }
    if (first.exitCode != java.exitCode || first.out != java.out) {
        // The start that suffered: the next one distrusts the archive.
        expectSameAsJava(run({"exit:6"}), {"exit:6"}, "start after the one that died");
    }
    expectSameAsJava(run({"exit:6"}), {"exit:6"}, "later start");
    completeArchive();
    EXPECT_GT(archivedClasses(), 0);
}

// A first start killed while another ran before it: its files go with the
// next start, though that one finds a complete archive.
TEST_P(CdsHostile, TempsOfAStartKilledAfterTheArchiveWasMadeAreRemoved) {
    runWhile({"sleep:30000"}, "killed", [&](ChildProcess& killed) {
        expectSameAsJava(run({}), {}, "run beside the one to be killed");
        ASSERT_EQ(kill(killed.pid(), SIGKILL), 0);
    });
    // The builder of the run beside it may sweep them already; the next
    // start does in any case. No temporary file is left either way.
    awaitBuilders();
    expectSameAsJava(run({}), {}, "next run");
    completeArchive();
}

// On a volume with a few MB left: the application's exit code, and the
// failure is recorded, so the next start does not try again.
TEST_P(CdsHostile, NearlyFullDiskKeepsTheExitCodeAndWaits) {
    const fs::path small = image.scratch("small");
    fs::create_directory(small);
    ASSERT_EQ(mount("tmpfs", small.c_str(), "tmpfs", 0, "size=4m"), 0) << strerror(errno);
    struct Unmount {
        fs::path path;
        ~Unmount() { umount(path.c_str()); }
    } unmount{small};
    const EnvChanges env{{"XDG_CACHE_HOME", small.string()}};
    expectSameAsJava(run({"exit:9"}, env), {"exit:9"}, "first start");
    expectSameAsJava(run({"exit:9"}, env), {"exit:9"}, "second start");
    const std::string line = traceLineWith(debugRun(env), {"making failed less than a day ago"});
    EXPECT_EQ(line.rfind("[TRACE] ", 0), 0u) << line;
    std::vector<std::string> made;
    for (const auto& entry : fs::recursive_directory_iterator(small)) {
        made.push_back(entry.path().filename().string());
    }
    EXPECT_EQ(made.size(), 2u) << ::testing::PrintToString(made);
    EXPECT_NE(made.back().find(".failed-"), std::string::npos) << made.back();
}

// Two copies of one image, started in turn: each keeps its archive.
TEST_P(CdsHostile, TwoCopiesOfOneImageStayWarm) {
    const fs::path copy = image.scratch("copy");
    fs::copy(image.root(), copy, fs::copy_options::recursive | fs::copy_options::copy_symlinks);
    const RunOptions options = image.runOptions({"exit:3"}, cacheEnv());
    // Each start's archive is made by a builder after it; the next start
    // of the other copy must not evict it.
    for (int round = 0; round < 2; ++round) {
        expectSameAsJava(run({"exit:3"}), {"exit:3"}, "original");
        awaitBuilders();
        expectSameAsJava(runProgram(copy / "My App", options), {"exit:3"}, "copy", jdk,
                         copy / "app");
        awaitBuilders(copy / "My App");
    }
    EXPECT_EQ(namesIn(cache()).size(), 2u);
    // Each copy starts with an archive of its own: the trace names the one
    // it hands to the runtime. (Counting archived classes does not tell on
    // JDK 17, whose archive of a class path with a blank holds only what
    // the default archive has.)
    EnvChanges debug{{"ORVANE_DEBUG", "true"}};
    const auto usedArchive = [&](const fs::path& exe) {
        const RunResult traced = runProgram(exe, image.runOptions({}, cacheEnv(debug)));
        for (const std::string& line : traced.errLines()) {
            const std::size_t at = line.find("Class data archive: ");
            if (at != std::string::npos) {
                return line.substr(at + 20);
            }
        }
        return std::string();
    };
    const std::string original = usedArchive(image.exe());
    const std::string copied = usedArchive(copy / "My App");
    EXPECT_FALSE(original.empty());
    EXPECT_FALSE(copied.empty());
    EXPECT_NE(original, copied);
    fs::remove_all(copy);
}

// Whatever app/.package says, the archives stay in one folder of the cache,
// and another application's files beside it stay.
TEST_P(CdsHostile, PackageNamesStayInOneFolder) {
    const std::string names[] = {"../../x", ".", "..", "/abs/olute", "a/b", "", "..\\x"};
    for (const std::string& name : names) {
        fs::remove_all(cache());
        testenv::writeFile(cache() / "cds-0123456789abcdef.jsa", "another application's\n");
        image.setPackage(name);
        imageBefore = listing(image.root());
        expectSameAsJava(run({}), {}, "package " + name);
        std::vector<std::string> entries;
        for (const auto& entry : fs::directory_iterator(cache())) {
            entries.push_back(entry.path().filename().string() +
                              (entry.is_directory() ? "/" : ""));
        }
        std::sort(entries.begin(), entries.end());
        ASSERT_EQ(entries.size(), 2u) << name << ": " << ::testing::PrintToString(entries);
        const auto folder = std::find_if(entries.begin(), entries.end(), [](const std::string& e) {
            return e.back() == '/';
        });
        ASSERT_NE(folder, entries.end()) << name;
        EXPECT_EQ(entries[folder == entries.begin() ? 1 : 0], "cds-0123456789abcdef.jsa") << name;
        EXPECT_EQ(folder->find_first_of("/\\"), folder->size() - 1) << name;
        EXPECT_NE(folder->front(), '.') << name;
        EXPECT_FALSE(fs::exists(image.scratch("x"))) << name;
        EXPECT_FALSE(fs::exists("/abs")) << name;
    }
}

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

INSTANTIATE_TEST_SUITE_P(Jdks, CdsHostile, ::testing::ValuesIn(installedJdks()),
                         [](const auto& info) { return jdkName(info.param); });

INSTANTIATE_TEST_SUITE_P(
    Jdks, CdsPlanted,
    ::testing::Combine(::testing::ValuesIn(installedJdks()), ::testing::ValuesIn(plantedCases)),
    [](const auto& info) {
        return std::get<1>(info.param).name + "_" + jdkName(std::get<0>(info.param));
    });

INSTANTIATE_TEST_SUITE_P(
    Jdks, CdsNoArchive,
    ::testing::Combine(::testing::ValuesIn(installedJdks()), ::testing::ValuesIn(noArchiveCases)),
    [](const auto& info) {
        return std::get<1>(info.param).name + "_" + jdkName(std::get<0>(info.param));
    });

} // namespace
} // namespace jdktest
