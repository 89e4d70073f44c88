// The scene library's internal assertion.
#include "coAssert.h"

#include <cstdio>
#include <cstdlib>

// Reports a failed condition on stderr, then ends the program.
void coAssertFail(const char* condition, const char* module, int line) {
    std::fprintf(stderr, "Assertion failed: %s, file %s, line %d\n", condition, module, line);
    // abort() need not flush open streams.
    std::fflush(stderr);
    std::abort();
}
