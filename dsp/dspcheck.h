// Contract checks of the numeric kernels. The kernels trust their callers for speed, but a size
// outside a kernel's limits (a length that is not a power of two, a count below the minimum) is
// refused before a single value is written: a build with assertions stops at the check and
// names it; a build without them (NDEBUG) returns and leaves the caller's memory untouched.
#pragma once

void DspContractFailed(const char* condition, const char* file, int line);

#define DSP_REQUIRE(cond, ...)                                                                     \
    do {                                                                                           \
        if (!(cond)) [[unlikely]] {                                                                \
            DspContractFailed(#cond, __FILE__, __LINE__);                                          \
            return __VA_ARGS__;                                                                    \
        }                                                                                          \
    } while (0)

// True for 1, 2, 4, ... 2^31.
inline bool DspIsPowerOfTwo(unsigned x) {
    return x != 0 && (x & (x - 1)) == 0;
}
