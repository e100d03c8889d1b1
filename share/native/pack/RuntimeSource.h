#pragma once

#include <filesystem>
#include <vector>

#include "RuntimeRequest.h"
#include "StepLog.h"
#include "Target.h"

namespace pack {

// Puts a target's Java runtime into an image: a runtime folder copied as it
// is, or one made by jlink from a JDK with the modules the application's jars
// need. Either way the runtime's launcher library must be built for the
// target's machine.
class RuntimeSource {
public:
    // Makes the runtime at destination (which must not exist). Throws
    // PackError naming the manifest line, the file and what is wrong.
    static void make(const RuntimeRequest& request, const Target& target,
                     const std::vector<std::filesystem::path>& appJars,
                     const std::filesystem::path& destination, StepLog& log);

    // Throws PackError unless runtime/<target.jliLibrary()> exists and is
    // built for target.runtimeMachine(). what starts the message
    // ("<manifest>:<line>: copy").
    static void checkMachine(const std::filesystem::path& runtime, const Target& target,
                             const std::string& what);

    // The modules jdeps of this JDK finds in the jars ("java.base", ...).
    static std::vector<std::string> modulesOfJars(const std::filesystem::path& jdk,
                                                  const std::vector<std::filesystem::path>& jars);
};

} // namespace pack
