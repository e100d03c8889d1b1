// The builder's side of class-data archives on Linux, with a stand-in for
// the runtime's java launcher that counts its dumps: what a request may
// ask, the lock that lets one builder of an archive dump, and the files
// left afterwards.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>

#include "ArchiveBuildLock.h"
#include "ClassDataArchive.h"
#include "FileSystem.h"
#include "Paths.h"
#include "RuntimeFiles.h"
#include "ScratchDir.h"

namespace {

namespace fs = std::filesystem;

// A token of no running process: the builder goes on at once.
const NativeString endedStarter = L"999999999:1";

// Each test gets a scratch directory with a fake runtime, one jar and an empty cache. The tests
// drive planning and building through ClassDataArchive and judge the outcome by the number of
// launches and the files left in the cache.
class ArchiveBuilderTest : public ::testing::Test {
protected:
    // The launcher script appends a line to "dumps", which lies outside the cache so that it does
    // not disturb cacheFiles(). It then picks the two paths out of its options, "${a#*=}" dropping
    // everything up to the first "=", and copies the list to the archive path. The archive's bytes
    // thus show which list was used.
    ArchiveBuilderTest() {
        runtime = dir.makeDir("runtime");
        writeRuntimeFile(RuntimeFiles::releaseFile(), "JAVA_VERSION=\"17.0.15\"\n");
        writeRuntimeFile(RuntimeFiles::vmLibrary(), "vm");
        // Dumps the class list as the archive, slowly enough for a second
        // builder to come while it runs.
        writeRuntimeFile(RuntimeFiles::javaLauncher(),
                         "#!/bin/sh\n"
                         "echo dump >> '" + dir.fsPath("dumps").string() + "'\n"
                         "for a; do case \"$a\" in\n"
                         "  -XX:SharedArchiveFile=*) out=\"${a#*=}\";;\n"
                         "  -XX:SharedClassListFile=*) list=\"${a#*=}\";;\n"
                         "esac; done\n"
                         "sleep 0.5\n"
                         "cat \"$list\" > \"$out\"\n");
        // The script is started as a program, so it needs the right to execute.
        fs::permissions(fsPath(FileUtils::joinPath(runtime, RuntimeFiles::javaLauncher())),
                        fs::perms::owner_all);
        jar = dir.write("app.jar", "classes");
        cache = dir.path("cache");
        fs::create_directories(fsPath(cache));
    }

    static fs::path fsPath(const NativeString& path) { return fs::u8path(tstrings::toUtf8(path)); }

    void writeRuntimeFile(const NativeString& relative, const std::string& bytes) {
        const NativeString path = FileUtils::joinPath(runtime, relative);
        fs::create_directories(fsPath(FileUtils::parentDir(path)));
        ScratchDir::writeAt(path, bytes);
    }

    // Plans anew from the same inputs on each call. Tests rely on equal inputs giving the same
    // archive path, since request() takes the name from a plan of its own.
    ClassDataArchive archive() const {
        return *ClassDataArchive::plan(
            {runtime, dir.path("jli"), {L"-cp", jar}, {L"Main"}, cache, {}, {}});
    }

    // A finished run's class list in the cache.
    NativeString classList(const std::string& name, const std::string& classes) const {
        return dir.write("cache/" + name, classes);
    }

    // Three parts separated by slashes: the token of the process that asked, the name of the class
    // list and the name of the archive. Both names are bare file names, without a directory.
    NativeString request(const NativeString& listName) const {
        return endedStarter + L"/" + listName + L"/" +
               FileUtils::lastComponent(archive().store().archivePath());
    }

    // One line per launch, so the newlines are the count; before the first launch there is no
    // file, which counts as 0.
    int dumps() const {
        const auto text = FileSystem::read(dir.path("dumps"), 1000);
        return text ? static_cast<int>(std::count(text->begin(), text->end(), '\n')) : 0;
    }

    // Sorted because a directory has no fixed order and tests compare the whole array.
    NativeStringArray cacheFiles() const {
        NativeStringArray names = FileSystem::list(cache);
        std::sort(names.begin(), names.end());
        return names;
    }

    ScratchDir dir;
    NativeString runtime;
    NativeString jar;
    NativeString cache;
};

TEST_F(ArchiveBuilderTest, DumpsTheRunsClassListThenLaterRunsUseIt) {
    const ClassDataArchive planned = archive();
    // The rest holds for a static archive dumped from a class list, so another mechanism ends the
    // test here.
    ASSERT_EQ(planned.mechanism(), ArchiveMechanism::staticArchive);
    classList("cds-tmp-42-record-x.jsa", "java/lang/Object\n");
    EXPECT_TRUE(planned.build(request(L"cds-tmp-42-record-x.jsa")));
    EXPECT_EQ(dumps(), 1);
    const NativeString made = planned.store().archivePath();
    // The class list is gone after the build; the archive and its seal remain. The seal's name
    // extends the archive's, so it sorts second.
    EXPECT_EQ(cacheFiles(), (NativeStringArray{FileUtils::lastComponent(made),
                                               FileUtils::lastComponent(made) + L".seal"}));
    EXPECT_EQ(*FileSystem::read(made, 100), "java/lang/Object\n");
    // A fresh plan finds the finished archive and now asks the JVM to use it instead of recording.
    EXPECT_EQ(archive().launchOptions(),
              (NativeStringArray{L"-Xlog:cds*=off", L"-XX:SharedArchiveFile=" + made}));

    // A complete archive is not made again.
    classList("cds-tmp-43-record-x.jsa", "java/lang/String\n");
    // The build reports success although nothing is dumped, and the size check below shows that
    // the unneeded second list is removed as well.
    EXPECT_TRUE(planned.build(request(L"cds-tmp-43-record-x.jsa")));
    EXPECT_EQ(dumps(), 1);
    EXPECT_EQ(cacheFiles().size(), 2u);
}

// The recording run prepares its list and asks for nothing else.
TEST_F(ArchiveBuilderTest, RecordingRunListsItsClassesIntoTheCache) {
    const NativeStringArray options = archive().launchOptions();
    // An assertion, not an expectation, because the lines below index the array.
    ASSERT_EQ(options.size(), 2u);
    EXPECT_EQ(options[0], L"-Xlog:cds*=off");
    const NativeString prefix = L"-XX:DumpLoadedClassList=";
    ASSERT_TRUE(tstrings::startsWith(options[1], prefix));
    const NativeString list = options[1].substr(prefix.size());
    EXPECT_EQ(FileUtils::parentDir(list), cache);
    EXPECT_TRUE(tstrings::startsWith(FileUtils::lastComponent(list), L"cds-tmp-"));
    // The file already exists although no JVM has run yet.
    EXPECT_TRUE(FileUtils::pathExists(list));
}

// A request names nothing but a class list of the cache and this plan's
// archive; anything else is refused before a file is touched.
TEST_F(ArchiveBuilderTest, RefusesRequestsForAnythingElse) {
    const NativeString archiveName = FileUtils::lastComponent(archive().store().archivePath());
    const NativeString list = classList("cds-tmp-42-record-x.jsa", "java/lang/Object\n");
    // A real file where "../outside" leads from the cache, so that a refusal cannot be put down to
    // a missing file.
    dir.write("outside", "java/lang/Object\n");
    // In turn: another archive's name, a missing part, an extra part, a path out of the cache, an
    // escaped path, a name that is no class list, a malformed token, an empty token and an empty
    // request.
    const NativeString refused[] = {
        endedStarter + L"/cds-tmp-42-record-x.jsa/cds-0000000000000000.jsa",
        endedStarter + L"/cds-tmp-42-record-x.jsa",
        endedStarter + L"/cds-tmp-42-record-x.jsa/" + archiveName + L"/more",
        endedStarter + L"/../outside/" + archiveName,
        endedStarter + L"/cds-tmp-..%2f/" + archiveName,
        endedStarter + L"/notes.txt/" + archiveName,
        L"pid:1/cds-tmp-42-record-x.jsa/" + archiveName,
        L"/cds-tmp-42-record-x.jsa/" + archiveName,
        L"",
    };
    for (const NativeString& text : refused) {
        EXPECT_FALSE(archive().build(text)) << tstrings::toUtf8(text);
    }
    // Refused requests must have no side effects: no launch, no archive, and the valid list that
    // some of them name is still there.
    EXPECT_EQ(dumps(), 0);
    EXPECT_TRUE(FileUtils::pathExists(list));
    EXPECT_FALSE(archive().store().hasCompleteArchive());
}

TEST_F(ArchiveBuilderTest, TwoBuildersOfOneArchiveDumpOnce) {
    classList("cds-tmp-1-record-x.jsa", "one\n");
    classList("cds-tmp-2-record-x.jsa", "two\n");
    const ClassDataArchive planned = archive();
    // Builders are processes of their own (their files carry their ids).
    const auto builder = [&planned, this](const NativeString& list) {
        const pid_t child = fork();
        if (child == 0) {
            // _exit leaves at once, without the exit handlers and buffered output inherited from
            // the test process and without unwinding this test in the child. The exit status
            // carries the result of build().
            _exit(planned.build(request(list)) ? 0 : 1);
        }
        return child;
    };
    const pid_t one = builder(L"cds-tmp-1-record-x.jsa");
    // The half second that the launcher sleeps keeps the first dump running while this builder
    // arrives.
    const pid_t two = builder(L"cds-tmp-2-record-x.jsa");
    int oneStatus = -1;
    int twoStatus = -1;
    ASSERT_EQ(waitpid(one, &oneStatus, 0), one);
    ASSERT_EQ(waitpid(two, &twoStatus, 0), two);
    // The status holds an exit code only if the child ended by itself, so WIFEXITED is asked
    // first.
    const bool first = WIFEXITED(oneStatus) && WEXITSTATUS(oneStatus) == 0;
    const bool second = WIFEXITED(twoStatus) && WEXITSTATUS(twoStatus) == 0;
    EXPECT_EQ(dumps(), 1);
    // The builder that finds the lock taken may report either result; what counts is that one
    // succeeds and one dump ran.
    EXPECT_TRUE(first || second);
    EXPECT_TRUE(planned.store().hasCompleteArchive());
    // Neither list, lock nor temporary file is left.
    EXPECT_EQ(cacheFiles().size(), 2u) << ::testing::PrintToString(cacheFiles());
}

TEST_F(ArchiveBuilderTest, FailedDumpLeavesNothing) {
    // Replaced before anything is planned, so that the request and the build see the same runtime.
    writeRuntimeFile(RuntimeFiles::javaLauncher(), "#!/bin/sh\nexit 1\n");
    classList("cds-tmp-42-record-x.jsa", "java/lang/Object\n");
    EXPECT_FALSE(archive().build(request(L"cds-tmp-42-record-x.jsa")));
    // The class list is removed too, so a failed dump uses it up.
    EXPECT_EQ(cacheFiles(), NativeStringArray{});
}

TEST(ArchiveBuildLockTest, OneHolderAtATimeAndNeverThroughALink) {
    const ScratchDir dir;
    const NativeString path = dir.path("a.jsa.lock");
    {
        const auto held = ArchiveBuildLock::tryTake(path);
        ASSERT_TRUE(held);
        // A second attempt fails within the same process too, where record locks taken with fcntl
        // would not conflict.
        EXPECT_FALSE(ArchiveBuildLock::tryTake(path));
        EXPECT_TRUE(FileUtils::pathExists(path));
    }
    // Leaving the block destroyed the holder, which releases the lock and removes its file.
    EXPECT_FALSE(FileUtils::pathExists(path));
    // The result is a temporary, so this lock is gone again at the end of the statement and leaves
    // the name free for the link below.
    EXPECT_TRUE(ArchiveBuildLock::tryTake(path));

    const NativeString target = dir.write("victim", "kept");
    fs::create_symlink(dir.fsPath("victim"), dir.fsPath("a.jsa.lock"));
    // The link must be neither followed nor removed: its target keeps its bytes and the link is
    // still there afterwards.
    EXPECT_FALSE(ArchiveBuildLock::tryTake(path));
    EXPECT_EQ(*FileSystem::read(target, 100), "kept");
    EXPECT_TRUE(fs::is_symlink(dir.fsPath("a.jsa.lock")));
}

} // namespace
