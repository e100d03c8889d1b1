// halyard-stamp: puts an application's icon and version resource into a
// prebuilt halyard launcher.
#include <filesystem>
#include <optional>
#include <iostream>
#include <string>
#include <vector>

#include "FileIo.h"
#include "IconFile.h"
#include "StampError.h"
#include "StampLimits.h"
#include "StampOptions.h"
#include "Stamper.h"
#include "Utf.h"
#include "VersionResource.h"

namespace {

using namespace stamp;

// Reads the bytes as UTF-8 on every platform; a path made straight from the string would take the
// system's narrow encoding on Windows.
std::filesystem::path pathOf(const std::string& utf8) { return std::filesystem::u8path(utf8); }

// What step returns; a refusal of the file's contents names the file.
template <typename Step>
auto about(const std::string& file, Step step) -> decltype(step()) {
    // Only StampError gets the file name put in front; any other exception, such as a failed
    // allocation, passes through unchanged.
    try {
        return step();
    } catch (const StampError& e) {
        throw StampError(file + ": " + e.what());
    }
}

int run(const std::vector<std::string>& args) {
    try {
        const StampOptions options = StampOptions::parse(args);
        if (options.help) {
            std::cout << StampOptions::helpText();
            return 0;
        }
        const std::filesystem::path input = pathOf(options.input);
        const std::filesystem::path output = pathOf(options.output);
        // Compared before anything is read or built, so a command line that would overwrite its
        // own source ends here.
        if (sameFile(input, output)) {
            throw StampError("the output must be another file than the input");
        }
        if (options.icon && sameFile(pathOf(*options.icon), output)) {
            throw StampError("the output must be another file than the icon");
        }
        // The values first: their refusals name the options, not a file.
        const LauncherValues own;
        const Bytes version = VersionResource::build(options.app, own);
        std::optional<IconFile> icon;
        if (options.icon) {
            const Bytes iconBytes = readFile(pathOf(*options.icon), limits::iconFileBytes);
            icon = about(*options.icon, [&] { return IconFile::parse(iconBytes); });
        }
        const Bytes launcher = readFile(input, limits::launcherBytes);
        const Bytes stamped = about(options.input, [&] {
            // A null icon tells stamp to keep the launcher's icons.
            return Stamper::stamp(launcher, icon ? &*icon : nullptr, version);
        });
        // Reached only when the whole stamped image is in memory, so a refusal in any step above
        // leaves an existing output as it was.
        writeFileReplacing(output, stamped, input);
        return 0;
    } catch (const std::exception& e) {
        // The message may quote arguments and file names, which can hold line feeds or escapes;
        // printable keeps it to one line.
        std::cerr << "halyard-stamp: " << printable(e.what()) << "\n";
        return 1;
    }
}

} // namespace

#ifdef _WIN32
// Wide arguments, so that any file name reaches the tool unchanged.
int wmain(int argc, wchar_t** argv) {
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) {
        const std::wstring wide(argv[i]);
        // wchar_t has 16 bits on Windows, so each unit is copied one to one and surrogate pairs
        // stay intact for the conversion.
        args.push_back(utf8FromUtf16(std::u16string(wide.begin(), wide.end())));
    }
    return run(args);
}
#else
int main(int argc, char** argv) {
    return run(std::vector<std::string>(argv + 1, argv + argc));
}
#endif
