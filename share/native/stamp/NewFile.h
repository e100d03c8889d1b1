#pragma once

#include <filesystem>
#include <memory>
#include <optional>

#include "ByteReader.h"

namespace stamp {

// A file this process has just created for writing, with the platform's
// guarantees: it did not exist before, and no link planted under its name
// was followed. Implemented once per platform (linux/, windows/).
class NewFile {
public:
    // The new file, with the permissions of modeFrom where the platform has
    // them (the default ones when modeFrom is empty); nothing when the name
    // is taken already (by a file, a link or a directory). Throws
    // StampError for any other failure.
    static std::optional<NewFile> create(const std::filesystem::path& path, const std::filesystem::path& modeFrom);

    NewFile(NewFile&&) noexcept;
    NewFile& operator=(NewFile&&) noexcept;
    ~NewFile();

    void write(const Bytes& bytes);
    // Puts the data on the disk and closes the file.
    void commit();

private:
    class Handle;
    explicit NewFile(std::unique_ptr<Handle> handle);
    std::unique_ptr<Handle> handle;
    std::filesystem::path path;
};

// Renames from to to, replacing to, and puts the rename on the disk.
// Throws StampError naming to.
void replaceFile(const std::filesystem::path& from, const std::filesystem::path& to);

// While it lives, an interrupt or a termination request (POSIX signals;
// nothing on Windows) removes the file before the process ends.
class RemoveOnSignal {
public:
    explicit RemoveOnSignal(const std::filesystem::path& path);
    RemoveOnSignal(const RemoveOnSignal&) = delete;
    RemoveOnSignal& operator=(const RemoveOnSignal&) = delete;
    ~RemoveOnSignal();
};

} // namespace stamp
