#pragma once

#include <map>
#include <optional>

#include "ByteSource.h"
#include "tstrings.h"

// The launcher configuration file: the known sections, each mapping the known
// property keys to their values in file order.
//
//   const CfgFile cfg = CfgFile::load(path).substituteMacros(macros);
//   const CfgFile::SectionData& app =
//       cfg.sectionData(CfgFile::SectionKey::Application);
//   const auto it = app.find(CfgFile::PropertyKey::app_mainjar);
//   if (it != app.end()) use(CfgFile::lastValue(*it));
class CfgFile {
public:
    // A key refers to one constant name text; keys compare and order by that
    // text as unsigned UTF-16 code units.
    template <class Tag>
    class Key {
    public:
        const wchar_t* name() const { return text; }

        friend bool operator==(const Key& a, const Key& b) { return compare(a.text, b.text) == 0; }
        friend bool operator!=(const Key& a, const Key& b) { return !(a == b); }
        friend bool operator<(const Key& a, const Key& b) { return compare(a.text, b.text) < 0; }

    protected:
        constexpr explicit Key(const wchar_t* text) : text(text) {}

    private:
        static int compare(const wchar_t* a, const wchar_t* b) {
            for (; *a && *a == *b; ++a, ++b) {
            }
            const auto ua = static_cast<char16_t>(*a);
            const auto ub = static_cast<char16_t>(*b);
            return ua < ub ? -1 : (ub < ua ? 1 : 0);
        }

        const wchar_t* text;
    };

    class SectionKey : public Key<SectionKey> {
    public:
        // No known section is open; never stored in a CfgFile.
        static const SectionKey none;
        static const SectionKey Application;
        static const SectionKey JavaOptions;
        static const SectionKey AppCDSJavaOptions;
        static const SectionKey AppCDSGenerateCacheJavaOptions;
        static const SectionKey ArgOptions;

    private:
        using Key::Key;
    };

    class PropertyKey : public Key<PropertyKey> {
    public:
        static const PropertyKey app_version;
        static const PropertyKey app_mainjar;
        static const PropertyKey app_mainmodule;
        static const PropertyKey app_mainclass;
        static const PropertyKey app_classpath;
        static const PropertyKey app_modulepath;
        static const PropertyKey app_runtime;
        static const PropertyKey app_splash;
        static const PropertyKey app_memory;
        static const PropertyKey app_cds;
        static const PropertyKey arguments;
        static const PropertyKey java_options;

    private:
        using Key::Key;
    };

    // Every key present has at least one value.
    using SectionData = std::map<PropertyKey, NativeStringArray>;
    // Macro name (e.g. "$APPDIR") to its replacement text.
    using MacroTable = std::map<NativeString, NativeString>;

    // The constant whose text is exactly name, if any. The empty name is not
    // a section ("[]" opens none).
    static std::optional<SectionKey> findSectionKey(const NativeString& name);
    static std::optional<PropertyKey> findPropertyKey(const NativeString& name);

    // Throws OvError: "Error opening \"<path>\" file: <error>",
    // "Error parsing [<path>] file at <n>: Missing ']' character" or
    // "Failed to read \"<path>\" file up to the end: <error>".
    static CfgFile load(const NativeString& path);
    // The parser over binary input; path only names the input in the
    // messages. The bytes get the text-mode reading of load: CR LF ends a
    // line like LF, a lone CR stays, 0x1A ends the input.
    static CfgFile parse(ByteSource& input, const NativeString& path);

    // A copy with the macros replaced in every value (MacroSubstitution);
    // section and key names stay. The rvalue form reuses this object's storage.
    CfgFile substituteMacros(const MacroTable& macros) const&;
    CfgFile substituteMacros(const MacroTable& macros) &&;

    // The section's data, or an empty map when the file had none.
    const SectionData& sectionData(const SectionKey& section) const;

    // entry is an element of a SectionData; its list is never empty in a
    // CfgFile (an empty one would give the empty text).
    static NativeString lastValue(const SectionData::value_type& entry);
    // The entries of all values, in order, joined with the platform's list
    // separator (";" on Windows); empty entries, whether a whole value or
    // between two separators, are left out.
    static NativeString pathListValue(const SectionData::value_type& entry);

    // Makes values the complete list of property in section, creating both
    // when absent. An empty list removes the key (and a section left empty),
    // so that every stored key keeps a value. SectionKey::none stores nothing.
    void replaceValues(const SectionKey& section, const PropertyKey& property,
                       const NativeStringArray& values);

private:
    std::map<SectionKey, SectionData> data;
    SectionData emptySection;
};
