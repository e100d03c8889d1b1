#include "ArchiveMechanism.h"

namespace {

// The runtime prints its archive messages on standard output; the aot tag
// exists from 25 on, and an older runtime refuses to start on it.
NativeStringArray quiet(ArchiveMechanism mechanism) {
    NativeStringArray options{L"-Xlog:cds*=off"};
    if (mechanism == ArchiveMechanism::linkedStaticArchive) {
        options.push_back(L"-Xlog:aot*=off");
    }
    return options;
}

NativeStringArray quietThen(ArchiveMechanism mechanism, const NativeStringArray& more) {
    NativeStringArray options = quiet(mechanism);
    options.insert(options.end(), more.begin(), more.end());
    return options;
}

} // namespace

ArchiveMechanism chooseArchiveMechanism(int featureRelease, bool hasJavaLauncher,
                                        bool hasDefaultArchive) {
    if (featureRelease < 13) {
        return ArchiveMechanism::none;
    }
    if (hasJavaLauncher) {
        return featureRelease >= 25 ? ArchiveMechanism::linkedStaticArchive
                                    : ArchiveMechanism::staticArchive;
    }
    return hasDefaultArchive ? ArchiveMechanism::dynamicArchive : ArchiveMechanism::none;
}

NativeString archiveMechanismName(ArchiveMechanism mechanism) {
    switch (mechanism) {
    case ArchiveMechanism::dynamicArchive:
        return L"dynamic";
    case ArchiveMechanism::staticArchive:
        return L"static";
    case ArchiveMechanism::linkedStaticArchive:
        return L"static-linked";
    case ArchiveMechanism::none:
        break;
    }
    return L"none";
}

NativeString archiveFileKind(ArchiveMechanism) {
    return L"jsa";
}

bool buildsInABuilder(ArchiveMechanism mechanism) {
    return mechanism == ArchiveMechanism::staticArchive ||
           mechanism == ArchiveMechanism::linkedStaticArchive;
}

NativeStringArray archiveUseOptions(ArchiveMechanism mechanism, const NativeString& archive) {
    if (mechanism == ArchiveMechanism::none) {
        return {};
    }
    return quietThen(mechanism, {L"-XX:SharedArchiveFile=" + archive});
}

NativeStringArray archiveRecordOptions(ArchiveMechanism mechanism, const NativeString& output) {
    switch (mechanism) {
    case ArchiveMechanism::dynamicArchive:
        return quietThen(mechanism, {L"-XX:ArchiveClassesAtExit=" + output});
    case ArchiveMechanism::staticArchive:
    case ArchiveMechanism::linkedStaticArchive:
        return quietThen(mechanism, {L"-XX:DumpLoadedClassList=" + output});
    case ArchiveMechanism::none:
        break;
    }
    return {};
}

NativeStringArray archiveBuildOptions(ArchiveMechanism mechanism, const NativeString& classList,
                                      const NativeString& archive) {
    if (!buildsInABuilder(mechanism)) {
        return {};
    }
    NativeStringArray options = quietThen(
        mechanism, {L"-Xshare:dump", L"-XX:SharedClassListFile=" + classList,
                    L"-XX:SharedArchiveFile=" + archive});
    if (mechanism == ArchiveMechanism::linkedStaticArchive) {
        options.push_back(L"-XX:+AOTClassLinking");
    }
    return options;
}

bool isClassDataOption(const NativeString& option) {
    static const wchar_t* const markers[] = {
        L"SharedArchiveFile", L"ArchiveClassesAtExit", L"AutoCreateSharedArchive",
        L"DumpLoadedClassList", L"SharedClassListFile", L"AOTCache", L"AOTMode",
        L"AOTConfiguration", L"AOTClassLinking",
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
