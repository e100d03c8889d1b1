#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "AppImage.h"
#include "ProgramRun.h"

namespace e2e {

// This process's "PATH", the base of every "PATH" a scenario gives.
std::wstring basePath();

// The options of one launcher run on an image: the stand-in records the
// call and the value of "PATH" at it; the per-user directories stand in for
// LOCALAPPDATA and APPDATA; the debug switch is removed unless given.
RunOptions launcherOptions(const AppImage& image);

// launcherOptions with "PATH" = the application directory, then basePath():
// the in-process road.
RunOptions inProcessOptions(const AppImage& image);
// launcherOptions with "PATH" = basePath(): the child-process road.
RunOptions childProcessOptions(const AppImage& image);

RunResult runLauncher(const AppImage& image, const RunOptions& options);

// argv of a JLI_Launch call from the given index on.
std::vector<std::string> argsFrom(const standin::JliRecord& record, std::size_t first);

// text with the characters that mean something in a regular expression
// escaped.
std::string regexEscape(const std::string& text);

// Checks that lines holds a line matching each pattern (whole line), in the
// order of the patterns; other lines may come between them.
::testing::AssertionResult linesInOrder(const std::vector<std::string>& lines,
                                        const std::vector<std::string>& patterns);

// The test name of a row of a table crossed with the two roads (a tuple of
// the row, which has a name, and true for the child road):
// "<row>_InProcess", "<row>_ChildProcess".
struct RowAndRoadName {
    template <class Info>
    std::string operator()(const Info& info) const {
        return std::string(std::get<0>(info.param).name) +
               (std::get<1>(info.param) ? "_ChildProcess" : "_InProcess");
    }
};

std::wstring upper(std::wstring text);
std::wstring lower(std::wstring text);

} // namespace e2e
