// The lookup-table convolution. For each table two 32-bit accumulators run along the extended
// line: the forward one (A <- A*1024 + entry) gathers F2(x[m]) + F1(x[m-1]) + F0(x[m-2]) in bits
// 20..29, the backward one (B <- (B >> 10) + entry) gathers F0(x[m]) + F1(x[m-1]) + F2(x[m-2])
// in bits 0..9; an output adds the two halves of every table and subtracts the lifts.
#include "dsp/ipfastconv.h"

#include <cstddef>

#include "dsp/dspbytes.h"
#include "dsp/dspcheck.h"

namespace {

// Sample depth: table size, field scale and the rule from the field sum to the output sample.
struct Depth8 {
    using Sample = uint8_t;
    static constexpr int kEntries = 256;
    // Full scale becomes 255 * 4 = 1020, so the product with a tap of 1 still fits a 10-bit field;
    // the other depths also land just below 1024 (4095 / 4 and 65535 / 64).
    static constexpr double kScale = 4.0;
    // The shift only drops the quarter bits, since the rounding half is already in the tables.
    // With taps 0.5 and 0.25 a lone 255 sums to 512 and gives 128; its neighbour sums to 257 and
    // gives 64.
    static Sample Out(int s) { return s >= 1024 ? 255 : s < 0 ? 0 : (Sample)(s >> 2); }
};
struct Depth12 {
    using Sample = uint16_t;
    static constexpr int kEntries = 4096;
    static constexpr double kScale = 0.25;
    static Sample Out(int s) {
        // One field unit is four sample steps, so a sum of 1024 gives 4096 and is clamped.
        const int v = 4 * s;
        return v >= 4096 ? 4095 : v < 0 ? 0 : (Sample)v;
    }
};
struct Depth16 {
    using Sample = uint16_t;
    static constexpr int kEntries = 65536;
    static constexpr double kScale = 1.0 / 64.0;
    static Sample Out(int s) {
        const int v = 64 * s;
        return v >= 65536 ? 65535 : v < 0 ? 0 : (Sample)v;
    }
};

// Table t holds taps 3t to 3t + 2, the lowest in bits 0..9. Taps at or past count become zero, so
// k is not read beyond its end.
template <class D>
int BuildTables(const float* k, int count, int* const* tables, int T) {
    double lifts = 0.0;
    for (int t = 0; t < T; t++) {
        // Each output adds the centre field twice, so this bias of 1 contributes 2 units: the half
        // level that makes the shift in Depth8::Out round to nearest.
        double c[3], lift[3], bias[3] = {0.0, t == 0 ? 1.0 : 0.0, 0.0};
        for (int j = 0; j < 3; j++) {
            const int index = 3 * t + j;
            c[j] = index < count ? (double)k[index] : 0.0;
            if (index == 0) c[j] *= 0.5; // the centre tap is used once per direction
            // A negative field would borrow from the one above it. The scaled sample stays below
            // 1024, so a lift of 1024 times the tap's magnitude keeps the field at zero or more.
            lift[j] = c[j] < 0.0 ? -1024.0 * c[j] : 0.0;
            lifts += lift[j];
        }
        for (int v = 0; v < D::kEntries; v++) {
            uint32_t entry = 0;
            for (int j = 0; j < 3; j++) {
                // The truncating cast rounds to nearest because the lifted value is not negative.
                // For a tap of -0.1 at 8 bits, v = 0 stores 102 and v = 255 stores 0 (-102 + 102.4
                // + 0.5).
                const int field = (int)(v * c[j] * D::kScale + lift[j] + bias[j] + 0.5);
                entry += (uint32_t)field << (10 * j);
            }
            tables[t][v] = (int)entry;
        }
    }
    // Every output takes each field once per direction, so the total lift is the same constant for
    // all samples: a single tap of -0.1 gives 2 * 102.4, rounded to 205.
    return (int)(2.0 * lifts + 0.5);
}

template <class D, int T>
void Convolve(const typename D::Sample* src, const typename D::Sample* left,
              const typename D::Sample* right, int srcStep, int leftStep, int rightStep,
              const int* const* tables, int offset, typename D::Sample* dst, int dstStep, int n) {
    using S = typename D::Sample;
    // The reach is the index of the last tap: 2, 5 or 8 samples to each side.
    constexpr int R = 3 * T - 1;
    constexpr unsigned kMask =
        D::kEntries - 1; // a sample beyond the depth never reads past a table
    // Both margins first: in place, a mirrored right margin reads samples the line overwrites.
    S lm[R], rm[R];
    for (int j = 0; j < R; j++) {
        lm[j] = DspRead(left, (std::ptrdiff_t)j * leftStep);
        rm[j] = DspRead(right, (std::ptrdiff_t)j * rightStep);
    }
    // Unsigned, because old samples leave A by wrapping past bit 31. B drops them at the bottom
    // instead, and stays non-negative while the field sums stay below 1024.
    uint32_t A[T] = {};
    int32_t B[T] = {};
    // Field sums of the outputs still open, by output index modulo 32 (at most 2R - 1 are).
    int32_t open[32] = {};
    // Starting at -R gives the farthest table its three samples by m = 2 - R, when its backward
    // sum for output 0 is due; ending at n - 1 + R completes output n - 1.
    for (int m = -R; m <= n - 1 + R; m++) {
        const S x = m < 0   ? lm[-m - 1]
                    : m < n ? DspRead(src, (std::ptrdiff_t)m * srcStep)
                            : rm[m - n];
        for (int t = 0; t < T; t++) {
            const int entry = tables[t][x & kMask];
            A[t] = A[t] * 1024u + (uint32_t)entry;
            B[t] = (B[t] >> 10) + entry;
            // A holds the samples to the right of output ia, B those to the left of output ib.
            // With three tables at m = 10, table 0 serves outputs 8 and 10, table 2 outputs 2 and
            // 16.
            const int ia = m - 3 * t - 2, ib = m + 3 * t;
            if (ia >= 0 && ia < n) open[ia & 31] += (int32_t)((A[t] >> 20) & 1023u);
            if (ib >= 0 && ib < n) open[ib & 31] += B[t] & 1023;
        }
        // The last table's forward sum is the final part of output m - R, so this must follow the
        // table loop. The line has been read up to m by now, so an in-place write cannot disturb a
        // later read.
        const int i = m - R;
        if (i >= 0) {
            DspWrite(dst, (std::ptrdiff_t)i * dstStep, D::Out(open[i & 31] - offset));
            // Output i + 32 accumulates in the same slot and must start from zero.
            open[i & 31] = 0;
        }
    }
}

template <class D, int T>
void Run(const typename D::Sample* src, const typename D::Sample* left,
         const typename D::Sample* right, int srcStep, int leftStep, int rightStep,
         const int* const* tables, int offset, typename D::Sample* dst, int dstStep, int n) {
    // This minimum also keeps mirrored margins that start one sample in from each end inside the
    // line: one table reads 2 samples beyond the end sample, and n is at least 3.
    DSP_REQUIRE(n >= 6 * T - 3);
    Convolve<D, T>(src, left, right, srcStep, leftStep, rightStep, tables, offset, dst, dstStep, n);
}

} // namespace

// The number of table pointers selects the form. The kernel call needs the same tables in the same
// order, with the offset returned here.
int ipConvLut8(const float* k, const int count, int* t0) {
    int* t[] = {t0};
    return BuildTables<Depth8>(k, count, t, 1);
}
int ipConvLut8(const float* k, const int count, int* t0, int* t1) {
    int* t[] = {t0, t1};
    return BuildTables<Depth8>(k, count, t, 2);
}
int ipConvLut8(const float* k, const int count, int* t0, int* t1, int* t2) {
    int* t[] = {t0, t1, t2};
    return BuildTables<Depth8>(k, count, t, 3);
}
int ipConvLut12(const float* k, const int count, int* t0) {
    int* t[] = {t0};
    return BuildTables<Depth12>(k, count, t, 1);
}
int ipConvLut12(const float* k, const int count, int* t0, int* t1) {
    int* t[] = {t0, t1};
    return BuildTables<Depth12>(k, count, t, 2);
}
int ipConvLut12(const float* k, const int count, int* t0, int* t1, int* t2) {
    int* t[] = {t0, t1, t2};
    return BuildTables<Depth12>(k, count, t, 3);
}
int ipConvLut16(const float* k, const int count, int* t0) {
    int* t[] = {t0};
    return BuildTables<Depth16>(k, count, t, 1);
}
int ipConvLut16(const float* k, const int count, int* t0, int* t1) {
    int* t[] = {t0, t1};
    return BuildTables<Depth16>(k, count, t, 2);
}
int ipConvLut16(const float* k, const int count, int* t0, int* t1, int* t2) {
    int* t[] = {t0, t1, t2};
    return BuildTables<Depth16>(k, count, t, 3);
}

// S must be the Sample type of D, since Run takes its pointers in that type.
#define ZINTH_FAST_CONV(name, D, S)                                                                \
    void name(const S* src, const S* left, const S* right, int srcStep, int leftStep,              \
              int rightStep, const int* t0, int offset, S* dst, int dstStep, int n) {              \
        const int* t[] = {t0};                                                                     \
        Run<D, 1>(src, left, right, srcStep, leftStep, rightStep, t, offset, dst, dstStep, n);     \
    }                                                                                              \
    void name(const S* src, const S* left, const S* right, int srcStep, int leftStep,              \
              int rightStep, const int* t0, const int* t1, int offset, S* dst, int dstStep,        \
              int n) {                                                                             \
        const int* t[] = {t0, t1};                                                                 \
        Run<D, 2>(src, left, right, srcStep, leftStep, rightStep, t, offset, dst, dstStep, n);     \
    }                                                                                              \
    void name(const S* src, const S* left, const S* right, int srcStep, int leftStep,              \
              int rightStep, const int* t0, const int* t1, const int* t2, int offset, S* dst,      \
              int dstStep, int n) {                                                                \
        const int* t[] = {t0, t1, t2};                                                             \
        Run<D, 3>(src, left, right, srcStep, leftStep, rightStep, t, offset, dst, dstStep, n);     \
    }

ZINTH_FAST_CONV(ipFastConv8, Depth8, uint8_t)
ZINTH_FAST_CONV(ipFastConv12, Depth12, uint16_t)
ZINTH_FAST_CONV(ipFastConv16, Depth16, uint16_t)

#undef ZINTH_FAST_CONV
