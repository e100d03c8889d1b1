/*
 * Reads version data, icons and raw resources back through the Windows API, so that tests can
 * compare what the system sees in a file. Version queries run on a block copied into VersionInfo;
 * the icon and resource functions map the file as data and copy the bytes out before the module is
 * released. Small owning handles free modules, icons and bitmaps on each way out. Failures come
 * back as empty values or zeros and not as exceptions, so callers have to check for them.
 */
#include "WinResources.h"

#include <memory>

namespace stampe2e {

namespace {

// unique_ptr does not call its deleter for a null pointer, so a failed load can be held in a
// Module and tested like a pointer.
struct ModuleFree {
    void operator()(HMODULE module) const { FreeLibrary(module); }
};
using Module = std::unique_ptr<std::remove_pointer_t<HMODULE>, ModuleFree>;

struct IconDestroy {
    void operator()(HICON icon) const { DestroyIcon(icon); }
};
using Icon = std::unique_ptr<std::remove_pointer_t<HICON>, IconDestroy>;

struct ObjectDelete {
    void operator()(HBITMAP bitmap) const { DeleteObject(bitmap); }
};
using Bitmap = std::unique_ptr<std::remove_pointer_t<HBITMAP>, ObjectDelete>;

// The file's resources without running any of its code. Wine 8 maps an
// image of another machine (ARM64 from x86_64) only as a plain data file.
Module asData(const fs::path& file) {
    // The image-resource mapping is tried first; where it is refused, the plain data mapping below
    // gets its turn. When both fail the result is an empty Module.
    if (HMODULE image = LoadLibraryExW(file.c_str(), nullptr,
                                       LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE)) {
        return Module(image);
    }
    return Module(LoadLibraryExW(file.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE));
}

// Takes name before type, while FindResourceExW wants type before name. A missing resource gives
// an empty vector; otherwise the bytes are copied, so they stay valid after the module is freed.
std::vector<BYTE> resourceBytes(HMODULE module, LPCWSTR name, LPCWSTR type, WORD language) {
    const HRSRC found = FindResourceExW(module, type, name, language);
    if (!found) {
        return {};
    }
    const HGLOBAL loaded = LoadResource(module, found);
    const BYTE* data = static_cast<const BYTE*>(LockResource(loaded));
    return std::vector<BYTE>(data, data + SizeofResource(module, found));
}

} // namespace

std::optional<VersionInfo> VersionInfo::read(const fs::path& file) {
    DWORD ignored = 0;
    // Windows needs two calls: this one for the size, then one that fills a block of that size.
    // Zero means there is nothing to read.
    const DWORD size = GetFileVersionInfoSizeW(file.c_str(), &ignored);
    if (size == 0) {
        return std::nullopt;
    }
    VersionInfo info;
    info.block.resize(size);
    if (!GetFileVersionInfoW(file.c_str(), 0, size, info.block.data())) {
        return std::nullopt;
    }
    return info;
}

std::optional<std::wstring> VersionInfo::text(const std::wstring& table, const std::wstring& key) const {
    // For example \StringFileInfo\000004b0\ProductName.
    const std::wstring path = L"\\StringFileInfo\\" + table + L"\\" + key;
    void* value = nullptr;
    UINT length = 0;
    // On success value points into block, so the text has to be copied before block goes away.
    if (!VerQueryValueW(block.data(), path.c_str(), &value, &length)) {
        return std::nullopt;
    }
    // The length counts the terminating zero.
    std::wstring result(static_cast<const wchar_t*>(value), length);
    // Strips as many zeros as there are, so the result compares equal to a plain string whether or
    // not the stored length includes a terminator.
    while (!result.empty() && result.back() == L'\0') {
        result.pop_back();
    }
    return result;
}

VS_FIXEDFILEINFO VersionInfo::fixed() const {
    void* value = nullptr;
    UINT length = 0;
    VS_FIXEDFILEINFO info = {};
    // The structure stays all zeros when the root value is missing or too short to copy whole.
    if (VerQueryValueW(block.data(), L"\\", &value, &length) && length >= sizeof info) {
        info = *static_cast<const VS_FIXEDFILEINFO*>(value);
    }
    return info;
}

std::vector<std::pair<WORD, WORD>> VersionInfo::translations() const {
    void* value = nullptr;
    UINT length = 0;
    std::vector<std::pair<WORD, WORD>> pairs;
    if (VerQueryValueW(block.data(), L"\\VarFileInfo\\Translation", &value, &length)) {
        const WORD* words = static_cast<const WORD*>(value);
        // The length is in bytes: 8 bytes are 4 words, so i takes 0 and 2 and gives two pairs. The
        // i + 1 test drops an incomplete pair at the end.
        for (UINT i = 0; i + 1 < length / sizeof(WORD); i += 2) {
            pairs.emplace_back(words[i], words[i + 1]);
        }
    }
    return pairs;
}

std::vector<int> iconSizesFor(const fs::path& file, const std::vector<int>& wanted) {
    std::vector<int> sizes;
    const Module module = asData(file);
    // Looks just for group 1 in US English; under another number or language the group counts as
    // missing and each size is reported as 0.
    std::vector<BYTE> group = module ? resourceBytes(module.get(), MAKEINTRESOURCEW(1), RT_GROUP_ICON,
                                                     MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US))
                                     : std::vector<BYTE>();
    for (const int size : wanted) {
        int got = 0;
        // The directory lookup yields the resource number of the best matching image, with 0 for
        // none.
        const int id = group.empty() ? 0 : LookupIconIdFromDirectoryEx(group.data(), TRUE, size, size, LR_DEFAULTCOLOR);
        std::vector<BYTE> image = id ? resourceBytes(module.get(), MAKEINTRESOURCEW(id), RT_ICON,
                                                     MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US))
                                     : std::vector<BYTE>();
        if (!image.empty()) {
            // 0x00030000 is the icon format version the function expects. Width and height of 0
            // without LR_DEFAULTSIZE keep the image's own size; passing the wanted size would
            // scale the icon and hide a wrong choice.
            const Icon icon(CreateIconFromResourceEx(image.data(), static_cast<DWORD>(image.size()), TRUE,
                                                     0x00030000, 0, 0, LR_DEFAULTCOLOR));
            ICONINFO info = {};
            if (icon && GetIconInfo(icon.get(), &info)) {
                // GetIconInfo creates both bitmaps for the caller, who must delete them.
                const Bitmap color(info.hbmColor);
                const Bitmap mask(info.hbmMask);
                BITMAP bitmap = {};
                // A monochrome icon has no colour bitmap, so the mask is measured instead. Its
                // height would be doubled, but its width is right.
                if (GetObjectW(color ? color.get() : mask.get(), sizeof bitmap, &bitmap)) {
                    got = bitmap.bmWidth;
                }
            }
        }
        // Added on failure too, so the result lines up with wanted, entry by entry.
        sizes.push_back(got);
    }
    return sizes;
}

UINT iconGroupCount(const fs::path& file) {
    // Index -1 with no arrays to fill asks for the count alone.
    return ExtractIconExW(file.c_str(), -1, nullptr, nullptr, 0);
}

std::map<ResourceKey, std::vector<BYTE>> resourcesOf(const fs::path& file) {
    std::map<ResourceKey, std::vector<BYTE>> resources;
    const Module module = asData(file);
    if (!module) {
        return resources;
    }
    // The callbacks are plain function pointers and cannot capture anything, so their shared state
    // travels as a pointer in the LONG_PTR parameter. It lives on this stack frame, which is
    // enough because the enumeration ends before the function returns.
    struct Walk {
        HMODULE module;
        std::map<ResourceKey, std::vector<BYTE>>* out;
        LPCWSTR type;
        LPCWSTR name;
    } walk{module.get(), &resources, nullptr, nullptr};
    EnumResourceTypesW(module.get(), [](HMODULE m, LPWSTR type, LONG_PTR param) -> BOOL {
        auto* w = reinterpret_cast<Walk*>(param);
        w->type = type;
        EnumResourceNamesW(m, type, [](HMODULE m, LPCWSTR type, LPWSTR name, LONG_PTR param) -> BOOL {
            auto* w = reinterpret_cast<Walk*>(param);
            w->name = name;
            EnumResourceLanguagesW(m, type, name, [](HMODULE m, LPCWSTR type, LPCWSTR name, WORD language,
                                                     LONG_PTR param) -> BOOL {
                auto* w = reinterpret_cast<Walk*>(param);
                // A numbered type or name is carried in the low word of the pointer itself. A
                // textual one is a real pointer and would make a meaningless key, so it is left
                // out.
                if (IS_INTRESOURCE(type) && IS_INTRESOURCE(name)) {
                    (*w->out)[{static_cast<WORD>(reinterpret_cast<ULONG_PTR>(type)),
                               static_cast<WORD>(reinterpret_cast<ULONG_PTR>(name)), language}] =
                        resourceBytes(m, name, type, language);
                }
                // TRUE asks for the next item; FALSE would end the enumeration early, here and in
                // the two outer callbacks.
                return TRUE;
            }, param);
            return TRUE;
        }, param);
        return TRUE;
    }, reinterpret_cast<LONG_PTR>(&walk));
    return resources;
}

} // namespace stampe2e
