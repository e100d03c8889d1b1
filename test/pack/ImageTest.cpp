// The images halyard-pack makes, read back: the stamped launcher's version
// resource and icons, the configuration file, the files placed per glob,
// the runtime; the same bytes and times on two runs with SOURCE_DATE_EPOCH;
// and a run killed half-way leaving the old output as it was.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include "FileTree.h"
#include "Host.h"
#include "IconFile.h"
#include "IconSet.h"
#include "PackTestSupport.h"
#include "PeImage.h"
#include "ResourceTree.h"
#include "VersionResource.h"

// POSIX leaves it to the program to declare this; startPack hands it on so that the child gets the
// test's environment.
extern char** environ;

namespace {

using namespace packtest;

// Manifest text with a runtime section for either target, so a run without --target makes both
// images.
std::string bothRuntimes() {
    return "[Runtime windows-x64]\ncopy=" + std::string(windowsRuntime) + "\n\n[Runtime linux-x64]\ncopy=" +
           (fixture() / "rt-linux").string() + "\n";
}

stamp::ResourceTree resourcesOf(const fs::path& exe) {
    const std::string bytes = pack::readFile(exe);
    const stamp::PeImage pe = stamp::PeImage::parse(stamp::Bytes(bytes.begin(), bytes.end()));
    // The section's virtual address lets the parser turn the image-relative addresses of the
    // resource entries into offsets within these bytes.
    return stamp::ResourceTree::parse(pe.resourceBytes(), pe.resourceSection().virtualAddress);
}

std::vector<std::string> filesBelow(const fs::path& root) {
    std::vector<std::string> names;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root)) {
        // Folders are left out, so an empty one goes unnoticed. The names use forward slashes and
        // are relative to root, which lets trees in different places be compared.
        if (entry.is_regular_file()) {
            names.push_back(entry.path().lexically_relative(root).generic_string());
        }
    }
    // Directory iteration has no set order.
    std::sort(names.begin(), names.end());
    return names;
}

TEST(Image, ReadBackForWindowsAndLinux) {
    const fs::path dir = freshFolder("image");
    const fs::path manifest = writeProject(dir, standardManifest(bothRuntimes()));
    const PackRun run = runPack({"--format", "folder", manifest.string()});
    ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
    // A good run must print nothing on the error stream, not even a warning.
    EXPECT_EQ(run.err, "");
    // One line per step, with its time.
    EXPECT_NE(run.out.find("windows-x64: runtime (copy"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("linux-x64: launcher  "), std::string::npos) << run.out;

    const fs::path windows = dir / "out/HelloWorld-1.2.3-windows-x64";
    const fs::path linux = dir / "out/HelloWorld-1.2.3-linux-x64";

    // The version resource is exactly the one the stamp library builds of
    // the manifest's values, and the icon's images are all there.
    const stamp::ResourceTree resources = resourcesOf(windows / "HelloWorld.exe");
    // Written out by hand and not read from the manifest, so that a value lost or altered on its
    // way into the launcher shows up. The launcher values keep their defaults.
    stamp::AppValues values;
    values.name = "Hello World";
    values.version = "1.2.3";
    values.vendor = "Example Makers";
    values.copyright = "Copyright 2024 Example Makers";
    values.description = "Says hello";
    values.originalFilename = "HelloWorld.exe";
    const stamp::Resource* version = resources.find(stamp::resource_type::version);
    ASSERT_NE(version, nullptr);
    EXPECT_EQ(version->data, stamp::VersionResource::build(values, stamp::LauncherValues()));
    // The launcher carries every size of the icon set made of the manifest's icon.
    const auto ico = pack::IconSet::fromFile(fixture() / "icon.ico").ico();
    const std::size_t images =
        stamp::IconFile::parse(stamp::Bytes(ico.begin(), ico.end())).images().size();
    // Only the number of icon resources is compared here, not their bytes. count_if gives a signed
    // count, hence the cast of the expected one.
    EXPECT_EQ(std::count_if(resources.resources().begin(), resources.resources().end(),
                            [](const stamp::Resource& r) { return r.type == stamp::ResourceKey::number(stamp::resource_type::icon); }),
              static_cast<std::ptrdiff_t>(images));

    // The option's value has a space and a second equals sign, and both must come through
    // unchanged.
    const std::string cfg =
        "[Application]\napp.mainjar=$APPDIR/hello.jar\n\n[JavaOptions]\njava-options=-Dexample.who=the image\n";
    // In the byte order that filesBelow sorts by: the dot comes before capitals, and capitals
    // before small letters.
    const std::vector<std::string> appFiles = {".package", "HelloWorld.cfg", "doc/readme.txt", "hello.jar",
                                               "native/a.so", "native/sub/b.so"};
    for (const fs::path& root : {windows, linux}) {
        SCOPED_TRACE(root.string());
        EXPECT_EQ(readText(root / "app/HelloWorld.cfg"), cfg);
        EXPECT_EQ(readText(root / "app/.package"), "org.example.hello\n");
        EXPECT_EQ(filesBelow(root / "app"), appFiles);
        EXPECT_EQ(readText(root / "app/native/sub/b.so"), "b\n");
    }
    // Compares the names of the files, not their contents.
    EXPECT_EQ(filesBelow(windows / "runtime"), filesBelow(windowsRuntime));
    EXPECT_EQ(filesBelow(linux / "runtime"), filesBelow(fixture() / "rt-linux"));

    // The Linux launcher is the dist one, renamed, and starts the image.
    EXPECT_EQ(readText(linux / "HelloWorld"), readText(fs::path(HALYARD_SOURCE_DIR) / "dist/linux-x64/halyard"));
    std::string output;
    // Starts the finished image for real. The expected line contains the value that the
    // configuration gives example.who, and 2, the number of arguments passed here.
    EXPECT_EQ(pack::host::run({(linux / "HelloWorld").string(), "one", "two"}, &output), 0) << output;
    EXPECT_EQ(output, "hello from the image 2\n");
}

TEST(Image, SameTreesTwiceWithSourceDateEpoch) {
    const fs::path dir = freshFolder("reproducible");
    const fs::path manifest = writeProject(dir, standardManifest(bothRuntimes()));
    // SOURCE_DATE_EPOCH is the usual variable for reproducible builds: seconds since 1970 to be
    // used in place of the current time.
    const std::map<std::string, std::string> env = {{"SOURCE_DATE_EPOCH", "1700000000"}};
    const PackRun first = runPack({"--format", "folder", "--out", (dir / "one").string(), manifest.string()}, env);
    ASSERT_EQ(first.exitCode, 0) << first.err;
    // A source file touched in between changes no time in the output.
    fs::last_write_time(dir / "lib/hello.jar", fs::file_time_type::clock::now());
    const PackRun second = runPack({"--format", "folder", "--out", (dir / "two").string(), manifest.string()}, env);
    ASSERT_EQ(second.exitCode, 0) << second.err;
    for (const char* target : {"windows-x64", "linux-x64"}) {
        const std::string name = std::string("HelloWorld-1.2.3-") + target;
        const std::string listing = treeListing(dir / "one" / name, true);
        EXPECT_EQ(listing, treeListing(dir / "two" / name, true)) << target;
        // Also proves that the listing has content: two empty listings would be equal, and the
        // loop below would have no line to check.
        EXPECT_NE(listing.find("HelloWorld.cfg 644 t1700000000 "), std::string::npos) << listing.substr(0, 2000);
        std::istringstream lines(listing);
        for (std::string line; std::getline(lines, line);) {
            EXPECT_NE(line.find(" t1700000000"), std::string::npos) << line;
        }
    }
}

// halyard-pack started in the background, killed by the test.
pid_t startPack(const std::vector<std::string>& args) {
    // These strings own the characters that argp points to, so the vector must not change once
    // argp is filled, and must live until the spawn call returns.
    std::vector<std::string> argv = {HALYARD_PACK_EXE, "--launchers", std::string(HALYARD_SOURCE_DIR) + "/dist"};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<char*> argp;
    for (std::string& a : argv) argp.push_back(a.data());
    // posix_spawn finds the end of the arguments by this null pointer.
    argp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Descriptors 1 and 2 go to /dev/null, so the child can't block on a pipe that nobody reads
    // while the test watches the file system.
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;

    // Takes argp[0] as a path, without a search through PATH, and returns while the program is
    // still running. The caller has to wait for the process id it gets.
    posix_spawn(&pid, argp[0], &actions, nullptr, argp.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

TEST(Image, KilledRunLeavesTheOldOutput) {
    const fs::path dir = freshFolder("killed");
    const fs::path manifest = writeProject(dir, standardManifest(bothRuntimes()));
    const std::vector<std::string> windowsOnly = {"--target", "windows-x64", "--format", "folder"};
    std::vector<std::string> args = windowsOnly;
    args.push_back(manifest.string());
    // A complete first run, to have an old output that the killed one could damage.
    ASSERT_EQ(runPack(args).exitCode, 0);
    const fs::path output = dir / "out/HelloWorld-1.2.3-windows-x64";
    const std::string before = treeListing(output, true);

    // Killed once its new image is being made (the runtime is the long copy).
    std::vector<std::string> changed = windowsOnly;
    // The changed description makes the new image differ from the old one, which the last check of
    // this test relies on.
    changed.insert(changed.end(), {"--set", "Package.description=Says hello again", manifest.string()});
    const pid_t pid = startPack(changed);
    // The partial folder's name ends in the packer's process id. No shell stands between, so the
    // id from startPack is that very one.
    const fs::path partial = dir / ("out/.HelloWorld-1.2.3-windows-x64.partial-" + std::to_string(pid));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // A runtime folder under the partial name shows that the image is under way. The short pause
    // is there to catch that moment, and the deadline keeps a packer that doesn't get this far
    // from hanging the test.
    while (!fs::exists(partial / "runtime") && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
    // Until waitpid collects it, a finished process keeps its id, so the kill can't hit a
    // stranger. A run that ended by itself shows here as not signalled. SIGKILL can't be caught,
    // so the packer had no chance to tidy up.
    ASSERT_TRUE(WIFSIGNALED(status)) << "the run ended before it was killed";
    EXPECT_TRUE(fs::exists(partial)) << "the half-made image should still lie under its partial name";
    EXPECT_EQ(treeListing(output, true), before);

    // The next run removes what the dead one left and replaces the output.
    const PackRun next = runPack(changed);
    ASSERT_EQ(next.exitCode, 0) << next.err;
    for (const fs::directory_entry& entry : fs::directory_iterator(dir / "out")) {
        // Partial folders start with a dot, so no such name may be left in the output folder.
        EXPECT_NE(entry.path().filename().string()[0], '.') << entry.path();
    }
    EXPECT_NE(treeListing(output, true), before);
}

} // namespace
