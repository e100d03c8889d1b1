#pragma once

#include <memory>

// Owner of a block that a Windows call allocated with LocalAlloc
// (FormatMessageW with FORMAT_MESSAGE_ALLOCATE_BUFFER, CommandLineToArgvW).
struct LocalFreeDeleter {
    void operator()(void* block) const noexcept;
};

template <class T>
using LocalMemory = std::unique_ptr<T, LocalFreeDeleter>;
