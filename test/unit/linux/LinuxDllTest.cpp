// Dll on Linux (dlopen): loading, lookup, copies and messages.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <link.h>

#include <memory>
#include <string>

#include "Dll.h"
#include "Errors.h"
#include "Paths.h"
#include "tstrings.h"

namespace {

using CosFunction = double (*)(double);

// libm's own path as the loader names it.
NativeString libmPath() {
    // The full path differs between distributions, so it is read from the loader's link map.
    void* handle = dlopen("libm.so.6", RTLD_NOW);
    link_map* map = nullptr;
    dlinfo(handle, RTLD_DI_LINKMAP, &map);
    // Copied before dlclose, after which the map may no longer exist.
    const NativeString path = tstrings::fromUtf8(map->l_name);
    dlclose(handle);
    return path;
}

TEST(LinuxDll, LoadsCopiesAndLooksUp) {
    const NativeString path = libmPath();
    // The added "/./" leads to the same file but shows whether path() keeps the spelling it was
    // given.
    const NativeString spelled = FileUtils::parentDir(path) + L"/./" + FileUtils::lastComponent(path);
    auto original = std::make_unique<Dll>(spelled);
    const Dll copy(*original);
    // The original goes first, so the copy has to keep the library loaded by itself.
    original.reset();
    EXPECT_EQ(copy.path(), spelled);
    const CosFunction cosine = reinterpret_cast<CosFunction>(copy.getFunction("cos"));
    EXPECT_EQ(cosine(0.0), 1.0);
    const DllFunction<CosFunction> function(copy, tstrings::Builder() << "cos");
    EXPECT_EQ(static_cast<CosFunction>(function)(0.0), 1.0);
}

TEST(LinuxDll, Failures) {
    try {
        const Dll library(L"/no/such/library.so");
        FAIL() << "no exception";
    } catch (const OvErrorBase& e) {
        // Compares the start only, as the loader words the rest.
        EXPECT_EQ(std::string(e.plainMessage()).rfind("dlopen(/no/such/library.so) failed", 0), 0u);
    }
    const Dll libm(libmPath());
    try {
        // The lookup happens in the constructor, so a missing function throws here and not at the
        // first call.
        const DllFunction<void*> function(libm, tstrings::Builder() << "noSuchFunction");
        FAIL() << "no exception";
    } catch (const OvErrorBase& e) {
        EXPECT_EQ(std::string(e.plainMessage()),
                  "dlsym(" + tstrings::toUtf8(libmPath()) + ", noSuchFunction) failed. " +
                      tstrings::toUtf8(libmPath()) + ": undefined symbol: noSuchFunction");
    }
}

} // namespace
