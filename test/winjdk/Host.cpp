#include "Host.h"

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <random>
#include <stdexcept>

#include "AppImage.h"
#include "OwnedHandle.h"
#include "ProgramRun.h"

namespace winjdk {

fs::path fromHost(const std::string& hostPath) {
    std::string windows = "Z:" + hostPath;
    std::replace(windows.begin(), windows.end(), '/', '\\');
    return fs::u8path(windows);
}

void startOnHost(const fs::path& program, const std::vector<std::wstring>& args,
                 const fs::path& workDir) {
    std::wstring commandLine = e2e::quoteForCommandLine(program.wstring());
    for (const std::wstring& arg : args) {
        commandLine += L" " + e2e::quoteForCommandLine(arg);
    }
    STARTUPINFOW startup = {};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION info = {};
    if (!CreateProcessW(program.c_str(), &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr,
                        workDir.c_str(), &startup, &info)) {
        throw std::runtime_error("cannot start " + e2e::utf8(program.wstring()) + ": " +
                                 std::to_string(GetLastError()));
    }
    // Null under Wine; owned all the same, should a handle ever come.
    const UniqueHandle process(info.hProcess);
    const UniqueHandle thread(info.hThread);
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
    // It ends after this process perhaps; nothing here looks at it again.
    try {
        startOnHost(L"Z:\\bin\\rm", {L"-rf", L"--", dir.filename().wstring()}, dir.parent_path());
    } catch (const std::exception&) {
        // Left behind below the build tree; never removed from this side.
    }
}

} // namespace winjdk
