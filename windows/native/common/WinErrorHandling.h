#pragma once

#include <stdexcept>
#include <type_traits>

#include "Errors.h"
#include "tstrings.h"

// A failed Windows call. what() = joinSentences(message,
// "<label> [<code>](system error <code> (<system text>))"); the description
// is left out when failedFunction lies in no module (a WARNING is logged).
class SysError : public std::runtime_error {
public:
    // failedFunction: address of the Windows function that failed (selects
    // the module whose message table is consulted); may be null.
    // errorCode: GetLastError() right after the failure (a DWORD).
    // label: "System error" (throwLastError, throwSysError); null stands
    // for "Some error".
    SysError(const tstrings::Builder& message, const void* failedFunction,
             unsigned long errorCode, const char* label);
    // message: UTF-8 text.
    SysError(const char* message, const void* failedFunction,
             unsigned long errorCode, const char* label);

    // Accepts the Windows function itself:
    //   SysError(tstrings::Builder() << "LoadLibraryW(" << path << ") failed",
    //            &LoadLibraryW, GetLastError(), "System error")
    template <class M, class Fn,
              class = std::enable_if_t<std::is_function<Fn>::value>>
    SysError(const M& message, Fn* failedFunction, unsigned long errorCode,
             const char* label)
        : SysError(message, reinterpret_cast<const void*>(failedFunction),
                   errorCode, label) {}
};

OvError<SysError> makeError(const SysError& e, const CodeLocation& where);

// Throws makeError(SysError(message, failedFunction, <code>, "System error"),
// where) for a failed Windows call. The code is this thread's last error,
// read before anything else happens here; call it right after the failure:
//   if (!job) throwLastError("CreateJobObject() failed", &CreateJobObjectW, OV_CODE_LOCATION);
// message: a tstrings::Builder or UTF-8 text.
[[noreturn]] void throwLastError(const tstrings::Builder& message,
                                 const void* failedFunction, const CodeLocation& where);
[[noreturn]] void throwLastError(const char* message, const void* failedFunction,
                                 const CodeLocation& where);

// The same with a code the caller has read itself: where other calls must
// come between the failure and the throw, or the code does not come from
// GetLastError().
[[noreturn]] void throwSysError(unsigned long errorCode, const tstrings::Builder& message,
                                const void* failedFunction, const CodeLocation& where);
[[noreturn]] void throwSysError(unsigned long errorCode, const char* message,
                                const void* failedFunction, const CodeLocation& where);

// The forms that take the Windows function itself (&CreateJobObjectW, or a
// pointer to a function looked up at run time).
template <class M, class Fn, class = std::enable_if_t<std::is_function<Fn>::value>>
[[noreturn]] void throwLastError(const M& message, Fn* failedFunction,
                                 const CodeLocation& where) {
    throwLastError(message, reinterpret_cast<const void*>(failedFunction), where);
}
template <class M, class Fn, class = std::enable_if_t<std::is_function<Fn>::value>>
[[noreturn]] void throwSysError(unsigned long errorCode, const M& message,
                                Fn* failedFunction, const CodeLocation& where) {
    throwSysError(errorCode, message, reinterpret_cast<const void*>(failedFunction), where);
}
