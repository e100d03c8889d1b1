/*
 * Converts between UTF-8 and UTF-16 and makes text fit for a message. The two functions that read
 * UTF-8 share nextCodePoint, so they agree on what is malformed but react differently:
 * utf16FromUtf8 throws, while printable escapes the byte and goes on. utf8FromUtf16 refuses
 * nothing and replaces what it cannot pair.
 */
#include "Utf.h"

#include "StampError.h"

namespace stamp {

namespace {

// Expects a code point up to U+10FFFF that is no surrogate, and does not check it; utf8FromUtf16
// has sorted out surrogates before the call.
void appendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | c >> 6);
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | c >> 12);
        out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | c >> 18);
        out += static_cast<char>(0x80 | (c >> 12 & 0x3F));
        out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// Reads the code point at text[i] and moves i past it; false, with i
// unchanged, for a malformed sequence (an overlong form, a surrogate, a
// value above U+10FFFF, a cut or a stray byte).
bool nextCodePoint(const std::string& text, std::size_t& i, char32_t& c) {
    // The caller must ensure that i is below text.size().
    const unsigned char lead = static_cast<unsigned char>(text[i]);
    std::size_t extra = 0;
    // The smallest code point that needs this many bytes. C0 80 decodes to 0, which is below 0x80,
    // and is refused as overlong.
    char32_t least = 0;
    if (lead < 0x80) {
        c = lead;
    } else if ((lead & 0xE0) == 0xC0) {
        extra = 1, c = lead & 0x1F, least = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        extra = 2, c = lead & 0x0F, least = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        extra = 3, c = lead & 0x07, least = 0x10000;
    } else {
        return false;
    }
    // Written as a subtraction, which cannot wrap because i is below the size. A three-byte lead
    // as the last byte leaves 1, which is not above 2, so it is refused.
    if (text.size() - i <= extra) {
        return false;
    }
    for (std::size_t k = 1; k <= extra; ++k) {
        const unsigned char next = static_cast<unsigned char>(text[i + k]);
        if ((next & 0xC0) != 0x80) {
            return false;
        }
        // Each following byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC.
        c = c << 6 | (next & 0x3F);
    }
    // ED A0 80 would give the surrogate 0xD800, and F4 90 80 80 the value 0x110000. On refusal c
    // may already be overwritten, so callers must not use it.
    if (c < least || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
        return false;
    }
    i += extra + 1;
    return true;
}

} // namespace

std::u16string utf16FromUtf8(const std::string& text, const std::string& what) {
    std::u16string out;
    for (std::size_t i = 0; i < text.size();) {
        char32_t c = 0;
        if (!nextCodePoint(text, i, c)) {
            throw StampError(what + " is not valid UTF-8");
        }
        if (c >= 0x10000) {
            // The remaining 20 bits are split into two halves of ten: U+1F600 becomes 0xF600, then
            // D83D and DE00.
            c -= 0x10000;
            out += static_cast<char16_t>(0xD800 + (c >> 10));
            out += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
        } else {
            out += static_cast<char16_t>(c);
        }
    }
    return out;
}

std::string printable(const std::string& text) {
    std::string out;
    const auto escaped = [&out](unsigned char byte) {
        const char* digits = "0123456789abcdef";
        out += "\\x";
        out += digits[byte >> 4];
        out += digits[byte & 0xF];
    };
    for (std::size_t i = 0; i < text.size();) {
        // nextCodePoint moves i, while the branches below need the first byte of the sequence.
        const std::size_t start = i;
        char32_t c = 0;
        if (!nextCodePoint(text, i, c)) {
            escaped(static_cast<unsigned char>(text[start]));
            // Skips one byte only, so valid text right after a bad byte is still read: E2 followed
            // by "A" gives \xe2A.
            i = start + 1;
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c == '\t') {
            out += "\\t";
        } else if (c < 0x20 || c == 0x7F) {
            escaped(static_cast<unsigned char>(c));
        } else if (c >= 0x80 && c <= 0x9F) {
            // C1 controls: terminals act on them as on escape sequences.
            for (std::size_t k = start; k < i; ++k) {
                // Writes the UTF-8 bytes, not the code point: U+009B comes out as \xc2\x9b.
                escaped(static_cast<unsigned char>(text[k]));
            }
        } else {
            out.append(text, start, i - start);
        }
    }
    return out;
}

std::string utf8FromUtf16(const std::u16string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char32_t c = text[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] <= 0xDFFF) {
            // The reverse of the split above: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
            c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = 0xFFFD;
        }
        appendUtf8(out, c);
    }
    return out;
}

} // namespace stamp
