// A launcher library for the end-to-end suite that stands for an
// application ending the process from inside the runtime: its JLI_Launch
// notes whether the process runs in a job, then ends the process with the
// exit code the test asked for.
//   HALYARD_E2E_PROBE         file that receives "pid=<n>" and "injob=0|1" lines
//   HALYARD_E2E_EXIT_CODE     exit code (decimal or 0x hexadecimal, 32 bits);
//                             unset: JLI_Launch returns 0
//   HALYARD_E2E_GRANDCHILD    set: starts the system's cmd.exe suspended, adds
//                             "grandchildinjob=0|1" (is it in a job) and ends it
//   HALYARD_E2E_KILL_PARENT   set: ends the parent process with exit code 77,
//                             then waits 10 s and adds "survived=1"
#include <windows.h>
#include <tlhelp32.h>

#include <cstdio>
#include <cwchar>
#include <string>

#include "OwnedHandle.h"

namespace {

bool readVar(const wchar_t* name, std::wstring& value) {
    wchar_t buffer[1024];
    const DWORD size = GetEnvironmentVariableW(name, buffer, 1024);
    if (size == 0 || size >= 1024) {
        return false;
    }
    value.assign(buffer, size);
    return true;
}

bool isSet(const wchar_t* name) {
    std::wstring ignored;
    return readVar(name, ignored);
}

// mode "wb" starts the probe file, "ab" adds to it.
void writeProbe(const wchar_t* mode, const std::string& text) {
    std::wstring path;
    if (!readVar(L"HALYARD_E2E_PROBE", path)) {
        return;
    }
    FILE* file = _wfopen(path.c_str(), mode);
    if (!file) {
        return;
    }
    std::fputs(text.c_str(), file);
    std::fclose(file);
}

void appendProbe(const char* text) { writeProbe(L"ab", text); }

bool inJob(HANDLE process) {
    BOOL result = FALSE;
    IsProcessInJob(process, nullptr, &result);
    return result != FALSE;
}


// A process this one starts: inside its job, unless the job lets children
// break away.
void probeGrandchild() {
    wchar_t system[MAX_PATH];
    const UINT n = GetSystemDirectoryW(system, MAX_PATH);
    if (n == 0 || n >= MAX_PATH) {
        return;
    }
    std::wstring commandLine = L"\"" + std::wstring(system) + L"\\cmd.exe\" /c exit";
    STARTUPINFOW startup = {};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION info = {};
    if (!CreateProcessW(nullptr, &commandLine[0], nullptr, nullptr, FALSE,
                        CREATE_SUSPENDED | CREATE_NO_WINDOW, nullptr, nullptr, &startup, &info)) {
        appendProbe("grandchild=failed\n");
        return;
    }
    const UniqueHandle process(info.hProcess);
    const UniqueHandle thread(info.hThread);
    appendProbe(inJob(process.get()) ? "grandchildinjob=1\n" : "grandchildinjob=0\n");
    TerminateProcess(process.get(), 0);
    WaitForSingleObject(process.get(), 5000);
}

DWORD parentProcessId() {
    const UniqueFileHandle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
    PROCESSENTRY32W entry = {};
    entry.dwSize = sizeof(entry);
    for (BOOL more = snapshot && Process32FirstW(snapshot.get(), &entry); more;
         more = Process32NextW(snapshot.get(), &entry)) {
        if (entry.th32ProcessID == GetCurrentProcessId()) {
            return entry.th32ParentProcessID;
        }
    }
    return 0;
}

// The parent holds the job's only handle: when it ends, the job should end
// this process before the wait is over.
void killParent() {
    const UniqueHandle parent(OpenProcess(PROCESS_TERMINATE, FALSE, parentProcessId()));
    if (!parent || !TerminateProcess(parent.get(), 77)) {
        appendProbe("killparent=failed\n");
        return;
    }
    Sleep(10000);
    appendProbe("survived=1\n");
}

} // namespace

extern "C" __declspec(dllexport) int
JLI_Launch(int, char**, int, const char**, int, const char**, const char*,
           const char*, const char*, const char*, unsigned char, unsigned char,
           unsigned char, int) {
    writeProbe(L"wb", "pid=" + std::to_string(GetCurrentProcessId()) + "\ninjob=" +
                          (inJob(GetCurrentProcess()) ? "1" : "0") + "\n");
    if (isSet(L"HALYARD_E2E_GRANDCHILD")) {
        probeGrandchild();
    }
    if (isSet(L"HALYARD_E2E_KILL_PARENT")) {
        killParent();
    }
    std::wstring code;
    if (!readVar(L"HALYARD_E2E_EXIT_CODE", code)) {
        return 0;
    }
    ExitProcess(static_cast<UINT>(std::wcstoull(code.c_str(), nullptr, 0)));
}
