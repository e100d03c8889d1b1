#pragma once

#include <cstdlib>
#include <memory>

// Owner of a block allocated with malloc (by this code or by the C runtime,
// as _wfullpath and _wgetcwd do with a null buffer).
struct FreeDeleter {
    void operator()(void* block) const noexcept { std::free(block); }
};

template <class T>
using MallocMemory = std::unique_ptr<T, FreeDeleter>;
