// The runtime maker on real runtimes: copies checked against the target's
// machine, and jlink from Debian's JDK 17 with the modules jdeps finds.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>

#include "JavaFixtures.h"
#include "PackError.h"
#include "RuntimeSource.h"
#include "Target.h"

namespace fs = std::filesystem;
using javafix::ScratchFolder;

namespace {

// The WindowsJdk refusal row spells this path out in its expected message, so the two must change
// together.
const fs::path windowsRuntime = "/var/cache/halyard/windows-runtimes/jdk21";

// The name must be one that findTarget knows, since its result is dereferenced as it comes.
pack::Target target(const std::string& name) {
    return *pack::findTarget(name);
}

// A runtime folder whose lib/libjli.so is only an ELF header of an arm64
// library, with an executable and a link beside it.
void makeFakeArm64Runtime(const fs::path& root) {
    // 64 bytes is the full size of a 64-bit ELF header; the fields not set below stay zero.
    std::string header(64, '\0');
    // The literal is split because a hex escape takes every hex digit that follows: unsplit, the E
    // of ELF would become part of \x7f.
    header.replace(0, 4, "\x7f" "ELF");
    header[4] = 2;       // 64-bit
    header[5] = 1;       // little-endian
    header[6] = 1;       // version
    // The type and the machine are two-byte little-endian fields at 16 and 18. Both values fit the
    // low byte, so bytes 17 and 19 stay zero. 183 is beyond a signed char, hence the cast on the
    // machine.
    header[16] = 3;      // ET_DYN
    header[18] = static_cast<char>(183);   // EM_AARCH64
    javafix::writeFile(root / "lib/libjli.so", header);
    javafix::writeFile(root / "bin/java", "#!/bin/sh\n");
    fs::permissions(root / "bin/java", static_cast<fs::perms>(0755));
    fs::create_symlink("libjli.so", root / "lib/libjli-alias.so");
    // The target is relative to bin/, so this link leads to the runtime's own lib folder. With it
    // the tree has a link to a folder as well as one to a file.
    fs::create_symlink("../lib", root / "bin/lib");
    javafix::writeFile(root / "conf/read-only", "x");
    // The mode is set after the write, because a file of mode 0444 cannot be opened for writing by
    // an ordinary user.
    fs::permissions(root / "conf/read-only", static_cast<fs::perms>(0444));
}

// One row of the copy test: which runtime is offered to which target, and whether that must
// succeed.
struct CopyCase {
    const char* name;
    // A value other than the first two falls through to the made-up ARM64 runtime.
    const char* runtime;   // "windows", "linux", "arm64"
    const char* target;
    // Empty: the copy is made and equals the source; else parts of the refusal.
    std::vector<std::string> refusal;
};

// googletest finds this by the argument's type and uses it in its messages; without it a row would
// be printed as raw bytes.
void PrintTo(const CopyCase& row, std::ostream* os) { *os << row.name; }

class RuntimeCopyTest : public ::testing::TestWithParam<CopyCase> {};

// A row with an empty refusal must give an identical tree and a log line. The others must throw a
// PackError that starts with the manifest's place and leave no destination.
TEST_P(RuntimeCopyTest, CopiesOnlyARuntimeOfTheTargetsMachine) {
    const CopyCase& row = GetParam();
    ScratchFolder work("halyard-pack-runtime-copy");
    fs::path source;
    // Converted to std::string because == on two const char* would compare addresses, not text.
    if (std::string(row.runtime) == "windows") {
        source = windowsRuntime;
    } else if (std::string(row.runtime) == "linux") {
        source = javafix::desktopRuntime();
    } else {
        source = work.path() / "arm64-runtime";
        makeFakeArm64Runtime(source);
    }
    pack::RuntimeRequest request;
    request.copy = source;
    // The manifest's name and line come back as the start of a refusal, here
    // "/apps/hello/hello.pack:12: ".
    request.manifest = "/apps/hello/hello.pack";
    request.line = 12;
    // The test does not create the image folder, so making the runtime includes making its parent.
    const fs::path destination = work.path() / "image/runtime";
    javafix::CapturedLog log;

    if (row.refusal.empty()) {
        pack::RuntimeSource::make(request, target(row.target), {}, destination, log.log());
        EXPECT_EQ(javafix::treeListing(source), javafix::treeListing(destination));
        EXPECT_NE(log.text().find(std::string(row.target) + ": runtime (copy"), std::string::npos) << log.text();
        return;
    }
    try {
        pack::RuntimeSource::make(request, target(row.target), {}, destination, log.log());
        // Reached when nothing was thrown. FAIL returns from the test, so the check of the
        // destination below is then skipped.
        FAIL() << "copied";
    } catch (const pack::PackError& error) {
        const std::string message = error.what();
        // rfind from position 0 can match at the very start alone, which makes this a starts-with
        // test.
        EXPECT_EQ(message.rfind("/apps/hello/hello.pack:12: copy: " + source.string(), 0), 0u) << message;
        for (const std::string& part : row.refusal) {
            EXPECT_NE(message.find(part), std::string::npos) << message << "\nlacks: " << part;
        }
    }
    EXPECT_FALSE(fs::exists(destination));
}

// The target decides which file is looked at: lib/libjli.so for Linux, bin/jli.dll for Windows. A
// runtime of the other platform is therefore refused as "missing", while one of the right platform
// but the wrong machine is refused with both machine numbers, such as 62 found and 183 needed. The
// "linux" rows expect the desktop runtime to be an x86-64 one.
INSTANTIATE_TEST_SUITE_P(
    Machines, RuntimeCopyTest,
    ::testing::Values(
        CopyCase{"WindowsX64RuntimeForWindowsX64", "windows", "windows-x64", {}},
        CopyCase{"WindowsX64RuntimeForWindowsArm64", "windows", "windows-arm64",
                 {"/bin/jli.dll is built for x86-64 (0x8664)", "the target windows-arm64 needs ARM64 (0xaa64)"}},
        CopyCase{"WindowsRuntimeForLinux", "windows", "linux-x64",
                 {"/lib/libjli.so: missing", "a runtime for linux-x64"}},
        CopyCase{"LinuxX64RuntimeForLinuxX64", "linux", "linux-x64", {}},
        CopyCase{"LinuxRuntimeForWindows", "linux", "windows-x64",
                 {"/bin/jli.dll: missing", "a runtime for windows-x64"}},
        CopyCase{"LinuxX64RuntimeForLinuxArm64", "linux", "linux-arm64",
                 {"/lib/libjli.so is built for x86-64 (62)", "the target linux-arm64 needs ARM64 (183)"}},
        CopyCase{"Arm64RuntimeForLinuxArm64", "arm64", "linux-arm64", {}},
        CopyCase{"Arm64RuntimeForLinuxX64", "arm64", "linux-x64",
                 {"/lib/libjli.so is built for ARM64 (183)", "the target linux-x64 needs x86-64 (62)"}}),
    [](const ::testing::TestParamInfo<CopyCase>& info) { return std::string(info.param.name); });

// A tiny Swing program: jdeps must find java.desktop in its jar.
const char* const swingSource = R"(
import javax.swing.JFrame;
public class SwingHello {
    public static void main(String[] args) {
        System.out.println(new JFrame("hello").getTitle());
    }
}
)";

// Asks the runtime's own java, so a linked runtime must also be able to start. Each module is
// listed as name@version; callers search with the @, so that "java.sql@" does not match
// java.sql.rowset.
std::string modulesOf(const fs::path& runtime) {
    std::string output;
    EXPECT_EQ(javafix::run({(runtime / "bin/java").string(), "--list-modules"}, output), 0) << output;
    return output;
}

struct JdkCase {
    const char* name;
    // The feature release of a JDK under /usr/lib/jvm.
    int feature;
};

// The first JDK under /usr/lib/jvm of that feature release (Debian's
// default one first), by its release file; empty when there is none.
fs::path jdkOfFeature(int feature) {
    // The quote is left open here and closed, or followed by a dot, in the comparison below. 17
    // thus matches "17" and "17.0.9", but 2 does not match "21.0.1".
    const std::string wanted = "JAVA_VERSION=\"" + std::to_string(feature);
    // The first match is returned, so this entry's place at the front gives it preference. The
    // folder's own entries follow in whatever order the file system lists them.
    std::vector<fs::path> homes{"/usr/lib/jvm/default-java"};
    // With an error code the iterator of a missing folder is simply empty instead of throwing.
    std::error_code ignored;
    for (const auto& entry : fs::directory_iterator("/usr/lib/jvm", ignored)) {
        homes.push_back(entry.path());
    }
    for (const fs::path& home : homes) {
        // A home without a release file gives a stream that yields no lines, and the search goes
        // on to the next one.
        std::ifstream release(home / "release");
        std::string line;
        while (std::getline(release, line)) {
            if (line.rfind(wanted + "\"", 0) == 0 || line.rfind(wanted + ".", 0) == 0) {
                return home;
            }
        }
    }
    return fs::path();
}

void PrintTo(const JdkCase& row, std::ostream* os) { *os << row.name; }

class RuntimeJlinkTest : public ::testing::TestWithParam<JdkCase> {};

// Checks the jdeps step by itself first, then a whole link of the same jar, so a wrong module list
// can be told from a wrong link.
TEST_P(RuntimeJlinkTest, LinksTheModulesJdepsFindsInTheJars) {
    const fs::path jdk = jdkOfFeature(GetParam().feature);
    ASSERT_TRUE(fs::exists(jdk / "bin/jlink")) << "no JDK " << GetParam().feature << " under /usr/lib/jvm";
    ScratchFolder work("halyard-pack-jlink");
    const fs::path jar = work.path() / "swing-hello.jar";
    javafix::buildJar(jar, "SwingHello", swingSource);
    // The vectors are compared in order, so the modules must come back in this order and without
    // duplicates.
    EXPECT_EQ(pack::RuntimeSource::modulesOfJars(jdk, {jar}),
              (std::vector<std::string>{"java.base", "java.desktop"}));

    // The modules field stays empty, which leaves the choice to jdeps. The jar does not refer to
    // jdk.localedata, as the check above shows, so it can come from addModules alone.
    pack::RuntimeRequest request;
    request.jdk = jdk;
    request.addModules = {"jdk.localedata"};
    const fs::path runtime = work.path() / "runtime";
    javafix::CapturedLog log;
    pack::RuntimeSource::make(request, target("linux-x64"), {jar}, runtime, log.log());

    const std::string modules = modulesOf(runtime);
    EXPECT_NE(modules.find("java.desktop@"), std::string::npos) << modules;
    EXPECT_NE(modules.find("jdk.localedata@"), std::string::npos) << modules;
    // The absence of a module the jar does not need shows that the JDK was not taken whole.
    EXPECT_EQ(modules.find("java.sql@"), std::string::npos) << modules;
    // The default options: no header files, no man pages.
    EXPECT_FALSE(fs::exists(runtime / "include"));
    EXPECT_FALSE(fs::exists(runtime / "man"));
    // The sizes differ from one JDK to the next, so the pattern below takes any number there. The
    // module list is fixed, with the added module after those from jdeps.
    const std::string text = log.text();
    std::cout << text;
    EXPECT_NE(text.find("linux-x64: runtime ("), std::string::npos) << text;
    // The note of the sizes follows the step's line.
    EXPECT_TRUE(std::regex_search(text, std::regex("linux-x64: runtime \\(jlink [^\\n]*\\n"
                                                   "linux-x64: runtime [0-9.]+ MB \\(java.base,java.desktop,"
                                                   "jdk.localedata\\); the whole JDK " +
                                                   jdk.string() + ": [0-9.]+ MB\\n")))
        << text;
}

// Debian's JDK 17 links from its jmods/, the JDK 25 from its own runtime
// image (it has no jmods/).
INSTANTIATE_TEST_SUITE_P(Jdks, RuntimeJlinkTest,
                         ::testing::Values(JdkCase{"Jdk17WithJmods", 17},
                                           JdkCase{"Jdk25WithoutJmods", 25}),
                         [](const ::testing::TestParamInfo<JdkCase>& info) { return std::string(info.param.name); });

// The jar needs java.desktop, yet the request names java.base alone: the given list must win over
// what jdeps would find.
TEST(RuntimeJlinkOptionsTest, GivenModulesAndOptionsReplaceJdepsAndTheDefaults) {
    ScratchFolder work("halyard-pack-jlink-modules");
    const fs::path jar = work.path() / "swing-hello.jar";
    javafix::buildJar(jar, "SwingHello", swingSource);
    pack::RuntimeRequest request;
    request.jdk = javafix::hostJdk();
    request.modules = {"java.base"};
    // This one option stands in place of the whole default set, so the default that drops header
    // files is gone too.
    request.jlinkOptions = {"--no-man-pages"};
    const fs::path runtime = work.path() / "runtime";
    javafix::CapturedLog log;
    pack::RuntimeSource::make(request, target("linux-x64"), {jar}, runtime, log.log());
    const std::string modules = modulesOf(runtime);
    EXPECT_NE(modules.find("java.base@"), std::string::npos) << modules;
    EXPECT_EQ(modules.find("java.desktop@"), std::string::npos) << modules;
    // Header files stay without --no-header-files.
    EXPECT_TRUE(fs::exists(runtime / "include/jni.h"));
    // With the modules given, the log must show no jdeps step.
    EXPECT_EQ(log.text().find("jdeps"), std::string::npos) << log.text();
}

// One row of the refusal test: a request that cannot be linked and a part of the message it must
// give.
struct JlinkRefusal {
    const char* name;
    const char* target;
    const char* jdk;     // "host", "windows", "arm64" or a path
    const char* jmods;   // "" or a path
    const char* message;
};

void PrintTo(const JlinkRefusal& row, std::ostream* os) { *os << row.name; }

class RuntimeJlinkRefusalTest : public ::testing::TestWithParam<JlinkRefusal> {};

// A refusal must start with the manifest's place, hold the row's text, fit on one line and leave
// no runtime folder behind.
TEST_P(RuntimeJlinkRefusalTest, RefusesWithOneLine) {
    const JlinkRefusal& row = GetParam();
    ScratchFolder work("halyard-pack-jlink-refusal");
    pack::RuntimeRequest request;
    const std::string jdk = row.jdk;
    // For "arm64" this first gives a meaningless relative path, which the next block replaces,
    // because that JDK is built inside the scratch folder.
    request.jdk = jdk == "host" ? javafix::hostJdk() : jdk == "windows" ? windowsRuntime : fs::path(jdk);
    if (jdk == "arm64") {
        // The Arm64Jdk row expects "-jdk is a JDK for Linux ARM64": it can quote just the end of
        // this folder's name, as the scratch path before it is not known in the table.
        request.jdk = work.path() / "arm64-jdk";
        makeFakeArm64Runtime(*request.jdk);
        // An empty file is enough to get past the "bin/jlink: missing" refusal and reach the one
        // about the machine.
        javafix::writeFile(*request.jdk / "bin/jlink", "");
    }
    // An empty string leaves jmods unset, which is not the same request as an empty path.
    if (*row.jmods) {
        request.jmods = fs::path(row.jmods);
    }
    request.manifest = "hello.pack";
    request.line = 7;
    const fs::path destination = work.path() / "runtime";
    javafix::CapturedLog log;
    try {
        pack::RuntimeSource::make(request, target(row.target), {}, destination, log.log());
        FAIL() << "linked";
    } catch (const pack::PackError& error) {
        const std::string message = error.what();
        EXPECT_EQ(message.rfind("hello.pack:7: ", 0), 0u) << message;
        EXPECT_NE(message.find(row.message), std::string::npos) << message;
        EXPECT_EQ(message.find('\n'), std::string::npos) << message;
    }
    EXPECT_FALSE(fs::exists(destination));
}

// WindowsJdk names a jmods folder because a windows-x64 target without one is already refused, as
// the first row shows. Arm64Jdk is refused although its target is the JDK's own platform: jlink is
// a program of that JDK and has to run on this machine.
INSTANTIATE_TEST_SUITE_P(
    Refusals, RuntimeJlinkRefusalTest,
    ::testing::Values(
        JlinkRefusal{"OtherPlatformWithoutJmods", "windows-x64", "host", "",
                     "jdk: the target windows-x64 is not this machine's platform: jlink needs that platform's "
                     "modules (jmods=)"},
        JlinkRefusal{"OtherMachineWithoutJmods", "linux-arm64", "host", "",
                     "the target linux-arm64 is not this machine's platform"},
        JlinkRefusal{"JmodsWithoutJavaBase", "windows-x64", "host", "/usr/lib/jvm/default-java/lib",
                     "jmods: /usr/lib/jvm/default-java/lib: no java.base.jmod in it"},
        JlinkRefusal{"WindowsJdk", "windows-x64", "windows", "/usr/lib/jvm/default-java/jmods",
                     "jdk: /var/cache/halyard/windows-runtimes/jdk21/bin/jlink: missing"},
        JlinkRefusal{"Arm64Jdk", "linux-arm64", "arm64", "",
                     "-jdk is a JDK for Linux ARM64: its jlink cannot run here"},
        JlinkRefusal{"NoJdkThere", "linux-x64", "/nonexistent/jdk", "", "/nonexistent/jdk/bin/jlink: missing"}),
    [](const ::testing::TestParamInfo<JlinkRefusal>& info) { return std::string(info.param.name); });

} // namespace
