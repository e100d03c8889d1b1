#pragma once

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

#include "tstrings.h"

// A fresh directory under the system's temporary directory, removed with
// everything in it when the object goes.
class ScratchDir {
public:
    ScratchDir() {
        static std::atomic<unsigned> counter{0};
        const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
        const auto base = std::filesystem::temp_directory_path();
        do {
            root = base / ("halyard-test-" + std::to_string(stamp) + "-" +
                           std::to_string(counter++));
        } while (!std::filesystem::create_directory(root));
    }
    ~ScratchDir() {
        std::error_code ignored;
        std::filesystem::remove_all(root, ignored);
    }
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    std::filesystem::path fsPath(const std::string& name) const {
        return name.empty() ? root : root / std::filesystem::u8path(name);
    }
    // The path as the launcher would hold it.
    NativeString path(const std::string& name = std::string()) const {
        return tstrings::fromUtf8(fsPath(name).u8string());
    }
    NativeString write(const std::string& name, const std::string& bytes) const {
        std::ofstream(fsPath(name), std::ios::binary | std::ios::trunc) << bytes;
        return path(name);
    }
    // Writes to a path given as the launcher holds it.
    static void writeAt(const NativeString& path, const std::string& bytes) {
        std::ofstream(std::filesystem::u8path(tstrings::toUtf8(path)),
                      std::ios::binary | std::ios::trunc)
            << bytes;
    }
    NativeString makeDir(const std::string& name) const {
        std::filesystem::create_directories(fsPath(name));
        return path(name);
    }

private:
    std::filesystem::path root;
};
