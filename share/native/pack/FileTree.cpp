/*
 * Builds, measures and finishes folder trees on disk. copyTree walks a source recursively and
 * hands its files to copyFile, which reports their sizes to the caller's progress step. settleTree
 * then evens out modes and times; it belongs last, since later writes would bring in new ones.
 * Most filesystem calls here use error codes, which failure turns into a PackError with the path,
 * while the guard's removal drops them.
 */
#include "FileTree.h"

#include <algorithm>
#include <fstream>
#include <sstream>
#include <vector>

#include "HostFiles.h"
#include "PackError.h"
#include "Reproducible.h"

namespace pack {
namespace {

namespace fs = std::filesystem;

PackError failure(const fs::path& path, const std::string& what, const std::error_code& error) {
    return PackError(path.u8string() + ": " + what + ": " + error.message());
}

void copyFile(const fs::path& from, const fs::path& to, StepLog::Step* progress) {
    std::error_code error;
    // copy_file follows a link and copies what it points to, and replaces an earlier file at the
    // target.
    if (!fs::copy_file(from, to, fs::copy_options::overwrite_existing, error)) {
        throw failure(from, "cannot copy to " + to.u8string(), error);
    }
    if (progress) {
        progress->advance(fs::file_size(to, error));
    }
}

} // namespace

// Removal errors are dropped because a throw from a destructor would end the program.
RemovalGuard::~RemovalGuard() {
    if (armed && !path.empty()) {
        std::error_code ignored;
        fs::remove_all(path, ignored);
    }
}

void writeFile(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Closing flushes the last buffered bytes, so the test has to come after it to catch a full
    // disk.
    out.close();
    if (!out) {
        throw PackError(path.u8string() + ": cannot write the file");
    }
}

std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        throw PackError(path.u8string() + ": cannot read the file");
    }
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::uint64_t treeBytes(const fs::path& root) {
    std::uint64_t total = 0;
    std::error_code error;
    // The folder iterator cannot open a plain file, so a root that is one is measured directly.
    if (fs::is_regular_file(root, error)) {
        return fs::file_size(root, error);
    }
    for (fs::recursive_directory_iterator it(root, fs::directory_options::follow_directory_symlink, error), end;
         !error && it != end; it.increment(error)) {
        if (it->is_regular_file(error)) {
            total += it->file_size(error);
        }
    }
    return total;
}

void copyTree(const fs::path& from, const fs::path& to, StepLog::Step* progress) {
    std::error_code error;
    // A missing source is not a directory either, so it ends in copyFile's error.
    if (!fs::is_directory(from, error)) {
        copyFile(from, to, progress);
        return;
    }
    fs::create_directories(to, error);
    if (error) {
        throw failure(to, "cannot make the folder", error);
    }
    // Sorted, so that every run copies in the same order.
    std::vector<fs::path> children;
    for (fs::directory_iterator it(from, error), end; !error && it != end; it.increment(error)) {
        children.push_back(it->path());
    }
    // An error also ends the loop above, so without this test a half-read folder would pass as
    // complete.
    if (error) {
        throw failure(from, "cannot read the folder", error);
    }
    std::sort(children.begin(), children.end());
    for (const fs::path& child : children) {
        copyTree(child, to / child.filename(), progress);
    }
}

void settleTree(const fs::path& root) {
    const std::optional<std::int64_t> epoch = sourceDateEpoch();
    std::error_code error;
    std::vector<fs::path> paths{root};
    // Links to folders are listed but not entered, which keeps the pass inside the tree.
    for (fs::recursive_directory_iterator it(root, error), end; !error && it != end; it.increment(error)) {
        paths.push_back(it->path());
    }
    if (error) {
        throw failure(root, "cannot read the folder", error);
    }
    for (const fs::path& path : paths) {
        const fs::file_status status = fs::symlink_status(path, error);
        if (fs::is_symlink(status)) {
            // A link's own mode means nothing; its time is set below.
        } else if (fs::is_directory(status)) {
            fs::permissions(path, static_cast<fs::perms>(0755), error);
        } else {
            // One execute bit is enough: 0700 becomes 0755, while 0640 becomes 0644.
            const bool executable = (status.permissions() & (fs::perms::owner_exec | fs::perms::group_exec |
                                                              fs::perms::others_exec)) != fs::perms::none;
            fs::permissions(path, static_cast<fs::perms>(executable ? 0755 : 0644), error);
        }
        if (error) {
            throw failure(path, "cannot set the permissions", error);
        }
    }
    if (epoch) {
        // Children before their folder: setting a child's time touches
        // nothing of the folder, but creating would.
        for (auto it = paths.rbegin(); it != paths.rend(); ++it) {
            host::setFileTime(*it, *epoch);
        }
    }
}

} // namespace pack
