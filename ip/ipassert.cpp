// The assertion report of the image operators (see ipassert.h).
#include "ip/ipassert.h"

#include <cstdio>
#include <cstdlib>

void IpAssertFail(const char* condition, const char* file, int line) {
    std::fprintf(stderr, "Assertion failed: %s, file %s, line %d\n", condition, file, line);
    std::fflush(stderr);
    std::abort();
}
