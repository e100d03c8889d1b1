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

// The byte range that may follow a UTF-8 lead byte as its first
// continuation byte, and how many continuation bytes the lead asks for;
// none for a byte that cannot start a sequence.
struct LeadByte {
    int continuations = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
};

LeadByte leadByte(unsigned char lead) {
    if (lead >= 0xC2 && lead <= 0xDF) {
        return {1};
    }
    if (lead == 0xE0) {
        return {2, 0xA0};
    }
    // ED is taken up to BF, as the runtime does: an encoded surrogate is
    // one ill-formed sequence, whole or cut short.
    if (lead >= 0xE1 && lead <= 0xEF) {
        return {2};
    }
    if (lead == 0xF0) {
        return {3, 0x90};
    }
    if (lead >= 0xF1 && lead <= 0xF3) {
        return {3};
    }
    if (lead == 0xF4) {
        return {3, 0x80, 0x8F};
    }
    return {};
}

void appendCodePoint(NativeString& text, unsigned long cp) {
    if (cp < 0x10000) {
        text += static_cast<wchar_t>(cp);
        return;
    }
    cp -= 0x10000;
    text += static_cast<wchar_t>(0xD800 + (cp >> 10));
    text += static_cast<wchar_t>(0xDC00 + (cp & 0x3FF));
}

// An argument as the runtime itself decodes one: UTF-8, with one U+FFFD
// for each maximal ill-formed subsequence (the longest start of a valid
// sequence, or a single byte that starts none), and one for an encoded
// surrogate. The strict conversion would turn such an argument into the
// empty text.
NativeString decodeArgument(const std::string& bytes) {
    constexpr wchar_t replacement = 0xFFFD;
    NativeString text;
    std::size_t i = 0;
    while (i < bytes.size()) {
        const auto lead = static_cast<unsigned char>(bytes[i++]);
        if (lead < 0x80) {
            text += static_cast<wchar_t>(lead);
            continue;
        }
        const LeadByte expected = leadByte(lead);
        if (expected.continuations == 0) {
            text += replacement;
            continue;
        }
        unsigned long cp = lead & (0x3F >> expected.continuations);
        int taken = 0;
        while (taken < expected.continuations && i < bytes.size()) {
            const auto next = static_cast<unsigned char>(bytes[i]);
            const unsigned char low = taken == 0 ? expected.low : 0x80;
            const unsigned char high = taken == 0 ? expected.high : 0xBF;
            if (next < low || next > high) {
                break;
            }
            cp = (cp << 6) | (next & 0x3F);
            ++i;
            ++taken;
        }
        if (taken < expected.continuations || (cp >= 0xD800 && cp <= 0xDFFF)) {
            text += replacement;
        } else {
            appendCodePoint(text, cp);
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
    if (kill(static_cast<pid_t>(id), 0) != 0 && errno != EPERM) {
        return false;
    }
    // A zombie has ended and closed its files; where nobody reaps orphans
    // (a container's first process may not) it stays one for good.
    const UniqueFile stat(std::fopen(("/proc/" + std::to_string(id) + "/stat").c_str(), "rb"));
    if (!stat) {
        return true;
    }
    char buffer[512];
    const std::size_t count = std::fread(buffer, 1, sizeof buffer, stat.get());
    const std::string text(buffer, count);
    const std::size_t close = text.rfind(')');
    return close == std::string::npos || close + 2 >= text.size() ||
           (text[close + 2] != 'Z' && text[close + 2] != 'X');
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
