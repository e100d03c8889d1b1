#include "WinCommandLine.h"

namespace {

bool isBlank(wchar_t c) { return c == L' ' || c == L'\t'; }

} // namespace

NativeStringArray splitCommandLineArgs(const wchar_t* commandLine) {
    const wchar_t* s = commandLine;
    // The program's name: no escapes in it.
    if (*s == L'"') {
        for (++s; *s && *s != L'"'; ++s) {
        }
        if (*s) {
            ++s;
        }
    } else {
        while (*s && !isBlank(*s)) {
            ++s;
        }
    }

    NativeStringArray args;
    while (true) {
        while (isBlank(*s)) {
            ++s;
        }
        if (!*s) {
            return args;
        }
        NativeString arg;
        // Backslashes right before the current character; quotes: odd
        // inside a quoted part.
        std::size_t backslashes = 0;
        unsigned quotes = 0;
        while (*s && (quotes % 2 == 1 || !isBlank(*s))) {
            if (*s == L'\\') {
                arg += *s++;
                ++backslashes;
            } else if (*s == L'"') {
                if (backslashes % 2 == 0) {
                    arg.resize(arg.size() - backslashes / 2);
                    ++quotes;
                } else {
                    arg.resize(arg.size() - backslashes / 2 - 1);
                    arg += L'"';
                }
                ++s;
                backslashes = 0;
                // Quotes in a row: every third is a literal one.
                for (; *s == L'"'; ++s) {
                    if (++quotes == 3) {
                        arg += L'"';
                        quotes = 0;
                    }
                }
                if (quotes == 2) {
                    quotes = 0;
                }
            } else {
                arg += *s++;
                backslashes = 0;
            }
        }
        args.push_back(arg);
    }
}
