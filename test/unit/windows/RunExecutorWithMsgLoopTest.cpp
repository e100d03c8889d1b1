/*
 * Checks that RunExecutorWithMsgLoop::apply runs an Executor on a worker thread while the calling
 * thread serves a message loop, and hands back the child's exit code. A child that cannot start
 * gives 1 and an error record instead of an exception. If the loop itself fails, apply throws, but
 * only after the worker has ended; the last test proves this by timing the call and counting
 * threads.
 */
#include <windows.h>
#include <tlhelp32.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>

#include "Executor.h"
#include "LogRecorder.h"
#include "OwnedHandle.h"
#include "RunExecutorWithMsgLoop.h"
#include "WinTestSupport.h"

namespace {

NativeString childPath() { return FileUtils::joinPath(wintest::binDir(), L"halyard_test_child.exe"); }

std::size_t threadCount() {
    std::size_t count = 0;
    // A thread snapshot covers the whole system whatever process id is passed, so the loop filters
    // by owner.
    const UniqueFileHandle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0));
    THREADENTRY32 entry = {};
    entry.dwSize = sizeof(entry);
    for (BOOL more = Thread32First(snapshot.get(), &entry); more;
         more = Thread32Next(snapshot.get(), &entry)) {
        if (entry.th32OwnerProcessID == GetCurrentProcessId()) {
            ++count;
        }
    }
    return count;
}

TEST(RunExecutorWithMsgLoop, ReturnsTheChildsExitCode) {
    // 0xC0000005 has the top bit set and is negative as an int, so it shows that the code crosses
    // the worker thread with its bits intact.
    for (const unsigned code : {3u, 0xC0000005u}) {
        Executor executor(childPath());
        executor.arguments() = {L"exit", std::to_wstring(code)};
        const LogRecorder recorder;

        EXPECT_EQ(static_cast<unsigned>(RunExecutorWithMsgLoop::apply(executor)), code);
        EXPECT_EQ(recorder.messages(LogLevel::TRACE).back(),
                  L"Executor worker thread terminated. Exit code=" + std::to_wstring(code));
    }
}

TEST(RunExecutorWithMsgLoop, ChildThatCannotStartGivesOneAndOneErrorRecord) {
    const Executor executor(FileUtils::joinPath(wintest::binDir(), L"removed.exe"));
    const LogRecorder recorder;

    EXPECT_EQ(RunExecutorWithMsgLoop::apply(executor), 1);
    const std::vector<NativeString> errors = recorder.messages(LogLevel::ERROR);
    ASSERT_EQ(errors.size(), 1u);
    // The worker's failure is logged with its full text, as the caller gets only the number 1.
    // Error 2 is ERROR_FILE_NOT_FOUND.
    EXPECT_NE(errors[0].find(L"CreateProcess("), NativeString::npos) << errors[0];
    EXPECT_NE(errors[0].find(L") failed. System error [2]"), NativeString::npos) << errors[0];
    EXPECT_EQ(recorder.messages(LogLevel::TRACE).back(),
              L"Executor worker thread terminated. Exit code=1");
}

// Someone closes the hidden window (WM_CLOSE destroys a STATIC window), so
// GetMessageW fails while the child still runs. apply must not return
// before the worker, which uses its frame, has ended.
TEST(RunExecutorWithMsgLoop, FailingLoopWaitsForTheWorker) {
    Executor executor(childPath());
    executor.arguments() = {L"sleep", L"700"};
    const DWORD mainThread = GetCurrentThreadId();
    // Counted before the closer thread exists, so that thread must have ended before the second
    // count.
    const std::size_t threadsBefore = threadCount();

    std::atomic<bool> posted{false};
    // Runs on a second thread, since the main thread is busy inside apply. CreateThread takes a
    // plain function and one pointer, so the struct carries what run needs.
    struct Closer {
        DWORD mainThread;
        std::atomic<bool>* posted;
        static DWORD WINAPI run(void* self) {
            auto* closer = static_cast<Closer*>(self);
            // The window appears only once apply is under way, so the search is repeated. 500
            // rounds with a sleep of 10 ms give it about five seconds before it gives up.
            for (int attempt = 0; attempt < 500 && !*closer->posted; ++attempt) {
                for (HWND window = FindWindowExW(HWND_MESSAGE, nullptr, L"Static", nullptr); window;
                     window = FindWindowExW(HWND_MESSAGE, window, L"Static", nullptr)) {
                    DWORD pid = 0;
                    // Other programs can have message-only windows of the same class. Thread and
                    // process must both match before the window is closed.
                    if (GetWindowThreadProcessId(window, &pid) == closer->mainThread &&
                        pid == GetCurrentProcessId()) {
                        // The message is posted because a window can be destroyed only by its own
                        // thread; the loop picks it up and does so.
                        PostMessageW(window, WM_CLOSE, 0, 0);
                        *closer->posted = true;
                    }
                }
                Sleep(10);
            }
            return 0;
        }
    } closer{mainThread, &posted};
    const UniqueHandle closerThread(CreateThread(nullptr, 0, &Closer::run, &closer, 0, nullptr));
    ASSERT_TRUE(closerThread);

    const LogRecorder recorder;
    const auto start = std::chrono::steady_clock::now();
    try {
        RunExecutorWithMsgLoop::apply(executor);
        ADD_FAILURE() << "no exception";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("GetMessage() failed"), std::string::npos) << e.what();
    }
    const auto elapsed = std::chrono::steady_clock::now() - start;
    // closer and posted live in this frame, so the thread has to be finished before the test can
    // leave it.
    WaitForSingleObject(closerThread.get(), INFINITE);

    ASSERT_TRUE(posted);
    // The child sleeps 700 ms and the window is closed early in that time. An apply that did not
    // wait would return far below 600 ms; the gap of 100 ms leaves room for timer tolerance.
    EXPECT_GE(elapsed, std::chrono::milliseconds(600)) << "apply left before the child ended";
    EXPECT_EQ(threadCount(), threadsBefore) << "the worker is still running";
    EXPECT_NE(recorder.messages(LogLevel::TRACE).back().find(L"terminated. Exit code=0"),
              NativeString::npos);
}

} // namespace
