// The builder process on Windows: no console (DETACHED_PROCESS), the idle
// priority class (inherited by the runtime it starts), out of the
// launcher's job and inheriting no handle, so that neither the job's end
// nor a reader of the launcher's output waits for it.
#include "ArchiveBuilderProcess.h"

#include <windows.h>

#include <cwctype>
#include <vector>

#include "Executor.h"
#include "OwnedHandle.h"

namespace {

// Owner of the block of GetEnvironmentStringsW.
class EnvironmentStrings {
public:
    EnvironmentStrings() : block(GetEnvironmentStringsW()) {}
    EnvironmentStrings(const EnvironmentStrings&) = delete;
    EnvironmentStrings& operator=(const EnvironmentStrings&) = delete;
    ~EnvironmentStrings() {
        if (block) {
            FreeEnvironmentStringsW(block);
        }
    }
    const wchar_t* get() const { return block; }

private:
    wchar_t* block;
};

bool startsWithName(const NativeString& entry, const NativeString& name) {
    if (entry.size() <= name.size() || entry[name.size()] != L'=') {
        return false;
    }
    for (std::size_t i = 0; i < name.size(); ++i) {
        if (std::towupper(entry[i]) != std::towupper(name[i])) {
            return false;
        }
    }
    return true;
}

// This process's environment without the variable, then variable=value.
std::vector<wchar_t> environmentWith(const NativeString& variable, const NativeString& value) {
    std::vector<wchar_t> block;
    const EnvironmentStrings current;
    for (const wchar_t* entry = current.get(); entry && *entry; entry += wcslen(entry) + 1) {
        const NativeString text(entry);
        if (!startsWithName(text, variable)) {
            block.insert(block.end(), text.begin(), text.end());
            block.push_back(L'\0');
        }
    }
    const NativeString added = variable + L"=" + value;
    block.insert(block.end(), added.begin(), added.end());
    block.push_back(L'\0');
    block.push_back(L'\0');
    return block;
}

unsigned long long creationTime(HANDLE process) {
    FILETIME created{};
    FILETIME exited{};
    FILETIME kernel{};
    FILETIME user{};
    if (!GetProcessTimes(process, &created, &exited, &kernel, &user)) {
        return 0;
    }
    return (static_cast<unsigned long long>(created.dwHighDateTime) << 32) |
           created.dwLowDateTime;
}

bool parseNumber(const NativeString& text, unsigned long long& value) {
    if (text.empty() || text.size() > 20) {
        return false;
    }
    value = 0;
    for (const wchar_t c : text) {
        if (c < L'0' || c > L'9') {
            return false;
        }
        value = value * 10 + static_cast<unsigned long long>(c - L'0');
    }
    return true;
}

} // namespace

namespace ArchiveBuilderProcess {

NativeString starterToken() {
    return (tstrings::Builder() << GetCurrentProcessId() << L":"
                                << creationTime(GetCurrentProcess()))
        .str();
}

bool start(const NativeString& program, const NativeString& variable,
           const NativeString& value) {
    try {
        std::vector<wchar_t> environment = environmentWith(variable, value);
        const NativeString commandLine = Executor(program).buildCommandLine();
        std::vector<wchar_t> buffer(commandLine.begin(), commandLine.end());
        buffer.push_back(L'\0');

        STARTUPINFOW startup = {};
        startup.cb = sizeof(startup);
        startup.dwFlags = STARTF_USESHOWWINDOW;
        startup.wShowWindow = SW_HIDE;
        const DWORD flags = DETACHED_PROCESS | CREATE_NEW_PROCESS_GROUP | IDLE_PRIORITY_CLASS |
                            CREATE_UNICODE_ENVIRONMENT;
        PROCESS_INFORMATION info = {};
        // A job that allows no breakaway (not the launcher's own) refuses
        // the flag: the builder then runs inside it.
        bool started = CreateProcessW(program.c_str(), buffer.data(), nullptr, nullptr, FALSE,
                                      flags | CREATE_BREAKAWAY_FROM_JOB, environment.data(),
                                      nullptr, &startup, &info) != FALSE;
        if (!started) {
            started = CreateProcessW(program.c_str(), buffer.data(), nullptr, nullptr, FALSE,
                                     flags, environment.data(), nullptr, &startup, &info) != FALSE;
        }
        if (!started) {
            return false;
        }
        const UniqueHandle process(info.hProcess);
        const UniqueHandle thread(info.hThread);
        return true;
    } catch (...) {
        return false;
    }
}

std::optional<NativeString> takeVariable(const NativeString& variable) {
    const DWORD size = GetEnvironmentVariableW(variable.c_str(), nullptr, 0);
    if (size == 0) {
        return std::nullopt;
    }
    std::vector<wchar_t> value(size, L'\0');
    const DWORD length = GetEnvironmentVariableW(variable.c_str(), value.data(), size);
    SetEnvironmentVariableW(variable.c_str(), nullptr);
    if (length == 0 || length >= size) {
        return NativeString();
    }
    return NativeString(value.data(), length);
}

void enterBackground() {
    // The priority class came with the process; background mode lowers
    // its I/O and memory priority too where the system has it.
    SetPriorityClass(GetCurrentProcess(), PROCESS_MODE_BACKGROUND_BEGIN);
}

bool waitForStarter(const NativeString& token) {
    const std::size_t colon = token.find(L':');
    unsigned long long pid = 0;
    unsigned long long created = 0;
    if (colon == NativeString::npos || !parseNumber(token.substr(0, colon), pid) ||
        !parseNumber(token.substr(colon + 1), created) || pid > 0xFFFFFFFFULL) {
        return false;
    }
    const UniqueHandle process(OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION,
                                           FALSE, static_cast<DWORD>(pid)));
    // Gone, or another process that got its id since.
    if (!process || creationTime(process.get()) != created) {
        return true;
    }
    WaitForSingleObject(process.get(), INFINITE);
    return true;
}

} // namespace ArchiveBuilderProcess
