#include "PackCommand.h"

#include <algorithm>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <thread>

#include "ContentFiles.h"
#include "FileTree.h"
#include "FormatWriter.h"
#include "Host.h"
#include "HostFiles.h"
#include "ImageBuilder.h"
#include "JarFile.h"
#include "Manifest.h"
#include "OutputFolder.h"
#include "PackError.h"
#include "PackOptions.h"
#include "Signer.h"
#include "StepLog.h"

#include "ZipWriter.h"
#include "TarGzWriter.h"
#include "MsiWriter.h"
#include "DebWriter.h"
#include "MsiIdentity.h"

namespace pack {
namespace {

namespace fs = std::filesystem;

// The writer of a format other than the folder (PackOptions knows the names).
std::unique_ptr<FormatWriter> makeWriter(const std::string& format) {
    if (format == "zip") return makeZipWriter();
    if (format == "tar.gz") return makeTarGzWriter();
    if (format == "msi") return makeMsiWriter();
    if (format == "deb") return makeDebWriter();
    throw PackError("--format " + format + ": unknown format");
}

// The folder fits every target; each other format says what it fits.
bool formatFits(const std::string& format, const Target& target) {
    return format == "folder" || makeWriter(format)->fits(target);
}

// Runs the tasks at once, one thread each, and rethrows the first failure
// (in task order) once all have ended.
void runTogether(const std::vector<std::function<void()>>& tasks) {
    std::vector<std::exception_ptr> failures(tasks.size());
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < tasks.size(); ++i) {
        threads.emplace_back([&, i] {
            try {
                tasks[i]();
            } catch (...) {
                failures[i] = std::current_exception();
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    for (const std::exception_ptr& failure : failures) {
        if (failure) {
            std::rethrow_exception(failure);
        }
    }
}

// The main class the launcher starts, as far as the manifest and the main
// jar tell it: the default window class is derived from it.
std::optional<std::string> mainClassOf(const Manifest& manifest, const std::vector<PlacedFile>& content) {
    if (auto mainClass = manifest.launcherValue("Application", "app.mainclass"); mainClass && !mainClass->empty()) {
        return mainClass;
    }
    if (auto module = manifest.launcherValue("Application", "app.mainmodule"); module && !module->empty()) {
        const std::size_t slash = module->find('/');
        return slash == std::string::npos ? std::nullopt : std::optional<std::string>(module->substr(slash + 1));
    }
    if (auto jar = manifest.launcherValue("Application", "app.mainjar"); jar && !jar->empty()) {
        std::string relative = *jar;
        std::replace(relative.begin(), relative.end(), '\\', '/');
        const std::string macro = "$APPDIR/";
        if (relative.compare(0, macro.size(), macro) == 0) {
            relative.erase(0, macro.size());
        }
        for (const PlacedFile& file : content) {
            if (file.destination == relative) {
                return JarFile::open(file.source).mainClass();
            }
        }
    }
    return std::nullopt;
}

struct TargetPlan {
    Target target;
    const RuntimeRequest* runtime = nullptr;
    std::vector<std::string> formats;   // without "folder"
    bool folder = false;
};

int run(const std::vector<std::string>& args, std::FILE* out) {
    const PackOptions options = PackOptions::parse(args);
    if (options.help) {
        std::fputs(PackOptions::helpText(), out);
        return 0;
    }
    const Manifest manifest = Manifest::load(options.manifest, options.overrides);
    StepLog log(out, host::isTerminal(out));

    // The targets: asked for, or every one with a runtime.
    std::vector<TargetPlan> plans;
    for (const auto& [target, runtime] : manifest.runtimes()) {
        const bool asked = options.targets.empty() ||
                           std::find(options.targets.begin(), options.targets.end(), target.name) !=
                               options.targets.end();
        if (asked) {
            plans.push_back({target, &runtime, {}, false});
        }
    }
    for (const std::string& name : options.targets) {
        const bool planned = std::any_of(plans.begin(), plans.end(), [&](const TargetPlan& p) { return p.target.name == name; });
        if (!planned) {
            throw PackError(manifest.file().u8string() + ":1: [Runtime " + name +
                            "]: missing: --target " + name + " needs the section");
        }
    }
    if (plans.empty()) {
        throw PackError(manifest.file().u8string() + ":1: [Runtime <target>]: missing: no target has a runtime");
    }

    // The formats of each target; one line for each that does not fit.
    const std::vector<std::string>& asked = options.formats.empty() ? knownFormats() : options.formats;
    bool anyMsi = false, anyDeb = false;
    for (TargetPlan& plan : plans) {
        for (const std::string& format : asked) {
            if (!formatFits(format, plan.target)) {
                if (!options.formats.empty()) {
                    log.note(plan.target.name + ": " + format + " skipped (not a format for " +
                             (plan.target.isWindows() ? "Windows" : "Linux") + ")");
                }
                continue;
            }
            if (format == "folder") {
                plan.folder = true;
                continue;
            }
            anyMsi = anyMsi || format == "msi";
            anyDeb = anyDeb || format == "deb";
            plan.formats.push_back(format);
        }
    }
    if (anyMsi) {
        manifest.checkForMsi();
    }
    if (anyDeb) {
        manifest.checkForDeb();
    }

    // Everything that can be refused is checked before anything is written.
    PackageInfo info = manifest.info();
    const std::set<std::string> reserved = {info.launcherName + ".cfg", ".package"};
    std::vector<PlacedFile> content;
    {
        StepLog::Step step = log.begin("application files listed");
        content = expandContent(manifest.content(), manifest.file().parent_path(), reserved);
        step.done();
    }
    if (info.windowClass.empty()) {
        std::string windowClass = mainClassOf(manifest, content).value_or(info.launcherName);
        std::replace(windowClass.begin(), windowClass.end(), '.', '-');
        info.windowClass = windowClass;
    }
    const fs::path launchers = options.launchers ? fs::absolute(*options.launchers)
                                                 : host::executablePath().parent_path().parent_path();
    std::optional<Signer> signer;
    if (manifest.signing()) {
        signer.emplace(*manifest.signing());
        signer->checkReady();
    }
    const ImageBuilder builder(manifest, info, content, launchers, signer ? &*signer : nullptr);
    for (const TargetPlan& plan : plans) {
        const fs::path launcher = builder.launcherSource(plan.target);
        if (!fs::is_regular_file(launcher)) {
            throw PackError(launcher.u8string() + ": no launcher for " + plan.target.name +
                            " (build dist/, or name the tree with --launchers)");
        }
    }

    // Absolute, so that the image root stands for itself in every check.
    OutputFolder outputs(fs::absolute(options.out ? *options.out : manifest.file().parent_path() / "out"));
    outputs.removeDeadPartials();
    RemovalGuard work(host::makePrivateFolder());

    // The images, one thread per target, each followed by its formats, one
    // thread per format.
    std::vector<std::function<void()>> targetTasks;
    std::vector<std::unique_ptr<RemovalGuard>> scratch(plans.size());
    for (std::size_t i = 0; i < plans.size(); ++i) {
        targetTasks.push_back([&, i] {
            const TargetPlan& plan = plans[i];
            const std::string folderName = info.launcherName + "-" + info.version + "-" + plan.target.name;
            fs::path root;
            if (plan.folder) {
                root = outputs.partial(folderName);
            } else {
                root = outputs.scratch(folderName);
                scratch[i] = std::make_unique<RemovalGuard>(root);
            }
            const Image image = builder.build(plan.target, *plan.runtime, root,
                                              work.get() / (plan.target.name + ".ico"), log);
            std::vector<std::function<void()>> formatTasks;
            for (const std::string& format : plan.formats) {
                formatTasks.push_back([&, format] {
                    const std::unique_ptr<FormatWriter> writer = makeWriter(format);
                    const fs::path output = outputs.partial(writer->fileName(image));
                    // Each writer reports its own steps.
                    writer->write(image, output, log);
                    if (format == "msi" && signer) {
                        StepLog::Step step = log.begin(plan.target.name + ": msi signed");
                        signer->sign(output, info.name, info.homepage);
                        step.done();
                    }
                });
            }
            runTogether(formatTasks);
        });
    }
    runTogether(targetTasks);
    outputs.commit();
    if (anyMsi) {
        log.note("MSI UpgradeCode " + upgradeCode(info.identifier) + " (from identifier=" + info.identifier +
                 "; keep the identifier, and every release upgrades the one before)");
    }
    log.note("outputs in " + outputs.dir().u8string());
    return 0;
}

} // namespace

int runPack(const std::vector<std::string>& args, std::FILE* out, std::FILE* err) {
    try {
        return run(args, out);
    } catch (const std::exception& e) {
        std::fflush(out);
        std::fprintf(err, "%s\n", e.what());
        return 1;
    }
}

} // namespace pack
