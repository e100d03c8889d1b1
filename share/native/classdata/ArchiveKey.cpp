#include "ArchiveKey.h"

#include "FileSystem.h"
#include "PathSyntax.h"

namespace {

// Each text ends with a NUL, so that ("ab", "c") and ("a", "bc") differ.
std::string terminated(const std::string& text) {
    return text + std::string(1, '\0');
}

// The value of a path option, whether given as "-cp X" or "--class-path=X";
// advances i past it. nullopt when options[i] is no path option.
std::optional<NativeString> pathOptionValue(const NativeStringArray& options, std::size_t& i) {
    static const wchar_t* const separate[] = {L"-cp", L"-classpath", L"--class-path",
                                              L"--module-path", L"-p", L"-jar"};
    static const wchar_t* const joined[] = {L"--class-path=", L"--module-path="};
    for (const wchar_t* name : separate) {
        if (options[i] == name && i + 1 < options.size()) {
            return options[++i];
        }
    }
    for (const wchar_t* prefix : joined) {
        if (tstrings::startsWith(options[i], prefix)) {
            return options[i].substr(NativeString(prefix).size());
        }
    }
    return std::nullopt;
}

bool archivable(const NativeString& entry) {
    if (entry.empty() || entry.back() == L'*') {
        return false;
    }
    const auto stamp = FileSystem::stamp(entry);
    return stamp && !stamp->directory;
}

} // namespace

ArchiveKey& ArchiveKey::add(const std::string& label, const std::string& text) {
    hash.add(terminated(label)).add(terminated(text));
    return *this;
}

ArchiveKey& ArchiveKey::add(const std::string& label, const NativeString& text) {
    return add(label, tstrings::toUtf8(text));
}

ArchiveKey& ArchiveKey::addFile(const std::string& label, const NativeString& path) {
    add(label, path);
    const auto stamp = FileSystem::stamp(path);
    if (!stamp) {
        return add("absent", std::string());
    }
    return add("stamp", FileSystem::stampText(*stamp));
}

std::optional<NativeStringArray> archivedPathEntries(const NativeStringArray& jvmOptions,
                                                     const NativeStringArray& mainArgs) {
    NativeStringArray entries;
    const NativeString listSeparator(1, PathSyntax::listSeparator);
    for (std::size_t i = 0; i < jvmOptions.size(); ++i) {
        if (const auto value = pathOptionValue(jvmOptions, i)) {
            for (const NativeString& entry : tstrings::split(*value, listSeparator)) {
                entries.push_back(entry);
            }
        }
    }
    // Only the main jar counts after the options; the rest are the
    // application's own arguments.
    if (mainArgs.size() >= 2 && mainArgs[0] == L"-jar") {
        entries.push_back(mainArgs[1]);
    }
    for (const NativeString& entry : entries) {
        if (!archivable(entry)) {
            return std::nullopt;
        }
    }
    return entries;
}
