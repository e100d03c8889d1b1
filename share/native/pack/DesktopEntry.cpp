#include "DesktopEntry.h"

#include <cstring>

namespace pack {
namespace {

// A string value: a line of its own, with the format's escapes.
std::string escapeValue(const std::string& text) {
    std::string escaped;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        switch (c) {
        case '\\': escaped += "\\\\"; break;
        case '\n': escaped += "\\n"; break;
        case '\t': escaped += "\\t"; break;
        case '\r': escaped += "\\r"; break;
        case ' ':
            // A leading blank would be trimmed by readers.
            escaped += i == 0 ? "\\s" : " ";
            break;
        default: escaped += c; break;
        }
    }
    return escaped;
}

// One item of a list value: a semicolon inside is escaped, one ends it.
std::string listItem(const std::string& text) {
    std::string escaped;
    for (const char c : escapeValue(text)) {
        if (c == ';') {
            escaped += '\\';
        }
        escaped += c;
    }
    return escaped + ";";
}

// The program as one argument of the Exec key: in double quotes when it has
// a reserved character, with ", `, $ and \ escaped inside; a literal % is
// doubled (the key's field codes). The string escapes come on top.
std::string execArgument(const std::string& program) {
    static const char reserved[] = " \t\n\"'\\><~|&;$*?#()`";
    bool quote = program.empty();
    std::string argument;
    for (const char c : program) {
        if (std::strchr(reserved, c) != nullptr) {
            quote = true;
        }
        if (c == '"' || c == '`' || c == '$' || c == '\\') {
            argument += '\\';
        }
        argument += c == '%' ? std::string("%%") : std::string(1, c);
    }
    return quote ? "\"" + argument + "\"" : argument;
}

// "Graphics;Engineering" or "Graphics;Engineering;": the list ends with ';'.
std::string categoryList(const std::string& categories) {
    const std::string list = categories.empty() ? std::string("Utility;") : categories;
    return list.back() == ';' ? list : list + ";";
}

} // namespace

std::string desktopEntry(const PackageInfo& info, const std::string& exec, const std::string& icon) {
    std::string entry = "[Desktop Entry]\n";
    entry += "Type=Application\n";
    // The newest version Debian 12's desktop-file-validate knows.
    entry += "Version=1.4\n";
    entry += "Name=" + escapeValue(info.name) + "\n";
    if (!info.description.empty()) {
        entry += "Comment=" + escapeValue(info.description) + "\n";
    }
    std::string command = execArgument(exec);
    if (!info.associations.empty()) {
        command += " %f";
    }
    entry += "Exec=" + escapeValue(command) + "\n";
    if (!icon.empty()) {
        entry += "Icon=" + escapeValue(icon) + "\n";
    }
    entry += "Terminal=false\n";
    entry += "Categories=" + categoryList(info.categories) + "\n";
    if (!info.windowClass.empty()) {
        entry += "StartupWMClass=" + escapeValue(info.windowClass) + "\n";
    }
    if (!info.associations.empty()) {
        std::string types;
        for (const FileAssociation& association : info.associations) {
            const std::string item = listItem(association.mimeType);
            // Two extensions of one type name it once.
            if (types.find(item) != 0 && types.find(";" + item) == std::string::npos) {
                types += item;
            }
        }
        entry += "MimeType=" + types + "\n";
    }
    return entry;
}

} // namespace pack
