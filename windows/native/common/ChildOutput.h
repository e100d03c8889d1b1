#pragma once

#include <windows.h>

#include <atomic>
#include <string>

#include "OwnedHandle.h"

// A pipe that a child process writes its standard output and error to, read
// on a thread of its own so that the child never blocks on it. Keeps the
// first and the last bytes of what arrives (headBytes and tailBytes of it)
// and drops the middle of a longer text.
class ChildOutput {
public:
    static constexpr std::size_t headBytes = 4096;
    static constexpr std::size_t tailBytes = 4096;

    // Creates the pipe and starts the reader; throws OvError<SysError>.
    ChildOutput();
    // Ends the reader (see finish) if that has not happened yet.
    ~ChildOutput();
    ChildOutput(const ChildOutput&) = delete;
    ChildOutput& operator=(const ChildOutput&) = delete;

    // The pipe's inheritable write end, for the child's standard handles.
    HANDLE writeEnd() const { return writer.get(); }

    // Once the child has ended: closes this process's write end, lets the
    // reader take what is left (for a short while only: a grandchild may
    // hold the pipe open) and returns what was kept, with "..." on a line of
    // its own where the middle was dropped.
    std::string finish();

private:
    static DWORD WINAPI readerStart(void* self);
    void read();
    void keep(const char* bytes, std::size_t count);

    UniqueHandle reader;
    UniqueHandle writer;
    UniqueHandle thread;
    // Set by finish(): the reader stops at its next turn.
    std::atomic<bool> stopping{false};
    // Written by the reader only, read by finish() once it has ended.
    std::string head;
    std::string tail;
    bool dropped = false;
};
