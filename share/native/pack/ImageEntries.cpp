/*
 * Lists what an archive of an image holds, giving the root directory the image's top name and
 * placing everything below it under that name. Each path goes through entryOf(), which reads its
 * type without following links and replaces the modes on disk by a few fixed ones, so that the
 * umask of the building user does not show in the archive. The first error ends the listing with a
 * PackError, so a caller gets the whole list or none.
 */
#include "ImageEntries.h"

#include <algorithm>

#include "FileIo.h"
#include "PackError.h"

namespace pack {

namespace fs = std::filesystem;

namespace {

constexpr unsigned directoryMode = 0755;
constexpr unsigned executableMode = 0755;
constexpr unsigned plainMode = 0644;
constexpr unsigned linkMode = 0777;

// One execute bit is enough, be it the owner's, the group's or the others'.
bool anyoneMayExecute(fs::perms perms) {
    return (perms & (fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec)) != fs::perms::none;
}

[[noreturn]] void cannotRead(const fs::path& path, const std::error_code& error) {
    throw PackError("cannot read " + stamp::shown(path) + ": " + error.message());
}

ImageEntry entryOf(const fs::path& path, const std::string& name) {
    std::error_code error;
    // Looks at the link itself; following it would store the target's content in place of the
    // link.
    const fs::file_status status = fs::symlink_status(path, error);
    if (error) {
        cannotRead(path, error);
    }
    ImageEntry entry;
    entry.name = name;
    entry.source = path;
    switch (status.type()) {
    case fs::file_type::directory:
        entry.kind = ImageEntry::Kind::directory;
        entry.mode = directoryMode;
        break;
    case fs::file_type::regular:
        // The kind needs no setting here, since an entry is a file by default.
        entry.size = fs::file_size(path, error);
        if (error) {
            cannotRead(path, error);
        }
        entry.mode = anyoneMayExecute(status.permissions()) ? executableMode : plainMode;
        break;
    case fs::file_type::symlink:
        entry.kind = ImageEntry::Kind::symlink;
        entry.mode = linkMode;
        entry.linkTarget = fs::read_symlink(path, error).string();
        if (error) {
            cannotRead(path, error);
        }
        break;
    default:
        throw PackError(stamp::shown(path) + " is neither a file, a directory nor a link: an archive cannot hold it");
    }
    return entry;
}

} // namespace

std::vector<ImageEntry> listImageEntries(const Image& image) {
    std::vector<ImageEntry> entries;
    entries.push_back(entryOf(image.root, image.topDirName));
    // A root that is itself a link to a directory is refused too, because entryOf() does not
    // follow it.
    if (entries.back().kind != ImageEntry::Kind::directory) {
        throw PackError(stamp::shown(image.root) + " is not a directory");
    }
    std::error_code error;
    // A failed increment stops the loop just as the end does, so the error has to be looked at
    // after it.
    for (fs::recursive_directory_iterator walk(image.root, error), end; !error && walk != end;
         walk.increment(error)) {
        const fs::path relative = walk->path().lexically_relative(image.root);
        entries.push_back(entryOf(walk->path(), image.topDirName + "/" + relative.generic_string()));
    }
    if (error) {
        cannotRead(image.root, error);
    }
    // The walk has no defined order; sorting makes the list the same for the same tree.
    std::sort(entries.begin(), entries.end(),
              [](const ImageEntry& a, const ImageEntry& b) { return a.name < b.name; });
    return entries;
}

} // namespace pack
