// The cache's rules against other users on Linux: directories that others
// can change are not trusted, files are created new and never through a
// link.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>

#include "ArchiveStore.h"
#include "FileSystem.h"
#include "Paths.h"
#include "PrivateFiles.h"
#include "ScratchDir.h"

namespace {

namespace fs = std::filesystem;

// Goes through UTF-8, so the conversion does not depend on the locale.
fs::path fsPath(const NativeString& path) {
    return fs::u8path(tstrings::toUtf8(path));
}

// Real directories, open to others or not, and links.
TEST(PrivateFilesTest, DistrustsWhatOthersCanChange) {
    const ScratchDir dir;
    const NativeString own = dir.makeDir("own");
    // Set explicitly, so the result does not depend on the umask.
    fs::permissions(fsPath(own), fs::perms::owner_all);
    // An empty result means trusted. The reason is dereferenced only when the check fails, because
    // GoogleTest does not evaluate the streamed message otherwise.
    EXPECT_EQ(PrivateFiles::distrust(own), std::nullopt) << tstrings::toUtf8(*PrivateFiles::distrust(own));
    // A path that does not exist yet is judged by the directories above it that do.
    EXPECT_EQ(PrivateFiles::distrust(FileUtils::joinPath(own, L"not/made/yet")), std::nullopt);
    EXPECT_TRUE(PrivateFiles::makeTrustedDirectory(FileUtils::joinPath(own, L"made")));
    // The new directory must grant nothing to the group or to others.
    EXPECT_EQ(fs::status(fsPath(FileUtils::joinPath(own, L"made"))).permissions() &
                  (fs::perms::group_all | fs::perms::others_all),
              fs::perms::none);

    const NativeString shared = dir.makeDir("shared");
    fs::permissions(fsPath(shared), fs::perms::all);
    // "app" does not exist; the open parent alone is reason enough, since others could create or
    // replace entries in it. The two checks below show that nothing is made there either.
    EXPECT_NE(PrivateFiles::distrust(FileUtils::joinPath(shared, L"app")), std::nullopt);
    EXPECT_FALSE(PrivateFiles::makeTrustedDirectory(FileUtils::joinPath(shared, L"app")));
    EXPECT_FALSE(FileUtils::pathExists(FileUtils::joinPath(shared, L"app")));
    // What a relative path means depends on the working directory, so it is refused.
    EXPECT_NE(PrivateFiles::distrust(L"relative"), std::nullopt);
}

TEST(PrivateFilesTest, CreatesNewFilesOnlyNeverThroughALink) {
    const ScratchDir dir;
    const NativeString victim = dir.write("victim", "own");
    const NativeString link = dir.path("link");
    fs::create_symlink(fsPath(victim), fsPath(link));
    // A link to nothing is a case of its own: an ordinary create would follow it and make the
    // target, which line by line existence checks would miss.
    const NativeString dangling = dir.path("dangling");
    fs::create_symlink(fsPath(dir.path("absent")), fsPath(dangling));

    EXPECT_FALSE(PrivateFiles::createExclusive(link, "overwritten"));
    EXPECT_FALSE(PrivateFiles::createExclusive(dangling, "made"));
    // A regular file in the way is refused as well, not truncated.
    EXPECT_FALSE(PrivateFiles::createExclusive(victim, "overwritten"));
    EXPECT_EQ(*FileSystem::read(victim, 100), "own");
    EXPECT_FALSE(FileUtils::pathExists(dir.path("absent")));

    const NativeString fresh = dir.path("fresh");
    EXPECT_TRUE(PrivateFiles::createExclusive(fresh, "bytes"));
    EXPECT_EQ(*FileSystem::read(fresh, 100), "bytes");
    // Exactly read and write for the owner, compared as a whole so that an extra bit fails.
    EXPECT_EQ(fs::status(fsPath(fresh)).permissions(), fs::perms::owner_read | fs::perms::owner_write);
}

// The seal's temporary name taken by a link: promote removes it, and the
// file it leads to stays as it was.
TEST(ArchiveStoreLinkTest, PromoteNeverWritesThroughALink) {
    const ScratchDir dir;
    const ArchiveStore store{dir.path(), "0123456789abcdef", L"jsa"};
    const NativeString victim = dir.write("victim", "own");
    const NativeString temp = store.tempPath(L"record");
    ScratchDir::writeAt(temp, "archive");
    // promote writes the seal under the temporary name plus ".seal", which is why the link is put
    // there.
    fs::create_symlink(fsPath(victim), fsPath(temp + L".seal"));
    // The link does not make promote fail: the archive still ends up complete with its seal.
    EXPECT_TRUE(store.promote(temp));
    EXPECT_EQ(*FileSystem::read(victim, 100), "own");
    EXPECT_TRUE(store.hasCompleteArchive());
}

} // namespace
