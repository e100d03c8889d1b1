#include "MacroSubstitution.h"

#include <algorithm>
#include <cstddef>

#include "Logging.h"

MacroSubstitution::MacroSubstitution(const std::map<NativeString, NativeString>& table) {
    for (const auto& [name, replacement] : table) {
        // An empty name matches nothing (tstrings::replace leaves the text).
        if (!name.empty()) {
            macros.push_back(Macro{&name, &replacement, false});
        }
    }
    for (Macro& macro : macros) {
        macro.sealed = std::any_of(macros.begin(), macros.end(), [&](const Macro& other) {
            return macro.text->find(*other.name) != NativeString::npos;
        });
        anySealed = anySealed || macro.sealed;
    }
}

// One macro in one sweep over the value, so that a long value with many
// occurrences stays linear. An occurrence that overlaps sealed text stays.
// False when nothing was replaced.
bool MacroSubstitution::replace(NativeString& value, const Macro& macro) {
    const NativeString& name = *macro.name;
    const auto mark = [&](std::size_t pos) {
        return sealed.begin() + static_cast<std::ptrdiff_t>(pos);
    };
    const auto touchesSealed = [&](std::size_t pos) {
        return anySealed && std::find(mark(pos), mark(pos + name.size()), true) !=
                                mark(pos + name.size());
    };
    text.clear();
    marks.clear();
    std::size_t copied = 0;
    bool replaced = false;
    for (std::size_t pos = value.find(name); pos != NativeString::npos;) {
        if (touchesSealed(pos)) {
            pos = value.find(name, pos + 1);
            continue;
        }
        text.append(value, copied, pos - copied);
        text.append(*macro.text);
        if (anySealed) {
            marks.insert(marks.end(), mark(copied), mark(pos));
            marks.insert(marks.end(), macro.text->size(), macro.sealed);
        }
        copied = pos + name.size();
        replaced = true;
        pos = value.find(name, copied);
    }
    if (!replaced) {
        return false;
    }
    text.append(value, copied, NativeString::npos);
    value.swap(text);
    if (anySealed) {
        marks.insert(marks.end(), mark(copied), sealed.end());
        sealed.swap(marks);
    }
    return true;
}

void MacroSubstitution::apply(NativeString& value) {
    if (anySealed) {
        sealed.assign(value.size(), false);
    }
    for (int pass = 0; pass < maxPasses; ++pass) {
        // A pass that replaces nothing leaves the value as it was; only one
        // that replaced something is compared with its starting text.
        bool replaced = false;
        for (const Macro& macro : macros) {
            if (value.find(*macro.name) == NativeString::npos) {
                continue;
            }
            if (!replaced) {
                before = value;
            }
            replaced = replace(value, macro) || replaced;
        }
        if (!replaced || value == before) {
            return;
        }
    }
    LOG_WARNING(L"Macro substitution stopped after " << maxPasses << L" passes");
}
