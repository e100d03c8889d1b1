#pragma once

#include <cstdio>
#include <memory>

// Owner of a C runtime stream: closes it with fclose.
struct FileCloser {
    void operator()(std::FILE* stream) const { std::fclose(stream); }
};
using UniqueFile = std::unique_ptr<std::FILE, FileCloser>;
