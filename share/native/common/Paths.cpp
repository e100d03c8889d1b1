/*
 * Takes paths apart and joins them purely as text, without asking whether anything exists.
 * Splitting accepts the platform's whole separator set, while joining inserts its single preferred
 * one. Results are new strings, and a missing part comes back as empty text or the unchanged path.
 */
#include "Paths.h"

#include "PathSyntax.h"

using PathSyntax::isSeparator;
using PathSyntax::separators;

namespace FileUtils {

NativeString lastComponent(const NativeString& path) {
    const std::size_t pos = path.find_last_of(separators);
    if (pos == NativeString::npos) {
        return path;
    }
    // A path ending in a separator gives an empty name.
    return path.substr(pos + 1);
}

NativeString parentDir(const NativeString& path) {
    std::size_t searchEnd = NativeString::npos;
    if (path.size() >= 2 && path[path.size() - 1] == L'.' &&
        isSeparator(path[path.size() - 2])) {
        // Skip the trailing "\." (or "/.") so that its separator does not count.
        if (path.size() == 2) {
            return NativeString();
        }
        // Starts at the character before the dropped separator: "C:\a\." has size 6, so the search
        // runs back from index 3 and the result is "C:".
        searchEnd = path.size() - 3;
    }
    const std::size_t sep = path.find_last_of(separators, searchEnd);
    if (sep == NativeString::npos) {
        return NativeString();
    }
    // Keeps sep - 1 from wrapping to npos, which would make "/a" its own parent.
    if (sep == 0) {
        return NativeString();
    }
    // Steps over a run of separators, so "a//b" gives "a".
    const std::size_t last = path.find_last_not_of(separators, sep - 1);
    if (last == NativeString::npos) {
        return NativeString();
    }
    return path.substr(0, last + 1);
}

NativeString trimTrailingSeparators(const NativeString& path) {
    const std::size_t last = path.find_last_not_of(separators);
    if (last == NativeString::npos) {
        return NativeString();
    }
    return path.substr(0, last + 1);
}

NativeString joinPath(const NativeString& a, const NativeString& b) {
    if (a.empty()) {
        return b;
    }
    if (b.empty()) {
        return a;
    }
    // A root such as "/" trims to nothing, and the separator added next restores it.
    NativeString result = trimTrailingSeparators(a);
    result += PathSyntax::separator;
    if (isSeparator(b[0])) {
        result.append(b, 1, NativeString::npos);
    } else {
        result += b;
    }
    return result;
}

// A pure string operation that the platform-neutral launcher core needs on
// every build, so it lives here rather than with the Windows file queries.
NativeString stripExtension(const NativeString& path) {
    const std::size_t dot = path.rfind(L'.');
    if (dot == NativeString::npos) {
        return path;
    }
    const std::size_t sep = path.find_last_of(separators);
    if (sep != NativeString::npos && sep > dot) {
        return path;
    }
    // Only the last extension goes: "a.tar.gz" becomes "a.tar", and ".cfg" becomes empty.
    return path.substr(0, dot);
}

NativeString programName(const NativeString& executablePath) {
    const NativeString fileName = lastComponent(executablePath);
    return PathSyntax::executableNameHasExtension ? stripExtension(fileName) : fileName;
}

PathBuilder& PathBuilder::operator<<(const NativeString& component) {
    // The first component lands on an empty path and so keeps its leading separator.
    path = joinPath(path, component);
    return *this;
}

} // namespace FileUtils
