// PrivateFiles on Windows: the attributes and the owner of every directory
// between the archives and the first one the system or the administrators
// own; CreateFileW with CREATE_NEW on the reparse point itself.
#include "PrivateFiles.h"

#include <windows.h>
#include <aclapi.h>
#include <sddl.h>

#include <memory>
#include <vector>

#include "OwnedHandle.h"
#include "Paths.h"

namespace {

struct LocalMemoryDeleter {
    void operator()(void* memory) const { LocalFree(memory); }
};

NativeString because(const NativeString& path, const wchar_t* what) {
    return L"\"" + path + L"\" " + what;
}

// The process's user, as the token names it; empty when it cannot be read.
std::vector<unsigned char> processUser() {
    HANDLE raw = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &raw)) {
        return {};
    }
    const UniqueHandle token(raw);
    DWORD size = 0;
    GetTokenInformation(token.get(), TokenUser, nullptr, 0, &size);
    std::vector<unsigned char> buffer(size);
    if (size == 0 || !GetTokenInformation(token.get(), TokenUser, buffer.data(), size, &size)) {
        return {};
    }
    return buffer;
}

// Owners whose directories no user can change: below them, only the
// directories up from the archives matter.
bool isSystemOwner(PSID owner) {
    if (IsWellKnownSid(owner, WinLocalSystemSid) ||
        IsWellKnownSid(owner, WinBuiltinAdministratorsSid)) {
        return true;
    }
    PSID installer = nullptr;
    if (!ConvertStringSidToSidW(
            L"S-1-5-80-956008885-3418522649-1831038044-1853292631-2271478464", &installer)) {
        return false;
    }
    const std::unique_ptr<void, LocalMemoryDeleter> owned(installer);
    return EqualSid(owner, installer) != FALSE;
}

NativeString parentOf(const NativeString& path) {
    const NativeString parent = FileUtils::parentDir(path);
    return parent.size() < path.size() ? parent : NativeString();
}

} // namespace

namespace PrivateFiles {

std::optional<NativeString> distrust(const NativeString& dir) {
    const std::vector<unsigned char> user = processUser();
    if (user.empty()) {
        return NativeString(L"the process's user cannot be read");
    }
    const PSID self = reinterpret_cast<const TOKEN_USER*>(user.data())->User.Sid;

    NativeString path = dir;
    while (!path.empty() && (path.back() == L'\\' || path.back() == L'/')) {
        path.pop_back();
    }
    // What is not there yet is made by the launcher, inside its parent.
    DWORD attributes = GetFileAttributesW(path.c_str());
    while (attributes == INVALID_FILE_ATTRIBUTES) {
        const DWORD error = GetLastError();
        const NativeString parent = parentOf(path);
        if ((error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND) || parent.empty()) {
            return because(path, L"cannot be examined");
        }
        path = parent;
        attributes = GetFileAttributesW(path.c_str());
    }
    while (true) {
        if (attributes == INVALID_FILE_ATTRIBUTES) {
            return because(path, L"cannot be examined");
        }
        if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) {
            return because(path, L"is a link or junction");
        }
        if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
            return because(path, L"is not a directory");
        }
        PSID owner = nullptr;
        PSECURITY_DESCRIPTOR descriptor = nullptr;
        const DWORD status =
            GetNamedSecurityInfoW(path.c_str(), SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION,
                                  &owner, nullptr, nullptr, nullptr, &descriptor);
        const std::unique_ptr<void, LocalMemoryDeleter> ownedDescriptor(descriptor);
        if (status != ERROR_SUCCESS || owner == nullptr) {
            return because(path, L"has no owner that can be read");
        }
        if (!EqualSid(owner, self)) {
            if (isSystemOwner(owner)) {
                return std::nullopt;
            }
            return because(path, L"belongs to another user");
        }
        const NativeString parent = parentOf(path);
        if (parent.empty()) {
            return std::nullopt;
        }
        path = parent;
        attributes = GetFileAttributesW(path.c_str());
    }
}

bool createExclusive(const NativeString& path, const std::string& bytes) {
    // CREATE_NEW fails on whatever is there, a link included; the flag keeps
    // a link made in between from being followed.
    const UniqueFileHandle file(CreateFileW(path.c_str(), GENERIC_WRITE | DELETE, 0, nullptr, CREATE_NEW,
                                            FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT,
                                            nullptr));
    if (!file) {
        return false;
    }
    BY_HANDLE_FILE_INFORMATION info = {};
    DWORD written = 0;
    bool done = GetFileInformationByHandle(file.get(), &info) &&
                !(info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) &&
                info.nNumberOfLinks == 1;
    if (done && !bytes.empty()) {
        done = WriteFile(file.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written,
                         nullptr) &&
               written == bytes.size();
    }
    if (!done) {
        FILE_DISPOSITION_INFO disposition = {TRUE};
        SetFileInformationByHandle(file.get(), FileDispositionInfo, &disposition,
                                   sizeof disposition);
    }
    return done;
}

} // namespace PrivateFiles
