// Preloaded into the tool by a test: fsync takes seconds, so that the test
// can interrupt the tool while its temporary file exists.
#include <unistd.h>

extern "C" int fsync(int) {
    sleep(10);
    return 0;
}
