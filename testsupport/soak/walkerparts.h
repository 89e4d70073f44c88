// What the soak's walker shares between its files: the clips every walk starts with and how a
// time is said.
#pragma once

#include <cstdio>
#include <string>

namespace soak {

// The clips every walk starts with: PAL frames, 8 bits, a moving gradient each, imported from
// numbered SGI files onto the reels given (counted from 0): the three the pages show at every
// start and the one after them, which the set-up brings into view with a reel's number tab
// (reels 19 and 20 never take a new clip).
struct ClipPlan {
    const char* prefix;
    int frames;
    int reel;
    const char* colours;
};
constexpr ClipPlan kClips[] = {{"dawn_", 5, 0, "navy-orange"},
                               {"noon_", 8, 1, "skyblue-yellow"},
                               {"dusk_", 12, 2, "purple-red"},
                               {"night_", 5, 3, "black-darkblue"}};

// The reels whose places follow the reels shown (the rest keep places of their own), and the
// width of the number tab at a reel's left end that steps them.
constexpr int kFollowingReels = 18;
constexpr int kReelTabWidth = 44;
// The scroll arrows at a reel's right end: a press there scrolls, it picks nothing.
constexpr int kReelArrowWidth = 28;

// A question on the message line that the program answers from the keyboard alone, holding
// the walk until Y or N is pressed (it looks at no pen meanwhile).
inline bool AsksYesOrNo(const std::string& message) {
    return message.find("Press Y or N") != std::string::npos;
}

inline std::string Seconds(double s) {
    char b[32];
    std::snprintf(b, sizeof b, "%.1f", s);
    return b;
}

} // namespace soak
