#include <windows.h>

#include <cstdlib>
#include <exception>
#include <memory>
#include <new>
#include <stdexcept>

#include "AppLauncher.h"
#include "ChildOutput.h"
#include "ClassDataArchive.h"
#include "Dll.h"
#include "ErrorBox.h"
#include "Errors.h"
#include "Executor.h"
#include "ImageLayout.h"
#include "JvmLauncher.h"
#include "Logging.h"
#include "OwnedHandle.h"
#include "PackageFile.h"
#include "Paths.h"
#include "RunExecutorWithMsgLoop.h"
#include "SysInfo.h"
#include "Toolbox.h"
#include "UnreadStandardStreams.h"
#include "WinApp.h"
#include "WinErrorHandling.h"
#include "app.h"

namespace {

// kernel32's AddDllDirectory; x64 and ARM64 have one calling convention.
using AddDllDirectoryFunc = void* (*)(const wchar_t* directory);

void addCfgFileLookupDirForEnvVariable(const PackageFile& packageFile,
                                       AppLauncher& launcher,
                                       const NativeString& name) {
    const NativeString value = guardBoundary(
        OV_CODE_LOCATION, NativeString(), [&name] { return SysInfo::getEnvVariable(name); });
    if (!value.empty()) {
        launcher.addCfgLookupDir(FileUtils::joinPath(value, packageFile.packageName()));
    }
}

// First way: the library's directory joins the process's DLL search
// directories for good, so the library's own dependencies are found there.
std::unique_ptr<Dll> loadDllWithAddDllDirectory(const NativeString& path) {
    LOG_TRACE_FUNCTION();

    const NativeString dir = FileUtils::parentDir(path);
    const AddDllDirectoryFunc addDllDirectory = DllFunction<AddDllDirectoryFunc>(
        Dll(L"kernel32.dll", Dll::InSystemDir),
        tstrings::Builder() << L"AddDllDirectory");

    if (!addDllDirectory(dir.c_str())) {
        throwLastError(tstrings::Builder() << L"AddDllDirectory(" << dir << L") failed",
                       addDllDirectory, OV_CODE_LOCATION);
    }
    LOG_TRACE(L"AddDllDirectory(" << dir << L"): OK");

    // Loaded with the search that includes the directory added above, so the
    // library's own dependencies resolve there; the Dll below then takes its
    // own reference to the loaded module. When this load fails the owner
    // holds nothing and the Dll's load alone decides: its standard search
    // may still succeed, and its error is the one that counts.
    const UniqueModule firstReference(
        LoadLibraryExW(path.c_str(), nullptr, LOAD_LIBRARY_SEARCH_DEFAULT_DIRS));
    LOG_TRACE(L"LoadLibraryEx(" << path << L", LOAD_LIBRARY_SEARCH_DEFAULT_DIRS): "
                                << static_cast<const void*>(firstReference.get()));

    return std::make_unique<Dll>(path);
}

// Second way: the library's directory at the end of "PATH" while it loads.
std::unique_ptr<Dll> loadDllWithAlteredPATH(const NativeString& path) {
    LOG_TRACE_FUNCTION();

    const NativeString oldPath = SysInfo::getEnvVariable(L"PATH");
    const NativeString newPath = oldPath + L";" + FileUtils::parentDir(path);
    SysInfo::setEnvVariable(L"PATH", newPath);
    LOG_TRACE(L"New value of PATH: " << newPath);
    const AtEndOfScope restorePath(
        [&oldPath] { SysInfo::setEnvVariable(L"PATH", oldPath); });

    return std::make_unique<Dll>(path);
}

std::unique_ptr<Dll> loadDllWithFallback(const NativeString& path) {
    try {
        return loadDllWithAddDllDirectory(path);
    } catch (const std::exception&) {
        // The second way decides; the first one's failure is not news.
    }
    return loadDllWithAlteredPATH(path);
}

// What a failed child wrote, as the box shows it: decoded leniently (the
// text may be cut inside a character), with plain line feeds and no
// trailing blanks.
NativeString boxTextOf(const std::string& output) {
    NativeString text;
    if (!output.empty()) {
        const int size = MultiByteToWideChar(CP_ACP, 0, output.data(),
                                             static_cast<int>(output.size()), nullptr, 0);
        text.resize(static_cast<std::size_t>(size));
        MultiByteToWideChar(CP_ACP, 0, output.data(), static_cast<int>(output.size()),
                            &text[0], size);
    }
    text = tstrings::replace(text, L"\r\n", L"\n");
    const std::size_t end = text.find_last_not_of(L" \t\r\n");
    return end == NativeString::npos ? NativeString() : text.substr(0, end + 1);
}

// Runs this executable again, with the same arguments, as a child process in
// a job that ends it together with this process; ends with its exit code.
// With showFailures the child's standard output and error come here, and a
// child that fails (a nonzero exit code) after writing something has that
// text shown in an error box: the runtime's own start-up failures included,
// which it writes to those streams and then ends the process itself.
[[noreturn]] void runInChildProcess(const AppLauncher& launcher,
                                    const NativeString& appDir,
                                    const NativeString& executablePath,
                                    bool showFailures) {
    // A child that cannot find the application directory on "PATH" would
    // start a child of its own, and so on without end.
    if (!launcher.isAppDirInPathVar()) {
        throw makeError(tstrings::Builder()
                            << L"The application directory \"" << appDir
                            << L"\" cannot be added to PATH. Move the application "
                               L"to a directory whose path has no \";\" in it",
                        OV_CODE_LOCATION);
    }

    // Stays open until the process ends, and with it the child.
    const UniqueHandle job(CreateJobObjectW(nullptr, nullptr));
    if (!job) {
        throwLastError("CreateJobObject() failed", &CreateJobObjectW, OV_CODE_LOCATION);
    }

    // The class-data archive's builder, started by the child at its exit,
    // leaves the job and outlives it.
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits = {};
    limits.BasicLimitInformation.LimitFlags =
        JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE | JOB_OBJECT_LIMIT_SILENT_BREAKAWAY_OK |
        JOB_OBJECT_LIMIT_BREAKAWAY_OK;
    if (!SetInformationJobObject(job.get(), JobObjectExtendedLimitInformation,
                                 &limits, sizeof(limits))) {
        throwLastError("SetInformationJobObject() failed", &SetInformationJobObject,
                       OV_CODE_LOCATION);
    }

    Executor executor(executablePath);
    executor.arguments() = SysInfo::getCommandArgs();
    executor.setVisible(true).setJobHandle(job.get()).setSuspended(true).setInheritHandles(true);
    if (!showFailures) {
        std::exit(RunExecutorWithMsgLoop::apply(executor));
    }

    ChildOutput output;
    executor.setOutputHandle(output.writeEnd());
    SysInfo::setEnvVariable(app::parentShowsFailuresVar, L"true");
    const int exitCode = RunExecutorWithMsgLoop::apply(executor);
    if (exitCode != 0) {
        const NativeString text = boxTextOf(output.finish());
        if (!text.empty()) {
            showErrorBox(text, errorBoxCaption());
        }
    }
    std::exit(exitCode);
}

void launchInProcess(const Jvm& jvm) {
    const NativeString libraryPath = jvm.getLibraryPath();
    const NativeString binDir = FileUtils::parentDir(libraryPath);

    SetDllDirectoryW(binDir.c_str());
    LOG_TRACE(L"SetDllDirectory to: " << binDir);

    const std::unique_ptr<Dll> jli = loadDllWithFallback(libraryPath);
    std::unique_ptr<Dll> splash;
    if (jvm.hasSplashArg()) {
        // The VM library goes first so the splash-screen library finds it
        // loaded; this reference is dropped again before the JVM starts.
        const std::unique_ptr<Dll> vm = loadDllWithFallback(
            (FileUtils::PathBuilder(binDir) << L"server" << L"jvm.dll").str());
        splash = loadDllWithFallback(
            (FileUtils::PathBuilder(binDir) << L"splashscreen.dll").str());
    }

    jvm.launch();
}

// The image's launcher, as its configuration lookup needs it.
AppLauncher imageLauncher(const ImageLayout& image) {
    const PackageFile packageFile = PackageFile::loadFromAppDir(image.appDir);

    AppLauncher launcher = image.makeLauncher(L"bin\\jli.dll");
    launcher.setPathVarName(L"PATH");
    launcher.setPackageName(packageFile.packageName());

    if (!packageFile.packageName().empty()) {
        addCfgFileLookupDirForEnvVariable(packageFile, launcher, L"LOCALAPPDATA");
        addCfgFileLookupDirForEnvVariable(packageFile, launcher, L"APPDATA");
    }
    return launcher;
}

// The builder of the image's class-data archive: no application, no
// window, no message box.
int buildClassDataArchive(const NativeString& request) {
    try {
        const ImageLayout image(SysInfo::getProcessModulePath());
        const std::unique_ptr<Jvm> jvm = imageLauncher(image).createJvmLauncher();
        const auto& archive = jvm->getClassDataArchive();
        return archive && archive->build(request) ? 0 : 1;
    } catch (...) {
        return 1;
    }
}

void launchApp() {
    AllowSetForegroundWindow(ASFW_ANY);

    const ImageLayout image(SysInfo::getProcessModulePath());
    const AppLauncher launcher = imageLauncher(image);

    // Asked before the Jvm exists, on the environment as it was given.
    const bool inProcess = launcher.isAppDirInPathVar();
    // Nobody would see what the runtime writes when it fails (started from
    // Explorer or a shortcut): a child runs it, and this process shows that.
    const bool showChildFailures = !app::isDebugSwitchOn() && areStandardStreamsUnread();
    LOG_TRACE(L"Child failures shown here: " << (showChildFailures ? L"yes" : L"no"));

    std::unique_ptr<Jvm> jvm = launcher.createJvmLauncher();
    if (!inProcess || showChildFailures) {
        jvm->applyEnvironment();
        jvm.reset();
        runInChildProcess(launcher, image.appDir, image.executablePath, showChildFailures);
    }

    launchInProcess(*jvm);
}

} // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, LPWSTR, int) {
    if (const auto request = ClassDataArchive::takeBuildRequest()) {
        return buildClassDataArchive(*request);
    }
    return app::wlaunch(std::nothrow, launchApp);
}
