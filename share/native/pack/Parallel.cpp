/*
 * Runs indexed jobs on threads made for this one call: workers draw indices from a shared atomic
 * counter, and the first exception is kept under a mutex until the threads are joined, then
 * rethrown to the caller.
 */
#include "Parallel.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace pack {

void forEachInParallel(std::size_t count, std::size_t maxThreads,
                       const std::function<void(std::size_t)>& work) {
    const std::size_t cores = std::max(1u, std::thread::hardware_concurrency());
    // With count 8, maxThreads 4 and 2 cores this gives 2; a count of 0 still gives 1, and that
    // worker returns at its first index.
    const std::size_t workers = std::max<std::size_t>(1, std::min({maxThreads, cores, count}));
    std::atomic<std::size_t> next{0};
    std::atomic<bool> failed{false};
    std::exception_ptr firstFailure;
    std::mutex failureLock;
    auto worker = [&] {
        for (;;) {
            const std::size_t index = next.fetch_add(1);
            if (index >= count || failed) {
                return;
            }
            try {
                work(index);
            } catch (...) {
                std::lock_guard<std::mutex> guard(failureLock);
                if (!firstFailure) {
                    firstFailure = std::current_exception();
                }
                failed = true;
                return;
            }
        }
    };
    std::vector<std::thread> threads;
    for (std::size_t i = 1; i < workers; ++i) {
        threads.emplace_back(worker);
    }
    // The calling thread is a worker too, which is why the loop above starts at 1.
    worker();
    for (std::thread& thread : threads) {
        thread.join();
    }
    if (firstFailure) {
        std::rethrow_exception(firstFailure);
    }
}

} // namespace pack
