// The jitter tables: static grid contents, jittered in place by the one start-up call.
#include "composite/subpixel.h"

#include "composite/frand.h"

#include <cmath>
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

SubPixelOffset* SampleArray[SubPixelMaxSamples + 1] = {};

namespace {

// All the counted tables in one block: 1 + 2 + ... + 25 samples.
SubPixelOffset SampleStore[SubPixelMaxSamples * (SubPixelMaxSamples + 1) / 2];

// Column k of n at the centre of its stripe, row at the golden-ratio step, both scaled into
// +-0.38 pixel, then the table moved so that its mean is 0 (at most a few hundredths).
void FillSampleTables() {
    const double golden = 0.6180339887498949, scale = 0.76;
    SubPixelOffset* at = SampleStore;
    for (int n = 1; n <= SubPixelMaxSamples; ++n) {
        SampleArray[n] = at;
        double meanY = 0;
        for (int k = 0; k < n; ++k) {
            const double u = (k + 0.5) / n;
            double v = k * golden + 0.5;
            v -= std::floor(v);
            at[k].x = float((u - 0.5) * scale);
            at[k].y = float((v - 0.5) * scale);
            meanY += at[k].y;
        }
        meanY /= n;
        for (int k = 0; k < n; ++k)
            at[k].y = float(at[k].y - meanY);
        at += n;
    }
}

} // namespace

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
    FillSampleTables();
}
