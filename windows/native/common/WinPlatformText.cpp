#include "PlatformText.h"

#include <windows.h>

#include <cerrno>
#include <cstdlib>
#include <cwchar>
#include <string.h>

// Exported by the Universal CRT, but not declared by the mingw-w64 headers.
extern "C" _invalid_parameter_handler __cdecl
_set_thread_local_invalid_parameter_handler(_invalid_parameter_handler handler);

namespace {

UINT toWindows(platform_text::CodePage codePage) {
    return codePage == platform_text::CodePage::utf8 ? CP_UTF8 : CP_ACP;
}

void __cdecl ignoreInvalidParameter(const wchar_t*, const wchar_t*,
                                    const wchar_t*, unsigned int, uintptr_t) {}

// The CRT's default answer to a format it cannot process (an unknown
// conversion, "%n") ends the process. While the guard lives such a call
// returns -1 with errno EINVAL instead.
class InvalidParameterGuard {
public:
    InvalidParameterGuard()
        : previous(_set_thread_local_invalid_parameter_handler(ignoreInvalidParameter)) {}
    ~InvalidParameterGuard() { _set_thread_local_invalid_parameter_handler(previous); }
    InvalidParameterGuard(const InvalidParameterGuard&) = delete;
    InvalidParameterGuard& operator=(const InvalidParameterGuard&) = delete;

private:
    _invalid_parameter_handler previous;
};

} // namespace

namespace platform_text {

int wideToMultiByte(CodePage codePage, const wchar_t* in, int inLength,
                    char* out, int outLength) {
    return WideCharToMultiByte(toWindows(codePage), 0, in, inLength, out,
                               outLength, nullptr, nullptr);
}

int multiByteToWide(CodePage codePage, const char* in, int inLength,
                    wchar_t* out, int outLength) {
    return MultiByteToWideChar(toWindows(codePage), MB_ERR_INVALID_CHARS, in,
                               inLength, out, outLength);
}

FormatResult formatWide(wchar_t* buffer, std::size_t count,
                        const wchar_t* format, va_list args,
                        std::size_t& written) {
    const InvalidParameterGuard guard;
    errno = 0;
    const int reply = vswprintf(buffer, count, format, args);
    if (reply >= 0) {
        written = static_cast<std::size_t>(reply);
        return FormatResult::ok;
    }
    // A text that does not fit leaves errno alone; refusals set it.
    if (errno == EINVAL || errno == EILSEQ) {
        return FormatResult::rejected;
    }
    return FormatResult::noRoom;
}

bool errnoTextWide(int errnum, wchar_t* buffer, std::size_t count) {
    return _wcserror_s(buffer, count, errnum) == 0;
}

} // namespace platform_text
