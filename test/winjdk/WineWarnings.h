#pragma once

#include <string>
#include <vector>

namespace winjdk {

// Whether the line (with or without its CR) is one of the warnings a real
// runtime writes to standard error at every start under Wine 8, about
// system calls Wine does not implement; they say nothing about the launcher:
//   JDK 21 and 25: "... process group affinity failed: Call not implemented"
//   the same inside a job object (the child road) also:
//                  "... query job object information failed: Invalid parameter"
// How many of them a run prints varies from run to run.
bool isWineWarning(const std::string& line);

// The lines without those warnings: what every check of standard error sees.
std::vector<std::string> withoutWineWarnings(const std::vector<std::string>& lines);

} // namespace winjdk
