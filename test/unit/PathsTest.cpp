// The platform-neutral path operations, case by case.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "Paths.h"

namespace {

struct PathCase {
    const char* name;
    NativeString path;
    NativeString lastComponent;
    NativeString parentDir;
    NativeString trimmed;
    NativeString stripped;
};

// Lets CTest and GoogleTest name the case instead of dumping its bytes.
void PrintTo(const PathCase& c, std::ostream* os) {
    *os << c.name;
}

class PathOperations : public ::testing::TestWithParam<PathCase> {};

TEST_P(PathOperations, LastComponent) {
    EXPECT_EQ(FileUtils::lastComponent(GetParam().path), GetParam().lastComponent);
}

TEST_P(PathOperations, ParentDir) {
    EXPECT_EQ(FileUtils::parentDir(GetParam().path), GetParam().parentDir);
}

TEST_P(PathOperations, TrimTrailingSeparators) {
    EXPECT_EQ(FileUtils::trimTrailingSeparators(GetParam().path), GetParam().trimmed);
}

TEST_P(PathOperations, StripExtension) {
    EXPECT_EQ(FileUtils::stripExtension(GetParam().path), GetParam().stripped);
}

INSTANTIATE_TEST_SUITE_P(
    Table, PathOperations,
    ::testing::Values(
        //        name                  path           last       parent     trimmed     stripped
        PathCase{"empty",              L"",           L"",       L"",       L"",        L""},
        PathCase{"a",                  L"a",          L"a",      L"",       L"a",       L"a"},
        PathCase{"drive_a_b",          L"C:\\a\\b",   L"b",      L"C:\\a",  L"C:\\a\\b", L"C:\\a\\b"},
        PathCase{"drive_a_b_slash",    L"C:\\a\\b\\", L"",       L"C:\\a\\b", L"C:\\a\\b", L"C:\\a\\b\\"},
        PathCase{"drive_a",            L"C:\\a",      L"a",      L"C:",     L"C:\\a",   L"C:\\a"},
        PathCase{"drive_root",         L"C:\\",       L"",       L"C:",     L"C:",      L"C:\\"},
        PathCase{"drive_only",         L"C:",         L"C:",     L"",       L"C:",      L"C:"},
        PathCase{"rooted_a",           L"\\a",        L"a",      L"",       L"\\a",     L"\\a"},
        PathCase{"double_backslash",   L"a\\\\b",     L"b",      L"a",      L"a\\\\b",  L"a\\\\b"},
        PathCase{"slashes",            L"a/b/c",      L"c",      L"a/b",    L"a/b/c",   L"a/b/c"},
        PathCase{"slash_dot",          L"a/b/.",      L".",      L"a",      L"a/b/.",   L"a/b/"},
        PathCase{"backslash_dot",      L"a\\b\\.",    L".",      L"a",      L"a\\b\\.", L"a\\b\\"},
        PathCase{"backslash_dotdot",   L"a\\b\\..",   L"..",     L"a\\b",   L"a\\b\\..", L"a\\b\\."},
        PathCase{"file_exe",           L"file.exe",   L"file.exe", L"",     L"file.exe", L"file"},
        PathCase{"dot_in_dir",         L"dir.d\\file", L"file",  L"dir.d",  L"dir.d\\file", L"dir.d\\file"},
        PathCase{"dot_in_dir_slashes", L"x/y.z/w",    L"w",      L"x/y.z",  L"x/y.z/w", L"x/y.z/w"},
        PathCase{"hidden",             L".hidden",    L".hidden", L"",      L".hidden", L""},
        // Separator mixes and runs.
        PathCase{"only_separators",    L"\\/\\",      L"",       L"",       L"",        L"\\/\\"},
        PathCase{"mixed_separators",   L"C:\\a/b",    L"b",      L"C:\\a",  L"C:\\a/b", L"C:\\a/b"},
        PathCase{"two_extensions",     L"C:\\a\\x.tar.gz", L"x.tar.gz", L"C:\\a", L"C:\\a\\x.tar.gz", L"C:\\a\\x.tar"},
        PathCase{"lone_dot_component", L"\\.",        L".",      L"",       L"\\.",     L"\\"}),
    [](const ::testing::TestParamInfo<PathCase>& info) { return std::string(info.param.name); });

struct JoinCase {
    const char* name;
    NativeString a;
    NativeString b;
    NativeString joined;
};

// Lets CTest and GoogleTest name the case instead of dumping its bytes.
void PrintTo(const JoinCase& c, std::ostream* os) {
    *os << c.name;
}

class JoinPath : public ::testing::TestWithParam<JoinCase> {};

TEST_P(JoinPath, JoinsWithOneBackslash) {
    EXPECT_EQ(FileUtils::joinPath(GetParam().a, GetParam().b), GetParam().joined);
}

INSTANTIATE_TEST_SUITE_P(
    Table, JoinPath,
    ::testing::Values(JoinCase{"plain", L"C:\\x", L"y", L"C:\\x\\y"},
                      JoinCase{"a_trailing_backslash", L"C:\\x\\", L"y", L"C:\\x\\y"},
                      JoinCase{"b_leading_backslash", L"C:\\x", L"\\y", L"C:\\x\\y"},
                      JoinCase{"slashes_both_sides", L"a/", L"/b", L"a\\b"},
                      JoinCase{"only_one_leading_separator_of_b_dropped", L"C:\\x\\\\", L"\\\\y", L"C:\\x\\\\y"},
                      JoinCase{"a_is_a_separator", L"\\", L"y", L"\\y"},
                      JoinCase{"drive", L"C:", L"y", L"C:\\y"},
                      JoinCase{"a_empty", L"", L"y", L"y"},
                      JoinCase{"b_empty", L"x", L"", L"x"},
                      JoinCase{"b_trailing_slash_kept", L"a", L"b/", L"a\\b/"},
                      JoinCase{"both_empty", L"", L"", L""}),
    [](const ::testing::TestParamInfo<JoinCase>& info) { return std::string(info.param.name); });

TEST(PathBuilderTest, JoinsEveryComponent) {
    const NativeString bin = L"C:\\img\\runtime\\bin\\";
    const NativeString jvm = FileUtils::PathBuilder() << bin << L"server" << L"jvm.dll";
    EXPECT_EQ(jvm, L"C:\\img\\runtime\\bin\\server\\jvm.dll");
    EXPECT_EQ((FileUtils::PathBuilder(L"R") << L"app").str(), L"R\\app");
    EXPECT_EQ(FileUtils::PathBuilder().str(), L"");
}

} // namespace
