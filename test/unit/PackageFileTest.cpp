#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "Errors.h"
#include "Logging.h"
#include "PackageFile.h"
#include "Paths.h"
#include "RecordCapture.h"
#include "ScratchDir.h"

namespace {

class PackageFileTest : public ::testing::Test {
protected:
    // Each record written so far as "<level> <message>".
    std::vector<NativeString> recordTexts() const {
        std::vector<NativeString> texts;
        for (const LogEvent& record : recorder.records) {
            texts.push_back(record.levelName + L" " + record.message);
        }
        return texts;
    }

    // The file where the launcher looks for it, whatever the platform makes
    // of the backslash that joins it.
    NativeString packagePath() const { return FileUtils::joinPath(appDir, L".package"); }

    ScratchDir dir;
    const NativeString appDir = dir.makeDir("app");
    RecordCapture recorder;
};

struct NameCase {
    const char* name;
    std::optional<std::string> content; // no file when absent
    NativeString expectedName;
    // The expected "Package name is [...]" record, when one is written.
    std::optional<NativeString> nameRecord;
};

void PrintTo(const NameCase& c, std::ostream* os) { *os << c.name; }

class PackageFileNameTest : public PackageFileTest,
                            public ::testing::WithParamInterface<NameCase> {};

TEST_P(PackageFileNameTest, TakesFirstLineWhole) {
    const NameCase& c = GetParam();
    if (c.content) {
        ScratchDir::writeAt(packagePath(), *c.content);
    }
    const PackageFile file = PackageFile::loadFromAppDir(appDir);
    EXPECT_EQ(file.packageName(), c.expectedName);

    std::vector<NativeString> expected;
    if (c.content) {
        expected.push_back(L"TRACE Read \"" + packagePath() + L"\" package file");
    }
    if (c.nameRecord) {
        expected.push_back(L"TRACE Package name is [" + *c.nameRecord + L"]");
    }
    EXPECT_EQ(recordTexts(), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Files, PackageFileNameTest,
    ::testing::Values(
        NameCase{"NoFile", std::nullopt, L"", std::nullopt},
        NameCase{"EmptyFile", "", L"", std::nullopt},
        NameCase{"CtrlZFirst", "\x1a" "com.example\n", L"", std::nullopt},
        NameCase{"EmptyFirstLine", "\ncom.example\n", L"", L""},
        NameCase{"CrLfDropped", "com.example.app\r\nsecond\r\n", L"com.example.app",
                 L"com.example.app"},
        NameCase{"LoneCrKept", "a\rb\r\r\n", L"a\rb\r", L"a\rb\r"},
        NameCase{"BlanksKept", "  my app \t\n", L"  my app \t", L"  my app \t"},
        NameCase{"NoLineFeed", "pkg", L"pkg", L"pkg"},
        NameCase{"Utf8", "Gr\xc3\xbc\xc3\x9f-\xf0\x9f\x98\x80\n", L"Gr\u00fc\u00df-\xd83d\xde00",
                 L"Gr\u00fc\u00df-\xd83d\xde00"},
        NameCase{"ByteOrderMarkKept", "\xEF\xBB\xBFpkg\n", L"\uFEFFpkg", L"\uFEFFpkg"},
        NameCase{"InvalidUtf8", "pkg\xff\nnext\n", L"", L""}),
    [](const ::testing::TestParamInfo<NameCase>& info) { return info.param.name; });

TEST_F(PackageFileTest, DirectoryIsOpenError) {
    std::filesystem::create_directory(std::filesystem::u8path(tstrings::toUtf8(packagePath())));
#ifdef _WIN32
    errno = EACCES;
#else
    errno = EISDIR;
#endif
    const std::string expected =
        "Error opening \"" + tstrings::toUtf8(packagePath()) + "\" file: " + errnoText();
    try {
        PackageFile::loadFromAppDir(appDir);
        FAIL() << "no error";
    } catch (const std::runtime_error& e) {
        const auto* error = dynamic_cast<const OvErrorBase*>(&e);
        ASSERT_NE(error, nullptr);
        EXPECT_EQ(std::string(error->plainMessage()), expected);
    }
}

} // namespace
