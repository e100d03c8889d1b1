// Class-data archives on real files: the key over the archive's inputs, the
// cache directory's files, and the choice a launch makes from them.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>

#include "ArchiveKey.h"
#include "ArchiveStore.h"
#include "ClassDataArchive.h"
#include "FileSystem.h"
#include "PathSyntax.h"
#include "Paths.h"
#include "RuntimeFiles.h"
#include "ScratchDir.h"
#include "SysInfo.h"

namespace {

namespace fs = std::filesystem;

// Goes through UTF-8 because u8path reads its bytes as such on every platform, while a plain
// narrow string would be read in the local code page on Windows.
fs::path fsPath(const NativeString& path) {
    return fs::u8path(tstrings::toUtf8(path));
}

// Moves the file's modification time by the given seconds.
void touch(const NativeString& path, int seconds) {
    // Shifts the file's own time instead of taking the clock's: two writes in quick succession may
    // carry the same time, and a test that needs a difference would then fail now and then.
    const auto time = fs::last_write_time(fsPath(path));
    fs::last_write_time(fsPath(path), time + std::chrono::seconds(seconds));
}

// Starts a new key on each call, so equal results mean equal inputs and not a state carried over.
// A missing jar has to give a key as well, since the test below deletes the file and asks again.
std::string keyOf(const NativeString& jar, const NativeString& option) {
    return ArchiveKey().add("option", option).addFile("entry", jar).hex();
}

TEST(ArchiveKeyTest, ChangesWithEveryInput) {
    const ScratchDir dir;
    const NativeString jar = dir.write("app.jar", "classes");
    const std::string before = keyOf(jar, L"-Xmx1g");
    // The same inputs must give the same key again; otherwise no later launch would find the
    // archive an earlier one made.
    EXPECT_EQ(keyOf(jar, L"-Xmx1g"), before);
    EXPECT_NE(keyOf(jar, L"-Xmx2g"), before);

    // The same size, only a new time: what a rebuilt jar may look like.
    ScratchDir::writeAt(jar, "CLASSES");
    // "CLASSES" has the seven bytes of "classes", so the size cannot reveal the change. Moving the
    // time makes sure that the time does.
    touch(jar, 2);
    const std::string sameSize = keyOf(jar, L"-Xmx1g");
    EXPECT_NE(sameSize, before);

    // Twelve bytes instead of seven. Each step is compared with the state before it, not with the
    // first key.
    ScratchDir::writeAt(jar, "more classes");
    EXPECT_NE(keyOf(jar, L"-Xmx1g"), sameSize);

    // A file that is gone counts as an input of its own kind: it changes the key and does not stop
    // the computation.
    fs::remove(fsPath(jar));
    EXPECT_NE(keyOf(jar, L"-Xmx1g"), sameSize);

    // Texts are kept apart: ("ab", "c") is not ("a", "bc").
    EXPECT_NE(ArchiveKey().add("x", std::string("ab")).add("y", std::string("c")).hex(),
              ArchiveKey().add("x", std::string("a")).add("y", std::string("bc")).hex());
}

TEST(ArchivedPathEntriesTest, OptionFormsMainJarAndWhatCannotBeArchived) {
    const ScratchDir dir;
    // Real files are needed, because an entry that does not exist rules out an archive, as the
    // Missing row shows.
    const NativeString a = dir.write("a.jar", "a");
    const NativeString b = dir.write("b.jar", "b");
    const NativeString classes = dir.makeDir("classes");
    // Gives the directory a class to load, so the Directory row shows that directories are refused
    // even when they have something in them.
    dir.write("classes/Main.class", "x");
    const NativeString list = a + PathSyntax::listSeparator + b;

    // Two results look alike but differ: an empty list means that no entry was named and an
    // archive is still possible, while std::nullopt means that this launch cannot be archived.
    struct Row {
        const char* name;
        NativeStringArray options;
        NativeStringArray mainArgs;
        std::optional<NativeStringArray> expected;
    };
    // Entries come out in the order of the options: "-p b" before "--class-path a" gives b, a.
    // Reading the main arguments ends at the main jar or main class, so the second "-jar" in
    // MainJar adds nothing. In EmptyEntry the list ends in a separator; the java launcher reads
    // the empty entry behind it as the current directory, and so it is refused like one.
    const Row rows[] = {
        {"ClassPathList", {L"-Xmx1g", L"-classpath", list}, {L"Main"}, NativeStringArray{a, b}},
        {"ShortAndJoinedForms", {L"-cp", a, L"--module-path=" + b}, {L"-m", L"m/Main"},
         NativeStringArray{a, b}},
        {"ModulePathShortForm", {L"-p", b, L"--class-path", a}, {L"Main"}, NativeStringArray{b, a}},
        {"MainJar", {L"-Dx=1"}, {L"-jar", a, L"-jar", b}, NativeStringArray{a}},
        // After the main class, "-jar" is an argument of the application.
        {"ApplicationArgument", {}, {L"Main", L"-jar", b}, NativeStringArray{}},
        {"Directory", {L"-cp", a + PathSyntax::listSeparator + classes}, {L"Main"}, std::nullopt},
        {"Wildcard", {L"-cp", FileUtils::joinPath(dir.path(), L"*")}, {L"Main"}, std::nullopt},
        {"Missing", {L"-cp", dir.path("absent.jar")}, {L"Main"}, std::nullopt},
        {"EmptyEntry", {L"-cp", a + PathSyntax::listSeparator}, {L"Main"}, std::nullopt},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(archivedPathEntries(row.options, row.mainArgs), row.expected) << row.name;
    }
}

class ArchiveStoreTest : public ::testing::Test {
protected:
    // A finished run's file, promoted.
    NativeString promoted(const std::string& bytes) {
        // Follows the steps of a recording run: get a temporary name, fill the file, promote it.
        // Promotion consumes the temporary. When a complete archive is already there its content
        // stays, so the bytes passed in are not necessarily those found under the returned path.
        const NativeString temp = store.tempPath(L"record");
        ScratchDir::writeAt(temp, bytes);
        EXPECT_TRUE(store.promote(temp));
        EXPECT_FALSE(FileUtils::pathExists(temp));
        return store.archivePath();
    }

    // Must come before store, whose initialiser asks it for the path.
    ScratchDir dir;
    ArchiveStore store{dir.path(), "0123456789abcdef", L"jsa"};
};

// Existing under the final name is not enough: promotion also writes the seal next to the archive,
// and completeness is judged by both. Promoting over the unsealed file makes it complete.
TEST_F(ArchiveStoreTest, OnlyAPromotedArchiveIsComplete) {
    EXPECT_FALSE(store.hasCompleteArchive());
    // A file the runtime left under the final name is no complete archive.
    ScratchDir::writeAt(store.archivePath(), "archive");
    EXPECT_FALSE(store.hasCompleteArchive());

    promoted("archive");
    EXPECT_TRUE(store.hasCompleteArchive());
    EXPECT_EQ(*FileSystem::read(store.archivePath(), 100), "archive");
}

// A run that recorded nothing leaves its temporary file empty. The first promotion refuses and
// deletes it, the second meets a missing file and refuses without an exception.
TEST_F(ArchiveStoreTest, EmptyOrMissingRecordIsNotPromoted) {
    const NativeString temp = store.tempPath(L"record");
    EXPECT_TRUE(FileSystem::createNew(temp));
    EXPECT_FALSE(store.promote(temp));
    EXPECT_FALSE(FileUtils::pathExists(temp));
    EXPECT_FALSE(store.promote(temp));
    EXPECT_FALSE(store.hasCompleteArchive());
}

TEST_F(ArchiveStoreTest, DamagedArchiveIsNotComplete) {
    struct Row {
        const char* name;
        void (*damage)(const NativeString& archive);
    };
    // Each row breaks one thing a check could rest on: the size (three bytes left), the time, the
    // file itself, the seal, the seal's content, or the archive's presence with the seal left
    // behind.
    const Row rows[] = {
        {"Truncated", [](const NativeString& a) { fs::resize_file(fsPath(a), 3); }},
        {"OverwrittenInTheMiddle",
         [](const NativeString& a) {
             // Still seven bytes, so the size agrees with the seal and the moved time has to give
             // the change away.
             ScratchDir::writeAt(a, "arcXXve");
             touch(a, 2);
         }},
        {"ReplacedByAnotherFile",
         [](const NativeString& a) {
             const NativeString other = a + L".other";
             ScratchDir::writeAt(other, "archive");
             // The new file has the size of the old one and now takes its time too, so neither can
             // tell the two apart. The time must be copied before the rename, which puts the new
             // file in the old one's place.
             fs::last_write_time(fsPath(other), fs::last_write_time(fsPath(a)));
             fs::rename(fsPath(other), fsPath(a));
         }},
        {"SealRemoved", [](const NativeString& a) { fs::remove(fsPath(a + L".seal")); }},
        {"SealEmptied", [](const NativeString& a) { ScratchDir::writeAt(a + L".seal", ""); }},
        {"Removed", [](const NativeString& a) { fs::remove(fsPath(a)); }},
    };
    for (const Row& row : rows) {
        // From the second row on, the complete archive of the previous row is still there and
        // wins, so the file then holds "rebuilt". Both texts are seven bytes long, so the rows
        // that keep the size work with either.
        const NativeString archive = promoted("archive");
        ASSERT_TRUE(store.hasCompleteArchive()) << row.name;
        row.damage(archive);
        EXPECT_FALSE(store.hasCompleteArchive()) << row.name;
        // The next making run replaces it.
        promoted("rebuilt");
        EXPECT_TRUE(store.hasCompleteArchive()) << row.name;
        // The first archive wins only while it is complete. A damaged one must give way, or the
        // launcher would be stuck with it under this key.
        EXPECT_EQ(*FileSystem::read(archive, 100), "rebuilt") << row.name;
    }
}

// Two first runs at once: the first complete archive stays.
TEST_F(ArchiveStoreTest, FirstCompleteArchiveWins) {
    promoted("first");
    const NativeString second = store.tempPath(L"second");
    ScratchDir::writeAt(second, "second archive");
    // True says that a complete archive is in place, not that this file became it. The loser's
    // temporary is removed either way.
    EXPECT_TRUE(store.promote(second));
    EXPECT_FALSE(FileUtils::pathExists(second));
    EXPECT_EQ(*FileSystem::read(store.archivePath(), 100), "first");
}

TEST_F(ArchiveStoreTest, RemovesTempsOfDeadRunsAndArchivesOfOtherKeys) {
    // Belongs to the test process, which is alive, so the clean-up has to leave it alone.
    const NativeString own = store.tempPath(L"running");
    ScratchDir::writeAt(own, "running");
    // A process id that no system hands out.
    dir.write("cds-tmp-99999999-record-0123456789abcdef.jsa", "dead");
    // Without a process id in its name there is no owner that could still be running, so it goes
    // with the dead ones.
    dir.write("cds-tmp-record", "no owner");
    dir.write("cds-fedcba9876543210.jsa", "old");
    dir.write("cds-fedcba9876543210.jsa.seal", "old");
    dir.write("notes.txt", "not ours");
    promoted("archive");

    store.removeDeadTemps();
    store.removeOtherArchives();

    NativeStringArray left = FileSystem::list(dir.path());
    // A directory listing has no fixed order, so it is sorted to compare with the list below.
    // There the digit 0 sorts before the t of "tmp", which puts the archive and its seal ahead of
    // the temporary file.
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (NativeStringArray{L"cds-0123456789abcdef.jsa", L"cds-0123456789abcdef.jsa.seal",
                                       FileUtils::lastComponent(own), L"notes.txt"}));
}

// A runtime directory with what the launcher reads, and an image's
// configuration.
class ClassDataArchiveTest : public ::testing::Test {
protected:
    // The runtime path has to be set before writeRuntimeFile uses it. Of the three runtime files
    // the release file alone needs sensible text; the others hold a few bytes and are not loaded
    // by anything here.
    ClassDataArchiveTest() {
        runtime = dir.makeDir("runtime");
        writeRuntimeFile(RuntimeFiles::releaseFile(), "JAVA_VERSION=\"17.0.15\"\n");
        writeRuntimeFile(RuntimeFiles::vmLibrary(), "vm");
        writeRuntimeFile(RuntimeFiles::defaultArchive(), "base");
        jli = dir.write("jli", "jli");
        jar = dir.write("app.jar", "classes");
    }

    // The relative name may contain directories, so they are made first. Tests call it again to
    // replace the release file and so change the runtime under an otherwise equal launch.
    void writeRuntimeFile(const NativeString& relative, const std::string& bytes) {
        const NativeString path = FileUtils::joinPath(runtime, relative);
        fs::create_directories(fsPath(FileUtils::parentDir(path)));
        ScratchDir::writeAt(path, bytes);
    }

    // Takes the options by value to put the class path in front: {-Xmx1g} becomes -cp, jar,
    // -Xmx1g. The cache directory is named but not created, which leaves that to the code under
    // test.
    ClassDataArchive::Launch launch(NativeStringArray options = {}) const {
        options.insert(options.begin(), {L"-cp", jar});
        return {runtime, jli, options, {L"Main"}, dir.path("cache"), {}, {}};
    }

    static std::optional<ClassDataArchive> plan(const ClassDataArchive::Launch& what) {
        return ClassDataArchive::plan(what);
    }

    ScratchDir dir;
    NativeString runtime;
    NativeString jli;
    NativeString jar;
};

// Release 17 with a default archive and no java launcher in the runtime directory, so the run
// itself has to dump.
TEST_F(ClassDataArchiveTest, ARuntimeWithADefaultArchiveGetsADynamicOne) {
    const auto archive = plan(launch());
    ASSERT_TRUE(archive);
    EXPECT_EQ(archive->mechanism(), ArchiveMechanism::dynamicArchive);
}

TEST_F(ClassDataArchiveTest, LaunchesThatGetNone) {
    ClassDataArchive::Launch noCache = launch();
    noCache.cacheDir.clear();
    EXPECT_FALSE(plan(noCache));
    EXPECT_FALSE(plan(launch({L"-Xshare:off"})));
    // The fixture's jar alone could be archived; the directory in the second -cp rules out the
    // whole launch.
    EXPECT_FALSE(plan(launch({L"-cp", dir.makeDir("classes")})));

    // From here on the runtime itself is changed and stays so; the cases above need release 17 and
    // must come first. The three steps are a release too old, a text without a version, and no
    // file at all.
    writeRuntimeFile(RuntimeFiles::releaseFile(), "JAVA_VERSION=\"11.0.2\"\n");
    EXPECT_FALSE(plan(launch()));
    writeRuntimeFile(RuntimeFiles::releaseFile(), "not a release file");
    EXPECT_FALSE(plan(launch()));
    fs::remove(fsPath(FileUtils::joinPath(runtime, RuntimeFiles::releaseFile())));
    EXPECT_FALSE(plan(launch()));
}

TEST_F(ClassDataArchiveTest, ArchiveNameFollowsRuntimeOptionsAndSections) {
    // A copy, because the planned archive is a temporary that ends with the statement.
    const NativeString base = plan(launch())->store().archivePath();
    EXPECT_EQ(plan(launch())->store().archivePath(), base);
    EXPECT_EQ(FileUtils::parentDir(base), dir.path("cache"));

    EXPECT_NE(plan(launch({L"-Xmx1g"}))->store().archivePath(), base);
    // Options meant just for using or just for making an archive count as well, so changing either
    // list leads to a new archive instead of reusing one made under other settings.
    ClassDataArchive::Launch withUseOption = launch();
    withUseOption.useOptions = {L"-Xshare:auto"};
    EXPECT_NE(plan(withUseOption)->store().archivePath(), base);
    ClassDataArchive::Launch withMakeOption = launch();
    withMakeOption.makeOptions = {L"-Xmx1g"};
    EXPECT_NE(plan(withMakeOption)->store().archivePath(), base);
    // The feature release is 17 as before, yet the name changes: more of the runtime goes into the
    // key than that number.
    writeRuntimeFile(RuntimeFiles::releaseFile(), "JAVA_VERSION=\"17.0.16\"\n");
    EXPECT_NE(plan(launch())->store().archivePath(), base);
}

TEST_F(ClassDataArchiveTest, RecordsFirstThenUsesTheCompleteArchive) {
    ClassDataArchive::Launch what = launch();
    what.useOptions = {L"-Dused=1"};
    what.makeOptions = {L"-Dmaking=1"};
    const auto first = plan(what);
    // With no complete archive yet, the launch is told to record. Asking for the options is not a
    // mere query: it also creates the output file checked below.
    const NativeStringArray recording = first->launchOptions();
    // Guards the reads of elements 1 and 2.
    ASSERT_EQ(recording.size(), 3u);
    const NativeString prefix = L"-XX:ArchiveClassesAtExit=";
    ASSERT_TRUE(tstrings::startsWith(recording[1], prefix));
    const NativeString output = recording[1].substr(prefix.size());
    // Made beforehand, in the cache directory, under a name of its own.
    EXPECT_TRUE(FileUtils::pathExists(output));
    EXPECT_EQ(FileUtils::parentDir(output), dir.path("cache"));
    EXPECT_NE(output, first->store().archivePath());
    EXPECT_EQ(recording[2], L"-Dmaking=1");

    // Plays the part of the runtime, which would write this file when the application ends.
    ScratchDir::writeAt(output, "dumped classes");
    ASSERT_TRUE(first->store().promote(output));

    // An equal launch gives the same key and so finds the promoted archive. The options now name
    // it for use, with the use option in place of the make option.
    EXPECT_EQ(plan(what)->launchOptions(),
              (NativeStringArray{L"-Xlog:cds*=off",
                                 L"-XX:SharedArchiveFile=" + first->store().archivePath(),
                                 L"-Dused=1"}));
}

TEST_F(ClassDataArchiveTest, UnusableCacheDirectoryGivesNoOptions) {
    dir.write("cache", "a file where the directory should be");
    // A plan is still made and merely has no options to give, so a cache that cannot be written
    // costs the archive and not the launch. The second case asks for a directory below a regular
    // file, which cannot be created.
    EXPECT_TRUE(plan(launch())->launchOptions().empty());
    ClassDataArchive::Launch below = launch();
    below.cacheDir = FileUtils::joinPath(dir.path("cache"), L"app");
    EXPECT_TRUE(plan(below)->launchOptions().empty());
}

} // namespace
