/*
 * Process and file helpers that call POSIX directly; the file functions throw PackError with the
 * errno text on failure.
 */
#include "HostFiles.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "PackError.h"

namespace pack {
namespace host {

int processId() { return static_cast<int>(::getpid()); }

bool processAlive(int pid) {
    // To kill, 0 means the caller's own process group and negative numbers mean other groups, so
    // neither may reach it.
    if (pid <= 0) {
        return false;
    }
    return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
}

void setFileTime(const std::filesystem::path& path, std::int64_t seconds) {
    struct timespec times[2];
    times[0].tv_sec = static_cast<time_t>(seconds);
    times[0].tv_nsec = 0;
    times[1] = times[0];
    // Sets access and modification time alike, to a whole second. A symbolic link gets the time
    // itself, not its target.
    if (::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW) != 0) {
        throw PackError(path.u8string() + ": cannot set the file time: " + std::strerror(errno));
    }
}

std::filesystem::path makePrivateFolder() {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/halyard-pack-XXXXXX";
    std::vector<char> buffer(pattern.begin(), pattern.end());
    // mkdtemp writes the final name over the X's, so it needs a writable, terminated copy.
    // Removing the folder is left to the caller.
    buffer.push_back('\0');
    if (!::mkdtemp(buffer.data())) {   // mode 0700
        throw PackError(std::string("cannot make a temporary folder: ") + std::strerror(errno));
    }
    return std::filesystem::path(buffer.data());
}

} // namespace host
} // namespace pack
