#pragma once

#include <cstdio>
#include <iostream>
#include <string>

#include "TemporaryFile.h"

#ifdef _WIN32
#include <io.h>
#define OV_DUP _dup
#define OV_DUP2 _dup2
#define OV_CLOSE _close
#define OV_FILENO _fileno
#else
#include <unistd.h>
#define OV_DUP dup
#define OV_DUP2 dup2
#define OV_CLOSE close
#define OV_FILENO fileno
#endif

// Sends the process's standard error descriptor into a temporary file until
// finish(), so a test sees the bytes std::cerr and stderr really wrote.
class StderrCapture {
public:
    StderrCapture() : file(temporaryFile()) {
        std::cerr.flush();
        std::fflush(stderr);
        if (file) {
            saved = OV_DUP(2);
            OV_DUP2(OV_FILENO(file), 2);
        }
    }
    ~StderrCapture() {
        restore();
        if (file) {
            std::fclose(file);
        }
    }
    StderrCapture(const StderrCapture&) = delete;
    StderrCapture& operator=(const StderrCapture&) = delete;

    bool active() const { return file != nullptr && saved >= 0; }

    // Restores standard error and returns what was written meanwhile.
    std::string finish() {
        restore();
        std::string text;
        if (!file) {
            return text;
        }
        std::fseek(file, 0, SEEK_SET);
        char buffer[4096];
        std::size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) {
            text.append(buffer, n);
        }
        return text;
    }

private:
    void restore() {
        if (saved < 0) {
            return;
        }
        std::cerr.flush();
        std::fflush(stderr);
        OV_DUP2(saved, 2);
        OV_CLOSE(saved);
        saved = -1;
    }

    std::FILE* file;
    int saved = -1;
};
