// A stretch of functions built for an instruction set chosen at run time (dsp::HaveAvx2()),
// with both compilers: GCC takes the target from its option stack, clang from an attribute it
// applies to every function declared between the two marks. A vector wider than the baseline
// (eight floats) passes by value only between functions of the same target under clang: the
// generic helpers that such a stretch inlines take pointers or references.
//   ZINTH_TARGET_BEGIN("avx2")
//   ... functions ...
//   ZINTH_TARGET_END
#pragma once

#define ZINTH_PRAGMA(x) _Pragma(#x)
#if defined(__clang__)
#define ZINTH_TARGET_BEGIN(features)                                                               \
    ZINTH_PRAGMA(clang attribute push(__attribute__((target(features))), apply_to = function))
#define ZINTH_TARGET_END ZINTH_PRAGMA(clang attribute pop)
#else
#define ZINTH_TARGET_BEGIN(features)                                                               \
    ZINTH_PRAGMA(GCC push_options) ZINTH_PRAGMA(GCC target(features))
#define ZINTH_TARGET_END ZINTH_PRAGMA(GCC pop_options)
#endif
