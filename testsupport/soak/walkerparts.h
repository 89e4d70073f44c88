// What the soak's walker shares between its files: the clips every walk starts with and how a
// time is said.
#pragma once

#include <cstdio>
#include <string>

namespace soak {

// The clips every walk starts with: PAL frames, 8 bits, a moving gradient each, imported from
// numbered SGI files onto the reels given (counted from 0; reel 20 only where a page offers it).
struct ClipPlan {
    const char* prefix;
    int frames;
    int reel;
    const char* colours;
};
constexpr ClipPlan kClips[] = {{"dawn_", 5, 0, "navy-orange"},
                               {"noon_", 8, 1, "skyblue-yellow"},
                               {"dusk_", 12, 2, "purple-red"},
                               {"night_", 5, 19, "black-darkblue"}};

inline std::string Seconds(double s) {
    char b[32];
    std::snprintf(b, sizeof b, "%.1f", s);
    return b;
}

} // namespace soak
