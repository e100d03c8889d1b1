#pragma once

// The file name of a source location (__FILE__) without its directories.
// Compilers write the path with the separators of the machine that built
// the program, which need not be the platform's own, so both count here.
template <class Char>
const Char* sourceFileName(const Char* file) {
    const Char* name = file;
    for (const Char* p = file; *p != Char('\0'); ++p) {
        if (*p == Char('\\') || *p == Char('/')) {
            name = p + 1;
        }
    }
    return name;
}
