// Child program of the executor tests. Its arguments are read in order:
//   sleep <ms>       pause
//   exit <code>      end with the code (decimal or 0x hexadecimal, 32 bits)
//   report-job       end with 1 when the process is in a job, 0 otherwise
//   report-startup   end with 0x10000 when STARTF_USESHOWWINDOW was given,
//                    plus the show-window value
// Without an exit argument it ends with 0.
#include <windows.h>

#include <cwchar>

int wmain(int argc, wchar_t** argv) {
    for (int i = 1; i < argc; ++i) {
        const wchar_t* command = argv[i];
        const wchar_t* value = i + 1 < argc ? argv[i + 1] : L"0";
        if (std::wcscmp(command, L"sleep") == 0) {
            Sleep(static_cast<DWORD>(std::wcstoul(value, nullptr, 0)));
            ++i;
        } else if (std::wcscmp(command, L"exit") == 0) {
            ExitProcess(static_cast<UINT>(std::wcstoull(value, nullptr, 0)));
        } else if (std::wcscmp(command, L"report-job") == 0) {
            BOOL inJob = FALSE;
            IsProcessInJob(GetCurrentProcess(), nullptr, &inJob);
            return inJob ? 1 : 0;
        } else if (std::wcscmp(command, L"report-startup") == 0) {
            STARTUPINFOW startup = {};
            startup.cb = sizeof(startup);
            GetStartupInfoW(&startup);
            return ((startup.dwFlags & STARTF_USESHOWWINDOW) ? 0x10000 : 0) |
                   startup.wShowWindow;
        }
    }
    return 0;
}
