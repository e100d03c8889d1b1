#pragma once

#include "tstrings.h"

// The arguments of a Windows command line after the program's name, split
// by the rules of CommandLineToArgvW: blanks and tabs separate arguments
// outside quotes; 2n backslashes before a quote give n and the quote opens
// or closes a quoted part, 2n+1 give n and a literal quote; a quote right
// after a closing one is literal; other backslashes are kept. The
// program's name ends at the next blank or tab, or at its closing quote
// when it starts with one. The launcher splits its own command line here
// instead of calling CommandLineToArgvW, whose shell32.dll costs a start
// under Wine about 4 % of a whole hello application's.
NativeStringArray splitCommandLineArgs(const wchar_t* commandLine);
