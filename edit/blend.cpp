// The blend operations of dissolves and mixes; see blend.h.
//
// Every channel goes through 8-bit tables built once per call: the dissolve adds a front and a
// back table entry; the mixes weigh both images through their tables and compare luminances
// (79, 156 and 21 parts of 256 for red, green and blue). At 12 bits the top 8 bits of a value
// index the tables and results are shifted back up (an 8-bit 255 is the 12-bit 4080), so
// 12-bit blends never exceed the limit.
// The pixels (frame mode) or rows (field mode, each row weighted by its field) go out in blocks
// to as many processors as the frame's bytes repay, each taking the next block as it finishes
// the last: a processor the machine takes away holds up one block, not a share of the frame. The
// software path is the only one: the graphics system has no destination-alpha blend worth racing
// against it.
#include "edit/blend.h"

#include "frame/colordepth.h"
#include "ip/ipinit.h"
#include "ip/ipsplit.h"

#include <cstring>

namespace {

constexpr int L = 255;

// One table pair per field weight, and the luminance tables (single instances: one blend runs
// at a time).
struct Tables {
    int32_t front[256];
    int32_t back[256];
};
Tables FieldTables[2];
int32_t LumR[4096], LumG[4096], LumB[4096];
bool LumBuilt = false;

void BuildLuminance() {
    if (LumBuilt) return;
    for (int i = 0; i < 4096; i++) {
        LumR[i] = 79 * i;
        LumG[i] = 156 * i;
        LumB[i] = 21 * i;
    }
    LumBuilt = true;
}

void BuildTables(Tables* t, float w, int16_t operation) {
    if (operation == DISSOLVE_ADD) {
        for (int i = 0; i <= L; i++) {
            t->back[i] = int32_t(float(i) * w);
            t->front[i] = i - t->back[i];
        }
        return;
    }
    float kf, kb;
    if (double(w) < 0.5) {
        kf = 1;
        kb = float(2.0 * double(w));
    } else {
        kf = float(2.0 * (1.0 - double(w)));
        kb = 1;
    }
    const bool negative = operation == DISSOLVE_MIX_NEGATIVE;
    for (int i = 0; i <= L; i++) {
        const int v = negative ? L - i : i;
        t->front[i] = int32_t(float(v) * kf);
        t->back[i] = int32_t(float(v) * kb);
    }
}

// A run of pixels through one table pair. Sample is uint8_t (8 bits) or uint16_t (12-bit values
// held in the top of 16-bit words, value << 4: the table index is the word's top 8 bits).
template <class Sample, int Shift>
void Run(const Sample* f, const Sample* b, Sample* o, long pixels, const Tables& t,
         int16_t operation) {
    const long n = pixels * 3;
    if (operation == DISSOLVE_ADD) {
        long i = 0;
        // The remainder first, then four pixels (twelve samples) a step.
        for (long r = n % 12; i < r; i++)
            o[i] = Sample((t.front[f[i] >> Shift] + t.back[b[i] >> Shift]) << Shift);
        for (; i < n; i += 12)
            for (int k = 0; k < 12; k++)
                o[i + k] =
                    Sample((t.front[f[i + k] >> Shift] + t.back[b[i + k] >> Shift]) << Shift);
        return;
    }
    const bool negative = operation == DISSOLVE_MIX_NEGATIVE;
    for (long i = 0; i < n; i += 3) {
        const int fr = t.front[f[i] >> Shift], fg = t.front[f[i + 1] >> Shift],
                  fb = t.front[f[i + 2] >> Shift];
        const int br = t.back[b[i] >> Shift], bg = t.back[b[i + 1] >> Shift],
                  bb = t.back[b[i + 2] >> Shift];
        const int32_t lf = LumR[fr] + LumG[fg] + LumB[fb];
        const int32_t lb = LumR[br] + LumG[bg] + LumB[bb];
        int r, g, bl;
        if (lf < lb) {
            r = br, g = bg, bl = bb;
        } else {
            r = fr, g = fg, bl = fb;
        }
        if (negative) r = L - r, g = L - g, bl = L - bl;
        o[i] = Sample(r << Shift);
        o[i + 1] = Sample(g << Shift);
        o[i + 2] = Sample(bl << Shift);
    }
}

struct Job {
    const void* front;
    const void* back;
    void* output;
    int width, height;
    int16_t operation;
    bool twelve;
    int firstFieldParity;
};

void RunSpan(const Job& j, long first, long pixels, const Tables& t) {
    if (j.twelve)
        Run<uint16_t, 8>(static_cast<const uint16_t*>(j.front) + first * 3,
                         static_cast<const uint16_t*>(j.back) + first * 3,
                         static_cast<uint16_t*>(j.output) + first * 3, pixels, t, j.operation);
    else
        Run<uint8_t, 0>(static_cast<const uint8_t*>(j.front) + first * 3,
                        static_cast<const uint8_t*>(j.back) + first * 3,
                        static_cast<uint8_t*>(j.output) + first * 3, pixels, t, j.operation);
}

} // namespace

void DissolveBuffers(const void* front, const void* back, void* output, int width, int height,
                     float w1, float w2, int16_t operation) {
    if (operation != DISSOLVE_ADD && operation != DISSOLVE_MIX &&
        operation != DISSOLVE_MIX_NEGATIVE)
        return;
    if (width <= 0 || height <= 0) return;
    if (operation != DISSOLVE_ADD) BuildLuminance();
    BuildTables(&FieldTables[0], w1, operation);
    const bool fields = w1 != w2;
    if (fields) BuildTables(&FieldTables[1], w2, operation);
    Job job{front,
            back,
            output,
            width,
            height,
            operation,
            ClrGetBitPerChnl() == 12,
            VideoFieldParity(1)};
    // Bytes a pixel reads and writes: two samples in, one out, three channels.
    const long pixelBytes = 9L * (job.twelve ? 2 : 1);
    if (!fields) {
        IpSplitBytes(long(width) * height, pixelBytes, true, [&job](long first, long count) {
            RunSpan(job, first, count, FieldTables[0]);
        });
        return;
    }
    IpSplitBytes(height, pixelBytes * width, true, [&job](long first, long count) {
        for (long row = first; row < first + count; ++row) {
            const Tables& t = FieldTables[(row & 1) == job.firstFieldParity ? 0 : 1];
            RunSpan(job, row * job.width, job.width, t);
        }
    });
}

void Dissolve(const void* front, const void* back, void* output, float w1, float w2,
              int16_t operation) {
    DissolveBuffers(front, back, output, IP_FrameWidth, IP_FrameHeight, w1, w2, operation);
}

int DissolveClassify(double a, double b) {
    if (a == 0 && b == 0) return -1;
    if (a == 1 && b == 1) return 1;
    return 0;
}
