// The platform-neutral path operations, case by case, in the syntax of the
// platform under test.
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

#ifdef _WIN32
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
#else
INSTANTIATE_TEST_SUITE_P(
    Table, PathOperations,
    ::testing::Values(
        //        name                  path             last        parent     trimmed        stripped
        PathCase{"empty",              L"",             L"",        L"",       L"",           L""},
        PathCase{"a",                  L"a",            L"a",       L"",       L"a",          L"a"},
        PathCase{"rooted_a_b",         L"/a/b",         L"b",       L"/a",     L"/a/b",       L"/a/b"},
        PathCase{"trailing_slash",     L"/a/b/",        L"",        L"/a/b",   L"/a/b",       L"/a/b/"},
        PathCase{"rooted_a",           L"/a",           L"a",       L"",       L"/a",         L"/a"},
        PathCase{"root",               L"/",            L"",        L"",       L"",           L"/"},
        PathCase{"double_slash",       L"a//b",         L"b",       L"a",      L"a//b",       L"a//b"},
        PathCase{"slash_dot",          L"a/b/.",        L".",       L"a",      L"a/b/.",      L"a/b/"},
        PathCase{"slash_dotdot",       L"a/b/..",       L"..",      L"a/b",    L"a/b/..",     L"a/b/."},
        PathCase{"file_ext",           L"file.sh",      L"file.sh", L"",       L"file.sh",    L"file"},
        PathCase{"dot_in_dir",         L"x/y.z/w",      L"w",       L"x/y.z",  L"x/y.z/w",    L"x/y.z/w"},
        PathCase{"hidden",             L".hidden",      L".hidden", L"",       L".hidden",    L""},
        // A backslash is part of a Linux file name, never a separator.
        PathCase{"backslash_in_name",  L"/a/b\\c",     L"b\\c",   L"/a",     L"/a/b\\c",   L"/a/b\\c"},
        PathCase{"backslash_dot_name", L"/a/b\\.x",    L"b\\.x",  L"/a",     L"/a/b\\.x",  L"/a/b\\"},
        PathCase{"two_extensions",     L"/a/x.tar.gz",  L"x.tar.gz", L"/a",    L"/a/x.tar.gz", L"/a/x.tar"},
        PathCase{"lone_dot_component", L"/.",           L".",       L"",       L"/.",         L"/"}),
    [](const ::testing::TestParamInfo<PathCase>& info) { return std::string(info.param.name); });

#endif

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

#ifdef _WIN32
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
#else
TEST_P(JoinPath, JoinsWithOneSlash) {
    EXPECT_EQ(FileUtils::joinPath(GetParam().a, GetParam().b), GetParam().joined);
}

INSTANTIATE_TEST_SUITE_P(
    Table, JoinPath,
    ::testing::Values(JoinCase{"plain", L"/x", L"y", L"/x/y"},
                      JoinCase{"a_trailing_slash", L"/x/", L"y", L"/x/y"},
                      JoinCase{"b_leading_slash", L"/x", L"/y", L"/x/y"},
                      JoinCase{"only_one_leading_separator_of_b_dropped", L"/x//", L"//y", L"/x//y"},
                      JoinCase{"a_is_a_separator", L"/", L"y", L"/y"},
                      JoinCase{"backslashes_are_text", L"a\\", L"\\b", L"a\\/\\b"},
                      JoinCase{"a_empty", L"", L"y", L"y"},
                      JoinCase{"b_empty", L"x", L"", L"x"},
                      JoinCase{"b_trailing_slash_kept", L"a", L"b/", L"a/b/"},
                      JoinCase{"both_empty", L"", L"", L""}),
    [](const ::testing::TestParamInfo<JoinCase>& info) { return std::string(info.param.name); });

TEST(PathBuilderTest, JoinsEveryComponent) {
    const NativeString lib = L"/img/runtime/lib/";
    const NativeString jli = FileUtils::PathBuilder() << lib << L"libjli.so";
    EXPECT_EQ(jli, L"/img/runtime/lib/libjli.so");
    EXPECT_EQ((FileUtils::PathBuilder(L"R") << L"app").str(), L"R/app");
    EXPECT_EQ(FileUtils::PathBuilder().str(), L"");
}

#endif

} // namespace
