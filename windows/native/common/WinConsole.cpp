#include "WinConsole.h"

#include <windows.h>

Console::Console() {
    if (!AttachConsole(ATTACH_PARENT_PROCESS) && !AllocConsole()) {
        return;
    }
    stdoutChannel = std::make_unique<Channel>(stdout);
    stderrChannel = std::make_unique<Channel>(stderr);
}

Console::Channel::Channel(std::FILE* target) {
    std::FILE* stream = nullptr;
    freopen_s(&stream, "CONOUT$", "w", target);
    reopened.reset(stream);
}
