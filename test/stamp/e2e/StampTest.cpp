// The Windows tool on the real launchers, checked by what Windows reads
// back (version and icon functions) and by running the stamped launcher.
#include <gtest/gtest.h>

#include <set>

#include "AppImage.h"
#include "ProgramRun.h"
#include "Scenario.h"
#include "WinResources.h"

namespace stampe2e {
namespace {

using e2e::RunResult;

// The path comes from the build's binary directory, so the tool under test is the one built beside
// these tests.
fs::path stampTool() { return e2e::buildBinDir() / L"halyard-stamp.exe"; }
fs::path testIcon() { return fs::path(HALYARD_STAMP_DATA) / L"data" / L"test-icon.ico"; }

// The launcher of this build ("native"), and the deliverable of the other
// machine's build ("other"), absent until that has been built.
fs::path launcherFor(const std::string& kind) {
    // Any kind but "native" selects the configured path of the other machine's launcher. That path
    // may be empty or lead to no file, so a caller checks it before use.
    return kind == "native" ? e2e::launcherUnderTest() : fs::path(HALYARD_STAMP_OTHER_LAUNCHER);
}

// Starts the tool as a separate process and hands back its exit code and error text unchecked.
// Each test judges the result itself, since some expect success and others a refusal.
RunResult stamp(std::vector<std::wstring> args) {
    e2e::RunOptions options;
    options.args = std::move(args);
    return e2e::runProgram(stampTool(), options);
}

// Bare names, without looking into subdirectories. Tests compare the whole set, so a temporary
// file left beside the output fails them just as a missing output does.
std::set<std::wstring> filesIn(const fs::path& dir) {
    std::set<std::wstring> names;
    for (const auto& entry : fs::directory_iterator(dir)) {
        names.insert(entry.path().filename().wstring());
    }
    return names;
}

// The last character lies outside the 16-bit range, so it takes a surrogate pair in a Windows wide
// string. Together with the umlauts it shows whether text survives the way from the command line
// into the resource.
const std::wstring appName = L"Mein Pr\u00fcfger\u00e4t \U0001F680";
const std::wstring appVendor = L"Beispiel GmbH";
const std::wstring appCopyright = L"\u00a9 2024 Beispiel GmbH";
const std::wstring appFile = L"Pr\u00fcfger\u00e4t.exe";

// Holds neither the icon option nor the two file paths; callers append those, with input and
// output last. The "-rc1" suffix is there on purpose: it must show up in the version strings but
// cannot be part of the numeric version.
std::vector<std::wstring> appValues() {
    return {L"--app-name", appName, L"--app-version", L"2.7.1-rc1", L"--app-vendor", appVendor,
            L"--app-copyright", appCopyright, L"--app-original-filename", appFile,
            L"--app-description", L"Pr\u00fcft Ger\u00e4te"};
}

// Runs each test once per launcher kind. The kind is the test parameter, and SetUp turns it into a
// path.
class StampedLauncher : public ::testing::TestWithParam<std::string> {
protected:
    void SetUp() override {
        input = launcherFor(GetParam());
        if (input.empty() || !fs::exists(input)) {
            // A skip in SetUp keeps the test body from running, so the bodies may read input
            // without checking it. The message names the kind, because a missing "other" launcher
            // is normal until that build exists.
            GTEST_SKIP() << "no " << GetParam() << " launcher at " << input.string();
        }
    }
    fs::path input;
    testenv::TempDir temp;
};

TEST_P(StampedLauncher, WindowsReadsBackEveryValueAndIconSize) {
    // Kept to prove below that stamping reads the input and writes elsewhere.
    const std::string before = e2e::readFile(input);
    const fs::path output = temp.path() / appFile;
    std::vector<std::wstring> args = appValues();
    args.insert(args.end(), {L"--app-icon", testIcon().wstring(), input.wstring(), output.wstring()});

    const RunResult result = stamp(args);

    ASSERT_EQ(result.exitCode, 0u) << result.err;
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(e2e::readFile(input), before) << "the input changed";
    // The output must be alone in the directory, so this also fails when the tool leaves a
    // temporary file behind.
    EXPECT_EQ(filesIn(temp.path()), std::set<std::wstring>{appFile});

    const auto info = VersionInfo::read(output);
    ASSERT_TRUE(info) << "no version resource";
    // The table name is language and code page in hexadecimal: 0000 is the neutral language and
    // 04b0 is 1200, UTF-16. The application's values are expected in this table.
    const std::pair<const wchar_t*, std::wstring> app[] = {
        {L"CompanyName", appVendor},      {L"FileDescription", L"Pr\u00fcft Ger\u00e4te"},
        {L"FileVersion", L"2.7.1-rc1"},   {L"InternalName", appName},
        {L"LegalCopyright", appCopyright}, {L"OriginalFilename", appFile},
        {L"ProductName", appName},        {L"ProductVersion", L"2.7.1-rc1"}};
    for (const auto& [key, value] : app) {
        // text() gives an optional, so an absent key is reported as a mismatch and the loop goes
        // on to the remaining keys.
        EXPECT_EQ(info->text(L"000004b0", key), value) << "000004b0 " << e2e::utf8(key);
    }
    // The US English table (0409) must still describe the launcher itself: stamping adds the
    // application's table without replacing this one.
    const std::pair<const wchar_t*, std::wstring> own[] = {
        {L"CompanyName", L"halyard developers"}, {L"FileDescription", L"halyard application launcher"},
        {L"FileVersion", HALYARD_STAMP_LAUNCHER_VERSION}, {L"InternalName", L"halyard"},
        {L"ProductName", L"halyard"},           {L"ProductVersion", HALYARD_STAMP_LAUNCHER_VERSION}};
    for (const auto& [key, value] : own) {
        EXPECT_EQ(info->text(L"040904b0", key), value) << "040904b0 " << e2e::utf8(key);
    }
    const VS_FIXEDFILEINFO fixed = info->fixed();
    // fixed() returns zeros when the block has no such value, so a missing structure is caught by
    // the signature first.
    EXPECT_EQ(fixed.dwSignature, 0xFEEF04BDu);
    // Each DWORD packs two 16-bit parts. From 2.7.1-rc1 the high one is 2 * 65536 + 7 = 0x00020007
    // and the low one 1 * 65536 + 0 = 0x00010000: the absent fourth part counts as zero and the
    // suffix is dropped.
    EXPECT_EQ(fixed.dwFileVersionMS, 0x00020007u);
    EXPECT_EQ(fixed.dwFileVersionLS, 0x00010000u);
    EXPECT_EQ(fixed.dwProductVersionMS, 0x00020007u);
    EXPECT_EQ(fixed.dwProductVersionLS, 0x00010000u);
    // Windows NT with the 32-bit API, the usual value for 64-bit programs too; file type 1 below
    // is an application.
    EXPECT_EQ(fixed.dwFileOS, 0x40004u);
    EXPECT_EQ(fixed.dwFileType, 1u);
    // The order counts in this comparison. Each pair has to match the name of a string table:
    // 0x0409 with 1200 (0x04b0) is "040904b0", and 0x0000 with 1200 is "000004b0".
    EXPECT_EQ(info->translations(), (std::vector<std::pair<WORD, WORD>>{{0x0409, 1200}, {0x0000, 1200}}));

    EXPECT_EQ(iconGroupCount(output), 1u);
    EXPECT_EQ(iconSizesFor(output, {16, 32, 48, 256}), (std::vector<int>{16, 32, 48, 256}));
}

// Stamped with other values and icon, then again with the build's own
// (the defaults and halyard.ico): Windows reads the build's resources.
TEST_P(StampedLauncher, StampingBackWithTheBuildsValuesGivesTheBuildsResources) {
    const fs::path other = temp.path() / L"other.exe";
    const fs::path back = temp.path() / L"back.exe";
    std::vector<std::wstring> args = appValues();
    args.insert(args.end(), {L"--app-icon", testIcon().wstring(), input.wstring(), other.wstring()});
    ASSERT_EQ(stamp(args).exitCode, 0u);
    // Without this the test could pass for nothing: if the first stamping changed no resource, the
    // second would have nothing to restore.
    ASSERT_NE(resourcesOf(other), resourcesOf(input));

    // No --app- value is given besides the icon, so the values stamped in the first step must give
    // way to the defaults instead of being carried over.
    const RunResult result = stamp({L"--app-icon", fs::path(HALYARD_STAMP_DEFAULT_ICON).wstring(),
                                    other.wstring(), back.wstring()});

    ASSERT_EQ(result.exitCode, 0u) << result.err;
    const auto built = resourcesOf(input);
    // resourcesOf gives an empty map for a file it cannot load. The count keeps two empty maps
    // from passing as equal below.
    EXPECT_EQ(built.size(), 6u) << "three icons, a group, a version and a manifest";
    // Compares types, names, languages and bytes of the resources, not the files as a whole, whose
    // layout may differ.
    EXPECT_EQ(resourcesOf(back), built);
}

INSTANTIATE_TEST_SUITE_P(Machines, StampedLauncher, ::testing::Values("native", "other"),
                         [](const auto& info) { return info.param; });

// Runs the launcher once in each mode and tells the modes apart by process id: the recorded id
// equals that of the started process in-process, and differs from it when a child did the work.
void expectBothRoads(const fs::path& launcher) {
    for (const bool child : {false, true}) {
        SCOPED_TRACE(child ? "child process" : "in-process");
        e2e::AppImage image(appFile);
        // Replaces the image's own executable, so the launcher under test runs from inside an
        // application image and under the non-ASCII name.
        fs::copy_file(launcher, image.exe(), fs::copy_options::overwrite_existing);
        const RunResult result = e2e::runLauncher(
            image, child ? e2e::childProcessOptions(image) : e2e::inProcessOptions(image));
        EXPECT_EQ(result.exitCode, 0u) << result.err;
        EXPECT_EQ(result.err, "");
        const auto record = image.record();
        // The record is dereferenced below, so a missing one must stop here. In a helper an ASSERT
        // leaves just this function; the calling test carries on.
        ASSERT_TRUE(record) << "JLI_Launch was not called";
        if (child) {
            EXPECT_NE(record->pid, result.pid);
        } else {
            EXPECT_EQ(record->pid, result.pid);
        }
    }
}

TEST(StampedNativeLauncher, RunsOnBothRoads) {
    testenv::TempDir temp;
    const fs::path output = temp.path() / L"stamped.exe";
    std::vector<std::wstring> args = appValues();
    args.insert(args.end(), {L"--app-icon", testIcon().wstring(), e2e::launcherUnderTest().wstring(),
                             output.wstring()});
    ASSERT_EQ(stamp(args).exitCode, 0u);
    expectBothRoads(output);
}

// Made by the signing test (sign-stamped.sh) before this suite runs.
TEST(SignedLauncher, RunsOnBothRoadsAndIsNotStampedAgain) {
    const fs::path signedExe = fs::path(HALYARD_STAMP_SIGNED);
    // A missing signed launcher is a failure here and not a skip, so a signing step that did not
    // run cannot go unnoticed.
    ASSERT_TRUE(fs::exists(signedExe)) << signedExe.string();
    expectBothRoads(signedExe);

    testenv::TempDir temp;
    const RunResult result = stamp({signedExe.wstring(), (temp.path() / L"again.exe").wstring()});
    EXPECT_EQ(result.exitCode, 1u);
    EXPECT_EQ(result.err, "halyard-stamp: " + e2e::utf8(signedExe.wstring()) +
                              ": the launcher is already signed; stamp the unsigned launcher, then sign the result\r\n");
    EXPECT_TRUE(filesIn(temp.path()).empty());
}

// The output's name as long as the path may be (MAX_PATH), after "--":
// the temporary file beside it must not need a longer one.
TEST(WindowsTool, WritesAnOutputWithTheLongestPathAfterDoubleDash) {
    testenv::TempDir temp;
    // MAX_PATH (260) counts the terminating zero, so 259 characters remain for directory,
    // separator and name. With a directory of 40 characters, room is 260 - 1 - 41 = 218.
    const std::size_t room = MAX_PATH - 1 - (temp.path().wstring().size() + 1);
    // The dash and ".exe" take five characters of room, hence room - 5. For a room of 218 that is
    // 213 letters, and 40 + 1 + 218 = 259. The directory must leave at least five characters, as
    // the subtraction is unsigned.
    const fs::path output = temp.path() / (L"-" + std::wstring(room - 5, L'n') + L".exe");
    ASSERT_EQ(output.wstring().size(), static_cast<std::size_t>(MAX_PATH - 1));

    const RunResult result = stamp({L"--", e2e::launcherUnderTest().wstring(), output.wstring()});

    EXPECT_EQ(result.exitCode, 0u) << result.err;
    EXPECT_EQ(filesIn(temp.path()), std::set<std::wstring>{output.filename().wstring()});
    EXPECT_EQ(iconGroupCount(output), 1u);
}

TEST(WindowsTool, RefusesToWriteOverTheIcon) {
    testenv::TempDir temp;
    const fs::path icon = temp.path() / L"app.ico";
    // Works on a copy, so a tool that did overwrite its icon would not damage the test data.
    fs::copy_file(testIcon(), icon);
    const std::string before = e2e::readFile(icon);

    const RunResult result =
        stamp({L"--app-icon", icon.wstring(), e2e::launcherUnderTest().wstring(), icon.wstring()});

    EXPECT_EQ(result.exitCode, 1u);
    EXPECT_EQ(result.err, "halyard-stamp: the output must be another file than the icon\r\n");
    EXPECT_EQ(e2e::readFile(icon), before);
    EXPECT_EQ(filesIn(temp.path()), std::set<std::wstring>{L"app.ico"});
}

// One row of the table below: a call that must fail, and the text it must fail with.
struct Refusal {
    const char* name;
    std::vector<std::wstring> args;  // before the input and the output
    bool toolAsInput;                // the tool itself: a PE image but no launcher
    bool aboutInput;                 // the message names the input first
    std::string message;             // the text after "halyard-stamp: " (and "<input>: ")
};

// Found by GoogleTest when it prints a parameter; without it a failure would show the row as raw
// bytes.
void PrintTo(const Refusal& row, std::ostream* os) { *os << row.name; }

// A version part is a 16-bit number, so 70000 is too large. The last row has five parts, the fifth
// beginning with an escape character; the message must show that as the four visible characters
// \x1b, so that no control character reaches the terminal.
const Refusal refusals[] = {
    {"NotALauncher", {}, true, true, "not a halyard launcher: it does not export jvmLauncherGetAPI"},
    {"VersionNumberTooLarge", {L"--app-version", L"1.70000"}, false, false,
     "--app-version: the version \"1.70000\" has a number above 65535"},
    {"VersionWithControlCharacters", {L"--app-version", L"1.2.3.4.\x1b[5"}, false, false,
     "--app-version: the version \"1.2.3.4.\\x1b[5\" has more than four parts"},
};

class WindowsToolRefusal : public ::testing::TestWithParam<Refusal> {};

TEST_P(WindowsToolRefusal, PrintsOneLineAndWritesNothing) {
    testenv::TempDir temp;
    const fs::path input = GetParam().toolAsInput ? stampTool() : e2e::launcherUnderTest();
    std::vector<std::wstring> args = GetParam().args;
    args.insert(args.end(), {input.wstring(), (temp.path() / L"out.exe").wstring()});

    const RunResult result = stamp(args);

    EXPECT_EQ(result.exitCode, 1u);
    const std::string about = GetParam().aboutInput ? e2e::utf8(input.wstring()) + ": " : "";
    // Compares all of the error output, so a second line or a missing line end fails as well.
    EXPECT_EQ(result.err, "halyard-stamp: " + about + GetParam().message + "\r\n");
    EXPECT_TRUE(filesIn(temp.path()).empty());
}

// The row's name becomes part of the test name, so it must be unique and made of letters and
// digits.
INSTANTIATE_TEST_SUITE_P(Cases, WindowsToolRefusal, ::testing::ValuesIn(refusals),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace stampe2e
