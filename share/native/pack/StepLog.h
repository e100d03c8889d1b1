#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <string>

namespace pack {

// What halyard-pack tells its user while it works: one line per step with
// the time it took ("windows-x64: zip  0.84 s"), and, on a terminal, a
// progress bar for a step that declares how much work it has (bytes to
// copy or compress).
class StepLog {
public:
    // Writes to out; a bar only when out is a terminal (Host.h).
    StepLog(std::FILE* out, bool terminal);

    class Step {
    public:
        Step(StepLog& log, std::string title, std::uint64_t totalWork);
        Step(const Step&) = delete;
        Step& operator=(const Step&) = delete;
        // Prints the step's line, also when an exception ends it early
        // (then marked "failed").
        ~Step();

        // Work done, from any thread.
        void advance(std::uint64_t work);
        // The step ended well.
        void done() { succeeded = true; }

    private:
        StepLog& log;
        std::string title;
        std::uint64_t total;
        std::atomic<std::uint64_t> finished{0};
        std::chrono::steady_clock::time_point start;
        bool succeeded = false;
    };

    // A step of this title; totalWork 0 shows no bar.
    Step begin(std::string title, std::uint64_t totalWork = 0) {
        return Step(*this, std::move(title), totalWork);
    }

    // A line of its own (a skipped format, the upgrade code).
    void note(const std::string& text);

private:
    void drawBar(const std::string& title, std::uint64_t done, std::uint64_t total);
    void clearBar();

    std::FILE* out;
    bool terminal;
    std::mutex lock;
    bool barShown = false;
    std::chrono::steady_clock::time_point lastDraw;
};

} // namespace pack
