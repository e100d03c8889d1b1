#include "ChildOutput.h"

#include <algorithm>

#include "Errors.h"
#include "WinErrorHandling.h"

namespace {

// How long finish() waits for the pipe's end once the child is gone, and
// then between two cancellations of the reader's read.
constexpr DWORD drainMs = 1000;
constexpr DWORD cancelRetryMs = 20;

} // namespace

ChildOutput::ChildOutput() {
    SECURITY_ATTRIBUTES inheritable = {sizeof(inheritable), nullptr, TRUE};
    HANDLE readEnd = nullptr;
    HANDLE writeEnd = nullptr;
    if (!CreatePipe(&readEnd, &writeEnd, &inheritable, 0)) {
        throwLastError("CreatePipe() failed", &CreatePipe, OV_CODE_LOCATION);
    }
    reader.reset(readEnd);
    writer.reset(writeEnd);
    // Only the write end goes to the child.
    if (!SetHandleInformation(reader.get(), HANDLE_FLAG_INHERIT, 0)) {
        throwLastError("SetHandleInformation() failed", &SetHandleInformation,
                       OV_CODE_LOCATION);
    }
    thread.reset(CreateThread(nullptr, 0, &ChildOutput::readerStart, this, 0, nullptr));
    if (!thread) {
        throwLastError("CreateThread() failed", &CreateThread, OV_CODE_LOCATION);
    }
}

ChildOutput::~ChildOutput() {
    if (thread) {
        finish();
    }
}

DWORD WINAPI ChildOutput::readerStart(void* self) {
    static_cast<ChildOutput*>(self)->read();
    return 0;
}

void ChildOutput::read() {
    char buffer[4096];
    DWORD count = 0;
    // Ends at the pipe's end, on a broken pipe, or when finish() cancels it.
    while (!stopping &&
           ReadFile(reader.get(), buffer, sizeof(buffer), &count, nullptr) && count != 0) {
        keep(buffer, count);
    }
}

void ChildOutput::keep(const char* bytes, std::size_t count) {
    const std::size_t toHead = std::min(count, headBytes - head.size());
    head.append(bytes, toHead);
    tail.append(bytes + toHead, count - toHead);
    if (tail.size() > tailBytes) {
        tail.erase(0, tail.size() - tailBytes);
        dropped = true;
    }
}

std::string ChildOutput::finish() {
    writer.reset();
    if (thread) {
        if (WaitForSingleObject(thread.get(), drainMs) == WAIT_TIMEOUT) {
            // Something else still holds the write end: stop reading. A
            // cancellation only ends a read in progress, so it is repeated
            // until the reader has seen the flag.
            stopping = true;
            do {
                CancelSynchronousIo(thread.get());
            } while (WaitForSingleObject(thread.get(), cancelRetryMs) == WAIT_TIMEOUT);
        }
        thread.reset();
    }
    return head + (dropped ? "\n...\n" : "") + tail;
}
