// Desktop entries: the keys, the escapes of the format, and what
// desktop-file-validate says about each.
#include <gtest/gtest.h>

#include "DesktopEntry.h"
#include "JavaFixtures.h"

namespace {

// Has no associations, so an entry made from it must show neither a MimeType key nor "%f" after
// the program. Rows that need more change a copy.
pack::PackageInfo basicInfo() {
    pack::PackageInfo info;
    info.name = "Hello Pack";
    info.description = "Greets the world";
    info.identifier = "org.example.HelloPack";
    info.windowClass = "org-example-HelloPack";
    info.categories = "Utility;";
    return info;
}

// The arguments of one desktopEntry call and what to look for in the result. exec is the bare path
// of the program; quoting it is the job of the code under test.
struct EntryCase {
    const char* name;
    pack::PackageInfo info;
    std::string exec;
    std::string icon;
    // Lines the entry must have, and keys it must not.
    std::vector<std::string> lines;
    // Names without "="; the test adds it, so a key isn't confused with a longer one that starts
    // the same way.
    std::vector<std::string> absentKeys;
};

void PrintTo(const EntryCase& row, std::ostream* os) { *os << row.name; }

// Allows a changed description to be written inside a table row. It returns a copy, so rows don't
// affect each other.
pack::PackageInfo with(void (*change)(pack::PackageInfo&)) {
    pack::PackageInfo info = basicInfo();
    change(info);
    return info;
}

class DesktopEntryTest : public ::testing::TestWithParam<EntryCase> {};

// Checks the text first, then lets the format's own validator judge the same text from a file.
TEST_P(DesktopEntryTest, WritesAValidEntry) {
    const EntryCase& row = GetParam();
    const std::string entry = pack::desktopEntry(row.info, row.exec, row.icon);
    EXPECT_EQ(entry.rfind("[Desktop Entry]\nType=Application\n", 0), 0u) << entry;
    for (const std::string& line : row.lines) {
        // The newline put before the entry lets its first line match like the others, and the one
        // after the searched line makes sure that the whole line is compared.
        EXPECT_NE(("\n" + entry).find("\n" + line + "\n"), std::string::npos) << entry << "\nlacks: " << line;
    }
    for (const std::string& key : row.absentKeys) {
        EXPECT_EQ(("\n" + entry).find("\n" + key + "="), std::string::npos) << entry;
    }

    javafix::ScratchFolder work("halyard-pack-desktop");
    // The validator expects the .desktop ending, so the file can't have just any name.
    const auto file = work.path() / (row.info.identifier + ".desktop");
    javafix::writeFile(file, entry);
    std::string output;
    EXPECT_EQ(javafix::run({"desktop-file-validate", file.string()}, output), 0);
    EXPECT_EQ(output, "") << entry;
}

// The program path shows two layers of escaping: the backslash in back\slash is doubled for Exec
// and each of those doubled again as a string value, so four reach the file, while "%" becomes
// "%%".
INSTANTIATE_TEST_SUITE_P(
    Entries, DesktopEntryTest,
    ::testing::Values(
        EntryCase{"Plain", basicInfo(), "/usr/bin/hello-pack", "org.example.HelloPack",
                  {"Name=Hello Pack", "Comment=Greets the world", "Exec=/usr/bin/hello-pack",
                   "Icon=org.example.HelloPack", "Terminal=false", "Categories=Utility;",
                   "StartupWMClass=org-example-HelloPack"},
                  {"MimeType"}},
        EntryCase{"AssociationsPassTheFileAndNameTheirTypesOnce",
                  with([](pack::PackageInfo& info) {
                      // Three extensions but two types: the repeated one must be listed once, at
                      // the place where it first appeared.
                      info.associations = {{"sh3d", "application/x-sweethome3d", "Design"},
                                           {"sh3f", "application/x-sweethome3d-furniture", "Furniture"},
                                           {"sh3x", "application/x-sweethome3d", "Design"}};
                  }),
                  "sweethome3d", "/opt/sweethome3d/share/icons/hicolor/256x256/apps/sh3d.png",
                  {"Exec=sweethome3d %f",
                   "MimeType=application/x-sweethome3d;application/x-sweethome3d-furniture;",
                   "Icon=/opt/sweethome3d/share/icons/hicolor/256x256/apps/sh3d.png"},
                  {}},
        EntryCase{"ReservedCharactersInTheProgramAreQuoted", basicInfo(),
                  "/opt/My Apps/100% \"fun\" $HOME/back\\slash", "hello",
                  // Quoted for Exec (\" \$ \\), then every backslash doubled
                  // as in any string value; % doubled for the field codes.
                  {"Exec=\"/opt/My Apps/100%% \\\\\"fun\\\\\" \\\\$HOME/back\\\\\\\\slash\""},
                  {}},
        EntryCase{"StringEscapes",
                  with([](pack::PackageInfo& info) {
                      // A blank at the start has to become "\s", because readers drop blanks after
                      // the equals sign. The semicolon stays as it is, since Name isn't a list.
                      info.name = " Leading blank; semi";
                      info.description = "Two\nlines, a tab\there and a \\ backslash";
                      // Categories is a list and must end with a semicolon, which the writer adds
                      // when it is absent.
                      info.categories = "Graphics;Engineering";
                      info.windowClass.clear();
                  }),
                  "hello", "hello",
                  {"Name=\\sLeading blank; semi", "Comment=Two\\nlines, a tab\\there and a \\\\ backslash",
                   "Categories=Graphics;Engineering;"},
                  {"StartupWMClass"}},
        EntryCase{"DefaultCategoryAndNoComment",
                  with([](pack::PackageInfo& info) {
                      // An empty category falls back to Utility, whereas an empty description
                      // leaves the Comment key out instead of writing it without a value.
                      info.categories.clear();
                      info.description.clear();
                  }),
                  "hello", "hello", {"Categories=Utility;"}, {"Comment"}}),
    [](const ::testing::TestParamInfo<EntryCase>& info) { return std::string(info.param.name); });

} // namespace
