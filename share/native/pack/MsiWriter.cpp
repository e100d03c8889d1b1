/*
 * Turns an application image into an MSI by writing a .wxs source, having wixl compile it, and
 * setting the summary with msibuild. MsiWriter::write() checks the package data, lists the image
 * in sorted order and lets Source render it as text; a second thread hashes that text and the
 * files for the package code while wixl runs. msibuild needs both the finished file and that code,
 * so it comes after the two, and the summary times are patched last. Ids are hashes of paths, so
 * an unchanged path keeps its id from build to build.
 */
#include "MsiWriter.h"

#include <algorithm>
#include <chrono>
#include <fstream>
#include <future>
#include <map>
#include <set>
#include <system_error>
#include <vector>

#include "Host.h"
#include "MsiIdentity.h"
#include "MsiSummaryTime.h"
#include "FileTree.h"
#include "PackError.h"
#include "Reproducible.h"
#include "Sha1.h"
#include "StepLog.h"

namespace pack {
namespace fs = std::filesystem;
namespace {

// A file or folder of the image, by its path below the root ("app/x.jar").
struct Entry {
    std::string path;
    // Where the bytes are read from; the path above is only the name inside the image.
    fs::path source;
    bool isDirectory = false;
    // Stays 0 for a folder, so that adding up all entries gives the bytes of the files.
    std::uint64_t size = 0;
};

// "app/x.jar" gives "app". A name without a slash gives the empty string, which stands for the
// image's root wherever folders are looked up by path.
std::string parentOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

std::string baseName(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A name Windows cannot hold, or one that would break a column of the
// File or Directory table ("short|long").
bool isWindowsName(const std::string& name) {
    // Windows drops a dot or space at the end of a name, so such a file would not keep the name
    // the image gave it.
    if (name.empty() || name.back() == '.' || name.back() == ' ') {
        return false;
    }
    for (unsigned char c : name) {
        if (c < 0x20 || std::string("\\/:*?\"<>|").find(static_cast<char>(c)) != std::string::npos) {
            return false;
        }
    }
    return true;
}

// True when UTF-8 text has only characters of Windows-1252: wixl writes
// the tables in that code page and drops a string with any other
// character whole (also with Codepage 65001), so that a product would
// lose its name without a word.
bool fitsWindows1252(const std::string& text) {
    // The characters that Windows-1252 places at bytes 0x80 to 0x9F. Their code points lie above
    // 0xFF, so a plain range check would refuse them.
    static const std::set<std::uint32_t> upper = {
        0x20AC, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030,
        0x0160, 0x2039, 0x0152, 0x017D, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
        0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x017E, 0x0178};
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        // Length 0 marks a continuation byte where a character should begin. That, or a sequence
        // cut off by the end of the text, makes the text unfit.
        const std::size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 0;
        if (length == 0 || i + length > text.size()) {
            return false;
        }
        // The mask strips the length bits from the lead byte. 0xC3 0xA9 gives 3, then 3 << 6 |
        // 0x29 = 0xE9, which is accepted; 0xE2 0x82 0xAC gives 0x20AC, which is found in the set.
        std::uint32_t code = length == 1 ? lead : lead & (0x7Fu >> length);
        for (std::size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80) {
                return false;
            }
            code = code << 6 | (next & 0x3Fu);
        }
        // Code points 0x80 to 0x9F are control characters, not the printable ones that
        // Windows-1252 has at those bytes, so they are refused although they would fit in one
        // byte.
        if ((code >= 0x80 && code < 0xA0) || (code > 0xFF && upper.count(code) == 0)) {
            return false;
        }
        i += length;
    }
    return true;
}

void checkWindows1252(const std::string& what, const std::string& text) {
    if (!fitsWindows1252(text)) {
        throw PackError(what + " " + text + ": an MSI made by wixl holds only Windows-1252 text");
    }
}

// Every file and folder below root, sorted by path so that the tables and
// the cabinet come out in the same order on every run. Links are
// followed: an image may link its runtime in place of a copy.
std::vector<Entry> listImage(const fs::path& root) {
    std::vector<Entry> entries;
    std::error_code error;
    fs::recursive_directory_iterator it(root, fs::directory_options::follow_directory_symlink, error);
    if (error) {
        throw PackError(root.string() + ": " + error.message());
    }
    for (; it != fs::recursive_directory_iterator(); it.increment(error)) {
        if (error) {
            throw PackError(root.string() + ": " + error.message());
        }
        // Followed links can lead back to a folder above them, and the walk would then go on
        // without end. The limit turns that into an error.
        if (it.depth() > 64) {
            throw PackError(it->path().string() + ": folders nested too deep (a link loop?)");
        }
        Entry entry;
        entry.path = it->path().lexically_relative(root).generic_string();
        entry.source = it->path();
        // Takes the full path, so a folder above the image with other characters is refused as
        // well.
        checkWindows1252("file", it->path().string());
        if (!isWindowsName(baseName(entry.path))) {
            throw PackError(it->path().string() + ": a name Windows cannot hold");
        }
        // Looks through a link at what it points to, so a linked file counts as a file; a dangling
        // link, a socket or a device ends in an error.
        const fs::file_status status = fs::status(it->path(), error);
        if (error) {
            throw PackError(it->path().string() + ": " + error.message());
        }
        if (fs::is_directory(status)) {
            entry.isDirectory = true;
        } else if (fs::is_regular_file(status)) {
            entry.size = fs::file_size(it->path());
        } else {
            throw PackError(it->path().string() + ": neither a file nor a folder");
        }
        entries.push_back(std::move(entry));
    }
    // Compares bytes, without a locale, so the order does not depend on the machine's settings. A
    // directory walk promises no order of its own.
    std::sort(entries.begin(), entries.end(),
              [](const Entry& a, const Entry& b) { return a.path < b.path; });
    return entries;
}

// An attribute value for wixl: XML-escaped, and every '$' through a
// variable defined at the top of the source. wixl's preprocessor expands
// "$(...)" (an environment variable, say) anywhere, also after its own
// escape "$$", and drops a lone '$'; a variable's value is not expanded
// again.
std::string xml(const std::string& text) {
    // "A&B" becomes "A&amp;B", and "US$5" becomes "US$(var.halyardDollar)5". Line breaks and tabs
    // are written as character references because an XML parser turns raw ones in an attribute
    // into spaces.
    std::string out;
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&apos;"; break;
        case '$': out += "$(var.halyardDollar)"; break;
        case '\n': out += "&#10;"; break;
        case '\r': out += "&#13;"; break;
        case '\t': out += "&#9;"; break;
        default: out += c;
        }
    }
    return out;
}

// Text for a column Windows Installer formats: brackets would name
// properties.
std::string literal(const std::string& text) {
    // Each bracket or brace is wrapped in the escape for a single character: "[x]" becomes
    // "[\[]x[\]]". This goes before xml(), which leaves those characters alone.
    std::string out;
    for (char c : text) {
        if (c == '[' || c == ']' || c == '{' || c == '}') {
            out += std::string("[\\") + c + "]";
        } else {
            out += c;
        }
    }
    return out;
}

// The product's name as a folder or shortcut name.
std::string fileNameOf(const std::string& name) {
    // Follows the rules of isWindowsName() but repairs where that refuses: "Acme: Tool." becomes
    // "Acme_ Tool", and a name with nothing left, such as "...", becomes "_".
    std::string out;
    for (unsigned char c : name) {
        out += (c < 0x20 || std::string("\\/:*?\"<>|").find(static_cast<char>(c)) != std::string::npos)
                   ? '_'
                   : static_cast<char>(c);
    }
    while (!out.empty() && (out.back() == '.' || out.back() == ' ')) {
        out.pop_back();
    }
    return out.empty() ? "_" : out;
}

// An identifier of the tables (72 characters at most, letters, digits,
// '_' and '.'), derived from the entry's path.
std::string tableId(const char* prefix, const std::string& path) {
    // 32 hex digits and a one-letter prefix make 33 characters, whatever the path's length or
    // characters. The prefix also lets a file, its component and a folder's removal share a path
    // without sharing an id, and it keeps the id from starting with a digit.
    Sha1 sha;
    sha.update(path);
    return prefix + hex(sha.finish()).substr(0, 32);
}

std::string directoryId(const std::string& path) {
    return path.empty() ? "INSTALLDIR" : tableId("d", path);
}

// Collects the attributes of one element. Each starts with a space, so str() can directly follow
// the element's name. Values are escaped here and must be passed in raw; names are written as they
// are.
class Attributes {
public:
    Attributes& add(const char* name, const std::string& value) {
        text += std::string(" ") + name + "=\"" + xml(value) + "\"";
        return *this;
    }
    const std::string& str() const { return text; }

private:
    std::string text;
};

// The .wxs of an image.
class Source {
public:
    // wixl takes sources relative to the folder of the .wxs only.
    Source(const Image& image, const std::vector<Entry>& entries, const fs::path& sourceFolder)
        : image(image), info(*image.info), sourceFolder(fs::absolute(sourceFolder).lexically_normal()) {
        // Groups the entries by parent folder, and each group keeps the sorted order. The maps
        // hold pointers into entries, and the image is held by reference, so both must outlive
        // this object.
        for (const Entry& entry : entries) {
            (entry.isDirectory ? folders : files)[parentOf(entry.path)].push_back(&entry);
        }
    }

    // Writes the whole source from top to bottom. The directories must be written before the
    // feature, because writing them is what collects the component ids that the feature lists.
    std::string text() {
        out.clear();
        const std::string name = fileNameOf(info.name);
        line(0, "<?xml version=\"1.0\" encoding=\"utf-8\"?>");
        // Defines the variable that xml() puts in place of a dollar sign, so it has to stand
        // before the first value that might use it.
        line(0, "<?define halyardDollar=\"$\"?>");
        line(0, "<Wix xmlns=\"http://schemas.microsoft.com/wix/2006/wi\">");
        // The product code changes with the version while the upgrade code does not. Together they
        // let MajorUpgrade below recognise an installed older version and replace it.
        line(1, "<Product" + Attributes()
                                .add("Id", productCode(info.identifier, info.version))
                                .add("Name", info.name)
                                .add("Language", "1033")
                                .add("Version", info.version)
                                .add("Manufacturer", info.vendor)
                                .add("UpgradeCode", upgradeCode(info.identifier))
                                .str() + ">");
        line(2, "<Package" + Attributes()
                                 .add("Description", info.name)
                                 .add("Comments", info.description)
                                 .add("Manufacturer", info.vendor)
                                 .add("InstallerVersion", "500")
                                 .add("Compressed", "yes")
                                 .add("InstallScope", info.perMachine ? "perMachine" : "perUser")
                                 .str() + "/>");
        // The brackets are meant here: Windows Installer fills in the product's name when it shows
        // the message.
        line(2, "<MajorUpgrade" + Attributes()
                                      .add("DowngradeErrorMessage",
                                           "A newer version of [ProductName] is already installed.")
                                      .str() + "/>");
        line(2, "<MediaTemplate EmbedCab=\"yes\"/>");
        properties();

        line(2, "<Directory Id=\"TARGETDIR\" Name=\"SourceDir\">");
        // The two scopes differ in where the program goes; further down they also differ in the
        // registry root and in the component GUIDs.
        if (info.perMachine) {
            line(3, "<Directory Id=\"ProgramFiles64Folder\">");
            installFolder(4, name);
            line(3, "</Directory>");
        } else {
            // Where per-user installations go (FOLDERID_UserProgramFiles).
            line(3, "<Directory Id=\"LocalAppDataFolder\">");
            line(4, "<Directory Id=\"UserProgramsFolder\" Name=\"Programs\">");
            installFolder(5, name);
            // Removed with the product if nothing else is left in it.
            component(5, "cUserPrograms", "//Programs");
            line(6, "<RemoveFolder Id=\"rmUserPrograms\" On=\"uninstall\"/>");
            keyPathValue(6, "Programs");
            line(5, "</Component>");
            line(4, "</Directory>");
            line(3, "</Directory>");
        }
        shortcutFolder(3, "ProgramMenuFolder", "cStartMenu", "StartMenu", name);
        if (info.desktopShortcut) {
            shortcutFolder(3, "DesktopFolder", "cDesktop", "Desktop", name);
        }
        line(2, "</Directory>");

        // A component is installed only as part of a feature. The single feature names them all,
        // so nothing of the image is optional.
        line(2, "<Feature Id=\"Application\" Title=\"" + xml(info.name) + "\" Level=\"1\">");
        for (const std::string& id : componentIds) {
            line(3, "<ComponentRef Id=\"" + id + "\"/>");
        }
        line(2, "</Feature>");
        line(1, "</Product>");
        line(0, "</Wix>");
        return out;
    }

private:
    void line(int depth, const std::string& text) {
        out.append(static_cast<std::size_t>(depth) * 2, ' ');
        out += text;
        out += '\n';
    }

    void properties() {
        const std::string iconSource =
            image.icoFile.empty() ? (image.root / image.launcherFile).string() : image.icoFile.string();
        // Windows Installer takes an icon from an .exe only when the Id says so.
        const std::string iconId = image.icoFile.empty() ? "ProductIcon.exe" : "ProductIcon.ico";
        line(2, "<Icon" + Attributes().add("Id", iconId).add("SourceFile", relative(iconSource)).str() + "/>");
        property("ARPPRODUCTICON", iconId);
        property("ARPCOMMENTS", info.description);
        // Takes the Change button away from the product's entry; with a single feature there is
        // nothing to choose.
        property("ARPNOMODIFY", "1");
        // An empty homepage writes neither link, rather than a property without a value.
        if (!info.homepage.empty()) {
            property("ARPHELPLINK", info.homepage);
            property("ARPURLINFOABOUT", info.homepage);
        }
    }

    void property(const char* id, const std::string& value) {
        line(2, "<Property" + Attributes().add("Id", id).add("Value", value).str() + "/>");
    }

    // Matches the install scope: a per-user package keeps its values in the user's own hive.
    const char* registryRoot() const { return info.perMachine ? "HKLM" : "HKCU"; }

    // A registry value as a component's key path: what a per-user
    // component in the profile is kept by. Removed with the component;
    // the key goes when its last value does.
    void keyPathValue(int depth, const std::string& name) {
        // The components that use this share one key, so each passes a value name of its own:
        // "Programs", "StartMenuShortcut" or "DesktopShortcut".
        line(depth, "<RegistryValue" + Attributes()
                                           .add("Root", registryRoot())
                                           .add("Key", "Software\\" + info.identifier)
                                           .add("Name", name)
                                           .add("Type", "integer")
                                           .add("Value", "1")
                                           .add("KeyPath", "yes")
                                           .str() + "/>");
    }

    // Opens a component and records its id for the feature; the caller writes the closing tag. The
    // path only seeds the GUID and need not name a file. Changing what is passed for an existing
    // component changes its identity between versions.
    void component(int depth, const std::string& id, const std::string& path) {
        componentIds.push_back(id);
        line(depth, "<Component" + Attributes()
                                       .add("Id", id)
                                       .add("Guid", componentGuid(info.identifier, info.perMachine, path))
                                       .add("Win64", "yes")
                                       .str() + ">");
    }

    void installFolder(int depth, const std::string& name) {
        line(depth, "<Directory Id=\"INSTALLDIR\" Name=\"" + xml(name) + "\">");
        // The empty path is the image's root, whose entries land directly in INSTALLDIR.
        folderContents(depth + 1, "");
        line(depth, "</Directory>");
    }

    // The files of one image folder, each a component of its own with the
    // file as key path, then its subfolders. The folder itself is removed
    // on uninstall through the first of its components.
    void folderContents(int depth, const std::string& path) {
        // Not found means that the folder holds no files, only subfolders or nothing at all.
        const auto fileList = files.find(path);
        bool removeWritten = false;
        // Names no directory, so it applies to the folder of the component it is written in. That
        // is why it has to go into a component of this very folder, and once is enough.
        const std::string removeFolder =
            "<RemoveFolder Id=\"" + tableId("r", path) + "\" On=\"uninstall\"/>";
        if (fileList != files.end()) {
            for (const Entry* file : fileList->second) {
                // With one file to a component, the GUID follows from that file's path, and adding
                // or removing another file leaves it as it was.
                component(depth, tableId("c", file->path), file->path);
                line(depth + 1, "<File" + Attributes()
                                             .add("Id", fileId(file->path))
                                             .add("Name", baseName(file->path))
                                             .add("Source", relative(file->source))
                                             .add("KeyPath", "yes")
                                             .str() + (file->path == image.launcherFile ? ">" : "/>"));
                // The file types go beside the launcher's File, within its component, so they are
                // installed and removed together with the program that opens them.
                if (file->path == image.launcherFile) {
                    line(depth + 1, "</File>");
                    associations(depth + 1);
                }
                if (!removeWritten) {
                    line(depth + 1, removeFolder);
                    removeWritten = true;
                }
                line(depth, "</Component>");
            }
        }
        const auto folderList = folders.find(path);
        if (!removeWritten) {
            // No file of its own: the folder is the key path, and an empty
            // folder of the image is made.
            component(depth, tableId("c", path + "/"), path + "/");
            // Needed only for an empty folder. One with subfolders comes into being when something
            // is installed below it.
            if (folderList == folders.end()) {
                line(depth + 1, "<CreateFolder/>");
            }
            line(depth + 1, removeFolder);
            line(depth, "</Component>");
        }
        if (folderList == folders.end()) {
            return;
        }
        // Goes down one level for each subfolder, inside this folder's Directory element, so that
        // the nesting of the source mirrors the image.
        for (const Entry* folder : folderList->second) {
            line(depth, "<Directory" + Attributes()
                                           .add("Id", directoryId(folder->path))
                                           .add("Name", baseName(folder->path))
                                           .str() + ">");
            folderContents(depth + 1, folder->path);
            line(depth, "</Directory>");
        }
    }

    static std::string fileId(const std::string& path) { return tableId("f", path); }

    // The file types the launcher opens: a ProgId per extension whose open
    // verb passes the file's path.
    void associations(int depth) {
        // The same id that folderContents() gives the launcher's File, so the references below
        // resolve to it.
        const std::string launcher = fileId(image.launcherFile);
        for (const FileAssociation& association : info.associations) {
            // For identifier "org.example.tool" and extension "foo" this is
            // "org.example.tool.foo", so two products that open the same extension do not share a
            // ProgId.
            const std::string progId = info.identifier + "." + association.extension;
            line(depth, "<ProgId" + Attributes()
                                        .add("Id", progId)
                                        .add("Description", literal(association.description))
                                        .str() + ">");
            Attributes extension;
            extension.add("Id", association.extension);
            // The type is optional. Without one, both the attribute here and the MIME element
            // below are left out.
            if (!association.mimeType.empty()) {
                extension.add("ContentType", association.mimeType);
            }
            line(depth + 1, "<Extension" + extension.str() + ">");
            // The quotes around %1 keep a path with spaces in one argument; xml() writes them as
            // &quot;.
            line(depth + 2, "<Verb" + Attributes()
                                          .add("Id", "open")
                                          .add("TargetFile", launcher)
                                          .add("Argument", "\"%1\"")
                                          .str() + "/>");
            if (!association.mimeType.empty()) {
                line(depth + 2, "<MIME" + Attributes().add("ContentType", association.mimeType).str() + "/>");
            }
            line(depth + 1, "</Extension>");
            line(depth, "</ProgId>");
            // "[#id]" becomes the installed path of that file during installation, and ",0" picks
            // its first icon.
            line(depth, "<RegistryValue" + Attributes()
                                               .add("Root", "HKCR")
                                               .add("Key", progId + "\\DefaultIcon")
                                               .add("Type", "string")
                                               .add("Value", "[#" + launcher + "],0")
                                               .str() + "/>");
        }
    }

    // A shortcut to the launcher in one of the shell's folders; without an
    // icon of its own the shell shows the launcher's.
    void shortcutFolder(int depth, const char* folderId, const char* componentId,
                        const char* what, const std::string& name) {
        line(depth, std::string("<Directory Id=\"") + folderId + "\">");
        // The folder belongs to the shell and is there already, so this component has neither a
        // CreateFolder nor a RemoveFolder.
        component(depth + 1, componentId, std::string("//") + folderId);
        // The target is resolved to the launcher's installed path, whereas the working directory
        // is given as the id of a Directory element. The name has been through fileNameOf(), since
        // a shortcut is a file.
        line(depth + 2, "<Shortcut" + Attributes()
                                          .add("Id", std::string(what) + "Shortcut")
                                          .add("Name", name)
                                          .add("Description", info.description)
                                          .add("Target", "[#" + fileId(image.launcherFile) + "]")
                                          .add("WorkingDirectory", "INSTALLDIR")
                                          .str() + "/>");
        // A shortcut cannot serve as a key path, so a registry value takes that part.
        keyPathValue(depth + 2, std::string(what) + "Shortcut");
        line(depth + 1, "</Component>");
        line(depth, "</Directory>");
    }

    std::string relative(const fs::path& path) const {
        // Both sides are absolute and normalised before they are compared. With the source in
        // /b/out, the file /b/img/x becomes "../img/x"; generic_string() keeps the slashes
        // forward.
        return fs::absolute(path).lexically_normal().lexically_relative(sourceFolder).generic_string();
    }

    const Image& image;
    const PackageInfo& info;
    fs::path sourceFolder;
    // Keyed by the path of the parent folder, with "" for the root; folders below works the same
    // way.
    std::map<std::string, std::vector<const Entry*>> files;
    std::map<std::string, std::vector<const Entry*>> folders;
    // Filled by component() in the order of writing and read once the directories are done.
    std::vector<std::string> componentIds;
    std::string out;
};

// Removes a file when it goes out of scope.
class TemporaryFile {
public:
    explicit TemporaryFile(fs::path path) : path(std::move(path)) {}
    // A copy would remove the file a second time, perhaps while the other object still needs it.
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;
    ~TemporaryFile() {
        // A destructor must not throw, and it may run while an exception is already on its way. A
        // file that was never written is no error either.
        std::error_code ignored;
        fs::remove(path, ignored);
    }
    const fs::path& get() const { return path; }

private:
    fs::path path;
};

// What the package is made of, for its package code: the target, the
// source and every file's path, time and bytes (the cabinet records each
// file's modification time).
Sha1::Digest digestInputs(const Image& image, const std::string& source,
                          const std::vector<Entry>& entries, StepLog::Step& step) {
    Sha1 sha;
    // The source text does not mention the target, so the same image packed for x64 and ARM64
    // could give the same text. The name keeps their package codes apart.
    sha.update(image.target.name + "\n");
    sha.update(source);
    std::vector<char> buffer(1 << 20);
    auto addFile = [&](const std::string& name, const fs::path& path) {
        // Counted in whole seconds; a change within the same second does not alter the code unless
        // the bytes differ too.
        const auto time = fs::last_write_time(path).time_since_epoch();
        sha.update(name + "\n" + std::to_string(std::chrono::duration_cast<std::chrono::seconds>(time).count()) +
                   "\n");
        std::ifstream file(path, std::ios::binary);
        if (!file) {
            throw PackError(path.string() + ": cannot read");
        }
        // The last read usually comes up short and sets the fail state, but gcount() still tells
        // how much arrived, so the rest is hashed before the loop ends. A file of 2.5 MiB takes
        // rounds of 1, 1 and 0.5 MiB. A real read error shows in bad() afterwards.
        while (file) {
            file.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
            const auto got = static_cast<std::size_t>(file.gcount());
            sha.update(buffer.data(), got);
            step.advance(got);
        }
        if (file.bad()) {
            throw PackError(path.string() + ": cannot read");
        }
    };
    for (const Entry& entry : entries) {
        // Folders have no bytes to hash, but they count through the source text, which names them.
        // The entries arrive sorted, and the digest depends on that order.
        if (!entry.isDirectory) {
            addFile(entry.path, entry.source);
        }
    }
    if (!image.icoFile.empty()) {
        // No path in the image begins with a slash, so this name cannot be mistaken for one of its
        // files.
        addFile("//icon", image.icoFile);
    }
    return sha.finish();
}

unsigned long fieldValue(const std::string& field, const std::string& version) {
    // Allowing digits alone shuts out signs and spaces, which std::stoul would accept. Five digits
    // at most keep the number within its range, so "70000" passes here and is left to the caller's
    // limit.
    if (field.empty() || field.size() > 5 ||
        field.find_first_not_of("0123456789") != std::string::npos) {
        throw PackError("version " + version + ": an MSI needs 1 to 4 numbers separated by dots");
    }
    return std::stoul(field);
}

// Holds no state: what a package needs comes in through write(), which goes from checks to source,
// compilation and summary.
class MsiWriter : public FormatWriter {
public:
    std::string name() const override { return "msi"; }

    bool fits(const Target& target) const override { return target.isWindows(); }

    std::string fileName(const Image& image) const override {
        return image.info->launcherName + "-" + image.info->version + "-" + image.target.name + ".msi";
    }

    void write(const Image& image, const fs::path& output, StepLog& log) const override {
        const PackageInfo& info = *image.info;
        // The checks on the package data come before anything is written, so a bad value leaves no
        // files behind.
        checkMsiVersion(info.version);
        if (!info.vendor.empty() && info.vendor[0] == '-') {
            // msibuild would read it as an option.
            throw PackError("vendor " + info.vendor + ": an MSI's vendor cannot begin with '-'");
        }
        for (const FileAssociation& association : info.associations) {
            // The extension is given without its dot: "txt" passes, ".txt" and "tar.gz" do not. It
            // becomes part of a ProgId and of a registry key.
            if (association.extension.empty() || !isWindowsName(association.extension) ||
                association.extension.find_first_of(" .") != std::string::npos) {
                throw PackError("association " + association.extension + ": not a file extension");
            }
        }
        // Checked here because wixl would drop such a text silently. The first word of each pair
        // names the culprit in the error.
        for (const auto& [what, text] : std::vector<std::pair<std::string, std::string>>{
                 {"name", info.name}, {"vendor", info.vendor}, {"description", info.description},
                 {"homepage", info.homepage}}) {
            checkWindows1252(what, text);
        }
        for (const FileAssociation& association : info.associations) {
            checkWindows1252("association", association.description);
        }

        const std::vector<Entry> entries = listImage(image.root);
        // Compared exactly, including case. The shortcuts and file types point at the launcher's
        // file id, which exists only if the launcher is among the entries.
        const auto launcher = std::find_if(entries.begin(), entries.end(), [&](const Entry& entry) {
            return entry.path == image.launcherFile && !entry.isDirectory;
        });
        if (launcher == entries.end()) {
            throw PackError((image.root / image.launcherFile).string() + ": no launcher in the image");
        }
        // The folder given here must be the one the .wxs is written to below, because the paths in
        // the source are relative to it.
        const std::string source = Source(image, entries, output.parent_path()).text();

        std::uint64_t bytes = 0;
        for (const Entry& entry : entries) {
            bytes += entry.size;
        }
        // Placed beside the package as "name.msi.wxs", and removed when write() ends, by return or
        // by exception.
        TemporaryFile wxs(output.string() + ".wxs");
        writeFile(wxs.get(), source);
        // The package code (a digest of every byte) is only needed after
        // wixl: both read the image at once. (The future waits for the
        // digest when wixl fails, before the step it advances goes.)
        StepLog::Step digestStep = log.begin(image.target.name + ": msi package code", bytes);
        // The task works on references to local variables, all declared before the future and
        // therefore still alive while its destructor waits.
        std::future<Sha1::Digest> inputs = std::async(std::launch::async, [&] {
            return digestInputs(image, source, entries, digestStep);
        });
        {
            StepLog::Step step = log.begin(image.target.name + ": msi (wixl)");
            // wixl knows no ARM64: both get x64 tables (64-bit components,
            // ProgramFiles64Folder), and the summary says ARM64 below.
            host::runChecked("wixl", {"wixl", "-a", "x64", "-o", output.string(), wxs.get().string()});
            step.done();
        }
        // Waits for the digest if wixl was faster, and throws here whatever went wrong in the
        // other thread, such as a file that could not be read.
        const std::string code = packageCode(inputs.get());
        digestStep.done();
        {
            StepLog::Step step = log.begin(image.target.name + ": msi summary (msibuild)");
            // This is where an ARM64 package starts to differ from an x64 one; its tables are the
            // same.
            const std::string platform = image.target.cpu == Target::Cpu::arm64 ? "Arm64" : "x64";
            // The values after -s are taken by position: title, author, template, package code. An
            // empty vendor is still passed, so the later ones keep their places.
            host::runChecked("msibuild", {"msibuild", output.string(), "-s", info.name, info.vendor,
                                          platform + ";1033", code});
            // Without a set epoch the times stay as the tools wrote them. This follows msibuild,
            // which works on the same summary and would otherwise have the last word.
            if (const auto epoch = sourceDateEpoch()) {
                setSummaryTimes(output, *epoch);
            }
            step.done();
        }
    }
};

} // namespace

// Splits at every dot and keeps empty fields, so that fieldValue() refuses "", "1." and "1..2".
// "1.2" is accepted with two fields.
void checkMsiVersion(const std::string& version) {
    std::vector<std::string> fields;
    std::size_t start = 0;
    for (;;) {
        const std::size_t dot = version.find('.', start);
        fields.push_back(version.substr(start, dot == std::string::npos ? std::string::npos : dot - start));
        if (dot == std::string::npos) {
            break;
        }
        start = dot + 1;
    }
    if (fields.size() > 4) {
        throw PackError("version " + version + ": an MSI needs 1 to 4 numbers separated by dots");
    }
    // The limits go by position: "1.256" is refused for its minor version, while "1.2.256" is
    // fine.
    static const unsigned long limits[] = {255, 255, 65535, 65535};
    static const char* names[] = {"major", "minor", "build", "fourth field"};
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (fieldValue(fields[i], version) > limits[i]) {
            throw PackError("version " + version + ": an MSI's " + names[i] + " version is at most " +
                            std::to_string(limits[i]));
        }
    }
}

std::unique_ptr<FormatWriter> makeMsiWriter() {
    return std::make_unique<MsiWriter>();
}

} // namespace pack
