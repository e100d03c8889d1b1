/*
 * Runs the external resource compiler on a script and splits the .res file it writes into a map
 * from type and name number to data. Two helpers prepare the script: values are escaped with
 * rcText first, then put into the template by launcherScript, which inserts them as they are.
 */
#include "ResCompiler.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace stamptest {

std::map<std::pair<int, int>, Bytes> compileResources(const std::string& script,
                                                      const fs::path& workDir) {
    const fs::path rc = workDir / "script.rc";
    const fs::path res = workDir / "script.res";
    // The stream is a temporary, closed at the end of this statement, so the script is complete on
    // disk before the compiler starts. The directory must exist already.
    std::ofstream(rc, std::ios::binary) << script;
    const std::string command = std::string(HALYARD_STAMP_WINDRES) +
                                " --target=x86_64-w64-mingw32 --codepage=65001 -O res -o '" +
                                res.string() + "' '" + rc.string() + "'";
    if (std::system(command.c_str()) != 0) {
        throw std::runtime_error("the resource compiler failed: " + command);
    }
    // A .res file: records of DataSize, HeaderSize, then the header (type and
    // name as 0xFFFF + number), the data, each record 4-byte aligned.
    const Bytes file = readBytes(res);
    std::map<std::pair<int, int>, Bytes> resources;
    for (std::size_t at = 0; at + 8 <= file.size();) {
        const std::uint32_t dataSize = get32(file, at);
        const std::uint32_t headerSize = get32(file, at + 4);
        // A numeric type takes four bytes, which puts the name at 12. Records with a text type or
        // name are skipped.
        if (get16(file, at + 8) == 0xFFFF && get16(file, at + 12) == 0xFFFF) {
            const int type = get16(file, at + 10);
            const int name = get16(file, at + 14);
            const auto data = file.begin() + static_cast<std::ptrdiff_t>(at + headerSize);
            // The language is not part of the key, so a later record with the same type and name
            // replaces the earlier one.
            resources[{type, name}] = Bytes(data, data + dataSize);
        }
        at += headerSize + dataSize;
        // Rounds up to the next multiple of 4: a record ending at 65 is followed by one at 68.
        at = (at + 3) & ~std::size_t{3};
    }
    return resources;
}

std::string launcherScript(const std::map<std::string, std::string>& variables) {
    std::ifstream in(fs::path(HALYARD_STAMP_REPO_DIR) / "windows/native/applauncher/resources/halyard.rc.in");
    std::stringstream text;
    text << in.rdbuf();
    std::string script = text.str();
    for (const auto& [name, value] : variables) {
        const std::string marker = "@" + name + "@";
        for (std::size_t at; (at = script.find(marker)) != std::string::npos;) {
            script.replace(at, marker.size(), value);
        }
    }
    // A lone '@' may come from a value and is accepted; only a leftover variable marker is an
    // error.
    if (script.find('@') != std::string::npos && script.find("@HALYARD") != std::string::npos) {
        throw std::runtime_error("a variable of the script has no value");
    }
    return script;
}

std::string rcText(const std::string& value) {
    std::string out;
    for (const char c : value) {
        if (c == '\\') {
            out += "\\\\";
        } else if (c == '"') {
            // Inside a script string a quote is written twice, not with a backslash.
            out += "\"\"";
        } else {
            out += c;
        }
    }
    return out;
}

} // namespace stamptest
