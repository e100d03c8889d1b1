#pragma once

#include <algorithm>
#include <cstddef>
#include <string>
#include <utility>

#include "ByteSource.h"

// Serves the bytes of a string, then the end of the input.
class StringByteSource : public ByteSource {
public:
    explicit StringByteSource(std::string bytes) : bytes(std::move(bytes)) {}

    std::size_t read(char* buffer, std::size_t size) override {
        const std::size_t count = std::min(size, bytes.size() - pos);
        bytes.copy(buffer, count, pos);
        pos += count;
        return count;
    }
    bool failed() const override { return false; }

protected:
    bool exhausted() const { return pos == bytes.size(); }

private:
    std::string bytes;
    std::size_t pos = 0;
};
