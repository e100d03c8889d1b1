/*
 * Lays out an application directory on disk for one test and reads back what a run left beside it.
 * The constructor makes a complete image from the launcher, a default configuration and the
 * runtime files next to the test program. The setters then change single pieces and return the
 * image, so that calls can be chained before the launcher is started. A file operation that fails
 * throws, because the overloads without an error code are used.
 */
#include "AppImage.h"

#include <windows.h>

#include <fstream>
#include <sstream>
#include <vector>

namespace e2e {

fs::path buildBinDir() {
    // Room for the longest path Windows allows, so the name is not cut off; if the call fails,
    // size is 0 and the path is empty.
    std::vector<wchar_t> buffer(32768);
    const DWORD size = GetModuleFileNameW(nullptr, buffer.data(),
                                          static_cast<DWORD>(buffer.size()));
    return fs::path(std::wstring(buffer.data(), size)).parent_path();
}

fs::path launcherUnderTest() {
    // The build points this at the deliverable in dist/; without it the
    // launcher built beside the tests is used.
    const wchar_t* launcher = _wgetenv(L"HALYARD_E2E_LAUNCHER");
    // A variable that is set but empty counts as unset.
    return launcher && *launcher ? fs::path(launcher) : buildBinDir() / L"halyard.exe";
}

AppImage::AppImage(const std::wstring& exeName, const std::wstring& rootName)
    : rootDir(temp.path() / rootName), exeName(exeName) {
    // Also creates the root, which must exist before the launcher is copied into it.
    fs::create_directories(appDir());
    fs::create_directories(localAppData());
    fs::create_directories(roamingAppData());
    fs::copy_file(launcherUnderTest(), exe());
    setCfg(std::string(defaultCfg));
    installRuntime();
}

std::wstring AppImage::cfgName() const {
    return fs::path(exeName).stem().wstring() + L".cfg";
}

AppImage& AppImage::setCfg(const std::optional<std::string>& text) {
    if (text) {
        testenv::writeFile(cfgPath(), *text);
    } else {
        // Removing a file that is not there is no error, so nullopt may be given twice.
        fs::remove(cfgPath());
    }
    return *this;
}

AppImage& AppImage::setPackageFile(const std::optional<std::string>& text) {
    if (text) {
        testenv::writeFile(appDir() / L".package", *text);
    } else {
        fs::remove(appDir() / L".package");
    }
    return *this;
}

AppImage& AppImage::writeFile(const fs::path& relative, const std::string& bytes) {
    testenv::writeFile(rootDir / relative, bytes);
    return *this;
}

AppImage& AppImage::installRuntime(const standin::RuntimeLayout& layout,
                                   const fs::path& relativeDir) {
    // Clears the earlier runtime first; otherwise a library that the new layout leaves out would
    // remain from the constructor's installation.
    fs::remove_all(rootDir / relativeDir);
    standin::installRuntime(buildBinDir(), rootDir / relativeDir, layout);
    return *this;
}

AppImage& AppImage::useJli(const std::wstring& dllName) {
    // Needs an installed runtime: copy_file does not create the bin directory.
    fs::copy_file(buildBinDir() / dllName, runtimeDir() / L"bin" / L"jli.dll",
                  fs::copy_options::overwrite_existing);
    return *this;
}

AppImage& AppImage::removeRuntime() {
    fs::remove_all(runtimeDir());
    return *this;
}

std::optional<standin::JliRecord> AppImage::record() const {
    return standin::readJliRecord(recordFile());
}

std::string AppImage::probe() const {
    return readFile(probeFile());
}

std::string readFile(const fs::path& file) {
    // Binary mode keeps "\r\n" as it is, so tests compare the real bytes.
    std::ifstream in(file, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

namespace {

std::string convert(UINT codePage, const std::wstring& text) {
    if (text.empty()) {
        return std::string();
    }
    // The first call only measures. With an explicit length no terminator is counted: one Greek
    // letter gives size 2 in UTF-8. A length of 0 would be an error, hence the early return above.
    const int size = WideCharToMultiByte(codePage, 0, text.data(),
                                         static_cast<int>(text.size()), nullptr,
                                         0, nullptr, nullptr);
    std::string result(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(codePage, 0, text.data(), static_cast<int>(text.size()),
                        &result[0], size, nullptr, nullptr);
    return result;
}

} // namespace

std::string utf8(const std::wstring& text) { return convert(CP_UTF8, text); }

} // namespace e2e
