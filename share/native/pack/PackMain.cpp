// halyard-pack [--target T]... [--format F]... [--out DIR] [--set SECTION.KEY=VALUE]... MANIFEST
#include <cstdio>

int main() {
    std::fputs("halyard-pack: not built yet\n", stderr);
    return 1;
}
