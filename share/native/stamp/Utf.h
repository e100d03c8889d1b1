#pragma once

#include <string>

namespace stamp {

// UTF-8 to UTF-16; throws StampError naming what on a malformed sequence
// (an overlong form, a surrogate, a value above U+10FFFF).
std::u16string utf16FromUtf8(const std::string& text, const std::string& what);
// UTF-16 to UTF-8 (for wide command-line arguments); an unpaired surrogate
// becomes U+FFFD.
std::string utf8FromUtf16(const std::u16string& text);
// text for one line of a message: control characters (a line feed, an
// escape) and bytes that are not UTF-8 written as \n, \x1b and the like.
std::string printable(const std::string& text);

} // namespace stamp
