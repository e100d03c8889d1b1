#include "ArchiveStore.h"

#include <chrono>
#include <cstdlib>
#include <utility>
#include <vector>

#include "Fnv1a64.h"
#include "FileSystem.h"
#include "Immortal.h"
#include "Logging.h"
#include "Paths.h"
#include "PrivateFiles.h"
#include "SysInfo.h"

namespace {

const NativeString archivePrefix = L"cds-";
const NativeString tempPrefix = L"cds-tmp-";
const NativeString runPrefix = L"cds-run-";
const NativeString failureMark = L".failed-";

// A failed making is tried again after this long, or with other inputs.
constexpr long long failureBackoffSeconds = 24 * 60 * 60;
// Room left for the largest archives seen (an ahead-of-time cache of a few
// thousand classes takes some 60 MB) and the record beside them.
constexpr std::uint64_t roomForMaking = 128ULL * 1024 * 1024;

// JDK 17 refuses to open a path of MAX_PATH (2,048) bytes or more, its
// dump's included, and ends the application with 1.
constexpr std::size_t runtimePathLimit = 2047;
// The longest name the store makes: "cds-tmp-<pid>-<purpose>-<key>.<kind>.seal"
// with a 10-digit pid, a purpose of up to 16 letters, 16 hex digits and a
// kind of 3.
constexpr std::size_t longestNameLength = 64;

// Enough of a name to tell the folder apart by eye; the hash tells it apart.
constexpr std::size_t folderNameLetters = 48;

bool isSafeLetter(wchar_t c) {
    return (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z') || (c >= L'0' && c <= L'9') ||
           c == L' ' || c == L'-' || c == L'_' || c == L'.' || c >= 0x80;
}

// A wide character that begins a UTF-16 surrogate pair.
bool isLeadSurrogate(wchar_t c) {
    return c >= 0xd800 && c <= 0xdbff;
}

std::string sealText(const FileSystem::FileStamp& stamp) {
    return FileSystem::stampText(stamp) + "\n";
}

long long secondsNow() {
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// The decimal number at name[from...], or nullopt when there is none.
std::optional<unsigned long long> numberAt(const NativeString& name, std::size_t from) {
    unsigned long long value = 0;
    std::size_t i = from;
    for (; i < name.size() && name[i] >= L'0' && name[i] <= L'9' && i - from < 19; ++i) {
        value = value * 10 + static_cast<unsigned long long>(name[i] - L'0');
    }
    return i == from ? std::nullopt : std::optional<unsigned long long>(value);
}

// The process id in "cds-tmp-<pid>-..." or "cds-run-<pid>-...", or 0.
unsigned long fileOwner(const NativeString& name, const NativeString& prefix) {
    return static_cast<unsigned long>(numberAt(name, prefix.size()).value_or(0));
}

bool endsWith(const NativeString& text, const NativeString& tail) {
    return text.size() >= tail.size() &&
           text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// The run marks of this process, removed when it ends normally: a start
// that died leaves its mark.
std::vector<NativeString>& runMarks() {
    static Immortal<std::vector<NativeString>> marks;
    return marks.get();
}

void removeRunMarks() {
    for (const NativeString& mark : runMarks()) {
        FileSystem::remove(mark);
    }
    runMarks().clear();
}

} // namespace

ArchiveStore::ArchiveStore(NativeString dir, std::string key, NativeString kind)
    : directory(std::move(dir)), key(std::move(key)), kind(std::move(kind)) {}

NativeString ArchiveStore::folderName(const NativeString& appName,
                                      const NativeString& imageLocation) {
    NativeString safe;
    for (const wchar_t c : appName) {
        safe += isSafeLetter(c) ? c : L'_';
    }
    // No ".", "..", hidden name or name Windows would trim.
    const std::size_t first = safe.find_first_not_of(L". ");
    safe = first == NativeString::npos ? NativeString() : safe.substr(first);
    if (safe.size() > folderNameLetters) {
        safe.resize(isLeadSurrogate(safe[folderNameLetters - 1]) ? folderNameLetters - 1
                                                                 : folderNameLetters);
    }
    while (!safe.empty() && (safe.back() == L'.' || safe.back() == L' ')) {
        safe.pop_back();
    }
    if (safe.empty()) {
        safe = L"app";
    }
    Fnv1a64 hash;
    hash.add(tstrings::toUtf8(appName)).add(std::string(1, '\0')).add(tstrings::toUtf8(imageLocation));
    return safe + L"-" + tstrings::fromUtf8(hash.hex().substr(0, 12));
}

bool ArchiveStore::pathsFit(const NativeString& dir) {
    return tstrings::toUtf8(dir).size() + 1 + longestNameLength <= runtimePathLimit;
}

NativeString ArchiveStore::archivePath() const {
    return FileUtils::joinPath(directory,
                               archivePrefix + tstrings::fromUtf8(key) + L"." + kind);
}

NativeString ArchiveStore::sealPath() const {
    return archivePath() + L".seal";
}

NativeString ArchiveStore::runMarkPath() const {
    return FileUtils::joinPath(directory, (tstrings::Builder()
                                           << runPrefix << SysInfo::getProcessId() << L"-"
                                           << tstrings::fromUtf8(key) << L"." << kind)
                                              .str());
}

NativeString ArchiveStore::failurePrefix() const {
    return FileUtils::lastComponent(archivePath()) + failureMark;
}

NativeString ArchiveStore::tempPath(const NativeString& purpose) const {
    return FileUtils::joinPath(
        directory, (tstrings::Builder() << tempPrefix << SysInfo::getProcessId() << L"-"
                                        << purpose << L"-" << tstrings::fromUtf8(key) << L"."
                                        << kind)
                       .str());
}

bool ArchiveStore::hasCompleteArchive() const {
    const auto stamp = FileSystem::stamp(archivePath());
    if (!stamp || stamp->directory || stamp->size == 0) {
        return false;
    }
    const auto seal = FileSystem::read(sealPath(), 256);
    return seal && *seal == sealText(*stamp);
}

bool ArchiveStore::beginUse() const {
    if (!hasCompleteArchive() || sweep()) {
        return false;
    }
    // A cache the user cannot write to keeps its archive in use, unguarded.
    const NativeString mark = runMarkPath();
    if (PrivateFiles::createExclusive(mark, std::string())) {
        if (runMarks().empty() && std::atexit(removeRunMarks) != 0) {
            FileSystem::remove(mark);
            return true;
        }
        runMarks().push_back(mark);
    }
    return true;
}

bool ArchiveStore::promote(const NativeString& temp) const {
    const auto stamp = FileSystem::stamp(temp);
    if (!stamp || stamp->directory || stamp->size == 0) {
        FileSystem::remove(temp);
        recordFailure();
        return false;
    }
    if (hasCompleteArchive()) {
        FileSystem::remove(temp);
        return true;
    }
    // The seal goes in by rename too, so a reader sees an old seal or the
    // new one, never half of one; until it is in, the new archive fails the
    // check and is not used. What is at its temporary name (only the user
    // can put anything there) is removed, never written through.
    const NativeString sealTemp = temp + L".seal";
    FileSystem::remove(sealTemp);
    const bool done = PrivateFiles::createExclusive(sealTemp, sealText(*stamp)) &&
                      FileSystem::replace(temp, archivePath()) &&
                      FileSystem::replace(sealTemp, sealPath());
    FileSystem::remove(temp);
    FileSystem::remove(sealTemp);
    LOG_TRACE(L"Class data archive \"" << archivePath() << L"\" "
                                       << (done ? L"complete" : L"not stored"));
    if (!done) {
        recordFailure();
    }
    return done;
}

void ArchiveStore::recordFailure() const {
    const NativeString prefix = failurePrefix();
    for (const NativeString& name : FileSystem::list(directory)) {
        if (tstrings::startsWith(name, prefix)) {
            FileSystem::remove(FileUtils::joinPath(directory, name));
        }
    }
    // The time is in the name: an empty file still fits on a full disk.
    PrivateFiles::createExclusive(
        FileUtils::joinPath(directory, (tstrings::Builder() << prefix << secondsNow()).str()),
        std::string());
}

bool ArchiveStore::makingFailedRecently() const {
    const NativeString prefix = failurePrefix();
    const long long now = secondsNow();
    for (const NativeString& name : FileSystem::list(directory)) {
        if (!tstrings::startsWith(name, prefix)) {
            continue;
        }
        const auto when = numberAt(name, prefix.size());
        // A time ahead of the clock (the clock was set back) counts as old.
        if (when && static_cast<long long>(*when) <= now &&
            now - static_cast<long long>(*when) < failureBackoffSeconds) {
            return true;
        }
    }
    return false;
}

bool ArchiveStore::mayMake() const {
    if (makingFailedRecently()) {
        return false;
    }
    const auto room = FileSystem::freeSpace(directory);
    if (room && *room < roomForMaking) {
        recordFailure();
        return false;
    }
    return true;
}

bool ArchiveStore::sweep() const {
    const unsigned long self = SysInfo::getProcessId();
    const NativeString ownRunTail = L"-" + tstrings::fromUtf8(key) + L"." + kind;
    bool diedWithArchive = false;
    for (const NativeString& name : FileSystem::list(directory)) {
        const bool run = tstrings::startsWith(name, runPrefix);
        if (!run && !tstrings::startsWith(name, tempPrefix)) {
            continue;
        }
        const unsigned long owner = fileOwner(name, run ? runPrefix : tempPrefix);
        if (owner == self || (owner != 0 && SysInfo::isProcessRunning(owner))) {
            continue;
        }
        FileSystem::remove(FileUtils::joinPath(directory, name));
        diedWithArchive = diedWithArchive || (run && endsWith(name, ownRunTail));
    }
    if (diedWithArchive) {
        // The seal first: what stays (mapped by a running process on
        // Windows) is no complete archive.
        FileSystem::remove(sealPath());
        FileSystem::remove(archivePath());
        LOG_TRACE(L"Class data archive \"" << archivePath()
                                           << L"\" removed: a start that used it did not end");
    }
    return diedWithArchive;
}

void ArchiveStore::removeDeadTemps() const {
    sweep();
}

void ArchiveStore::removeOtherArchives() const {
    const NativeString own = archivePrefix + tstrings::fromUtf8(key) + L".";
    for (const NativeString& name : FileSystem::list(directory)) {
        if (tstrings::startsWith(name, archivePrefix) && !tstrings::startsWith(name, tempPrefix) &&
            !tstrings::startsWith(name, runPrefix) && !tstrings::startsWith(name, own)) {
            // An archive still mapped by a running process stays on Windows.
            FileSystem::remove(FileUtils::joinPath(directory, name));
        }
    }
}
