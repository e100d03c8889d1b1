// The pure decisions of class-data archives: the runtime's version, the
// mechanism for it, and the options each step hands the runtime.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <ostream>
#include <string>

#include "ArchiveMechanism.h"
#include "Fnv1a64.h"
#include "RuntimeRelease.h"

namespace {

// An absent feature means that the text must be refused as a whole.
struct ReleaseCase {
    const char* name;
    std::string text;
    std::optional<int> feature;
};

// GoogleTest finds this by the argument's type and prints the case's name; otherwise it would
// print the raw bytes of the object.
void PrintTo(const ReleaseCase& c, std::ostream* os) { *os << c.name; }

class ReleaseParsing : public ::testing::TestWithParam<ReleaseCase> {};

TEST_P(ReleaseParsing, FeatureRelease) {
    const auto release = RuntimeRelease::parse(GetParam().text);
    // Compared first, because the block below reads the expected number and may do so only if the
    // row has one. The text must come back unchanged, line ends included.
    ASSERT_EQ(release.has_value(), GetParam().feature.has_value());
    if (release) {
        EXPECT_EQ(release->feature(), *GetParam().feature);
        EXPECT_EQ(release->text(), GetParam().text);
    }
}

// The feature release is the first number of JAVA_VERSION, except in the old scheme: "1.8.0_412"
// is 8, not 1. Windows line ends and a missing last line end are accepted, missing quotes are not.
// The generator turns the names into parts of test names, where GoogleTest allows no blanks or
// punctuation, so they are written as one word.
INSTANTIATE_TEST_SUITE_P(
    Texts, ReleaseParsing,
    ::testing::Values(
        ReleaseCase{"Jdk17", "IMPLEMENTOR=\"Debian\"\nJAVA_VERSION=\"17.0.15\"\nOS_NAME=\"Linux\"\n", 17},
        ReleaseCase{"Jdk25WindowsLineEnds", "JAVA_RUNTIME_VERSION=\"25.0.3+9\"\r\nJAVA_VERSION=\"25.0.3\"\r\n", 25},
        ReleaseCase{"FeatureOnly", "JAVA_VERSION=\"21\"", 21},
        ReleaseCase{"FourPartVersion", "JAVA_VERSION=\"25.0.5.1\"\n", 25},
        ReleaseCase{"OldScheme", "JAVA_VERSION=\"1.8.0_412\"\n", 8},
        // JAVA_VERSION_DATE and JAVA_RUNTIME_VERSION are other keys.
        ReleaseCase{"OnlySimilarKeys", "JAVA_VERSION_DATE=\"2026-04-21\"\nJAVA_RUNTIME_VERSION=\"25+9\"\n", std::nullopt},
        ReleaseCase{"Unquoted", "JAVA_VERSION=17.0.15\n", std::nullopt},
        ReleaseCase{"NoNumber", "JAVA_VERSION=\"ea\"\n", std::nullopt},
        ReleaseCase{"Empty", "", std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ArchiveMechanismChoice, FollowsReleaseLauncherAndDefaultArchive) {
    struct Row {
        int feature;
        bool javaLauncher;
        bool defaultArchive;
        ArchiveMechanism expected;
    };
    // The rows sit on both sides of each limit: 12 and 13 for a static archive, 24 and 25 for the
    // linked one. With a java launcher the default archive makes no difference, as the two rows
    // for 25 show. Without a launcher it decides: 25 with it gives a dynamic archive, 25 without
    // it none.
    const Row rows[] = {
        {11, true, true, ArchiveMechanism::none},
        {12, true, true, ArchiveMechanism::none},
        // With a java launcher the builder dumps the archive after the run.
        {13, true, true, ArchiveMechanism::staticArchive},
        {17, true, false, ArchiveMechanism::staticArchive},
        {24, true, true, ArchiveMechanism::staticArchive},
        {25, true, true, ArchiveMechanism::linkedStaticArchive},
        {25, true, false, ArchiveMechanism::linkedStaticArchive},
        // Without one only the run itself can dump, on the default archive.
        {17, false, true, ArchiveMechanism::dynamicArchive},
        {25, false, true, ArchiveMechanism::dynamicArchive},
        {21, false, false, ArchiveMechanism::none},
        {25, false, false, ArchiveMechanism::none},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(chooseArchiveMechanism(row.feature, row.javaLauncher, row.defaultArchive),
                  row.expected)
            << "feature " << row.feature << ", java " << row.javaLauncher << ", default archive "
            << row.defaultArchive;
    }
}

// A runtime before 25 refuses to start on the aot log tag; every step
// silences the cds messages, which go to standard output, first of all:
// the application's own log options come after them and win.
TEST(ArchiveOptions, LogOptionsFirstAotTagOnlyFrom25) {
    const NativeString file = L"F";
    // The value none is left out, since its lists are empty and have no first element to look at;
    // the end of the test covers it.
    const ArchiveMechanism all[] = {ArchiveMechanism::dynamicArchive,
                                    ArchiveMechanism::staticArchive,
                                    ArchiveMechanism::linkedStaticArchive};
    for (const ArchiveMechanism mechanism : all) {
        const std::string name = tstrings::toUtf8(archiveMechanismName(mechanism));
        const bool aotTag = mechanism == ArchiveMechanism::linkedStaticArchive;
        // Use and record steps follow the same rule for their log options, so both lists go
        // through the same checks.
        const NativeStringArray lists[] = {archiveUseOptions(mechanism, file),
                                           archiveRecordOptions(mechanism, file)};
        for (const NativeStringArray& options : lists) {
            // Has to end the test if it fails, because elements 0 and 1 are read next.
            ASSERT_GE(options.size(), 2u) << name;
            EXPECT_EQ(options[0], L"-Xlog:cds*=off") << name;
            // Holds in both directions: the linked mechanism must have the tag in second place,
            // and the others must not have it there.
            EXPECT_EQ(options[1] == L"-Xlog:aot*=off", aotTag) << name;
            // Looks through the whole list, so a tag further back or a second one is caught too.
            EXPECT_EQ(std::count(options.begin(), options.end(), NativeString(L"-Xlog:aot*=off")),
                      aotTag ? 1 : 0)
                << name;
        }
        // Ties two functions together: build options exist exactly where a separate builder runs.
        // A dynamic archive is dumped by the application's own run, so its list is empty.
        EXPECT_EQ(archiveBuildOptions(mechanism, file, file).empty(), !buildsInABuilder(mechanism))
            << name;
    }
    EXPECT_EQ(archiveUseOptions(ArchiveMechanism::dynamicArchive, L"/c/a.jsa"),
              (NativeStringArray{L"-Xlog:cds*=off", L"-XX:SharedArchiveFile=/c/a.jsa"}));
    EXPECT_EQ(archiveRecordOptions(ArchiveMechanism::dynamicArchive, L"/c/t"),
              (NativeStringArray{L"-Xlog:cds*=off", L"-XX:ArchiveClassesAtExit=/c/t"}));
    // A static archive takes two steps: the run writes a list of loaded classes, not an archive,
    // and the builder then makes the archive from that list.
    EXPECT_EQ(archiveRecordOptions(ArchiveMechanism::staticArchive, L"/c/l"),
              (NativeStringArray{L"-Xlog:cds*=off", L"-XX:DumpLoadedClassList=/c/l"}));
    EXPECT_EQ(archiveUseOptions(ArchiveMechanism::linkedStaticArchive, L"/c/a.jsa"),
              (NativeStringArray{L"-Xlog:cds*=off", L"-Xlog:aot*=off",
                                 L"-XX:SharedArchiveFile=/c/a.jsa"}));
    // The class list comes first and the archive second among the arguments. Swapped, the builder
    // would read the file it is meant to write.
    EXPECT_EQ(archiveBuildOptions(ArchiveMechanism::staticArchive, L"/c/l", L"/c/a"),
              (NativeStringArray{L"-Xlog:cds*=off", L"-Xshare:dump", L"-XX:SharedClassListFile=/c/l",
                                 L"-XX:SharedArchiveFile=/c/a"}));
    EXPECT_EQ(archiveBuildOptions(ArchiveMechanism::linkedStaticArchive, L"/c/l", L"/c/a").back(),
              L"-XX:+AOTClassLinking");
    // With no mechanism the lists are empty, without even the log option, so the launch is left as
    // it was.
    EXPECT_TRUE(archiveUseOptions(ArchiveMechanism::none, file).empty());
    EXPECT_TRUE(archiveRecordOptions(ArchiveMechanism::none, file).empty());
}

// Such an option means that the launch already has its own arrangement; ClassDataArchive makes no
// plan for "-Xshare:off", for instance.
TEST(ArchiveOptions, OptionsThatManageClassDataThemselves) {
    for (const wchar_t* option :
         {L"-Xshare:off", L"-Xshare:auto", L"-XX:SharedArchiveFile=x.jsa",
          L"-XX:ArchiveClassesAtExit=x", L"-XX:+AutoCreateSharedArchive", L"-XX:AOTCache=a",
          L"-XX:AOTMode=off", L"-XX:AOTCacheOutput=a", L"-XX:DumpLoadedClassList=l"}) {
        EXPECT_TRUE(isClassDataOption(option)) << tstrings::toUtf8(option);
    }
    // "-Dapp.AOTCache=1" holds the word but is a property of the application, so searching for the
    // name anywhere in the option would be wrong.
    for (const wchar_t* option : {L"-Xmx1g", L"-Dapp.AOTCache=1", L"-XX:+UseSerialGC", L"-Xss2m"}) {
        EXPECT_FALSE(isClassDataOption(option)) << tstrings::toUtf8(option);
    }
}

// The published test vectors of FNV-1a 64.
TEST(Fnv1a64Hash, KnownValues) {
    // With no input the result is the hash's starting value, written as sixteen hexadecimal
    // digits.
    EXPECT_EQ(Fnv1a64().hex(), "cbf29ce484222325");
    EXPECT_EQ(Fnv1a64().add("a").hex(), "af63dc4c8601ec8c");
    EXPECT_EQ(Fnv1a64().add("foobar").hex(), "85944171f73967e8");
    // Splitting the input makes no difference, so the hash alone cannot tell ("ab", "c") from
    // ("a", "bc"). ArchiveKey has to mark the borders between its texts itself.
    EXPECT_EQ(Fnv1a64().add("foo").add("bar").value(), Fnv1a64().add("foobar").value());
}

} // namespace
