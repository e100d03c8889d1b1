/*
 * Lays out one target's application image in a folder: the launcher, the app/ folder, the runtime
 * and, for a target other than Windows, the desktop entry and icons. build() runs the steps in a
 * fixed order, since later ones read what earlier ones wrote: the check of the main class opens
 * jars already copied to app/, and the runtime step is given those same jars. The Image record is
 * filled on the way and carries the root and the launcher's file name to the helpers. Stamping
 * errors caused by a manifest value are turned into refusals that point to the key's place in the
 * manifest.
 */
#include "ImageBuilder.h"

#include <algorithm>
#include <cstring>
#include <optional>

#include "FileTree.h"
#include "JarFile.h"
#include "PackError.h"
#include "StampError.h"
#include "Stamper.h"
#include "VersionResource.h"

#include "IconSet.h"
#include "RuntimeSource.h"
#include "DesktopEntry.h"

namespace pack {
namespace {

namespace fs = std::filesystem;

std::string toString(const stamp::Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

// The Windows icon as .ico bytes, made of the manifest's PNG or ICO.
stamp::Bytes icoBytes(const fs::path& icon) {
    const auto ico = IconSet::fromFile(icon).ico();
    return stamp::Bytes(ico.begin(), ico.end());
}


// The search goes on behind the inserted text, so a replacement that contains the searched text is
// not replaced again. from must not be empty, since an empty text is found at each position and
// the loop would not end.
std::string replaceAll(std::string text, const std::string& from, const std::string& to) {
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
    return text;
}

} // namespace

// The manifest, the package info and the signer are kept by reference or pointer, so they must
// outlive the builder; content and launchers are its own.
ImageBuilder::ImageBuilder(const Manifest& manifest, const PackageInfo& info, std::vector<PlacedFile> content,
                           fs::path launchers, const Signer* signer)
    : manifest(manifest), info(info), content(std::move(content)), launchers(std::move(launchers)),
      signer(signer) {}

fs::path ImageBuilder::launcherSource(const Target& target) const {
    return launchers / target.launcherDistPath();
}

Image ImageBuilder::build(const Target& target, const RuntimeRequest& runtime, const fs::path& root,
                          const fs::path& icoFile, StepLog& log) const {
    Image image;
    image.target = target;
    // The returned image points to the builder's package info and does not own it, so the image
    // must not be used after that info is gone.
    image.info = &info;
    image.root = root;
    // root and launcherFile have to be set before placeLauncher(), which joins them to find where
    // the launcher goes.
    image.launcherFile = info.launcherName + (target.isWindows() ? ".exe" : "");
    image.topDirName = info.launcherName + "-" + info.version;
    const std::string prefix = target.name + ": ";

    {
        StepLog::Step step = log.begin(prefix + "launcher");
        fs::create_directories(root / "app");
        placeLauncher(target, image, icoFile);
        // The same condition under which placeLauncher() writes the .ico; image.icoFile stays
        // unset when no such file was made.
        if (target.isWindows() && manifest.icon()) {
            image.icoFile = icoFile;
        }
        step.done();
    }
    {
        // The sizes are added up before the step begins, because the log takes the step's total at
        // its start; copyTree() is then handed the step.
        std::uint64_t bytes = 0;
        for (const PlacedFile& file : content) {
            bytes += fs::file_size(file.source);
        }
        StepLog::Step step = log.begin(prefix + "application files", bytes);
        const fs::path app = root / "app";
        writeFile(app / (info.launcherName + ".cfg"), manifest.launcherConfig());
        writeFile(app / ".package", info.identifier + "\n");
        for (const PlacedFile& file : content) {
            // The destination is UTF-8 text, so it is converted with u8path() and not read in the
            // system's own encoding.
            const fs::path to = app / fs::u8path(file.destination);
            fs::create_directories(to.parent_path());
            copyTree(file.source, to, &step);
        }
        // Needs the copies made just above, since it looks the main class up in the files below
        // root.
        checkMainEntry(target, root);
        step.done();
    }
    {
        const fs::path destination = root / "runtime";
        // These are the jars' places in the image, not their sources. The extension is compared
        // exactly, so "lib/a.jar" is taken and "lib/a.JAR" is not.
        std::vector<fs::path> jars;
        for (const PlacedFile& file : content) {
            if (fs::path(file.destination).extension() == ".jar") {
                jars.push_back(root / "app" / fs::u8path(file.destination));
            }
        }
        RuntimeSource::make(runtime, target, jars, destination, log);
    }
    if (!target.isWindows()) {
        StepLog::Step step = log.begin(prefix + "desktop entry and icons");
        placeDesktopFiles(image);
        step.done();
    }
    {
        StepLog::Step step = log.begin(prefix + "settle");
        // Comes last, when the launcher, the content, the runtime and the desktop files are all in
        // place.
        settleTree(root);
        step.done();
    }
    return image;
}

// Takes the target's launcher from the dist tree. One for Windows is read into memory, given the
// icon and the version resource, written out and then signed; any other is copied as it is.
void ImageBuilder::placeLauncher(const Target& target, const Image& image, const fs::path& icoFile) const {
    const fs::path source = launcherSource(target);
    if (!fs::is_regular_file(source)) {
        throw PackError(source.u8string() + ": no launcher for " + target.name +
                        " (build dist/, or name the tree with --launchers)");
    }
    const fs::path launcher = image.root / image.launcherFile;
    if (!target.isWindows()) {
        copyTree(source, launcher, nullptr);
        // The mode is set explicitly, so that the launcher can be run whatever mode the file in
        // the dist tree has.
        fs::permissions(launcher, static_cast<fs::perms>(0755));
        return;
    }
    std::optional<stamp::IconFile> icon;
    if (manifest.icon()) {
        const stamp::Bytes ico = icoBytes(*manifest.icon());
        // Parsing is the test of the icon's content; a failure is reported at the manifest's icon
        // key and not as an error of the launcher.
        try {
            icon = stamp::IconFile::parse(ico);
        } catch (const stamp::StampError& e) {
            throw manifest.refusal("Package", "icon", e.what());
        }
        writeFile(icoFile, toString(ico));
    }
    stamp::AppValues values;
    values.name = info.name;
    values.version = info.version;
    values.vendor = info.vendor;
    values.copyright = info.copyright;
    values.description = info.description;
    values.originalFilename = image.launcherFile;
    stamp::Bytes version;
    try {
        version = stamp::VersionResource::build(values, stamp::LauncherValues());
    } catch (const stamp::StampError& e) {
        throw manifest.refusal("Package", "version", e.what());
    }
    const std::string bytes = readFile(source);
    stamp::Bytes stamped;
    try {
        // A null icon tells the stamper that the manifest names none. A failure here is put down
        // to the launcher file, as the icon and the values have passed their own steps.
        stamped = stamp::Stamper::stamp(stamp::Bytes(bytes.begin(), bytes.end()), icon ? &*icon : nullptr, version);
    } catch (const stamp::StampError& e) {
        throw PackError(source.u8string() + ": " + e.what());
    }
    writeFile(launcher, toString(stamped));
    fs::permissions(launcher, static_cast<fs::perms>(0755));
    // A signature covers the file's bytes, so signing has to follow the stamping, and nothing may
    // change the launcher afterwards.
    if (signer) {
        signer->sign(launcher, info.name, info.homepage);
    }
}

// Checks app.mainjar, app.mainclass and app.mainmodule, each only when it is given and not empty,
// against the files below root. A wrong name thus stops the build here and not the launcher at its
// start.
void ImageBuilder::checkMainEntry(const Target& target, const fs::path& root) const {
    // The launcher's macros, as it will replace them in this image.
    const auto inImage = [&](const std::string& value) {
        // With root /tmp/img, "$APPDIR/lib/a.jar" becomes /tmp/img/app/lib/a.jar, and a plain
        // "a.jar" becomes /tmp/img/app/a.jar.
        std::string path = value;
        if (target.isWindows()) {
            std::replace(path.begin(), path.end(), '\\', '/');
        }
        path = replaceAll(path, "$APPDIR", (root / "app").string());
        path = replaceAll(path, "$ROOTDIR", root.string());
        // Same folder as $ROOTDIR, because the launcher lies directly in root.
        path = replaceAll(path, "$BINDIR", root.string());
        const fs::path resolved = fs::path(path).is_absolute() ? fs::path(path) : root / "app" / path;
        return resolved.lexically_normal();
    };
    // The jars of a path list (folders bring their jars).
    const auto jarsOf = [&](const std::string& key) {
        std::vector<fs::path> jars;
        const std::optional<std::string> list = manifest.launcherValue("Application", key);
        if (!list) {
            return jars;
        }
        std::string entry;
        const char separator = target.isWindows() ? ';' : ':';
        // For "a.jar:b.jar" (11 characters) the entries are cut at 0 to 5 and 6 to 11; start then
        // becomes 12 and ends the loop. min() turns "no more separators" into the end of the text.
        for (std::size_t start = 0; start <= list->size();) {
            const std::size_t end = std::min(list->find(separator, start), list->size());
            entry = list->substr(start, end - start);
            start = end + 1;
            if (entry.empty()) {
                continue;
            }
            std::string cleaned = entry;
            if (cleaned.size() >= 2 && cleaned.compare(cleaned.size() - 2, 2, "/*") == 0) {
                cleaned.resize(cleaned.size() - 2);
            }
            const fs::path path = inImage(cleaned);
            // The calls that take an error code do not throw: an entry that names nothing in the
            // image just adds no jar.
            std::error_code error;
            if (fs::is_directory(path, error)) {
                for (fs::directory_iterator it(path, error), stop; !error && it != stop; it.increment(error)) {
                    if (it->path().extension() == ".jar") {
                        jars.push_back(it->path());
                    }
                }
            } else if (fs::is_regular_file(path, error)) {
                jars.push_back(path);
            }
        }
        // A folder is listed in no defined order; sorting makes the order in which the jars are
        // opened, and so the jar an error names, the same on each run.
        std::sort(jars.begin(), jars.end());
        return jars;
    };
    const auto shownInImage = [&](const fs::path& path) {
        return path.lexically_relative(root).generic_u8string();
    };
    // Opens the jars one after another until one holds the entry. A file that is no jar throws
    // from JarFile::open() if it is reached before a match.
    const auto inJars = [](const std::vector<fs::path>& jars, const std::string& entry) {
        return std::any_of(jars.begin(), jars.end(),
                           [&](const fs::path& jar) { return JarFile::open(jar).contains(entry); });
    };

    // Holds the main jar or nothing; it is kept so that the class check below can search it along
    // with the class path.
    std::vector<fs::path> mainJar;
    if (const std::optional<std::string> value = manifest.launcherValue("Application", "app.mainjar");
        value && !value->empty()) {
        const fs::path jar = inImage(*value);
        if (!fs::is_regular_file(jar)) {
            throw manifest.refusal("Application", "app.mainjar",
                                   shownInImage(jar) + " is not in the image (no files= puts it there)");
        }
        const JarFile opened = JarFile::open(jar);
        // A jar without a Main-Class is accepted when app.mainclass names the class instead.
        if (!opened.mainClass() && !manifest.launcherValue("Application", "app.mainclass")) {
            throw manifest.refusal("Application", "app.mainjar",
                                   shownInImage(jar) + " names no Main-Class in its manifest");
        }
        mainJar.push_back(jar);
    }
    if (const std::optional<std::string> value = manifest.launcherValue("Application", "app.mainclass");
        value && !value->empty()) {
        std::vector<fs::path> jars = jarsOf("app.classpath");
        jars.insert(jars.end(), mainJar.begin(), mainJar.end());
        // A class is stored under its path: com.example.Main is looked up as
        // com/example/Main.class.
        const std::string entry = replaceAll(*value, ".", "/") + ".class";
        if (!inJars(jars, entry)) {
            throw manifest.refusal("Application", "app.mainclass",
                                   "class " + *value + " is in no jar of app.classpath or app.mainjar");
        }
    }
    if (const std::optional<std::string> value = manifest.launcherValue("Application", "app.mainmodule");
        value && !value->empty()) {
        const std::vector<fs::path> jars = jarsOf("app.modulepath");
        // A jar counts as modular when it has a module-info.class at its top.
        if (!inJars(jars, "module-info.class")) {
            throw manifest.refusal("Application", "app.mainmodule", "no modular jar on app.modulepath");
        }
        // The value may be module/class: "com.app/com.app.Main" makes the lookup
        // com/app/Main.class. Without a slash there is no class to look up.
        const std::size_t slash = value->find('/');
        if (slash != std::string::npos) {
            const std::string mainClass = value->substr(slash + 1);
            if (!inJars(jars, replaceAll(mainClass, ".", "/") + ".class")) {
                throw manifest.refusal("Application", "app.mainmodule",
                                       "class " + mainClass + " is in no jar of app.modulepath");
            }
        }
    }
}

// Fills share/ below root. The .desktop file and the icons are all named after the package
// identifier, which is also handed to desktopEntry().
void ImageBuilder::placeDesktopFiles(const Image& image) const {
    const fs::path applications = image.root / "share" / "applications";
    fs::create_directories(applications);
    writeFile(applications / (info.identifier + ".desktop"),
              desktopEntry(info, info.command, info.identifier));
    if (manifest.icon()) {
        const IconSet icons = IconSet::fromFile(*manifest.icon());
        // Each size has a folder of its own, such as share/icons/hicolor/48x48/apps.
        for (int size : {16, 24, 32, 48, 64, 128, 256}) {
            const std::string sizeName = std::to_string(size) + "x" + std::to_string(size);
            const fs::path dir = image.root / "share" / "icons" / "hicolor" / sizeName / "apps";
            fs::create_directories(dir);
            const auto png = icons.png(size);
            writeFile(dir / (info.identifier + ".png"), std::string(png.begin(), png.end()));
        }
    }
}

} // namespace pack
