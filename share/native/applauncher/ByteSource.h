#pragma once

#include <cstddef>
#include <cstdio>

// Where TextLineReader takes its bytes from.
class ByteSource {
public:
    virtual ~ByteSource() = default;
    // Up to size bytes into buffer; 0 at the end of the input or on failure.
    virtual std::size_t read(char* buffer, std::size_t size) = 0;
    // After read returned 0: true when reading failed (errno says why).
    virtual bool failed() const = 0;
};

// The bytes of a C runtime stream, which it does not own, from where the
// stream stands.
class FileByteSource : public ByteSource {
public:
    explicit FileByteSource(std::FILE* file) : file(file) {}
    std::size_t read(char* buffer, std::size_t size) override {
        return std::fread(buffer, 1, size, file);
    }
    bool failed() const override { return std::ferror(file) != 0; }

private:
    std::FILE* file;
};
