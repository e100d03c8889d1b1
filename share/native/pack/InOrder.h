#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

namespace pack {

// The cores halyard-pack uses for compression.
inline unsigned workerCount() {
    const unsigned cores = std::thread::hardware_concurrency();
    return cores ? cores : 1;
}

// Runs make(index, worker) for every index below count on `workers`
// threads (worker is 0 to workers - 1, so each may keep state of its own)
// and hands each result to use(index, result) on the calling thread, in
// the order of index. A job starts only while the results made but not yet
// used weigh at most budget together (weight(index); one job always runs),
// so that memory stays bounded however far the workers get ahead. The
// first exception of make or use ends the run: no new job starts, the
// workers are joined, and it is rethrown.
template <class Result>
void runInOrder(std::size_t count, unsigned workers, std::uint64_t budget,
                const std::function<std::uint64_t(std::size_t)>& weight,
                const std::function<Result(std::size_t, unsigned)>& make,
                const std::function<void(std::size_t, Result&)>& use) {
    std::mutex lock;
    std::condition_variable changed;
    std::size_t nextJob = 0;
    std::uint64_t weightHeld = 0;      // of the jobs started and not yet used
    std::size_t jobsHeld = 0;
    std::map<std::size_t, Result> done;
    std::exception_ptr failure;
    bool stop = false;

    const auto work = [&](unsigned worker) {
        std::unique_lock<std::mutex> guard(lock);
        for (;;) {
            changed.wait(guard, [&] {
                return stop || nextJob == count ||
                       jobsHeld == 0 || weightHeld + weight(nextJob) <= budget;
            });
            if (stop || nextJob == count) {
                return;
            }
            const std::size_t index = nextJob++;
            const std::uint64_t held = weight(index);
            weightHeld += held;
            ++jobsHeld;
            guard.unlock();
            try {
                Result result = make(index, worker);
                guard.lock();
                done.emplace(index, std::move(result));
            } catch (...) {
                guard.lock();
                if (!failure) {
                    failure = std::current_exception();
                }
                stop = true;
            }
            changed.notify_all();
        }
    };

    std::vector<std::thread> threads;
    // Joined however the run ends.
    struct Joiner {
        std::vector<std::thread>& threads;
        std::mutex& lock;
        std::condition_variable& changed;
        bool& stop;
        ~Joiner() {
            {
                std::lock_guard<std::mutex> guard(lock);
                stop = true;
            }
            changed.notify_all();
            for (std::thread& thread : threads) {
                thread.join();
            }
        }
    } joiner{threads, lock, changed, stop};
    const unsigned started = workers ? workers : 1;
    for (unsigned worker = 0; worker < started; ++worker) {
        threads.emplace_back(work, worker);
    }

    for (std::size_t index = 0; index < count; ++index) {
        std::unique_lock<std::mutex> guard(lock);
        changed.wait(guard, [&] { return failure || done.count(index); });
        if (failure) {
            std::rethrow_exception(failure);
        }
        Result result = std::move(done.at(index));
        done.erase(index);
        guard.unlock();
        try {
            use(index, result);
        } catch (...) {
            guard.lock();
            stop = true;
            throw;
        }
        guard.lock();
        weightHeld -= weight(index);
        --jobsHeld;
        changed.notify_all();
    }
}

} // namespace pack
