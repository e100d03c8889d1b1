#include "Host.h"

#include <algorithm>
#include <atomic>
#include <random>
#include <stdexcept>

#include "AppImage.h"
#include "ProgramRun.h"

namespace winjdk {

fs::path fromHost(const std::string& hostPath) {
    std::string windows = "Z:" + hostPath;
    std::replace(windows.begin(), windows.end(), '/', '\\');
    return fs::u8path(windows);
}

void runOnHost(const fs::path& program, const std::vector<std::wstring>& args,
               const fs::path& workDir) {
    e2e::RunOptions options;
    options.args = args;
    options.workDir = workDir;
    options.timeoutMs = 20000;
    const e2e::RunResult result = e2e::runProgram(program, options);
    if (result.exitCode != 0) {
        throw std::runtime_error(e2e::utf8(program.wstring()) + " ended with " +
                                 std::to_string(result.exitCode) + ": " + result.err);
    }
}

HostScratchDir::HostScratchDir(const fs::path& base, const std::wstring& suffix) {
    static std::atomic<unsigned> counter{0};
    std::random_device random;
    for (int attempt = 0; attempt < 100 && dir.empty(); ++attempt) {
        const fs::path candidate = base / (L"halyard-test-" + std::to_wstring(random()) + L"-" +
                                           std::to_wstring(counter++) + suffix);
        if (fs::create_directory(candidate)) {
            dir = candidate;
        }
    }
    if (dir.empty()) {
        throw std::runtime_error("cannot create a scratch directory");
    }
}

HostScratchDir::~HostScratchDir() {
    // Relative to its parent: the name is ASCII, whatever the parent's is.
    try {
        runOnHost(L"Z:\\bin\\rm", {L"-rf", L"--", dir.filename().wstring()}, dir.parent_path());
    } catch (const std::exception&) {
        // Left behind below the build tree; never removed from this side.
    }
}

} // namespace winjdk
