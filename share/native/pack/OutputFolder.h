#pragma once

#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

namespace pack {

// The outputs of one run in one folder. Each is made under a partial name
// beside its final one (".<name>.partial-<pid>") and all are renamed into
// place by commit; until then, and when the run fails or is killed, every
// earlier output stays as it was. A folder output replaces the old one
// only then: the old one is moved aside (".<name>.old-<pid>"), the new one
// renamed in, the old one removed.
class OutputFolder {
public:
    explicit OutputFolder(std::filesystem::path dir);
    OutputFolder(const OutputFolder&) = delete;
    OutputFolder& operator=(const OutputFolder&) = delete;
    // Removes the partial outputs not committed.
    ~OutputFolder();

    const std::filesystem::path& dir() const { return folder; }

    // Removes what runs that are no longer alive left in the folder, and
    // puts back a folder output such a run had moved aside.
    void removeDeadPartials();

    // The partial path for an output of this final name (the folder is
    // made when missing). Thread-safe.
    std::filesystem::path partial(const std::string& name);
    // The same path, not renamed by commit: a working copy its user
    // removes (a dead run's is removed like a partial output).
    std::filesystem::path scratch(const std::string& name);

    // Renames every partial output to its final name. Throws PackError.
    void commit();

    // The partial name pattern's pieces, for tests.
    static std::string partialName(const std::string& name, int pid);

private:
    std::filesystem::path makePath(const std::string& name);

    std::filesystem::path folder;
    bool created = false;
    std::mutex lock;
    std::vector<std::pair<std::filesystem::path, std::filesystem::path>> pending;
};

} // namespace pack
