#include "ArchiveStore.h"

#include <cstdlib>
#include <utility>

#include "FileSystem.h"
#include "Logging.h"
#include "Paths.h"
#include "SysInfo.h"

namespace {

const NativeString archivePrefix = L"cds-";
const NativeString tempPrefix = L"cds-tmp-";

std::string sealText(const FileSystem::FileStamp& stamp) {
    return FileSystem::stampText(stamp) + "\n";
}

// The process id in "cds-tmp-<pid>-...", or 0.
unsigned long tempOwner(const NativeString& name) {
    unsigned long pid = 0;
    for (std::size_t i = tempPrefix.size(); i < name.size() && name[i] >= L'0' && name[i] <= L'9';
         ++i) {
        pid = pid * 10 + static_cast<unsigned long>(name[i] - L'0');
    }
    return pid;
}

} // namespace

ArchiveStore::ArchiveStore(NativeString dir, std::string key, NativeString kind)
    : directory(std::move(dir)), key(std::move(key)), kind(std::move(kind)) {}

NativeString ArchiveStore::archivePath() const {
    return FileUtils::joinPath(directory,
                               archivePrefix + tstrings::fromUtf8(key) + L"." + kind);
}

NativeString ArchiveStore::sealPath() const {
    return archivePath() + L".seal";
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

bool ArchiveStore::promote(const NativeString& temp) const {
    const auto stamp = FileSystem::stamp(temp);
    if (!stamp || stamp->directory || stamp->size == 0) {
        FileSystem::remove(temp);
        return false;
    }
    if (hasCompleteArchive()) {
        FileSystem::remove(temp);
        return true;
    }
    // The seal goes in by rename too, so a reader sees an old seal or the
    // new one, never half of one; until it is in, the new archive fails the
    // check and is not used.
    const NativeString sealTemp = temp + L".seal";
    const bool done = FileSystem::write(sealTemp, sealText(*stamp)) &&
                      FileSystem::replace(temp, archivePath()) &&
                      FileSystem::replace(sealTemp, sealPath());
    FileSystem::remove(temp);
    FileSystem::remove(sealTemp);
    LOG_TRACE(L"Class data archive \"" << archivePath() << L"\" "
                                       << (done ? L"complete" : L"not stored"));
    return done;
}

void ArchiveStore::removeDeadTemps() const {
    const unsigned long self = SysInfo::getProcessId();
    for (const NativeString& name : FileSystem::list(directory)) {
        if (!tstrings::startsWith(name, tempPrefix)) {
            continue;
        }
        const unsigned long owner = tempOwner(name);
        if (owner != self && (owner == 0 || !SysInfo::isProcessRunning(owner))) {
            FileSystem::remove(FileUtils::joinPath(directory, name));
        }
    }
}

void ArchiveStore::removeOtherArchives() const {
    const NativeString own = archivePrefix + tstrings::fromUtf8(key) + L".";
    for (const NativeString& name : FileSystem::list(directory)) {
        if (tstrings::startsWith(name, archivePrefix) && !tstrings::startsWith(name, tempPrefix) &&
            !tstrings::startsWith(name, own)) {
            // An archive still mapped by a running process stays on Windows.
            FileSystem::remove(FileUtils::joinPath(directory, name));
        }
    }
}
