// The failure path of DSP_REQUIRE: kept out of line so the kernels' fast paths stay small.
#include "dsp/dspcheck.h"

#include <cstdio>
#include <cstdlib>

void DspContractFailed(const char* condition, const char* file, int line) {
#ifndef NDEBUG
    std::fprintf(stderr, "%s:%d: kernel refused its arguments: %s\n", file, line, condition);
    std::abort();
#else
    (void)condition;
    (void)file;
    (void)line;
#endif
}
