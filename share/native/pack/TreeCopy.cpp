/*
 * Copies a folder tree in three passes. The first walks the source, creating folders and links at
 * once and only listing the regular files; the second copies those files in parallel, when their
 * folders all exist; the third sets the folder permissions. A failure throws and leaves what was
 * copied so far in place.
 */
#include "TreeCopy.h"

#include <algorithm>
#include <vector>

#include "PackError.h"
#include "Parallel.h"

namespace fs = std::filesystem;

namespace pack {
namespace {

struct FileToCopy {
    fs::path from;
    fs::path to;
    std::uint64_t size;
};

std::string describe(const fs::path& path, const std::error_code& error) {
    return path.string() + ": " + error.message();
}

void copyOneFile(const FileToCopy& file) {
    std::error_code error;
    // With copy_options::none an existing destination is an error, so nothing is overwritten.
    fs::copy_file(file.from, file.to, fs::copy_options::none, error);
    if (error) {
        throw PackError("cannot copy " + file.from.string() + " to " + describe(file.to, error));
    }
    // Explicitly: copy_file's permission handling differs between C++ libraries.
    const fs::perms mode = fs::status(file.from, error).permissions();
    if (!error) {
        fs::permissions(file.to, mode, fs::perm_options::replace, error);
    }
    if (error) {
        throw PackError(describe(file.to, error));
    }
}

// Copies the files on a few threads, the largest first so that one large
// file does not end the step alone.
void copyFiles(std::vector<FileToCopy>& files, StepLog::Step* progress) {
    std::sort(files.begin(), files.end(),
              [](const FileToCopy& a, const FileToCopy& b) { return a.size > b.size; });
    forEachInParallel(files.size(), 4, [&](std::size_t index) {
        copyOneFile(files[index]);
        if (progress) {
            progress->advance(files[index].size);
        }
    });
}

} // namespace

void copyTreeAsItIs(const fs::path& from, const fs::path& to, StepLog::Step* progress) {
    std::error_code error;
    if (!fs::is_directory(from, error)) {
        throw PackError(from.string() + ": not a folder");
    }
    // symlink_status looks at the link itself, so even a dangling link at the destination counts
    // as existing.
    if (fs::exists(fs::symlink_status(to, error))) {
        throw PackError(to.string() + ": already exists");
    }
    if (!fs::create_directories(to, error) && error) {
        throw PackError(describe(to, error));
    }
    std::vector<FileToCopy> files;
    // Applied once the folders are filled: a read-only folder takes no files.
    std::vector<std::pair<fs::path, fs::perms>> folderModes{{to, fs::status(from).permissions()}};
    // A failed increment sets error and ends the loop; the check after the loop reports it. The
    // iterator does not descend into linked folders.
    for (fs::recursive_directory_iterator it(from, error), end; !error && it != end; it.increment(error)) {
        // Not fs::relative: it resolves links, and a link must stay one.
        const fs::path target = to / it->path().lexically_relative(from);
        const fs::file_status status = it->symlink_status(error);
        if (error) {
            break;
        }
        if (fs::is_symlink(status)) {
            fs::copy_symlink(it->path(), target, error);
        } else if (fs::is_directory(status)) {
            // The walk reaches a folder before its contents, so the parent of each target is
            // already there.
            fs::create_directory(target, error);
            folderModes.emplace_back(target, status.permissions());
        } else if (fs::is_regular_file(status)) {
            files.push_back({it->path(), target, it->file_size(error)});
        } else {
            throw PackError(it->path().string() + ": neither a file, a folder nor a link");
        }
        if (error) {
            throw PackError(describe(target, error));
        }
    }
    if (error) {
        throw PackError(describe(from, error));
    }
    copyFiles(files, progress);
    // Backwards, so that subfolders come before their parents: once a parent loses its search
    // permission, nothing below it can be changed.
    for (auto folder = folderModes.rbegin(); folder != folderModes.rend(); ++folder) {
        fs::permissions(folder->first, folder->second, fs::perm_options::replace, error);
        if (error) {
            throw PackError(describe(folder->first, error));
        }
    }
}

} // namespace pack
