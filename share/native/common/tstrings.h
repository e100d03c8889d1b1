#pragma once

#include <cstddef>
#include <ostream>
#include <string>
#include <vector>

// The launcher's text type: UTF-16 code units. On Windows wchar_t is 16 bits;
// on the host build (32-bit wchar_t) each element still holds one UTF-16
// code unit, so a character outside the BMP is a surrogate pair there too.
using NativeString = std::wstring;
using NativeStringArray = std::vector<NativeString>;

namespace tstrings {

// Conversions. Input the converter refuses (invalid UTF-8) gives the empty
// text; inconsistent converter replies throw OvError ("Unexpected reply from
// WideCharToMultiByte()" / "Unexpected reply from MultiByteToWideChar()").
std::string toUtf8(const NativeString& text);
NativeString fromUtf8(const std::string& utf8);
// The ANSI code page (code page 0) on Windows; UTF-8 on the host.
std::string toACP(const NativeString& text);

// Maps only the units A to Z (the runtime's towlower in its default locale).
NativeString toLower(const NativeString& text);
bool startsWith(const NativeString& text, const NativeString& prefix);
bool endsWith(const NativeString& text, const NativeString& suffix);
// Replaces every occurrence left to right; inserted text is never searched
// again. An empty search returns text unchanged.
NativeString replace(const NativeString& text, const NativeString& search,
                     const NativeString& replacement);
// Empty text or empty delimiter: no pieces. Otherwise every piece, empty
// ones included ("a;" gives "a" and "").
NativeStringArray split(const NativeString& text, const NativeString& delimiter);
NativeString join(const NativeStringArray& list, const NativeString& delimiter);
NativeString join(const NativeStringArray& list, wchar_t delimiter);

// printf-style formatting with the runtime's wide formatter. On Windows "%s"
// takes a wide string (Microsoft convention); write "%ls" in code that also
// runs on the host. The buffer grows in steps of 256 units; a format whose
// text does not fit into maxFormatUnits units, or that the formatter cannot
// process, throws OvError (message starts with "tstrings::format(").
NativeString format(const wchar_t* format, ...);
constexpr std::size_t maxFormatUnits = std::size_t(1) << 20;

// The message builder. It renders values as a wide stream in its default
// state would (decimal integers without grouping, pointers as the C
// runtime's "%p"), but appends to a plain string: the stream and locale
// machinery would be most of the executable's code.
class Builder {
public:
    Builder() = default;
    // Starts with fromUtf8(utf8).
    explicit Builder(const std::string& utf8);
    Builder(Builder&&) = default;
    Builder& operator=(Builder&&) = default;

    Builder& operator<<(const NativeString& text);
    // Up to the terminator; a null pointer appends nothing.
    Builder& operator<<(const wchar_t* text);
    // Each byte becomes the UTF-16 unit of the same value (meant for ASCII
    // literals); a null pointer appends nothing.
    Builder& operator<<(const char* text);
    // Appends fromUtf8(utf8).
    Builder& operator<<(const std::string& utf8);
    Builder& operator<<(wchar_t c);
    // The unit of the same value, like the text overload.
    Builder& operator<<(char c);
    // "1" or "0".
    Builder& operator<<(bool v);
    Builder& operator<<(int v);
    Builder& operator<<(unsigned v);
    Builder& operator<<(long v);
    Builder& operator<<(unsigned long v);
    Builder& operator<<(long long v);
    Builder& operator<<(unsigned long long v);
    // The C runtime's "%p" rendering.
    Builder& operator<<(const void* p);

    NativeString str() const { return text; }

private:
    NativeString text;
};

// Writes toUtf8(builder.str()).
inline std::ostream& operator<<(std::ostream& os, const Builder& builder) {
    return os << toUtf8(builder.str());
}

} // namespace tstrings
