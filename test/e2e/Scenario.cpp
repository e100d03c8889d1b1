/*
 * Builds the start options of launcher runs and holds the text helpers the tests check the results
 * with. launcherOptions lays down the variables common to both roads; inProcessOptions and
 * childProcessOptions then append the PATH that decides the road, and the result goes to
 * runLauncher. Expected lines are regular expressions, so literal text such as a path has to pass
 * through regexEscape before it joins a pattern for linesInOrder.
 */
#include "Scenario.h"

#include <cwctype>
#include <regex>

namespace e2e {

std::wstring basePath() {
    return currentVar(L"PATH").value_or(L"C:\\windows\\system32;C:\\windows");
}

RunOptions launcherOptions(const AppImage& image) {
    RunOptions options;
    options.workDir = image.root();
    // PATH is left out because the two callers add it. Tests append a second entry for a name
    // listed here, such as ORVANE_DEBUG, and rely on the later one counting.
    options.env = {
        {L"ORVANE_DEBUG", std::nullopt},
        {L"STANDIN_JLI_RECORD", image.recordFile().wstring()},
        {L"STANDIN_JLI_ENV_NAMES", std::wstring(L"PATH")},
        {L"HALYARD_E2E_PROBE", image.probeFile().wstring()},
        {L"HALYARD_E2E_EXIT_CODE", std::nullopt},
        {L"HALYARD_E2E_GRANDCHILD", std::nullopt},
        {L"HALYARD_E2E_KILL_PARENT", std::nullopt},
        {L"LOCALAPPDATA", image.localAppData().wstring()},
        {L"APPDATA", image.roamingAppData().wstring()},
    };
    return options;
}

RunOptions inProcessOptions(const AppImage& image) {
    RunOptions options = launcherOptions(image);
    options.env.emplace_back(L"PATH", image.appDir().wstring() + L";" + basePath());
    return options;
}

RunOptions childProcessOptions(const AppImage& image) {
    RunOptions options = launcherOptions(image);
    options.env.emplace_back(L"PATH", basePath());
    return options;
}

RunResult runLauncher(const AppImage& image, const RunOptions& options) {
    return runProgram(image.exe(), options);
}

std::vector<std::string> argsFrom(const standin::JliRecord& record, std::size_t first) {
    std::vector<std::string> args;
    // A record without argv, or a first at or past its end, gives an empty vector.
    if (record.argv) {
        for (std::size_t i = first; i < record.argv->size(); ++i) {
            args.push_back((*record.argv)[i]);
        }
    }
    return args;
}

std::string regexEscape(const std::string& text) {
    static const std::regex special(R"([.^$|()\[\]{}*+?\\])");
    // $& stands for the matched character, so "a.b" becomes "a\.b".
    return std::regex_replace(text, special, R"(\$&)");
}

::testing::AssertionResult linesInOrder(const std::vector<std::string>& lines,
                                        const std::vector<std::string>& patterns) {
    std::size_t next = 0;
    for (const std::string& pattern : patterns) {
        const std::regex wanted(pattern);
        while (next < lines.size() && !std::regex_match(lines[next], wanted)) {
            ++next;
        }
        if (next == lines.size()) {
            auto failure = ::testing::AssertionFailure();
            failure << "no line matches, in order: " << pattern << "\nlines:\n";
            for (const std::string& line : lines) {
                failure << "  " << line << "\n";
            }
            return failure;
        }
        // A matched line is used up: two equal patterns need two lines, and lines {b, a} fail
        // patterns {a, b}, because the search for b starts after a.
        ++next;
    }
    return ::testing::AssertionSuccess();
}

std::wstring upper(std::wstring text) {
    for (wchar_t& c : text) {
        c = static_cast<wchar_t>(std::towupper(c));
    }
    return text;
}

std::wstring lower(std::wstring text) {
    for (wchar_t& c : text) {
        c = static_cast<wchar_t>(std::towlower(c));
    }
    return text;
}

} // namespace e2e
