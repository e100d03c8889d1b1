// Stand-in for the runtime's launcher library. Its launch entry writes down
// everything it receives and the state of the process at the call, then
// returns the result the test asked for, or ends the process the way a real
// runtime does (the application's exit, a start-up failure). See README.md
// for the interface.
#include <windows.h>
#include <fcntl.h>
#include <io.h>
#include <tlhelp32.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "OwnedHandle.h"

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
    const UniqueFileHandle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
    PROCESSENTRY32W entry = {};
    entry.dwSize = sizeof(entry);
    for (BOOL more = snapshot && Process32FirstW(snapshot.get(), &entry); more;
         more = Process32NextW(snapshot.get(), &entry)) {
        if (entry.th32ProcessID == self) {
            return entry.th32ParentProcessID;
        }
    }
    return 0;
}

// Full 32 bits: decimal, negative or 0x-prefixed hexadecimal; false when
// the variable is unset or empty.
bool requestedNumber(const wchar_t* name, int* number) {
    bool isSet = false;
    const std::wstring text = envValue(name, &isSet);
    if (!isSet || text.empty()) {
        return false;
    }
    const long long value = _wcstoi64(text.c_str(), nullptr, 0);
    *number = static_cast<int>(static_cast<unsigned int>(value));
    return true;
}

int requestedResult() {
    int result = 0;
    return requestedNumber(L"STANDIN_JLI_RESULT", &result) ? result : 0;
}

// The non-empty parts of a ";"-separated variable.
std::vector<std::wstring> listVar(const wchar_t* name) {
    bool isSet = false;
    const std::wstring text = envValue(name, &isSet);
    std::vector<std::wstring> parts;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find(L';', start);
        if (end == std::wstring::npos) {
            end = text.size();
        }
        if (end > start) {
            parts.push_back(text.substr(start, end - start));
        }
        start = end + 1;
    }
    return parts;
}

// The first argument that one of the variable's texts names, or null.
const char* firstListedArg(int argc, char** argv, const wchar_t* name) {
    if (!argv || argc < 0) {
        return nullptr;
    }
    const std::vector<std::wstring> listed = listVar(name);
    for (int i = 1; i < argc; ++i) {
        const char* arg = argvEntry(argv, i);
        for (const std::wstring& text : listed) {
            if (arg && narrowAscii(text) == arg) {
                return arg;
            }
        }
    }
    return nullptr;
}

// A real runtime does not return from its launch entry when the VM cannot
// start or the application exits: it prints its own text and ends the
// process itself, through the C runtime's exit. Its own lines end in LF;
// only a line that Java code prints ends in CR LF.
[[noreturn]] void failStartUp(const std::string& text) {
    std::fputs(text.c_str(), stderr);
    std::exit(1);
}

// Ends the process as configured instead of returning; returns when nothing
// is configured for this call.
void endProcessIfAsked(int argc, char** argv) {
    if (const char* option = firstListedArg(argc, argv, L"STANDIN_JLI_UNRECOGNIZED_OPTIONS")) {
        failStartUp(std::string("Unrecognized option: ") + option +
                    "\nError: Could not create the Java Virtual Machine.\n"
                    "Error: A fatal exception has occurred. Program will exit.\n");
    }
    if (const char* mainClass = firstListedArg(argc, argv, L"STANDIN_JLI_MISSING_CLASSES")) {
        failStartUp(std::string("Error: Could not find or load main class ") + mainClass +
                    "\nCaused by: java.lang.ClassNotFoundException: " + mainClass + "\r\n");
    }
    int exitCode = 0;
    if (requestedNumber(L"STANDIN_JLI_EXIT", &exitCode)) {
        std::exit(exitCode);
    }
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
    // As a real runtime does at its start; the launcher's own lines after
    // a failed launch end in LF then, too.
    _setmode(_fileno(stderr), _O_BINARY);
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

    for (const std::wstring& name : listVar(L"STANDIN_JLI_ENV_NAMES")) {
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
    endProcessIfAsked(argc, argv);
    return result;
}
