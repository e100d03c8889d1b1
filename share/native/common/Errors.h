#pragma once

#include <stdexcept>
#include <string>

#include "tstrings.h"

// A throw or catch site. Both texts are static texts of the site.
struct CodeLocation {
    // The source file path as the compiler gives it (\ or / separators).
    const char* file;
    // The qualified function name, e.g. "Jvm::launch" or
    // "(anonymous namespace)::launchApp" (no return type, no parameters).
    const char* function;
    int line;
};

namespace errors_detail {
// The qualified function name out of __PRETTY_FUNCTION__ (clang, GCC) or
// __FUNCTION__ (MSVC): return type, parameters, qualifiers and the template
// argument list "[T = ...]" removed.
std::string functionNameFromPretty(const char* prettyFunction);
} // namespace errors_detail

#if defined(_MSC_VER) && !defined(__clang__)
#define OV_PRETTY_FUNCTION_ __FUNCTION__
#else
#define OV_PRETTY_FUNCTION_ __PRETTY_FUNCTION__
#endif

// The CodeLocation of the site where it is written, for example
//   throw makeError(tstrings::Builder() << "x failed", OV_CODE_LOCATION);
//   catch (const std::runtime_error& e) { reportException(OV_CODE_LOCATION, e); }
// The function name is computed once per site (a function-local static).
#define OV_CODE_LOCATION                                                       \
    (::CodeLocation{__FILE__,                                                  \
                    [](const char* ovPretty_) -> const char* {                 \
                        static const std::string ovName_ =                     \
                            ::errors_detail::functionNameFromPretty(ovPretty_);\
                        return ovName_.c_str();                                \
                    }(OV_PRETTY_FUNCTION_),                                    \
                    __LINE__})

// Mix-in of every exception the launcher throws. Never destroyed through it.
class OvErrorBase {
public:
    // The message as the throw site gave it, without the location (UTF-8).
    virtual const char* plainMessage() const noexcept = 0;

protected:
    OvErrorBase() = default;
    OvErrorBase(const OvErrorBase&) = default;
    OvErrorBase& operator=(const OvErrorBase&) = default;
    ~OvErrorBase() = default;
};

// "<file name>(<line>) at <function>(): <what>"; file name = the part of
// where.file after its last \ or /.
std::string makeLocatedMessage(const char* what, const CodeLocation& where);

// The thrown class; E is std::runtime_error or SysError (WinErrorHandling.h).
template <class E>
class OvError : public OvErrorBase, public E {
public:
    OvError(const E& e, const CodeLocation& where)
        : E(e), locatedMessage(makeLocatedMessage(e.what(), where)) {}
    OvError(const OvError&) = default;

    // The wrapped exception's text: the message without location.
    const char* plainMessage() const noexcept override { return E::what(); }
    // The located message.
    const char* what() const noexcept override { return locatedMessage.c_str(); }

private:
    std::string locatedMessage;
};

// The object a throw site throws: throw makeError(..., OV_CODE_LOCATION);
OvError<std::runtime_error> makeError(const tstrings::Builder& message,
                                      const CodeLocation& where);
OvError<std::runtime_error> makeError(const std::string& utf8Message,
                                      const CodeLocation& where);
OvError<std::runtime_error> makeError(const char* utf8Message,
                                      const CodeLocation& where);
// makeError(const SysError&, const CodeLocation&) is in WinErrorHandling.h.

// What every catch boundary calls (through reportCurrentException or
// guardBoundary below); each writes one ERROR record through
// Logger::defaultLogger() with the catch site as the record's location:
// "Exception with message '<e.what()>' caught" (what() decoded as UTF-8)
// and "Unknown exception caught".
void reportException(const CodeLocation& catchSite, const std::runtime_error& e);
void reportUnknownException(const CodeLocation& catchSite);

// Reports the exception being handled with the one of the two above that
// fits it; only valid inside a catch block:
//   catch (...) { reportCurrentException(OV_CODE_LOCATION); ...go on... }
void reportCurrentException(const CodeLocation& catchSite);

// A catch boundary around body: what body throws is reported with the
// boundary's location (pass OV_CODE_LOCATION) and dropped. Returns body's
// result, or failureValue after a failure.
//   return guardBoundary(OV_CODE_LOCATION, -1, [&] { return size(h); });
template <class R, class Body>
R guardBoundary(const CodeLocation& where, R failureValue, Body&& body) {
    try {
        return body();
    } catch (...) {
        reportCurrentException(where);
    }
    return failureValue;
}

// The same for a body without a result.
template <class Body>
void guardBoundary(const CodeLocation& where, Body&& body) {
    try {
        body();
    } catch (...) {
        reportCurrentException(where);
    }
}

// The runtime library's text for the current errno (UTF-8); empty when it
// gives none.
std::string errnoText();

// a without trailing blanks, then " " (a ends in one of ";.,:!?") or ". ",
// then b trimmed; an empty part gives the other alone.
std::string joinSentences(const std::string& a, const std::string& b);
