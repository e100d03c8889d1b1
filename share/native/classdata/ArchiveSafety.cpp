#include "ArchiveSafety.h"

#include "ArchiveMechanism.h"
#include "ArchiveStore.h"
#include "PrivateFiles.h"
#include "SysInfo.h"

namespace {

bool isSpace(wchar_t c) {
    return c == L' ' || c == L'\t' || c == L'\n' || c == L'\v' || c == L'\f' || c == L'\r';
}

// Options the runtime reads more options from: what they hold is unknown
// here.
bool readsOptionFile(const NativeString& option) {
    return tstrings::startsWith(option, L"-XX:Flags=") ||
           tstrings::startsWith(option, L"-XX:VMOptionsFile=");
}

// The variables the runtime itself reads options from. JDK_JAVA_OPTIONS is
// read by the java program alone: a launcher that calls JLI_Launch does
// not see it taken (JDK 17 and 25).
const wchar_t* const optionVariables[] = {L"JAVA_TOOL_OPTIONS", L"_JAVA_OPTIONS"};

std::optional<NativeString> environmentRefusal() {
    for (const wchar_t* variable : optionVariables) {
        const auto options = splitOptionVariable(SysInfo::getEnvVariable(variable, NativeString()));
        if (!options) {
            return NativeString(variable) + L" has an unclosed quote";
        }
        for (const NativeString& option : *options) {
            if (isClassDataOption(option) || readsOptionFile(option)) {
                return (tstrings::Builder() << variable << L" has " << option).str();
            }
        }
    }
    return std::nullopt;
}

} // namespace

std::optional<NativeStringArray> splitOptionVariable(const NativeString& value) {
    NativeStringArray options;
    std::size_t i = 0;
    while (true) {
        while (i < value.size() && isSpace(value[i])) {
            ++i;
        }
        if (i == value.size()) {
            return options;
        }
        NativeString option;
        while (i < value.size() && !isSpace(value[i])) {
            if (value[i] != L'\'' && value[i] != L'"') {
                option += value[i++];
                continue;
            }
            const std::size_t close = value.find(value[i], i + 1);
            if (close == NativeString::npos) {
                return std::nullopt;
            }
            option += value.substr(i + 1, close - i - 1);
            i = close + 1;
        }
        options.push_back(option);
    }
}

std::optional<NativeString> archiveSafetyRefusal(const NativeString& cacheDir) {
    if (auto reason = environmentRefusal()) {
        return reason;
    }
    if (!ArchiveStore::pathsFit(cacheDir)) {
        return L"the cache directory's path is longer than the runtime takes: " + cacheDir;
    }
    if (auto reason = PrivateFiles::distrust(cacheDir)) {
        return L"the cache directory cannot be trusted: " + *reason;
    }
    return std::nullopt;
}
