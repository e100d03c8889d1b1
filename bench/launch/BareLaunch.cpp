// The baseline of the launch benchmark: a bare program that does only what
// the runtime needs, loading the launcher library and calling JLI_Launch
// with a given argument vector, and nothing of the launcher's own work.
//   halyard_bench_bare.exe <jli.dll> <argv[0]> [<argv[1]> ...]
// Ends with JLI_Launch's result (2 for a usage error, 3 when the library or
// its entry is missing).
#include <windows.h>
#include <shellapi.h>

#include <string>
#include <vector>

namespace {

using JliLaunch = int (*)(int, char**, int, const char**, int, const char**,
                          const char*, const char*, const char*, const char*,
                          unsigned char, unsigned char, unsigned char, int);

std::string toAcp(const wchar_t* text) {
    const int size = WideCharToMultiByte(CP_ACP, 0, text, -1, nullptr, 0, nullptr, nullptr);
    std::string result(static_cast<std::size_t>(size > 0 ? size : 1), '\0');
    WideCharToMultiByte(CP_ACP, 0, text, -1, &result[0], size, nullptr, nullptr);
    result.resize(result.size() - 1);
    return result;
}

} // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, LPWSTR, int) {
    int argc = 0;
    LPWSTR* wargv = CommandLineToArgvW(GetCommandLineW(), &argc);
    if (!wargv || argc < 3) {
        return 2;
    }
    const HMODULE jli = LoadLibraryW(wargv[1]);
    // Through void*: FARPROC's own function type says nothing about the entry.
    const auto launch = jli ? reinterpret_cast<JliLaunch>(reinterpret_cast<void*>(
                                  GetProcAddress(jli, "JLI_Launch")))
                            : nullptr;
    if (!launch) {
        return 3;
    }
    std::vector<std::string> args;
    for (int i = 2; i < argc; ++i) {
        args.push_back(toAcp(wargv[i]));
    }
    LocalFree(wargv);
    std::vector<char*> argv;
    for (std::string& arg : args) {
        argv.push_back(&arg[0]);
    }
    argv.push_back(nullptr);
    return launch(static_cast<int>(args.size()), argv.data(), 0, nullptr, 0, nullptr, "", "",
                  "java", "java", 0, 0, 0, 0);
}
