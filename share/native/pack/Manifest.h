#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "PackError.h"
#include "PackageInfo.h"
#include "RuntimeRequest.h"
#include "Target.h"

namespace pack {

// One files= line of [Content]: a glob relative to the manifest's folder
// and the folder below app/ its files go to ("" for app/ itself).
struct ContentRule {
    std::string pattern;
    std::string destination;
    // "<manifest>:<line>" (or "--set Content.files") for messages.
    std::string origin;
};

// [Signing]: how the stamped launcher and the MSI are signed.
struct SigningSettings {
    std::filesystem::path certificate;
    // A key file (absolute) or a "pkcs11:" URI.
    std::string key;
    std::optional<std::filesystem::path> pkcs11Module;
    // The name of the environment variable holding the key's password;
    // empty for a key without one.
    std::string passwordEnv;
    std::string timestampUrl;
    // "<manifest>:<line>" of the section, and of password-env=.
    std::string origin;
    std::string passwordEnvOrigin;
};

// The manifest: one file in the launcher's configuration syntax ("[Section]",
// "key=value", a line starting with ';' or '#' is a comment, a repeated key
// is a list), read and checked completely before anything is made. Every
// refusal is one PackError line "<manifest>:<line>: <key>: <what>".
class Manifest {
public:
    // overrides: the --set texts "SECTION.KEY=VALUE"; each replaces the
    // key's values (or adds the key, and the section).
    static Manifest load(const std::filesystem::path& file,
                         const std::vector<std::string>& overrides = {});
    // The same over text already read; file names it and gives the folder
    // relative paths start from.
    static Manifest parse(const std::string& text, const std::filesystem::path& file,
                          const std::vector<std::string>& overrides = {});

    const std::filesystem::path& file() const { return manifestFile; }
    const PackageInfo& info() const { return package; }
    // [Package] icon=, absolute; a PNG or an ICO file.
    const std::optional<std::filesystem::path>& icon() const { return iconFile; }
    const std::vector<ContentRule>& content() const { return contentRules; }
    // The targets with a [Runtime <target>] section, in allTargets() order.
    const std::vector<std::pair<Target, RuntimeRequest>>& runtimes() const { return runtimeSpecs; }
    const std::optional<SigningSettings>& signing() const { return signingSettings; }
    // The launcher's sections ([Application], [JavaOptions], ...) as the
    // image's configuration file: their lines in manifest order.
    const std::string& launcherConfig() const { return cfgText; }
    // The last value of a key of a launcher section ("Application",
    // "app.mainjar"), if given.
    std::optional<std::string> launcherValue(const std::string& section,
                                             const std::string& key) const;

    // The refusal about a key: "<origin of the key>: <key>: <what>"; for a
    // key that is not given, the origin of its section.
    PackError refusal(const std::string& section, const std::string& key,
                      const std::string& what) const;

    // What only an MSI needs: a version of 1 to 4 numbers, major and minor
    // at most 255, the others at most 65535.
    void checkForMsi() const;
    // What only a .deb needs: a maintainer, a version Debian accepts.
    void checkForDeb() const;

    struct Entry {
        std::string key;
        std::string value;
        std::string origin;   // "<manifest>:<line>" or "--set Section.key"
        bool hasEquals = true;
    };
    struct Section {
        std::string name;
        std::string origin;
        std::vector<Entry> entries;
    };

private:
    Manifest() = default;
    const Section* findSection(const std::string& name) const;
    void interpret();

    std::filesystem::path manifestFile;
    std::string shownFile;
    std::vector<Section> sections;
    PackageInfo package;
    std::optional<std::filesystem::path> iconFile;
    std::vector<ContentRule> contentRules;
    std::vector<std::pair<Target, RuntimeRequest>> runtimeSpecs;
    std::optional<SigningSettings> signingSettings;
    std::string cfgText;
};

} // namespace pack
