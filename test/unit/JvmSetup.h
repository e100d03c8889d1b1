#pragma once

#include <utility>
#include <vector>

#include "JvmLauncher.h"

// A Jvm with the library path, the arguments in order and the environment
// variables to set.
inline Jvm makeJvm(const NativeString& libraryPath, const NativeStringArray& args,
                   const std::vector<std::pair<NativeString, NativeString>>& env = {}) {
    Jvm jvm;
    jvm.setLibraryPath(libraryPath);
    for (const NativeString& arg : args) {
        jvm.appendArg(arg);
    }
    for (const auto& [name, value] : env) {
        jvm.addEnvironmentVariable(name, value);
    }
    return jvm;
}
