#pragma once

#include <string>

#include "CfgFile.h"

// A launcher configuration of the given number of lines, shaped like a large
// real one: the three sections read at launch, each with a third of the
// lines, CR LF line ends, comments and blank lines, and class path entries,
// options and arguments full of macros. Every value stays in the result, so
// substitution sees all of them.
inline std::string benchConfig(int lines) {
    static const char* const sections[][4] = {
        {"[Application]", "app.classpath=$APPDIR\\lib\\module-with-a-long-name-",
         "app.modulepath=$ROOTDIR\\mods;$APPDIR\\mods\\", "; class path"},
        {"[JavaOptions]", "java-options=-Dbench.home=$APPDIR -Dbench.bin=$BINDIR -Dn=",
         "java-options=--add-opens=java.base/java.lang=ALL-UNNAMED", ""},
        {"[ArgOptions]", "arguments=--data=$ROOTDIR\\data\\set with spaces ",
         "arguments=--verbose", "unknown.key=ignored value with $APPDIR inside"},
    };
    std::string text;
    int written = 0;
    for (int s = 0; s < 3; ++s) {
        const int end = lines * (s + 1) / 3;
        text += sections[s][0];
        text += "\r\n";
        for (++written; written < end; ++written) {
            const int kind = 1 + written % 3;
            text += sections[s][kind];
            if (kind == 1) {
                text += std::to_string(written);
            }
            text += "\r\n";
        }
    }
    return text;
}

inline CfgFile::MacroTable benchMacros() {
    return {{L"$APPDIR", L"C:\\Program Files\\Bench Application\\app"},
            {L"$BINDIR", L"C:\\Program Files\\Bench Application"},
            {L"$ROOTDIR", L"C:\\Program Files\\Bench Application"}};
}
