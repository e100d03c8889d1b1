#pragma once

// Reading what the stand-in launcher library (standin_jli.dll) recorded, and
// laying out a stand-in runtime directory. Header-only, standard library
// only, so that every test suite can use it. The format is in README.md.

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace standin {

// Environment variables the stand-in reads.
inline constexpr const char* recordFileVar = "STANDIN_JLI_RECORD";
inline constexpr const char* envNamesVar = "STANDIN_JLI_ENV_NAMES";
inline constexpr const char* resultVar = "STANDIN_JLI_RESULT";

// File names of the stand-ins in the build's bin directory.
inline constexpr const wchar_t* jliDll = L"standin_jli.dll";
inline constexpr const wchar_t* jliNoExportDll = L"standin_jli_noexport.dll";
inline constexpr const wchar_t* jvmDll = L"standin_jvm.dll";
inline constexpr const wchar_t* splashDll = L"standin_splashscreen.dll";

struct JliRecord {
    // Every line as read: key -> raw value.
    std::map<std::string, std::string> fields;

    std::uint32_t pid = 0;
    std::uint32_t ppid = 0;
    std::uint32_t tid = 0;

    int argc = 0;
    // The bytes of argv[0 .. argc-1]; absent when argv was null.
    std::optional<std::vector<std::string>> argv;
    // argv[argc] was null.
    bool argvTerminated = false;
    // Some argv[i] below argc was null (it reads as "" in argv).
    bool argvHasNullEntry = false;

    int jargc = 0;
    bool jargvNull = false;
    int appclassc = 0;
    bool appclassvNull = false;
    // Absent for a null pointer.
    std::optional<std::string> fullversion;
    std::optional<std::string> dotversion;
    std::optional<std::string> pname;
    std::optional<std::string> lname;
    int javaargs = 0;
    int cpwildcard = 0;
    int javaw = 0;
    int ergo = 0;

    // For each name of STANDIN_JLI_ENV_NAMES: the value as UTF-16 units, one
    // per wchar_t (also where wchar_t is wider); absent when unset.
    std::map<std::string, std::optional<std::wstring>> env;

    // Whether jvm.dll and splashscreen.dll were loaded at the call.
    bool jvmLoaded = false;
    bool splashLoaded = false;

    // What the stand-in returned.
    int result = 0;
};

namespace detail {

inline int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    throw std::runtime_error(std::string("stand-in record: bad hex digit '") +
                             c + "'");
}

inline std::string hexBytes(const std::string& hex) {
    if (hex.size() % 2 != 0) {
        throw std::runtime_error("stand-in record: odd hex length: " + hex);
    }
    std::string bytes;
    for (std::size_t i = 0; i < hex.size(); i += 2) {
        bytes += static_cast<char>(hexValue(hex[i]) * 16 + hexValue(hex[i + 1]));
    }
    return bytes;
}

inline std::wstring hexUnits(const std::string& hex) {
    if (hex.size() % 4 != 0) {
        throw std::runtime_error("stand-in record: bad unit hex length: " + hex);
    }
    std::wstring units;
    for (std::size_t i = 0; i < hex.size(); i += 4) {
        unsigned value = 0;
        for (std::size_t k = 0; k < 4; ++k) {
            value = value * 16 + static_cast<unsigned>(hexValue(hex[i + k]));
        }
        units += static_cast<wchar_t>(value);
    }
    return units;
}

inline std::optional<std::string> text(const std::string& value) {
    if (value == "null") {
        return std::nullopt;
    }
    return hexBytes(value);
}

inline long long number(const std::string& key, const std::string& value) {
    try {
        std::size_t used = 0;
        const long long n = std::stoll(value, &used, 10);
        if (used == value.size()) {
            return n;
        }
    } catch (const std::exception&) {
    }
    throw std::runtime_error("stand-in record: bad number for " + key + ": " +
                             value);
}

} // namespace detail

// Parses a record; throws std::runtime_error when it is malformed or was not
// written by the stand-in.
inline JliRecord parseJliRecord(const std::string& content) {
    JliRecord record;
    std::istringstream lines(content);
    std::string line;
    while (std::getline(lines, line)) {
        const std::size_t eq = line.find('=');
        if (eq == std::string::npos) {
            throw std::runtime_error("stand-in record: line without '=': " + line);
        }
        record.fields[line.substr(0, eq)] = line.substr(eq + 1);
    }
    if (record.fields["standin-jli-record"] != "1") {
        throw std::runtime_error("stand-in record: missing format marker");
    }

    auto field = [&](const std::string& key) -> const std::string& {
        const auto it = record.fields.find(key);
        if (it == record.fields.end()) {
            throw std::runtime_error("stand-in record: missing " + key);
        }
        return it->second;
    };
    auto integer = [&](const std::string& key) {
        return detail::number(key, field(key));
    };

    record.pid = static_cast<std::uint32_t>(integer("pid"));
    record.ppid = static_cast<std::uint32_t>(integer("ppid"));
    record.tid = static_cast<std::uint32_t>(integer("tid"));
    record.argc = static_cast<int>(integer("argc"));
    const auto argvNull = record.fields.find("argv");
    if (argvNull == record.fields.end()) {
        std::vector<std::string> argv;
        for (int i = 0; i < record.argc; ++i) {
            const auto value = detail::text(field("argv[" + std::to_string(i) + "]"));
            record.argvHasNullEntry = record.argvHasNullEntry || !value;
            argv.push_back(value ? *value : std::string());
        }
        record.argv = argv;
        record.argvTerminated = field("argv.terminated") == "1";
    }
    record.jargc = static_cast<int>(integer("jargc"));
    record.jargvNull = field("jargv") == "null";
    record.appclassc = static_cast<int>(integer("appclassc"));
    record.appclassvNull = field("appclassv") == "null";
    record.fullversion = detail::text(field("fullversion"));
    record.dotversion = detail::text(field("dotversion"));
    record.pname = detail::text(field("pname"));
    record.lname = detail::text(field("lname"));
    record.javaargs = static_cast<int>(integer("javaargs"));
    record.cpwildcard = static_cast<int>(integer("cpwildcard"));
    record.javaw = static_cast<int>(integer("javaw"));
    record.ergo = static_cast<int>(integer("ergo"));

    for (const auto& [key, value] : record.fields) {
        if (key.size() > 5 && key.compare(0, 4, "env[") == 0 &&
            key.back() == ']') {
            const std::string name = key.substr(4, key.size() - 5);
            if (value == "unset") {
                record.env[name] = std::nullopt;
            } else {
                record.env[name] = detail::hexUnits(value);
            }
        }
    }

    record.jvmLoaded = field("loaded[jvm.dll]") == "1";
    record.splashLoaded = field("loaded[splashscreen.dll]") == "1";
    record.result = static_cast<int>(integer("result"));
    return record;
}

// The record file written by the stand-in, or nothing when there is none
// (the entry was not called). Throws when the file is malformed.
inline std::optional<JliRecord> readJliRecord(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        return std::nullopt;
    }
    std::ostringstream content;
    content << in.rdbuf();
    return parseJliRecord(content.str());
}

struct RuntimeLayout {
    bool withJliExport = true;     // false: jli.dll lacks JLI_Launch
    bool withJvm = true;           // bin\server\jvm.dll
    bool withSplash = true;        // bin\splashscreen.dll
};

// Copies the stand-ins from binDir into runtimeDir as bin\jli.dll,
// bin\server\jvm.dll and bin\splashscreen.dll; returns the jli.dll path.
inline std::filesystem::path installRuntime(const std::filesystem::path& binDir,
                                            const std::filesystem::path& runtimeDir,
                                            const RuntimeLayout& layout = {}) {
    namespace fs = std::filesystem;
    const fs::path bin = runtimeDir / "bin";
    fs::create_directories(bin / "server");
    const auto opts = fs::copy_options::overwrite_existing;
    const fs::path jli = bin / "jli.dll";
    fs::copy_file(binDir / (layout.withJliExport ? jliDll : jliNoExportDll), jli,
                  opts);
    if (layout.withJvm) {
        fs::copy_file(binDir / jvmDll, bin / "server" / "jvm.dll", opts);
    }
    if (layout.withSplash) {
        fs::copy_file(binDir / splashDll, bin / "splashscreen.dll", opts);
    }
    return jli;
}

} // namespace standin
