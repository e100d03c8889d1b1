// The file-system queries of FileUtils on Linux: stat for pathExists, and
// for toAbsolutePath the current directory plus a lexical resolution of "."
// and ".." (the path need not exist, and links are not followed).
#include "Paths.h"

#include <sys/stat.h>
#include <unistd.h>

#include "Errors.h"
#include "MallocMemory.h"

namespace {

NativeString currentDir() {
    const MallocMemory<char> cwd(getcwd(nullptr, 0));
    if (!cwd) {
        throw makeError("getcwd() failed", OV_CODE_LOCATION);
    }
    NativeString result = tstrings::fromUtf8(cwd.get());
    if (result.empty()) {
        throw makeError("getcwd() returned empty string", OV_CODE_LOCATION);
    }
    return result;
}

} // namespace

namespace FileUtils {

bool pathExists(const NativeString& path) {
    struct stat info {};
    return !path.empty() && stat(tstrings::toUtf8(path).c_str(), &info) == 0;
}

NativeString toAbsolutePath(const NativeString& path) {
    if (path.empty()) {
        return currentDir();
    }
    const bool rooted = path[0] == L'/';
    const NativeString full = rooted ? path : currentDir() + L"/" + path;
    NativeStringArray parts;
    NativeString piece;
    auto flush = [&] {
        if (piece == L"..") {
            if (!parts.empty()) {
                parts.pop_back();
            }
        } else if (!piece.empty() && piece != L".") {
            parts.push_back(piece);
        }
        piece.clear();
    };
    for (const wchar_t c : full) {
        if (c == L'/') {
            flush();
        } else {
            piece += c;
        }
    }
    flush();
    NativeString result;
    for (const NativeString& part : parts) {
        result += L"/";
        result += part;
    }
    return result.empty() ? NativeString(L"/") : result;
}

} // namespace FileUtils
