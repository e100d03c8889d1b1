#pragma once

// Process environment and scratch directories for launcher tests. Header-only,
// standard library and platform calls only.

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#include <stdlib.h>
#else
#include <unistd.h>
#endif

namespace testenv {

// Variable names and values are ASCII in tests that also run on the host,
// where a wchar_t is a whole code point; on Windows any text works.
#ifdef _WIN32
inline std::optional<std::wstring> getVar(const std::wstring& name) {
    SetLastError(0);
    const DWORD size = GetEnvironmentVariableW(name.c_str(), nullptr, 0);
    if (size == 0) {
        if (GetLastError() == ERROR_ENVVAR_NOT_FOUND) {
            return std::nullopt;
        }
        return std::wstring();
    }
    std::wstring value(size, L'\0');
    value.resize(GetEnvironmentVariableW(name.c_str(), &value[0], size));
    return value;
}

// Keeps the C runtime's copy (getenv) and the process environment in step.
// An empty value exists only in the process environment: the C runtime
// cannot hold one.
inline void setVar(const std::wstring& name, const std::optional<std::wstring>& value) {
    if (!value) {
        _wputenv_s(name.c_str(), L"");
        SetEnvironmentVariableW(name.c_str(), nullptr);
    } else if (value->empty()) {
        _wputenv_s(name.c_str(), L"");
        SetEnvironmentVariableW(name.c_str(), L"");
    } else if (_wputenv_s(name.c_str(), value->c_str()) != 0) {
        throw std::runtime_error("cannot set a test variable");
    }
}
#else
inline std::string narrow(const std::wstring& text) {
    std::string result;
    for (const wchar_t ch : text) {
        if (ch > 0x7F) {
            throw std::invalid_argument("host test variables are ASCII");
        }
        result += static_cast<char>(ch);
    }
    return result;
}

inline std::optional<std::wstring> getVar(const std::wstring& name) {
    const char* value = std::getenv(narrow(name).c_str());
    if (!value) {
        return std::nullopt;
    }
    return std::wstring(value, value + std::char_traits<char>::length(value));
}

inline void setVar(const std::wstring& name, const std::optional<std::wstring>& value) {
    if (!value) {
        unsetenv(narrow(name).c_str());
    } else if (setenv(narrow(name).c_str(), narrow(*value).c_str(), 1) != 0) {
        throw std::runtime_error("cannot set a test variable");
    }
}
#endif

// Sets (or removes, with nullopt) a variable for the lifetime of the object
// and puts the earlier state back afterwards.
class ScopedVar {
public:
    ScopedVar(std::wstring name, const std::optional<std::wstring>& value)
        : name(std::move(name)), saved(getVar(this->name)) {
        setVar(this->name, value);
    }
    ~ScopedVar() { setVar(name, saved); }
    ScopedVar(const ScopedVar&) = delete;
    ScopedVar& operator=(const ScopedVar&) = delete;

private:
    std::wstring name;
    std::optional<std::wstring> saved;
};

// A fresh directory below the system's temporary directory (or below base),
// removed with all its content at the end. suffix (ASCII on the host) ends
// the name.
class TempDir {
public:
    explicit TempDir(const std::wstring& suffix = L"",
                     const std::filesystem::path& base = std::filesystem::temp_directory_path()) {
        static std::atomic<unsigned> counter{0};
        std::random_device random;
        for (int attempt = 0; attempt < 100; ++attempt) {
            const std::wstring name = L"halyard-test-" + std::to_wstring(random()) +
                                      L"-" + std::to_wstring(counter++) + suffix;
            const std::filesystem::path candidate = base / name;
            if (std::filesystem::create_directory(candidate)) {
                dir = candidate;
                return;
            }
        }
        throw std::runtime_error("cannot create a temporary directory");
    }
    ~TempDir() {
        std::error_code ignored;
        std::filesystem::remove_all(dir, ignored);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return dir; }
    // The directory as the launcher's text type.
    std::wstring native() const { return dir.wstring(); }
    std::filesystem::path operator/(const std::filesystem::path& rel) const {
        return dir / rel;
    }

private:
    std::filesystem::path dir;
};

// Writes the bytes to the file, creating its directories.
inline void writeFile(const std::filesystem::path& file, const std::string& bytes) {
    if (file.has_parent_path()) {
        std::filesystem::create_directories(file.parent_path());
    }
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << bytes;
    if (!out) {
        throw std::runtime_error("cannot write " + file.string());
    }
}

// The lines of captured output, each without its LF or CR LF.
inline std::vector<std::string> splitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) {
            end = text.size();
        }
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        lines.push_back(line);
        start = end + 1;
    }
    return lines;
}

} // namespace testenv
