#include "UnreadStandardStreams.h"

#include <windows.h>

namespace {

bool isGiven(HANDLE handle) {
    return handle != nullptr && handle != INVALID_HANDLE_VALUE;
}

} // namespace

bool areStandardStreamsUnread() {
    // Only the handles' presence is asked: a stream someone gave this
    // process (a console, a file, a pipe, the NUL device on purpose) is theirs
    // to read. Asking a handle's type (GetFileType) here made every later
    // start of the runtime under Wine 8 some 70 ms slower.
    if (isGiven(GetStdHandle(STD_OUTPUT_HANDLE)) || isGiven(GetStdHandle(STD_ERROR_HANDLE))) {
        return false;
    }
    return GetConsoleWindow() == nullptr;
}
