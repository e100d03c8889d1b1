#include "ArchiveMechanism.h"

namespace {

// The runtime prints its archive messages on standard output; the aot tag
// exists from 25 on, and an older runtime refuses to start on it.
NativeStringArray quietOptions(ArchiveMechanism mechanism) {
    NativeStringArray options{L"-Xlog:cds*=off"};
    if (mechanism == ArchiveMechanism::aotCache) {
        options.push_back(L"-Xlog:aot*=off");
    }
    return options;
}

NativeStringArray joined(NativeStringArray first, const NativeStringArray& second) {
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

} // namespace

ArchiveMechanism chooseArchiveMechanism(int featureRelease, bool hasJavaLauncher) {
    if (featureRelease >= 25 && hasJavaLauncher) {
        return ArchiveMechanism::aotCache;
    }
    if (featureRelease >= 13) {
        return ArchiveMechanism::dynamicArchive;
    }
    return ArchiveMechanism::none;
}

NativeString archiveMechanismName(ArchiveMechanism mechanism) {
    switch (mechanism) {
    case ArchiveMechanism::dynamicArchive:
        return L"jsa";
    case ArchiveMechanism::aotCache:
        return L"aot";
    case ArchiveMechanism::none:
        break;
    }
    return L"none";
}

NativeStringArray archiveUseOptions(ArchiveMechanism mechanism, const NativeString& archive) {
    switch (mechanism) {
    case ArchiveMechanism::dynamicArchive:
        return joined({L"-XX:SharedArchiveFile=" + archive}, quietOptions(mechanism));
    case ArchiveMechanism::aotCache:
        return joined({L"-XX:AOTCache=" + archive}, quietOptions(mechanism));
    case ArchiveMechanism::none:
        break;
    }
    return {};
}

NativeStringArray archiveMakeOptions(ArchiveMechanism mechanism, const NativeString& output) {
    switch (mechanism) {
    case ArchiveMechanism::dynamicArchive:
        return joined({L"-XX:ArchiveClassesAtExit=" + output}, quietOptions(mechanism));
    case ArchiveMechanism::aotCache:
        // The end of a recording run prints a line on the VM's own output
        // that no log option silences.
        return joined({L"-XX:AOTMode=record", L"-XX:AOTConfiguration=" + output,
                       L"-XX:+UnlockDiagnosticVMOptions", L"-XX:-DisplayVMOutput"},
                      quietOptions(mechanism));
    case ArchiveMechanism::none:
        break;
    }
    return {};
}

NativeStringArray aotCacheCreateOptions(const NativeString& record, const NativeString& cache) {
    return joined({L"-XX:AOTMode=create", L"-XX:AOTConfiguration=" + record,
                   L"-XX:AOTCache=" + cache},
                  quietOptions(ArchiveMechanism::aotCache));
}

bool isClassDataOption(const NativeString& option) {
    static const wchar_t* const markers[] = {
        L"SharedArchiveFile", L"ArchiveClassesAtExit", L"AutoCreateSharedArchive",
        L"AOTCache", L"AOTMode", L"AOTConfiguration",
    };
    if (tstrings::startsWith(option, L"-Xshare")) {
        return true;
    }
    if (!tstrings::startsWith(option, L"-XX:")) {
        return false;
    }
    for (const wchar_t* marker : markers) {
        if (option.find(marker) != NativeString::npos) {
            return true;
        }
    }
    return false;
}
