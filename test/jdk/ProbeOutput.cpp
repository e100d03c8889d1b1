/*
 * Builds the lines the probe should print and checks them against the lines it did print. Expected
 * texts are decoded to code points, so a wrongly decoded character shows up in the hex even where
 * it looks right. Both checks share one forward scan and differ only in how a line is compared.
 */
#include "ProbeOutput.h"

#include <functional>
#include <regex>
#include <sstream>
#include <stdexcept>

namespace jdktest {
namespace {

// Expects well-formed UTF-8: only a sequence cut off by the end of the text is noticed, and
// throws.
std::vector<char32_t> codePoints(const std::string& utf8) {
    std::vector<char32_t> result;
    for (std::size_t i = 0; i < utf8.size();) {
        const auto lead = static_cast<unsigned char>(utf8[i]);
        const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        if (i + length > utf8.size()) {
            throw std::invalid_argument("truncated UTF-8 in an expected text");
        }
        // The shift leaves the lead byte's payload bits: 0x1F, 0x0F or 0x07 for lengths 2 to 4. E2
        // 82 AC starts as 2, becomes 0x82 and ends as 0x20AC.
        char32_t code = length == 1 ? lead : lead & (0x7F >> length);
        for (std::size_t k = 1; k < length; ++k) {
            code = (code << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
        }
        result.push_back(code);
        i += length;
    }
    return result;
}

std::string joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) {
        text += "  " + line + "\n";
    }
    return text;
}

::testing::AssertionResult inOrder(const std::vector<std::string>& lines,
                                   const std::vector<std::string>& expected,
                                   const std::function<bool(const std::string&, const std::string&)>& fits) {
    std::size_t next = 0;
    for (const std::string& want : expected) {
        while (next < lines.size() && !fits(lines[next], want)) {
            ++next;
        }
        if (next == lines.size()) {
            return ::testing::AssertionFailure()
                   << "no line for \"" << want << "\" (in order) among:\n" << joined(lines);
        }
        // A matched line is used up, so a text expected twice needs two lines.
        ++next;
    }
    return ::testing::AssertionSuccess();
}

} // namespace

// "x y" gives "x y" [78 20 79]; an empty text gives "" [].
std::string probeQuoted(const std::string& utf8) {
    std::ostringstream text;
    text << '"' << utf8 << "\" [" << std::hex;
    const char* separator = "";
    for (const char32_t code : codePoints(utf8)) {
        text << separator << static_cast<unsigned long>(code);
        separator = " ";
    }
    text << ']';
    return text.str();
}

// The count comes first because the checks skip unexpected lines: an extra argument would
// otherwise go unnoticed.
std::vector<std::string> probeArgLines(const std::vector<std::string>& args) {
    std::vector<std::string> lines{"args " + std::to_string(args.size())};
    for (std::size_t i = 0; i < args.size(); ++i) {
        lines.push_back("arg " + std::to_string(i) + " " + probeQuoted(args[i]));
    }
    return lines;
}

// unset stands without quotes, so it differs from a property that is empty or holds that word.
std::string probeProperty(const std::string& name, const std::optional<std::string>& value) {
    return "prop " + name + " " + (value ? probeQuoted(*value) : "unset");
}

::testing::AssertionResult hasLinesInOrder(const std::vector<std::string>& lines,
                                           const std::vector<std::string>& expected) {
    return inOrder(lines, expected,
                   [](const std::string& line, const std::string& want) { return line == want; });
}

::testing::AssertionResult hasMatchesInOrder(const std::vector<std::string>& lines,
                                             const std::vector<std::string>& patterns) {
    return inOrder(lines, patterns, [](const std::string& line, const std::string& pattern) {
        // The search is not anchored: a pattern for the whole line needs ^ and $.
        return std::regex_search(line, std::regex(pattern));
    });
}

std::string regexEscape(const std::string& text) {
    static const std::regex special(R"([.^$|()\[\]{}*+?\\])");
    // $& stands for the matched character, so probe.v2 becomes probe\.v2.
    return std::regex_replace(text, special, R"(\$&)");
}

} // namespace jdktest
