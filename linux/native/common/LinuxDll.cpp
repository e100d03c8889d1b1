// Dll on Linux: dlopen, dlsym and dlclose. A copy takes its new reference
// from the handle (the loader's own name of the object, reopened with
// RTLD_NOLOAD), not from the path text, as the Windows build does.
#include "Dll.h"

#include <dlfcn.h>
#include <link.h>

#include "Errors.h"
#include "Paths.h"
#include "SysInfo.h"

namespace {

// Throws what failed, followed by the loader's reason (dlerror).
[[noreturn]] void throwDlError(const tstrings::Builder& what, const CodeLocation& where) {
    const char* reason = dlerror();
    throw makeError(joinSentences(tstrings::toUtf8(what.str()), reason != nullptr ? reason : ""),
                    where);
}

void* loadLibrary(const NativeString& path) {
    void* handle = dlopen(tstrings::toUtf8(path).c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        throwDlError(tstrings::Builder() << "dlopen(" << path << ") failed", OV_CODE_LOCATION);
    }
    return handle;
}

void* addReference(const Dll& other) {
    link_map* map = nullptr;
    void* handle = nullptr;
    if (dlinfo(other.nativeHandle(), RTLD_DI_LINKMAP, &map) == 0 && map != nullptr) {
        handle = dlopen(map->l_name, RTLD_NOW | RTLD_NOLOAD);
    }
    if (handle == nullptr) {
        throw makeError(tstrings::Builder() << "dlopen(" << other.path()
                                            << ") failed",
                        OV_CODE_LOCATION);
    }
    return handle;
}

} // namespace

Dll::Dll(const NativeString& path) : libPath(path), handle(loadLibrary(path)) {}

Dll::Dll(const tstrings::Builder& path) : Dll(path.str()) {}

Dll::Dll(const NativeString& name, SystemDirTag)
    : Dll(SysInfo::getSystemDir() + L"/" + name) {}

Dll::Dll(const Dll& other) : libPath(other.libPath), handle(addReference(other)) {}

Dll::~Dll() {
    if (handle != nullptr) {
        dlclose(handle);
    }
}

void* Dll::getFunction(const std::string& name) const {
    dlerror();
    void* address = dlsym(handle, name.c_str());
    if (address == nullptr) {
        throwDlError(tstrings::Builder() << "dlsym(" << libPath << ", " << name << ") failed",
                     OV_CODE_LOCATION);
    }
    return address;
}
