#include "TextLineReader.h"

#include <algorithm>
#include <cerrno>

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include "Errors.h"

namespace {

constexpr char endOfText = '\x1a';

#ifndef _WIN32
bool isDirectory(std::FILE* file) {
    struct stat status;
    return fstat(fileno(file), &status) == 0 && S_ISDIR(status.st_mode);
}
#endif

} // namespace

UniqueFile openForReading(const NativeString& path) {
#ifdef _WIN32
    // The UTF-16 text as it is, unpaired surrogates included; _wfopen shares
    // read and write access.
    return UniqueFile(_wfopen(path.c_str(), L"rb"));
#else
    // The host's wchar_t holds UTF-16 units, which the C library would take
    // for UTF-32; UTF-8 names the same file.
    UniqueFile file(std::fopen(tstrings::toUtf8(path).c_str(), "rb"));
    // The Windows runtime refuses to open a directory; POSIX opens it and
    // fails only the first read. Refuse it here too, so that a directory is
    // an open error on every build.
    if (file && isDirectory(file.get())) {
        file.reset();
        errno = EISDIR;
    }
    return file;
#endif
}

UniqueFile openForReadingOrThrow(const NativeString& path) {
    UniqueFile input = openForReading(path);
    if (!input) {
        const std::string error = errnoText();
        throw makeError(tstrings::Builder() << "Error opening \"" << path
                                            << "\" file: " << error,
                        OV_CODE_LOCATION);
    }
    return input;
}

TextLineReader::TextLineReader(ByteSource& input, std::size_t chunkSize)
    : input(input), buffer(chunkSize == 0 ? 1 : chunkSize) {}

bool TextLineReader::fill() {
    pos = 0;
    size = 0;
    if (finished) {
        return false;
    }
    size = input.read(buffer.data(), buffer.size());
    if (size == 0) {
        finished = true;
        failed = input.failed();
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
