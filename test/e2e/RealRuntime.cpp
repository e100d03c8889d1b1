#include "RealRuntime.h"

#include <algorithm>

namespace e2e {

std::optional<RealRuntime> realRuntime(const std::string& name) {
    for (const RealRuntime& runtime : realRuntimes()) {
        if (runtime.name == name) {
            return runtime;
        }
    }
    return std::nullopt;
}

std::vector<RealRuntime> realRuntimes() {
    std::vector<RealRuntime> found;
    const fs::path base(HALYARD_E2E_WINDOWS_RUNTIMES);
    if (base.empty()) {
        return found;
    }
    for (const char* name : {"jdk17", "jdk21", "jdk25"}) {
        const fs::path dir = (base / name).make_preferred();
        std::error_code ignored;
        if (fs::exists(dir / L"bin" / L"jli.dll", ignored)) {
            found.push_back({name, dir});
        }
    }
    return found;
}

void useRealRuntime(AppImage& image, const RealRuntime& runtime,
                    const std::vector<std::string>& javaOptions,
                    const std::vector<std::string>& arguments,
                    const std::wstring& classDir, const std::string& mainClass) {
    image.removeRuntime();
    fs::copy(fs::path(HALYARD_E2E_JAVA_CLASSES), image.appDir() / classDir, fs::copy_options::recursive);

    std::string cfg = "[Application]\napp.mainclass=" + mainClass +
                      "\napp.runtime=" + utf8(runtime.dir.wstring()) +
                      "\napp.classpath=$APPDIR\\" + utf8(classDir) + "\n[JavaOptions]\n";
    for (const std::string& option : javaOptions) {
        cfg += "java-options=" + option + "\n";
    }
    cfg += "[ArgOptions]\n";
    for (const std::string& argument : arguments) {
        cfg += "arguments=" + argument + "\n";
    }
    image.setCfg(cfg);
}

std::vector<std::string> withoutWineWarnings(const std::vector<std::string>& lines) {
    static const char* const wineGaps[] = {
        "OpenJDK 64-Bit Server VM warning: Attempt to get process group affinity failed: "
        "Call not implemented",
        "OpenJDK 64-Bit Server VM warning: Attempt to query job object information failed: "
        "Invalid parameter",
    };
    std::vector<std::string> kept;
    for (std::string line : lines) {
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        if (std::find(std::begin(wineGaps), std::end(wineGaps), line) == std::end(wineGaps)) {
            kept.push_back(line);
        }
    }
    return kept;
}

} // namespace e2e
