// The reels' part of the list of what the page offers to a press; see reeldrawn.h. A picture's
// place is the inverse of the reel's pick (ReelPickAt): the slot a press picks is the scroll
// position plus the press's distance from the reel's middle in picture steps.
#include "reels/reeldrawn.h"

#include "reels/reeldraw.h"
#include "reels/reels.h"

#include <cstdio>
#include <cstring>

// Named, not anonymous: the folder's sources are compiled in batches that share one namespace.
namespace reeldrawn {

// A clip's name on one line of the list.
std::string Clean(const char* s, size_t size) {
    std::string out(s, strnlen(s, size));
    for (char& c : out)
        if (c == '\t' || c == '\n' || c == '\r') c = ' ';
    return out;
}

void Pictures(int reel, std::string* out) {
    const ReelRecord& r = Reel[reel];
    const int step = ReelPictureStep(reel);
    if (step <= 0) return;
    int w = 0, h = 0;
    ReelPictureSize(reel, &w, &h);
    const int half = (r.horizontal ? r.width : r.height) / 2;
    char line[128];
    for (long offset = -(half / step); offset <= half / step; ++offset) {
        int clip = -1, frame = -1;
        if (r.scroll + offset < 0 || !ReelClipAtSlot(reel, r.scroll + offset, &clip, &frame))
            continue;
        const int x = r.horizontal ? r.x + r.width / 2 + int(offset) * step : r.x + r.width / 2;
        const int y = r.horizontal ? r.y + r.height / 2 : r.y + r.height / 2 - int(offset) * step;
        std::snprintf(line, sizeof line, "picture\t%d\t%d\t%d\t%d\t%d\t%d\t%d\n", reel, clip, frame,
                      x, y, w, h);
        *out += line;
    }
}

} // namespace reeldrawn

void ReelDrawnList(std::string* out) {
    char line[96];
    for (int reel = 0; reel < REEL_MAX; ++reel) {
        const ReelRecord& r = Reel[reel];
        if (r.visible && r.width > 2 && r.height > 2) {
            std::snprintf(line, sizeof line, "reel\t%d\t%d\t%d\t%d\t%d\t%d\t%ld\n", reel, int(r.x),
                          int(r.y), int(r.width), int(r.height), int(r.horizontal), r.scroll);
            *out += line;
            reeldrawn::Pictures(reel, out);
        }
        for (size_t i = 0; i < Clip[reel].size(); ++i) {
            const ClipRecord* c = Clip[reel][i];
            std::snprintf(line, sizeof line, "clip\t%d\t%zu\t%d\t%d\t", reel, i, int(c->Frames),
                          int(c->state));
            *out += line + reeldrawn::Clean(c->name, sizeof c->name) + "\nframes\t" +
                    std::to_string(reel) + "\t" + std::to_string(i);
            for (int f = 0; f < c->Frames && c->table; ++f)
                *out += "\t" + std::to_string(c->table[f].No);
            *out += "\n";
        }
    }
}
