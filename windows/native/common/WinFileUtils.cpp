#include "Paths.h"

#include <windows.h>

#include <direct.h>
#include <vector>

#include "Errors.h"
#include "MallocMemory.h"

namespace {

using CrtText = MallocMemory<wchar_t>;

// GetFullPathNameW with a buffer of the size its first reply asks for;
// empty on failure.
NativeString fullPathName(const NativeString& path) {
    const DWORD needed = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
    if (needed == 0) {
        return NativeString();
    }
    std::vector<wchar_t> buffer(needed, L'\0');
    const DWORD written = GetFullPathNameW(path.c_str(), needed, buffer.data(), nullptr);
    if (written == 0 || written >= needed) {
        return NativeString();
    }
    return NativeString(buffer.data(), written);
}

} // namespace

namespace FileUtils {

bool pathExists(const NativeString& path) {
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

NativeString toAbsolutePath(const NativeString& path) {
    if (path.empty()) {
        const CrtText cwd(_wgetcwd(nullptr, 0));
        if (!cwd) {
            throw makeError("_tgetcwd() failed", OV_CODE_LOCATION);
        }
        NativeString result(cwd.get());
        if (result.empty()) {
            throw makeError("_tgetcwd() returned empty string", OV_CODE_LOCATION);
        }
        return result;
    }
    const CrtText full(_wfullpath(nullptr, path.c_str(), 0));
    if (!full) {
        // Wine's _wfullpath allocates MAX_PATH units and gives up on a longer
        // result (the Universal CRT sizes its buffer); ask the system itself.
        const NativeString result = fullPathName(path);
        if (!result.empty()) {
            return result;
        }
        throw makeError(tstrings::Builder() << "_tfullpath(" << path << ") failed",
                        OV_CODE_LOCATION);
    }
    return NativeString(full.get());
}

} // namespace FileUtils
