#include "TextLineReader.h"

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <system_error>

#include "Errors.h"

namespace {

constexpr char endOfText = '\x1a';

std::filesystem::path fileSystemPath(const NativeString& path) {
#ifdef _WIN32
    // The UTF-16 text as it is, unpaired surrogates included.
    return std::filesystem::path(path);
#else
    // The host's wchar_t holds UTF-16 units too, which path would take for
    // UTF-32; UTF-8 names the same file.
    return std::filesystem::u8path(tstrings::toUtf8(path));
#endif
}

} // namespace

std::ifstream openForReading(const NativeString& path) {
    // The stream's open shares read and write access on Windows.
    const std::filesystem::path fsPath = fileSystemPath(path);
    std::ifstream stream(fsPath, std::ios::in | std::ios::binary);
#ifndef _WIN32
    // The Windows runtime refuses to open a directory; POSIX opens it and
    // fails only the first read. Refuse it here too, so that a directory is
    // an open error on every build (Windows skips the extra query).
    std::error_code ignored;
    if (stream && std::filesystem::is_directory(fsPath, ignored)) {
        stream.close();
        stream.setstate(std::ios::failbit);
        errno = EISDIR;
    }
#endif
    return stream;
}

std::ifstream openForReadingOrThrow(const NativeString& path) {
    std::ifstream input = openForReading(path);
    if (!input) {
        const std::string error = errnoText();
        throw makeError(tstrings::Builder() << "Error opening \"" << path
                                            << "\" file: " << error,
                        OV_CODE_LOCATION);
    }
    return input;
}

TextLineReader::TextLineReader(std::istream& input, std::size_t chunkSize)
    : input(input), buffer(chunkSize == 0 ? 1 : chunkSize) {}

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
