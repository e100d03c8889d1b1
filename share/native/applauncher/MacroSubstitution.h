#pragma once

#include <map>
#include <vector>

#include "tstrings.h"

// Replaces macro names in configuration values. A pass takes the macros in
// ascending name order and replaces every occurrence of each, left to right,
// continuing behind the inserted text; passes repeat until one leaves the
// value as it was. A replacement text that itself contains a macro name (a
// directory whose path holds "$APPDIR") is inserted as it stands: nothing
// inside it is replaced later, so such values settle too. As a last resort
// the passes stop after maxPasses.
class MacroSubstitution {
public:
    static constexpr int maxPasses = 32;

    explicit MacroSubstitution(const std::map<NativeString, NativeString>& macros);

    void apply(NativeString& value);

private:
    struct Macro {
        const NativeString* name;
        const NativeString* text;
        // The text holds a macro name.
        bool sealed;
    };

    bool replace(NativeString& value, const Macro& macro);

    std::vector<Macro> macros;
    bool anySealed = false;

    // Reused from value to value. sealed marks, unit by unit, the text of the
    // value that came from a sealed replacement; it is kept only when some
    // macro is sealed.
    std::vector<bool> sealed;
    std::vector<bool> marks;
    NativeString text;
    NativeString before;
};
