#pragma once

#include <utility>

#include "tstrings.h"

// The package name of the application image: the first line of the ".package"
// file in the application directory.
class PackageFile {
public:
    // An empty name when the file is missing or its first line is empty or
    // not UTF-8. Throws OvError ("Error opening \"<path>\" file: <error>")
    // when something exists at the file's path but cannot be opened.
    static PackageFile loadFromAppDir(const NativeString& appDir);

    const NativeString& packageName() const { return name; }

private:
    explicit PackageFile(NativeString name) : name(std::move(name)) {}

    NativeString name;
};
