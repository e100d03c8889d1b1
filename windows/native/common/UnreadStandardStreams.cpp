#include "UnreadStandardStreams.h"

#include <windows.h>

namespace {

bool isReadableStream(HANDLE handle) {
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE) {
        return false;
    }
    switch (GetFileType(handle)) {
    case FILE_TYPE_DISK:
    case FILE_TYPE_PIPE:
        return true;
    case FILE_TYPE_CHAR: {
        // A console, or a device such as NUL that takes the text and drops it.
        DWORD mode = 0;
        return GetConsoleMode(handle, &mode) != FALSE;
    }
    default:
        return false;
    }
}

} // namespace

bool areStandardStreamsUnread() {
    return GetConsoleWindow() == nullptr && !isReadableStream(GetStdHandle(STD_OUTPUT_HANDLE)) &&
           !isReadableStream(GetStdHandle(STD_ERROR_HANDLE));
}
