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
    // label: "System error" at every site; null stands for "Some error".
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
