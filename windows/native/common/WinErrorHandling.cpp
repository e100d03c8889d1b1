#include "WinErrorHandling.h"

#include <windows.h>

#include <string>

#include "Logging.h"
#include "WinLocalMemory.h"

void LocalFreeDeleter::operator()(void* block) const noexcept {
    LocalFree(block);
}

namespace {

NativeString systemMessageText(DWORD errorCode, HMODULE module) {
    constexpr DWORD systemFlags = FORMAT_MESSAGE_ALLOCATE_BUFFER |
                                  FORMAT_MESSAGE_IGNORE_INSERTS |
                                  FORMAT_MESSAGE_FROM_SYSTEM;
    wchar_t* raw = nullptr;
    DWORD n = 0;
    if (module != nullptr) {
        n = FormatMessageW(systemFlags | FORMAT_MESSAGE_FROM_HMODULE, module,
                           errorCode, 0, reinterpret_cast<LPWSTR>(&raw), 0,
                           nullptr);
    }
    if (n == 0) {
        raw = nullptr;
        n = FormatMessageW(systemFlags, nullptr, errorCode, 0,
                           reinterpret_cast<LPWSTR>(&raw), 0, nullptr);
    }
    if (n == 0 || raw == nullptr) {
        return L"No description available";
    }
    const LocalMemory<wchar_t> text(raw);

    for (DWORD i = 0; i < n; ++i) {
        if (text.get()[i] < 0x20) {
            text.get()[i] = L' ';
        }
    }
    // From the terminator leftwards, never touching the first unit.
    for (DWORD i = n; i > 0; --i) {
        wchar_t& c = text.get()[i];
        if (c > 0x20 && c != L'.') {
            break;
        }
        c = L'\0';
    }
    return NativeString(text.get());
}

NativeString describeSystemError(DWORD errorCode, HMODULE module) {
    return (tstrings::Builder() << "system error " << static_cast<unsigned long>(errorCode)
                                << " (" << systemMessageText(errorCode, module) << ")")
        .str();
}

std::string makeMessage(const NativeString& message, const char* label,
                        const void* failedFunction, DWORD errorCode) {
    tstrings::Builder head;
    head << (label != nullptr ? label : "Some error") << " ["
         << static_cast<unsigned long>(errorCode) << "]";

    HMODULE module = nullptr;
    bool describe = true;
    if (failedFunction != nullptr) {
        if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                                    GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                                static_cast<LPCWSTR>(failedFunction), &module)) {
            LOG_WARNING("GetModuleHandleEx() failed for " << failedFunction
                                                          << " address.");
            describe = false;
        }
    }
    if (describe) {
        head << "(" << describeSystemError(errorCode, module) << ")";
    }
    return joinSentences(tstrings::toUtf8(message), tstrings::toUtf8(head.str()));
}

} // namespace

SysError::SysError(const tstrings::Builder& message, const void* failedFunction,
                   unsigned long errorCode, const char* label)
    : std::runtime_error(makeMessage(message.str(), label, failedFunction,
                                     static_cast<DWORD>(errorCode))) {}

SysError::SysError(const char* message, const void* failedFunction,
                   unsigned long errorCode, const char* label)
    : SysError(tstrings::Builder(std::string(message != nullptr ? message : "")),
               failedFunction, errorCode, label) {}

OvError<SysError> makeError(const SysError& e, const CodeLocation& where) {
    return OvError<SysError>(e, where);
}

namespace {
constexpr const char* systemErrorLabel = "System error";
} // namespace

void throwLastError(const tstrings::Builder& message, const void* failedFunction,
                    const CodeLocation& where) {
    const DWORD error = GetLastError();
    throwSysError(error, message, failedFunction, where);
}

void throwLastError(const char* message, const void* failedFunction,
                    const CodeLocation& where) {
    const DWORD error = GetLastError();
    throwSysError(error, message, failedFunction, where);
}

void throwSysError(unsigned long errorCode, const tstrings::Builder& message,
                   const void* failedFunction, const CodeLocation& where) {
    throw makeError(SysError(message, failedFunction, errorCode, systemErrorLabel), where);
}

void throwSysError(unsigned long errorCode, const char* message,
                   const void* failedFunction, const CodeLocation& where) {
    throw makeError(SysError(message, failedFunction, errorCode, systemErrorLabel), where);
}
