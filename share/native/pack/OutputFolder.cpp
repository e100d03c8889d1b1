#include "OutputFolder.h"

#include "HostFiles.h"
#include "PackError.h"

namespace pack {
namespace {

namespace fs = std::filesystem;

// ".<name>.<kind>-<pid>" split into name and pid; false for another name.
bool parseMarked(const std::string& file, const std::string& kind, std::string& name, int& pid) {
    const std::string marker = "." + kind + "-";
    const std::size_t at = file.rfind(marker);
    if (file.size() < 2 || file[0] != '.' || at == std::string::npos || at < 1) {
        return false;
    }
    const std::string digits = file.substr(at + marker.size());
    if (digits.empty() || digits.size() > 9 || digits.find_first_not_of("0123456789") != std::string::npos) {
        return false;
    }
    name = file.substr(1, at - 1);
    pid = std::stoi(digits);
    return !name.empty();
}

} // namespace

OutputFolder::OutputFolder(fs::path dir) : folder(std::move(dir)) {}

OutputFolder::~OutputFolder() {
    std::error_code ignored;
    for (const auto& [partialPath, finalPath] : pending) {
        fs::remove_all(partialPath, ignored);
    }
    if (created && fs::is_empty(folder, ignored)) {
        fs::remove(folder, ignored);
    }
}

std::string OutputFolder::partialName(const std::string& name, int pid) {
    return "." + name + ".partial-" + std::to_string(pid);
}

void OutputFolder::removeDeadPartials() {
    std::error_code error;
    if (!fs::is_directory(folder, error)) {
        return;
    }
    std::vector<fs::path> entries;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        entries.push_back(it->path());
    }
    for (const fs::path& entry : entries) {
        const std::string file = entry.filename().u8string();
        std::string name;
        int pid = 0;
        if (parseMarked(file, "partial", name, pid) && !host::processAlive(pid)) {
            fs::remove_all(entry, error);
        } else if (parseMarked(file, "old", name, pid) && !host::processAlive(pid)) {
            // Killed between moving the old folder aside and renaming the
            // new one in: the old one is still the output.
            const fs::path original = folder / fs::u8path(name);
            if (!fs::exists(fs::symlink_status(original, error))) {
                fs::rename(entry, original, error);
            } else {
                fs::remove_all(entry, error);
            }
        }
    }
}

fs::path OutputFolder::partial(const std::string& name) {
    std::lock_guard<std::mutex> guard(lock);
    const fs::path path = makePath(name);
    pending.emplace_back(path, folder / fs::u8path(name));
    return path;
}

fs::path OutputFolder::scratch(const std::string& name) {
    std::lock_guard<std::mutex> guard(lock);
    return makePath(name);
}

fs::path OutputFolder::makePath(const std::string& name) {
    std::error_code error;
    if (!fs::is_directory(folder, error)) {
        if (!fs::create_directories(folder, error) && error) {
            throw PackError(folder.u8string() + ": cannot make the output folder: " + error.message());
        }
        created = true;
    }
    const fs::path path = folder / fs::u8path(partialName(name, host::processId()));
    fs::remove_all(path, error);
    return path;
}

void OutputFolder::commit() {
    std::lock_guard<std::mutex> guard(lock);
    const int pid = host::processId();
    for (auto it = pending.begin(); it != pending.end();) {
        const auto& [partialPath, finalPath] = *it;
        std::error_code error;
        if (fs::is_directory(partialPath, error)) {
            const fs::path aside = folder / fs::u8path("." + finalPath.filename().u8string() + ".old-" + std::to_string(pid));
            const bool hadOld = fs::exists(fs::symlink_status(finalPath, error));
            if (hadOld) {
                fs::remove_all(aside, error);
                fs::rename(finalPath, aside, error);
                if (error) {
                    throw PackError(finalPath.u8string() + ": cannot move the old output aside: " + error.message());
                }
            }
            fs::rename(partialPath, finalPath, error);
            if (error) {
                if (hadOld) {
                    std::error_code ignored;
                    fs::rename(aside, finalPath, ignored);
                }
                throw PackError(finalPath.u8string() + ": cannot rename the output into place: " + error.message());
            }
            if (hadOld) {
                fs::remove_all(aside, error);
            }
        } else {
            if (fs::is_directory(finalPath, error)) {
                fs::remove_all(finalPath, error);
            }
            fs::rename(partialPath, finalPath, error);
            if (error) {
                throw PackError(finalPath.u8string() + ": cannot rename the output into place: " + error.message());
            }
        }
        it = pending.erase(it);
    }
}

} // namespace pack
