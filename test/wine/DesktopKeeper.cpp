// Keeps the desktop of a Wine session open for as long as the session lasts.
//
// Wine closes a desktop a second after its last user has gone, and the next
// program that needs one starts the desktop process again, handing it its
// own standard error. That process keeps the stream open until the desktop
// closes once more, so a test runner reading a test's output waits for it,
// until the whole run is idle. The test runners start this program once per
// session, with no streams: it starts a copy of itself that stays a user of
// the desktop until the session ends, and returns once that copy is one.
//
//   halyard_desktop_keeper.exe             start the copy (none if one runs);
//                                          exit code 0 once it holds the desktop
//   halyard_desktop_keeper.exe --stay <id> the copy, started by process <id>
#include <windows.h>

#include <cwchar>
#include <string>

#include "OwnedHandle.h"

namespace {

const wchar_t kStayArgument[] = L"--stay ";
// One keeper per session: the copy owns this name while it runs.
const wchar_t kRunningName[] = L"Local\\halyard-desktop-keeper";

std::wstring readyEventName(unsigned long starterId) {
    return L"Local\\halyard-desktop-keeper-ready-" + std::to_wstring(starterId);
}

bool keeperRuns() { return UniqueHandle(OpenMutexW(SYNCHRONIZE, FALSE, kRunningName)).get() != nullptr; }

int stay(unsigned long starterId) {
    const UniqueHandle running(CreateMutexW(nullptr, FALSE, kRunningName));
    if (!running || GetLastError() == ERROR_ALREADY_EXISTS) {
        return 1;
    }
    // A window makes this thread a user of the desktop, and makes the
    // desktop itself if it is not there yet.
    if (!CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr)) {
        return 1;
    }
    const UniqueHandle ready(OpenEventW(EVENT_MODIFY_STATE, FALSE, readyEventName(starterId).c_str()));
    if (ready) {
        SetEvent(ready.get());
    }
    // Until the session ends; the loop answers whatever reaches the window.
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        DispatchMessageW(&message);
    }
    return 0;
}

int startCopy() {
    if (keeperRuns()) {
        return 0;
    }
    const unsigned long starterId = GetCurrentProcessId();
    const UniqueHandle ready(CreateEventW(nullptr, TRUE, FALSE, readyEventName(starterId).c_str()));
    if (!ready) {
        return 1;
    }
    std::wstring self(MAX_PATH, L'\0');
    DWORD length = 0;
    while ((length = GetModuleFileNameW(nullptr, self.data(), static_cast<DWORD>(self.size()))) ==
           self.size()) {
        self.resize(self.size() * 2);
    }
    if (length == 0) {
        return 1;
    }
    self.resize(length);
    std::wstring commandLine = L"\"" + self + L"\" " + kStayArgument + std::to_wstring(starterId);
    STARTUPINFOW startup = {};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION info = {};
    if (!CreateProcessW(self.c_str(), commandLine.data(), nullptr, nullptr, FALSE,
                        DETACHED_PROCESS, nullptr, nullptr, &startup, &info)) {
        return 1;
    }
    const UniqueHandle process(info.hProcess);
    const UniqueHandle thread(info.hThread);

    // Ready, or the copy gave up: fine too if another keeper won the race.
    const HANDLE waitFor[] = {ready.get(), process.get()};
    if (WaitForMultipleObjects(2, waitFor, FALSE, 60000) == WAIT_OBJECT_0) {
        return 0;
    }
    return keeperRuns() ? 0 : 1;
}

} // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR commandLine, int) {
    const std::size_t stayLength = std::wcslen(kStayArgument);
    if (std::wcsncmp(commandLine, kStayArgument, stayLength) == 0) {
        return stay(std::wcstoul(commandLine + stayLength, nullptr, 10));
    }
    return startCopy();
}
