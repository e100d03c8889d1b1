// The manifest's parts that no refusal shows: --set picking the longest
// section name and replacing a list where it stood, the launcher sections
// written as given, the defaults derived from [Package], and the globs.
#include <gtest/gtest.h>

#include <fstream>

#include "ContentFiles.h"
#include "Manifest.h"
#include "PackTestSupport.h"

namespace {

using namespace packtest;
using pack::Manifest;

const std::string base =
    "; a comment\n"
    "# another\n"
    "[Package]\n"
    "name=Sweet Home 3D\n"
    "version=7.1\n"
    "vendor=V\n"
    "description=D\n"
    "identifier=com.example.sweet\n"
    "[Runtime windows-x64]\n"
    "copy=.\n"
    "[Application]\n"
    "app.mainclass=com.example.Main\r\n"
    "app.classpath=$APPDIR/a.jar\n"
    "app.classpath=$APPDIR/b.jar\n"
    "app.splash\n"
    "[ArgOptions]\n"
    "arguments=x=y\n";

TEST(Manifest, SetReplacesAListWhereItStoodAndAddsSections) {
    // The section and key names contain dots and spaces themselves: the first setting means
    // app.classpath in Application, the second copy in "Runtime windows-x64". Linux and
    // JavaOptions don't occur in base and have to be added.
    const Manifest manifest = Manifest::parse(
        base, "/tmp/m.manifest",
        {"Application.app.classpath=$APPDIR/c.jar", "Runtime windows-x64.copy=/", "Linux.package=sh3d",
         "JavaOptions.java-options=-Xmx1g"});
    // The two classpath lines become one in their old place before app.splash, and the CR is gone.
    // Package, Runtime and Linux are for the packer and stay out of the launcher's configuration.
    EXPECT_EQ(manifest.launcherConfig(),
              "[Application]\n"
              "app.mainclass=com.example.Main\n"
              "app.classpath=$APPDIR/c.jar\n"
              "app.splash\n"
              "\n[ArgOptions]\narguments=x=y\n"
              "\n[JavaOptions]\njava-options=-Xmx1g\n");
    ASSERT_EQ(manifest.runtimes().size(), 1u);
    EXPECT_EQ(manifest.runtimes()[0].second.copy, std::filesystem::path("/"));
    // A value from --set names the option as its origin.
    EXPECT_EQ(manifest.runtimes()[0].second.origin, "--set Runtime windows-x64.copy");
    EXPECT_EQ(manifest.info().debName, "sh3d");
    // Linux.package was the one name set, and the command follows it.
    EXPECT_EQ(manifest.info().command, "sh3d");
}

TEST(Manifest, DefaultsFromThePackage) {
    const Manifest manifest = Manifest::parse(base, "/tmp/m.manifest");
    const pack::PackageInfo& info = manifest.info();
    // The launcher's name drops the spaces of "Sweet Home 3D"; the Debian name turns them into
    // hyphens and the capitals into small letters.
    EXPECT_EQ(info.launcherName, "SweetHome3D");
    EXPECT_EQ(info.debName, "sweet-home-3d");
    EXPECT_EQ(info.command, "sweet-home-3d");
    EXPECT_EQ(info.installDir, "/opt/sweet-home-3d");
    EXPECT_EQ(info.categories, "Utility;");
    EXPECT_FALSE(info.perMachine);
    // The section sets nothing but copy, so these three options are defaults.
    ASSERT_EQ(manifest.runtimes()[0].second.jlinkOptions.size(), 3u);
    EXPECT_EQ(manifest.runtimes()[0].second.line, 10);
}

TEST(Manifest, MsiVersions) {
    // The first two numbers go up to 255 and the next two up to 65535; 256.0 and 1.0.65536 are
    // each one too many.
    for (const auto& [version, fits] : std::vector<std::pair<std::string, bool>>{
             {"1", true}, {"7.1.0", true}, {"255.255.65535.65535", true}, {"256.0", false},
             {"1.256", false}, {"1.0.65536", false}, {"1.2.3.4.5", false}, {"1.x", false},
             {"1..2", false}, {"1.2-beta", false}}) {
        // Parsed outside the expectations: a version like 1.x must get through parse and be
        // refused by checkForMsi alone.
        const Manifest manifest = Manifest::parse(base, "/tmp/m.manifest", {"Package.version=" + version});
        if (fits) {
            EXPECT_NO_THROW(manifest.checkForMsi()) << version;
        } else {
            EXPECT_THROW(manifest.checkForMsi(), pack::PackError) << version;
        }
    }
}

TEST(ContentFiles, GlobsPlaceFilesBelowTheirFixedPart) {
    const fs::path dir = freshFolder("globs");
    for (const char* file : {"lib/a.jar", "lib/b.jar", "lib/b.txt", "lib/x/deep/c.jar", "res/img/1.png",
                             "res/img/sub/2.png", "res/notes.txt"}) {
        fs::create_directories((dir / file).parent_path());
        std::ofstream(dir / file) << file;
    }
    const auto placed = [&](const std::vector<std::string>& rules) {
        std::vector<pack::ContentRule> list;
        for (const std::string& rule : rules) {
            const std::size_t arrow = rule.find(" => ");
            list.push_back({rule.substr(0, arrow), arrow == std::string::npos ? "" : rule.substr(arrow + 4), "m:1"});
        }
        std::vector<std::string> result;
        for (const pack::PlacedFile& file : pack::expandContent(list, dir, {"App.cfg"})) {
            result.push_back(file.destination + " <- " + file.source.lexically_relative(dir).generic_string());
        }
        return result;
    };
    using List = std::vector<std::string>;
    // A single star stays within one folder, so lib/x/deep/c.jar is not taken.
    EXPECT_EQ(placed({"lib/*.jar"}), (List{"a.jar <- lib/a.jar", "b.jar <- lib/b.jar"}));
    // Two stars match no folder as well as several; what lies below lib is kept under jars.
    EXPECT_EQ(placed({"lib/**/*.jar => jars"}),
              (List{"jars/a.jar <- lib/a.jar", "jars/b.jar <- lib/b.jar", "jars/x/deep/c.jar <- lib/x/deep/c.jar"}));
    // A folder named without a wildcard brings its whole content and keeps its own last name, img.
    EXPECT_EQ(placed({"res/img => r"}), (List{"r/img/1.png <- res/img/1.png", "r/img/sub/2.png <- res/img/sub/2.png"}));
    // The star matches the folder img too, which then comes with everything below it.
    EXPECT_EQ(placed({"res/*"}), (List{"img/1.png <- res/img/1.png", "img/sub/2.png <- res/img/sub/2.png",
                                       "notes.txt <- res/notes.txt"}));
    EXPECT_EQ(placed({"lib/b.???"}), (List{"b.jar <- lib/b.jar", "b.txt <- lib/b.txt"}));
    EXPECT_THROW(placed({"lib/*.jar", "lib/a.jar"}), pack::PackError);   // app/a.jar twice
    // A destination may not climb out of the application's folder.
    EXPECT_THROW(placed({"lib/a.jar => ../up"}), pack::PackError);
    try {
        // An arrow with nothing after it counts as an empty destination. The clash is between the
        // other two rules, and m:1 appears twice in the message because placed gives every rule
        // that origin.
        placed({"res/notes.txt => ", "lib/a.jar", "lib/*.jar"});
        FAIL();
    } catch (const pack::PackError& e) {
        EXPECT_STREQ(e.what(), "m:1: files: app/a.jar is given twice (also by m:1)");
    }
}

} // namespace
