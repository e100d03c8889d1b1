/*
 * Assembles the launcher's configuration as plain text, section by section, and derives the
 * probe's report option from the same path the tests read back.
 */
#include "ProbeConfig.h"

#include "AppImage.h"

namespace winjdk {

std::string probeConfig(const std::vector<std::string>& javaOptions, const std::string& mainClass,
                        const std::string& runtimeDir) {
    std::string cfg = "[Application]\n"
                      "app.mainclass=" + mainClass + "\n"
                      "app.classpath=$APPDIR\\main\n"
                      "app.classpath=$APPDIR\\helper.jar\n";
    // Has to come before the [JavaOptions] header, since app.runtime belongs to [Application].
    if (!runtimeDir.empty()) {
        cfg += "app.runtime=" + runtimeDir + "\n";
    }
    cfg += "[JavaOptions]\n";
    for (const std::string& option : javaOptions) {
        // Written unescaped, so a line break within an option would split its entry.
        cfg += "java-options=" + option + "\n";
    }
    return cfg;
}

fs::path reportFile(const RuntimeImage& image) {
    return image.scratch(L"report.txt");
}

std::string reportToFile(const RuntimeImage& image) {
    return "-Dprobe.out=" + e2e::utf8(reportFile(image).wstring());
}

} // namespace winjdk
