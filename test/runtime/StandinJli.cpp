// Stand-in for the runtime's launcher library. Its launch entry writes down
// everything it receives and the state of the process at the call, then
// returns the result the test asked for. See README.md for the interface.
#include <windows.h>
#include <tlhelp32.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

std::wstring envValue(const wchar_t* name, bool* isSet) {
    SetLastError(0);
    DWORD size = GetEnvironmentVariableW(name, nullptr, 0);
    if (size == 0) {
        *isSet = GetLastError() != ERROR_ENVVAR_NOT_FOUND;
        return std::wstring();
    }
    std::wstring value(size, L'\0');
    size = GetEnvironmentVariableW(name, &value[0], size);
    value.resize(size);
    *isSet = true;
    return value;
}

const char hexDigits[] = "0123456789abcdef";

void appendHexBytes(std::string& out, const char* bytes) {
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(bytes);
         *p; ++p) {
        out += hexDigits[*p >> 4];
        out += hexDigits[*p & 0xF];
    }
}

void appendHexUnits(std::string& out, const std::wstring& units) {
    for (const wchar_t unit : units) {
        const unsigned value = static_cast<unsigned short>(unit);
        for (int shift = 12; shift >= 0; shift -= 4) {
            out += hexDigits[(value >> shift) & 0xF];
        }
    }
}

void appendLine(std::string& out, const std::string& key,
                const std::string& value) {
    out += key;
    out += '=';
    out += value;
    out += '\n';
}

void appendText(std::string& out, const std::string& key, const char* text) {
    if (!text) {
        appendLine(out, key, "null");
        return;
    }
    std::string hex;
    appendHexBytes(hex, text);
    appendLine(out, key, hex);
}

std::string narrowAscii(const std::wstring& text) {
    std::string result;
    for (const wchar_t ch : text) {
        result += static_cast<char>(ch);
    }
    return result;
}

// The launcher's argument vector need not be aligned.
char* argvEntry(char** argv, int index) {
    char* entry;
    std::memcpy(&entry, reinterpret_cast<const unsigned char*>(argv) +
                            static_cast<std::size_t>(index) * sizeof(entry),
                sizeof(entry));
    return entry;
}

DWORD parentProcessId() {
    const DWORD self = GetCurrentProcessId();
    const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE) {
        return 0;
    }
    DWORD parent = 0;
    PROCESSENTRY32W entry = {};
    entry.dwSize = sizeof(entry);
    for (BOOL more = Process32FirstW(snapshot, &entry); more;
         more = Process32NextW(snapshot, &entry)) {
        if (entry.th32ProcessID == self) {
            parent = entry.th32ParentProcessID;
            break;
        }
    }
    CloseHandle(snapshot);
    return parent;
}

// Full 32 bits: decimal, negative or 0x-prefixed hexadecimal.
int requestedResult() {
    bool isSet = false;
    const std::wstring text = envValue(L"STANDIN_JLI_RESULT", &isSet);
    if (!isSet || text.empty()) {
        return 0;
    }
    const long long value = _wcstoi64(text.c_str(), nullptr, 0);
    return static_cast<int>(static_cast<unsigned int>(value));
}

void writeRecord(const std::string& record) {
    bool isSet = false;
    const std::wstring path = envValue(L"STANDIN_JLI_RECORD", &isSet);
    if (!isSet || path.empty()) {
        return;
    }
    FILE* file = _wfopen(path.c_str(), L"wb");
    if (!file) {
        return;
    }
    std::fwrite(record.data(), 1, record.size(), file);
    std::fclose(file);
}

} // namespace

extern "C" __declspec(dllexport) int
#ifdef STANDIN_JLI_ENTRY_NAME
STANDIN_JLI_ENTRY_NAME
#else
JLI_Launch
#endif
(int argc, char** argv, int jargc, const char** jargv, int appclassc,
 const char** appclassv, const char* fullversion, const char* dotversion,
 const char* pname, const char* lname, unsigned char javaargs,
 unsigned char cpwildcard, unsigned char javaw, int ergo) {
    const int result = requestedResult();

    std::string record;
    appendLine(record, "standin-jli-record", "1");
    appendLine(record, "pid", std::to_string(GetCurrentProcessId()));
    appendLine(record, "ppid", std::to_string(parentProcessId()));
    appendLine(record, "tid", std::to_string(GetCurrentThreadId()));

    appendLine(record, "argc", std::to_string(argc));
    if (!argv || argc < 0) {
        appendLine(record, "argv", argv ? "nonnull" : "null");
    } else {
        for (int i = 0; i < argc; ++i) {
            appendText(record, "argv[" + std::to_string(i) + "]", argvEntry(argv, i));
        }
        appendLine(record, "argv.terminated", argvEntry(argv, argc) ? "0" : "1");
    }
    appendLine(record, "jargc", std::to_string(jargc));
    appendLine(record, "jargv", jargv ? "nonnull" : "null");
    appendLine(record, "appclassc", std::to_string(appclassc));
    appendLine(record, "appclassv", appclassv ? "nonnull" : "null");
    appendText(record, "fullversion", fullversion);
    appendText(record, "dotversion", dotversion);
    appendText(record, "pname", pname);
    appendText(record, "lname", lname);
    appendLine(record, "javaargs", std::to_string(javaargs));
    appendLine(record, "cpwildcard", std::to_string(cpwildcard));
    appendLine(record, "javaw", std::to_string(javaw));
    appendLine(record, "ergo", std::to_string(ergo));

    bool namesSet = false;
    const std::wstring names = envValue(L"STANDIN_JLI_ENV_NAMES", &namesSet);
    std::size_t start = 0;
    while (start < names.size()) {
        std::size_t end = names.find(L';', start);
        if (end == std::wstring::npos) {
            end = names.size();
        }
        const std::wstring name = names.substr(start, end - start);
        start = end + 1;
        if (name.empty()) {
            continue;
        }
        bool isSet = false;
        const std::wstring value = envValue(name.c_str(), &isSet);
        std::string hex;
        appendHexUnits(hex, value);
        appendLine(record, "env[" + narrowAscii(name) + "]",
                   isSet ? hex : std::string("unset"));
    }

    appendLine(record, "loaded[jvm.dll]",
               GetModuleHandleW(L"jvm.dll") ? "1" : "0");
    appendLine(record, "loaded[splashscreen.dll]",
               GetModuleHandleW(L"splashscreen.dll") ? "1" : "0");
    appendLine(record, "result", std::to_string(result));

    writeRecord(record);
    return result;
}
