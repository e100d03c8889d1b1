#pragma once

#include <cstddef>
#include <ostream>
#include <sstream>
#include <string>
#include <type_traits>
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

namespace detail {
// Values that Builder hands to its wide stream unchanged: everything the
// stream can print except the texts and integers Builder handles itself.
template <class T>
using IsCharPointer = std::integral_constant<
    bool, std::is_pointer<T>::value &&
              (std::is_same<std::remove_cv_t<std::remove_pointer_t<T>>, char>::value ||
               std::is_same<std::remove_cv_t<std::remove_pointer_t<T>>, wchar_t>::value)>;

template <class T, class = void>
struct IsStreamable : std::false_type {};
template <class T>
struct IsStreamable<T, std::void_t<decltype(std::declval<std::wostream&>()
                                            << std::declval<const T&>())>>
    : std::true_type {};

template <class T>
using EnableStreamed = std::enable_if_t<
    !std::is_array<T>::value && !IsCharPointer<std::decay_t<T>>::value &&
    !std::is_same<std::decay_t<T>, std::string>::value &&
    !std::is_same<std::decay_t<T>, NativeString>::value && IsStreamable<T>::value>;
} // namespace detail

// The message builder: a wide string stream in its default state.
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
    Builder& operator<<(int v);
    Builder& operator<<(unsigned v);
    Builder& operator<<(long v);
    Builder& operator<<(unsigned long v);
    Builder& operator<<(long long v);
    Builder& operator<<(unsigned long long v);

    // Pointers and anything else the wide stream can print, in the stream's
    // standard rendering.
    template <class T, class = detail::EnableStreamed<T>>
    Builder& operator<<(const T& v) {
        stream << v;
        return *this;
    }

    NativeString str() const;

private:
    std::wostringstream stream;
};

// Writes toUtf8(builder.str()).
std::ostream& operator<<(std::ostream& os, const Builder& builder);

} // namespace tstrings
