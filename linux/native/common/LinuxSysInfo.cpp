// SysInfo on Linux: the environment through getenv/setenv, module paths
// through dladdr and /proc/self/exe, the command line through
// /proc/self/cmdline. Failures throw OvError<std::runtime_error>; the
// environment messages are the launcher's own, as on Windows.
#include "SysInfo.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "Errors.h"
#include "Paths.h"
#include "UniqueFile.h"

namespace {

// readlink with a buffer that starts at 260 bytes and doubles until the
// link fits.
std::string readLink(const char* link) {
    std::vector<char> buffer(260, '\0');
    while (true) {
        const ssize_t reply = readlink(link, buffer.data(), buffer.size());
        if (reply < 0) {
            throw makeError(
                joinSentences(std::string("readlink(") + link + ") failed", errnoText()),
                OV_CODE_LOCATION);
        }
        if (static_cast<std::size_t>(reply) < buffer.size()) {
            return std::string(buffer.data(), static_cast<std::size_t>(reply));
        }
        buffer.resize(buffer.size() * 2, '\0');
    }
}

// An argument as the runtime itself decodes one: UTF-8, with U+FFFD for
// each byte that does not start a valid sequence. The strict conversion
// would turn such an argument into the empty text.
NativeString decodeArgument(const std::string& bytes) {
    NativeString text = tstrings::fromUtf8(bytes);
    if (!text.empty() || bytes.empty()) {
        return text;
    }
    for (std::size_t i = 0; i < bytes.size();) {
        const auto lead = static_cast<unsigned char>(bytes[i]);
        const std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
        const NativeString piece =
            i + length <= bytes.size() ? tstrings::fromUtf8(bytes.substr(i, length)) : NativeString();
        if (piece.empty()) {
            text += static_cast<wchar_t>(0xFFFD);
            ++i;
        } else {
            text += piece;
            i += length;
        }
    }
    return text;
}

// An absolute value of the variable; empty otherwise.
NativeString absoluteEnvDir(const NativeString& name) {
    const NativeString value = SysInfo::getEnvVariable(name, NativeString());
    return !value.empty() && value[0] == L'/' ? value : NativeString();
}

// Owner of posix_spawn's file actions.
class SpawnActions {
public:
    SpawnActions() { posix_spawn_file_actions_init(&actions); }
    SpawnActions(const SpawnActions&) = delete;
    SpawnActions& operator=(const SpawnActions&) = delete;
    ~SpawnActions() { posix_spawn_file_actions_destroy(&actions); }
    posix_spawn_file_actions_t* get() { return &actions; }

private:
    posix_spawn_file_actions_t actions;
};

} // namespace

extern char** environ;

namespace SysInfo {

ModuleHandle getCurrentModuleHandle() {
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&getCurrentModuleHandle), &info) == 0) {
        throw makeError("dladdr() failed", OV_CODE_LOCATION);
    }
    return info.dli_fbase;
}

NativeString getCurrentModulePath() {
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&getCurrentModuleHandle), &info) == 0 ||
        info.dli_fname == nullptr) {
        throw makeError("dladdr() failed", OV_CODE_LOCATION);
    }
    // For the main program dladdr gives argv[0], which may be relative.
    if (info.dli_fname[0] != '/') {
        return tstrings::fromUtf8(readLink("/proc/self/exe"));
    }
    return tstrings::fromUtf8(info.dli_fname);
}

NativeString getProcessModulePath() {
    return FileUtils::toAbsolutePath(tstrings::fromUtf8(readLink("/proc/self/exe")));
}

NativeString getEnvVariable(const NativeString& name) {
    const char* value = std::getenv(tstrings::toUtf8(name).c_str());
    if (value == nullptr) {
        throw makeError(tstrings::Builder() << "GetEnvironmentVariable(" << name
                                            << ") failed. Variable not set",
                        OV_CODE_LOCATION);
    }
    return tstrings::fromUtf8(value);
}

NativeString getEnvVariable(const NativeString& name, const NativeString& defaultValue) {
    const char* value = std::getenv(tstrings::toUtf8(name).c_str());
    return value == nullptr ? defaultValue : tstrings::fromUtf8(value);
}

void setEnvVariable(const NativeString& name, const NativeString& value) {
    if (setenv(tstrings::toUtf8(name).c_str(), tstrings::toUtf8(value).c_str(), 1) != 0) {
        const std::string message = tstrings::toUtf8(
            (tstrings::Builder() << "SetEnvironmentVariable(" << name << ", " << value
                                 << ") failed")
                .str());
        throw makeError(joinSentences(message, errnoText()), OV_CODE_LOCATION);
    }
}

NativeString getSystemDir() {
    return L"/usr/lib";
}

NativeStringArray getCommandArgs() {
    const UniqueFile in(std::fopen("/proc/self/cmdline", "rb"));
    if (!in) {
        throw makeError("Failed to read /proc/self/cmdline", OV_CODE_LOCATION);
    }
    std::string all;
    char buffer[4096];
    std::size_t count;
    while ((count = std::fread(buffer, 1, sizeof buffer, in.get())) > 0) {
        all.append(buffer, count);
    }
    NativeStringArray args;
    std::size_t start = 0;
    bool first = true;
    while (start < all.size()) {
        std::size_t end = all.find('\0', start);
        if (end == std::string::npos) {
            end = all.size();
        }
        if (!first) {
            args.push_back(decodeArgument(all.substr(start, end - start)));
        }
        first = false;
        start = end + 1;
    }
    return args;
}

} // namespace SysInfo

namespace SysInfo {

NativeString getUserCacheDir() {
    const NativeString xdg = absoluteEnvDir(L"XDG_CACHE_HOME");
    if (!xdg.empty()) {
        return xdg;
    }
    const NativeString home = absoluteEnvDir(L"HOME");
    return home.empty() ? NativeString() : FileUtils::joinPath(home, L".cache");
}

unsigned long getProcessId() {
    return static_cast<unsigned long>(getpid());
}

bool isProcessRunning(unsigned long id) {
    // EPERM: it runs, under another user.
    return kill(static_cast<pid_t>(id), 0) == 0 || errno == EPERM;
}

int runQuietly(const NativeString& program, const NativeStringArray& args) {
    std::vector<std::string> texts{tstrings::toUtf8(program)};
    for (const NativeString& arg : args) {
        texts.push_back(tstrings::toUtf8(arg));
    }
    std::vector<char*> argv;
    for (std::string& text : texts) {
        argv.push_back(text.data());
    }
    argv.push_back(nullptr);

    SpawnActions actions;
    for (const int fd : {0, 1, 2}) {
        posix_spawn_file_actions_addopen(actions.get(), fd, "/dev/null",
                                         fd == 0 ? O_RDONLY : O_WRONLY, 0);
    }
    pid_t child = -1;
    if (posix_spawn(&child, argv[0], actions.get(), nullptr, argv.data(), environ) != 0) {
        return -1;
    }
    int status = 0;
    while (waitpid(child, &status, 0) < 0) {
        if (errno != EINTR) {
            return -1;
        }
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace SysInfo
