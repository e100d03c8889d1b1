/*
 * Turns the argument list into a StampOptions in one pass from left to right and holds the help
 * text. Options that set a text in AppValues are rows of a table, while the icon and the switches
 * are handled by hand. Arguments that are not options are gathered as files and counted only after
 * the pass, so files and options may be mixed in any order. An option that is not given leaves the
 * default of its member in place.
 */
#include "StampOptions.h"

#include "StampError.h"

namespace stamp {

namespace {

struct ValueOption {
    const char* name;
    // A pointer to member, not to a string: the table stays constant and parse applies it to the
    // AppValues of its own result.
    std::string AppValues::*field;
};

const ValueOption valueOptions[] = {
    {"--app-name", &AppValues::name},
    {"--app-version", &AppValues::version},
    {"--app-vendor", &AppValues::vendor},
    {"--app-copyright", &AppValues::copyright},
    {"--app-original-filename", &AppValues::originalFilename},
    {"--app-description", &AppValues::description},
};

} // namespace

const char* StampOptions::helpText() {
    // HALYARD_STAMP_LAUNCHER_VERSION is joined to the literals around it, so the build must define
    // it as a quoted string.
    return "usage: halyard-stamp [options] INPUT.exe OUTPUT.exe\n"
           "\n"
           "Writes OUTPUT.exe: a copy of the halyard launcher INPUT.exe (x86_64 or ARM64)\n"
           "with the application's icon and version resource. INPUT.exe is not changed.\n"
           "Stamp before signing: a signed launcher is refused.\n"
           "\n"
           "Options (the build's HALYARD_APP_* cache variables; each also as --opt=VALUE):\n"
           "  --app-icon FILE.ico            the icon group, one icon per image of the file\n"
           "                                 (BMP or PNG images, up to 256x256); without it\n"
           "                                 the launcher's icons stay\n"
           "  --app-name TEXT                internal and product name, and the file\n"
           "                                 description unless --app-description is given\n"
           "                                 (default: halyard)\n"
           "  --app-version VERSION          file and product version, text and numeric:\n"
           "                                 up to four numbers of at most 65535,\n"
           "                                 e.g. 2.1.0 or 2.1.0-beta (2,1,0,0)\n"
           "                                 (default: " HALYARD_STAMP_LAUNCHER_VERSION ")\n"
           "  --app-vendor TEXT              company name (default: halyard developers)\n"
           "  --app-copyright TEXT           legal copyright\n"
           "                                 (default: Copyright (c) halyard developers)\n"
           "  --app-original-filename NAME   original file name (default: halyard.exe)\n"
           "  --app-description TEXT         file description (default: the name)\n"
           "  --help                         this text\n"
           "  --                             the arguments after it are files\n"
           "\n"
           "Texts are UTF-8. On an error the tool prints one line, writes nothing and\n"
           "exits with 1. OUTPUT.exe is written to a temporary file beside it and\n"
           "renamed, and gets the permissions of INPUT.exe; it must be another file\n"
           "than INPUT.exe and FILE.ico.\n"
           "\n"
           "Limits: INPUT.exe up to 64 MiB with at most 4096 resources of 64 MiB\n"
           "together, OUTPUT.exe up to 128 MiB. FILE.ico up to 32 MiB with at most\n"
           "128 images of 16 MiB together. Each image is a PNG (its IHDR header\n"
           "well-formed) or an uncompressed bitmap (BITMAPINFOHEADER, 1 colour plane,\n"
           "1, 4, 8, 16, 24 or 32 bits per pixel, its colour and mask rows complete),\n"
           "1 to 256 pixels wide and high and of the size its directory entry gives.\n"
           "INPUT.exe must be laid out as a linker does: file alignment a power of\n"
           "two from 512 to 64K, section alignment a power of two no smaller, nothing\n"
           "but the resources in the resource section.\n";
}

StampOptions StampOptions::parse(const std::vector<std::string>& args) {
    StampOptions options;
    std::vector<std::string> files;
    bool onlyFiles = false;
    // The value lambda below also moves i when a value is an argument of its own.
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // After "--" every argument is a file, even one that starts with "-".
        if (onlyFiles) {
            files.push_back(arg);
            continue;
        }
        if (arg == "--") {
            onlyFiles = true;
            continue;
        }
        if (arg == "--help" || arg == "-h") {
            // Parsing goes on after this, so an unknown option later on the line is still refused
            // instead of the help being shown.
            options.help = true;
            continue;
        }
        // Tests for the prefix only. An argument with a single dash, such as "-x", counts as a
        // file; "-h" was taken above.
        if (arg.rfind("--", 0) != 0) {
            files.push_back(arg);
            continue;
        }
        // Only the first equals sign splits: "--app-name=a=b" gives the name "--app-name" and the
        // value "a=b". Without one, find returns npos and substr yields the whole argument.
        const std::size_t equals = arg.find('=');
        const std::string name = arg.substr(0, equals);
        // Called only once the option is known, so an unknown option never swallows the argument
        // after it. "--app-name=" gives an empty value, which is accepted here.
        const auto value = [&]() -> std::string {
            if (equals != std::string::npos) {
                return arg.substr(equals + 1);
            }
            if (i + 1 == args.size()) {
                throw StampError("option " + name + " needs a value");
            }
            // Takes the next argument whatever it looks like: "--app-name --help" sets the name to
            // "--help". The increment keeps the loop from reading it again.
            return args[++i];
        };
        if (name == "--app-icon") {
            // A repeated option overwrites the earlier value, so the last one counts; the table
            // options below behave the same.
            options.icon = value();
            continue;
        }
        bool known = false;
        for (const ValueOption& option : valueOptions) {
            if (name == option.name) {
                // The loop runs on after a match, so the names in the table must differ: a second
                // row with the same name would call value() again and could consume one more
                // argument.
                options.app.*option.field = value();
                known = true;
            }
        }
        if (!known) {
            throw StampError("unknown option " + name + " (see --help)");
        }
    }
    // Comes before the count of files, so "--help" works alone; input and output may then be
    // empty.
    if (options.help) {
        return options;
    }
    if (files.size() != 2) {
        throw StampError("give the launcher to read and the file to write (see --help)");
    }
    options.input = files[0];
    options.output = files[1];
    return options;
}

} // namespace stamp
