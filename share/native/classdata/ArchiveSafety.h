#pragma once

#include <optional>

#include "tstrings.h"

// Why a launch gets no class-data archive whatever its own options say:
// the runtime reads archive options of its own from the environment, the
// cache directory is longer than the runtime takes, or it is not the
// user's own (PrivateFiles). nullopt when an archive may be used or made.
std::optional<NativeString> archiveSafetyRefusal(const NativeString& cacheDir);

// The options in the value of JAVA_TOOL_OPTIONS or _JAVA_OPTIONS, split as
// the runtime splits them: at white space, a quoted part (' or ") kept
// whole without its quotes. nullopt when a quote is not closed (the
// runtime then refuses to start).
std::optional<NativeStringArray> splitOptionVariable(const NativeString& value);
