#include "Errors.h"

#include <cerrno>
#include <cstring>
#include <vector>

#include "Logging.h"
#include "PlatformText.h"
#include "SourceFileName.h"

namespace {

// The classic locale's space characters; bytes 0x80 and above never count.
bool isClassicSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' ||
           c == '\r';
}

// what() is UTF-8; text that does not decode keeps its bytes one by one so
// that the record still shows something.
NativeString decodeMessage(const char* utf8) {
    const std::string bytes(utf8 != nullptr ? utf8 : "");
    NativeString text = tstrings::fromUtf8(bytes);
    if (text.empty() && !bytes.empty()) {
        return (tstrings::Builder() << bytes.c_str()).str();
    }
    return text;
}

void logError(const CodeLocation& catchSite, const NativeString& message) {
    const NativeString file =
        tstrings::fromUtf8(sourceFileName(catchSite.file ? catchSite.file : ""));
    const NativeString function =
        tstrings::fromUtf8(catchSite.function ? catchSite.function : "");
    Logger::defaultLogger().log(LogLevel::ERROR, file.c_str(), catchSite.line,
                                function.c_str(), message);
}

// Index of the parenthesis that opens the group closed at index close, or
// npos.
std::size_t matchingOpen(const std::string& s, std::size_t close) {
    int depth = 0;
    for (std::size_t i = close + 1; i-- > 0;) {
        if (s[i] == ')') {
            ++depth;
        } else if (s[i] == '(') {
            if (--depth == 0) {
                return i;
            }
        }
    }
    return std::string::npos;
}

} // namespace

namespace errors_detail {

std::string functionNameFromPretty(const char* prettyFunction) {
    std::string s(prettyFunction != nullptr ? prettyFunction : "");
    // clang and GCC append the template arguments: " [T = int]".
    if (!s.empty() && s.back() == ']') {
        const std::size_t open = s.rfind(" [");
        if (open != std::string::npos) {
            s.erase(open);
        }
    }
    // Qualifiers after the parameter list: " const", " &&", " noexcept".
    const std::size_t close = s.rfind(')');
    if (close == std::string::npos) {
        return s; // Not a function signature (MSVC's __FUNCTION__ already is the name).
    }
    const std::size_t open = matchingOpen(s, close);
    if (open == std::string::npos || open == 0) {
        return s;
    }
    std::size_t end = open;
    // The name starts after the last blank outside of <> and () before it.
    int depth = 0;
    std::size_t begin = 0;
    for (std::size_t i = end; i-- > 0;) {
        const char c = s[i];
        if (c == ')' || c == '>') {
            ++depth;
        } else if (c == '(' || c == '<') {
            if (depth > 0) {
                --depth;
            }
        } else if (c == ' ' && depth == 0) {
            begin = i + 1;
            break;
        }
    }
    // A return type written as "T *" or "T &" leaves its marker in front.
    while (begin < end && (s[begin] == '*' || s[begin] == '&')) {
        ++begin;
    }
    return s.substr(begin, end - begin);
}

} // namespace errors_detail

std::string makeLocatedMessage(const char* what, const CodeLocation& where) {
    std::string result(sourceFileName(where.file != nullptr ? where.file : ""));
    result += '(';
    result += std::to_string(where.line);
    result += ") at ";
    result += where.function != nullptr ? where.function : "";
    result += "(): ";
    result += what != nullptr ? what : "";
    return result;
}

OvError<std::runtime_error> makeError(const tstrings::Builder& message,
                                      const CodeLocation& where) {
    return makeError(tstrings::toUtf8(message.str()), where);
}

OvError<std::runtime_error> makeError(const std::string& utf8Message,
                                      const CodeLocation& where) {
    return OvError<std::runtime_error>(std::runtime_error(utf8Message), where);
}

OvError<std::runtime_error> makeError(const char* utf8Message,
                                      const CodeLocation& where) {
    return makeError(std::string(utf8Message != nullptr ? utf8Message : ""), where);
}

void reportException(const CodeLocation& catchSite, const std::runtime_error& e) {
    // what() is UTF-8; decoding it (rather than widening byte by byte) keeps
    // non-ASCII messages from being double-encoded in the record.
    logError(catchSite, (tstrings::Builder() << "Exception with message '"
                                             << decodeMessage(e.what()) << "' caught")
                            .str());
}

void reportUnknownException(const CodeLocation& catchSite) {
    logError(catchSite, NativeString(L"Unknown exception caught"));
}

void reportCurrentException(const CodeLocation& catchSite) {
    try {
        throw;
    } catch (const std::runtime_error& e) {
        reportException(catchSite, e);
    } catch (...) {
        reportUnknownException(catchSite);
    }
}

std::string errnoText() {
    const int errnum = errno;
    std::vector<wchar_t> buffer(2048, L'\0');
    if (!platform_text::errnoTextWide(errnum, buffer.data(), buffer.size())) {
        return std::string();
    }
    return tstrings::toUtf8(NativeString(buffer.data()));
}

std::string joinSentences(const std::string& a, const std::string& b) {
    std::size_t aEnd = a.size();
    while (aEnd > 0 && isClassicSpace(a[aEnd - 1])) {
        --aEnd;
    }
    std::size_t bBegin = 0;
    std::size_t bEnd = b.size();
    while (bBegin < bEnd && isClassicSpace(b[bBegin])) {
        ++bBegin;
    }
    while (bEnd > bBegin && isClassicSpace(b[bEnd - 1])) {
        --bEnd;
    }
    const std::string a1 = a.substr(0, aEnd);
    const std::string b1 = b.substr(bBegin, bEnd - bBegin);
    if (a1.empty()) {
        return b1;
    }
    if (b1.empty()) {
        return a1;
    }
    const char last = a1.back();
    const bool endsSentence = last != '\0' && std::strchr(";.,:!?", last) != nullptr;
    return a1 + (endsSentence ? " " : ". ") + b1;
}
