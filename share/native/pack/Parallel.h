#pragma once

#include <cstddef>
#include <functional>

namespace pack {

// Calls work(i) for every i below count, on up to maxThreads threads (this
// one among them), each taking the next index as it becomes free. The first
// exception stops the rest from starting and is rethrown here once every
// thread has ended.
void forEachInParallel(std::size_t count, std::size_t maxThreads,
                       const std::function<void(std::size_t)>& work);

} // namespace pack
