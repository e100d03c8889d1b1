#include "Dll.h"

#include <windows.h>

#include "Paths.h"
#include "SysInfo.h"
#include "WinErrorHandling.h"

namespace {

HMODULE loadLibrary(const NativeString& path) {
    const HMODULE module = LoadLibraryW(path.c_str());
    if (module == nullptr) {
        throwLastError(tstrings::Builder() << "LoadLibraryW(" << path << ") failed",
                       &LoadLibraryW, OV_CODE_LOCATION);
    }
    return module;
}

// A new reference to the module itself. Looking it up by its path text
// fails for a path that loaded fine but is
// spelled differently from the loader's name of the module (slashes, "..",
// a relative path); the handle is the module's base address, so it names
// the module whatever the spelling.
HMODULE addReference(const Dll& other) {
    HMODULE module = nullptr;
    if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS,
                            static_cast<LPCWSTR>(other.nativeHandle()), &module)) {
        throwLastError(tstrings::Builder() << "GetModuleHandleExW(" << other.path()
                                           << ") failed",
                       &GetModuleHandleExW, OV_CODE_LOCATION);
    }
    return module;
}

} // namespace

Dll::Dll(const NativeString& path) : libPath(path), handle(loadLibrary(path)) {}

Dll::Dll(const tstrings::Builder& path) : Dll(path.str()) {}

Dll::Dll(const NativeString& name, SystemDirTag)
    : Dll(FileUtils::joinPath(SysInfo::getSystemDir(), name)) {}

Dll::Dll(const Dll& other) : libPath(other.libPath), handle(addReference(other)) {}

Dll::~Dll() {
    if (handle != nullptr) {
        FreeLibrary(static_cast<HMODULE>(handle));
    }
}

void* Dll::getFunction(const std::string& name) const {
    const FARPROC address = GetProcAddress(static_cast<HMODULE>(handle), name.c_str());
    if (address == nullptr) {
        throwLastError(tstrings::Builder() << "GetProcAddress(" << libPath << ", " << name
                                           << ") failed",
                       &GetProcAddress, OV_CODE_LOCATION);
    }
    return reinterpret_cast<void*>(address);
}
