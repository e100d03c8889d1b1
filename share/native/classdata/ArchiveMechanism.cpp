#include "ArchiveMechanism.h"

namespace {

// The runtime prints its archive messages on standard output; the aot tag
// exists from 25 on, and an older runtime refuses to start on it.
NativeStringArray quiet(ArchiveMechanism mechanism, NativeStringArray options) {
    options.push_back(L"-Xlog:cds*=off");
    if (mechanism == ArchiveMechanism::aotCache) {
        options.push_back(L"-Xlog:aot*=off");
    }
    return options;
}

} // namespace

ArchiveMechanism chooseArchiveMechanism(int featureRelease, bool hasJavaLauncher,
                                        bool hasDefaultArchive) {
    if (featureRelease >= 25 && hasJavaLauncher) {
        return ArchiveMechanism::aotCache;
    }
    if (featureRelease >= 13 && hasDefaultArchive) {
        return ArchiveMechanism::dynamicArchive;
    }
    if (featureRelease >= 13 && hasJavaLauncher) {
        return ArchiveMechanism::staticArchive;
    }
    return ArchiveMechanism::none;
}

NativeString archiveMechanismName(ArchiveMechanism mechanism) {
    switch (mechanism) {
    case ArchiveMechanism::dynamicArchive:
        return L"dynamic";
    case ArchiveMechanism::staticArchive:
        return L"static";
    case ArchiveMechanism::aotCache:
        return L"aot";
    case ArchiveMechanism::none:
        break;
    }
    return L"none";
}

NativeString archiveFileKind(ArchiveMechanism mechanism) {
    return mechanism == ArchiveMechanism::aotCache ? L"aot" : L"jsa";
}

bool needsBuildStep(ArchiveMechanism mechanism) {
    return mechanism == ArchiveMechanism::staticArchive ||
           mechanism == ArchiveMechanism::aotCache;
}

NativeStringArray archiveUseOptions(ArchiveMechanism mechanism, const NativeString& archive) {
    switch (mechanism) {
    case ArchiveMechanism::dynamicArchive:
    case ArchiveMechanism::staticArchive:
        return quiet(mechanism, {L"-XX:SharedArchiveFile=" + archive});
    case ArchiveMechanism::aotCache:
        return quiet(mechanism, {L"-XX:AOTCache=" + archive});
    case ArchiveMechanism::none:
        break;
    }
    return {};
}

NativeStringArray archiveRecordOptions(ArchiveMechanism mechanism, const NativeString& output) {
    switch (mechanism) {
    case ArchiveMechanism::dynamicArchive:
        return quiet(mechanism, {L"-XX:ArchiveClassesAtExit=" + output});
    case ArchiveMechanism::staticArchive:
        return quiet(mechanism, {L"-XX:DumpLoadedClassList=" + output});
    case ArchiveMechanism::aotCache:
        // The end of a recording run prints a line on the VM's own output
        // that no log option silences.
        return quiet(mechanism, {L"-XX:AOTMode=record", L"-XX:AOTConfiguration=" + output,
                                 L"-XX:+UnlockDiagnosticVMOptions", L"-XX:-DisplayVMOutput"});
    case ArchiveMechanism::none:
        break;
    }
    return {};
}

NativeStringArray archiveBuildOptions(ArchiveMechanism mechanism, const NativeString& record,
                                      const NativeString& archive) {
    switch (mechanism) {
    case ArchiveMechanism::staticArchive:
        return quiet(mechanism, {L"-Xshare:dump", L"-XX:SharedClassListFile=" + record,
                                 L"-XX:SharedArchiveFile=" + archive});
    case ArchiveMechanism::aotCache:
        return quiet(mechanism, {L"-XX:AOTMode=create", L"-XX:AOTConfiguration=" + record,
                                 L"-XX:AOTCache=" + archive});
    case ArchiveMechanism::dynamicArchive:
    case ArchiveMechanism::none:
        break;
    }
    return {};
}

bool isClassDataOption(const NativeString& option) {
    static const wchar_t* const markers[] = {
        L"SharedArchiveFile", L"ArchiveClassesAtExit", L"AutoCreateSharedArchive",
        L"DumpLoadedClassList", L"SharedClassListFile", L"AOTCache", L"AOTMode",
        L"AOTConfiguration",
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
