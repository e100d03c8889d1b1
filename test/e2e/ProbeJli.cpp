// A launcher library for the end-to-end suite that stands for an
// application ending the process from inside the runtime: its JLI_Launch
// notes whether the process runs in a job, then ends the process with the
// exit code the test asked for.
//   HALYARD_E2E_PROBE      file that receives "pid=<n>" and "injob=0|1" lines
//   HALYARD_E2E_EXIT_CODE  exit code (decimal or 0x hexadecimal, 32 bits);
//                          unset: JLI_Launch returns 0
#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <string>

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

void writeProbe() {
    std::wstring path;
    if (!readVar(L"HALYARD_E2E_PROBE", path)) {
        return;
    }
    BOOL inJob = FALSE;
    IsProcessInJob(GetCurrentProcess(), nullptr, &inJob);
    FILE* file = _wfopen(path.c_str(), L"wb");
    if (!file) {
        return;
    }
    std::fprintf(file, "pid=%lu\ninjob=%d\n", GetCurrentProcessId(), inJob ? 1 : 0);
    std::fclose(file);
}

} // namespace

extern "C" __declspec(dllexport) int
JLI_Launch(int, char**, int, const char**, int, const char**, const char*,
           const char*, const char*, const char*, unsigned char, unsigned char,
           unsigned char, int) {
    writeProbe();
    std::wstring code;
    if (!readVar(L"HALYARD_E2E_EXIT_CODE", code)) {
        return 0;
    }
    ExitProcess(static_cast<UINT>(std::wcstoull(code.c_str(), nullptr, 0)));
}
