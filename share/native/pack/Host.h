#pragma once

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace pack {

// What halyard-pack asks of the machine it runs on (linux/native/pack).
namespace host {

// Runs a program (looked up on PATH when argv[0] has no slash) with these
// arguments, no shell in between, standard input from /dev/null. Returns
// its exit code; what it wrote to standard output and standard error goes
// to output (both streams, in order), or is discarded when output is null.
// Throws PackError when the program cannot be started.
int run(const std::vector<std::string>& argv, std::string* output = nullptr);

// The same, throwing PackError "<what> failed (exit N): <its last output
// lines>" when it does not end with 0.
void runChecked(const std::string& what, const std::vector<std::string>& argv);

// True when the program is found on PATH.
bool hasProgram(const std::string& name);

// The running executable's own path.
std::filesystem::path executablePath();

bool isTerminal(std::FILE* stream);

} // namespace host
} // namespace pack
