// The builder process on Linux: posix_spawn with the null device on the
// standard streams, a session of its own and signals as a new program gets
// them; in the builder nice 19, SCHED_IDLE and the idle I/O class.
#include "ArchiveBuilderProcess.h"

#include <dirent.h>
#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "FileSystem.h"

extern char** environ;

namespace {

// Owner of posix_spawn's attributes.
class SpawnAttributes {
public:
    SpawnAttributes() { posix_spawnattr_init(&attributes); }
    SpawnAttributes(const SpawnAttributes&) = delete;
    SpawnAttributes& operator=(const SpawnAttributes&) = delete;
    ~SpawnAttributes() { posix_spawnattr_destroy(&attributes); }
    posix_spawnattr_t* get() { return &attributes; }

private:
    posix_spawnattr_t attributes;
};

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

struct ProcessState {
    char state;
    std::string startTime;
};

// The state and start time (in clock ticks since boot) of a process, from
// /proc/<pid>/stat; nullopt when it is gone. The name in parentheses may
// hold anything, so the fields are counted from the last ')'.
std::optional<ProcessState> processState(const std::string& pid) {
    const auto text = FileSystem::read(tstrings::fromUtf8("/proc/" + pid + "/stat"), 4096);
    if (!text) {
        return std::nullopt;
    }
    const std::size_t close = text->rfind(')');
    if (close == std::string::npos) {
        return std::nullopt;
    }
    // Field 3 is the state, field 22 the start time.
    std::vector<std::string> fields;
    std::size_t pos = close + 1;
    while (pos < text->size() && fields.size() < 20) {
        while (pos < text->size() && (*text)[pos] == ' ') {
            ++pos;
        }
        const std::size_t end = text->find(' ', pos);
        fields.push_back(text->substr(pos, end == std::string::npos ? std::string::npos : end - pos));
        pos = end == std::string::npos ? text->size() : end;
    }
    if (fields.size() < 20 || fields[0].size() != 1) {
        return std::nullopt;
    }
    return ProcessState{fields[0][0], fields[19]};
}

bool allDigits(const std::string& text) {
    return !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
}

void closeDescriptorsAboveStandard() {
#ifdef SYS_close_range
    if (syscall(SYS_close_range, 3U, ~0U, 0U) == 0) {
        return;
    }
#endif
    std::vector<int> open;
    if (DIR* dir = opendir("/proc/self/fd")) {
        while (const dirent* entry = readdir(dir)) {
            const int fd = std::atoi(entry->d_name);
            if (fd > 2 && fd != dirfd(dir)) {
                open.push_back(fd);
            }
        }
        closedir(dir);
    }
    for (const int fd : open) {
        close(fd);
    }
}

} // namespace

namespace ArchiveBuilderProcess {

NativeString starterToken() {
    const std::string pid = std::to_string(getpid());
    const auto self = processState(pid);
    return tstrings::fromUtf8(pid + ":" + (self ? self->startTime : std::string()));
}

bool start(const NativeString& program, const NativeString& variable,
           const NativeString& value) {
    try {
        const std::string name = tstrings::toUtf8(variable);
        std::vector<std::string> texts{tstrings::toUtf8(program),
                                       name + "=" + tstrings::toUtf8(value)};
        char* argv[] = {texts[0].data(), nullptr};
        std::vector<char*> envp;
        for (char** entry = environ; entry && *entry; ++entry) {
            if (std::string(*entry).rfind(name + "=", 0) != 0) {
                envp.push_back(*entry);
            }
        }
        envp.push_back(texts[1].data());
        envp.push_back(nullptr);

        SpawnActions actions;
        for (const int fd : {0, 1, 2}) {
            posix_spawn_file_actions_addopen(actions.get(), fd, "/dev/null",
                                             fd == 0 ? O_RDONLY : O_WRONLY, 0);
        }
        // The JVM blocks and handles signals of its own; the builder starts
        // with none blocked and every one at its default.
        SpawnAttributes attributes;
        sigset_t none;
        sigset_t all;
        sigemptyset(&none);
        sigfillset(&all);
        posix_spawnattr_setsigmask(attributes.get(), &none);
        posix_spawnattr_setsigdefault(attributes.get(), &all);
        posix_spawnattr_setflags(attributes.get(),
                                 POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
        pid_t child = -1;
        // Never waited for: it outlives this process and goes to init.
        return posix_spawn(&child, argv[0], actions.get(), attributes.get(), argv,
                           envp.data()) == 0;
    } catch (...) {
        return false;
    }
}

std::optional<NativeString> takeVariable(const NativeString& variable) {
    const std::string name = tstrings::toUtf8(variable);
    const char* value = std::getenv(name.c_str());
    if (value == nullptr) {
        return std::nullopt;
    }
    NativeString text = tstrings::fromUtf8(value);
    unsetenv(name.c_str());
    return text;
}

void enterBackground() {
    closeDescriptorsAboveStandard();
    setpriority(PRIO_PROCESS, 0, 19);
    const sched_param param{};
    sched_setscheduler(0, SCHED_IDLE, &param);
    // ioprio_set(IOPRIO_WHO_PROCESS, self, IOPRIO_CLASS_IDLE): no header.
    syscall(SYS_ioprio_set, 1, 0, 3 << 13);
}

bool waitForStarter(const NativeString& token) {
    const std::string text = tstrings::toUtf8(token);
    const std::size_t colon = text.find(':');
    if (colon == std::string::npos) {
        return false;
    }
    const std::string pid = text.substr(0, colon);
    const std::string startTime = text.substr(colon + 1);
    if (!allDigits(pid) || !allDigits(startTime)) {
        return false;
    }
    while (true) {
        const auto state = processState(pid);
        // A zombie has closed its files: its class list is complete.
        if (!state || state->startTime != startTime || state->state == 'Z' ||
            state->state == 'X') {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

} // namespace ArchiveBuilderProcess
