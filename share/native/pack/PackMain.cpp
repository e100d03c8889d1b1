// halyard-pack [--target T]... [--format F]... [--out DIR] [--set SECTION.KEY=VALUE]... MANIFEST
#include <cstdio>
#include <string>
#include <vector>

#include "PackCommand.h"

int main(int argc, char** argv) {
    return pack::runPack(std::vector<std::string>(argv + 1, argv + argc), stdout, stderr);
}
