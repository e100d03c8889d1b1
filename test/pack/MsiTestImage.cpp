/*
 * Lays out on disk a small Windows application image for the MSI tests to package. The compiled
 * Hello class is shared by the images of a build tree, while each image directory is wiped and
 * filled again. The description and the image that points to it live in one heap object, so they
 * stay valid together.
 */
#include "MsiTestImage.h"

#include <fstream>

#include "Host.h"

namespace pack {
namespace test {
namespace fs = std::filesystem;
namespace {

const fs::path sourceDir = HALYARD_SOURCE_DIR;
const fs::path windowsJdk = "/var/cache/halyard/windows-runtimes/jdk21";
const fs::path javac = "/usr/lib/jvm/default-java/bin/javac";

void writeFile(const fs::path& path, const std::string& text) {
    // Callers rely on this for runtime/ and runtime/bin, which nothing else creates.
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary);
    out << text;
    if (!out) {
        throw std::runtime_error("cannot write " + path.string());
    }
}

// Hello.class, compiled once per build tree (again when its source changed).
fs::path helloClass() {
    const fs::path classes = msiWorkDir() / "classes";
    const fs::path compiled = classes / "Hello.class";
    const fs::path source = sourceDir / "test/pack/msi/Hello.java";
    // The existence check comes first because last_write_time throws on a missing file.
    if (!fs::exists(compiled) || fs::last_write_time(compiled) < fs::last_write_time(source)) {
        fs::create_directories(classes);
        std::string output;
        const int rc = host::run({javac.string(), "--release", "17", "-d", classes.string(),
                                  source.string()},
                                 &output);
        if (rc != 0) {
            throw std::runtime_error("javac failed: " + output);
        }
    }
    return compiled;
}

} // namespace

fs::path msiWorkDir() {
    return host::executablePath().parent_path() / "msi-tests";
}

PackageInfo testPackage(const std::string& name, const std::string& identifier,
                        const std::string& version) {
    // Fields not set here keep their defaults; a test adds shortcuts, associations or perMachine
    // itself. Packages given the same identifier share an upgrade code.
    PackageInfo info;
    info.name = name;
    info.version = version;
    info.vendor = "Halyard Tests";
    info.description = "An application of the MSI tests";
    info.homepage = "https://example.org/hello";
    info.identifier = identifier;
    info.launcherName = "App";
    return info;
}

std::unique_ptr<TestImage> makeTestImage(const fs::path& dir, PackageInfo info,
                                         const Target& target, bool realRuntime) {
    auto test = std::make_unique<TestImage>();
    test->info = std::move(info);
    Image& image = test->image;
    image.target = target;
    // Points into the TestImage itself, so the image must not outlive it, and a copied TestImage
    // would still refer to the first one's info.
    image.info = &test->info;
    image.root = dir / "image";
    image.launcherFile = test->info.launcherName + ".exe";
    image.topDirName = test->info.launcherName + "-" + test->info.version;
    image.icoFile = sourceDir / "test/stamp/corpus/ico/seed.ico";

    // copy_file and the symlink call fail on an existing target, so a rerun needs an empty root.
    // remove_all deletes a runtime link without following it, which leaves the JDK whole.
    fs::remove_all(image.root);
    fs::create_directories(image.root / "app");
    fs::copy_file(sourceDir / "dist" / target.launcherDistPath(), image.root / image.launcherFile);
    writeFile(image.root / "app" / (test->info.launcherName + ".cfg"),
              "[Application]\n"
              "app.mainclass=Hello\n"
              "app.classpath=$APPDIR\n"
              "[JavaOptions]\n"
              "java-options=-Dhello.version=" + test->info.version + "\n");
    writeFile(image.root / "app/.package", test->info.identifier + "\n");
    fs::copy_file(helloClass(), image.root / "app/Hello.class");
    if (realRuntime) {
        // The link is made even if the JDK is absent, so callers check for it beforehand.
        fs::create_directory_symlink(windowsJdk, image.root / "runtime");
    } else {
        writeFile(image.root / "runtime/release", "JAVA_VERSION=\"21\"\n");
        writeFile(image.root / "runtime/bin/jli.dll", "not a library: this image does not start\n");
        // Puts a directory without files into the image.
        fs::create_directories(image.root / "runtime/lib/empty");
    }
    return test;
}

} // namespace test
} // namespace pack
