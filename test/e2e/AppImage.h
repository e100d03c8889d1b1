#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "StandinJliRecord.h"
#include "TestEnvironment.h"

namespace e2e {

namespace fs = std::filesystem;

// The directory of this test program: the build's bin directory, where the
// launcher, the stand-in runtime and the probe library are.
fs::path buildBinDir();
// The halyard.exe that the images are made with.
fs::path launcherUnderTest();

// A real application image in a fresh temporary directory:
//   <root>\<exe name>   the built launcher under the image's own name
//   <root>\app\         configuration and package file
//   <root>\runtime\     the stand-in runtime (bin\jli.dll, bin\server\jvm.dll,
//                       bin\splashscreen.dll)
// plus per-user directories (for LOCALAPPDATA and APPDATA) and the file the
// stand-in JLI_Launch records its call in, beside the image.
class AppImage {
public:
    static constexpr const wchar_t* defaultExeName = L"My App.exe";
    static constexpr const char* defaultCfg =
        "[Application]\n"
        "app.mainclass=com.example.Main\n";

    // rootName may hold any character a directory name can (";" too).
    explicit AppImage(const std::wstring& exeName = defaultExeName,
                      const std::wstring& rootName = L"image");
    AppImage(const AppImage&) = delete;
    AppImage& operator=(const AppImage&) = delete;

    const fs::path& root() const { return rootDir; }
    fs::path exe() const { return rootDir / exeName; }
    fs::path appDir() const { return rootDir / L"app"; }
    fs::path runtimeDir() const { return rootDir / L"runtime"; }
    // The launcher's configuration file name: "<exe name without .exe>.cfg".
    std::wstring cfgName() const;
    fs::path cfgPath() const { return appDir() / cfgName(); }

    fs::path localAppData() const { return temp / L"Local AppData"; }
    fs::path roamingAppData() const { return temp / L"Roaming AppData"; }
    fs::path recordFile() const { return temp / L"jli-record.txt"; }
    fs::path probeFile() const { return temp / L"jli-probe.txt"; }
    // A scratch place beside the image.
    fs::path scratch(const std::wstring& name) const { return temp / name; }

    // app\<cfg name> with the given text; nullopt removes it.
    AppImage& setCfg(const std::optional<std::string>& text);
    // app\.package with the given text; nullopt removes it.
    AppImage& setPackageFile(const std::optional<std::string>& text);
    // Any file below the root.
    AppImage& writeFile(const fs::path& relative, const std::string& bytes);
    // The stand-in runtime below runtime\ (or below another directory of the
    // root, e.g. for app.runtime).
    AppImage& installRuntime(const standin::RuntimeLayout& layout = {},
                             const fs::path& relativeDir = L"runtime");
    // runtime\bin\jli.dll replaced by a library of the build's bin directory.
    AppImage& useJli(const std::wstring& dllName);
    AppImage& removeRuntime();

    // What the stand-in JLI_Launch recorded; nothing when it was not called.
    std::optional<standin::JliRecord> record() const;
    // The probe library's "key=value" lines; empty when it was not called.
    std::string probe() const;

private:
    testenv::TempDir temp;
    fs::path rootDir;
    std::wstring exeName;
};

// The bytes of a file; empty when it cannot be read.
std::string readFile(const fs::path& file);

// UTF-16 to UTF-8.
std::string utf8(const std::wstring& text);

} // namespace e2e
