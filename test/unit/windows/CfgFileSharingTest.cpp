/*
 * Checks how the loaders of the cfg file and of the .package file behave when another handle
 * already has the file open. Each test writes its file into a ScratchDir, opens it a second time
 * through holdOpen and then calls the loader while that handle is still alive. The share mode
 * given to holdOpen decides the outcome: 0 makes the load fail, read and write sharing lets it
 * succeed.
 */
#include <gtest/gtest.h>

#include <windows.h>

#include <cerrno>
#include <string>

#include "CfgFile.h"
#include "OwnedHandle.h"
#include "PackageFile.h"
#include "Paths.h"
#include "PlainError.h"
#include "ScratchDir.h"

namespace {

// Opens path as another program would hold it; share mode 0 denies every
// other open, reading included.
UniqueFileHandle holdOpen(const NativeString& path, DWORD access, DWORD shareMode) {
    return UniqueFileHandle(CreateFileW(path.c_str(), access, shareMode, nullptr,
                                        OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
}

TEST(CfgFileSharing, FileLockedByAnotherOpenIsOpenError) {
    const ScratchDir dir;
    const NativeString path = dir.write("app.cfg", "[Application]\napp.mainjar=a.jar\n");
    // The file has to exist by now, since holdOpen uses OPEN_EXISTING. The handle lives to the end
    // of the test, so the load below meets it.
    const UniqueFileHandle lock = holdOpen(path, GENERIC_READ | GENERIC_WRITE, 0);
    ASSERT_TRUE(lock) << GetLastError();
    EXPECT_EQ(plainErrorOf([&] { CfgFile::load(path); }),
              "Error opening \"" + tstrings::toUtf8(path) + "\" file: " + errnoTextFor(EACCES));
}

TEST(CfgFileSharing, ReadsWhileAnotherOpenWrites) {
    // The parser's open denies nobody, so a writer that shares read and
    // write access does not keep it out.
    const ScratchDir dir;
    const NativeString path = dir.write("app.cfg", "[Application]\napp.mainjar=a.jar\n");
    // FILE_SHARE_READ is what lets the parser's read open through; without it this would be the
    // locked case again.
    const UniqueFileHandle writer =
        holdOpen(path, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE);
    ASSERT_TRUE(writer) << GetLastError();
    const CfgFile cfg = CfgFile::load(path);
    const CfgFile::SectionData& app = cfg.sectionData(CfgFile::SectionKey::Application);
    ASSERT_EQ(app.size(), 1u);
    EXPECT_EQ(CfgFile::lastValue(*app.begin()), L"a.jar");
}

TEST(PackageFileSharing, LockedPackageFileIsOpenError) {
    const ScratchDir dir;
    const NativeString appDir = dir.makeDir("app");
    const NativeString path = FileUtils::joinPath(appDir, L".package");
    ScratchDir::writeAt(path, "com.example\n");
    const UniqueFileHandle lock = holdOpen(path, GENERIC_READ | GENERIC_WRITE, 0);
    ASSERT_TRUE(lock) << GetLastError();
    // The sharing violation surfaces as EACCES, and the message names the .package file although
    // the caller passed only its directory.
    EXPECT_EQ(plainErrorOf([&] { PackageFile::loadFromAppDir(appDir); }),
              "Error opening \"" + tstrings::toUtf8(path) + "\" file: " + errnoTextFor(EACCES));
}

} // namespace
