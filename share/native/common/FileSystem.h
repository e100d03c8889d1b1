#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "tstrings.h"

// The file operations of the class-data archive cache, one definition per
// platform (LinuxFileSystem.cpp, WinFileSystem.cpp). None throws: a failure
// is a false, empty or absent result, and the caller falls back.
namespace FileSystem {

// What tells one version of a file from another.
struct FileStamp {
    std::uint64_t size = 0;
    // The last modification, in the platform's finest unit.
    std::int64_t modified = 0;
    // The file's identity on its volume (inode, file index); a rename keeps it.
    std::uint64_t identity = 0;
    bool directory = false;

    bool operator==(const FileStamp& other) const {
        return size == other.size && modified == other.modified &&
               identity == other.identity && directory == other.directory;
    }
    bool operator!=(const FileStamp& other) const { return !(*this == other); }
};

// The stamp as one line of text: "<size> <modified> <identity>".
std::string stampText(const FileStamp& stamp);

// The stamp of what is at path, links followed; nullopt when nothing is.
std::optional<FileStamp> stamp(const NativeString& path);

// Makes path a directory with its missing parents; true when it is one
// afterwards.
bool makeDirectories(const NativeString& path);
// Makes the one directory path, its parent existing; true when it made it.
bool makeDirectory(const NativeString& path);
// Creates a new empty file; false when anything exists at path or the
// directory refuses it.
bool createNew(const NativeString& path);
// The whole file when it is at most maxSize bytes.
std::optional<std::string> read(const NativeString& path, std::size_t maxSize);
// Creates or truncates the file and writes bytes; false when not all of
// them were written.
bool write(const NativeString& path, const std::string& bytes);
// Renames from to to, replacing a file at to, in one step.
bool replace(const NativeString& from, const NativeString& to);
bool remove(const NativeString& path);
// The bytes this user may still write on the volume that holds path.
std::optional<std::uint64_t> freeSpace(const NativeString& path);
// The names of the directory's entries, "." and ".." left out.
NativeStringArray list(const NativeString& dir);

} // namespace FileSystem
