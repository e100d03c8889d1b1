#include "PackageFile.h"

#include <string>

#include "Logging.h"
#include "Paths.h"
#include "TextLineReader.h"

PackageFile PackageFile::loadFromAppDir(const NativeString& appDir) {
    const NativeString path = FileUtils::joinPath(appDir, L".package");
    if (!FileUtils::pathExists(path)) {
        return PackageFile(NativeString());
    }
    LOG_TRACE(L"Read \"" << path << L"\" package file");

    const UniqueFile file = openForReadingOrThrow(path);
    FileByteSource input(file.get());
    TextLineReader reader(input);
    std::string firstLine;
    if (!reader.readLine(firstLine)) {
        return PackageFile(NativeString());
    }
    NativeString name = tstrings::fromUtf8(firstLine);
    LOG_TRACE(L"Package name is [" << name << L"]");
    return PackageFile(std::move(name));
}
