// The jitter tables: static grid contents, jittered in place by the one start-up call.
#include "composite/subpixel.h"

#include "composite/frand.h"

#include <cstdlib>

SubPixelOffset SubPixelJitter0[1] = {{0, 0}};
SubPixelOffset SubPixelJitter1[4] = {{-1, 1}, {1, 1}, {-1, -1}, {1, -1}};
SubPixelOffset SubPixelJitter2[9] = {{-2, 2}, {0, 2},   {2, 2},  {-2, 0}, {0, 0},
                                     {2, 0},  {-2, -2}, {0, -2}, {2, -2}};
SubPixelOffset SubPixelJitter3[16] = {{-3, 3},  {-1, 3},  {1, 3},   {3, 3},   {-3, 1}, {-1, 1},
                                      {1, 1},   {3, 1},   {-3, -1}, {-1, -1}, {1, -1}, {3, -1},
                                      {-3, -3}, {-1, -3}, {1, -3},  {3, -3}};
SubPixelOffset* const SubPixelJitter[4] = {SubPixelJitter0, SubPixelJitter1, SubPixelJitter2,
                                           SubPixelJitter3};

void SubPixelInit() {
    // The division is done in place: a second pass would shrink the offsets again.
    static bool done = false;
    if (done) return;
    done = true;
    srandom(272);
    for (int n = 2; n <= 4; ++n) {
        SubPixelOffset* t = SubPixelJitter[n - 1];
        const float cell = float(2 * n), spread = float(n * n);
        for (int k = 0; k < n * n; ++k) {
            t[k].x /= cell;
            t[k].y /= cell;
            t[k].x += (frand() - 0.5f) / spread;
            t[k].y += (frand() - 0.5f) / spread;
        }
    }
}
