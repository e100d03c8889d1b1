#include "RunExecutorWithMsgLoop.h"

#include <cstdlib>

#include "Errors.h"
#include "Executor.h"
#include "Logging.h"
#include "OwnedHandle.h"
#include "WinErrorHandling.h"

namespace {

DWORD WINAPI workerStart(void* parameter) {
    static_cast<RunExecutorWithMsgLoop*>(parameter)->run();
    return 0;
}

// The worker uses the object on the caller's stack until it ends, so the
// caller must not leave before. A wait that fails cannot tell when that is:
// ending the process is the only safe way out then.
void waitForWorker(HANDLE worker) {
    if (WaitForSingleObject(worker, INFINITE) != WAIT_FAILED) {
        return;
    }
    const DWORD error = GetLastError();
    guardBoundary(OV_CODE_LOCATION, [error] {
        throwSysError(error, "WaitForSingleObject() failed", &WaitForSingleObject,
                      OV_CODE_LOCATION);
    });
    std::exit(1);
}

} // namespace

RunExecutorWithMsgLoop::RunExecutorWithMsgLoop(const Executor& executor)
    : executor(executor),
      exitCode(1),
      // "STATIC" is a system class: no registration needed.
      window(CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                             GetModuleHandleW(nullptr), nullptr)) {
    if (!window) {
        throwLastError("CreateWindowEx() failed", &CreateWindowExW, OV_CODE_LOCATION);
    }
}

int RunExecutorWithMsgLoop::apply(const Executor& executor) {
    RunExecutorWithMsgLoop self(executor);

    const UniqueHandle worker(CreateThread(nullptr, 0, &workerStart, &self, 0, nullptr));
    if (!worker) {
        throwLastError("CreateThread() failed", &CreateThread, OV_CODE_LOCATION);
    }

    try {
        self.pumpMessages();
    } catch (...) {
        self.loopAbandoned = true;
        waitForWorker(worker.get());
        throw;
    }
    waitForWorker(worker.get());

    LOG_TRACE(L"Executor worker thread terminated. Exit code="
              << static_cast<unsigned>(self.exitCode));
    return self.exitCode;
}

void RunExecutorWithMsgLoop::pumpMessages() {
    MSG message;
    for (;;) {
        // Only the messages of the hidden window, WM_QUIT among them.
        const BOOL result = GetMessageW(&message, window.get(), 0, 0);
        if (result == 0) {
            return;
        }
        if (result == -1) {
            throwLastError("GetMessage() failed", &GetMessageW, OV_CODE_LOCATION);
        }
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
}

void RunExecutorWithMsgLoop::run() {
    exitCode = guardBoundary(OV_CODE_LOCATION, 1,
                             [this] { return executor.execAndWaitForExit(); });

    const bool posted = guardBoundary(OV_CODE_LOCATION, false, [this] {
        if (!PostMessageW(window.get(), WM_QUIT, 0, 0)) {
            throwLastError("PostMessage(WM_QUIT) failed", &PostMessageW, OV_CODE_LOCATION);
        }
        return true;
    });
    // Without WM_QUIT the calling thread would wait in its loop forever.
    if (!posted && !loopAbandoned) {
        std::exit(1);
    }
}
