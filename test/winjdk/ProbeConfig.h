#pragma once

#include <string>
#include <vector>

#include "RuntimeImage.h"

namespace winjdk {

// A configuration that runs mainClass from the probe's class path (the
// main\ directory and helper.jar of the image's app directory) with the
// Java options, one java-options line each. The runtime is the image's
// own, or with runtimeDir (a Windows path, UTF-8) the one app.runtime names.
std::string probeConfig(const std::vector<std::string>& javaOptions,
                        const std::string& mainClass = "probe.Main",
                        const std::string& runtimeDir = "");

// The file beside the image that the probe writes its report to, rather
// than to standard output, with the Java option reportToFile gives.
fs::path reportFile(const RuntimeImage& image);
std::string reportToFile(const RuntimeImage& image);

} // namespace winjdk
