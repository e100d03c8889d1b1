#include "ClassDataArchive.h"

#include <cstdlib>
#include <utility>

#include "ArchiveKey.h"
#include "ArchiveSafety.h"
#include "Errors.h"
#include "FileSystem.h"
#include "Immortal.h"
#include "LauncherVersion.h"
#include "Logging.h"
#include "Paths.h"
#include "PrivateFiles.h"
#include "RuntimeFiles.h"
#include "RuntimeRelease.h"
#include "SysInfo.h"

namespace {

// The launch's one way to trace what it does with the archive: a text and
// the path or fact it is about.
void trace(const wchar_t* text, const NativeString& subject) {
    LOG_TRACE(text << subject);
}

// What the process's exit finishes: the runtime has written its dump (or
// record) by the time the C runtime runs its exit handlers, on a return
// from main as after System.exit. A run killed before never gets there, and
// its file stays a temporary one.
struct PendingArchive {
    ArchiveMechanism mechanism;
    ArchiveStore store;
    NativeString output;
    NativeString javaLauncher;
    NativeStringArray createOptions;
};

std::optional<PendingArchive>& pendingArchive() {
    static Immortal<std::optional<PendingArchive>> pending;
    return pending.get();
}

// Turns the record into the archive in a runtime process of its own, whose
// output nobody sees; the archive's temporary name, or empty.
NativeString buildArchive(const PendingArchive& pending) {
    const NativeString archive = pending.store.tempPath(L"archive");
    NativeStringArray args = pending.createOptions;
    for (const NativeString& option :
         archiveBuildOptions(pending.mechanism, pending.output, archive)) {
        args.push_back(option);
    }
    const int rc = SysInfo::runQuietly(pending.javaLauncher, args);
    FileSystem::remove(pending.output);
    trace(L"Class data archive build exited with ", (tstrings::Builder() << rc).str());
    if (rc != 0) {
        FileSystem::remove(archive);
        return NativeString();
    }
    return archive;
}

void finishPendingArchive() {
    std::optional<PendingArchive>& pending = pendingArchive();
    if (!pending) {
        return;
    }
    guardBoundary(OV_CODE_LOCATION, [&pending] {
        NativeString archive = pending->output;
        if (needsBuildStep(pending->mechanism)) {
            archive = buildArchive(*pending);
        }
        if (!archive.empty() && pending->store.promote(archive)) {
            pending->store.removeOtherArchives();
        } else if (archive.empty()) {
            pending->store.recordFailure();
        }
        // A run killed while this one made its archive left its files.
        pending->store.removeDeadTemps();
    });
    pending.reset();
}

// The JVM options of the build step: the run's own, with its class path,
// and no splash screen.
NativeStringArray buildStepOptions(const ClassDataArchive::Launch& launch,
                                   const NativeStringArray& makeExtra) {
    NativeStringArray kept;
    for (const NativeString& option : launch.jvmOptions) {
        if (!tstrings::startsWith(option, L"-splash:")) {
            kept.push_back(option);
        }
    }
    // A main jar is the whole class path of the run.
    if (launch.mainArgs.size() >= 2 && launch.mainArgs[0] == L"-jar") {
        kept.push_back(L"-cp");
        kept.push_back(launch.mainArgs[1]);
    }
    kept.insert(kept.end(), makeExtra.begin(), makeExtra.end());
    return kept;
}

// Why a launch gets no archive, for the trace; empty when it can have one.
const wchar_t* refusal(const ClassDataArchive::Launch& launch) {
    if (launch.cacheDir.empty()) {
        return L"no user cache directory";
    }
    for (const NativeString& option : launch.jvmOptions) {
        if (isClassDataOption(option)) {
            return L"the JVM options manage class data themselves";
        }
    }
    return nullptr;
}

} // namespace

ClassDataArchive::ClassDataArchive(ArchiveMechanism kind, ArchiveStore files,
                                   NativeString javaLauncher, NativeStringArray createOptions,
                                   NativeStringArray useExtra, NativeStringArray makeExtra)
    : kind(kind),
      files(std::move(files)),
      javaLauncher(std::move(javaLauncher)),
      createOptions(std::move(createOptions)),
      useExtra(std::move(useExtra)),
      makeExtra(std::move(makeExtra)) {}

std::optional<ClassDataArchive> ClassDataArchive::plan(const Launch& launch) {
    if (const wchar_t* reason = refusal(launch)) {
        trace(L"No class data archive: ", reason);
        return std::nullopt;
    }
    if (const auto reason = archiveSafetyRefusal(launch.cacheDir)) {
        trace(L"No class data archive: ", *reason);
        return std::nullopt;
    }
    const std::optional<RuntimeRelease> release = RuntimeRelease::load(launch.runtimeDir);
    if (!release) {
        trace(L"No class data archive, no readable release file in ", launch.runtimeDir);
        return std::nullopt;
    }
    const NativeString javaLauncher =
        FileUtils::joinPath(launch.runtimeDir, RuntimeFiles::javaLauncher());
    const ArchiveMechanism kind = chooseArchiveMechanism(
        release->feature(), FileUtils::pathExists(javaLauncher),
        FileUtils::pathExists(FileUtils::joinPath(launch.runtimeDir, RuntimeFiles::defaultArchive())));
    if (kind == ArchiveMechanism::none) {
        trace(L"No class data archive for runtime ", tstrings::fromUtf8(release->javaVersion()));
        return std::nullopt;
    }
    const std::optional<NativeStringArray> entries =
        archivedPathEntries(launch.jvmOptions, launch.mainArgs);
    if (!entries) {
        trace(L"No class data archive: a class or module path entry is a directory,"
              L" a wildcard or missing", NativeString());
        return std::nullopt;
    }

    const NativeStringArray& useExtra = launch.useOptions;
    const NativeStringArray& makeExtra = launch.makeOptions;

    ArchiveKey key;
    key.add("launcher", std::string(launcherVersion))
        .add("mechanism", archiveMechanismName(kind))
        .add("release", release->text())
        .addFile("jli", launch.jliLibrary)
        .addFile("vm", FileUtils::joinPath(launch.runtimeDir, RuntimeFiles::vmLibrary()));
    if (needsBuildStep(kind)) {
        key.addFile("java", javaLauncher);
    } else {
        key.addFile("default archive",
                    FileUtils::joinPath(launch.runtimeDir, RuntimeFiles::defaultArchive()));
    }
    for (const NativeString& option : launch.jvmOptions) {
        key.add("option", option);
    }
    for (const NativeString& option : useExtra) {
        key.add("use option", option);
    }
    for (const NativeString& option : makeExtra) {
        key.add("make option", option);
    }
    for (const NativeString& entry : *entries) {
        key.addFile("entry", entry);
    }

    return ClassDataArchive(kind, ArchiveStore(launch.cacheDir, key.hex(), archiveFileKind(kind)),
                            javaLauncher, buildStepOptions(launch, makeExtra), useExtra,
                            makeExtra);
}

NativeStringArray ClassDataArchive::launchOptions() const {
    if (files.beginUse()) {
        trace(L"Class data archive: ", files.archivePath());
        NativeStringArray options = archiveUseOptions(kind, files.archivePath());
        options.insert(options.end(), useExtra.begin(), useExtra.end());
        return options;
    }
    if (!PrivateFiles::makeTrustedDirectory(files.dir())) {
        trace(L"No class data archive, cannot make directory ", files.dir());
        return {};
    }
    if (!files.mayMake()) {
        trace(L"No class data archive, making failed less than a day ago or the disk is nearly full: ",
              files.archivePath());
        return {};
    }
    files.removeDeadTemps();
    // Made here, so that the runtime's dump cannot fail on the directory
    // and change the application's exit code.
    const NativeString output = files.tempPath(L"record");
    if (!FileSystem::createNew(output)) {
        trace(L"No class data archive, cannot create ", output);
        return {};
    }
    std::optional<PendingArchive>& pending = pendingArchive();
    const bool first = !pending;
    pending = PendingArchive{kind, files, output, javaLauncher, createOptions};
    if (first && std::atexit(finishPendingArchive) != 0) {
        pending.reset();
        FileSystem::remove(output);
        return {};
    }
    trace(L"Making class data archive ", files.archivePath());
    NativeStringArray options = archiveRecordOptions(kind, output);
    options.insert(options.end(), makeExtra.begin(), makeExtra.end());
    return options;
}
