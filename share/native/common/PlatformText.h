#pragma once

#include <cstdarg>
#include <cstddef>

// The runtime calls behind tstrings and errnoText, one definition per
// platform: windows/native/common/WinPlatformText.cpp (kernel32, UCRT) and
// linux/native/common/LinuxPlatformText.cpp (glibc). Not for other callers.
namespace platform_text {

enum class CodePage {
    utf8, // CP_UTF8
    ansi, // CP_ACP (UTF-8 on the host)
};

// WideCharToMultiByte(codePage, 0, in, inLength, out, outLength, NULL,
// NULL): with out null and outLength 0 the size needed; 0 on failure.
int wideToMultiByte(CodePage codePage, const wchar_t* in, int inLength,
                    char* out, int outLength);
// MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, ...): invalid input
// gives 0.
int multiByteToWide(CodePage codePage, const char* in, int inLength,
                    wchar_t* out, int outLength);

enum class FormatResult {
    ok,
    // The output did not fit into count units (terminator included).
    noRoom,
    // The formatter refused the format or an argument (invalid conversion,
    // encoding error).
    rejected,
};
// The runtime's wide formatter into buffer, at most count units including
// the terminator; written receives the units written without it.
FormatResult formatWide(wchar_t* buffer, std::size_t count,
                        const wchar_t* format, va_list args,
                        std::size_t& written);

// The wide error text of errnum into buffer (count units); false when the
// runtime reports failure.
bool errnoTextWide(int errnum, wchar_t* buffer, std::size_t count);

} // namespace platform_text
