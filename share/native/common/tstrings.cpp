/*
 * Converts text between UTF-16 units and byte strings, offers small string helpers, and builds
 * messages by printf-style formatting or by appending values. Both conversion directions share one
 * template that sizes, converts and cross-checks the reply. The formatter retries with a growing
 * buffer until the text fits or a limit is hit, and reports failure through an error whose message
 * comes from the builder. The builder keeps one plain string as its state; byte strings reach it
 * through the UTF-8 conversion, and signed and narrower integers funnel into a single digit loop.
 * Nothing here keeps state between calls.
 */
#include "tstrings.h"

#include <algorithm>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cwctype>
#include <iterator>

#include "Errors.h"
#include "PlatformText.h"

namespace {

using platform_text::CodePage;

// The converters take an int length. A plain cast of a larger size would change its value,
// 2147483648 becoming negative for instance, so such a text is refused with the caller's message
// before any conversion.
int checkedLength(std::size_t size, const char* replyError) {
    if (size > static_cast<std::size_t>(INT_MAX)) {
        throw makeError(replyError, OV_CODE_LOCATION);
    }
    return static_cast<int>(size);
}

// Both directions ask the converter for the size, convert once into a
// result of exactly that size and insist that the converter agrees.
template <typename Result, typename Input, typename Converter>
Result convert(const Input& text, CodePage codePage, Converter converter,
               const char* replyError) {
    Result result;
    const int inLength = checkedLength(text.size(), replyError);
    const int needed = converter(codePage, text.data(), inLength, nullptr, 0);
    // A negative count can't be a size: cast to size_t in the resize below it would become an
    // enormous request. It is therefore treated as a broken reply, apart from zero, which is a
    // legitimate answer.
    if (needed < 0) {
        throw makeError(replyError, OV_CODE_LOCATION);
    }
    // Zero covers empty as well as refused input, so a caller that must tell the two apart has to
    // look at its own input. Returning here also keeps the second call from running with a
    // zero-sized output buffer.
    if (needed == 0) {
        return result;
    }
    result.resize(static_cast<std::size_t>(needed));
    const int written = converter(codePage, text.data(), inLength, &result[0], needed);
    // The result was sized from the first reply, so a smaller count would leave trailing zero
    // units in the text. Any mismatch throws instead of returning such a text.
    if (written != needed) {
        throw makeError(replyError, OV_CODE_LOCATION);
    }
    return result;
}

std::string toMultiByte(const NativeString& text, CodePage codePage) {
    return convert<std::string>(text, codePage, platform_text::wideToMultiByte,
                                "Unexpected reply from WideCharToMultiByte()");
}

NativeString fromMultiByte(const std::string& text, CodePage codePage) {
    return convert<NativeString>(text, codePage, platform_text::multiByteToWide,
                                 "Unexpected reply from MultiByteToWideChar()");
}

// Past this size the buffer doubles instead of growing by 256 units, so that
// reaching maxFormatUnits takes a few dozen formatter calls, not thousands.
constexpr std::size_t formatLinearGrowthLimit = std::size_t(1) << 16;
constexpr std::size_t formatStep = 256;

} // namespace

namespace tstrings {

std::string toUtf8(const NativeString& text) {
    return toMultiByte(text, CodePage::utf8);
}

NativeString fromUtf8(const std::string& utf8) {
    return fromMultiByte(utf8, CodePage::utf8);
}

std::string toACP(const NativeString& text) {
    return toMultiByte(text, CodePage::ansi);
}

NativeString toLower(const NativeString& text) {
    NativeString result(text);
    for (wchar_t& c : result) {
        c = static_cast<wchar_t>(std::towlower(static_cast<std::wint_t>(c)));
    }
    return result;
}

// The size test comes first, so a prefix longer than the text is a plain false; an empty prefix
// matches every text.
bool startsWith(const NativeString& text, const NativeString& prefix) {
    return text.size() >= prefix.size() &&
           text.compare(0, prefix.size(), prefix) == 0;
}

// The size test must precede the subtraction: for a suffix longer than the text the unsigned
// difference would wrap, and compare() would throw out_of_range.
bool endsWith(const NativeString& text, const NativeString& suffix) {
    return text.size() >= suffix.size() &&
           text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

NativeString replace(const NativeString& text, const NativeString& search,
                     const NativeString& replacement) {
    NativeString result(text);
    if (search.empty()) {
        return result;
    }
    std::size_t pos = 0;
    while ((pos = result.find(search, pos)) != NativeString::npos) {
        result.replace(pos, search.size(), replacement);
        // Stepping over the inserted text is what ends the loop when the replacement contains the
        // search: replacing "a" by "aa" in "aba" gives "aabaa" and stops.
        pos += replacement.size();
    }
    return result;
}

NativeStringArray split(const NativeString& text, const NativeString& delimiter) {
    NativeStringArray pieces;
    if (text.empty() || delimiter.empty()) {
        return pieces;
    }
    std::size_t start = 0;
    std::size_t pos;
    while ((pos = text.find(delimiter, start)) != NativeString::npos) {
        pieces.push_back(text.substr(start, pos - start));
        start = pos + delimiter.size();
    }
    // The rest after the last delimiter is a piece even when empty. A text without the delimiter
    // therefore comes back as one piece, the whole text.
    pieces.push_back(text.substr(start));
    return pieces;
}

// Undoes split() for the same delimiter when text and delimiter are both non-empty. An empty list
// gives the empty text, and empty pieces still get their delimiters.
NativeString join(const NativeStringArray& list, const NativeString& delimiter) {
    NativeString result;
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (i != 0) {
            result += delimiter;
        }
        result += list[i];
    }
    return result;
}

NativeString join(const NativeStringArray& list, wchar_t delimiter) {
    return join(list, NativeString(1, delimiter));
}

// The size of result is also the loop's state: it tells how far the buffer has grown. Sizes run
// 256, 512 and so on to 65536, then 131072, 262144, 524288 and 1048576; if that last one is too
// small, the next step exceeds maxFormatUnits and throws.
NativeString format(const wchar_t* fmt, ...) {
    NativeString result;
    while (true) {
        const std::size_t size = result.size();
        const std::size_t step = size < formatLinearGrowthLimit ? formatStep : size;
        if (size + step > maxFormatUnits) {
            throw makeError(tstrings::Builder()
                                << "tstrings::format(\"" << fmt
                                << "\") failed: the text does not fit into "
                                << maxFormatUnits << " characters",
                            OV_CODE_LOCATION);
        }
        result.resize(size + step);

        std::size_t written = 0;
        va_list args;
        // The formatter consumes the argument list, so each attempt starts a fresh one. va_end
        // comes before the reply is examined, so the return and the throw below both leave with
        // the list closed.
        va_start(args, fmt);
        const platform_text::FormatResult reply = platform_text::formatWide(
            &result[0], result.size(), fmt, args, written);
        va_end(args);

        if (reply == platform_text::FormatResult::ok) {
            // Cuts the unused rest of the buffer, which would otherwise remain in the text as zero
            // units.
            result.resize(written);
            return result;
        }
        // Growing the buffer can't help a rejected format, so it fails at once. Any other reply
        // that isn't ok goes round again with a larger buffer.
        if (reply == platform_text::FormatResult::rejected) {
            throw makeError(tstrings::Builder()
                                << "tstrings::format(\"" << fmt
                                << "\") failed: the formatter cannot process the format"
                                   " or its arguments",
                            OV_CODE_LOCATION);
        }
    }
}

Builder::Builder(const std::string& utf8) : text(fromUtf8(utf8)) {}

Builder& Builder::operator<<(const NativeString& more) {
    text += more;
    return *this;
}

Builder& Builder::operator<<(const wchar_t* more) {
    if (more != nullptr) {
        text += more;
    }
    return *this;
}

Builder& Builder::operator<<(const char* more) {
    if (more == nullptr) {
        return *this;
    }
    for (const char* p = more; *p != '\0'; ++p) {
        *this << *p;
    }
    return *this;
}

Builder& Builder::operator<<(const std::string& utf8) {
    text += fromUtf8(utf8);
    return *this;
}

Builder& Builder::operator<<(wchar_t c) {
    text.push_back(c);
    return *this;
}

Builder& Builder::operator<<(char c) {
    // Going through unsigned char keeps bytes from 0x80 up positive where char is signed: 0xE9
    // becomes unit 0x00E9 rather than a sign-extended value.
    text.push_back(static_cast<wchar_t>(static_cast<unsigned char>(c)));
    return *this;
}

Builder& Builder::operator<<(bool v) {
    text.push_back(v ? L'1' : L'0');
    return *this;
}

// The narrower integer overloads widen to the long long pair, signed to signed and unsigned to
// unsigned, so the value is preserved and the digits are produced in one place.
Builder& Builder::operator<<(int v) {
    return *this << static_cast<long long>(v);
}

Builder& Builder::operator<<(unsigned v) {
    return *this << static_cast<unsigned long long>(v);
}

Builder& Builder::operator<<(long v) {
    return *this << static_cast<long long>(v);
}

Builder& Builder::operator<<(unsigned long v) {
    return *this << static_cast<unsigned long long>(v);
}

Builder& Builder::operator<<(long long v) {
    // The magnitude in unsigned arithmetic, so that the most negative value
    // needs no special case.
    const unsigned long long magnitude =
        v < 0 ? 0ull - static_cast<unsigned long long>(v) : static_cast<unsigned long long>(v);
    if (v < 0) {
        text.push_back(L'-');
    }
    return *this << magnitude;
}

Builder& Builder::operator<<(unsigned long long v) {
    // Twenty digits are exactly enough for the largest 64-bit value, 18446744073709551615. They
    // are filled from the end backwards, because the division yields the lowest digit first, and
    // the do loop makes zero come out as "0".
    wchar_t digits[20];
    wchar_t* first = std::end(digits);
    do {
        *--first = static_cast<wchar_t>(L'0' + v % 10);
        v /= 10;
    } while (v != 0);
    text.append(first, std::end(digits));
    return *this;
}

Builder& Builder::operator<<(const void* p) {
    // What the stream itself does: the C runtime's "%p", widened.
    char narrow[32];
    // snprintf returns the length the full text would have, which may exceed the buffer. The
    // append is therefore capped at 31 characters, and a negative reply appends nothing.
    const int length = std::snprintf(narrow, sizeof narrow, "%p", p);
    if (length > 0) {
        text.append(narrow, narrow + std::min<std::size_t>(length, sizeof narrow - 1));
    }
    return *this;
}

} // namespace tstrings
