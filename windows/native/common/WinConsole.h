#pragma once

#include <cstdio>
#include <memory>

#include "UniqueFile.h"

// The debug console: attaches the process to the console of the process
// that started it, or creates one, and points standard output and standard
// error at it for as long as the object lives.
class Console {
public:
    // Keeps no channels when neither attaching nor creating a console works.
    Console();
    Console(const Console&) = delete;
    Console& operator=(const Console&) = delete;

    // One standard stream reopened on the console ("CONOUT$").
    class Channel {
    public:
        // A failed reopening is not reported; the standard stream is left
        // closed then (freopen_s closes it before it opens the console).
        explicit Channel(std::FILE* target);
        // Destruction closes the reopened stream, that is the standard
        // stream itself.
        Channel(const Channel&) = delete;
        Channel& operator=(const Channel&) = delete;

    private:
        // The target stream itself once reopened; null when that failed.
        UniqueFile reopened;
    };

private:
    // Declared in this order so that standard error is released first.
    std::unique_ptr<Channel> stdoutChannel;
    std::unique_ptr<Channel> stderrChannel;
};
