#include "PackOptions.h"

#include <algorithm>

#include "PackError.h"
#include "Target.h"

namespace pack {

const std::vector<std::string>& knownFormats() {
    static const std::vector<std::string> formats = {"folder", "zip", "tar.gz", "msi", "deb"};
    return formats;
}

const char* PackOptions::helpText() {
    return "usage: halyard-pack [--target T]... [--format F]... [--out DIR] [--launchers DIR]\n"
           "                    [--set SECTION.KEY=VALUE]... MANIFEST\n"
           "  --target T     windows-x64, windows-arm64, linux-x64, linux-arm64\n"
           "                 (default: every target the manifest has a [Runtime T] for)\n"
           "  --format F     folder, zip, tar.gz, msi, deb (default: all that fit a target)\n"
           "  --out DIR      where the outputs go (default: out/ beside the manifest)\n"
           "  --launchers DIR  the dist tree with <target>/halyard[.exe]\n"
           "                 (default: the tree halyard-pack lies in)\n"
           "  --set S.K=V    gives key K of section S the value V (replacing the manifest's)\n";
}

PackOptions PackOptions::parse(const std::vector<std::string>& args) {
    PackOptions options;
    std::vector<std::string> files;
    bool onlyFiles = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (onlyFiles || arg.empty() || arg[0] != '-' || arg == "-") {
            files.push_back(arg);
            continue;
        }
        if (arg == "--") {
            onlyFiles = true;
            continue;
        }
        if (arg == "--help" || arg == "-h") {
            options.help = true;
            continue;
        }
        const std::size_t equals = arg.find('=');
        const std::string name = arg.substr(0, equals);
        const auto value = [&]() -> std::string {
            if (equals != std::string::npos) {
                return arg.substr(equals + 1);
            }
            if (i + 1 >= args.size()) {
                throw PackError(name + ": missing its value");
            }
            return args[++i];
        };
        if (name == "--target") {
            const std::string target = value();
            if (!findTarget(target)) {
                throw PackError("--target " + target +
                                ": unknown target (windows-x64, windows-arm64, linux-x64, linux-arm64)");
            }
            if (std::find(options.targets.begin(), options.targets.end(), target) == options.targets.end()) {
                options.targets.push_back(target);
            }
        } else if (name == "--format") {
            const std::string format = value();
            const auto& known = knownFormats();
            if (std::find(known.begin(), known.end(), format) == known.end()) {
                throw PackError("--format " + format + ": unknown format (folder, zip, tar.gz, msi, deb)");
            }
            if (std::find(options.formats.begin(), options.formats.end(), format) == options.formats.end()) {
                options.formats.push_back(format);
            }
        } else if (name == "--out") {
            options.out = std::filesystem::u8path(value());
        } else if (name == "--launchers") {
            options.launchers = std::filesystem::u8path(value());
        } else if (name == "--set") {
            options.overrides.push_back(value());
        } else {
            throw PackError(name + ": unknown option (see --help)");
        }
    }
    if (options.help) {
        return options;
    }
    if (files.size() != 1) {
        throw PackError(files.empty() ? "no manifest given (see --help)" : "more than one manifest given");
    }
    options.manifest = std::filesystem::u8path(files[0]);
    return options;
}

} // namespace pack
