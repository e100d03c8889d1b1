// The code-page converter, the wide formatter and the errno text on Linux.
// UTF-8 <-> UTF-16 behave like MultiByteToWideChar with MB_ERR_INVALID_CHARS
// (invalid input gives 0) and WideCharToMultiByte with flags 0 (an unpaired
// surrogate becomes U+FFFD). The "ANSI" code page of the runtime's argument
// strings is UTF-8 too: the runtime decodes them by the locale, which is
// UTF-8 on every current distribution. Each wchar_t holds one UTF-16 unit,
// so the core's texts have the same units on both platforms.
#include "PlatformText.h"

#include <cerrno>
#include <cstring>
#include <cwchar>
#include <string>

namespace {

// Writes or counts one unit; false when out is full.
template <class Unit>
bool put(Unit* out, int outLength, int& count, Unit unit) {
    if (out != nullptr) {
        if (count >= outLength) {
            return false;
        }
        out[count] = unit;
    }
    ++count;
    return true;
}

bool isHighSurrogate(unsigned long u) { return u >= 0xD800 && u <= 0xDBFF; }
bool isLowSurrogate(unsigned long u) { return u >= 0xDC00 && u <= 0xDFFF; }

bool putUtf8(char* out, int outLength, int& count, unsigned long cp) {
    auto b = [&](unsigned long v) {
        return put(out, outLength, count, static_cast<char>(static_cast<unsigned char>(v)));
    };
    if (cp < 0x80) {
        return b(cp);
    }
    if (cp < 0x800) {
        return b(0xC0 | (cp >> 6)) && b(0x80 | (cp & 0x3F));
    }
    if (cp < 0x10000) {
        return b(0xE0 | (cp >> 12)) && b(0x80 | ((cp >> 6) & 0x3F)) &&
               b(0x80 | (cp & 0x3F));
    }
    return b(0xF0 | (cp >> 18)) && b(0x80 | ((cp >> 12) & 0x3F)) &&
           b(0x80 | ((cp >> 6) & 0x3F)) && b(0x80 | (cp & 0x3F));
}

// The next code point of valid UTF-8 at in[i], or false.
bool decodeUtf8(const unsigned char* in, int length, int& i, unsigned long& cp) {
    const unsigned char lead = in[i];
    int extra;
    unsigned long min;
    if (lead < 0x80) {
        cp = lead;
        ++i;
        return true;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
        extra = 1;
        min = 0x80;
        cp = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        extra = 2;
        min = 0x800;
        cp = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        extra = 3;
        min = 0x10000;
        cp = lead & 0x07;
    } else {
        return false;
    }
    if (length - i - 1 < extra) {
        return false;
    }
    for (int k = 1; k <= extra; ++k) {
        const unsigned char c = in[i + k];
        if ((c & 0xC0) != 0x80) {
            return false;
        }
        cp = (cp << 6) | (c & 0x3F);
    }
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        return false;
    }
    i += extra + 1;
    return true;
}

} // namespace

namespace platform_text {

int wideToMultiByte(CodePage, const wchar_t* in, int inLength, char* out,
                    int outLength) {
    if (inLength <= 0 || (out != nullptr && outLength <= 0)) {
        return 0;
    }
    int count = 0;
    for (int i = 0; i < inLength; ++i) {
        unsigned long u = static_cast<unsigned long>(in[i]);
        unsigned long cp;
        if (isHighSurrogate(u) && i + 1 < inLength &&
            isLowSurrogate(static_cast<unsigned long>(in[i + 1]))) {
            cp = 0x10000 + ((u - 0xD800) << 10) +
                 (static_cast<unsigned long>(in[i + 1]) - 0xDC00);
            ++i;
        } else if (isHighSurrogate(u) || isLowSurrogate(u) || u > 0x10FFFF) {
            cp = 0xFFFD;
        } else {
            // A wchar_t above 0xFFFF (a host-only UTF-32 literal) is taken as
            // the code point it names.
            cp = u;
        }
        if (!putUtf8(out, outLength, count, cp)) {
            return 0;
        }
    }
    return count;
}

int multiByteToWide(CodePage, const char* in, int inLength, wchar_t* out,
                    int outLength) {
    if (inLength <= 0 || (out != nullptr && outLength <= 0)) {
        return 0;
    }
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(in);
    int count = 0;
    int i = 0;
    while (i < inLength) {
        unsigned long cp;
        if (!decodeUtf8(bytes, inLength, i, cp)) {
            return 0;
        }
        if (cp >= 0x10000) {
            cp -= 0x10000;
            if (!put(out, outLength, count, static_cast<wchar_t>(0xD800 + (cp >> 10))) ||
                !put(out, outLength, count, static_cast<wchar_t>(0xDC00 + (cp & 0x3FF)))) {
                return 0;
            }
        } else if (!put(out, outLength, count, static_cast<wchar_t>(cp))) {
            return 0;
        }
    }
    return count;
}

FormatResult formatWide(wchar_t* buffer, std::size_t count, const wchar_t* format,
                        va_list args, std::size_t& written) {
    errno = 0;
    const int reply = std::vswprintf(buffer, count, format, args);
    if (reply >= 0) {
        written = static_cast<std::size_t>(reply);
        return FormatResult::ok;
    }
    // glibc leaves errno alone when the text does not fit and sets EILSEQ
    // (or EINVAL) when it cannot convert.
    if (errno == EILSEQ || errno == EINVAL) {
        return FormatResult::rejected;
    }
    return FormatResult::noRoom;
}

namespace {
// strerror_r is the XSI one (int) or the GNU one (char*) by feature macros.
[[maybe_unused]] const char* strerrorResult(int rc, const char* buffer) {
    return rc == 0 ? buffer : nullptr;
}
[[maybe_unused]] const char* strerrorResult(const char* text, const char*) { return text; }
} // namespace

bool errnoTextWide(int errnum, wchar_t* buffer, std::size_t count) {
    if (count == 0) {
        return false;
    }
    char narrow[1024] = {};
    const char* text = strerrorResult(strerror_r(errnum, narrow, sizeof narrow), narrow);
    if (text == nullptr) {
        return false;
    }
    const int length = static_cast<int>(std::strlen(text));
    const int units = multiByteToWide(CodePage::utf8, text, length, nullptr, 0);
    if (units < 0 || static_cast<std::size_t>(units) >= count) {
        return false;
    }
    multiByteToWide(CodePage::utf8, text, length, buffer, units);
    buffer[units] = L'\0';
    return true;
}

} // namespace platform_text
