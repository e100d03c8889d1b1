// The owners of Windows resources: each kind knows its own "owns nothing"
// value and release call.
#include <windows.h>

#include <gtest/gtest.h>

#include <utility>

#include "OwnedHandle.h"
#include "ScratchDir.h"
#include "WinTestSupport.h"

namespace {

// GetHandleInformation fails for a closed handle. Windows may reuse the value for a new handle, so
// ask directly after the close, before anything else is opened.
bool isOpen(HANDLE handle) {
    DWORD flags = 0;
    return GetHandleInformation(handle, &flags) != 0;
}

TEST(OwnedHandle, KernelHandleIsClosedOnceByItsLastOwner) {
    const HANDLE event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    ASSERT_NE(event, nullptr);
    {
        UniqueHandle first(event);
        EXPECT_TRUE(first);
        // The move empties first, so at the end of the block only second closes the event.
        UniqueHandle second(std::move(first));
        EXPECT_FALSE(first);
        EXPECT_EQ(first.get(), nullptr);
        EXPECT_EQ(second.get(), event);
        EXPECT_TRUE(isOpen(event));
    }
    EXPECT_FALSE(isOpen(event));

    const HANDLE kept = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    ASSERT_NE(kept, nullptr);
    {
        UniqueHandle owner(kept);
        // release gives up ownership without closing, so the event outlives the block and has to
        // be closed by someone else.
        EXPECT_EQ(owner.release(), kept);
        EXPECT_FALSE(owner);
    }
    EXPECT_TRUE(isOpen(kept)) << "a released handle was closed";
    // A temporary owner takes the handle back and reset closes it at once; its destructor then
    // finds nothing left to close.
    UniqueHandle{kept}.reset();
    EXPECT_FALSE(isOpen(kept));
}

// CreateFileW fails with INVALID_HANDLE_VALUE; that value owns nothing, and
// null is a value like any other for this kind.
TEST(OwnedHandle, FileHandleTakesInvalidHandleValueForNothing) {
    const UniqueFileHandle none;
    EXPECT_FALSE(none);
    EXPECT_EQ(none.get(), INVALID_HANDLE_VALUE);
    const UniqueFileHandle missing(CreateFileW(L"C:\\no such dir\\no such file", GENERIC_READ, 0,
                                               nullptr, OPEN_EXISTING, 0, nullptr));
    EXPECT_FALSE(missing);

    const ScratchDir dir;
    HANDLE raw = INVALID_HANDLE_VALUE;
    {
        const UniqueFileHandle file(CreateFileW(dir.path("f.txt").c_str(),
                                                GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr));
        ASSERT_TRUE(file);
        // The raw value is copied out because the owner is gone by the time the closing is
        // checked.
        raw = file.get();
        EXPECT_TRUE(isOpen(raw));
    }
    EXPECT_FALSE(isOpen(raw));
}

TEST(OwnedHandle, ModuleIsFreedAndWindowDestroyed) {
    {
        const UniqueModule module(LoadLibraryW(wintest::testDllPath().c_str()));
        ASSERT_TRUE(module);
        // The loader counts references, so the check after the block holds only if nothing else in
        // the process keeps this DLL loaded.
        EXPECT_TRUE(wintest::isLoaded(wintest::testDllPath()));
    }
    EXPECT_FALSE(wintest::isLoaded(wintest::testDllPath()));

    HWND raw = nullptr;
    {
        // A message-only window, never visible on screen. Windows lets only the creating thread
        // destroy a window, so the owner must end on this thread.
        const UniqueWindow window(CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE,
                                                  nullptr, GetModuleHandleW(nullptr), nullptr));
        ASSERT_TRUE(window);
        raw = window.get();
        EXPECT_TRUE(IsWindow(raw));
    }
    EXPECT_FALSE(IsWindow(raw));
}

} // namespace
