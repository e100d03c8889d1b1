#pragma once

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "StepLog.h"

// What the runtime and .deb tests build on: scratch folders, small jars
// compiled here, a jlink'd runtime shared by the test processes, and a
// StepLog whose lines the test can read.
namespace javafix {

// Debian's JDK 17, which has jmods/.
const std::filesystem::path& hostJdk();

// A folder of its own under the temporary directory, removed at the end.
class ScratchFolder {
public:
    explicit ScratchFolder(const std::string& prefix);
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    ~ScratchFolder();
    const std::filesystem::path& path() const { return folder; }

private:
    std::filesystem::path folder;
};

// Compiles one Java source (class name = file name) into a jar with that
// main class, at jar.
void buildJar(const std::filesystem::path& jar, const std::string& className, const std::string& source);

// A runtime with java.base and java.desktop jlink'd from hostJdk(), made
// once into the build tree and shared by every test that only needs one.
const std::filesystem::path& desktopRuntime();

// Runs a program; its exit code, with both output streams in output.
int run(const std::vector<std::string>& argv, std::string& output);

// Every entry below root, one line each: path, kind, permission bits, and the
// size of a file or the target of a link. Sorted; for comparing trees.
std::vector<std::string> treeListing(const std::filesystem::path& root);

void writeFile(const std::filesystem::path& file, const std::string& text);
std::string readFile(const std::filesystem::path& file);

// A StepLog writing into a temporary file, read back by text().
class CapturedLog {
public:
    CapturedLog();
    CapturedLog(const CapturedLog&) = delete;
    CapturedLog& operator=(const CapturedLog&) = delete;
    ~CapturedLog();
    pack::StepLog& log() { return *stepLog; }
    std::string text();

private:
    std::FILE* file;
    std::unique_ptr<pack::StepLog> stepLog;
};

} // namespace javafix
