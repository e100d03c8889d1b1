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

struct ReleaseCase {
    const char* name;
    std::string text;
    std::optional<int> feature;
};

void PrintTo(const ReleaseCase& c, std::ostream* os) { *os << c.name; }

class ReleaseParsing : public ::testing::TestWithParam<ReleaseCase> {};

TEST_P(ReleaseParsing, FeatureRelease) {
    const auto release = RuntimeRelease::parse(GetParam().text);
    ASSERT_EQ(release.has_value(), GetParam().feature.has_value());
    if (release) {
        EXPECT_EQ(release->feature(), *GetParam().feature);
        EXPECT_EQ(release->text(), GetParam().text);
    }
}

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
    const Row rows[] = {
        {11, true, true, ArchiveMechanism::none},
        {12, true, true, ArchiveMechanism::none},
        {13, true, true, ArchiveMechanism::dynamicArchive},
        {17, false, true, ArchiveMechanism::dynamicArchive},
        {17, true, false, ArchiveMechanism::staticArchive},
        {21, false, false, ArchiveMechanism::none},
        {24, true, true, ArchiveMechanism::dynamicArchive},
        {25, true, true, ArchiveMechanism::aotCache},
        {25, true, false, ArchiveMechanism::aotCache},
        // No launcher for the build step: the dynamic archive needs none.
        {25, false, true, ArchiveMechanism::dynamicArchive},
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
// silences the cds messages, which go to standard output.
TEST(ArchiveOptions, AotTagOnlyForTheAotCacheAndCdsMessagesAlwaysOff) {
    const NativeString file = L"F";
    const ArchiveMechanism all[] = {ArchiveMechanism::dynamicArchive,
                                    ArchiveMechanism::staticArchive, ArchiveMechanism::aotCache};
    for (const ArchiveMechanism mechanism : all) {
        NativeStringArray lists[] = {archiveUseOptions(mechanism, file),
                                     archiveRecordOptions(mechanism, file)};
        if (needsBuildStep(mechanism)) {
            EXPECT_FALSE(archiveBuildOptions(mechanism, file, file).empty());
        }
        for (const NativeStringArray& options : lists) {
            const auto has = [&options](const wchar_t* option) {
                return std::find(options.begin(), options.end(), NativeString(option)) !=
                       options.end();
            };
            EXPECT_TRUE(has(L"-Xlog:cds*=off")) << tstrings::toUtf8(archiveMechanismName(mechanism));
            EXPECT_EQ(has(L"-Xlog:aot*=off"), mechanism == ArchiveMechanism::aotCache)
                << tstrings::toUtf8(archiveMechanismName(mechanism));
        }
    }
    EXPECT_EQ(archiveUseOptions(ArchiveMechanism::dynamicArchive, L"/c/a.jsa"),
              (NativeStringArray{L"-XX:SharedArchiveFile=/c/a.jsa", L"-Xlog:cds*=off"}));
    EXPECT_EQ(archiveRecordOptions(ArchiveMechanism::dynamicArchive, L"/c/t"),
              (NativeStringArray{L"-XX:ArchiveClassesAtExit=/c/t", L"-Xlog:cds*=off"}));
    EXPECT_EQ(archiveUseOptions(ArchiveMechanism::aotCache, L"/c/a.aot"),
              (NativeStringArray{L"-XX:AOTCache=/c/a.aot", L"-Xlog:cds*=off", L"-Xlog:aot*=off"}));
    EXPECT_TRUE(archiveUseOptions(ArchiveMechanism::none, file).empty());
    EXPECT_TRUE(archiveRecordOptions(ArchiveMechanism::none, file).empty());
}

TEST(ArchiveOptions, OptionsThatManageClassDataThemselves) {
    for (const wchar_t* option :
         {L"-Xshare:off", L"-Xshare:auto", L"-XX:SharedArchiveFile=x.jsa",
          L"-XX:ArchiveClassesAtExit=x", L"-XX:+AutoCreateSharedArchive", L"-XX:AOTCache=a",
          L"-XX:AOTMode=off", L"-XX:AOTCacheOutput=a", L"-XX:DumpLoadedClassList=l"}) {
        EXPECT_TRUE(isClassDataOption(option)) << tstrings::toUtf8(option);
    }
    for (const wchar_t* option : {L"-Xmx1g", L"-Dapp.AOTCache=1", L"-XX:+UseSerialGC", L"-Xss2m"}) {
        EXPECT_FALSE(isClassDataOption(option)) << tstrings::toUtf8(option);
    }
}

// The published test vectors of FNV-1a 64.
TEST(Fnv1a64Hash, KnownValues) {
    EXPECT_EQ(Fnv1a64().hex(), "cbf29ce484222325");
    EXPECT_EQ(Fnv1a64().add("a").hex(), "af63dc4c8601ec8c");
    EXPECT_EQ(Fnv1a64().add("foobar").hex(), "85944171f73967e8");
    EXPECT_EQ(Fnv1a64().add("foo").add("bar").value(), Fnv1a64().add("foobar").value());
}

} // namespace
