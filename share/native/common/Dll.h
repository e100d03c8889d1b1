#pragma once

#include <string>

#include "tstrings.h"

// A loaded library holding exactly one reference to its module.
class Dll {
public:
    enum SystemDirTag { InSystemDir };

    // Loads path (LoadLibraryW, default search rules); throws
    // OvError<SysError> "LoadLibraryW(<path>) failed".
    explicit Dll(const NativeString& path);
    explicit Dll(const tstrings::Builder& path);
    // Loads joinPath(SysInfo::getSystemDir(), name):
    //   Dll kernel32(L"kernel32.dll", Dll::InSystemDir);
    Dll(const NativeString& name, SystemDirTag);
    // Takes a new reference to the module the other Dll holds.
    Dll(const Dll& other);
    Dll& operator=(const Dll&) = delete;
    // FreeLibrary when the handle is not null.
    ~Dll();

    // The path as passed (or as composed for InSystemDir).
    const NativeString& path() const { return libPath; }
    // The exported function's address; throws OvError<SysError>
    // "GetProcAddress(<path>, <name>) failed". name is UTF-8.
    void* getFunction(const std::string& name) const;
    // The HMODULE (a dlopen handle on the host); the Dll keeps ownership.
    void* nativeHandle() const { return handle; }

private:
    NativeString libPath;
    void* handle;
};

// Appends the library path.
tstrings::Builder& operator<<(tstrings::Builder& builder, const Dll& dll);
tstrings::Builder& operator<<(tstrings::Builder&& builder, const Dll& dll);

// A function looked up in a library; keeps its own reference to the library.
//   DllFunction<AddDllDirectoryFunc> add(kernel32, tstrings::Builder() << "AddDllDirectory");
//   AddDllDirectoryFunc f = add;
template <class T>
class DllFunction {
public:
    // Throws OvError<SysError> "GetProcAddress(<path>, <name>) failed" when
    // the library does not export the name; nothing is left behind then.
    DllFunction(const Dll& library, const tstrings::Builder& name)
        : DllFunction(library, tstrings::toUtf8(name.str())) {}
    DllFunction(const Dll& library, const std::string& utf8Name)
        : library(library), functionAddress(this->library.getFunction(utf8Name)) {}

    operator T() const { return reinterpret_cast<T>(functionAddress); }

private:
    Dll library;
    void* functionAddress;
};
