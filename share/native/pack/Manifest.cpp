/*
 * Turns the manifest's text into checked settings. parse() splits the lines into sections of key
 * and value entries, applies the --set overrides to them and then calls interpret(), which checks
 * the entries against a table of known keys and fills the package, content, runtime and signing
 * settings. Each entry keeps the place it came from, so that errors found late can still name a
 * line or an override. The launcher's own sections are checked for their keys and written on as
 * configuration text. What only one package format demands is checked apart, in checkForMsi() and
 * checkForDeb().
 */
#include "Manifest.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <sstream>

#include "ByteSource.h"
#include "TextLineReader.h"

namespace pack {
namespace {

namespace fs = std::filesystem;

// A key that is not repeatable may stand once in its section; required counts only when the
// section itself is there.
struct KeyRule {
    const char* key;
    bool required;
    bool repeatable;
};

// forLauncher marks the sections that are copied into the launcher's configuration; they may also
// hold lines without '='.
struct SectionRule {
    const char* name;
    std::vector<KeyRule> keys;
    bool forLauncher;
};

// The two flags of a key are required, then repeatable. An entry here only makes a key known:
// outside the launcher's sections interpret() must read it as well, or it is accepted without
// effect. The table is static, so the pointers findRule() and findKeyRule() give out stay valid.
const std::vector<SectionRule>& sectionRules() {
    static const std::vector<SectionRule> rules = {
        {"Package",
         {{"name", true, false}, {"version", true, false}, {"vendor", true, false},
          {"description", true, false}, {"copyright", false, false}, {"homepage", false, false},
          {"identifier", true, false}, {"icon", false, false}, {"license", false, false},
          {"launcher", false, false}, {"window-class", false, false},
          {"categories", false, false}, {"association", false, true}},
         false},
        {"Content", {{"files", false, true}}, false},
        {"Runtime",
         {{"copy", false, false}, {"jdk", false, false}, {"jmods", false, false},
          {"modules", false, true}, {"add-modules", false, true}, {"jlink-options", false, false}},
         false},
        {"Windows", {{"scope", false, false}, {"desktop-shortcut", false, false}}, false},
        {"Linux",
         {{"package", false, false}, {"command", false, false}, {"install-dir", false, false},
          {"maintainer", false, false}, {"section", false, false}, {"depends", false, true}},
         false},
        {"Signing",
         {{"certificate", true, false}, {"key", true, false}, {"pkcs11-module", false, false},
          {"password-env", false, false}, {"timestamp-url", false, false}},
         false},
        // The launcher's own sections and the keys it reads from them.
        {"Application",
         {{"app.version", false, false}, {"app.mainjar", false, false},
          {"app.mainmodule", false, false}, {"app.mainclass", false, false},
          {"app.classpath", false, true}, {"app.modulepath", false, true},
          {"app.runtime", false, false}, {"app.splash", false, false},
          {"app.memory", false, false}, {"app.cds", false, false}},
         true},
        {"JavaOptions", {{"java-options", false, true}}, true},
        {"ArgOptions", {{"arguments", false, true}}, true},
        {"AppCDSJavaOptions", {{"java-options", false, true}}, true},
        {"AppCDSGenerateCacheJavaOptions", {{"java-options", false, true}}, true},
    };
    return rules;
}

// The rule of a section name; "Runtime <target>" for a known target.
const SectionRule* findRule(const std::string& name) {
    // All runtime sections share the one rule named "Runtime", so the target is checked and then
    // cut off before the table is searched.
    std::string base = name;
    const std::string runtimePrefix = "Runtime ";
    if (name.compare(0, runtimePrefix.size(), runtimePrefix) == 0) {
        if (!findTarget(name.substr(runtimePrefix.size()))) {
            return nullptr;
        }
        base = "Runtime";
    } else if (name == "Runtime") {
        // A bare [Runtime] is unknown, since a runtime belongs to one target.
        return nullptr;
    }
    for (const SectionRule& rule : sectionRules()) {
        if (base == rule.name) {
            return &rule;
        }
    }
    return nullptr;
}

const KeyRule* findKeyRule(const SectionRule& section, const std::string& key) {
    for (const KeyRule& rule : section.keys) {
        if (key == rule.key) {
            return &rule;
        }
    }
    return nullptr;
}

// Every section name --set may address.
std::vector<std::string> knownSectionNames() {
    std::vector<std::string> names;
    // The single "Runtime" rule becomes one name for each target, as those are the names sections
    // really bear.
    for (const SectionRule& rule : sectionRules()) {
        if (std::string(rule.name) == "Runtime") {
            for (const Target& target : allTargets()) {
                names.push_back("Runtime " + target.name);
            }
        } else {
            names.emplace_back(rule.name);
        }
    }
    return names;
}

// Lets TextLineReader read from a string. Only a reference is kept, so the string must outlive the
// source.
class StringByteSource : public ByteSource {
public:
    explicit StringByteSource(const std::string& text) : text(text) {}
    std::size_t read(char* buffer, std::size_t size) override {
        // At the end of the text nothing is left, so 0 bytes are returned.
        const std::size_t n = std::min(size, text.size() - pos);
        std::memcpy(buffer, text.data() + pos, n);
        pos += n;
        return n;
    }
    bool failed() const override { return false; }

private:
    const std::string& text;
    std::size_t pos = 0;
};

// Decodes each sequence and refuses what is no valid UTF-8: stray or missing continuation bytes,
// overlong forms, surrogates and codes above 0x10FFFF. An empty text passes.
bool isUtf8(const std::string& text) {
    std::size_t i = 0;
    while (i < text.size()) {
        const auto c = static_cast<unsigned char>(text[i]);
        std::size_t more = 0;
        // The smallest code that needs a sequence of this length. The bytes C0 80 decode to 0,
        // which is below 0x80, and are refused as overlong.
        unsigned minimum = 0;
        unsigned code = 0;
        if (c < 0x80) {
            ++i;
            continue;
        } else if ((c & 0xE0) == 0xC0) {
            more = 1, minimum = 0x80, code = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            more = 2, minimum = 0x800, code = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            more = 3, minimum = 0x10000, code = c & 0x07;
        } else {
            return false;
        }
        // The whole sequence has to fit: a lead byte at 0 that wants two more fails in a text of 2
        // bytes, since 0 + 2 is not below 2.
        if (i + more >= text.size()) {
            return false;
        }
        for (std::size_t k = 1; k <= more; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80) {
                return false;
            }
            // Each further byte adds six bits: E2 82 AC goes from 0x2 over 0x82 to 0x20AC.
            code = (code << 6) | (next & 0x3F);
        }
        if (code < minimum || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
            return false;
        }
        i += more + 1;
    }
    return true;
}

// A tab counts as a control character too. The cast matters where char is signed: bytes from 0x80
// up would be negative there, and all text beyond ASCII would be taken for control characters.
bool hasControl(const std::string& text) {
    return std::any_of(text.begin(), text.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; });
}

// Takes off blanks and tabs only; a text of nothing else becomes empty.
std::string trimmed(const std::string& text) {
    const std::size_t begin = text.find_first_not_of(" \t");
    if (begin == std::string::npos) {
        return {};
    }
    const std::size_t end = text.find_last_not_of(" \t");
    return text.substr(begin, end - begin + 1);
}

// Keeps empty parts, so that callers can refuse them: "a,b," gives "a", "b" and "". getline()
// alone would drop the last one, which is why it is added afterwards. An empty text gives no parts
// at all.
std::vector<std::string> splitAt(const std::string& text, char separator) {
    std::vector<std::string> parts;
    std::string part;
    std::istringstream in(text);
    while (std::getline(in, part, separator)) {
        parts.push_back(part);
    }
    if (!text.empty() && text.back() == separator) {
        parts.emplace_back();
    }
    return parts;
}

// Splits at any white space and knows no quotes, so a word cannot contain a blank.
std::vector<std::string> splitBlanks(const std::string& text) {
    std::vector<std::string> words;
    std::istringstream in(text);
    std::string word;
    while (in >> word) {
        words.push_back(word);
    }
    return words;
}

// True when the text has only ASCII letters, digits and the characters of allowed. An empty text
// passes, so a caller that needs something there has to ask for it. The test for '\0' is needed
// because strchr() also finds the terminating zero.
bool allOf(const std::string& text, const char* allowed) {
    return std::all_of(text.begin(), text.end(), [allowed](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
               (c != '\0' && std::strchr(allowed, c) != nullptr);
    });
}

bool isDigits(const std::string& text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// A name that is a file name on both Windows and Linux and stays in its
// folder.
bool isSafeFileName(const std::string& name) {
    // Windows drops a dot or blank at the end of a name, and a leading '-' would look like an
    // option on a command line. The limit of 100 counts bytes, not characters.
    if (name.empty() || name.size() > 100 || name == "." || name == ".." || name[0] == '.' ||
        name[0] == '-' || name.back() == '.' || name.back() == ' ' || hasControl(name)) {
        return false;
    }
    return name.find_first_of("/\\:*?\"<>|") == std::string::npos;
}

// "com.example.app" passes; "app" has too few labels, and "com..app" has an empty one. The
// identifier must also begin with a letter.
bool isReverseDomain(const std::string& id) {
    const std::vector<std::string> labels = splitAt(id, '.');
    if (labels.size() < 2) {
        return false;
    }
    for (const std::string& label : labels) {
        if (label.empty() || !allOf(label, "_-")) {
            return false;
        }
    }
    const char first = labels[0][0];
    return (first >= 'a' && first <= 'z') || (first >= 'A' && first <= 'Z');
}

// At least two characters, the first a lower-case letter or a digit.
bool isDebianPackageName(const std::string& name) {
    if (name.size() < 2 || !(std::islower(static_cast<unsigned char>(name[0])) ||
                             std::isdigit(static_cast<unsigned char>(name[0])))) {
        return false;
    }
    return std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
    });
}

// Judges a file by its first bytes and not by its extension. An empty result means neither kind,
// or a file that could not be read.
std::string fileKind(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    char head[8] = {};
    in.read(head, sizeof head);
    if (in.gcount() >= 8 && std::memcmp(head, "\x89PNG\r\n\x1a\n", 8) == 0) {
        return "png";
    }
    // The number of bytes read has to be tested as well: head starts out zeroed, so a file of just
    // the bytes 0, 0 and 1 would otherwise match.
    if (in.gcount() >= 4 && std::memcmp(head, "\0\0\1\0", 4) == 0) {
        return "ico";
    }
    return {};
}

// Used when a runtime section has no jlink-options key. An empty "jlink-options=" counts as given
// and so turns them off.
const char* const defaultJlinkOptions[] = {"--strip-debug", "--no-header-files", "--no-man-pages"};

} // namespace

Manifest Manifest::load(const fs::path& file, const std::vector<std::string>& overrides) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        throw PackError(file.u8string() + ": cannot read the manifest");
    }
    std::ostringstream text;
    text << in.rdbuf();
    return parse(text.str(), file, overrides);
}

Manifest Manifest::parse(const std::string& text, const fs::path& file,
                         const std::vector<std::string>& overrides) {
    Manifest manifest;
    // The absolute path is the base for the relative paths in the manifest, while shownFile stays
    // as the user wrote it, for the messages.
    manifest.manifestFile = fs::absolute(file).lexically_normal();
    manifest.shownFile = file.u8string();
    const std::string& shown = manifest.shownFile;
    auto& sections = manifest.sections;

    StringByteSource source(text);
    TextLineReader reader(source);
    std::string line;
    int lineNumber = 0;
    while (reader.readLine(line)) {
        // Counted before anything is skipped, so that the numbers in messages match the file,
        // starting at 1.
        ++lineNumber;
        const std::string origin = shown + ":" + std::to_string(lineNumber);
        if (!isUtf8(line)) {
            throw PackError(origin + ": the line is not UTF-8 text");
        }
        // The launcher's rules: an empty line or one starting with ';' is
        // nothing; '#' is a comment too (the launcher skips it as an
        // unknown key).
        if (line.empty() || line[0] == ';' || line[0] == '#') {
            continue;
        }
        if (line[0] == '[') {
            // The last ']' closes the name, and what follows it on the line is ignored.
            const std::size_t close = line.rfind(']');
            if (close == std::string::npos) {
                throw PackError(origin + ": " + line + ": missing ']'");
            }
            const std::string name = line.substr(1, close - 1);
            if (!findRule(name)) {
                throw PackError(origin + ": [" + name + "]: unknown section");
            }
            // A section may stand once only, because findSection() returns the first match and
            // would hide a second one.
            for (const Section& earlier : sections) {
                if (earlier.name == name) {
                    throw PackError(origin + ": [" + name + "]: section given twice (first at " +
                                    earlier.origin + ")");
                }
            }
            sections.push_back({name, origin, {}});
            continue;
        }
        // The first '=' not after a backslash splits, as in the launcher.
        std::size_t split = line.find('=');
        // In "a\=b=c" the first '=' follows a backslash, so the split is at the second: the key is
        // a\=b, with its backslash, and the value is c. Testing split against 0 keeps the look at
        // the character before it inside the line.
        while (split != std::string::npos && split != 0 && line[split - 1] == '\\') {
            split = line.find('=', split + 1);
        }
        Entry entry;
        // Nothing is trimmed: "name = X" has the key "name " with a blank, which is then unknown.
        // Without '=' the whole line is the key.
        entry.key = line.substr(0, split);
        entry.hasEquals = split != std::string::npos;
        entry.value = entry.hasEquals ? line.substr(split + 1) : std::string();
        entry.origin = origin;
        if (sections.empty()) {
            throw PackError(origin + ": " + entry.key + ": outside a section");
        }
        sections.back().entries.push_back(std::move(entry));
    }

    // --set SECTION.KEY=VALUE: SECTION is the longest known section name
    // the text starts with, followed by a dot.
    const std::vector<std::string> names = knownSectionNames();
    // Keys contain dots themselves, so the text cannot just be cut at one:
    // "Application.app.mainjar=a.jar" has the section Application and the key app.mainjar. The
    // overrides are applied in their order.
    for (const std::string& text : overrides) {
        const std::size_t equals = text.find('=');
        if (equals == std::string::npos) {
            throw PackError("--set " + text + ": expected SECTION.KEY=VALUE");
        }
        const std::string head = text.substr(0, equals);
        std::string section;
        for (const std::string& name : names) {
            // At least one character must follow the dot, or there would be no key.
            if (head.size() > name.size() + 1 && head.compare(0, name.size(), name) == 0 &&
                head[name.size()] == '.' && name.size() > section.size()) {
                section = name;
            }
        }
        if (section.empty()) {
            throw PackError("--set " + head + ": no section of the manifest is named so");
        }
        Entry entry;
        entry.key = head.substr(section.size() + 1);
        entry.value = text.substr(equals + 1);
        entry.origin = "--set " + head;
        // The manifest's lines were checked one by one, but an override can hold anything. A line
        // break in it would start a line of its own in the launcher's configuration.
        if (!isUtf8(entry.value) || hasControl(entry.value)) {
            throw PackError(entry.origin + ": " + entry.key + ": not one line of UTF-8 text");
        }
        auto target = std::find_if(sections.begin(), sections.end(),
                                   [&](const Section& s) { return s.name == section; });
        if (target == sections.end()) {
            sections.push_back({section, entry.origin, {}});
            // push_back() may move the sections, so the iterator is taken anew.
            target = sections.end() - 1;
        }
        auto& entries = target->entries;
        const auto first = std::find_if(entries.begin(), entries.end(),
                                        [&](const Entry& e) { return e.key == entry.key; });
        if (first == entries.end()) {
            entries.push_back(std::move(entry));
        } else {
            // The override takes the place of the first entry with its key and removes the others:
            // three files= lines become one. A later override of the same key replaces an earlier
            // one in the same way. The place is kept as a number because erase() makes the
            // iterators from there on invalid.
            const auto at = first - entries.begin();
            entries.erase(std::remove_if(first, entries.end(),
                                         [&](const Entry& e) { return e.key == entry.key; }),
                          entries.end());
            entries.insert(entries.begin() + at, std::move(entry));
        }
    }

    // Runs after the overrides, so that their values meet the same checks as those from the file.
    manifest.interpret();
    return manifest;
}

// The pointer leads into the sections list and holds only as long as that list is not changed.
const Manifest::Section* Manifest::findSection(const std::string& name) const {
    for (const Section& section : sections) {
        if (section.name == name) {
            return &section;
        }
    }
    return nullptr;
}

// Gives the value as written, without resolving macros. When a key stands more than once the last
// one counts, and a line without '=' gives an empty text, which differs from no value at all.
std::optional<std::string> Manifest::launcherValue(const std::string& section,
                                                   const std::string& key) const {
    const Section* found = findSection(section);
    std::optional<std::string> value;
    if (found) {
        for (const Entry& entry : found->entries) {
            if (entry.key == key) {
                value = entry.value;
            }
        }
    }
    return value;
}

PackError Manifest::refusal(const std::string& section, const std::string& key,
                            const std::string& what) const {
    const Section* found = findSection(section);
    std::string origin = found ? found->origin : shownFile + ":1";
    if (found) {
        for (const Entry& entry : found->entries) {
            if (entry.key == key) {
                origin = entry.origin;
            }
        }
    }
    return PackError(origin + ": " + key + ": " + what);
}

// Checks the keys of all sections first, so that the parts below can rely on known keys and on
// required ones being there. [Package] has to come before [Linux], whose defaults are made from
// the name.
void Manifest::interpret() {
    const fs::path base = manifestFile.parent_path();
    const auto fail = [](const Entry& entry, const std::string& what) {
        return PackError(entry.origin + ": " + entry.key + ": " + what);
    };
    // Relative paths start at the manifest's folder and not at the current one; an absolute value
    // replaces the base.
    const auto resolve = [&](const std::string& value) {
        return (base / fs::u8path(value)).lexically_normal();
    };
    const auto existingFile = [&](const Entry& entry) {
        const fs::path path = resolve(entry.value);
        if (entry.value.empty() || !fs::is_regular_file(path)) {
            throw fail(entry, "no such file: " + path.u8string());
        }
        return path;
    };
    const auto existingDir = [&](const Entry& entry) {
        const fs::path path = resolve(entry.value);
        // An empty value would resolve to the manifest's own folder, which exists, so it has to be
        // refused separately.
        if (entry.value.empty() || !fs::is_directory(path)) {
            throw fail(entry, "no such folder: " + path.u8string());
        }
        return path;
    };
    const auto boolean = [&](const Entry& entry) {
        if (entry.value == "true") {
            return true;
        }
        if (entry.value != "false") {
            throw fail(entry, "expected true or false, not \"" + entry.value + "\"");
        }
        return false;
    };

    // Keys: known, given once unless a list, values on one line.
    for (const Section& section : sections) {
        // Never null: parse() takes only section names that have a rule, both from the file and
        // from --set.
        const SectionRule& rule = *findRule(section.name);
        for (std::size_t i = 0; i < section.entries.size(); ++i) {
            const Entry& entry = section.entries[i];
            const KeyRule* key = findKeyRule(rule, entry.key);
            if (!key) {
                throw fail(entry, "unknown key in [" + section.name + "]");
            }
            if (!key->repeatable) {
                for (std::size_t k = 0; k < i; ++k) {
                    if (section.entries[k].key == entry.key) {
                        throw fail(entry, "given twice (first at " + section.entries[k].origin + ")");
                    }
                }
            }
            // A bare line is allowed in the launcher's sections, where it is passed on as it
            // stands.
            if (!rule.forLauncher && !entry.hasEquals) {
                throw fail(entry, "expected key=value");
            }
        }
        // Looks only at sections that are present: [Signing] may be left out as a whole, but once
        // there it needs certificate and key.
        for (const KeyRule& key : rule.keys) {
            if (!key.required) {
                continue;
            }
            const bool given = std::any_of(section.entries.begin(), section.entries.end(),
                                           [&](const Entry& e) { return e.key == key.key; });
            if (!given) {
                throw PackError(section.origin + ": " + key.key + ": missing in [" +
                                section.name + "]");
            }
        }
    }

    // [Package]
    const Section* packageSection = findSection("Package");
    if (!packageSection) {
        throw PackError(shownFile + ":1: [Package]: missing section");
    }
    PackageInfo& info = package;
    // The default, set before the loop so that a categories key can replace it.
    info.categories = "Utility;";
    // Kept for the message below, when the name gives no launcher file name; name is a required
    // key, so it is set by then.
    const Entry* nameEntry = nullptr;
    for (const Entry& entry : packageSection->entries) {
        const std::string& value = entry.value;
        const std::string& key = entry.key;
        // The keys listed here either may be empty or get a more exact message further down, such
        // as the missing file of an empty icon.
        if (key != "association" && key != "copyright" && key != "homepage" &&
            key != "license" && key != "icon" && trimmed(value).empty()) {
            throw fail(entry, "empty");
        }
        if (hasControl(value)) {
            throw fail(entry, "contains a control character");
        }
        if (key == "name") {
            info.name = value;
            nameEntry = &entry;
        } else if (key == "version") {
            if (value.find_first_of(" \t") != std::string::npos) {
                throw fail(entry, "contains a blank");
            }
            info.version = value;
        } else if (key == "vendor") {
            info.vendor = value;
        } else if (key == "description") {
            info.description = value;
        } else if (key == "copyright") {
            info.copyright = value;
        } else if (key == "homepage") {
            // rfind() with position 0 tests only the start of the text, so this asks for one of
            // the two prefixes.
            if (!value.empty() && value.rfind("https://", 0) != 0 && value.rfind("http://", 0) != 0) {
                throw fail(entry, "expected an http:// or https:// address");
            }
            info.homepage = value;
        } else if (key == "identifier") {
            if (!isReverseDomain(value)) {
                throw fail(entry, "\"" + value + "\" is not a reverse-domain identifier (com.example.app)");
            }
            info.identifier = value;
        } else if (key == "icon") {
            const fs::path icon = existingFile(entry);
            if (fileKind(icon).empty()) {
                throw fail(entry, icon.u8string() + " is neither a PNG nor an ICO file");
            }
            iconFile = icon;
        } else if (key == "license") {
            info.license = existingFile(entry);
        } else if (key == "launcher") {
            if (!isSafeFileName(value)) {
                throw fail(entry, "\"" + value + "\" is not a file name");
            }
            info.launcherName = value;
        } else if (key == "window-class") {
            if (value.find_first_of(" \t") != std::string::npos) {
                throw fail(entry, "contains a blank");
            }
            info.windowClass = value;
        } else if (key == "categories") {
            // The list has to end with ';', so "Game" becomes "Game;". back() has a character to
            // return, as an empty value was refused above.
            info.categories = value.back() == ';' ? value : value + ";";
        } else if (key == "association") {
            // Only the first two ';' split, so the description may contain more of them.
            // ".abc;application/x-abc;ABC file" gives the extension abc, the type
            // application/x-abc and the description "ABC file".
            const std::size_t first = value.find(';');
            // Without a first ';' the search must not go on: npos + 1 is 0 and would start again
            // at the front.
            const std::size_t second = first == std::string::npos ? first : value.find(';', first + 1);
            if (second == std::string::npos) {
                throw fail(entry, "expected extension;mime type;description");
            }
            FileAssociation association;
            association.extension = value.substr(0, first);
            if (!association.extension.empty() && association.extension[0] == '.') {
                association.extension.erase(0, 1);
            }
            association.mimeType = value.substr(first + 1, second - first - 1);
            association.description = value.substr(second + 1);
            const std::size_t slash = association.mimeType.find('/');
            if (association.extension.empty() || !allOf(association.extension, "_-")) {
                throw fail(entry, "\"" + association.extension + "\" is not a file extension");
            }
            // Something must stand on both sides of the slash.
            if (slash == std::string::npos || slash == 0 || slash + 1 == association.mimeType.size() ||
                !allOf(association.mimeType, "/.+-_")) {
                throw fail(entry, "\"" + association.mimeType + "\" is not a mime type");
            }
            if (trimmed(association.description).empty()) {
                throw fail(entry, "the description is empty");
            }
            info.associations.push_back(association);
        }
    }
    // Without a launcher key the name is used less its blanks: "My App" gives MyApp. The result
    // has to pass the same test as a name given by hand.
    if (info.launcherName.empty()) {
        std::string derived;
        for (char c : info.name) {
            if (c != ' ' && c != '\t') {
                derived += c;
            }
        }
        if (!isSafeFileName(derived)) {
            throw fail(*nameEntry, "gives no launcher file name (\"" + derived + "\"): give launcher=");
        }
        info.launcherName = derived;
    }

    // [Content]
    if (const Section* content = findSection("Content")) {
        for (const Entry& entry : content->entries) {
            std::string pattern = entry.value;
            std::string destination;
            const std::size_t arrow = pattern.find("=>");
            if (arrow != std::string::npos) {
                destination = trimmed(pattern.substr(arrow + 2));
                pattern = pattern.substr(0, arrow);
            }
            pattern = trimmed(pattern);
            if (pattern.empty()) {
                throw fail(entry, "no files named");
            }
            // Normalized before the test, so that "a/../.." shows as ".." and is refused. A
            // backslash is refused because it separates folders on Windows but is part of a name
            // on Linux. The test for an empty destination comes first, as an empty path has no
            // first element to look at.
            const fs::path dest = fs::u8path(destination).lexically_normal();
            if (!destination.empty() &&
                (dest.is_absolute() || dest.has_root_name() || *dest.begin() == ".." ||
                 destination.find('\\') != std::string::npos)) {
                throw fail(entry, "\"" + destination + "\" is not a folder below app/");
            }
            // Brings equal folders to one spelling: "./lib/" becomes "lib", and "." becomes empty,
            // which is app/ itself.
            std::string destText = destination.empty() ? std::string() : dest.generic_u8string();
            if (destText == ".") {
                destText.clear();
            }
            while (!destText.empty() && destText.back() == '/') {
                destText.pop_back();
            }
            contentRules.push_back({pattern, destText, entry.origin});
        }
    }

    // [Runtime <target>], in target order.
    for (const Target& target : allTargets()) {
        const Section* section = findSection("Runtime " + target.name);
        if (!section) {
            continue;
        }
        RuntimeRequest request;
        request.manifest = shownFile;
        bool optionsGiven = false;
        const Entry* jmodsEntry = nullptr;
        for (const Entry& entry : section->entries) {
            const std::string& key = entry.key;
            // The number behind the last colon of an origin such as "app.ini:12", here 12. An
            // override has no line and gives 0.
            const int line = [&] {
                const std::size_t colon = entry.origin.rfind(':');
                return entry.origin.rfind("--set ", 0) == 0 || colon == std::string::npos
                           ? 0
                           : std::atoi(entry.origin.c_str() + colon + 1);
            }();
            if (key == "copy" || key == "jdk") {
                // Neither key is repeatable, so a second hit can only be the other one of the two.
                if (request.copy || request.jdk) {
                    throw fail(entry, "a runtime has either copy= or jdk=, not both");
                }
                (key == "copy" ? request.copy : request.jdk) = existingDir(entry);
                request.line = line;
                request.origin = entry.origin;
            } else if (key == "jmods") {
                request.jmods = existingDir(entry);
                jmodsEntry = &entry;
            } else if (key == "modules" || key == "add-modules") {
                // Lists add up over commas and repeated keys: "modules=a,b" and "modules=c" give
                // a, b and c. An empty part, as in "a,,b", is refused.
                for (const std::string& part : splitAt(entry.value, ',')) {
                    const std::string module = trimmed(part);
                    if (module.empty() || !allOf(module, "._")) {
                        throw fail(entry, "\"" + module + "\" is not a module name");
                    }
                    (key == "modules" ? request.modules : request.addModules).push_back(module);
                }
            } else if (key == "jlink-options") {
                optionsGiven = true;
                request.jlinkOptions = splitBlanks(entry.value);
                for (const std::string& option : request.jlinkOptions) {
                    // These are set by halyard-pack itself and would clash with a second value.
                    // Both spellings are caught, "--output" alone and "--output=dir".
                    for (const char* own : {"--output", "--module-path", "-p", "--add-modules"}) {
                        if (option == own || option.rfind(std::string(own) + "=", 0) == 0) {
                            throw fail(entry, std::string(own) + " is halyard-pack's own option");
                        }
                    }
                }
            }
        }
        // The table of keys cannot say "one of these two", so this is checked here.
        if (!request.copy && !request.jdk) {
            throw PackError(section->origin + ": copy: missing in [" + section->name +
                            "] (or jdk=)");
        }
        // These keys steer jlink, which does not run for a copied runtime, so they are refused and
        // not silently ignored.
        if (request.copy && (jmodsEntry || !request.modules.empty() || !request.addModules.empty() || optionsGiven)) {
            throw refusal(section->name, "copy", "a copied runtime takes no jlink keys");
        }
        if (!optionsGiven) {
            request.jlinkOptions.assign(std::begin(defaultJlinkOptions), std::end(defaultJlinkOptions));
        }
        runtimeSpecs.emplace_back(target, std::move(request));
    }

    // [Windows]
    if (const Section* windows = findSection("Windows")) {
        for (const Entry& entry : windows->entries) {
            if (entry.key == "scope") {
                if (entry.value != "user" && entry.value != "machine") {
                    throw fail(entry, "expected user or machine, not \"" + entry.value + "\"");
                }
                info.perMachine = entry.value == "machine";
            } else if (entry.key == "desktop-shortcut") {
                info.desktopShortcut = boolean(entry);
            }
        }
    }

    // [Linux]
    info.debSection = "misc";
    // The default Debian name: "My App" becomes my-app. Whether it is a valid one is left to
    // checkForDeb(), so that an unusual name does not stop the other formats.
    for (char c : info.name) {
        info.debName += c == ' ' ? '-' : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    std::string installDir;
    std::string command;
    if (const Section* linux = findSection("Linux")) {
        for (const Entry& entry : linux->entries) {
            const std::string& value = entry.value;
            if (entry.key == "package") {
                if (!isDebianPackageName(value)) {
                    throw fail(entry, "\"" + value + "\" is not a Debian package name");
                }
                info.debName = value;
            } else if (entry.key == "command") {
                if (!isSafeFileName(value) || value.find(' ') != std::string::npos) {
                    throw fail(entry, "\"" + value + "\" is not a command name");
                }
                command = value;
            } else if (entry.key == "install-dir") {
                const fs::path dir = fs::u8path(value);
                // The folder must be written in its plain form: "/opt/./app" is refused because
                // normalizing changes it. Two dots in a row are refused anywhere, even inside a
                // name. An empty value already fails as not absolute, before back() is called.
                if (!dir.is_absolute() || dir.lexically_normal() != dir || dir == "/" ||
                    value.find("..") != std::string::npos || value.back() == '/' || hasControl(value)) {
                    throw fail(entry, "\"" + value + "\" is not an absolute folder");
                }
                installDir = value;
            } else if (entry.key == "maintainer") {
                // An empty value has no '<' and fails there, so back() is not reached for it.
                if (value.find('<') == std::string::npos || value.back() != '>') {
                    throw fail(entry, "expected \"Name <mail address>\"");
                }
                info.maintainer = value;
            } else if (entry.key == "section") {
                if (value.empty() || !allOf(value, "/-")) {
                    throw fail(entry, "\"" + value + "\" is not a Debian section");
                }
                info.debSection = value;
            } else if (entry.key == "depends") {
                if (trimmed(value).empty() || hasControl(value)) {
                    throw fail(entry, "empty");
                }
                info.debDepends.push_back(trimmed(value));
            }
        }
    }
    // Set after the loop, because a package key may come after the others and both defaults follow
    // the final Debian name.
    info.command = command.empty() ? info.debName : command;
    info.installDir = installDir.empty() ? "/opt/" + info.debName : installDir;

    // [Signing]
    if (const Section* signing = findSection("Signing")) {
        SigningSettings settings;
        settings.origin = signing->origin;
        const Entry* keyEntry = nullptr;
        for (const Entry& entry : signing->entries) {
            if (entry.key == "certificate") {
                settings.certificate = existingFile(entry);
            } else if (entry.key == "key") {
                keyEntry = &entry;
                // A key is either a pkcs11: address, kept as text, or a file, resolved and
                // required to exist.
                settings.key = entry.value.rfind("pkcs11:", 0) == 0 ? entry.value
                                                                    : existingFile(entry).u8string();
            } else if (entry.key == "pkcs11-module") {
                settings.pkcs11Module = existingFile(entry);
            } else if (entry.key == "password-env") {
                const std::string& name = entry.value;
                // An environment variable name has letters, digits and '_', and does not start
                // with a digit. Only the name stands in the manifest, not the password.
                if (name.empty() || std::isdigit(static_cast<unsigned char>(name[0])) || !allOf(name, "_")) {
                    throw fail(entry, "\"" + name + "\" is not an environment variable name");
                }
                settings.passwordEnv = name;
                settings.passwordEnvOrigin = entry.origin;
            } else if (entry.key == "timestamp-url") {
                if (!entry.value.empty() && entry.value.rfind("http://", 0) != 0 &&
                    entry.value.rfind("https://", 0) != 0) {
                    throw fail(entry, "expected an http:// or https:// address");
                }
                settings.timestampUrl = entry.value;
            }
        }
        // Tested after the loop, since the two keys may come in either order. keyEntry is set
        // whenever settings.key is not empty.
        if (settings.key.rfind("pkcs11:", 0) == 0 && !settings.pkcs11Module) {
            throw fail(*keyEntry, "a pkcs11: key needs pkcs11-module=");
        }
        signingSettings = std::move(settings);
    }

    // The launcher's sections, into the configuration file as given.
    std::string cfg;
    // The sections keep the order of the manifest, with those added by --set at the end, and an
    // empty line stands between two of them.
    for (const Section& section : sections) {
        if (!findRule(section.name)->forLauncher) {
            continue;
        }
        if (!cfg.empty()) {
            cfg += "\n";
        }
        cfg += "[" + section.name + "]\n";
        for (const Entry& entry : section.entries) {
            // A line without '=' is written back without one, so the launcher sees what the
            // manifest said.
            cfg += entry.hasEquals ? entry.key + "=" + entry.value + "\n" : entry.key + "\n";
        }
    }
    cfgText = cfg;
    const char* const mainKeys[] = {"app.mainjar", "app.mainclass", "app.mainmodule"};
    // An empty value counts as missing, in line with checkMainEntry(), which skips empty ones.
    const bool hasMain = std::any_of(std::begin(mainKeys), std::end(mainKeys), [&](const char* key) {
        const std::optional<std::string> value = launcherValue("Application", key);
        return value && !value->empty();
    });
    if (!hasMain) {
        throw refusal("Application", "app.mainjar",
                      "missing: [Application] names no app.mainjar, app.mainclass or app.mainmodule");
    }
}

// Kept out of interpret(), because other formats take versions that an MSI cannot compare. "1.2.3"
// fits, "1.300" does not because 300 is above 255, and "1.2." fails on its empty last field.
void Manifest::checkForMsi() const {
    const std::string& version = package.version;
    const std::vector<std::string> fields = splitAt(version, '.');
    bool fits = !fields.empty() && fields.size() <= 4;
    for (std::size_t i = 0; fits && i < fields.size(); ++i) {
        const unsigned long limit = i < 2 ? 255 : 65535;
        // The order counts: only digits, and at most five of them, reach stoul(), which would
        // throw on other text or on a number too large for it.
        fits = isDigits(fields[i]) && fields[i].size() <= 5 && std::stoul(fields[i]) <= limit;
    }
    if (!fits) {
        throw refusal("Package", "version",
                      "\"" + version + "\" is no version an MSI can compare (1 to 4 numbers, "
                      "the first two at most 255, the others at most 65535)");
    }
}

void Manifest::checkForDeb() const {
    if (package.maintainer.empty()) {
        throw refusal("Linux", "maintainer", "missing: a .deb needs it (\"Name <mail address>\")");
    }
    // A name given with [Linux] package= was tested when it was read, so this can fail only for
    // one derived from the package name; that is why the message points there.
    if (!isDebianPackageName(package.debName)) {
        throw refusal("Package", "name",
                      "gives no Debian package name (\"" + package.debName + "\"): give [Linux] package=");
    }
    const std::string& version = package.version;
    // "1.0~rc1" passes, while "v1.0" is refused because it does not start with a digit.
    if (version.empty() || !std::isdigit(static_cast<unsigned char>(version[0])) || !allOf(version, ".+~-")) {
        throw refusal("Package", "version", "\"" + version + "\" is no Debian version");
    }
}

} // namespace pack
