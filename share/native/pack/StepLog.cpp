/*
 * Prints a line for each finished step and, between such lines, a progress bar redrawn in place.
 * The Step destructor, advance and note take the log's one mutex before they print, and drawBar
 * and clearBar count on it being held. A Step keeps a reference to its log, so the log must
 * outlive it.
 */
#include "StepLog.h"

#include <utility>

namespace pack {

StepLog::StepLog(std::FILE* out, bool terminal) : out(out), terminal(terminal) {}

StepLog::Step::Step(StepLog& log, std::string title, std::uint64_t totalWork)
    : log(log), title(std::move(title)), total(totalWork), start(std::chrono::steady_clock::now()) {}

StepLog::Step::~Step() {
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::lock_guard<std::mutex> guard(log.lock);
    log.clearBar();
    std::fprintf(log.out, "%s  %.2f s%s\n", title.c_str(), seconds, succeeded ? "" : "  failed");
    std::fflush(log.out);
}

void StepLog::Step::advance(std::uint64_t work) {
    // fetch_add returns the sum before the addition, so work is added once more to get the new
    // one.
    const std::uint64_t now = finished.fetch_add(work) + work;
    if (!log.terminal || total == 0) {
        return;
    }
    std::lock_guard<std::mutex> guard(log.lock);
    log.drawBar(title, now, total);
}

void StepLog::note(const std::string& text) {
    std::lock_guard<std::mutex> guard(lock);
    clearBar();
    std::fprintf(out, "%s\n", text.c_str());
    std::fflush(out);
}

void StepLog::drawBar(const std::string& title, std::uint64_t done, std::uint64_t total) {
    // A redraw costs a write: a few per second are enough to see it move.
    const auto now = std::chrono::steady_clock::now();
    // Work that reaches the total skips the time limit, so the full bar gets drawn.
    if (barShown && done < total && now - lastDraw < std::chrono::milliseconds(100)) {
        return;
    }
    lastDraw = now;
    constexpr int width = 30;
    const std::uint64_t shown = done < total ? done : total;
    // total is not 0 here, since advance returns early for that. 50 of 200 gives 7 marks, 23 dots
    // and 25%.
    const int filled = static_cast<int>(shown * width / total);
    std::string bar(static_cast<std::size_t>(filled), '#');
    bar.append(static_cast<std::size_t>(width - filled), '.');
    std::fprintf(out, "\r%s [%s] %3d%%", title.c_str(), bar.c_str(),
                 static_cast<int>(shown * 100 / total));
    std::fflush(out);
    barShown = true;
}

void StepLog::clearBar() {
    if (barShown) {
        std::fputs("\r\033[K", out);
        barShown = false;
    }
}

} // namespace pack
