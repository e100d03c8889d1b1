// The stamp tool's file creation and replacement on Windows.
#include "NewFile.h"

#include <windows.h>

#include <algorithm>
#include <system_error>

#include "FileIo.h"
#include "OwnedHandle.h"
#include "StampError.h"

namespace stamp {

namespace {

[[noreturn]] void failed(const std::filesystem::path& path, DWORD error) {
    throw StampError("cannot write " + shown(path) + ": " +
                     std::error_code(static_cast<int>(error), std::system_category()).message());
}

} // namespace

class NewFile::Handle {
public:
    explicit Handle(UniqueFileHandle file) : file(std::move(file)) {}
    UniqueFileHandle file;
};

NewFile::NewFile(std::unique_ptr<Handle> handle) : handle(std::move(handle)) {}
NewFile::NewFile(NewFile&&) noexcept = default;
NewFile& NewFile::operator=(NewFile&&) noexcept = default;
NewFile::~NewFile() = default;

std::optional<NewFile> NewFile::create(const std::filesystem::path& path, const std::filesystem::path&) {
    // CREATE_NEW fails on any existing name, and a reparse point (a link)
    // at the last component counts as one: it is not followed.
    UniqueFileHandle file(CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                      FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) {
        const DWORD error = GetLastError();
        if (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS) {
            return std::nullopt;
        }
        failed(path, error);
    }
    NewFile created(std::make_unique<Handle>(std::move(file)));
    created.path = path;
    return created;
}

void NewFile::write(const Bytes& bytes) {
    constexpr std::size_t chunk = 1u << 30;
    for (std::size_t done = 0; done < bytes.size();) {
        const DWORD wanted = static_cast<DWORD>(std::min(bytes.size() - done, chunk));
        DWORD written = 0;
        if (!WriteFile(handle->file.get(), bytes.data() + done, wanted, &written, nullptr) || written == 0) {
            failed(path, GetLastError());
        }
        done += written;
    }
}

void NewFile::commit() {
    if (!FlushFileBuffers(handle->file.get())) {
        failed(path, GetLastError());
    }
    handle->file.reset();
}

void replaceFile(const std::filesystem::path& from, const std::filesystem::path& to) {
    if (!MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        failed(to, GetLastError());
    }
}

// Windows ends a process on Ctrl+C without unwinding; the temporary file
// stays then, as it did before.
RemoveOnSignal::RemoveOnSignal(const std::filesystem::path&) {}
RemoveOnSignal::~RemoveOnSignal() = default;

} // namespace stamp
