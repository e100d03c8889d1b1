#include "CfgFile.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "Errors.h"
#include "MacroSubstitution.h"
#include "PathSyntax.h"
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
const CfgFile::PropertyKey CfgFile::PropertyKey::app_cds(L"app.cds");
const CfgFile::PropertyKey CfgFile::PropertyKey::app_memory(L"app.memory");
const CfgFile::PropertyKey CfgFile::PropertyKey::arguments(L"arguments");
const CfgFile::PropertyKey CfgFile::PropertyKey::java_options(L"java-options");

namespace {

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
    &CfgFile::PropertyKey::java_options,   &CfgFile::PropertyKey::app_cds,
};

// Position of the first "=" not preceded by a backslash, or npos.
std::size_t splitPosition(const NativeString& line) {
    std::size_t pos = line.find(L'=');
    while (pos != NativeString::npos && pos != 0 && line[pos - 1] == L'\\') {
        pos = line.find(L'=', pos + 1);
    }
    return pos;
}

// The line as text: ASCII widens unit by unit, anything else goes through
// tstrings::fromUtf8 (empty when it is not UTF-8). line keeps its storage
// from one line to the next.
void decodeLine(const std::string& bytes, NativeString& line) {
    const bool ascii = std::all_of(bytes.begin(), bytes.end(), [](char c) {
        return static_cast<unsigned char>(c) < 0x80;
    });
    if (ascii) {
        line.assign(bytes.begin(), bytes.end());
    } else {
        line = tstrings::fromUtf8(bytes);
    }
}

} // namespace

std::optional<CfgFile::SectionKey> CfgFile::findSectionKey(const NativeString& name) {
    return findKey(sectionTable, name.data(), name.size());
}

std::optional<CfgFile::PropertyKey> CfgFile::findPropertyKey(const NativeString& name) {
    return findKey(propertyTable, name.data(), name.size());
}

CfgFile CfgFile::load(const NativeString& path) {
    const UniqueFile file = openForReadingOrThrow(path);
    FileByteSource input(file.get());
    return parse(input, path);
}

CfgFile CfgFile::parse(ByteSource& input, const NativeString& path) {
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
    NativeString line;
    std::uint64_t lineNumber = 0;
    while (reader.readLine(bytes)) {
        ++lineNumber;
        decodeLine(bytes, line);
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
        NativeStringArray& values = collected[*key];
        if (split == NativeString::npos) {
            values.emplace_back();
        } else {
            values.emplace_back(line, split + 1);
        }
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

CfgFile CfgFile::substituteMacros(const MacroTable& macros) const& {
    return CfgFile(*this).substituteMacros(macros);
}

CfgFile CfgFile::substituteMacros(const MacroTable& macros) && {
    MacroSubstitution substitution(macros);
    for (auto& sectionEntry : data) {
        for (auto& propertyEntry : sectionEntry.second) {
            for (NativeString& value : propertyEntry.second) {
                substitution.apply(value);
            }
        }
    }
    return std::move(*this);
}

const CfgFile::SectionData& CfgFile::sectionData(const SectionKey& section) const {
    const auto it = data.find(section);
    return it == data.end() ? emptySection : it->second;
}

NativeString CfgFile::lastValue(const SectionData::value_type& entry) {
    return entry.second.empty() ? NativeString() : entry.second.back();
}

NativeString CfgFile::pathListValue(const SectionData::value_type& entry) {
    // The runtime reads an empty entry as the current directory.
    const NativeString separator(1, PathSyntax::listSeparator);
    NativeStringArray entries;
    for (const NativeString& value : entry.second) {
        for (NativeString& piece : tstrings::split(value, separator)) {
            if (!piece.empty()) {
                entries.push_back(std::move(piece));
            }
        }
    }
    return tstrings::join(entries, PathSyntax::listSeparator);
}

void CfgFile::replaceValues(const SectionKey& section, const PropertyKey& property,
                            const NativeStringArray& values) {
    if (section == SectionKey::none) {
        return;
    }
    if (!values.empty()) {
        data[section][property] = values;
        return;
    }
    // No key without a value and no section without a key.
    const auto it = data.find(section);
    if (it != data.end()) {
        it->second.erase(property);
        if (it->second.empty()) {
            data.erase(it);
        }
    }
}
