#pragma once

#include <windows.h>

// Exclusive owner of one Windows resource of the kind Traits describes:
//   using Type = <handle type>;
//   static Type invalid();        the value that owns nothing
//   static void close(Type);      releases a valid value
// It releases what it owns when destroyed or given another value.
template <class Traits>
class OwnedHandle {
public:
    using Type = typename Traits::Type;

    OwnedHandle() = default;
    explicit OwnedHandle(Type handle) : handle(handle) {}
    OwnedHandle(OwnedHandle&& other) noexcept : handle(other.release()) {}
    OwnedHandle& operator=(OwnedHandle&& other) noexcept {
        reset(other.release());
        return *this;
    }
    OwnedHandle(const OwnedHandle&) = delete;
    OwnedHandle& operator=(const OwnedHandle&) = delete;
    ~OwnedHandle() { reset(); }

    Type get() const { return handle; }
    explicit operator bool() const { return handle != Traits::invalid(); }

    Type release() {
        const Type owned = handle;
        handle = Traits::invalid();
        return owned;
    }

    void reset(Type newHandle = Traits::invalid()) {
        if (handle != Traits::invalid()) {
            Traits::close(handle);
        }
        handle = newHandle;
    }

private:
    Type handle = Traits::invalid();
};

namespace owned_handle_traits {

// Most kernel objects: processes, threads, jobs, events, snapshots of
// CreateToolhelp32Snapshot excepted.
struct Kernel {
    using Type = HANDLE;
    static Type invalid() { return nullptr; }
    static void close(Type handle) { CloseHandle(handle); }
};

// CreateFileW, CreateToolhelp32Snapshot and others fail with
// INVALID_HANDLE_VALUE, not null.
struct File : Kernel {
    static Type invalid() { return INVALID_HANDLE_VALUE; }
};

struct Module {
    using Type = HMODULE;
    static Type invalid() { return nullptr; }
    static void close(Type module) { FreeLibrary(module); }
};

struct Window {
    using Type = HWND;
    static Type invalid() { return nullptr; }
    static void close(Type window) { DestroyWindow(window); }
};

} // namespace owned_handle_traits

using UniqueHandle = OwnedHandle<owned_handle_traits::Kernel>;
using UniqueFileHandle = OwnedHandle<owned_handle_traits::File>;
using UniqueModule = OwnedHandle<owned_handle_traits::Module>;
using UniqueWindow = OwnedHandle<owned_handle_traits::Window>;
