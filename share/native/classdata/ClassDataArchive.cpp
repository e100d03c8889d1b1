#include "ClassDataArchive.h"

#include <cstdlib>
#include <utility>

#include "ArchiveBuildLock.h"
#include "ArchiveBuilderProcess.h"
#include "ArchiveKey.h"
#include "Errors.h"
#include "FileSystem.h"
#include "Immortal.h"
#include "LauncherVersion.h"
#include "Logging.h"
#include "Paths.h"
#include "RuntimeFiles.h"
#include "RuntimeRelease.h"
#include "SysInfo.h"
#include "Toolbox.h"

namespace {

// The launch's one way to trace what it does with the archive: a text and
// the path or fact it is about.
void trace(const wchar_t* text, const NativeString& subject) {
    LOG_TRACE(text << subject);
}

// The variable that carries a builder's request:
//   <starter token>/<class list's name>/<archive's name>
// the names plain file names in the archive's cache directory.
const wchar_t* const buildRequestVariable = L"ORVANE_CLASSDATA_BUILDER";
const wchar_t requestSeparator = L'/';

// What the process's exit finishes: by the time the C runtime runs its exit
// handlers (on a return from main as after System.exit) the runtime has
// written its dynamic archive, or listed every class it loaded. A run
// killed before never gets there, and its file stays a temporary one.
struct PendingArchive {
    ArchiveMechanism mechanism;
    ArchiveStore store;
    NativeString output;
};

std::optional<PendingArchive>& pendingArchive() {
    static Immortal<std::optional<PendingArchive>> pending;
    return pending.get();
}

// Starts the builder for the class list; nothing here waits for it.
void startBuilder(const PendingArchive& pending) {
    const auto stamp = FileSystem::stamp(pending.output);
    const NativeString request =
        (tstrings::Builder() << ArchiveBuilderProcess::starterToken() << requestSeparator
                             << FileUtils::lastComponent(pending.output) << requestSeparator
                             << FileUtils::lastComponent(pending.store.archivePath()))
            .str();
    if (!stamp || stamp->size == 0 ||
        !ArchiveBuilderProcess::start(SysInfo::getProcessModulePath(), buildRequestVariable,
                                      request)) {
        FileSystem::remove(pending.output);
        return;
    }
    trace(L"Class data archive builder started for ", pending.store.archivePath());
}

void finishPendingArchive() {
    std::optional<PendingArchive>& pending = pendingArchive();
    if (!pending) {
        return;
    }
    guardBoundary(OV_CODE_LOCATION, [&pending] {
        if (buildsInABuilder(pending->mechanism)) {
            startBuilder(*pending);
            return;
        }
        if (pending->store.promote(pending->output)) {
            pending->store.removeOtherArchives();
        }
        // A run killed while this one made its archive left its files.
        pending->store.removeDeadTemps();
    });
    pending.reset();
}

// A plain name of the cache directory that only a temporary file has.
bool isTemporaryName(const NativeString& name) {
    return tstrings::startsWith(name, L"cds-tmp-") &&
           name.find_first_of(L"/\\:") == NativeString::npos && name.find(L"..") == NativeString::npos;
}

// The JVM options of the builder's dump: the run's own, with its class
// path, and no splash screen.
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
    if (buildsInABuilder(kind)) {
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
    if (files.hasCompleteArchive()) {
        trace(L"Class data archive: ", files.archivePath());
        NativeStringArray options = archiveUseOptions(kind, files.archivePath());
        options.insert(options.end(), useExtra.begin(), useExtra.end());
        return options;
    }
    if (!FileSystem::makeDirectories(files.dir())) {
        trace(L"No class data archive, cannot make directory ", files.dir());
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
    pending = PendingArchive{kind, files, output};
    if (first && std::atexit(finishPendingArchive) != 0) {
        pending.reset();
        FileSystem::remove(output);
        return {};
    }
    trace(L"Recording for class data archive ", files.archivePath());
    NativeStringArray options = archiveRecordOptions(kind, output);
    options.insert(options.end(), makeExtra.begin(), makeExtra.end());
    return options;
}

std::optional<NativeString> ClassDataArchive::takeBuildRequest() {
    std::optional<NativeString> request = ArchiveBuilderProcess::takeVariable(buildRequestVariable);
    if (request) {
        ArchiveBuilderProcess::enterBackground();
    }
    return request;
}

bool ClassDataArchive::build(const NativeString& request) const {
    const NativeStringArray parts = tstrings::split(request, NativeString(1, requestSeparator));
    if (!buildsInABuilder(kind) || parts.size() != 3 || !isTemporaryName(parts[1]) ||
        parts[2] != FileUtils::lastComponent(files.archivePath())) {
        trace(L"Class data archive builder: refused request ", request);
        return false;
    }
    if (!ArchiveBuilderProcess::waitForStarter(parts[0])) {
        return false;
    }
    // The list is this process's from here on: a start's removal of dead
    // processes' files leaves it alone while the dump reads it.
    const NativeString classList = files.tempPath(L"classlist");
    if (!FileSystem::replace(FileUtils::joinPath(files.dir(), parts[1]), classList)) {
        return false;
    }
    const AtEndOfScope removeClassList([&classList] { FileSystem::remove(classList); });
    const std::optional<ArchiveBuildLock> lock =
        ArchiveBuildLock::tryTake(files.archivePath() + L".lock");
    if (!lock) {
        trace(L"Class data archive builder: another one holds ", files.archivePath());
        return false;
    }
    if (files.hasCompleteArchive()) {
        return true;
    }
    const NativeString archive = files.tempPath(L"archive");
    NativeStringArray args = createOptions;
    for (const NativeString& option : archiveBuildOptions(kind, classList, archive)) {
        args.push_back(option);
    }
    const int rc = SysInfo::runQuietly(javaLauncher, args);
    trace(L"Class data archive dump exited with ", (tstrings::Builder() << rc).str());
    bool done = false;
    if (rc == 0) {
        done = files.promote(archive);
        if (done) {
            files.removeOtherArchives();
        }
    }
    FileSystem::remove(archive);
    files.removeDeadTemps();
    return done;
}
