#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "Image.h"

namespace pack {

class StepLog;

// One output format. A writer takes a finished image and writes one file;
// halyard-pack gives it a temporary path beside the final one and renames
// the file only once write returned, so a failed or interrupted run never
// leaves a half-written output under the final name.
class FormatWriter {
public:
    virtual ~FormatWriter() = default;

    // "zip", "tar.gz", "msi", "deb".
    virtual std::string name() const = 0;
    virtual bool fits(const Target& target) const = 0;
    // The output's file name, without a directory.
    virtual std::string fileName(const Image& image) const = 0;
    // Throws PackError. With SOURCE_DATE_EPOCH set (Reproducible.h) the
    // same image gives the same bytes.
    virtual void write(const Image& image, const std::filesystem::path& output,
                       StepLog& log) const = 0;
};

} // namespace pack
