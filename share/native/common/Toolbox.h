#pragma once

#include <utility>

#include "Errors.h"

// Runs an undo action when the scope ends, on every exit. An exception from
// the action is reported (catch site: the guard's destructor) and dropped.
//   SysInfo::setEnvVariable(L"PATH", changed);
//   const AtEndOfScope restorePath([&] { SysInfo::setEnvVariable(L"PATH", old); });
template <class Action>
class AtEndOfScope {
public:
    explicit AtEndOfScope(Action action) : action(std::move(action)) {}
    AtEndOfScope(const AtEndOfScope&) = delete;
    AtEndOfScope& operator=(const AtEndOfScope&) = delete;

    ~AtEndOfScope() { guardBoundary(OV_CODE_LOCATION, action); }

private:
    Action action;
};
