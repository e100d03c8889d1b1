/*
 * Turns the text of a runtime's release file into its version string and feature number. Loading
 * reads the file with a size cap and hands the text to the parser, which finds the quoted version
 * line and then reads its leading digits. A failure at any step gives nullopt, so an existing
 * object has a feature of at least 1.
 */
#include "RuntimeRelease.h"

#include "FileSystem.h"
#include "Paths.h"
#include "RuntimeFiles.h"

namespace {

// The release file is a few hundred bytes; anything far larger is not one.
constexpr std::size_t maxReleaseSize = 64 * 1024;

// The leading number of text, or -1.
int leadingNumber(const std::string& text, std::size_t& pos) {
    // -1 means no digit was found, which keeps that case apart from a real 0.
    int value = -1;
    // The bound ends the loop by 99999, so value cannot overflow; pos stays on the first character
    // not consumed.
    for (; pos < text.size() && text[pos] >= '0' && text[pos] <= '9' && value < 10000; ++pos) {
        value = (value < 0 ? 0 : value * 10) + (text[pos] - '0');
    }
    return value;
}

std::optional<std::string> quotedValue(const std::string& text, const std::string& name) {
    const std::string prefix = name + "=\"";
    std::size_t lineStart = 0;
    while (lineStart < text.size()) {
        std::size_t lineEnd = text.find('\n', lineStart);
        if (lineEnd == std::string::npos) {
            lineEnd = text.size();
        }
        std::string line = text.substr(lineStart, lineEnd - lineStart);
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        // The size test keeps the opening quote from also counting as the closing one, which would
        // make the length below wrap around.
        if (line.compare(0, prefix.size(), prefix) == 0 && line.size() > prefix.size() &&
            line.back() == '"') {
            return line.substr(prefix.size(), line.size() - prefix.size() - 1);
        }
        lineStart = lineEnd + 1;
    }
    return std::nullopt;
}

} // namespace

std::optional<RuntimeRelease> RuntimeRelease::parse(const std::string& text) {
    const std::optional<std::string> version = quotedValue(text, "JAVA_VERSION");
    if (!version) {
        return std::nullopt;
    }
    std::size_t pos = 0;
    int feature = leadingNumber(*version, pos);
    // "1.8.0_412": the releases before 9 counted from 1.
    if (feature == 1 && pos < version->size() && (*version)[pos] == '.') {
        ++pos;
        // For "1.8.0_412" the first call stops at the dot with 1, and this one gives 8.
        feature = leadingNumber(*version, pos);
    }
    if (feature < 1) {
        return std::nullopt;
    }
    return RuntimeRelease(text, *version, feature);
}

std::optional<RuntimeRelease> RuntimeRelease::load(const NativeString& runtimeDir) {
    const std::optional<std::string> text = FileSystem::read(
        FileUtils::joinPath(runtimeDir, RuntimeFiles::releaseFile()), maxReleaseSize);
    return text ? parse(*text) : std::nullopt;
}
