#include "DebDocuments.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <regex>
#include <sstream>
#include <vector>

#include "FileTree.h"
#include "PackError.h"
#include "Reproducible.h"

namespace fs = std::filesystem;

namespace pack {
namespace {

// The date form a changelog's trailer line needs, in UTC: 0 seconds gives "Thu, 01 Jan 1970
// 00:00:00 +0000". The day and month names come from the tables below rather than from strftime,
// whose names follow the locale.
std::string rfc2822Date(std::int64_t seconds) {
    const std::time_t time = static_cast<std::time_t>(seconds);
    std::tm parts{};
    // gmtime returns null for a time it cannot represent; parts then stays zeroed and the function
    // still returns a text.
    if (const std::tm* utc = std::gmtime(&time)) {
        parts = *utc;
    }
    static const char* const days[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char* const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    char text[64];
    // tm_year counts from 1900 and tm_mon from 0, hence the offset for the year and the direct
    // table index for the month. The remainders keep the indexes inside the tables.
    std::snprintf(text, sizeof text, "%s, %02d %s %04d %02d:%02d:%02d +0000", days[parts.tm_wday % 7],
                  parts.tm_mday, months[parts.tm_mon % 12], parts.tm_year + 1900, parts.tm_hour,
                  parts.tm_min, parts.tm_sec);
    return text;
}

// Goes through the text once, character by character, so the '&' of an entity just added is not
// escaped again: "a<b" becomes "a&lt;b". Both kinds of quote are covered because sharedMimeInfo
// also puts the result into attribute values.
std::string xmlEscaped(const std::string& text) {
    std::string escaped;
    for (const char c : text) {
        switch (c) {
        case '&': escaped += "&amp;"; break;
        case '<': escaped += "&lt;"; break;
        case '>': escaped += "&gt;"; break;
        case '"': escaped += "&quot;"; break;
        case '\'': escaped += "&apos;"; break;
        default: escaped += c; break;
        }
    }
    return escaped;
}

// Text as the body of a control-style field: every line indented by one
// blank, an empty line as " .".
std::string fieldBody(const std::string& text) {
    std::istringstream lines(text);
    std::string line;
    std::string body;
    while (std::getline(lines, line)) {
        // getline removes only the '\n', so a text with Windows line ends would otherwise carry a
        // '\r' into the field.
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        // A line of nothing but blanks and tabs counts as empty too: a really empty line would end
        // the paragraph in this format. "A\n\nB" becomes " A\n .\n B\n".
        const bool blank = line.find_first_not_of(" \t") == std::string::npos;
        body += blank ? " .\n" : " " + line + "\n";
    }
    while (body.size() >= 3 && body.compare(body.size() - 3, 3, " .\n") == 0) {
        body.erase(body.size() - 3);
    }
    return body;
}

// A license whose full text Debian keeps in /usr/share/common-licenses:
// a copyright file refers to it there instead of repeating it (lintian's
// copyright-file-contains-full-*-license errors).
struct CommonLicense {
    const char* shortName;   // also its file name there
    const char* title;       // how its text starts, upper case, blanks collapsed
    const char* name;
};

// The titles are compared with the output of normalized(), so a new entry must be upper case with
// single blanks, or it can never match. commonLicenseOf returns the first entry that fits.
const CommonLicense commonLicenses[] = {
    {"GPL-2", "GNU GENERAL PUBLIC LICENSE VERSION 2, JUNE 1991", "the GNU General Public License version 2"},
    {"GPL-3", "GNU GENERAL PUBLIC LICENSE VERSION 3, 29 JUNE 2007", "the GNU General Public License version 3"},
    {"LGPL-2", "GNU LIBRARY GENERAL PUBLIC LICENSE VERSION 2, JUNE 1991",
     "the GNU Library General Public License version 2"},
    {"LGPL-2.1", "GNU LESSER GENERAL PUBLIC LICENSE VERSION 2.1, FEBRUARY 1999",
     "the GNU Lesser General Public License version 2.1"},
    {"LGPL-3", "GNU LESSER GENERAL PUBLIC LICENSE VERSION 3, 29 JUNE 2007",
     "the GNU Lesser General Public License version 3"},
    {"Apache-2.0", "APACHE LICENSE VERSION 2.0, JANUARY 2004", "the Apache License version 2.0"},
    {"MPL-2.0", "MOZILLA PUBLIC LICENSE VERSION 2.0", "the Mozilla Public License version 2.0"},
    {"GFDL-1.2", "GNU FREE DOCUMENTATION LICENSE VERSION 1.2, NOVEMBER 2002",
     "the GNU Free Documentation License version 1.2"},
    {"GFDL-1.3", "GNU FREE DOCUMENTATION LICENSE VERSION 1.3, 3 NOVEMBER 2008",
     "the GNU Free Documentation License version 1.3"},
};

// Upper case, every run of white space one blank.
std::string normalized(const std::string& text) {
    // White space at the start is dropped because result is still empty then; a run at the end
    // leaves one blank. "  GNU General\n\n   Public" becomes "GNU GENERAL PUBLIC".
    std::string result;
    for (const char c : text) {
        // The cast matters for bytes above 127: isspace and toupper are undefined for negative
        // values other than EOF.
        if (std::isspace(static_cast<unsigned char>(c))) {
            if (!result.empty() && result.back() != ' ') {
                result += ' ';
            }
        } else {
            result += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        }
    }
    return result;
}

// The common license this text is the whole of: its title near the start,
// and long as only a full license text is (a notice quoting a title is short).
const CommonLicense* commonLicenseOf(const std::string& text) {
    const std::string words = normalized(text);
    // Compared with the length after normalizing, so indentation and line breaks do not count
    // towards it.
    constexpr std::size_t fullTextLength = 8000;
    if (words.size() < fullTextLength) {
        return nullptr;
    }
    for (const CommonLicense& license : commonLicenses) {
        const std::size_t at = words.find(license.title);
        if (at != std::string::npos && at < 2000) {
            return &license;
        }
    }
    return nullptr;
}

} // namespace

// Fills lines greedily. The leading blank is not counted in width, and a word longer than width
// gets a line of its own, uncut. With width 5, "aa bb cc" gives " aa bb\n cc\n", since 5 + 1 + 2
// is more than 5. Line breaks in the text are just white space here, so they cannot end the field;
// a text without words gives an empty string.
std::string continuationLines(const std::string& text, std::size_t width) {
    std::istringstream words(text);
    std::string word;
    std::string lines;
    std::string line;
    while (words >> word) {
        if (!line.empty() && line.size() + 1 + word.size() > width) {
            lines += " " + line + "\n";
            line.clear();
        }
        line += (line.empty() ? "" : " ") + word;
    }
    if (!line.empty()) {
        lines += " " + line + "\n";
    }
    return lines;
}

std::string sharedMimeInfo(const PackageInfo& info) {
    // The distinct types in order of first appearance, so that several extensions of one type
    // share one mime-type element and the output follows the order of the associations.
    std::vector<std::string> types;
    for (const FileAssociation& association : info.associations) {
        if (std::find(types.begin(), types.end(), association.mimeType) == types.end()) {
            types.push_back(association.mimeType);
        }
    }
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                      "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n";
    for (const std::string& type : types) {
        xml += "  <mime-type type=\"" + xmlEscaped(type) + "\">\n";
        bool commented = false;
        for (const FileAssociation& association : info.associations) {
            if (association.mimeType != type) {
                continue;
            }
            // The first description that is not empty speaks for the type; later ones for the same
            // type are left out, while their extensions still get a glob.
            if (!commented && !association.description.empty()) {
                xml += "    <comment>" + xmlEscaped(association.description) + "</comment>\n";
                commented = true;
            }
            xml += "    <glob pattern=\"*." + xmlEscaped(association.extension) + "\"/>\n";
        }
        xml += "  </mime-type>\n";
    }
    return xml + "</mime-info>\n";
}

std::string debianCopyright(const PackageInfo& info) {
    std::string text = "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n";
    text += "Upstream-Name: " + info.name + "\n";
    text += "Upstream-Contact: " + info.vendor + "\n";
    if (!info.homepage.empty()) {
        text += "Source: " + info.homepage + "\n";
    }
    text += "\nFiles: *\n";
    text += "Copyright: " + (info.copyright.empty() ? info.vendor : info.copyright) + "\n";
    // Without a license file the text is empty, which is too short for commonLicenseOf and leaves
    // body empty, so the call ends in the "were not given" wording below.
    const std::string license = info.license ? readFile(*info.license) : std::string();
    if (const CommonLicense* common = commonLicenseOf(license)) {
        return text + "License: " + common->shortName + "\n On Debian systems, the complete text of " + common->name +
               "\n can be found in /usr/share/common-licenses/" + common->shortName + ".\n";
    }
    const std::string body = fieldBody(license);
    // Also the case for a license file of white space alone, as fieldBody drops the " ." lines at
    // the end.
    if (body.empty()) {
        return text + "License: custom\n The terms under which " + info.vendor + " distributes " + info.name +
               " were not given\n to the packaging tool; ask " + info.vendor + ".\n";
    }
    text += "License: custom\n" + body;
    // Looks at the license as it was read, not at the indented body. The word boundaries keep
    // "LGPL" from matching the first alternative; a notice that spells out "Lesser General Public
    // License" matches the second. The " ." line added sets the hint apart as a paragraph of its
    // own.
    if (std::regex_search(license, std::regex("\\bGPL\\b|General Public License|Apache License|"
                                              "Free Documentation License",
                                              std::regex::icase))) {
        // A notice that names a common license: Debian wants the way to its text.
        text += " .\n On Debian systems, the complete texts of the common licenses named above\n"
                " can be found in /usr/share/common-licenses/.\n";
    }
    return text;
}

// The layout is fixed by Debian's changelog format: two blanks before the bullet, one before "--"
// and two between maintainer and date. The heading has the Debian version ("1.2.3-1"), the bullet
// the application's own ("1.2.3"). DebWriter passes the same debianVersion here and to the control
// file, so the two agree.
std::string debianChangelog(const PackageInfo& info, const std::string& debianVersion) {
    return info.debName + " (" + debianVersion + ") unstable; urgency=medium\n\n  * " + info.name + " " +
           info.version + ".\n\n -- " + info.maintainer + "  " + rfc2822Date(outputTime()) + "\n";
}

} // namespace pack
