#include "RunExecutorWithMsgLoop.h"

#include <cstdlib>
#include <stdexcept>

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
    try {
        throw makeError(SysError("WaitForSingleObject() failed",
                                 reinterpret_cast<const void*>(&WaitForSingleObject),
                                 error, "System error"),
                        OV_CODE_LOCATION);
    } catch (const std::runtime_error& e) {
        reportException(OV_CODE_LOCATION, e);
    } catch (...) {
        reportUnknownException(OV_CODE_LOCATION);
    }
    std::exit(1);
}

} // namespace

RunExecutorWithMsgLoop::RunExecutorWithMsgLoop(const Executor& executor)
    : executor(executor), exitCode(1), window(nullptr) {
    // "STATIC" is a system class: no registration needed.
    window = CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE,
                             nullptr, GetModuleHandleW(nullptr), nullptr);
    if (!window) {
        const DWORD error = GetLastError();
        throw makeError(SysError("CreateWindowEx() failed",
                                 reinterpret_cast<const void*>(&CreateWindowExW),
                                 error, "System error"),
                        OV_CODE_LOCATION);
    }
}

int RunExecutorWithMsgLoop::apply(const Executor& executor) {
    RunExecutorWithMsgLoop self(executor);

    const HANDLE thread = CreateThread(nullptr, 0, &workerStart, &self, 0, nullptr);
    if (!thread) {
        const DWORD error = GetLastError();
        throw makeError(SysError("CreateThread() failed",
                                 reinterpret_cast<const void*>(&CreateThread),
                                 error, "System error"),
                        OV_CODE_LOCATION);
    }
    const OwnedHandle worker(thread);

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
        const BOOL result = GetMessageW(&message, window, 0, 0);
        if (result == 0) {
            return;
        }
        if (result == -1) {
            const DWORD error = GetLastError();
            throw makeError(SysError("GetMessage() failed",
                                     reinterpret_cast<const void*>(&GetMessageW),
                                     error, "System error"),
                            OV_CODE_LOCATION);
        }
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
}

void RunExecutorWithMsgLoop::run() {
    try {
        exitCode = executor.execAndWaitForExit();
    } catch (const std::runtime_error& e) {
        reportException(OV_CODE_LOCATION, e);
    } catch (...) {
        reportUnknownException(OV_CODE_LOCATION);
    }

    try {
        if (!PostMessageW(window, WM_QUIT, 0, 0)) {
            const DWORD error = GetLastError();
            throw makeError(SysError("PostMessage(WM_QUIT) failed",
                                     reinterpret_cast<const void*>(&PostMessageW),
                                     error, "System error"),
                            OV_CODE_LOCATION);
        }
    } catch (const std::runtime_error& e) {
        reportException(OV_CODE_LOCATION, e);
        // Without WM_QUIT the calling thread would wait in its loop forever.
        if (!loopAbandoned) {
            std::exit(1);
        }
    } catch (...) {
        reportUnknownException(OV_CODE_LOCATION);
        if (!loopAbandoned) {
            std::exit(1);
        }
    }
}
