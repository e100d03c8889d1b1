#pragma once

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

#include <gtest/gtest.h>

#include "Host.h"

// A fresh directory under the system's temporary directory, removed with
// everything in it when the object goes.
class PackScratch {
public:
    PackScratch() {
        static std::atomic<unsigned> counter{0};
        const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
        const auto base = std::filesystem::temp_directory_path();
        do {
            root = base / ("halyard-pack-test-" + std::to_string(stamp) + "-" + std::to_string(counter++));
        } while (!std::filesystem::create_directory(root));
    }
    ~PackScratch() {
        std::error_code ignored;
        std::filesystem::remove_all(root, ignored);
    }
    PackScratch(const PackScratch&) = delete;
    PackScratch& operator=(const PackScratch&) = delete;

    std::filesystem::path path(const std::string& name = std::string()) const {
        return name.empty() ? root : root / std::filesystem::u8path(name);
    }
    // Writes the bytes to name (its folders made), with these permissions.
    std::filesystem::path write(const std::string& name, const std::string& bytes,
                                std::filesystem::perms perms = std::filesystem::perms(0644)) const {
        const std::filesystem::path file = path(name);
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
        std::filesystem::permissions(file, perms);
        return file;
    }

private:
    std::filesystem::path root;
};

inline std::string readBytes(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Runs a tool of the machine; fails the test unless it ends with 0, and
// gives what it printed.
inline std::string runTool(const std::vector<std::string>& argv) {
    std::string output;
    const int code = pack::host::run(argv, &output);
    EXPECT_EQ(code, 0) << argv[0] << " said: " << output;
    return output;
}
