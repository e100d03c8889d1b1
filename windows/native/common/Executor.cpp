#include "Executor.h"

#include <vector>

#include "Errors.h"
#include "Logging.h"
#include "WinErrorHandling.h"

namespace {

bool hasBlank(const NativeString& arg) {
    return arg.find_first_of(L" \t") != NativeString::npos;
}

// Wraps arg in quotes with the escapes CommandLineToArgvW undoes: a quote
// inside becomes \" and the backslashes right before a quote (the closing
// one included) are doubled.
NativeString escapeArg(const NativeString& arg) {
    NativeString quoted(1, L'"');
    std::size_t backslashes = 0;
    for (const wchar_t c : arg) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        if (c == L'"') {
            quoted.append(2 * backslashes + 1, L'\\');
        } else {
            quoted.append(backslashes, L'\\');
        }
        quoted += c;
        backslashes = 0;
    }
    quoted.append(2 * backslashes, L'\\');
    quoted += L'"';
    return quoted;
}

// Plain text without blanks stays as it is, text with blanks is put in
// quotes. Everything else (empty text, quotes inside, a trailing backslash
// before the closing quote) would reach the child changed or not at all,
// so it is escaped.
NativeString quoteArg(const NativeString& arg) {
    if (!arg.empty() && arg.find(L'"') == NativeString::npos) {
        if (!hasBlank(arg)) {
            return arg;
        }
        if (arg.back() != L'\\') {
            return L'"' + arg + L'"';
        }
    }
    return escapeArg(arg);
}

// message: a tstrings::Builder or UTF-8 text.
template <class Message>
[[noreturn]] void throwSysError(const Message& message, const void* failedFunction,
                                DWORD error, const CodeLocation& where) {
    throw makeError(SysError(message, failedFunction, error, "System error"), where);
}

// A child that was created but will never be resumed would stay behind
// suspended; end it before its handles go.
void terminateUnstarted(HANDLE process) {
    if (TerminateProcess(process, 1)) {
        WaitForSingleObject(process, 5000);
    }
}

} // namespace

NativeString Executor::buildCommandLine() const {
    NativeString commandLine = quoteArg(executablePath);
    for (const NativeString& arg : args) {
        commandLine += L' ';
        commandLine += quoteArg(arg);
    }
    return commandLine;
}

OwnedHandle Executor::startProcess(OwnedHandle* threadOut) const {
    const NativeString commandLine = buildCommandLine();
    // CreateProcessW may write into the command line.
    std::vector<wchar_t> buffer(commandLine.begin(), commandLine.end());
    buffer.push_back(L'\0');

    STARTUPINFOW startup = {};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION info = {};
    DWORD flags = 0;
    if (suspended) {
        flags |= CREATE_SUSPENDED;
    }
    if (!visible) {
        startup.dwFlags |= STARTF_USESHOWWINDOW;
        startup.wShowWindow = SW_HIDE;
        flags |= CREATE_NO_WINDOW;
    }

    tstrings::Builder description;
    description << L"CreateProcess";
    if (suspended) {
        description << L"[suspended]";
    }
    if (visible) {
        description << L"[visible]";
    }
    if (inheritHandles) {
        description << L"[inherit]";
    }
    description << L"(" << executablePath << L", " << commandLine << L")";

    if (!CreateProcessW(executablePath.c_str(), buffer.data(), nullptr, nullptr,
                        inheritHandles ? TRUE : FALSE, flags, nullptr, nullptr,
                        &startup, &info)) {
        const DWORD error = GetLastError();
        throwSysError(tstrings::Builder() << description.str() << L" failed",
                      reinterpret_cast<const void*>(&CreateProcessW), error,
                      OV_CODE_LOCATION);
    }
    OwnedHandle process(info.hProcess);
    OwnedHandle thread(info.hThread);

    description << L" succeeded; PID=" << info.dwProcessId;
    LOG_TRACE(description.str());

    if (jobHandle) {
        LOG_TRACE(L"AssignProcessToJobObject(PID=" << info.dwProcessId << L")");
        if (!AssignProcessToJobObject(jobHandle, process.get())) {
            const DWORD error = GetLastError();
            terminateUnstarted(process.get());
            throwSysError("AssignProcessToJobObject() failed",
                          reinterpret_cast<const void*>(&AssignProcessToJobObject),
                          error, OV_CODE_LOCATION);
        }
    }

    if (threadOut) {
        *threadOut = std::move(thread);
    }
    return process;
}

int Executor::execAndWaitForExit() const {
    OwnedHandle thread;
    OwnedHandle process = startProcess(&thread);

    if (suspended) {
        LOG_TRACE(L"ResumeThread()");
        if (ResumeThread(thread.get()) == static_cast<DWORD>(-1)) {
            const DWORD error = GetLastError();
            terminateUnstarted(process.get());
            throwSysError("ResumeThread() failed",
                          reinterpret_cast<const void*>(&ResumeThread), error,
                          OV_CODE_LOCATION);
        }
    }

    if (WaitForSingleObject(process.get(), INFINITE) == WAIT_FAILED) {
        const DWORD error = GetLastError();
        throwSysError("WaitForSingleObject() failed",
                      reinterpret_cast<const void*>(&WaitForSingleObject), error,
                      OV_CODE_LOCATION);
    }

    DWORD exitCode = 0;
    if (!GetExitCodeProcess(process.get(), &exitCode)) {
        const DWORD error = GetLastError();
        throwSysError("GetExitCodeProcess() failed",
                      reinterpret_cast<const void*>(&GetExitCodeProcess), error,
                      OV_CODE_LOCATION);
    }

    const DWORD pid = GetProcessId(process.get());
    if (pid == 0) {
        const DWORD error = GetLastError();
        throwSysError("GetProcessId() failed.",
                      reinterpret_cast<const void*>(&GetProcessId), error,
                      OV_CODE_LOCATION);
    }

    LOG_TRACE(L"Process with PID=" << pid << L" terminated. Exit code=" << exitCode);

    process.reset();
    thread.reset();
    // The same 32 bits: an exception status of the child stays intact.
    return static_cast<int>(exitCode);
}
