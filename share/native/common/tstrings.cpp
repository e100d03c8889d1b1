#include "tstrings.h"

#include <climits>
#include <cstdarg>
#include <cwctype>

#include "Errors.h"
#include "PlatformText.h"

namespace {

using platform_text::CodePage;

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
    if (needed < 0) {
        throw makeError(replyError, OV_CODE_LOCATION);
    }
    if (needed == 0) {
        return result;
    }
    result.resize(static_cast<std::size_t>(needed));
    const int written = converter(codePage, text.data(), inLength, &result[0], needed);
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

bool startsWith(const NativeString& text, const NativeString& prefix) {
    return text.size() >= prefix.size() &&
           text.compare(0, prefix.size(), prefix) == 0;
}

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
    pieces.push_back(text.substr(start));
    return pieces;
}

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
        va_start(args, fmt);
        const platform_text::FormatResult reply = platform_text::formatWide(
            &result[0], result.size(), fmt, args, written);
        va_end(args);

        if (reply == platform_text::FormatResult::ok) {
            result.resize(written);
            return result;
        }
        if (reply == platform_text::FormatResult::rejected) {
            throw makeError(tstrings::Builder()
                                << "tstrings::format(\"" << fmt
                                << "\") failed: the formatter cannot process the format"
                                   " or its arguments",
                            OV_CODE_LOCATION);
        }
    }
}

Builder::Builder(const std::string& utf8) {
    stream << fromUtf8(utf8);
}

Builder& Builder::operator<<(const NativeString& text) {
    stream << text;
    return *this;
}

Builder& Builder::operator<<(const wchar_t* text) {
    if (text != nullptr) {
        stream << text;
    }
    return *this;
}

Builder& Builder::operator<<(const char* text) {
    if (text == nullptr) {
        return *this;
    }
    NativeString widened;
    for (const char* p = text; *p != '\0'; ++p) {
        widened.push_back(static_cast<wchar_t>(static_cast<unsigned char>(*p)));
    }
    stream << widened;
    return *this;
}

Builder& Builder::operator<<(const std::string& utf8) {
    stream << fromUtf8(utf8);
    return *this;
}

Builder& Builder::operator<<(wchar_t c) {
    stream.put(c);
    return *this;
}

Builder& Builder::operator<<(int v) {
    stream << v;
    return *this;
}

Builder& Builder::operator<<(unsigned v) {
    stream << v;
    return *this;
}

Builder& Builder::operator<<(long v) {
    stream << v;
    return *this;
}

Builder& Builder::operator<<(unsigned long v) {
    stream << v;
    return *this;
}

Builder& Builder::operator<<(long long v) {
    stream << v;
    return *this;
}

Builder& Builder::operator<<(unsigned long long v) {
    stream << v;
    return *this;
}

NativeString Builder::str() const {
    return stream.str();
}

std::ostream& operator<<(std::ostream& os, const Builder& builder) {
    return os << toUtf8(builder.str());
}

} // namespace tstrings
