// Times of the audio engine in frames, kept to tenths of a frame (halves go up), the grain the
// server's player and recorder are driven at.
#pragma once

#include <cmath>

inline double TimeUnit(double frames) {
    return std::floor(frames * 10.0 + 0.5 + 1e-9) / 10.0;
}
