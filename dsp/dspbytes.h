// Samples and pixels at byte distances: the line kernels walk their lines, margins and outputs
// by byte steps that may be negative and need not keep wider samples aligned.
#pragma once

#include <cstddef>
#include <cstring>

template <class S>
inline S DspRead(const S* p, std::ptrdiff_t bytes) {
    S s;
    std::memcpy(&s, reinterpret_cast<const char*>(p) + bytes, sizeof s);
    return s;
}

template <class S>
inline void DspWrite(S* p, std::ptrdiff_t bytes, const S& s) {
    std::memcpy(reinterpret_cast<char*>(p) + bytes, &s, sizeof s);
}
