// On every platform: environment variables, module paths,
// command arguments and the file-system queries of FileUtils, against the
// real process and real files.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "Errors.h"
#include "Paths.h"
#include "ScratchDir.h"
#include "SysInfo.h"
#include "Toolbox.h"
#include "tstrings.h"

namespace {

NativeString uniqueName(const char* stem) {
    static int counter = 0;
    return (tstrings::Builder() << "HALYARD_SYSINFO_TEST_" << stem << "_" << ++counter).str();
}

// ------------------------------------------------------ environment variables

TEST(SysInfoEnv, ValuesOfEveryLengthReadBackWhole) {
    // 9 units fit the first buffer of 10 with the terminator; 10 and more
    // need the second call. 32766 is the longest value Windows (and Wine)
    // keep.
    for (std::size_t length : {1u, 9u, 10u, 11u, 19u, 20u, 21u, 259u, 260u, 5000u, 32766u}) {
        SCOPED_TRACE(length);
        const NativeString name = uniqueName("LEN");
        NativeString value;
        for (std::size_t i = 0; i < length; ++i) {
            value.push_back(static_cast<wchar_t>(L'a' + i % 26));
        }
        SysInfo::setEnvVariable(name, value);
        const NativeString thrower = SysInfo::getEnvVariable(name);
        const NativeString noThrow = SysInfo::getEnvVariable(name, L"default");
        EXPECT_EQ(thrower.size(), length);
        EXPECT_EQ(noThrow.size(), length);
        EXPECT_TRUE(thrower == value && noThrow == value);
    }
}

TEST(SysInfoEnv, EmptyValueIsNotUnset) {
    const NativeString name = uniqueName("EMPTY");
    SysInfo::setEnvVariable(name, L"");
    EXPECT_EQ(SysInfo::getEnvVariable(name), L"");
    EXPECT_EQ(SysInfo::getEnvVariable(name, L"default"), L"");
}

TEST(SysInfoEnv, UnsetVariable) {
    const NativeString name = uniqueName("UNSET");
    EXPECT_EQ(SysInfo::getEnvVariable(name, L"default"), L"default");
    EXPECT_EQ(SysInfo::getEnvVariable(name, L""), L"");
    try {
        SysInfo::getEnvVariable(name);
        FAIL() << "no exception";
    } catch (const OvErrorBase& e) {
        const std::string expected =
            "GetEnvironmentVariable(" + tstrings::toUtf8(name) + ") failed. Variable not set";
        EXPECT_EQ(std::string(e.plainMessage()).rfind(expected, 0), 0u) << e.plainMessage();
#ifdef _WIN32
        EXPECT_NE(std::string(e.plainMessage()).find("System error [203](system error 203 ("),
                  std::string::npos)
            << e.plainMessage();
#endif
    }
}

TEST(SysInfoEnv, NonAsciiNamesAndValues) {
    const NativeString name = uniqueName("\xC3\x9C" "BER");
    const NativeString value = tstrings::fromUtf8("C:\\Gr\xC3\xBC\xC3\x9F" "e\\\xE2\x82\xAC\\\xF0\x9F\x98\x80");
    ASSERT_FALSE(value.empty());
    SysInfo::setEnvVariable(name, value);
    EXPECT_EQ(SysInfo::getEnvVariable(name), value);
}

TEST(SysInfoEnv, SetReplacesTheValue) {
    const NativeString name = uniqueName("REPLACE");
    SysInfo::setEnvVariable(name, L"first value that is long");
    SysInfo::setEnvVariable(name, L"2nd");
    EXPECT_EQ(SysInfo::getEnvVariable(name), L"2nd");
}

TEST(SysInfoEnv, SettingAnInvalidNameThrows) {
    try {
        SysInfo::setEnvVariable(L"", L"x");
        FAIL() << "no exception";
    } catch (const OvErrorBase& e) {
        EXPECT_EQ(std::string(e.plainMessage()).rfind("SetEnvironmentVariable(, x) failed", 0), 0u)
            << e.plainMessage();
    }
}

// ------------------------------------------------------------- module paths

TEST(SysInfoModule, CurrentModuleIsTheTestProgram) {
    const NativeString path = SysInfo::getCurrentModulePath();
    EXPECT_TRUE(tstrings::startsWith(FileUtils::lastComponent(path), L"halyard_unit_tests"))
        << tstrings::toUtf8(path);
    EXPECT_TRUE(FileUtils::pathExists(path));
    EXPECT_NE(SysInfo::getCurrentModuleHandle(), nullptr);
}

TEST(SysInfoModule, ProcessModulePathIsAbsolute) {
    const NativeString path = SysInfo::getProcessModulePath();
    EXPECT_EQ(path, FileUtils::toAbsolutePath(path));
    EXPECT_EQ(FileUtils::lastComponent(path), FileUtils::lastComponent(SysInfo::getCurrentModulePath()));
    EXPECT_TRUE(FileUtils::pathExists(path));
}

TEST(SysInfoCommandArgs, AreTheProgramsArgumentsWithoutItsName) {
    const std::vector<std::string> argv = ::testing::internal::GetArgvs();
    const NativeStringArray args = SysInfo::getCommandArgs();
    ASSERT_EQ(args.size() + 1, argv.size());
    for (std::size_t i = 0; i < args.size(); ++i) {
        EXPECT_EQ(tstrings::toUtf8(args[i]), argv[i + 1]);
    }
}

// ------------------------------------------------------ file-system queries

class FileQueries : public ::testing::Test {
protected:
    ScratchDir scratch;
};

TEST_F(FileQueries, PathExistsForFilesAndDirectories) {
    const NativeString file = scratch.write("file.txt", "x");
    const NativeString dir = scratch.makeDir("sub");
    const NativeString nonAscii = scratch.write("gr\xC3\xBC\xC3\x9F" "e.txt", "");
    EXPECT_TRUE(FileUtils::pathExists(file));
    EXPECT_TRUE(FileUtils::pathExists(dir));
    EXPECT_TRUE(FileUtils::pathExists(scratch.path()));
    EXPECT_TRUE(FileUtils::pathExists(nonAscii));
    EXPECT_FALSE(FileUtils::pathExists(scratch.path("missing.txt")));
    EXPECT_FALSE(FileUtils::pathExists(scratch.path("missing/file.txt")));
    EXPECT_FALSE(FileUtils::pathExists(L""));
}

class CurrentDirGuard {
public:
    explicit CurrentDirGuard(const std::filesystem::path& dir)
        : saved(std::filesystem::current_path()) {
        std::filesystem::current_path(dir);
    }
    ~CurrentDirGuard() { std::filesystem::current_path(saved); }

private:
    std::filesystem::path saved;
};

NativeString nativeForm(const std::filesystem::path& p) {
    return tstrings::fromUtf8(p.u8string());
}

TEST_F(FileQueries, EmptyPathIsTheCurrentDirectory) {
    const CurrentDirGuard cwd(scratch.fsPath(""));
    EXPECT_EQ(FileUtils::toAbsolutePath(L""), nativeForm(std::filesystem::current_path()));
}

TEST_F(FileQueries, RelativePathIsResolvedAgainstTheCurrentDirectory) {
    scratch.makeDir("a/b");
    const CurrentDirGuard cwd(scratch.fsPath(""));
    const NativeString root = nativeForm(std::filesystem::current_path());
#ifdef _WIN32
    const NativeString sep = L"\\";
#else
    const NativeString sep = L"/";
#endif
    const struct {
        const char* name;
        NativeString relative;
        NativeString absolute;
    } cases[] = {
        {"dotdot_and_slashes", L"a/b/../c.txt", root + sep + L"a" + sep + L"c.txt"},
        {"dot", L"./a/./b", root + sep + L"a" + sep + L"b"},
        {"missing_file", L"no/such/file", root + sep + L"no" + sep + L"such" + sep + L"file"},
        {"parent_of_root_dir", L"a/../..", nativeForm(std::filesystem::current_path().parent_path())},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const NativeString result = FileUtils::toAbsolutePath(c.relative);
        EXPECT_EQ(result, c.absolute);
#ifdef _WIN32
        EXPECT_EQ(result.find(L'/'), NativeString::npos);
#endif
    }
}

TEST_F(FileQueries, AbsolutePathLongerThanMaxPath) {
    const CurrentDirGuard cwd(scratch.fsPath(""));
    NativeString relative;
    for (int i = 0; i < 30; ++i) {
        relative += L"component_" + std::to_wstring(i) + L"/";
    }
    relative += L"end";
    const NativeString result = FileUtils::toAbsolutePath(relative);
    EXPECT_GT(result.size(), 300u);
    EXPECT_TRUE(tstrings::endsWith(result, L"component_29" + NativeString(1, result[result.size() - 4]) + L"end"));
    EXPECT_EQ(FileUtils::lastComponent(result), L"end");
}

} // namespace
