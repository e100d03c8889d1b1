#include "CfgFile.h"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <string>
#include <vector>

#include "Errors.h"
#include "Logging.h"
#include "TextLineReader.h"

const CfgFile::SectionKey CfgFile::SectionKey::none(L"");
const CfgFile::SectionKey CfgFile::SectionKey::Application(L"Application");
const CfgFile::SectionKey CfgFile::SectionKey::JavaOptions(L"JavaOptions");
const CfgFile::SectionKey CfgFile::SectionKey::AppCDSJavaOptions(L"AppCDSJavaOptions");
const CfgFile::SectionKey CfgFile::SectionKey::AppCDSGenerateCacheJavaOptions(
    L"AppCDSGenerateCacheJavaOptions");
const CfgFile::SectionKey CfgFile::SectionKey::ArgOptions(L"ArgOptions");

const CfgFile::PropertyKey CfgFile::PropertyKey::app_version(L"app.version");
const CfgFile::PropertyKey CfgFile::PropertyKey::app_mainjar(L"app.mainjar");
const CfgFile::PropertyKey CfgFile::PropertyKey::app_mainmodule(L"app.mainmodule");
const CfgFile::PropertyKey CfgFile::PropertyKey::app_mainclass(L"app.mainclass");
const CfgFile::PropertyKey CfgFile::PropertyKey::app_classpath(L"app.classpath");
const CfgFile::PropertyKey CfgFile::PropertyKey::app_modulepath(L"app.modulepath");
const CfgFile::PropertyKey CfgFile::PropertyKey::app_runtime(L"app.runtime");
const CfgFile::PropertyKey CfgFile::PropertyKey::app_splash(L"app.splash");
const CfgFile::PropertyKey CfgFile::PropertyKey::app_memory(L"app.memory");
const CfgFile::PropertyKey CfgFile::PropertyKey::arguments(L"arguments");
const CfgFile::PropertyKey CfgFile::PropertyKey::java_options(L"java-options");

namespace {

// A pass that still changes the value after this many rounds is given up:
// the text it reached is kept.
constexpr int maxSubstitutionPasses = 32;

// Text [begin, begin + length) equals the NUL-terminated name.
bool sameText(const wchar_t* begin, std::size_t length, const wchar_t* name) {
    for (std::size_t i = 0; i < length; ++i, ++name) {
        if (*name == L'\0' || *name != begin[i]) {
            return false;
        }
    }
    return *name == L'\0';
}

template <class Key, std::size_t N>
std::optional<Key> findKey(const Key* const (&table)[N], const wchar_t* begin,
                           std::size_t length) {
    for (const Key* key : table) {
        if (sameText(begin, length, key->name())) {
            return *key;
        }
    }
    return std::nullopt;
}

const CfgFile::SectionKey* const sectionTable[] = {
    &CfgFile::SectionKey::Application,
    &CfgFile::SectionKey::JavaOptions,
    &CfgFile::SectionKey::AppCDSJavaOptions,
    &CfgFile::SectionKey::AppCDSGenerateCacheJavaOptions,
    &CfgFile::SectionKey::ArgOptions,
};

const CfgFile::PropertyKey* const propertyTable[] = {
    &CfgFile::PropertyKey::app_version,    &CfgFile::PropertyKey::app_mainjar,
    &CfgFile::PropertyKey::app_mainmodule, &CfgFile::PropertyKey::app_mainclass,
    &CfgFile::PropertyKey::app_classpath,  &CfgFile::PropertyKey::app_modulepath,
    &CfgFile::PropertyKey::app_runtime,    &CfgFile::PropertyKey::app_splash,
    &CfgFile::PropertyKey::app_memory,     &CfgFile::PropertyKey::arguments,
    &CfgFile::PropertyKey::java_options,
};

// Position of the first "=" not preceded by a backslash, or npos.
std::size_t splitPosition(const NativeString& line) {
    std::size_t pos = line.find(L'=');
    while (pos != NativeString::npos && pos != 0 && line[pos - 1] == L'\\') {
        pos = line.find(L'=', pos + 1);
    }
    return pos;
}

struct Macro {
    const NativeString* name;
    const NativeString* text;
    // The text holds a macro name: it is inserted as it stands and nothing
    // inside it is replaced later.
    bool sealed;
};

// Replaces every occurrence of macro.name left to right and continues behind
// the inserted text, which is never searched again (tstrings::replace), in
// one sweep so that a long value with many macros stays linear. sealed is
// either empty (nothing sealed) or marks, unit by unit, the text of value that
// came from a sealed replacement; an occurrence overlapping such text stays.
void replaceMacro(NativeString& value, std::vector<bool>& sealed, const Macro& macro) {
    const NativeString& name = *macro.name;
    if (name.empty()) {
        return;
    }
    const bool tracking = !sealed.empty();
    const auto mark = [&](std::size_t pos) {
        return sealed.begin() + static_cast<std::ptrdiff_t>(pos);
    };
    NativeString text;
    std::vector<bool> marks;
    std::size_t copied = 0;
    std::size_t pos = value.find(name);
    while (pos != NativeString::npos) {
        if (tracking &&
            std::find(mark(pos), mark(pos + name.size()), true) != mark(pos + name.size())) {
            pos = value.find(name, pos + 1);
            continue;
        }
        text.append(value, copied, pos - copied);
        text.append(*macro.text);
        if (tracking) {
            marks.insert(marks.end(), mark(copied), mark(pos));
            marks.insert(marks.end(), macro.text->size(), macro.sealed);
        }
        copied = pos + name.size();
        pos = value.find(name, copied);
    }
    if (copied == 0) {
        return;
    }
    text.append(value, copied, NativeString::npos);
    value = std::move(text);
    if (tracking) {
        marks.insert(marks.end(), mark(copied), sealed.end());
        sealed = std::move(marks);
    }
}

// The substitution passes in name order, repeated until one changes nothing.
NativeString substitute(const NativeString& value, const std::vector<Macro>& macros,
                        bool anySealed) {
    NativeString current = value;
    // Marks are kept only when some replacement is sealed; an empty value
    // has nothing to replace.
    std::vector<bool> sealed(anySealed ? value.size() : 0, false);
    for (int pass = 0; pass < maxSubstitutionPasses; ++pass) {
        NativeString next = current;
        for (const Macro& macro : macros) {
            replaceMacro(next, sealed, macro);
        }
        if (next == current) {
            return current;
        }
        current = std::move(next);
    }
    LOG_WARNING(L"Macro substitution stopped after " << maxSubstitutionPasses
                << L" passes");
    return current;
}

} // namespace

std::optional<CfgFile::SectionKey> CfgFile::findSectionKey(const NativeString& name) {
    return findKey(sectionTable, name.data(), name.size());
}

std::optional<CfgFile::PropertyKey> CfgFile::findPropertyKey(const NativeString& name) {
    return findKey(propertyTable, name.data(), name.size());
}

CfgFile CfgFile::load(const NativeString& path) {
    std::ifstream input = openForReading(path);
    if (!input) {
        const std::string error = errnoText();
        throw makeError(tstrings::Builder() << "Error opening \"" << path
                                            << "\" file: " << error,
                        OV_CODE_LOCATION);
    }
    return parse(input, path);
}

CfgFile CfgFile::parse(std::istream& input, const NativeString& path) {
    CfgFile result;
    SectionKey section = SectionKey::none;
    SectionData collected;
    const auto commit = [&] {
        if (section == SectionKey::none || collected.empty()) {
            return;
        }
        result.data[section] = std::move(collected);
        collected.clear();
        section = SectionKey::none;
    };

    TextLineReader reader(input);
    std::string bytes;
    std::uint64_t lineNumber = 0;
    while (reader.readLine(bytes)) {
        ++lineNumber;
        const NativeString line = tstrings::fromUtf8(bytes);
        if (line.empty() || line[0] == L';') {
            continue;
        }
        if (line[0] == L'[') {
            const std::size_t close = line.rfind(L']');
            if (close == NativeString::npos) {
                throw makeError(tstrings::Builder()
                                    << "Error parsing [" << path << "] file at "
                                    << static_cast<unsigned long long>(lineNumber)
                                    << ": Missing ']' character",
                                OV_CODE_LOCATION);
            }
            commit();
            section = findKey(sectionTable, line.data() + 1, close - 1)
                          .value_or(SectionKey::none);
            continue;
        }
        if (section == SectionKey::none) {
            continue;
        }
        const std::size_t split = splitPosition(line);
        const std::size_t nameLength = split == NativeString::npos ? line.size() : split;
        const std::optional<PropertyKey> key = findKey(propertyTable, line.data(), nameLength);
        if (!key) {
            continue;
        }
        collected[*key].push_back(split == NativeString::npos ? NativeString()
                                                              : line.substr(split + 1));
    }
    if (!reader.reachedEnd()) {
        const std::string error = errnoText();
        throw makeError(tstrings::Builder() << "Failed to read \"" << path
                                            << "\" file up to the end: " << error,
                        OV_CODE_LOCATION);
    }
    commit();
    return result;
}

CfgFile CfgFile::substituteMacros(const MacroTable& macros) const {
    std::vector<Macro> ordered;
    for (const auto& [name, text] : macros) {
        ordered.push_back(Macro{&name, &text, false});
    }
    bool anySealed = false;
    for (Macro& macro : ordered) {
        macro.sealed = std::any_of(ordered.begin(), ordered.end(), [&](const Macro& other) {
            return !other.name->empty() && macro.text->find(*other.name) != NativeString::npos;
        });
        anySealed = anySealed || macro.sealed;
    }

    CfgFile copy(*this);
    for (auto& sectionEntry : copy.data) {
        for (auto& propertyEntry : sectionEntry.second) {
            for (NativeString& value : propertyEntry.second) {
                value = substitute(value, ordered, anySealed);
            }
        }
    }
    return copy;
}

const CfgFile::SectionData& CfgFile::sectionData(const SectionKey& section) const {
    const auto it = data.find(section);
    return it == data.end() ? emptySection : it->second;
}

NativeString CfgFile::lastValue(const SectionData::value_type& entry) {
    return entry.second.back();
}

NativeString CfgFile::pathListValue(const SectionData::value_type& entry) {
    return tstrings::join(entry.second, L';');
}

void CfgFile::replaceValues(const SectionKey& section, const PropertyKey& property,
                            const NativeStringArray& values) {
    data[section][property] = values;
}
