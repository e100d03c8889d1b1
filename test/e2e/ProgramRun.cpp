#include "ProgramRun.h"

#include <tlhelp32.h>

#include <algorithm>
#include <cwctype>
#include <map>
#include <set>
#include <stdexcept>

#include <gtest/gtest.h>

#include "AppImage.h"
#include "OwnedHandle.h"

namespace e2e {

namespace {

struct CaseInsensitiveLess {
    bool operator()(const std::wstring& a, const std::wstring& b) const {
        return std::lexicographical_compare(
            a.begin(), a.end(), b.begin(), b.end(), [](wchar_t x, wchar_t y) {
                return std::towupper(x) < std::towupper(y);
            });
    }
};

// This process's environment with the changes applied, as a sorted block.
std::vector<wchar_t> environmentBlock(const RunOptions& options) {
    std::map<std::wstring, std::wstring, CaseInsensitiveLess> vars;
    std::vector<std::wstring> hidden;  // "=C:=C:\..." entries stay first
    const LPWCH strings = GetEnvironmentStringsW();
    for (const wchar_t* entry = strings; *entry; entry += wcslen(entry) + 1) {
        const std::wstring text(entry);
        const std::size_t eq = text.find(L'=', 1);
        if (text[0] == L'=' || eq == std::wstring::npos) {
            hidden.push_back(text);
            continue;
        }
        vars[text.substr(0, eq)] = text.substr(eq + 1);
    }
    FreeEnvironmentStringsW(strings);

    for (const auto& [name, value] : options.env) {
        vars.erase(name);
        if (value) {
            vars[name] = *value;
        }
    }

    std::vector<wchar_t> block;
    auto add = [&block](const std::wstring& entry) {
        block.insert(block.end(), entry.begin(), entry.end());
        block.push_back(L'\0');
    };
    for (const std::wstring& entry : hidden) {
        add(entry);
    }
    for (const auto& [name, value] : vars) {
        add(name + L"=" + value);
    }
    block.push_back(L'\0');
    return block;
}

HANDLE inheritableFile(const std::filesystem::path& path) {
    SECURITY_ATTRIBUTES security = {sizeof(security), nullptr, TRUE};
    return CreateFileW(path.c_str(), GENERIC_WRITE,
                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                       &security, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
}

// The process and everything it started, as far as the system still knows.
std::set<DWORD> processTree(DWORD root) {
    std::set<DWORD> tree{root};
    const UniqueFileHandle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
    if (!snapshot) {
        return tree;
    }
    std::vector<std::pair<DWORD, DWORD>> links;
    PROCESSENTRY32W entry = {};
    entry.dwSize = sizeof(entry);
    for (BOOL more = Process32FirstW(snapshot.get(), &entry); more;
         more = Process32NextW(snapshot.get(), &entry)) {
        links.emplace_back(entry.th32ProcessID, entry.th32ParentProcessID);
    }
    for (bool grown = true; grown;) {
        grown = false;
        for (const auto& [pid, parent] : links) {
            if (tree.count(parent) && tree.insert(pid).second) {
                grown = true;
            }
        }
    }
    return tree;
}

// Finds the message boxes (dialog class "#32770") of a process tree, notes
// caption and text, and presses OK.
class BoxWatcher {
public:
    explicit BoxWatcher(DWORD root) : root(root) {}

    void poll() {
        tree = processTree(root);
        EnumWindows(&BoxWatcher::visit, reinterpret_cast<LPARAM>(this));
    }

    std::vector<MessageBoxSeen> boxes;

private:
    static BOOL CALLBACK visit(HWND window, LPARAM self) {
        reinterpret_cast<BoxWatcher*>(self)->consider(window);
        return TRUE;
    }

    void consider(HWND window) {
        DWORD pid = 0;
        GetWindowThreadProcessId(window, &pid);
        wchar_t className[64] = {};
        GetClassNameW(window, className, 64);
        if (!tree.count(pid) || std::wstring(className) != L"#32770" ||
            !IsWindowVisible(window) || pressed.count(window)) {
            return;
        }
        MessageBoxSeen box;
        box.pid = pid;
        box.caption = windowText(window);
        // The message text is the dialog's static control 0xFFFF.
        box.text = windowText(GetDlgItem(window, 0xFFFF));
        boxes.push_back(box);
        pressed.insert(window);
        PostMessageW(window, WM_COMMAND, IDOK, 0);
    }

    static std::wstring windowText(HWND window) {
        if (!window) {
            return std::wstring();
        }
        std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(window)) + 1, L'\0');
        text.resize(static_cast<std::size_t>(
            GetWindowTextW(window, &text[0], static_cast<int>(text.size()))));
        return text;
    }

    DWORD root;
    std::set<DWORD> tree;
    std::set<HWND> pressed;
};

// This process's console, when it has a readable one (under Wine: when
// started from a terminal).
HANDLE ownConsole() {
    static const HANDLE console = [] {
        const HANDLE handle = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE,
                                          FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                          OPEN_EXISTING, 0, nullptr);
        // Wide rows: a record then fills one row instead of wrapping.
        CONSOLE_SCREEN_BUFFER_INFO info = {};
        if (handle != INVALID_HANDLE_VALUE && GetConsoleScreenBufferInfo(handle, &info)) {
            SetConsoleScreenBufferSize(handle, COORD{2000, info.dwSize.Y});
        }
        return handle;
    }();
    return console;
}

// Blanks the console and puts its cursor at the top, so that what a run
// writes starts on row 0.
void clearConsole(HANDLE console) {
    CONSOLE_SCREEN_BUFFER_INFO info = {};
    if (!GetConsoleScreenBufferInfo(console, &info)) {
        return;
    }
    DWORD written = 0;
    FillConsoleOutputCharacterW(console, L' ',
                                static_cast<DWORD>(info.dwSize.X) * static_cast<DWORD>(info.dwSize.Y),
                                COORD{0, 0}, &written);
    SetConsoleCursorPosition(console, COORD{0, 0});
}

// The console's rows up to the cursor; a row that fills the whole width
// goes on in the next one.
std::string consoleText(HANDLE console) {
    CONSOLE_SCREEN_BUFFER_INFO info = {};
    if (!GetConsoleScreenBufferInfo(console, &info)) {
        return std::string();
    }
    std::wstring text;
    for (SHORT row = 0; row <= info.dwCursorPosition.Y; ++row) {
        std::wstring line(static_cast<std::size_t>(info.dwSize.X), L' ');
        DWORD read = 0;
        ReadConsoleOutputCharacterW(console, &line[0], static_cast<DWORD>(info.dwSize.X),
                                    COORD{0, row}, &read);
        line.resize(read);
        const bool full = !line.empty() && line.back() != L' ';
        while (!line.empty() && line.back() == L' ') {
            line.pop_back();
        }
        text += line;
        if (!full && row < info.dwCursorPosition.Y) {
            text += L'\n';
        }
    }
    while (!text.empty() && (text.back() == L'\n' || text.back() == L' ')) {
        text.pop_back();
    }
    return text.empty() ? std::string() : utf8(text) + "\n";
}

} // namespace

std::vector<std::string> RunResult::traceLines() const {
    std::vector<std::string> lines = testenv::splitLines(err);
    for (const std::string& line : testenv::splitLines(console)) {
        lines.push_back(line);
    }
    return lines;
}

std::vector<std::string> RunResult::errLines() const { return testenv::splitLines(err); }

std::wstring quoteForCommandLine(const std::wstring& arg) {
    std::wstring quoted = L"\"";
    std::size_t backslashes = 0;
    for (const wchar_t c : arg) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        quoted.append(c == L'"' ? 2 * backslashes + 1 : backslashes, L'\\');
        quoted += c;
        backslashes = 0;
    }
    quoted.append(2 * backslashes, L'\\');
    return quoted + L"\"";
}

std::optional<std::wstring> currentVar(const std::wstring& name) {
    return testenv::getVar(name);
}

RunResult runProgram(const std::filesystem::path& exe, const RunOptions& options) {
    const testenv::TempDir streams;
    const UniqueFileHandle out(inheritableFile(streams / L"out.txt"));
    const UniqueFileHandle err(inheritableFile(streams / L"err.txt"));
    if (!out || !err) {
        throw std::runtime_error("cannot create the output files");
    }

    std::wstring commandLine = quoteForCommandLine(exe.wstring());
    for (const std::wstring& arg : options.args) {
        commandLine += L" " + quoteForCommandLine(arg);
    }
    std::vector<wchar_t> environment = environmentBlock(options);
    const HANDLE console = ownConsole();
    if (console != INVALID_HANDLE_VALUE) {
        clearConsole(console);
    }

    STARTUPINFOW startup = {};
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = nullptr;
    const UniqueFileHandle nul(options.streams == StdStreams::nul ? inheritableFile(L"NUL")
                                                                  : INVALID_HANDLE_VALUE);
    switch (options.streams) {
    case StdStreams::files:
        startup.hStdOutput = out.get();
        startup.hStdError = err.get();
        break;
    case StdStreams::none:
        break;
    case StdStreams::nul:
        startup.hStdOutput = nul.get();
        startup.hStdError = nul.get();
        break;
    case StdStreams::outputOnly:
        startup.hStdOutput = out.get();
        break;
    }
    PROCESS_INFORMATION info = {};
    const std::wstring workDir = options.workDir.wstring();
    if (!CreateProcessW(exe.c_str(), &commandLine[0], nullptr, nullptr, TRUE,
                        CREATE_SUSPENDED | CREATE_UNICODE_ENVIRONMENT |
                            (options.detached ? DETACHED_PROCESS : 0),
                        environment.data(), workDir.empty() ? nullptr : workDir.c_str(),
                        &startup, &info)) {
        throw std::runtime_error("CreateProcessW failed: " +
                                 std::to_string(GetLastError()));
    }
    const UniqueHandle process(info.hProcess);
    const UniqueHandle thread(info.hThread);
    if (options.whileSuspended) {
        options.whileSuspended(info);
    }
    ResumeThread(info.hThread);

    RunResult result;
    result.pid = info.dwProcessId;
    BoxWatcher watcher(info.dwProcessId);
    const ULONGLONG deadline = GetTickCount64() + options.timeoutMs;
    for (;;) {
        if (options.watchBoxes) {
            watcher.poll();
        }
        if (WaitForSingleObject(info.hProcess, 20) != WAIT_TIMEOUT) {
            break;
        }
        if (GetTickCount64() > deadline) {
            ADD_FAILURE() << "the program did not end within " << options.timeoutMs
                          << " ms; ending it";
            TerminateProcess(info.hProcess, 0xDEAD);
            WaitForSingleObject(info.hProcess, INFINITE);
            break;
        }
    }
    DWORD exitCode = 0;
    GetExitCodeProcess(info.hProcess, &exitCode);
    result.exitCode = exitCode;
    result.boxes = watcher.boxes;
    result.out = readFile(streams / L"out.txt");
    result.err = readFile(streams / L"err.txt");
    if (console != INVALID_HANDLE_VALUE) {
        result.console = consoleText(console);
    }
    return result;
}

} // namespace e2e
