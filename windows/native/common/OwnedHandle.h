#pragma once

#include <windows.h>

// Exclusive owner of one Windows handle: closes a non-null handle when it is
// destroyed or given another one.
class OwnedHandle {
public:
    OwnedHandle() = default;
    explicit OwnedHandle(HANDLE handle) : handle(handle) {}
    OwnedHandle(OwnedHandle&& other) noexcept : handle(other.release()) {}
    OwnedHandle& operator=(OwnedHandle&& other) noexcept {
        reset(other.release());
        return *this;
    }
    OwnedHandle(const OwnedHandle&) = delete;
    OwnedHandle& operator=(const OwnedHandle&) = delete;
    ~OwnedHandle() { reset(); }

    HANDLE get() const { return handle; }
    explicit operator bool() const { return handle != nullptr; }

    HANDLE release() {
        const HANDLE owned = handle;
        handle = nullptr;
        return owned;
    }

    void reset(HANDLE newHandle = nullptr) {
        if (handle) {
            CloseHandle(handle);
        }
        handle = newHandle;
    }

private:
    HANDLE handle = nullptr;
};
