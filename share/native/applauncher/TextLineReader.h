#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "ByteSource.h"
#include "UniqueFile.h"
#include "tstrings.h"

// Opens path for reading in binary mode without denying other processes read
// or write access. Null on failure, and errno says why.
UniqueFile openForReading(const NativeString& path);

// openForReading, or the OvError "Error opening "<path>" file: <error>" with
// the runtime library's text for errno.
UniqueFile openForReadingOrThrow(const NativeString& path);

// Splits binary input into lines the way the C runtime's text mode reads
// a file on Windows, so that every build sees the same lines: a line ends at
// LF, a CR right before the LF is dropped, any other CR stays, and a byte 0x1A
// ends the input like the end of the file.
class TextLineReader {
public:
    static constexpr std::size_t defaultChunkSize = 64 * 1024;

    // chunkSize (not 0) is how many bytes each read asks for.
    explicit TextLineReader(ByteSource& input, std::size_t chunkSize = defaultChunkSize);
    TextLineReader(const TextLineReader&) = delete;
    TextLineReader& operator=(const TextLineReader&) = delete;

    // The next line without its line end; false when no line is left (an
    // empty line before a LF counts as a line, the last line needs no LF).
    bool readLine(std::string& line);
    // After readLine returned false: true when the input ended, false when
    // reading failed (errno says why).
    bool reachedEnd() const { return !failed; }

private:
    bool fill();

    ByteSource& input;
    std::vector<char> buffer;
    std::size_t pos = 0;
    std::size_t size = 0;
    bool finished = false;
    bool failed = false;
};
