/*
 * Lays out an empty package database under a folder and runs the system's dpkg against it;
 * installing and removing both go through dpkg(), which relies on the layout made by the
 * constructor.
 */
#include "ScratchDpkgRoot.h"

#include <fstream>

namespace packapps {

ScratchDpkgRoot::ScratchDpkgRoot(fs::path rootDir) : root(std::move(rootDir)) {
    const fs::path admin = root / "var/lib/dpkg";
    fs::create_directories(admin / "updates");
    fs::create_directories(admin / "info");
    // Opening the stream creates the file, or empties an existing one, so a reused folder starts
    // with no package recorded.
    std::ofstream(admin / "status").flush();
}

jdktest::RunResult ScratchDpkgRoot::dpkg(const std::vector<std::string>& args) const {
    jdktest::RunOptions options;
    options.args = {"--root=" + root.string(), "--admindir=" + (root / "var/lib/dpkg").string(),
                    "--force-not-root", "--force-script-chrootless", "--force-depends",
                    "--log=/dev/null"};
    options.args.insert(options.args.end(), args.begin(), args.end());
    options.timeout = std::chrono::minutes(3);
    return jdktest::runProgram("/usr/bin/dpkg", std::move(options));
}

fs::path ScratchDpkgRoot::resolveInside(const fs::path& link) const {
    fs::path at = link;
    // A few hops at most: /usr/bin/x -> /opt/x/x.
    for (int hop = 0; hop < 8 && fs::is_symlink(at); ++hop) {
        const fs::path target = fs::read_symlink(at);
        // With "/opt/x/x" this gives root/opt/x/x; joining the absolute target itself would
        // discard root.
        at = target.is_absolute() ? root / target.relative_path() : at.parent_path() / target;
    }
    return at.lexically_normal();
}

} // namespace packapps
