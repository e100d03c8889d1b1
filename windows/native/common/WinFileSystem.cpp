// FileSystem on Windows: the wide file functions of kernel32. Files are
// opened with every sharing mode, so that a runtime that maps an archive
// does not stop another launcher from checking it.
#include "FileSystem.h"

#include <windows.h>

#include "OwnedHandle.h"
#include "Paths.h"

namespace {

constexpr DWORD shareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

UniqueFileHandle openFile(const NativeString& path, DWORD access, DWORD disposition) {
    // FILE_FLAG_BACKUP_SEMANTICS lets a directory be opened too.
    return UniqueFileHandle(CreateFileW(path.c_str(), access, shareAll, nullptr, disposition,
                                        FILE_ATTRIBUTE_NORMAL | FILE_FLAG_BACKUP_SEMANTICS,
                                        nullptr));
}

bool isDirectory(const NativeString& path) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// The runtime makes a static archive read-only, which would stop both a
// rename over it and its removal.
void clearReadOnly(const NativeString& path) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY)) {
        SetFileAttributesW(path.c_str(), attributes & ~FILE_ATTRIBUTE_READONLY);
    }
}

struct FindCloser {
    using Type = HANDLE;
    static Type invalid() { return INVALID_HANDLE_VALUE; }
    static void close(Type handle) { FindClose(handle); }
};

} // namespace

namespace FileSystem {

std::optional<FileStamp> stamp(const NativeString& path) {
    if (path.empty()) {
        return std::nullopt;
    }
    const UniqueFileHandle file = openFile(path, FILE_READ_ATTRIBUTES, OPEN_EXISTING);
    BY_HANDLE_FILE_INFORMATION info = {};
    if (!file || !GetFileInformationByHandle(file.get(), &info)) {
        return std::nullopt;
    }
    FileStamp result;
    result.size = (static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
    result.modified = static_cast<std::int64_t>(
        (static_cast<std::uint64_t>(info.ftLastWriteTime.dwHighDateTime) << 32) |
        info.ftLastWriteTime.dwLowDateTime);
    result.identity = (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
    result.directory = (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    return result;
}

bool makeDirectory(const NativeString& path) {
    return CreateDirectoryW(path.c_str(), nullptr) != FALSE;
}

bool createNew(const NativeString& path) {
    return static_cast<bool>(openFile(path, GENERIC_WRITE, CREATE_NEW));
}

std::optional<std::string> read(const NativeString& path, std::size_t maxSize) {
    const UniqueFileHandle file = openFile(path, GENERIC_READ, OPEN_EXISTING);
    if (!file || isDirectory(path)) {
        return std::nullopt;
    }
    std::string bytes;
    char buffer[4096];
    while (true) {
        DWORD count = 0;
        if (!ReadFile(file.get(), buffer, sizeof buffer, &count, nullptr)) {
            return std::nullopt;
        }
        if (count == 0) {
            return bytes;
        }
        bytes.append(buffer, count);
        if (bytes.size() > maxSize) {
            return std::nullopt;
        }
    }
}

bool write(const NativeString& path, const std::string& bytes) {
    const UniqueFileHandle file = openFile(path, GENERIC_WRITE, CREATE_ALWAYS);
    if (!file) {
        return false;
    }
    DWORD written = 0;
    return WriteFile(file.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written,
                     nullptr) &&
           written == bytes.size();
}

bool replace(const NativeString& from, const NativeString& to) {
    clearReadOnly(to);
    return MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING) != 0;
}

bool remove(const NativeString& path) {
    clearReadOnly(path);
    return DeleteFileW(path.c_str()) != 0;
}

std::optional<std::uint64_t> freeSpace(const NativeString& path) {
    ULARGE_INTEGER available = {};
    if (!GetDiskFreeSpaceExW(path.c_str(), &available, nullptr, nullptr)) {
        return std::nullopt;
    }
    return available.QuadPart;
}

NativeStringArray list(const NativeString& dir) {
    NativeStringArray names;
    WIN32_FIND_DATAW entry = {};
    const OwnedHandle<FindCloser> search(
        FindFirstFileW(FileUtils::joinPath(dir, L"*").c_str(), &entry));
    if (!search) {
        return names;
    }
    do {
        const NativeString name = entry.cFileName;
        if (name != L"." && name != L"..") {
            names.push_back(name);
        }
    } while (FindNextFileW(search.get(), &entry));
    return names;
}

} // namespace FileSystem
