#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "ChildProcess.h"

namespace packapps {

namespace fs = std::filesystem;

// A folder that dpkg installs packages into with a database of its own,
// leaving the machine's untouched. The folder holds no other package, so
// dependencies are not checked against it (the machine has them).
class ScratchDpkgRoot {
public:
    explicit ScratchDpkgRoot(fs::path root);

    jdktest::RunResult install(const fs::path& deb) const { return dpkg({"--install", deb.string()}); }
    jdktest::RunResult remove(const std::string& package) const { return dpkg({"--remove", package}); }

    const fs::path& path() const { return root; }
    // Where a link inside the root leads: an absolute target is taken
    // inside the root, as it would be on a machine with the package.
    fs::path resolveInside(const fs::path& link) const;

private:
    jdktest::RunResult dpkg(const std::vector<std::string>& args) const;

    fs::path root;
};

} // namespace packapps
