// The MSI as written, read back with msitools (no Wine).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <thread>

#include "Host.h"
#include "MsiIdentity.h"
#include "MsiTestImage.h"
#include "MsiWriter.h"
#include "PackError.h"
#include "StepLog.h"

namespace pack {
namespace {
namespace fs = std::filesystem;

// EXPECT_EQ records a failure but lets the test go on, so the caller still gets the text of a tool
// that failed and must cope with it being short or empty. The failure message reads argv[1], so
// argv needs at least two entries.
std::string toolOutput(const std::vector<std::string>& argv) {
    std::string output;
    const int rc = host::run(argv, &output);
    EXPECT_EQ(rc, 0) << argv[0] << " " << argv[1] << ": " << output;
    return output;
}

// The rows of one table, as msiinfo exports it (tab-separated, after the
// three header lines).
std::vector<std::vector<std::string>> table(const fs::path& msi, const std::string& name) {
    // The table is exported afresh on each call, so the rows show the file as it is at that
    // moment. Callers that need them twice keep the result.
    std::istringstream text(toolOutput({"msiinfo", "export", msi.string(), name}));
    std::vector<std::vector<std::string>> rows;
    std::string line;
    for (int i = 0; std::getline(text, line); ++i) {
        // A carriage return left on the line would end up in the last cell and make comparisons
        // such as row[1] == "1.2.3" fail.
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        if (i < 3) {
            continue;
        }
        std::vector<std::string> row;
        std::size_t start = 0;
        // Empty cells are kept, so column numbers stay right: "a\t\tb" gives "a", "" and "b", and
        // a tab at the end gives one more empty cell. When no further tab is found, the rest of
        // the line is the last cell and the loop ends.
        for (;;) {
            const std::size_t tab = line.find('\t', start);
            row.push_back(line.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
            if (tab == std::string::npos) {
                break;
            }
            start = tab + 1;
        }
        rows.push_back(row);
    }
    return rows;
}

// Gives "(none)" when the table has no such row, so a test can expect a property to be absent: a
// per-user package is checked by ALLUSERS being "(none)".
std::string property(const fs::path& msi, const std::string& name) {
    for (const auto& row : table(msi, "Property")) {
        if (row.size() == 2 && row[0] == name) {
            return row[1];
        }
    }
    return "(none)";
}

// A file that cannot be opened gives an empty string, not an error.
std::string fileBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class MsiWriterTest : public ::testing::Test {
protected:
    // Emptied first, so that a package left by an earlier run cannot be mistaken for a new one;
    // the refusal test counts on this when it checks that no pkg.msi exists. Two calls with one
    // name share a folder, and the second wipes what the first one wrote.
    fs::path dir(const std::string& name) {
        const fs::path path = test::msiWorkDir() / "writer" / name;
        fs::remove_all(path);
        fs::create_directories(path);
        return path;
    }

    // Returns the path it was given, so that a call can be nested in fileBytes(). What the writer
    // throws passes through, which the refusal test needs.
    fs::path write(const Image& image, const fs::path& msi) {
        StepLog log(stderr, false);
        makeMsiWriter()->write(image, msi, log);
        return msi;
    }
};

// Per-user and per-machine, x64 and ARM64: where it installs, what the
// summary says, and that every component is 64-bit.
TEST_F(MsiWriterTest, TablesAndSummaryPerScopeAndMachine) {
    struct Case {
        const char* target;
        bool perMachine;
        const char* installParent;
        const char* templateText;
    };
    const Case cases[] = {
        {"windows-x64", false, "UserProgramsFolder", "x64;1033"},
        {"windows-x64", true, "ProgramFiles64Folder", "x64;1033"},
        {"windows-arm64", false, "UserProgramsFolder", "Arm64;1033"},
        {"windows-arm64", true, "ProgramFiles64Folder", "Arm64;1033"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.target) + (c.perMachine ? " per machine" : " per user"));
        PackageInfo info = test::testPackage("Hello Tables", "org.example.tables", "1.2.3");
        info.perMachine = c.perMachine;
        // The brackets in the description are there on purpose: Windows Installer reads [name] in
        // a registry value as a property to fill in. The Registry check further down looks for
        // their escaped form.
        info.associations.push_back({"hellodoc", "application/x-hellodoc", "Hello [document]"});
        const fs::path work = dir(std::string(c.target) + (c.perMachine ? "-machine" : "-user"));
        auto made = test::makeTestImage(work, info, *findTarget(c.target), false);
        const fs::path msi = write(made->image, work / "pkg.msi");

        const std::string summary = toolOutput({"msiinfo", "suminfo", msi.string()});
        // The newline in the searched text pins the end of the value, so a longer one that merely
        // starts with "x64;1033" does not match.
        EXPECT_NE(summary.find("Template: " + std::string(c.templateText) + "\n"), std::string::npos) << summary;
        EXPECT_NE(summary.find("Author: Halyard Tests\n"), std::string::npos) << summary;
        EXPECT_NE(summary.find("Subject: Hello Tables\n"), std::string::npos) << summary;

        // The expected codes come from the same functions the program has, so these two lines
        // check that the codes reach the Property table, not how they are computed. The upgrade
        // code takes the identifier alone, while the product code takes the version too.
        EXPECT_EQ(property(msi, "UpgradeCode"), upgradeCode("org.example.tables"));
        EXPECT_EQ(property(msi, "ProductCode"), productCode("org.example.tables", "1.2.3"));
        EXPECT_EQ(property(msi, "ProductVersion"), "1.2.3");
        EXPECT_EQ(property(msi, "ALLUSERS"), c.perMachine ? "1" : "(none)");
        EXPECT_EQ(property(msi, "ARPPRODUCTICON"), "ProductIcon.ico");
        EXPECT_EQ(property(msi, "ARPHELPLINK"), "https://example.org/hello");

        const auto components = table(msi, "Component");
        // Without this an empty table would pass, as the loop below would check nothing.
        ASSERT_FALSE(components.empty());
        for (const auto& row : components) {
            ASSERT_GE(row.size(), 4u);
            // Column 3 holds the attribute bits, and 256 is the one that marks a 64-bit component.
            // Other bits may be set beside it: 260 & 256 is 256 and passes, 4 & 256 is 0 and
            // fails.
            EXPECT_TRUE(std::stoi(row[3]) & 256) << row[0] << " attributes " << row[3];
        }
        // The flag makes a missing INSTALLDIR row a failure; the checks inside the loop would
        // otherwise just not run.
        bool installDirFound = false;
        for (const auto& row : table(msi, "Directory")) {
            if (row[0] == "INSTALLDIR") {
                installDirFound = true;
                EXPECT_EQ(row[1], c.installParent);
                EXPECT_EQ(row[2], "Hello Tables");
            }
        }
        EXPECT_TRUE(installDirFound);

        // Every file of the image, the empty folder made by a component.
        const auto files = table(msi, "File");
        EXPECT_EQ(files.size(), 6u);
        const auto folders = table(msi, "CreateFolder");
        EXPECT_EQ(folders.size(), 1u);

        const auto conditions = table(msi, "LaunchCondition");
        // An ASSERT, because the next line reads conditions[0]. [ProductName] is expected
        // unexpanded, as Windows Installer fills it in when it shows the message.
        ASSERT_EQ(conditions.size(), 1u);
        EXPECT_EQ(conditions[0][1], "A newer version of [ProductName] is already installed.");

        // The verb passes the file's path to the installed launcher; the
        // description's brackets stay text.
        std::string launcherId;
        for (const auto& row : files) {
            // Column 2 is the file's name and column 0 its key in the File table. The open command
            // must refer to the launcher by that key, so it is looked up here rather than assumed.
            if (row[2] == "App.exe") {
                launcherId = row[0];
            }
        }
        ASSERT_FALSE(launcherId.empty());
        bool verbFound = false;
        bool descriptionFound = false;
        for (const auto& row : table(msi, "Registry")) {
            ASSERT_GE(row.size(), 6u);
            if (row[2] == "org.example.tables.hellodoc\\shell\\open\\command") {
                verbFound = true;
                // Windows Installer turns [#key] into the full path of the installed file, and the
                // shell puts the opened document in place of %1. Both stand in quotes so that a
                // path with spaces stays one argument.
                EXPECT_EQ(row[4], "\"[#" + launcherId + "]\" \"%1\"");
            }
            // An empty name column means the key's default value, which is where Windows looks for
            // the description of a file type.
            if (row[2] == "org.example.tables.hellodoc" && row[3].empty()) {
                descriptionFound = true;
                // Windows Installer writes [\x] as the plain character x, so "[" is stored as
                // "[\[]" and "]" as "[\]]". Installed, the text reads "Hello [document]" again.
                EXPECT_EQ(row[4], "Hello [\\[]document[\\]]");
            }
        }
        EXPECT_TRUE(verbFound);
        EXPECT_TRUE(descriptionFound);
    }
}

// Text from the manifest is data: XML characters, '$(...)' (which wixl's
// preprocessor would expand) and brackets come out as written.
TEST_F(MsiWriterTest, ManifestTextIsTakenLiterally) {
    // Gives the variable a value that would be seen: if $(env.HALYARD_MSI_SECRET) were expanded
    // anywhere, "leaked" would stand in the property and the comparison would fail.
    setenv("HALYARD_MSI_SECRET", "leaked", 1);
    PackageInfo info = test::testPackage("Héllo & <Friends> \"$(env.HALYARD_MSI_SECRET)\" $5",
                                         "org.example.literal", "2.0");
    info.vendor = "O'Brien $(env.HALYARD_MSI_SECRET)";
    const fs::path work = dir("literal");
    auto made = test::makeTestImage(work, info, *findTarget("windows-x64"), false);
    const fs::path msi = write(made->image, work / "pkg.msi");
    EXPECT_EQ(property(msi, "ProductName"), info.name);
    EXPECT_EQ(property(msi, "Manufacturer"), info.vendor);
    // A file name cannot hold '"' or '<': the folder gets '_' instead.
    for (const auto& row : table(msi, "Directory")) {
        if (row[0] == "INSTALLDIR") {
            // Four characters change, each to one '_': the '<' and '>' around Friends and the two
            // quotes. The '&', the accent and the $(...) are allowed in a folder name and stay.
            EXPECT_EQ(row[2], "Héllo & _Friends_ _$(env.HALYARD_MSI_SECRET)_ $5");
        }
    }
}

TEST_F(MsiWriterTest, RefusesWhatAnMsiCannotHold) {
    struct Case {
        const char* version;
        const char* message;
    };
    const Case cases[] = {
        {"1.0.0.0.1", "version 1.0.0.0.1: an MSI needs 1 to 4 numbers separated by dots"},
        {"1.0-beta", "version 1.0-beta: an MSI needs 1 to 4 numbers separated by dots"},
        {"1..2", "version 1..2: an MSI needs 1 to 4 numbers separated by dots"},
        {"256.0", "version 256.0: an MSI's major version is at most 255"},
        {"1.256", "version 1.256: an MSI's minor version is at most 255"},
        {"1.0.65536", "version 1.0.65536: an MSI's build version is at most 65535"},
    };
    // Each case breaks one rule: too many numbers, a suffix, an empty number, or one part just
    // past its limit. Reaching ADD_FAILURE means that nothing was thrown, and the message must
    // match exactly.
    for (const Case& c : cases) {
        try {
            checkMsiVersion(c.version);
            ADD_FAILURE() << c.version << " accepted";
        } catch (const PackError& error) {
            EXPECT_STREQ(error.what(), c.message);
        }
    }
    // The accepted side of the same limits: a single number, the highest value of each of the
    // first three parts, four numbers, and a major version of 0.
    for (const char* good : {"1", "255.255.65535", "1.2.3.4", "0.1"}) {
        EXPECT_NO_THROW(checkMsiVersion(good)) << good;
    }

    // What the package cannot hold: refused before anything is written.
    struct Refusal {
        const char* what;
        // A plain function pointer is enough because the lambdas capture nothing. Each spoils one
        // thing, either in the package's data or among the files below the image's root.
        void (*change)(PackageInfo& info, const fs::path& root);
        const char* message;
    };
    const Refusal refusals[] = {
        {"version", [](PackageInfo& info, const fs::path&) { info.version = "1.0-rc1"; },
         "version 1.0-rc1: an MSI needs 1 to 4 numbers separated by dots"},
        // wixl would store an empty name.
        {"name", [](PackageInfo& info, const fs::path&) { info.name = "\u65e5\u672c Viewer"; },
         "name \u65e5\u672c Viewer: an MSI made by wixl holds only Windows-1252 text"},
        {"file", [](PackageInfo&, const fs::path& root) { std::ofstream(root / "app/\u03a9.txt") << "x"; },
         "\u03a9.txt: an MSI made by wixl holds only Windows-1252 text"},
        {"vendor", [](PackageInfo& info, const fs::path&) { info.vendor = "-v"; },
         "vendor -v: an MSI's vendor cannot begin with '-'"},
        {"extension", [](PackageInfo& info, const fs::path&) { info.associations.push_back({"a.b", "", "Two"}); },
         "association a.b: not a file extension"},
    };
    for (const Refusal& refusal : refusals) {
        SCOPED_TRACE(refusal.what);
        const fs::path work = dir(std::string("refused-") + refusal.what);
        // Windows-1252 beyond ASCII is fine.
        auto made = test::makeTestImage(work, test::testPackage("H\u00e9llo \u20ac", "org.example.refused", "1.0"),
                                        *findTarget("windows-x64"), false);
        // The image is made from good data and spoilt only afterwards, so the refusal must come
        // from the writer and not from making the image. Only made->image goes to write(), so the
        // test depends on the image seeing changes to made->info.
        refusal.change(made->info, made->image.root);
        try {
            write(made->image, work / "pkg.msi");
            ADD_FAILURE() << "written";
        } catch (const PackError& error) {
            const std::string message = error.what();
            // Looks for the text anywhere in the message, so words before or after it, such as a
            // folder in front of a file name, do not matter.
            EXPECT_NE(message.find(refusal.message), std::string::npos) << message;
        }
        // dir() emptied the folder, so a pkg.msi found here would have been left behind by the
        // refused call.
        EXPECT_FALSE(fs::exists(work / "pkg.msi"));
    }
}

// With SOURCE_DATE_EPOCH the same image gives the same bytes, file times
// aside (the image's writer sets them): the package code follows from the
// inputs, and the summary's times, which wixl takes from the clock, are
// set to SOURCE_DATE_EPOCH.
TEST_F(MsiWriterTest, ReproducibleWithSourceDateEpoch) {
    // Set before the first package and removed only after the third, so that all three are written
    // under the same value. Removing it keeps it from tests that run later in this process.
    setenv("SOURCE_DATE_EPOCH", "1700000000", 1);
    const fs::path work = dir("reproducible");
    auto made = test::makeTestImage(work, test::testPackage("Hello", "org.example.repro", "1.0"),
                                    *findTarget("windows-x64"), false);
    const std::string first = fileBytes(write(made->image, work / "first.msi"));
    // Another second: a time taken from the clock would show.
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));
    // Written from the same made image, so the file times are equal in both. Only the clock and
    // the name of the package differ, and neither may show in the bytes.
    const std::string second = fileBytes(write(made->image, work / "second.msi"));
    // msiinfo prints times in local time; with UTC, 1700000000 reads as 22:13:20 on 14 November
    // 2023 on every machine.
    setenv("TZ", "UTC", 1);
    const std::string summary = toolOutput({"msiinfo", "suminfo", (work / "first.msi").string()});
    EXPECT_NE(summary.find("Created: Tue Nov 14 22:13:20 2023\n"), std::string::npos) << summary;
    EXPECT_NE(summary.find("Last saved: Tue Nov 14 22:13:20 2023\n"), std::string::npos) << summary;
    // Another byte in one file: another package.
    {
        std::ofstream cfg(made->image.root / "app/App.cfg", std::ios::app);
        cfg << "; changed\n";
    }
    write(made->image, work / "changed.msi");
    unsetenv("SOURCE_DATE_EPOCH");
    // The label is 24 characters long, and the code after it 38: 32 hex digits, 4 hyphens and 2
    // braces. Without the label the result is empty, which the size check below catches before two
    // empty codes could be compared.
    const auto packageCodeOf = [&](const char* name) {
        const std::string text = toolOutput({"msiinfo", "suminfo", (work / name).string()});
        const std::size_t at = text.find("Revision number (UUID): ");
        return at == std::string::npos ? std::string() : text.substr(at + 24, 38);
    };
    EXPECT_EQ(packageCodeOf("first.msi").size(), 38u);
    EXPECT_NE(packageCodeOf("first.msi"), packageCodeOf("changed.msi"));
    // Must stop the test when the sizes differ, as the loop indexes second by the length of first.
    ASSERT_EQ(first.size(), second.size());
    std::size_t differing = 0;
    for (std::size_t i = 0; i < first.size(); ++i) {
        // A comparison adds 0 or 1, so a failure reports how many bytes differ instead of printing
        // two binary files.
        differing += first[i] != second[i];
    }
    EXPECT_EQ(differing, 0u);
}

} // namespace
} // namespace pack
