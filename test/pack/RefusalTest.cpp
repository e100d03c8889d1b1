// Every refusal of a manifest: one line naming the file, the line and the
// key, exit code 1, and no output folder made.
#include <gtest/gtest.h>

#include <fstream>

#include "PackTestSupport.h"

namespace {

using namespace packtest;

// Replaces the first occurrence of a line in the standard manifest.
std::string edited(const std::string& manifest, const std::string& line, const std::string& by) {
    // The line is replaced together with its newline, so the new text must bring its own; an empty
    // one deletes the line. The search is tied to the end of a line but not to its start, so
    // callers give whole lines.
    std::string text = manifest;
    const std::size_t at = text.find(line + "\n");
    if (at == std::string::npos) {
        // Throwing here keeps a case honest: if the standard manifest changes and the line is
        // gone, the test fails instead of running on an unedited manifest.
        throw std::runtime_error("no line " + line);
    }
    text.replace(at, line.size() + 1, by);
    return text;
}

// A runtime folder whose launcher library is a header of the wrong
// machine: a PE image for ARM64, an ELF file for aarch64.
void fakeRuntime(const fs::path& dir, bool windows) {
    // Everything not set below stays zero, so the file is a header and no loadable library. That
    // is enough for a check that looks at the machine field.
    std::string head(0x200, '\0');
    if (windows) {
        fs::create_directories(dir / "bin");
        // The four bytes at 0x3c hold the offset of the PE header, low byte first: 0x80 followed
        // by zeros points to the signature written next.
        head[0] = 'M', head[1] = 'Z', head[0x3c] = '\x80';
        // The length is given because a plain literal would end at its first zero byte, and the
        // signature has two.
        head.replace(0x80, 4, std::string("PE\0\0", 4));
        head[0x84] = '\x64', head[0x85] = '\xAA';   // 0xAA64
        std::ofstream(dir / "bin/jli.dll", std::ios::binary) << head;
    } else {
        fs::create_directories(dir / "lib");
        // The literal is split because 'E' is a hex digit: written as one, the escape would run on
        // into the letters.
        head.replace(0, 4, "\x7f" "ELF");
        // Byte 4 says 64-bit and byte 5 low byte first. The machine number sits at 18 and 19, and
        // as 183 fits in one byte, 19 stays zero.
        head[4] = 2, head[5] = 1, head[18] = '\xB7';   // EM_AARCH64 = 183
        std::ofstream(dir / "lib/libjli.so", std::ios::binary) << head;
    }
}

struct Refusal {
    // Also names the test's folder and the test itself, so it must be unique and hold only
    // letters, digits and underscores.
    const char* name;
    // The manifest: the standard one with `line` replaced by `by`.
    std::string line;
    std::string by;
    // Passed before the manifest's path. Many cases name a format or a target here, which chooses
    // what the run is asked to make.
    std::vector<std::string> args;
    // The expected line without "<manifest>"; "%" stands for the project
    // folder.
    std::string expected;
    // Only the start must match (the runtime maker words the rest).
    bool prefixOnly = false;
};

// GoogleTest finds this by the type of its argument and shows the case's name in messages, where
// it would otherwise dump the bytes of the struct.
void PrintTo(const Refusal& refusal, std::ostream* out) { *out << refusal.name; }

class RefusalTest : public testing::TestWithParam<Refusal> {};

// LINUXRT stands in for a path that the test fills in. Calling fixture() here would build the
// fixture before main, even when the tests are only being listed. The path replaces one line by
// one line, so the line numbers stay as they are.
const std::string runtimes = "[Runtime windows-x64]\ncopy=" + std::string(windowsRuntime) +
                             "\n\n[Runtime linux-x64]\ncopy=LINUXRT\n";

TEST_P(RefusalTest, OneLineAndNothingWritten) {
    const Refusal& c = GetParam();
    const fs::path dir = freshFolder(std::string("refusal-") + c.name);
    // Both folders are made for every case, though few use them. They lie beside the manifest, so
    // a case can name them with a relative path such as copy=arm-windows.
    fakeRuntime(dir / "arm-windows", true);
    fakeRuntime(dir / "arm-linux", false);
    std::string manifest = standardManifest(runtimes);
    manifest = edited(manifest, "copy=LINUXRT", "copy=" + (fixture() / "rt-linux").string() + "\n");
    if (!c.line.empty()) {
        manifest = edited(manifest, c.line, c.by);
    }
    const fs::path file = writeProject(dir, manifest);
    std::vector<std::string> args = c.args;
    args.push_back(file.string());
    const PackRun run = runPack(args);

    std::string expected = c.expected;
    // Every '%' becomes the project folder, searched from the start each time. The loop ends only
    // because the folder's path has no '%' in it, so the names of cases must not have one either.
    for (std::size_t at; (at = expected.find('%')) != std::string::npos;) {
        expected.replace(at, 1, dir.string());
    }
    // A value from the command line has no line in the manifest, so its refusal starts with
    // "--set" as it stands. Others get the path in front: "5: colour: ..." becomes
    // "<folder>/app.manifest:5: colour: ...".
    if (expected.rfind("--set", 0) != 0) {
        expected = file.string() + ":" + expected;
    }
    EXPECT_EQ(run.exitCode, 1) << run.out << run.err;
    if (c.prefixOnly) {
        EXPECT_EQ(run.err.substr(0, expected.size()), expected) << run.err;
        // The text past the prefix is not compared, but the count of newlines still holds the
        // refusal to one line.
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    } else {
        // Exact equality also proves that nothing else, such as a warning or a progress line, went
        // to stderr.
        EXPECT_EQ(run.err, expected + "\n");
    }
    // freshFolder() emptied the folder and nothing above makes "out", so finding it means that
    // this run began to write before it refused.
    EXPECT_FALSE(fs::exists(dir / "out")) << "an output folder was made";
}

// Line numbers are those of the standard manifest: [Package] 1, name 2,
// version 3, vendor 4, ..., icon 8; [Content] 10, files 11-13;
// [Runtime windows-x64] 15, copy 16; [Runtime linux-x64] 18, copy 19;
// [Application] 21, app.mainjar 22; [JavaOptions] 24.
INSTANTIATE_TEST_SUITE_P(
    Manifest, RefusalTest,
    testing::Values(
        Refusal{"unknown_key", "vendor=Example Makers", "vendor=Example Makers\ncolour=red\n", {},
                "5: colour: unknown key in [Package]"},
        Refusal{"unknown_section", "[Content]", "[Contents]\n", {}, "10: [Contents]: unknown section"},
        Refusal{"unknown_target_section", "[Runtime linux-x64]", "[Runtime linux-x86]\n", {},
                "18: [Runtime linux-x86]: unknown section"},
        Refusal{"unknown_launcher_key", "app.mainjar=$APPDIR/hello.jar", "app.mainjr=$APPDIR/hello.jar\n", {},
                "22: app.mainjr: unknown key in [Application]"},
        Refusal{"missing_key", "vendor=Example Makers", "", {}, "1: vendor: missing in [Package]"},
        Refusal{"key_twice", "vendor=Example Makers", "vendor=Example Makers\nvendor=Others\n", {},
                "5: vendor: given twice (first at " + std::string("%/app.manifest:4)")},
        Refusal{"missing_icon", "icon=icon.ico", "icon=art/missing.ico\n", {},
                "8: icon: no such file: %/art/missing.ico"},
        Refusal{"icon_not_an_image", "icon=icon.ico", "icon=docs/readme.txt\n", {},
                "8: icon: %/docs/readme.txt is neither a PNG nor an ICO file"},
        Refusal{"glob_matches_nothing", "files=lib/*.jar", "files=lib/*.jar\nfiles=plugins/*.jar\n", {"--format", "folder"},
                "12: files: \"plugins/*.jar\" matches no file"},
        Refusal{"bad_identifier", "identifier=org.example.hello", "identifier=hello\n", {},
                "7: identifier: \"hello\" is not a reverse-domain identifier (com.example.app)"},
        Refusal{"missing_runtime_folder", "copy=" + std::string(windowsRuntime), "copy=no/such/runtime\n", {},
                "16: copy: no such folder: %/no/such/runtime"},
        Refusal{"windows_runtime_of_wrong_machine", "copy=" + std::string(windowsRuntime), "copy=arm-windows\n",
                {"--target", "windows-x64", "--format", "folder"}, "16: copy: ", true},
        Refusal{"linux_runtime_of_wrong_machine", "[Runtime linux-x64]",
                "[Runtime linux-x64]\ncopy=arm-linux\n#", {"--target", "linux-x64", "--format", "folder"},
                "19: copy: ", true},
        Refusal{"version_an_msi_cannot_compare", "version=1.2.3", "version=1.300.2\n", {"--format", "msi"},
                "3: version: \"1.300.2\" is no version an MSI can compare (1 to 4 numbers, the first two at "
                "most 255, the others at most 65535)"},
        Refusal{"missing_main_jar", "app.mainjar=$APPDIR/hello.jar", "app.mainjar=$APPDIR/main.jar\n",
                {"--format", "folder"}, "22: app.mainjar: app/main.jar is not in the image (no files= puts it there)"},
        Refusal{"missing_main_class", "app.mainjar=$APPDIR/hello.jar",
                "app.mainclass=example.Gone\napp.classpath=$APPDIR/hello.jar\n", {"--format", "folder"},
                "22: app.mainclass: class example.Gone is in no jar of app.classpath or app.mainjar"},
        Refusal{"no_main_entry", "app.mainjar=$APPDIR/hello.jar", "app.memory=50%\n", {},
                "21: app.mainjar: missing: [Application] names no app.mainjar, app.mainclass or app.mainmodule"},
        Refusal{"deb_without_maintainer", "", "", {"--format", "deb"},
                "1: maintainer: missing: a .deb needs it (\"Name <mail address>\")"},
        Refusal{"set_of_unknown_section", "", "", {"--set", "Packages.version=2"},
                "--set Packages.version: no section of the manifest is named so"},
        Refusal{"set_of_unknown_key", "", "", {"--set", "Package.colour=red"},
                "--set Package.colour: colour: unknown key in [Package]"},
        Refusal{"set_of_bad_value", "", "", {"--set", "Windows.scope=everyone"},
                "--set Windows.scope: scope: expected user or machine, not \"everyone\""},
        Refusal{"set_without_value", "", "", {"--set", "Package.version"},
                "--set Package.version: expected SECTION.KEY=VALUE"},
        Refusal{"set_runtime_of_wrong_machine", "", "", {"--set", "Runtime windows-x64.copy=arm-windows",
                "--format", "folder"}, "--set Runtime windows-x64.copy: copy: ", true}),
    [](const testing::TestParamInfo<Refusal>& info) { return std::string(info.param.name); });

} // namespace
