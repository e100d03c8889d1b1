/*
 * Compares the version resource builder with the real resource compiler: each set of values goes
 * straight into the builder and, escaped, through the launcher's script, and both results must be
 * equal byte for byte. The same run compares the icon group and the icons. Separate tests cover
 * the optional description and the values that must be refused for their numbers, their encoding
 * or their length.
 */
#include <gtest/gtest.h>

#include "ResCompiler.h"
#include "StampError.h"
#include "Stamper.h"
#include "VersionResource.h"

namespace {

using namespace stamptest;
using stamp::AppValues;
using stamp::LauncherValues;
using stamp::StampError;
using stamp::VersionResource;

// The comma form is written by hand, so the builder's own reading of the version is checked
// against it. Missing parts count as 0 and text after a number is dropped: "2.10.3-beta" gives
// 2,10,3,0. A part that starts with no digit counts as 0: "beta.2" gives 0,2,0,0.
struct VersionCase {
    const char* name;
    AppValues app;
    const char* commas;  // the numeric version as the build writes it
};

void PrintTo(const VersionCase& row, std::ostream* os) { *os << row.name; }

// All five parameters are strings, so the compiler does not notice a swapped pair. The description
// is left unset.
AppValues values(std::string name, std::string version, std::string vendor,
                 std::string copyright, std::string original) {
    AppValues app;
    app.name = std::move(name);
    app.version = std::move(version);
    app.vendor = std::move(vendor);
    app.copyright = std::move(copyright);
    app.originalFilename = std::move(original);
    return app;
}

// Odd and even text lengths (the padding between values), an empty value,
// characters outside the BMP, script metacharacters, the largest numbers.
const VersionCase versionCases[] = {
    {"Defaults", AppValues{}, "1,0,0,0"},
    {"OddLengths", values("ab", "2.10.3-beta", "X", "abc", "a.exe"), "2,10,3,0"},
    {"EmptyCopyright", values("My App", "2.1", "Example Ltd", "", "My App.exe"), "2,1,0,0"},
    {"NonAscii", values("My \xc3\x84pp \xf0\x9f\x98\x80", "3", "\xe4\xb8\xad\xe6\x96\x87",
                        "\xc2\xa9 2024", "\xc3\x84.exe"), "3,0,0,0"},
    {"QuotesAndBackslashes", values("say \"hi\"", "1.2.3.4", "C:\\dir\\", "\"\"", "x\\y.exe"), "1,2,3,4"},
    {"LargestNumbers", values("n", "65535.65535.65535.65535", "v", "c", "o"), "65535,65535,65535,65535"},
    {"NotANumber", values("n", "beta.2", "v", "c", "o"), "0,2,0,0"},
};

class SameAsBuild : public ::testing::TestWithParam<VersionCase> {};

TEST_P(SameAsBuild, VersionResourceAndIconGroupMatchTheResourceCompiler) {
    const VersionCase& row = GetParam();
    // Each row has a directory of its own, so cases running at the same time do not overwrite each
    // other's script. Row names must therefore be unique and usable in a path.
    const fs::path work = fs::temp_directory_path() / ("halyard-stamp-rc-" + std::string(row.name));
    fs::create_directories(work);
    // The same launcher values go into the script and into the builder; otherwise the two could
    // not match.
    const LauncherValues own;
    const fs::path icon = sourceDir() / "data" / "test-icon.ico";
    const std::string script = launcherScript({
        {"HALYARD_RC_MANIFEST", rcText(std::string(HALYARD_STAMP_REPO_DIR) +
                                       "/windows/native/applauncher/resources/halyard.manifest")},
        {"HALYARD_RC_ICON", rcText(icon.string())},
        {"HALYARD_RC_APP_VERSION_COMMAS", row.commas},
        {"HALYARD_RC_LAUNCHER_VENDOR", rcText(own.vendor)},
        {"HALYARD_RC_LAUNCHER_DESCRIPTION", rcText(own.description)},
        {"HALYARD_RC_LAUNCHER_VERSION", rcText(own.version)},
        {"HALYARD_RC_APP_VENDOR", rcText(row.app.vendor)},
        {"HALYARD_RC_APP_NAME", rcText(row.app.name)},
        {"HALYARD_RC_APP_VERSION", rcText(row.app.version)},
        {"HALYARD_RC_APP_COPYRIGHT", rcText(row.app.copyright)},
        {"HALYARD_RC_APP_ORIGINAL_FILENAME", rcText(row.app.originalFilename)},
    });

    const auto built = compileResources(script, work);

    // Type 16 is the version resource. If the compiler produced none, at() throws and the test
    // fails.
    EXPECT_EQ(VersionResource::build(row.app, own), built.at({16, 1}));
    const auto iconFile = stamp::IconFile::parse(readBytes(icon));
    EXPECT_EQ(stamp::Stamper::iconGroup(iconFile, 1), built.at({14, 1}));
    for (std::size_t i = 0; i < iconFile.images().size(); ++i) {
        // The compiler numbers the icons from 1 in file order, so image 0 is resource {3, 1}.
        EXPECT_EQ(iconFile.images()[i].data, built.at({3, static_cast<int>(i + 1)})) << "icon " << i + 1;
    }
    // Failed expectations do not end the test, so the directory is removed after them too; an
    // exception leaves the script and its output in place.
    fs::remove_all(work);
}

INSTANTIATE_TEST_SUITE_P(Values, SameAsBuild, ::testing::ValuesIn(versionCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(VersionResource, DescriptionReplacesOnlyTheFileDescription) {
    AppValues named = values("Name", "1", "v", "c", "o");
    AppValues described = named;
    described.description = "Name";
    // An unset description gives the same bytes as one equal to the name, so the name is the
    // fallback.
    EXPECT_EQ(VersionResource::build(named, {}), VersionResource::build(described, {}));
    described.description = "Other text";
    const stamp::Bytes bytes = VersionResource::build(described, {});
    const std::u16string wanted = u"Other text";
    // The size counts UTF-16 units, hence the factor 2. The units are taken in the host's byte
    // order, which must be little-endian to match the resource.
    const std::string utf16(reinterpret_cast<const char*>(wanted.data()), wanted.size() * 2);
    EXPECT_NE(std::string(bytes.begin(), bytes.end()).find(utf16), std::string::npos);
}

struct Refusal {
    const char* name;
    AppValues app;
    const char* message;
};

// Prints the row's name for a failing case; the values may be unprintable or thousands of
// characters long.
void PrintTo(const Refusal& row, std::ostream* os) { *os << row.name; }

// 65536 is the first number that does not fit the 16 bits of a version part. Two of the UTF-8 rows
// have the right lead and continuation bytes but encode a surrogate or use more bytes than needed,
// so checking the bit pattern alone would accept them. The 20000 letters take 40000 bytes as
// UTF-16, and the name also fills in for the description, which together exceeds a 16-bit length.
const Refusal refusals[] = {
    {"FiveParts", values("n", "1.2.3.4.5", "v", "c", "o"), "--app-version: the version \"1.2.3.4.5\" has more than four parts"},
    {"NumberTooLarge", values("n", "1.65536", "v", "c", "o"), "--app-version: the version \"1.65536\" has a number above 65535"},
    {"InvalidUtf8", values("\xff", "1", "v", "c", "o"), "the value of --app-name is not valid UTF-8"},
    {"Surrogate", values("n", "1", "\xed\xa0\x80", "c", "o"), "the value of --app-vendor is not valid UTF-8"},
    {"Overlong", values("n", "1", "v", "\xc0\xaf", "o"), "the value of --app-copyright is not valid UTF-8"},
    {"TooLong", values(std::string(20000, 'n'), "1", "v", "c", "o"),
     "the values do not fit a version resource (over 64 KB)"},
};

class VersionRefusal : public ::testing::TestWithParam<Refusal> {};

TEST_P(VersionRefusal, SaysWhatDoesNotFit) {
    try {
        // Filling the values checks nothing; the refusal must come from build.
        VersionResource::build(GetParam().app, {});
        FAIL() << "accepted";
    } catch (const StampError& e) {
        EXPECT_EQ(std::string(e.what()), GetParam().message);
    }
}

INSTANTIATE_TEST_SUITE_P(Values, VersionRefusal, ::testing::ValuesIn(refusals),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
