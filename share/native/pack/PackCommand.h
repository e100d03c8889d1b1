#pragma once

#include <cstdio>
#include <string>
#include <vector>

namespace pack {

// halyard-pack itself: the arguments (without the program name) to exit
// code 0, or 1 after one line on err. Steps and notes go to out.
int runPack(const std::vector<std::string>& args, std::FILE* out, std::FILE* err);

} // namespace pack
