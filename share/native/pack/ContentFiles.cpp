/*
 * Turns content rules, each a glob with a destination folder, into a list of source files and
 * their places below app/. Each rule is checked, its glob is split into a fixed directory and a
 * remainder, and the tree below that directory is walked and matched segment by segment. Matches
 * are sorted and then checked against the reserved names and the places already taken by earlier
 * rules. Any failure throws an error naming the rule's origin, so a returned list has at least one
 * file from every rule.
 */
#include "ContentFiles.h"

#include <algorithm>
#include <map>

#include "PackError.h"

namespace pack {
namespace {

namespace fs = std::filesystem;

// Empty and "." segments vanish, so "a//b/./c/" gives a, b, c. A ".." is kept, since the callers
// look for it to refuse it.
std::vector<std::string> segments(const std::string& path) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (start <= path.size()) {
        const std::size_t slash = path.find('/', start);
        const std::string part = path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        if (slash == std::string::npos) {
            break;
        }
        start = slash + 1;
    }
    return parts;
}

bool hasWildcard(const std::string& segment) {
    return segment.find_first_of("*?") != std::string::npos;
}

// The glob's segments match path[0, count) exactly.
bool matchesPrefix(const std::vector<std::string>& glob, std::size_t g,
                   const std::vector<std::string>& path, std::size_t p, std::size_t count) {
    if (g == glob.size()) {
        return p == count;
    }
    if (glob[g] == "**") {
        for (std::size_t skip = p; skip <= count; ++skip) {
            if (matchesPrefix(glob, g + 1, path, skip, count)) {
                return true;
            }
        }
        return false;
    }
    return p < count && matchesSegment(glob[g], path[p]) && matchesPrefix(glob, g + 1, path, p + 1, count);
}

// The file is named by the glob, or lies in a folder that is.
bool selected(const std::vector<std::string>& glob, const std::vector<std::string>& path) {
    // Trying each leading part of the path is what makes a folder bring its contents: "lib"
    // selects "lib/a/b.so" at count 1. For the same reason "*" selects files at every depth, not
    // just those directly in the directory.
    for (std::size_t count = 1; count <= path.size(); ++count) {
        if (matchesPrefix(glob, 0, path, 0, count)) {
            return true;
        }
    }
    return false;
}

std::string joined(const std::string& dir, const std::string& name) {
    return dir.empty() ? name : dir + "/" + name;
}

} // namespace

bool matchesSegment(const std::string& pattern, const std::string& name) {
    // Greedy matching with one backtrack point per '*'.
    std::size_t p = 0, n = 0, star = std::string::npos, resume = 0;
    while (n < name.size()) {
        if (p < pattern.size() && (pattern[p] == '?' || pattern[p] == name[n])) {
            ++p, ++n;
        } else if (p < pattern.size() && pattern[p] == '*') {
            star = p++;
            resume = n;
        } else if (star != std::string::npos) {
            // On a mismatch the last star takes one more character and matching resumes behind it.
            // For "*.so" and "a.so.so" the first ".so" matches too early; the star then grows to
            // "a.so" and the second one ends the name. Going back to an earlier star is never
            // needed, as the last one can absorb the same characters.
            p = star + 1;
            n = ++resume;
        } else {
            return false;
        }
    }
    // Stars left over after the name has ended match nothing at all, so "a*" accepts "a".
    while (p < pattern.size() && pattern[p] == '*') {
        ++p;
    }
    return p == pattern.size();
}

std::vector<PlacedFile> expandContent(const std::vector<ContentRule>& rules, const fs::path& baseDir,
                                      const std::set<std::string>& reserved) {
    std::vector<PlacedFile> placed;
    std::map<std::string, std::string> placedBy;
    for (const ContentRule& rule : rules) {
        const auto fail = [&rule](const std::string& what) {
            return PackError(rule.origin + ": files: " + what);
        };
        // The destination stays below app/, whoever made the rule.
        const std::vector<std::string> destination = segments(rule.destination);
        if ((!rule.destination.empty() && rule.destination[0] == '/') ||
            std::find(destination.begin(), destination.end(), "..") != destination.end()) {
            throw fail("\"" + rule.destination + "\" is not a folder below app/");
        }
        const bool absolute = !rule.pattern.empty() && rule.pattern[0] == '/';
        std::vector<std::string> glob = segments(rule.pattern);
        // The tree walk yields paths without "..", so such a segment could not match behind a
        // wildcard. Without wildcards it is allowed: "../dist/app.jar" resolves it in the fixed
        // directory.
        if (std::find(glob.begin(), glob.end(), "..") != glob.end() &&
            std::any_of(glob.begin(), glob.end(), hasWildcard)) {
            throw fail("\"..\" in a glob with wildcards");
        }
        // The fixed part: up to the first segment with a wildcard; a glob
        // without one names a file or folder in its parent.
        std::size_t fixedCount = 0;
        while (fixedCount < glob.size() && !hasWildcard(glob[fixedCount]) && glob[fixedCount] != "**") {
            ++fixedCount;
        }
        if (fixedCount == glob.size() && fixedCount > 0) {
            --fixedCount;
        }
        fs::path fixedDir = absolute ? fs::path("/") : baseDir;
        for (std::size_t i = 0; i < fixedCount; ++i) {
            fixedDir /= fs::u8path(glob[i]);
        }
        fixedDir = fixedDir.lexically_normal();
        const std::vector<std::string> rest(glob.begin() + static_cast<std::ptrdiff_t>(fixedCount), glob.end());

        std::vector<std::pair<std::string, fs::path>> found;
        std::error_code error;
        // A missing directory isn't an error of its own; it leaves found empty and ends in the
        // "matches no file" message, as does a pattern with no segments.
        if (!rest.empty() && fs::is_directory(fixedDir, error)) {
            // By default the iterator doesn't enter symbolic links to directories, whereas a link
            // to a regular file passes the test below and counts as a file.
            for (fs::recursive_directory_iterator it(fixedDir, error), end; !error && it != end; it.increment(error)) {
                if (!it->is_regular_file(error)) {
                    continue;
                }
                const std::string relative = it->path().lexically_relative(fixedDir).generic_u8string();
                if (selected(rest, segments(relative))) {
                    found.emplace_back(relative, it->path());
                }
            }
            // A failed step also ends the loop, so this check tells an unreadable tree from a
            // finished walk. Without it a partial set of files would be accepted.
            if (error) {
                throw fail("cannot read " + fixedDir.u8string() + ": " + error.message());
            }
        }
        if (found.empty()) {
            throw fail("\"" + rule.pattern + "\" matches no file");
        }
        // Directory order is unspecified, so sorting by relative path makes the result repeatable.
        // The rules themselves keep their given order.
        std::sort(found.begin(), found.end());
        for (const auto& [relative, source] : found) {
            const std::string destination = joined(rule.destination, relative);
            if (reserved.count(destination)) {
                throw fail("app/" + destination + " is halyard-pack's own file");
            }
            // emplace leaves an existing entry untouched, so at->second is still the origin of the
            // rule that took the place first. Two rules may not share a place even if they name
            // the same source.
            const auto [at, fresh] = placedBy.emplace(destination, rule.origin);
            if (!fresh) {
                throw fail("app/" + destination + " is given twice (also by " + at->second + ")");
            }
            placed.push_back({source, destination});
        }
    }
    return placed;
}

} // namespace pack
