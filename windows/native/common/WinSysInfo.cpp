/*
 * Answers questions about the running process and its system through Win32 calls, and can run
 * another program to its end. Texts of unknown length are read into a vector that grows until the
 * reply is below its size. Failures mostly leave as exceptions built from the system error, while
 * the lookup with a default, isProcessRunning and runQuietly report through their result. Nothing
 * is cached between calls, but setEnvVariable changes the process environment that later lookups
 * read.
 */
#include "WinSysInfo.h"

#include <windows.h>

#include <vector>

#include "Dll.h"
#include "Executor.h"
#include "OwnedHandle.h"
#include "Paths.h"
#include "WinErrorHandling.h"
#include "WinLocalMemory.h"

namespace {

// errorFlag null: the throwing form.
NativeString getEnvVariableImpl(const NativeString& name, bool* errorFlag) {
    // A failed read: the no-throw form sets the flag, the throwing form
    // throws "GetEnvironmentVariable(<name>) failed<detail>".
    const auto fail = [&name, errorFlag](DWORD error, const char* detail,
                                         const CodeLocation& where) {
        // This branch has to leave by exception, because the assignment after it dereferences
        // errorFlag.
        if (errorFlag == nullptr) {
            throwSysError(error,
                          tstrings::Builder() << "GetEnvironmentVariable(" << name
                                              << ") failed" << detail,
                          &GetEnvironmentVariableW, where);
        }
        *errorFlag = true;
        return NativeString();
    };

    std::vector<wchar_t> buffer(10, L'\0');
    // A reply of 0 comes both for a missing variable and for one set to an empty text, so only the
    // last error tells them apart; a stale code would turn the empty value into a failure.
    SetLastError(ERROR_SUCCESS);
    DWORD reply = GetEnvironmentVariableW(name.c_str(), buffer.data(),
                                          static_cast<DWORD>(buffer.size()));
    DWORD error = GetLastError();
    if (error == ERROR_ENVVAR_NOT_FOUND) {
        return fail(error, ". Variable not set", OV_CODE_LOCATION);
    }

    // A reply of at least the buffer size is the size needed, terminator
    // included. The value may grow between two calls, hence the loop; it is
    // bounded so that a value changing all the time ends in an error.
    for (int attempt = 0; reply >= buffer.size(); ++attempt) {
        if (attempt == 4) {
            error = ERROR_INSUFFICIENT_BUFFER;
        } else {
            buffer.assign(reply, L'\0');
            // GetEnvironmentVariableW sets no last error on success, and the
            // resize may have left one behind: reset it so that a stale code
            // is not taken for a failure of this call.
            SetLastError(ERROR_SUCCESS);
            reply = GetEnvironmentVariableW(name.c_str(), buffer.data(),
                                            static_cast<DWORD>(buffer.size()));
            error = GetLastError();
        }
        if (error != ERROR_SUCCESS) {
            return fail(error, "", OV_CODE_LOCATION);
        }
    }
    if (errorFlag != nullptr) {
        *errorFlag = false;
    }
    return NativeString(buffer.data());
}

} // namespace

namespace SysInfo {
namespace detail {

NativeString getModulePath(void* module) {
    const HMODULE handle = static_cast<HMODULE>(module);
    std::vector<wchar_t> buffer(MAX_PATH, L'\0');
    DWORD reply;
    // A name that does not fit is cut and the reply equals the buffer size, with no hint of the
    // size needed, so the buffer doubles: 260, 520, 1040. A reply of 0 also ends the loop and is
    // handled below it.
    while ((reply = GetModuleFileNameW(handle, buffer.data(),
                                       static_cast<DWORD>(buffer.size()))) >=
           buffer.size()) {
        buffer.resize(buffer.size() * 2, L'\0');
    }
    if (reply == 0) {
        throwLastError("GetModuleFileName failed", &GetModuleFileNameW, OV_CODE_LOCATION);
    }
    return NativeString(buffer.data(), reply);
}

NativeString getSystemDirImpl(SystemDirQuery query, const char* label) {
    std::vector<wchar_t> buffer(MAX_PATH, L'\0');
    for (int attempt = 0; attempt < 2; ++attempt) {
        const UINT reply = query(buffer.data(), static_cast<UINT>(buffer.size()));
        if (reply == 0) {
            throwLastError(tstrings::Builder() << label << " failed", query,
                           OV_CODE_LOCATION);
        }
        // On success the reply leaves out the terminator, so it is below the buffer size.
        // Otherwise it is the size needed: a reply of 300 to 260 units leads to a second query
        // with 301.
        if (reply < buffer.size()) {
            return FileUtils::trimTrailingSeparators(NativeString(buffer.data()));
        }
        buffer.resize(static_cast<std::size_t>(reply) + 1, L'\0');
    }
    throw makeError(tstrings::Builder() << "Unexpected reply from " << label,
                    OV_CODE_LOCATION);
}

} // namespace detail

// Finds the module by an address inside it, so code linked into a DLL gets that DLL and not the
// executable. The reference count stays unchanged, so callers must not pass the handle to
// FreeLibrary.
ModuleHandle getCurrentModuleHandle() {
    HMODULE module = nullptr;
    if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                                GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                            reinterpret_cast<LPCWSTR>(&getCurrentModuleHandle),
                            &module)) {
        throwLastError("GetModuleHandleExW failed", &GetModuleHandleExW, OV_CODE_LOCATION);
    }
    return module;
}

NativeString getCurrentModulePath() {
    return detail::getModulePath(getCurrentModuleHandle());
}

NativeString getProcessModulePath() {
    // A null module stands for the executable that started the process.
    return FileUtils::toAbsolutePath(detail::getModulePath(nullptr));
}

NativeString getEnvVariable(const NativeString& name) {
    return getEnvVariableImpl(name, nullptr);
}

// The default replaces a variable that is unset or cannot be read; one that is set but empty still
// yields the empty text.
NativeString getEnvVariable(const NativeString& name,
                            const NativeString& defaultValue) {
    bool errorFlag = false;
    const NativeString value = getEnvVariableImpl(name, &errorFlag);
    return errorFlag ? defaultValue : value;
}

void setEnvVariable(const NativeString& name, const NativeString& value) {
    if (!SetEnvironmentVariableW(name.c_str(), value.c_str())) {
        throwLastError(tstrings::Builder() << "SetEnvironmentVariable(" << name << ", "
                                           << value << ") failed",
                       &SetEnvironmentVariableW, OV_CODE_LOCATION);
    }
}

NativeString getSystemDir() {
    return detail::getSystemDirImpl(&GetSystemDirectoryW, "GetSystemDirectory");
}

bool detail::commandLineHasArguments(const wchar_t* commandLine) {
    const wchar_t* at = commandLine;
    if (*at == L'"') {
        // A quoted program name ends at the next quote, whatever follows it.
        for (++at; *at != L'\0';) {
            // The step past the character comes before the break, so the scan goes on behind the
            // closing quote. For "C:\a b\x.exe" -v it then skips the blank and stops at the dash,
            // giving true; without a closing quote it reaches the end and gives false.
            if (*at++ == L'"') {
                break;
            }
        }
    } else {
        while (*at != L'\0' && *at != L' ' && *at != L'\t') {
            ++at;
        }
    }
    while (*at == L' ' || *at == L'\t') {
        ++at;
    }
    return *at != L'\0';
}

NativeStringArray getCommandArgs() {
    const wchar_t* commandLine = GetCommandLineW();
    // With shell32 among the executable's imports a start under Wine takes
    // about 30 ms longer, so it is loaded here, and only for a command line
    // that has something to split (a start from a shortcut has not).
    if (!detail::commandLineHasArguments(commandLine)) {
        return {};
    }
    using SplitFunction = LPWSTR*(WINAPI*)(LPCWSTR, int*);
    const Dll shell32(L"shell32.dll", Dll::InSystemDir);
    const SplitFunction split = DllFunction<SplitFunction>(shell32, std::string("CommandLineToArgvW"));
    int count = 0;
    LPWSTR* raw = split(commandLine, &count);
    if (raw == nullptr) {
        throwLastError("CommandLineToArgvW failed", reinterpret_cast<const void*>(split),
                       OV_CODE_LOCATION);
    }
    // The pointers and the texts share one block, which is freed when argv goes out of scope, so
    // the result needs its own copies.
    const LocalMemory<LPWSTR> argv(raw);
    NativeStringArray args;
    // Entry 0 is the program name.
    for (int i = 1; i < count; ++i) {
        args.emplace_back(argv.get()[i]);
    }
    return args;
}

NativeString getUserCacheDir() {
    return getEnvVariable(L"LOCALAPPDATA", NativeString());
}

unsigned long getProcessId() {
    return GetCurrentProcessId();
}

// An id that belongs to no process makes OpenProcess fail with another error than access denied,
// which gives false. Windows reuses ids, so true may refer to a later process with the same id.
bool isProcessRunning(unsigned long id) {
    const UniqueHandle process(OpenProcess(SYNCHRONIZE, FALSE, id));
    if (!process) {
        // Denied: it runs, under another user.
        return GetLastError() == ERROR_ACCESS_DENIED;
    }
    // A process handle becomes signalled when the process ends, so a wait of zero length that
    // times out means it still runs.
    return WaitForSingleObject(process.get(), 0) == WAIT_TIMEOUT;
}

// Blocks without a time limit until the program ends and returns its exit code, or -1 if it could
// not be started or waited for. An exit code of 0xFFFFFFFF also becomes -1, so the two cases look
// alike.
int runQuietly(const NativeString& program, const NativeStringArray& args) {
    // The TRUE makes the NUL handles inheritable; without it the child could not use them as its
    // standard streams.
    SECURITY_ATTRIBUTES inheritable = {sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    const UniqueFileHandle input(CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                             &inheritable, OPEN_EXISTING, 0, nullptr));
    const UniqueFileHandle output(CreateFileW(L"NUL", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                              &inheritable, OPEN_EXISTING, 0, nullptr));
    if (!input || !output) {
        return -1;
    }
    Executor executor(program);
    executor.arguments() = args;
    const NativeString commandLine = executor.buildCommandLine();
    // CreateProcessW may write into the command line.
    std::vector<wchar_t> buffer(commandLine.begin(), commandLine.end());
    // The range copied from the string carries no terminator, and CreateProcessW needs one.
    buffer.push_back(L'\0');

    STARTUPINFOW startup = {};
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = input.get();
    startup.hStdOutput = output.get();
    startup.hStdError = output.get();
    PROCESS_INFORMATION info = {};
    // Handle inheritance must be on for the standard handles to reach the child, and it passes on
    // every other inheritable handle of this process too. The null environment lets the child
    // inherit the current one, including changes made by setEnvVariable.
    if (!CreateProcessW(program.c_str(), buffer.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW,
                        nullptr, nullptr, &startup, &info)) {
        return -1;
    }
    // Both handles belong to the caller after a successful start; owning them here closes them on
    // each return below.
    const UniqueHandle process(info.hProcess);
    const UniqueHandle thread(info.hThread);
    DWORD code = 0;
    if (WaitForSingleObject(process.get(), INFINITE) != WAIT_OBJECT_0 ||
        !GetExitCodeProcess(process.get(), &code)) {
        return -1;
    }
    return static_cast<int>(code);
}

} // namespace SysInfo
