#pragma once

#include <chrono>
#include <cstdio>
#include <thread>

// std::tmpfile(), tried again for a while when it fails: under Wine, with
// many test processes starting at once, the C runtime now and then finds no
// free temporary file name at the first attempt.
inline std::FILE* temporaryFile() {
    for (int attempt = 1; attempt <= 20; ++attempt) {
        if (std::FILE* file = std::tmpfile()) {
            return file;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10 * attempt));
    }
    return nullptr;
}
