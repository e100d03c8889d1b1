#pragma once

#include <windows.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

namespace stampe2e {

namespace fs = std::filesystem;

// What Windows' version functions (GetFileVersionInfoW, VerQueryValueW)
// read from a file.
class VersionInfo {
public:
    // Empty when the file has no version resource.
    static std::optional<VersionInfo> read(const fs::path& file);

    // \StringFileInfo\<block>\<key>; nullopt when absent.
    std::optional<std::wstring> text(const std::wstring& block, const std::wstring& key) const;
    // VS_FIXEDFILEINFO (the root value).
    VS_FIXEDFILEINFO fixed() const;
    // \VarFileInfo\Translation as language / code page pairs.
    std::vector<std::pair<WORD, WORD>> translations() const;

private:
    std::vector<BYTE> block;
};

// The sizes of the icons Windows picks from the first icon group of a
// file for each wanted size (LookupIconIdFromDirectoryEx, then the icon
// made by CreateIconFromResourceEx, measured by GetIconInfo); 0 when none.
std::vector<int> iconSizesFor(const fs::path& file, const std::vector<int>& wanted);
// The number of icon groups ExtractIconExW counts.
UINT iconGroupCount(const fs::path& file);

// Every resource of a file as Windows' resource functions enumerate it:
// (type, name, language) -> bytes; numbered types and names only.
using ResourceKey = std::tuple<WORD, WORD, WORD>;
std::map<ResourceKey, std::vector<BYTE>> resourcesOf(const fs::path& file);

} // namespace stampe2e
