#include "TextLineReader.h"

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <system_error>

namespace {

constexpr std::size_t chunkSize = 64 * 1024;
constexpr char endOfText = '\x1a';

} // namespace

std::ifstream openForReading(const NativeString& path) {
    // The path goes through UTF-8 so that the host build, whose wchar_t is
    // not UTF-16, names the same file. The stream's open shares read and
    // write access on Windows.
    const std::filesystem::path fsPath = std::filesystem::u8path(tstrings::toUtf8(path));
    std::ifstream stream(fsPath, std::ios::in | std::ios::binary);
    if (!stream) {
        return stream;
    }
    // POSIX opens a directory for reading; the Windows runtime refuses it.
    std::error_code ignored;
    if (std::filesystem::is_directory(fsPath, ignored)) {
        stream.close();
        stream.setstate(std::ios::failbit);
        errno = EISDIR;
    }
    return stream;
}

TextLineReader::TextLineReader(std::istream& input) : input(input), buffer(chunkSize) {}

bool TextLineReader::fill() {
    pos = 0;
    size = 0;
    if (finished) {
        return false;
    }
    input.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
    size = static_cast<std::size_t>(input.gcount());
    if (size == 0) {
        finished = true;
        failed = input.bad();
        return false;
    }
    return true;
}

bool TextLineReader::readLine(std::string& line) {
    line.clear();
    bool gotText = false;
    while (pos < size || fill()) {
        const char* const begin = buffer.data() + pos;
        const char* const end = buffer.data() + size;
        const char* const stop = std::find_if(
            begin, end, [](char c) { return c == '\n' || c == endOfText; });
        line.append(begin, stop);
        gotText = gotText || stop != begin;
        pos = static_cast<std::size_t>(stop - buffer.data());
        if (stop == end) {
            continue;
        }
        if (*stop == endOfText) {
            finished = true;
            pos = size;
            break;
        }
        ++pos;
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        return true;
    }
    return gotText;
}
