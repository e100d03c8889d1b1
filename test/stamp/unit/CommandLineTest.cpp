// The Linux tool as a packager runs it: exit codes, the one-line message,
// and what is left on disk.
#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "StampFiles.h"

namespace {

using namespace stamptest;

// What one finished run left behind. exitCode is -1 when the tool did not exit by itself, for
// example after a signal.
struct ToolRun {
    int exitCode;
    std::string out;
    std::string err;
};

// Makes one shell word of any argument. Inside single quotes the shell treats nothing but the
// quote as special, so each quote closes the string, adds an escaped one and opens it again: a'b
// becomes 'a'\''b'.
std::string quoted(const std::string& arg) {
    std::string out = "'";
    for (const char c : arg) {
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return out + "'";
}

std::string slurp(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Gives each test its own directory with a launcher and an icon in it, and nothing else. Tests
// rely on that when they compare the whole listing.
class CommandLine : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() /
              ("halyard-stamp-cli-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        // Clears what an aborted earlier run of the same test may have left. The name of a
        // parameterized test contains a slash, so the directory can be nested, which is why
        // create_directories is used below.
        fs::remove_all(dir);
        fs::create_directories(dir);
        launcher = dir / "halyard.exe";
        fs::copy_file(sourceDir() / "corpus" / "pe" / "seed.exe", launcher);
        icon = dir / "app.ico";
        fs::copy_file(sourceDir() / "data" / "test-icon.ico", icon);
    }
    void TearDown() override { fs::remove_all(dir); }

    // Runs the tool in the fixture's directory.
    ToolRun run(const std::vector<std::string>& args) const {
        // Changing into the directory first lets tests pass relative names such as "halyard.exe".
        std::string command = "cd " + quoted(dir.string()) + " && " + quoted(HALYARD_STAMP_TOOL);
        for (const std::string& arg : args) {
            command += " " + quoted(arg);
        }
        command += " >" + quoted((dir / "out.txt").string()) + " 2>" + quoted((dir / "err.txt").string());
        const int status = std::system(command.c_str());
        // The braces evaluate from left to right and read both files before they are removed.
        // Removing them matters: files() would otherwise list them as something the tool wrote.
        ToolRun result{WIFEXITED(status) ? WEXITSTATUS(status) : -1, slurp(dir / "out.txt"),
                   slurp(dir / "err.txt")};
        fs::remove(dir / "out.txt");
        fs::remove(dir / "err.txt");
        return result;
    }

    std::set<std::string> files() const {
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(dir)) {
            names.insert(entry.path().filename().string());
        }
        return names;
    }

    fs::path dir;
    fs::path launcher;
    fs::path icon;
};

TEST_F(CommandLine, HelpNamesEveryOption) {
    const ToolRun result = run({"--help"});
    EXPECT_EQ(result.exitCode, 0);
    for (const char* option : {"--app-icon", "--app-name", "--app-version", "--app-vendor", "--app-copyright",
                               "--app-original-filename", "--app-description", "INPUT.exe OUTPUT.exe"}) {
        EXPECT_NE(result.out.find(option), std::string::npos) << option;
    }
}

TEST_F(CommandLine, WritesTheOutputAndLeavesTheInputAsItWas) {
    const Bytes before = readBytes(launcher);
    // The literal is split after \xbc because the "f" that follows is a hex digit and would be
    // taken into the escape. The bytes are UTF-8.
    const std::string output = (dir / "Mein Pr\xc3\xbc" "fger\xc3\xa4t \xe4\xb8\xad.exe").string();
    // An older file of that name is replaced as a whole.
    writeBytes(output, Bytes(10, 'x'));

    // Covers both ways to give a value: after an equals sign and as the next argument.
    const ToolRun result = run({"--app-icon", icon.string(), "--app-name=My App", "--app-version", "2.1",
                            launcher.string(), output});

    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(readBytes(launcher), before);
    EXPECT_GT(readBytes(output).size(), before.size());
    // A leftover temporary file would show up here as an extra name.
    EXPECT_EQ(files(), (std::set<std::string>{"halyard.exe", "app.ico", fs::path(output).filename().string()}));
}

TEST_F(CommandLine, OutputKeepsTheInputsModeAndMayHaveALongName) {
    // No single default mode can match both values, so the mode has to come from the input.
    for (const fs::perms mode : {fs::perms(0755), fs::perms(0640)}) {
        SCOPED_TRACE(static_cast<int>(mode));
        fs::permissions(launcher, mode);
        // The longest name a directory entry takes.
        const std::string name = std::string(251, 'n') + ".exe";

        const ToolRun result = run({launcher.string(), (dir / name).string()});

        EXPECT_EQ(result.exitCode, 0) << result.err;
        EXPECT_EQ(fs::status(dir / name).permissions(), mode);
        EXPECT_EQ(files(), (std::set<std::string>{"halyard.exe", "app.ico", name}));
        // Lets the second mode start without an output, so its permissions cannot come from the
        // first run's file.
        fs::remove(dir / name);
    }
}

TEST_F(CommandLine, DoubleDashEndsTheOptions) {
    // After the double dash "--help" is the output's name. The empty standard output and the file
    // of that name both show that it was not read as an option.
    const ToolRun result = run({"--app-name", "x", "--", "halyard.exe", "--help"});

    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(files(), (std::set<std::string>{"halyard.exe", "app.ico", "--help"}));
}

// Starts the tool directly and not through run(), because it needs the process id to send the
// signal and must look at the directory while the tool is still working.
TEST_F(CommandLine, AnInterruptedRunLeavesNoTemporaryFile) {
    const std::string tool = HALYARD_STAMP_TOOL;
    const std::string output = (dir / "out.exe").string();
    char* const argv[] = {const_cast<char*>(tool.c_str()), const_cast<char*>(launcher.c_str()),
                          const_cast<char*>(output.c_str()), nullptr};
    std::string preload = std::string("LD_PRELOAD=") + HALYARD_STAMP_SLOW_FSYNC;
    // The sanitizers' runtime wants to be loaded first otherwise.
    std::string asan = "ASAN_OPTIONS=verify_asan_link_order=0";
    // This is the child's whole environment; nothing is inherited from the test.
    char* const envp[] = {preload.data(), asan.data(), nullptr};
    const std::set<std::string> before = files();
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, tool.c_str(), nullptr, nullptr, argv, envp), 0);

    // Until the temporary file is there (it is being flushed, slowly).
    bool written = false;
    // Polls for at most 200 * 50 ms = 10 seconds and stops as soon as the directory holds one more
    // entry than before.
    for (int i = 0; i < 200 && !written; ++i) {
        usleep(50000);
        written = files().size() > before.size();
    }
    // Sent even if no file appeared, so that waitpid does not wait for the slowed tool to finish.
    kill(pid, SIGTERM);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);

    // Without this check the last comparison would also pass for a tool that was stopped before it
    // wrote anything.
    EXPECT_TRUE(written) << "no temporary file appeared";
    // The tool must end by the signal itself: cleaning up and then exiting with a code would hide
    // the interruption from its caller.
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
    EXPECT_EQ(files(), before);
}

struct Refusal {
    const char* name;
    std::vector<std::string> args;  // $IN, $ICO and $OUT stand for the fixture's files
    std::string message;            // the start of the one line
};

void PrintTo(const Refusal& row, std::ostream* os) { *os << row.name; }

// Each row runs as a test of its own, and its placeholders are filled in both the arguments and
// the message. In the two control character rows the message holds a backslash and a letter or hex
// digits, not the raw character, which keeps the error on one line.
const Refusal refusals[] = {
    {"NotAPeImage", {"$ICO", "$OUT"}, "halyard-stamp: $ICO: not a PE image: no MZ header"},
    {"SignedLauncher", {"$SIGNED", "$OUT"}, "halyard-stamp: $SIGNED: the launcher is already signed; stamp the unsigned launcher, then sign the result"},
    {"HostileIcon", {"--app-icon", "$HOSTILE", "$IN", "$OUT"}, "halyard-stamp: $HOSTILE: icon file: image 1 is empty"},
    {"VersionTooManyParts", {"--app-version", "1.2.3.4.5", "$IN", "$OUT"}, "halyard-stamp: --app-version: the version \"1.2.3.4.5\" has more than four parts"},
    {"MissingIcon", {"--app-icon", "$DIR/none.ico", "$IN", "$OUT"}, "halyard-stamp: cannot read \"$DIR/none.ico\": not a file"},
    {"UnknownOption", {"--app-colour", "red", "$IN", "$OUT"}, "halyard-stamp: unknown option --app-colour (see --help)"},
    {"MissingValue", {"$IN", "$OUT", "--app-name"}, "halyard-stamp: option --app-name needs a value"},
    {"OneFile", {"$IN"}, "halyard-stamp: give the launcher to read and the file to write (see --help)"},
    {"OutputIsInput", {"$IN", "$IN"}, "halyard-stamp: the output must be another file than the input"},
    {"OutputIsIcon", {"--app-icon", "$ICO", "$IN", "$ICO"}, "halyard-stamp: the output must be another file than the icon"},
    {"OutputIsIconByLink", {"--app-icon", "$ICO", "$IN", "$DIR/link.ico"}, "halyard-stamp: the output must be another file than the icon"},
    {"OutputIsADirectory", {"$IN", "$DIR/sub"}, "halyard-stamp: cannot write \"$DIR/sub\": Is a directory"},
    {"LauncherTooLarge", {"$BIG", "$OUT"}, "halyard-stamp: cannot read \"$BIG\": larger than 64 MiB"},
    {"TooManyIconImages", {"--app-icon", "$MANY", "$IN", "$OUT"}, "halyard-stamp: $MANY: icon file: holds 2000 images (at most 128)"},
    {"ControlCharactersInTheFile", {"$CONTROL", "$OUT"}, "halyard-stamp: $CONTROL: not a PE image: section .r\\nsr\\x1b[2 lies outside the file"},
    {"ControlCharactersInAnOption", {"--app-version", "1.2.3.4.\n5", "$IN", "$OUT"}, "halyard-stamp: --app-version: the version \"1.2.3.4.\\n5\" has more than four parts"},
    {"ValueTooLong", {"--app-name", std::string(40000, 'x'), "$IN", "$OUT"}, "halyard-stamp: the value of --app-name is too long for a version resource"},
    {"DescriptionTooLong", {"--app-description", std::string(40000, 'x'), "$IN", "$OUT"}, "halyard-stamp: the value of --app-description is too long for a version resource"},
    {"ValueNotUtf8", {"--app-vendor", "\xff", "$IN", "$OUT"}, "halyard-stamp: the value of --app-vendor is not valid UTF-8"},
};

// Takes the parameter through WithParamInterface because CommandLine already derives from Test;
// TestWithParam would bring in a second Test base.
class CommandLineRefusal : public CommandLine, public ::testing::WithParamInterface<Refusal> {};

TEST_P(CommandLineRefusal, PrintsOneLineExitsWithOneAndWritesNothing) {
    fs::copy_file(sourceDir() / "corpus" / "pe" / "signed.exe", dir / "signed.exe");
    fs::copy_file(sourceDir() / "corpus" / "ico" / "empty-image.ico", dir / "hostile.ico");
    fs::copy_file(sourceDir() / "corpus" / "ico" / "too-many-images.ico", dir / "many.ico");
    fs::copy_file(sourceDir() / "corpus" / "pe" / "section-name-control.exe", dir / "control.exe");
    // The target is relative to the link's own directory, so the link leads to the fixture's icon
    // under another name. Comparing the paths as text would not notice that.
    fs::create_symlink("app.ico", dir / "link.ico");
    fs::copy_file(launcher, dir / "big.exe");
    // 64 << 20 is 67108864 bytes, exactly 64 MiB, so this file is one byte over the limit.
    fs::resize_file(dir / "big.exe", (64 << 20) + 1);
    // The inner directory keeps "sub" from being empty, so it cannot be replaced as an empty
    // directory could.
    fs::create_directories(dir / "sub" / "full");
    // No placeholder may be the beginning of another: $IN is replaced before a longer name such as
    // $INPUT would be, and would leave "PUT" behind.
    const std::map<std::string, std::string> names = {
        {"$IN", launcher.string()}, {"$ICO", icon.string()}, {"$OUT", (dir / "out.exe").string()},
        {"$SIGNED", (dir / "signed.exe").string()}, {"$HOSTILE", (dir / "hostile.ico").string()},
        {"$MANY", (dir / "many.ico").string()}, {"$BIG", (dir / "big.exe").string()}, {"$CONTROL", (dir / "control.exe").string()},
        {"$DIR", dir.string()}};
    const auto expand = [&names](std::string text) {
        for (const auto& [name, value] : names) {
            // Searches from the start after each replacement, until the name is gone. A value must
            // therefore not contain its own placeholder, or the loop would not end.
            for (std::size_t at; (at = text.find(name)) != std::string::npos;) {
                text.replace(at, name.size(), value);
            }
        }
        return text;
    };
    std::vector<std::string> args;
    for (const std::string& arg : GetParam().args) {
        args.push_back(expand(arg));
    }
    // Taken after the files above are made, so the comparison sees just what the tool itself adds
    // or removes.
    const std::set<std::string> before = files();
    const Bytes input = readBytes(launcher);

    const ToolRun result = run(args);

    EXPECT_EQ(result.exitCode, 1);
    // All of the error output is compared, with one line end added, so further lines fail the
    // test.
    EXPECT_EQ(result.err, expand(GetParam().message) + "\n");
    EXPECT_EQ(files(), before) << "a file was written or removed";
    // files() does not look into subdirectories, so this one is checked by itself. If it had been
    // removed, is_empty would throw and fail the test.
    EXPECT_TRUE(fs::is_empty(dir / "sub" / "full"));
    EXPECT_EQ(readBytes(launcher), input);
}

INSTANTIATE_TEST_SUITE_P(Cases, CommandLineRefusal, ::testing::ValuesIn(refusals),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
