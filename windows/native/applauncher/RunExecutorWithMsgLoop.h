#pragma once

#include <windows.h>

#include <atomic>

#include "OwnedHandle.h"

class Executor;

// Runs an Executor's child on a worker thread while the calling thread pumps
// the messages of a hidden message-only window; the worker ends the loop
// with WM_QUIT once the child has ended.
class RunExecutorWithMsgLoop {
public:
    // The child's exit code, or 1 when running the child failed on the
    // worker (reported there). Throws when the calling thread's part fails
    // (window, thread, message loop), but only after the worker has ended.
    static int apply(const Executor& executor);

    // Creates the message-only window; throws OvError<SysError>.
    explicit RunExecutorWithMsgLoop(const Executor& executor);
    RunExecutorWithMsgLoop(const RunExecutorWithMsgLoop&) = delete;
    RunExecutorWithMsgLoop& operator=(const RunExecutorWithMsgLoop&) = delete;

    // The worker thread's body.
    void run();

private:
    void pumpMessages();

    const Executor& executor;
    int exitCode;
    // Destroyed with the object, on the thread that created it.
    UniqueWindow window;
    // Set once the calling thread has given up its loop: the worker's
    // WM_QUIT then has no reader left to wake.
    std::atomic<bool> loopAbandoned{false};
};
