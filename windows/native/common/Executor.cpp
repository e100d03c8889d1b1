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

// A child that was created but will never be resumed would stay behind
// suspended; end it before its handles go.
void terminateUnstarted(HANDLE process) {
    if (TerminateProcess(process, 1)) {
        WaitForSingleObject(process, 5000);
    }
}

// Armed right after CreateProcessW and dismissed once the child runs in its
// job: any failure in between (the job assignment, the resumption, even a
// trace statement) ends the child instead of leaving it suspended or outside
// the job.
class UnstartedChild {
public:
    explicit UnstartedChild(HANDLE process) : process(process) {}
    UnstartedChild(const UnstartedChild&) = delete;
    UnstartedChild& operator=(const UnstartedChild&) = delete;
    ~UnstartedChild() {
        if (process) {
            terminateUnstarted(process);
        }
    }

    void dismiss() { process = nullptr; }

private:
    HANDLE process;
};

} // namespace

NativeString Executor::buildCommandLine() const {
    NativeString commandLine = quoteArg(executablePath);
    for (const NativeString& arg : args) {
        commandLine += L' ';
        commandLine += quoteArg(arg);
    }
    return commandLine;
}

UniqueHandle Executor::startProcess() const {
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
    if (outputHandle) {
        startup.dwFlags |= STARTF_USESTDHANDLES;
        startup.hStdOutput = outputHandle;
        startup.hStdError = outputHandle;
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
    if (outputHandle) {
        description << L"[output]";
    }
    description << L"(" << executablePath << L", " << commandLine << L")";

    if (!CreateProcessW(executablePath.c_str(), buffer.data(), nullptr, nullptr,
                        inheritHandles ? TRUE : FALSE, flags, nullptr, nullptr,
                        &startup, &info)) {
        throwLastError(tstrings::Builder() << description.str() << L" failed",
                       &CreateProcessW, OV_CODE_LOCATION);
    }
    UniqueHandle process(info.hProcess);
    const UniqueHandle thread(info.hThread);
    UnstartedChild unstarted(process.get());

    description << L" succeeded; PID=" << info.dwProcessId;
    LOG_TRACE(description.str());

    if (jobHandle) {
        LOG_TRACE(L"AssignProcessToJobObject(PID=" << info.dwProcessId << L")");
        if (!AssignProcessToJobObject(jobHandle, process.get())) {
            throwLastError("AssignProcessToJobObject() failed", &AssignProcessToJobObject,
                           OV_CODE_LOCATION);
        }
    }

    if (suspended) {
        LOG_TRACE(L"ResumeThread()");
        if (ResumeThread(thread.get()) == static_cast<DWORD>(-1)) {
            throwLastError("ResumeThread() failed", &ResumeThread, OV_CODE_LOCATION);
        }
    }
    unstarted.dismiss();
    return process;
}

int Executor::execAndWaitForExit() const {
    UniqueHandle process = startProcess();

    if (WaitForSingleObject(process.get(), INFINITE) == WAIT_FAILED) {
        throwLastError("WaitForSingleObject() failed", &WaitForSingleObject,
                       OV_CODE_LOCATION);
    }

    DWORD exitCode = 0;
    if (!GetExitCodeProcess(process.get(), &exitCode)) {
        throwLastError("GetExitCodeProcess() failed", &GetExitCodeProcess,
                       OV_CODE_LOCATION);
    }

    const DWORD pid = GetProcessId(process.get());
    if (pid == 0) {
        throwLastError("GetProcessId() failed.", &GetProcessId, OV_CODE_LOCATION);
    }

    LOG_TRACE(L"Process with PID=" << pid << L" terminated. Exit code=" << exitCode);

    process.reset();
    // The same 32 bits: an exception status of the child stays intact.
    return static_cast<int>(exitCode);
}
