#pragma once

#include <string>

#include "PathSyntax.h"
#include "tstrings.h"

// Test texts written in Windows syntax, as the platform under test writes
// them: unchanged on Windows; elsewhere a drive ("C:" before a backslash)
// is dropped, backslashes become the separator and ";" the list
// separator. A case then means the same on every platform.
template <class Text>
Text inPlatformSyntax(const Text& windowsText) {
#ifdef _WIN32
    return windowsText;
#else
    using Char = typename Text::value_type;
    Text result;
    for (std::size_t i = 0; i < windowsText.size(); ++i) {
        const bool drive = i + 2 < windowsText.size() && windowsText[i + 1] == Char(':') &&
                           windowsText[i + 2] == Char('\\') &&
                           ((windowsText[i] >= Char('A') && windowsText[i] <= Char('Z')) ||
                            (windowsText[i] >= Char('a') && windowsText[i] <= Char('z')));
        if (drive) {
            ++i;
            continue;
        }
        const Char c = windowsText[i];
        if (c == Char('\\')) {
            result += static_cast<Char>(PathSyntax::separator);
        } else if (c == Char(';')) {
            result += static_cast<Char>(PathSyntax::listSeparator);
        } else {
            result += c;
        }
    }
    return result;
#endif
}

inline NativeString inPlatformSyntax(const wchar_t* windowsText) {
    return inPlatformSyntax(NativeString(windowsText));
}

inline std::string inPlatformSyntax(const char* windowsText) {
    return inPlatformSyntax(std::string(windowsText));
}

// The platform's list separator as a text, for expected path lists.
inline const NativeString listSeparator{PathSyntax::listSeparator};
