// RGB <-> UYVY 4:2:2 conversions through fixed-point tables (see ipuyvy.h).
#include "ip/ipuyvy.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

#include "frame/colordepth.h"
#include "ip/ipassert.h"
#include "ip/ipsplit.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

IpUyvyTables IP_UyvyTables;

namespace {
std::once_flag builtOnce;

// The vector rows give the tables' bytes without looking them up: each table is split into an
// integer slope, a constant and a remainder that a fixed-point line reproduces exactly,
//     table[v] = k * v + c + ((m * v + b) >> s)    for every v in 0 .. 255,
// found and checked when the tables are built. The sums of the scalar rows then come out of
// multiplies and shifts, the same bytes.
struct TableLine {
    int32_t k, c, m, b, s;
};

// The search each form's fit makes: for each shift s from first down to last, the slopes m
// outward from the remainder's mean slope, up to steps away and within [mLow, mHigh], and for
// each the offsets b within [bLow, bHigh] for which ((m * v + b) >> s) == r[v] for every v,
// [lo, hi]; accept(m, lo, hi, s) checks such a line in the arithmetic of its rows and keeps it
// (true: found; false: the next slope).
template <class Accept>
bool SearchLine(const int64_t* r, int first, int last, int64_t steps, int64_t mLow, int64_t mHigh,
                int64_t bLow, int64_t bHigh, Accept accept) {
    for (int s = first; s >= last; --s) {
        const int64_t one = int64_t(1) << s;
        const int64_t m0 = std::llround(double(r[255] - r[0]) / 255.0 * double(one));
        for (int64_t dm = 0; dm <= steps; ++dm) {
            for (int64_t m : {m0 + dm, m0 - dm}) {
                if (m < mLow || m > mHigh) continue;
                int64_t lo = INT64_MIN, hi = INT64_MAX;
                for (int v = 0; v < 256 && lo <= hi; v++) {
                    lo = std::max(lo, r[v] * one - m * v);
                    hi = std::min(hi, (r[v] + 1) * one - 1 - m * v);
                }
                lo = std::max(lo, bLow);
                hi = std::min(hi, bHigh);
                if (lo <= hi && accept(m, lo, hi, s)) return true;
            }
        }
    }
    return false;
}

// What a table leaves once a line's slope k and constant c are taken off.
void Remainder(const int32_t* t, int32_t k, int32_t c, int64_t* r) {
    for (int v = 0; v < 256; v++)
        r[v] = int64_t(t[v]) - int64_t(k) * v - c;
}

bool FitLine(const int32_t* t, TableLine& out) {
    const int32_t k = int32_t(std::floor(double(t[255] - t[0]) / 255.0));
    const int32_t c = t[0];
    int64_t r[256];
    Remainder(t, k, c, r);
    return SearchLine(r, 22, 12, 256, INT64_MIN, INT64_MAX, INT64_MIN, INT64_MAX,
                      [&](int64_t m, int64_t b, int64_t, int s) {
                          if (std::llabs(m) * 255 + std::llabs(b) >= (int64_t(1) << 31))
                              return false;
                          // Checked in the 32-bit arithmetic the vector rows use.
                          const TableLine l{k, c, int32_t(m), int32_t(b), s};
                          for (int v = 0; v < 256; v++)
                              if (l.k * v + l.c + ((l.m * v + l.b) >> l.s) != t[v]) return false;
                          out = l;
                          return true;
                      });
}

// The packing tables' remainders once more, as a pair of 16-bit factors for the vector unit's
// multiply-add: table[v] = k * v + c + ((m * v + b) >> s) with m and b signed 16-bit words, so
// that m * v + b is one multiply-add of the pair (v, 1) and the slopes k of a sum of tables
// are one more; found and checked like the lines above. Only the low 16 bits of a sum reach
// the packed byte (bits 8 to 15), so the sums may wrap.
struct PairLine {
    int32_t m, b, s;
};

bool FitPair(const int32_t* t, const TableLine& line, PairLine& out) {
    if (line.k < -32768 || line.k > 32767) return false;
    int64_t r[256];
    Remainder(t, line.k, line.c, r);
    return SearchLine(r, 15, 8, 512, -32768, 32767, -32768, 32767,
                      [&](int64_t m, int64_t b, int64_t, int s) {
                          const PairLine p{int32_t(m), int32_t(b), s};
                          for (int v = 0; v < 256; v++)
                              if (line.k * v + line.c + ((p.m * v + p.b) >> p.s) != t[v])
                                  return false;
                          out = p;
                          return true;
                      });
}

// The packing tables once more for 16-bit lanes, where a sum is kept only modulo 65536 (its
// bits 8 to 15 are the packed byte):
//     table[v] = k * v + c + (((v + q) * m) >> 16) - n    for every v in 0 .. 255,
// k * v the low half of a 16-bit multiply, the remainder the high half of an unsigned one, m
// and q unsigned 16-bit words and n folded into the sum's constant; found and checked like
// the lines above.
struct LaneLine {
    int32_t m, q, n;
};

bool FitLane(const int32_t* t, const TableLine& line, LaneLine& out) {
    int64_t r[256];
    Remainder(t, line.k, line.c, r);
    return SearchLine(
        r, 16, 16, 2048, 1, 65535, INT64_MIN, INT64_MAX,
        [&](int64_t m, int64_t lo, int64_t hi, int) {
            // One of the offsets is q * m less a multiple n of 65536.
            for (int64_t q = 0; q <= 65535 - 255; q++) {
                const int64_t x = q * m;
                const int64_t n = (x - lo) >= 0 ? (x - lo) / 65536 : -((lo - x + 65535) / 65536);
                if (x - n * 65536 > hi) continue;
                for (int v = 0; v < 256; v++) {
                    const uint32_t high = (uint32_t(v + q) * uint32_t(m)) >> 16;
                    if (uint16_t(line.k * v + line.c + int64_t(high) - n) != uint16_t(t[v]))
                        return false; // not the line's b after all: the next slope
                }
                out = {int32_t(m), int32_t(q), int32_t(n & 0xFFFF)};
                return true;
            }
            return false;
        });
}

// The lines of the fourteen tables, in the order of IpUyvyTables.
enum { kYR, kYG, kYB, kUR, kUG, kUB, kVR, kVG, kVB, kYToRgb, kRV, kGU, kGV, kBU, kTables };
TableLine Lines[kTables];
bool LinesFound = false;
PairLine Pairs[kVB + 1]; // the packing tables'
bool PairsFound = false;
LaneLine Lanes[kVB + 1]; // the packing tables' again, for 16-bit lanes
bool LanesFound = false;

// The unpacking on 16-bit lanes. A channel's sum x = yToRgb[y] + c(u, v) (c: rV, bU or
// gU + gV) spans about 18 bits, but with whole multiples of 256 taken out of each table,
//     x = (yToRgb[y] - 256 y) + (c(u, v) - 256 g) + 256 (y + g),
// g = v - 128 for red, 128 - v for green, 2 (u - 128) for blue, the first two terms fit a
// signed 16-bit word together; their sum S gives the channel's byte as
// (S >> 8) + y + g clamped to 0 .. 255, which is the scalar Clip of x. Each of the five
// tables left is a lane line (as for the packing, exact modulo 65536, and so exact as it fits
// a signed word): value[v] = k * v + ((v + q) * m >> 16) + c.
struct UnpackLane {
    int32_t k, m, q, c;
};
enum { kLuma, kRedV, kBlueU, kGreenU, kGreenV, kUnpackLanes };
UnpackLane UnpackLanes[kUnpackLanes];
bool UnpackLanesFound = false;
std::atomic<bool> VectorsWanted{true};
std::atomic<int> PackFormMost{4};
std::atomic<int> UnpackFormMost{2};

bool HasAvx2() {
#if defined(__x86_64__)
    static const bool has = __builtin_cpu_supports("avx2");
    return has;
#else
    return false;
#endif
}

bool VectorRows() {
    return LinesFound && HasAvx2() && VectorsWanted.load(std::memory_order_relaxed);
}

// A table as a lane line, its slope and constant taken as FitLine takes them.
bool FitUnpackLane(const int32_t* t, UnpackLane& out) {
    const TableLine line{int32_t(std::floor(double(t[255] - t[0]) / 255.0)), t[0], 0, 0, 0};
    LaneLine lane;
    if (!FitLane(t, line, lane)) return false;
    out = {line.k, lane.m, lane.q, line.c - lane.n};
    return true;
}

bool FitUnpackLanes(const IpUyvyTables& t) {
    int32_t rest[kUnpackLanes][256];
    for (int v = 0; v < 256; v++) {
        rest[kLuma][v] = t.yToRgb[v] - 256 * v;
        rest[kRedV][v] = t.rV[v] - 256 * (v - 128);
        rest[kBlueU][v] = t.bU[v] - 512 * (v - 128);
        rest[kGreenU][v] = t.gU[v];
        rest[kGreenV][v] = t.gV[v] + 256 * (v - 128);
    }
    int32_t low[kUnpackLanes], high[kUnpackLanes];
    for (int i = 0; i < kUnpackLanes; i++) {
        low[i] = *std::min_element(rest[i], rest[i] + 256);
        high[i] = *std::max_element(rest[i], rest[i] + 256);
        if (!FitUnpackLane(rest[i], UnpackLanes[i])) return false;
    }
    // Every channel's S within a signed word, for every y, u and v.
    const int32_t sumLow[3] = {low[kRedV], low[kBlueU], low[kGreenU] + low[kGreenV]};
    const int32_t sumHigh[3] = {high[kRedV], high[kBlueU], high[kGreenU] + high[kGreenV]};
    for (int ch = 0; ch < 3; ch++)
        if (low[kLuma] + sumLow[ch] < -32768 || high[kLuma] + sumHigh[ch] > 32767) return false;
    return true;
}

// The packing once more with the even and the odd pixels of sixteen pairs apart, 32 pixels a
// turn: each table's remainder is a lane line as above, but the three tables of one channel
// (its luminance and both colour differences) share one offset q, so that a sample and its q
// are one word for all three; the integer slopes go to the byte multiply-add (pmaddubsw), two
// samples a word: luminance's unsigned on samples less 128, the colour differences' signed on
// the samples themselves, checked here to stay clear of its saturation.
struct SplitChannel {
    int32_t q, m[3], n[3]; // m and n by sum: luminance, U, V
};
SplitChannel Splits[3];   // red, green, blue
int32_t SplitConstant[3]; // luminance, U and V of a pair (modulo 65536)
bool SplitsFound = false;

// Floor division towards minus infinity.
int64_t FloorDiv(int64_t a, int64_t b) {
    return a >= 0 ? a / b : -((-a + b - 1) / b);
}

// The 16-bit slopes m of a table's remainder with their offsets [lo, hi] (in 1/65536).
struct SlopeRange {
    int64_t m, lo, hi;
};

std::vector<SlopeRange> LaneSlopes(const int32_t* t, const TableLine& line) {
    int64_t r[256];
    Remainder(t, line.k, line.c, r);
    std::vector<SlopeRange> out;
    SearchLine(r, 16, 16, 2048, 1, 65535, INT64_MIN, INT64_MAX,
               [&](int64_t m, int64_t lo, int64_t hi, int) {
                   out.push_back({m, lo, hi});
                   return false; // every slope
               });
    return out;
}

// The lane line of slope m through offset q (the multiple n of 65536 that q * m carries),
// checked in the kernel's arithmetic: 16-bit words, the high half of an unsigned multiply.
bool LaneAt(const int32_t* t, const TableLine& line, const SlopeRange& r, int64_t q, int32_t& n) {
    const int64_t x = q * r.m, whole = FloorDiv(x - r.lo, 65536);
    if (x - whole * 65536 > r.hi) return false;
    for (int v = 0; v < 256; v++) {
        const uint32_t high = (uint32_t(v + q) * uint32_t(r.m)) >> 16;
        if (uint16_t(line.k * v + line.c + int64_t(high) - whole) != uint16_t(t[v])) return false;
    }
    n = int32_t(whole & 0xFFFF);
    return true;
}

// Whether the byte multiply-add of two slopes (a, b) stays within a signed word: on samples
// less 128 with unsigned slopes (centred), else on the samples with signed ones.
bool ByteSlopesFit(int32_t a, int32_t b, bool centred) {
    if (centred) return a >= 0 && b >= 0 && a <= 255 && b <= 255 && 128 * (a + b) <= 32768;
    if (a < -128 || a > 127 || b < -128 || b > 127) return false;
    const int32_t high = 255 * (std::max(a, 0) + std::max(b, 0));
    const int32_t low = 255 * (std::min(a, 0) + std::min(b, 0));
    return high <= 32767 && low >= -32768;
}

bool FitSplits(const int32_t* const* tables) {
    const TableLine* L = Lines;
    // Luminance's slopes in the pairs (R, G), (B, 0), (0, R) and (G, B), on samples less 128;
    // the colour differences' in (R, G), (B, R) and (G, B).
    for (int sum = kYR; sum <= kVR; sum += 3) {
        const int32_t r = L[sum].k, g = L[sum + 1].k, b = L[sum + 2].k;
        const bool fit = sum == kYR ? ByteSlopesFit(r, g, true) && ByteSlopesFit(b, 0, true) &&
                                          ByteSlopesFit(0, r, true) && ByteSlopesFit(g, b, true)
                                    : ByteSlopesFit(r, g, false) && ByteSlopesFit(b, r, false) &&
                                          ByteSlopesFit(g, b, false);
        if (!fit) return false;
    }
    int64_t constant[3] = {0, 0, 0};
    for (int ch = 0; ch < 3; ch++) {
        std::vector<SlopeRange> slopes[3];
        for (int sum = 0; sum < 3; sum++)
            slopes[sum] = LaneSlopes(tables[3 * sum + ch], L[3 * sum + ch]);
        // The offsets of red and green whole multiples of 256: the kernel sets their high
        // byte beside a sample in one blend.
        const int64_t step = ch < 2 ? 256 : 1;
        bool found = false;
        for (int64_t q = 0; q <= 65535 - 255 && !found; q += step) {
            SplitChannel c{int32_t(q), {}, {}};
            found = true;
            for (int sum = 0; sum < 3 && found; sum++) {
                const int i = 3 * sum + ch;
                found = false;
                for (const SlopeRange& r : slopes[sum])
                    if (LaneAt(tables[i], L[i], r, q, c.n[sum])) {
                        c.m[sum] = int32_t(r.m);
                        found = true;
                        break;
                    }
            }
            if (found) Splits[ch] = c;
        }
        if (!found) return false;
        for (int sum = 0; sum < 3; sum++) {
            const int i = 3 * sum + ch;
            // Luminance's multiply-add takes samples less 128: its 128 k comes back here.
            constant[sum] += L[i].c - Splits[ch].n[sum] + (sum == 0 ? 128 * L[i].k : 0);
        }
    }
    // A pair's colour differences hold two pixels' tables.
    for (int sum = 0; sum < 3; sum++)
        SplitConstant[sum] = int32_t(uint16_t(constant[sum] * (sum == 0 ? 1 : 2)));
    return true;
}

void BuildUyvyTables() {
    const double ky = 219.0 / 255.0, kc = 223.0 / 255.0, iy = 255.0 / 219.0, ic = 255.0 / 223.0;
    IpUyvyTables& t = IP_UyvyTables;
    auto ri = [](double x) { return (int32_t)std::nearbyint(x); };
    for (int v = 0; v < 256; v++) {
        t.yR[v] = ri((v * 0.299 * ky + 16) * 256) + 128;
        t.yG[v] = ri(v * 0.587 * ky * 256);
        t.yB[v] = ri(v * 0.114 * ky * 256);
        t.uR[v] = ri((v * -0.1686 * kc + 128) * 256 * 0.5) + 64;
        t.uG[v] = ri(v * -0.3311 * kc * 256 * 0.5);
        t.uB[v] = ri(v * 0.4997 * kc * 256 * 0.5);
        t.vR[v] = ri((v * 0.4998 * kc + 128) * 256 * 0.5) + 64;
        t.vG[v] = ri(v * -0.4185 * kc * 256 * 0.5);
        t.vB[v] = ri(v * -0.0813 * kc * 256 * 0.5);
        t.yToRgb[v] = ri((v - 16) * iy * 256) + 128;
        t.rV[v] = ri((v - 128) * 1.402581 * ic * 256);
        t.gU[v] = ri((v - 128) * -0.344369 * ic * 256);
        t.gV[v] = ri((v - 128) * -0.714407 * ic * 256);
        t.bU[v] = ri((v - 128) * 1.773043 * ic * 256);
    }
    const int32_t* tables[kTables] = {t.yR, t.yG, t.yB,     t.uR, t.uG, t.uB, t.vR,
                                      t.vG, t.vB, t.yToRgb, t.rV, t.gU, t.gV, t.bU};
    bool found = true;
    for (int i = 0; i < kTables; i++)
        found = FitLine(tables[i], Lines[i]) && found;
    LinesFound = found;
    bool pairs = found;
    for (int i = kYR; i <= kVB && pairs; i++)
        pairs = FitPair(tables[i], Lines[i], Pairs[i]);
    // The three constants of a sum ride in a multiply-add word too.
    for (int i = kYR; i <= kVB && pairs; i += 3) {
        const int32_t c = Lines[i].c + Lines[i + 1].c + Lines[i + 2].c;
        pairs = c >= -32768 && c <= 32767;
    }
    PairsFound = pairs;
    bool lanes = found;
    for (int i = kYR; i <= kVB && lanes; i++)
        lanes = FitLane(tables[i], Lines[i], Lanes[i]);
    LanesFound = lanes;
    SplitsFound = found && FitSplits(tables);
    UnpackLanesFound = FitUnpackLanes(t);
}

// The packing's vector form for a row: the widest found, within what IP_UYVY_PackForm allows.
int PackForm() {
    if (!VectorRows()) return 0;
    const int form = std::min(SplitsFound  ? 4
                              : LanesFound ? 3
                              : PairsFound ? 2
                                           : 1,
                              PackFormMost.load(std::memory_order_relaxed));
    return form == 2 && !PairsFound ? 1 : form;
}

// The unpacking's vector form, likewise: 2 the 16-bit lanes where start-up found them, else 1.
int UnpackForm() {
    if (!VectorRows()) return 0;
    return std::min(UnpackLanesFound ? 2 : 1, UnpackFormMost.load(std::memory_order_relaxed));
}

// Bytes per pixel of an RGB-side format at 8 bits: three or four channels.
int RgbPixelBytes(int fmt) {
    if (fmt >= 3 && fmt <= 5) return 3;
    if (fmt >= 6 && fmt <= 8) return 4;
    IP_ASSERT(0);
}

void CheckCommon(int width, int height) {
    IP_ASSERT(ClrGetBitPerChnl() == CLR_8_BITS);
    IP_ASSERT((width % 2) == 0);
    IP_ASSERT(width >= 0 && height >= 0);
}

inline uint8_t Clip(int32_t x) {
    return x <= 0 ? 0 : (x >= 65535 ? 255 : (uint8_t)(x >> 8));
}

template <int P>
void PackRow(const uint8_t* __restrict s, uint8_t* __restrict d, uint8_t* __restrict copy,
             int pairs) {
    const IpUyvyTables& t = IP_UyvyTables;
    for (int k = 0; k < pairs; k++, s += 2 * P, d += 4) {
        int r0 = s[0], g0 = s[1], b0 = s[2], r1 = s[P], g1 = s[P + 1], b1 = s[P + 2];
        d[0] = (uint8_t)((t.uR[r0] + t.uG[g0] + t.uB[b0] + t.uR[r1] + t.uG[g1] + t.uB[b1]) >> 8);
        d[1] = (uint8_t)((t.yR[r0] + t.yG[g0] + t.yB[b0]) >> 8);
        d[2] = (uint8_t)((t.vR[r0] + t.vG[g0] + t.vB[b0] + t.vR[r1] + t.vG[g1] + t.vB[b1]) >> 8);
        d[3] = (uint8_t)((t.yR[r1] + t.yG[g1] + t.yB[b1]) >> 8);
        if (copy) {
            copy[0] = (uint8_t)r0;
            copy[1] = (uint8_t)g0;
            copy[2] = (uint8_t)b0;
            copy[3] = 0;
            copy[4] = (uint8_t)r1;
            copy[5] = (uint8_t)g1;
            copy[6] = (uint8_t)b1;
            copy[7] = 0;
            copy += 8;
        }
    }
}

template <int P>
void UnpackRow(const uint8_t* __restrict s, uint8_t* __restrict d, uint8_t* __restrict copy,
               int pairs) {
    const IpUyvyTables& t = IP_UyvyTables;
    for (int k = 0; k < pairs; k++, s += 4, d += 2 * P) {
        int u = s[0], v = s[2];
        int32_t cr = t.rV[v], cg = t.gU[u] + t.gV[v], cb = t.bU[u];
        int32_t y0 = t.yToRgb[s[1]], y1 = t.yToRgb[s[3]];
        d[0] = Clip(y0 + cr);
        d[1] = Clip(y0 + cg);
        d[2] = Clip(y0 + cb);
        d[P] = Clip(y1 + cr);
        d[P + 1] = Clip(y1 + cg);
        d[P + 2] = Clip(y1 + cb);
        if (copy) {
            copy[0] = d[0];
            copy[1] = d[1];
            copy[2] = d[2];
            copy[3] = 0;
            copy[4] = d[P];
            copy[5] = d[P + 1];
            copy[6] = d[P + 2];
            copy[7] = 0;
            copy += 8;
        }
    }
}

#if defined(__x86_64__)
// One table's values for eight samples in 32-bit lanes (the constant left to the caller).
struct VecLine {
    __m256i k, m, b;
    __m128i s;
};

__attribute__((target("avx2"))) inline VecLine LineIn(const TableLine& l) {
    return {_mm256_set1_epi32(l.k), _mm256_set1_epi32(l.m), _mm256_set1_epi32(l.b),
            _mm_cvtsi32_si128(l.s)};
}

// k * v + ((m * v + b) >> s): k * v on the 16-bit multiplier (v and k both fit 16 bits, the
// upper halves of the lanes are zero).
__attribute__((target("avx2"))) inline __m256i LineOf(__m256i v, const VecLine& l) {
    const __m256i rest = _mm256_sra_epi32(_mm256_add_epi32(_mm256_mullo_epi32(v, l.m), l.b), l.s);
    return _mm256_add_epi32(_mm256_madd_epi16(v, l.k), rest);
}

// Packs RGB pairs, four a turn (eight pixels: 24 bytes in, 16 out); returns the pairs done.
__attribute__((target("avx2"))) int PackPairsAvx2(const uint8_t* s, uint8_t* d, int pairs) {
    const TableLine* L = Lines;
    const VecLine yR = LineIn(L[kYR]), yG = LineIn(L[kYG]), yB = LineIn(L[kYB]);
    const VecLine uR = LineIn(L[kUR]), uG = LineIn(L[kUG]), uB = LineIn(L[kUB]);
    const VecLine vR = LineIn(L[kVR]), vG = LineIn(L[kVG]), vB = LineIn(L[kVB]);
    const __m256i cY = _mm256_set1_epi32(L[kYR].c + L[kYG].c + L[kYB].c);
    const __m256i cU = _mm256_set1_epi32(L[kUR].c + L[kUG].c + L[kUB].c);
    const __m256i cV = _mm256_set1_epi32(L[kVR].c + L[kVG].c + L[kVB].c);
    // Pixels 0-3 from the first 16 bytes, 4-7 from the 16 that start at byte 8.
    const __m256i red =
        _mm256_setr_epi8(0, -1, -1, -1, 3, -1, -1, -1, 6, -1, -1, -1, 9, -1, -1, -1, 4, -1, -1, -1,
                         7, -1, -1, -1, 10, -1, -1, -1, 13, -1, -1, -1);
    const __m256i green =
        _mm256_setr_epi8(1, -1, -1, -1, 4, -1, -1, -1, 7, -1, -1, -1, 10, -1, -1, -1, 5, -1, -1, -1,
                         8, -1, -1, -1, 11, -1, -1, -1, 14, -1, -1, -1);
    const __m256i blue =
        _mm256_setr_epi8(2, -1, -1, -1, 5, -1, -1, -1, 8, -1, -1, -1, 11, -1, -1, -1, 6, -1, -1, -1,
                         9, -1, -1, -1, 12, -1, -1, -1, 15, -1, -1, -1);
    const __m256i byte = _mm256_set1_epi32(255);
    // Per lane: U01 U23 V01 V23 Y0 Y1 Y2 Y3 -> U01 Y0 V01 Y1 U23 Y2 V23 Y3.
    const __m256i order = _mm256_setr_epi8(0, 4, 2, 5, 1, 6, 3, 7, -1, -1, -1, -1, -1, -1, -1, -1,
                                           0, 4, 2, 5, 1, 6, 3, 7, -1, -1, -1, -1, -1, -1, -1, -1);
    int k = 0;
    for (; k + 4 <= pairs; k += 4, s += 24, d += 16) {
        const __m256i in = _mm256_inserti128_si256(
            _mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(s))),
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 8)), 1);
        const __m256i r = _mm256_shuffle_epi8(in, red);
        const __m256i g = _mm256_shuffle_epi8(in, green);
        const __m256i b = _mm256_shuffle_epi8(in, blue);
        const __m256i y = _mm256_add_epi32(_mm256_add_epi32(LineOf(r, yR), LineOf(g, yG)),
                                           _mm256_add_epi32(LineOf(b, yB), cY));
        const __m256i u = _mm256_add_epi32(_mm256_add_epi32(LineOf(r, uR), LineOf(g, uG)),
                                           _mm256_add_epi32(LineOf(b, uB), cU));
        const __m256i v = _mm256_add_epi32(_mm256_add_epi32(LineOf(r, vR), LineOf(g, vG)),
                                           _mm256_add_epi32(LineOf(b, vB), cV));
        // The pairs' colour differences: U01 U23 V01 V23 in each lane.
        const __m256i uv = _mm256_and_si256(_mm256_srai_epi32(_mm256_hadd_epi32(u, v), 8), byte);
        const __m256i ys = _mm256_and_si256(_mm256_srai_epi32(y, 8), byte);
        const __m256i words = _mm256_packus_epi32(uv, ys);
        const __m256i bytes = _mm256_shuffle_epi8(_mm256_packus_epi16(words, words), order);
        const __m256i both = _mm256_permute4x64_epi64(bytes, 0x08);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d), _mm256_castsi256_si128(both));
    }
    return k;
}

// The same packing on the multiply-add lines: the pair (v, 1) of each sample, and (r, g) and
// (b, 1) for the slopes and the constant of a sum, each a 32-bit lane of two 16-bit words;
// three sums of three tables without a 32-bit multiply.
struct PairSum {
    __m256i slopesRG, slopeBConstant, rest[3];
    __m128i shift[3];
};

__attribute__((target("avx2"))) inline __m256i Words(int32_t low, int32_t high) {
    return _mm256_set1_epi32(int32_t(uint32_t(uint16_t(low)) | uint32_t(high) << 16));
}

__attribute__((target("avx2"))) inline PairSum PairSumOf(int first) {
    const TableLine* L = Lines;
    PairSum m;
    m.slopesRG = Words(L[first].k, L[first + 1].k);
    m.slopeBConstant = Words(L[first + 2].k, L[first].c + L[first + 1].c + L[first + 2].c);
    for (int j = 0; j < 3; j++) {
        m.rest[j] = Words(Pairs[first + j].m, Pairs[first + j].b);
        m.shift[j] = _mm_cvtsi32_si128(Pairs[first + j].s);
    }
    return m;
}

// The sum of a row of three tables for eight pixels: r1, g1, b1 each sample with a 1 above it,
// rg red with green above it.
__attribute__((target("avx2"))) inline __m256i PairSumFor(const PairSum& m, __m256i rg, __m256i r1,
                                                          __m256i g1, __m256i b1) {
    const __m256i slopes = _mm256_add_epi32(_mm256_madd_epi16(rg, m.slopesRG),
                                            _mm256_madd_epi16(b1, m.slopeBConstant));
    const __m256i rr = _mm256_sra_epi32(_mm256_madd_epi16(r1, m.rest[0]), m.shift[0]);
    const __m256i gr = _mm256_sra_epi32(_mm256_madd_epi16(g1, m.rest[1]), m.shift[1]);
    const __m256i br = _mm256_sra_epi32(_mm256_madd_epi16(b1, m.rest[2]), m.shift[2]);
    return _mm256_add_epi32(_mm256_add_epi32(slopes, rr), _mm256_add_epi32(gr, br));
}

__attribute__((target("avx2"))) int PackPairsMaddAvx2(const uint8_t* s, uint8_t* d, int pairs) {
    const PairSum sy = PairSumOf(kYR), su = PairSumOf(kUR), sv = PairSumOf(kVR);
    const __m256i one = _mm256_set1_epi32(1 << 16);
    // Pixels 0-3 from the first 16 bytes, 4-7 from the 16 that start at byte 8.
    const __m256i red =
        _mm256_setr_epi8(0, -1, -1, -1, 3, -1, -1, -1, 6, -1, -1, -1, 9, -1, -1, -1, 4, -1, -1, -1,
                         7, -1, -1, -1, 10, -1, -1, -1, 13, -1, -1, -1);
    const __m256i green =
        _mm256_setr_epi8(1, -1, -1, -1, 4, -1, -1, -1, 7, -1, -1, -1, 10, -1, -1, -1, 5, -1, -1, -1,
                         8, -1, -1, -1, 11, -1, -1, -1, 14, -1, -1, -1);
    const __m256i blue =
        _mm256_setr_epi8(2, -1, -1, -1, 5, -1, -1, -1, 8, -1, -1, -1, 11, -1, -1, -1, 6, -1, -1, -1,
                         9, -1, -1, -1, 12, -1, -1, -1, 15, -1, -1, -1);
    const __m256i redGreen =
        _mm256_setr_epi8(0, -1, 1, -1, 3, -1, 4, -1, 6, -1, 7, -1, 9, -1, 10, -1, 4, -1, 5, -1, 7,
                         -1, 8, -1, 10, -1, 11, -1, 13, -1, 14, -1);
    const __m256i byte = _mm256_set1_epi32(255);
    // Per lane: U01 U23 V01 V23 Y0 Y1 Y2 Y3 -> U01 Y0 V01 Y1 U23 Y2 V23 Y3.
    const __m256i order = _mm256_setr_epi8(0, 4, 2, 5, 1, 6, 3, 7, -1, -1, -1, -1, -1, -1, -1, -1,
                                           0, 4, 2, 5, 1, 6, 3, 7, -1, -1, -1, -1, -1, -1, -1, -1);
    int k = 0;
    for (; k + 4 <= pairs; k += 4, s += 24, d += 16) {
        const __m256i in = _mm256_inserti128_si256(
            _mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(s))),
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 8)), 1);
        const __m256i r1 = _mm256_or_si256(_mm256_shuffle_epi8(in, red), one);
        const __m256i g1 = _mm256_or_si256(_mm256_shuffle_epi8(in, green), one);
        const __m256i b1 = _mm256_or_si256(_mm256_shuffle_epi8(in, blue), one);
        const __m256i rg = _mm256_shuffle_epi8(in, redGreen);
        const __m256i y = PairSumFor(sy, rg, r1, g1, b1);
        const __m256i u = PairSumFor(su, rg, r1, g1, b1);
        const __m256i v = PairSumFor(sv, rg, r1, g1, b1);
        // The pairs' colour differences: U01 U23 V01 V23 in each lane.
        const __m256i uv = _mm256_and_si256(_mm256_srai_epi32(_mm256_hadd_epi32(u, v), 8), byte);
        const __m256i ys = _mm256_and_si256(_mm256_srai_epi32(y, 8), byte);
        const __m256i packed = _mm256_packus_epi32(uv, ys);
        const __m256i bytes = _mm256_shuffle_epi8(_mm256_packus_epi16(packed, packed), order);
        const __m256i both = _mm256_permute4x64_epi64(bytes, 0x08);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d), _mm256_castsi256_si128(both));
    }
    return k;
}

// The same packing on 16-bit lanes, eight pairs a turn (sixteen pixels: 48 bytes in, 32 out):
// every sum modulo 65536, from the lane lines of its three tables.
struct LaneSum {
    __m256i k[3], m[3], q[3], c;
};

__attribute__((target("avx2"))) inline __m256i Word(int32_t w) {
    return _mm256_set1_epi16(int16_t(uint16_t(w)));
}

__attribute__((target("avx2"))) inline LaneSum LaneSumOf(int first) {
    LaneSum l;
    int32_t c = 0;
    for (int j = 0; j < 3; j++) {
        l.k[j] = Word(Lines[first + j].k);
        l.m[j] = Word(Lanes[first + j].m);
        l.q[j] = Word(Lanes[first + j].q);
        c += Lines[first + j].c - Lanes[first + j].n;
    }
    l.c = Word(c);
    return l;
}

__attribute__((target("avx2"))) inline __m256i LaneTerm(__m256i x, const LaneSum& l, int j) {
    return _mm256_add_epi16(_mm256_mullo_epi16(x, l.k[j]),
                            _mm256_mulhi_epu16(_mm256_add_epi16(x, l.q[j]), l.m[j]));
}

__attribute__((target("avx2"))) inline __m256i LaneSumFor(const LaneSum& l, __m256i r, __m256i g,
                                                          __m256i b) {
    return _mm256_add_epi16(_mm256_add_epi16(LaneTerm(r, l, 0), LaneTerm(g, l, 1)),
                            _mm256_add_epi16(LaneTerm(b, l, 2), l.c));
}

// A channel's eight samples of a 128-bit lane in 16-bit words, picked from two windows of the
// lane's 24 bytes: bytes 0-15 and bytes 8-23 (the second one when the first has not got it).
struct ChannelPick {
    int8_t first[32], second[32];
};

constexpr ChannelPick PickChannel(int channel) {
    ChannelPick p{};
    for (int i = 0; i < 32; i++)
        p.first[i] = p.second[i] = -1;
    for (int lane = 0; lane < 2; lane++)
        for (int j = 0; j < 8; j++) {
            const int at = 3 * j + channel, word = 16 * lane + 2 * j;
            if (at < 16)
                p.first[word] = int8_t(at);
            else
                p.second[word] = int8_t(at - 8);
        }
    return p;
}

constexpr ChannelPick kPickRed = PickChannel(0), kPickGreen = PickChannel(1),
                      kPickBlue = PickChannel(2);

__attribute__((target("avx2"))) inline __m256i Mask(const int8_t* m) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(m));
}

__attribute__((target("avx2"))) inline __m256i Pick(__m256i first, __m256i second,
                                                    const __m256i (&masks)[2]) {
    return _mm256_or_si256(_mm256_shuffle_epi8(first, masks[0]),
                           _mm256_shuffle_epi8(second, masks[1]));
}

__attribute__((target("avx2"))) inline __m256i TwoLanes(const uint8_t* low, const uint8_t* high) {
    return _mm256_inserti128_si256(
        _mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(low))),
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(high)), 1);
}

// The constants of the 16-bit packing, set up once a band of rows.
struct PackLanesSet {
    LaneSum y, u, v;
    __m256i red[2], green[2], blue[2], order;
};

__attribute__((target("avx2"))) inline PackLanesSet PackLanesSetOf() {
    PackLanesSet p;
    p.y = LaneSumOf(kYR), p.u = LaneSumOf(kUR), p.v = LaneSumOf(kVR);
    p.red[0] = Mask(kPickRed.first), p.red[1] = Mask(kPickRed.second);
    p.green[0] = Mask(kPickGreen.first), p.green[1] = Mask(kPickGreen.second);
    p.blue[0] = Mask(kPickBlue.first), p.blue[1] = Mask(kPickBlue.second);
    // Per lane: U01 U23 U45 U67 V01 V23 V45 V67 Y0 ... Y7 -> U01 Y0 V01 Y1 ... V67 Y7.
    p.order = _mm256_setr_epi8(0, 8, 4, 9, 1, 10, 5, 11, 2, 12, 6, 13, 3, 14, 7, 15, 0, 8, 4, 9, 1,
                               10, 5, 11, 2, 12, 6, 13, 3, 14, 7, 15);
    return p;
}

// Eight pairs: 48 bytes of RGB in, 32 of 4:2:2 out.
__attribute__((target("avx2"))) inline void PackLanesTurn(const PackLanesSet& p, const uint8_t* s,
                                                          uint8_t* d) {
    // Pixels 0-7 in the low lane, 8-15 in the high one.
    const __m256i first = TwoLanes(s, s + 24), second = TwoLanes(s + 8, s + 32);
    const __m256i r = Pick(first, second, p.red);
    const __m256i g = Pick(first, second, p.green);
    const __m256i b = Pick(first, second, p.blue);
    const __m256i y = LaneSumFor(p.y, r, g, b);
    const __m256i u = LaneSumFor(p.u, r, g, b);
    const __m256i v = LaneSumFor(p.v, r, g, b);
    // The pairs' colour differences, then every sum's bits 8 to 15.
    const __m256i uv = _mm256_srli_epi16(_mm256_hadd_epi16(u, v), 8);
    const __m256i bytes = _mm256_packus_epi16(uv, _mm256_srli_epi16(y, 8));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(d), _mm256_shuffle_epi8(bytes, p.order));
}

// Rows of at least eight pairs on the 16-bit lanes, eight pairs a turn (in and out bytes a
// pair); a row's last turn overlaps the one before it (the same bytes again) when the pairs are
// not a multiple of eight. The rows are the source's sstride and the destination's dstride
// bytes apart. The 4:2:2 side's rows run bottom row first, against memory order, which the
// processor's own prefetching does not follow: the next row of that side is fetched into the
// cache while a row is converted (a plain fetch for a destination too: as fast here as one for
// writing, and on every processor with AVX2).
template <class Set, void (*Turn)(const Set&, const uint8_t*, uint8_t*), int in, int out,
          bool aheadOfSource>
__attribute__((target("avx2"))) inline void LaneRows(const Set& set, const uint8_t* s, long sstride,
                                                     uint8_t* d, long dstride, int pairs,
                                                     long rows) {
    const int last = pairs - 8, ahead = aheadOfSource ? in : out;
    for (long i = 0; i < rows; i++, s += sstride, d += dstride) {
        const uint8_t* side = aheadOfSource ? s : d;
        const uint8_t* next = i + 1 < rows ? side + (aheadOfSource ? sstride : dstride) : side;
        for (int k = 0; k < last; k += 8) {
            // Every other turn: a cache line.
            if ((k & 8) == 0)
                _mm_prefetch(reinterpret_cast<const char*>(next + ahead * k), _MM_HINT_T0);
            Turn(set, s + in * k, d + out * k);
        }
        _mm_prefetch(reinterpret_cast<const char*>(next + ahead * last), _MM_HINT_T0);
        Turn(set, s + in * last, d + out * last);
    }
}

__attribute__((target("avx2"))) void PackRowsLanesAvx2(const uint8_t* s, long sstride, uint8_t* d,
                                                       long dstride, int pairs, long rows) {
    LaneRows<PackLanesSet, PackLanesTurn, 6, 4, false>(PackLanesSetOf(), s, sstride, d, dstride,
                                                       pairs, rows);
}

// The packing with the even and the odd pixels apart (see FitSplits), sixteen pairs a turn
// (96 bytes in, 64 out). A lane holds eight pairs, 48 bytes: 24 words, three to a pair, (r0 g0)
// (b0 r1) (g1 b1). Three windows of eight words each hold every third word at places that
// together fill a lane, so two word blends give the words of each kind: P (r0 g0), Q (b0 r1)
// and S (g1 b1) of the eight pairs, in an order a byte shuffle puts right.
struct SplitOrder {
    int blendB, blendC; // the places taken from the second and the third window
    int8_t order[32];   // pair j's word to place j, in both lanes
};

constexpr SplitOrder SplitOrderOf(int kind) {
    SplitOrder o{0, 0, {}};
    int pairAt[8] = {};
    for (int place = 0; place < 8; place++) {
        // The window whose word at this place is of the kind: 8 w + place = kind (mod 3).
        const int w = (2 * (kind - place) % 3 + 3) % 3;
        if (w == 1) o.blendB |= 1 << place;
        if (w == 2) o.blendC |= 1 << place;
        pairAt[place] = (8 * w + place) / 3;
    }
    for (int lane = 0; lane < 2; lane++)
        for (int j = 0; j < 8; j++)
            for (int place = 0; place < 8; place++)
                if (pairAt[place] == j) {
                    o.order[16 * lane + 2 * j] = int8_t(2 * place);
                    o.order[16 * lane + 2 * j + 1] = int8_t(2 * place + 1);
                }
    return o;
}

constexpr SplitOrder kSplitP = SplitOrderOf(0), kSplitQ = SplitOrderOf(1),
                     kSplitS = SplitOrderOf(2);

// Two bytes' slopes (a, b) in every word.
__attribute__((target("avx2"))) inline __m256i ByteSlopes(int32_t a, int32_t b) {
    return _mm256_set1_epi16(int16_t(uint16_t(uint8_t(a) | uint8_t(b) << 8)));
}

// The constants of the split packing, set up once a band of rows.
struct PackSplitSet {
    __m256i q[3], my[3], mu[3], mv[3];                        // by channel
    __m256i yRG, yB0, y0R, yGB, uRG, uBR, uGB, vRG, vBR, vGB; // byte slopes
    __m256i cY, cU, cV, orderP, orderQ, orderS, lowByte, centre;
};

__attribute__((target("avx2"))) inline PackSplitSet PackSplitSetOf() {
    const TableLine* L = Lines;
    PackSplitSet p;
    for (int ch = 0; ch < 3; ch++) {
        p.q[ch] = Word(Splits[ch].q);
        p.my[ch] = Word(Splits[ch].m[0]);
        p.mu[ch] = Word(Splits[ch].m[1]);
        p.mv[ch] = Word(Splits[ch].m[2]);
    }
    p.yRG = ByteSlopes(L[kYR].k, L[kYG].k), p.yB0 = ByteSlopes(L[kYB].k, 0);
    p.y0R = ByteSlopes(0, L[kYR].k), p.yGB = ByteSlopes(L[kYG].k, L[kYB].k);
    p.uRG = ByteSlopes(L[kUR].k, L[kUG].k), p.uBR = ByteSlopes(L[kUB].k, L[kUR].k);
    p.uGB = ByteSlopes(L[kUG].k, L[kUB].k);
    p.vRG = ByteSlopes(L[kVR].k, L[kVG].k), p.vBR = ByteSlopes(L[kVB].k, L[kVR].k);
    p.vGB = ByteSlopes(L[kVG].k, L[kVB].k);
    p.cY = Word(SplitConstant[0]), p.cU = Word(SplitConstant[1]), p.cV = Word(SplitConstant[2]);
    p.orderP = Mask(kSplitP.order), p.orderQ = Mask(kSplitQ.order), p.orderS = Mask(kSplitS.order);
    p.lowByte = _mm256_set1_epi16(0xFF);
    p.centre = _mm256_set1_epi8(int8_t(0x80));
    return p;
}

// The words of one kind from the three windows, in pair order.
template <int kind>
__attribute__((target("avx2"))) inline __m256i SplitWords(__m256i a, __m256i b, __m256i c,
                                                          __m256i order) {
    constexpr SplitOrder o = SplitOrderOf(kind);
    return _mm256_shuffle_epi8(_mm256_blend_epi16(_mm256_blend_epi16(a, b, o.blendB), c, o.blendC),
                               order);
}

// The high halves of the unsigned products of sixteen words, and sixteen sums of words.
__attribute__((target("avx2"))) inline __m256i HighHalf(__m256i x, __m256i m) {
    return _mm256_mulhi_epu16(x, m);
}
__attribute__((target("avx2"))) inline __m256i Sum(__m256i x, __m256i y) {
    return _mm256_add_epi16(x, y);
}

// Holds the four sums as they stand: without it the compiler regroups each sum's terms across
// the channels and keeps them all at once, more than the registers hold.
__attribute__((target("avx2"))) inline void Settle(__m256i& y0, __m256i& y1, __m256i& u,
                                                   __m256i& v) {
    __asm__("" : "+x"(y0), "+x"(y1), "+x"(u), "+x"(v));
}

// One channel's remainder lines added to the four sums, from its samples (with its offset) of
// the even and of the odd pixels.
__attribute__((target("avx2"))) inline void SplitLines(__m256i even, __m256i odd,
                                                       const PackSplitSet& p, int ch, __m256i& y0,
                                                       __m256i& y1, __m256i& u, __m256i& v) {
    y0 = Sum(y0, HighHalf(even, p.my[ch]));
    y1 = Sum(y1, HighHalf(odd, p.my[ch]));
    u = Sum(u, Sum(HighHalf(even, p.mu[ch]), HighHalf(odd, p.mu[ch])));
    v = Sum(v, Sum(HighHalf(even, p.mv[ch]), HighHalf(odd, p.mv[ch])));
    Settle(y0, y1, u, v);
}

// A turn of sixteen pairs, 96 bytes of RGB, as its words of the three kinds.
struct SplitIn {
    __m256i P, Q, S; // (r0 g0), (b0 r1), (g1 b1)
};

__attribute__((target("avx2"))) inline SplitIn SplitLoad(const PackSplitSet& p, const uint8_t* s) {
    // Pairs 0-7 in the low lane, 8-15 in the high one.
    const __m256i a = TwoLanes(s, s + 48), b = TwoLanes(s + 16, s + 64),
                  c = TwoLanes(s + 32, s + 80);
    return {SplitWords<0>(a, b, c, p.orderP), SplitWords<1>(a, b, c, p.orderQ),
            SplitWords<2>(a, b, c, p.orderS)};
}
// A turn's 64 bytes of 4:2:2 from its words.
__attribute__((target("avx2"))) inline void PackSplitSums(const PackSplitSet& p, SplitIn in,
                                                          uint8_t* d) {
    const __m256i P = in.P, Q = in.Q, S = in.S;
    // The integer slopes first, two samples a word (luminance's on the samples less 128).
    const __m256i Pc = _mm256_xor_si256(P, p.centre), Qc = _mm256_xor_si256(Q, p.centre),
                  Sc = _mm256_xor_si256(S, p.centre);
    __m256i y0 = Sum(Sum(_mm256_maddubs_epi16(p.yRG, Pc), _mm256_maddubs_epi16(p.yB0, Qc)), p.cY);
    __m256i y1 = Sum(Sum(_mm256_maddubs_epi16(p.y0R, Qc), _mm256_maddubs_epi16(p.yGB, Sc)), p.cY);
    // The colour differences: both pixels of a pair in one word.
    __m256i u = Sum(Sum(_mm256_maddubs_epi16(P, p.uRG), _mm256_maddubs_epi16(Q, p.uBR)),
                    Sum(_mm256_maddubs_epi16(S, p.uGB), p.cU));
    __m256i v = Sum(Sum(_mm256_maddubs_epi16(P, p.vRG), _mm256_maddubs_epi16(Q, p.vBR)),
                    Sum(_mm256_maddubs_epi16(S, p.vGB), p.cV));
    Settle(y0, y1, u, v);
    // Then the remainders, a channel at a time: its samples of the even and of the odd pixels,
    // each with its offset (a low byte of red or green beside its offset's high byte).
    const __m256i lowByte = p.lowByte;
    SplitLines(_mm256_blendv_epi8(p.q[0], P, lowByte), Sum(_mm256_srli_epi16(Q, 8), p.q[0]), p, 0,
               y0, y1, u, v);
    SplitLines(Sum(_mm256_srli_epi16(P, 8), p.q[1]), _mm256_blendv_epi8(p.q[1], S, lowByte), p, 1,
               y0, y1, u, v);
    SplitLines(Sum(_mm256_and_si256(Q, lowByte), p.q[2]), Sum(_mm256_srli_epi16(S, 8), p.q[2]), p,
               2, y0, y1, u, v);
    // Every sum's bits 8 to 15: (U Y0) and (V Y1) words, then the pairs' four bytes in order.
    const __m256i uy = _mm256_blendv_epi8(y0, _mm256_srli_epi16(u, 8), lowByte);
    const __m256i vy = _mm256_blendv_epi8(y1, _mm256_srli_epi16(v, 8), lowByte);
    const __m256i low = _mm256_unpacklo_epi16(uy, vy), hi = _mm256_unpackhi_epi16(uy, vy);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(d), _mm256_permute2x128_si256(low, hi, 0x20));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + 32),
                        _mm256_permute2x128_si256(low, hi, 0x31));
}

// Unpacks UYVY pairs into RGB, four a turn (16 bytes in, 24 out); returns the pairs done.
__attribute__((target("avx2"))) int UnpackPairsAvx2(const uint8_t* s, uint8_t* d, int pairs) {
    const TableLine* L = Lines;
    const VecLine yT = LineIn(L[kYToRgb]), rV = LineIn(L[kRV]), gU = LineIn(L[kGU]),
                  gV = LineIn(L[kGV]), bU = LineIn(L[kBU]);
    const __m256i cR = _mm256_set1_epi32(L[kYToRgb].c + L[kRV].c);
    const __m256i cG = _mm256_set1_epi32(L[kYToRgb].c + L[kGU].c + L[kGV].c);
    const __m256i cB = _mm256_set1_epi32(L[kYToRgb].c + L[kBU].c);
    // The same 16 bytes in both lanes: pixels 0-3 from the first, 4-7 from the second.
    const __m256i luma =
        _mm256_setr_epi8(1, -1, -1, -1, 3, -1, -1, -1, 5, -1, -1, -1, 7, -1, -1, -1, 9, -1, -1, -1,
                         11, -1, -1, -1, 13, -1, -1, -1, 15, -1, -1, -1);
    const __m256i blueDiff =
        _mm256_setr_epi8(0, -1, -1, -1, 0, -1, -1, -1, 4, -1, -1, -1, 4, -1, -1, -1, 8, -1, -1, -1,
                         8, -1, -1, -1, 12, -1, -1, -1, 12, -1, -1, -1);
    const __m256i redDiff =
        _mm256_setr_epi8(2, -1, -1, -1, 2, -1, -1, -1, 6, -1, -1, -1, 6, -1, -1, -1, 10, -1, -1, -1,
                         10, -1, -1, -1, 14, -1, -1, -1, 14, -1, -1, -1);
    // Per lane: R0-3 G0-3 B0-3 B0-3 -> R0 G0 B0 R1 G1 B1 ... B3, then four spare bytes.
    const __m256i order = _mm256_setr_epi8(0, 4, 8, 1, 5, 9, 2, 6, 10, 3, 7, 11, -1, -1, -1, -1, 0,
                                           4, 8, 1, 5, 9, 2, 6, 10, 3, 7, 11, -1, -1, -1, -1);
    int k = 0;
    for (; k + 4 <= pairs; k += 4, s += 16, d += 24) {
        const __m256i in =
            _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(s)));
        const __m256i y = LineOf(_mm256_shuffle_epi8(in, luma), yT);
        const __m256i u = _mm256_shuffle_epi8(in, blueDiff);
        const __m256i v = _mm256_shuffle_epi8(in, redDiff);
        const __m256i r = _mm256_add_epi32(_mm256_add_epi32(y, LineOf(v, rV)), cR);
        const __m256i g = _mm256_add_epi32(_mm256_add_epi32(y, LineOf(u, gU)),
                                           _mm256_add_epi32(LineOf(v, gV), cG));
        const __m256i b = _mm256_add_epi32(_mm256_add_epi32(y, LineOf(u, bU)), cB);
        // Clamped to 0 .. 65535 by the packs, then the high byte: the scalar Clip.
        const __m256i rg = _mm256_srli_epi16(_mm256_packus_epi32(r, g), 8);
        const __m256i bb = _mm256_srli_epi16(_mm256_packus_epi32(b, b), 8);
        const __m256i bytes = _mm256_shuffle_epi8(_mm256_packus_epi16(rg, bb), order);
        const __m128i lo = _mm256_castsi256_si128(bytes), hi = _mm256_extracti128_si256(bytes, 1);
        // Twelve bytes from each lane; the first store's spare bytes are written over.
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d), lo);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(d + 12), hi);
        const int32_t last = _mm_cvtsi128_si32(_mm_srli_si128(hi, 8));
        std::memcpy(d + 20, &last, 4);
    }
    return k;
}

// Byte masks for the 16-bit unpacking, the same in both 128-bit lanes: a lane holds four
// pairs (U Y0 V Y1) of the 4:2:2 row and gives eight RGB pixels.
struct LaneMask {
    int8_t b[32];
};

// Words 2j and 2j + 1 of a lane (pair j) from the lane's bytes 4j + a, 4j + b and 4j + c,
// 4j + d.
constexpr LaneMask PairWords(int a, int b, int c, int d) {
    LaneMask m{};
    for (int lane = 0; lane < 2; lane++)
        for (int j = 0; j < 4; j++) {
            int8_t* w = m.b + 16 * lane + 4 * j;
            w[0] = int8_t(4 * j + a), w[1] = int8_t(4 * j + b);
            w[2] = int8_t(4 * j + c), w[3] = int8_t(4 * j + d);
        }
    return m;
}

// Output bytes [from, from + 16) of a lane's 24 (eight RGB pixels) from the channels' bytes:
// red and green from R0-7 G0-7 (channels 0 and 1), blue from B0-7 (channel 2).
constexpr LaneMask RgbBytes(int from, bool blue) {
    LaneMask m{};
    for (int lane = 0; lane < 2; lane++)
        for (int i = 0; i < 16; i++) {
            const int at = from + i, pixel = at / 3, channel = at % 3;
            const bool mine = at < 24 && (channel == 2) == blue;
            m.b[16 * lane + i] = mine ? int8_t(channel == 1 ? 8 + pixel : pixel) : int8_t(-1);
        }
    return m;
}

constexpr LaneMask kDupV = PairWords(2, 3, 2, 3), kDupU = PairWords(0, 1, 0, 1),
                   kSwapUV = PairWords(2, 3, 0, 1), kLumaV = PairWords(1, 2, 3, 2),
                   kLumaU = PairWords(1, 0, 3, 0), kRgFirst = RgbBytes(0, false),
                   kBFirst = RgbBytes(0, true), kRgLast = RgbBytes(16, false),
                   kBLast = RgbBytes(16, true);

__attribute__((target("avx2"))) inline __m256i Mask(const LaneMask& m) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(m.b));
}

// A lane line's value for sixteen words: k * x + ((x + q) * m >> 16), the constant left out.
struct UnpackTerm {
    __m256i k, m, q;
};

__attribute__((target("avx2"))) inline __m256i TermOf(__m256i x, const UnpackTerm& t) {
    return _mm256_add_epi16(_mm256_mullo_epi16(x, t.k),
                            _mm256_mulhi_epu16(_mm256_add_epi16(x, t.q), t.m));
}

// Luminance's line in every word; for the chroma, U's line in the even words, V's in the odd.
__attribute__((target("avx2"))) inline UnpackTerm TermIn(const UnpackLane& even,
                                                         const UnpackLane& odd) {
    return {Words(even.k, odd.k), Words(even.m, odd.m), Words(even.q, odd.q)};
}

// The constants of the 16-bit unpacking, set up once a band of rows.
struct UnpackSet {
    UnpackTerm luma, redBlue, green;
    __m256i redBlueC, greenC, lowByte, bias, dupV, dupU, swapUV, lumaV, lumaU, rgFirst, bFirst,
        rgLast, bLast, ones, oneTwo, oneLess;
};

__attribute__((target("avx2"))) inline UnpackSet UnpackSetOf() {
    const UnpackLane* L = UnpackLanes;
    UnpackSet u;
    u.luma = TermIn(L[kLuma], L[kLuma]);
    u.redBlue = TermIn(L[kBlueU], L[kRedV]);
    u.green = TermIn(L[kGreenU], L[kGreenV]);
    // The constants of each channel's S + 32768: luminance's rides with the chroma.
    u.redBlueC = Words(L[kBlueU].c + L[kLuma].c + 32768, L[kRedV].c + L[kLuma].c + 32768);
    u.greenC = Words(L[kGreenU].c + L[kLuma].c + 32768, L[kGreenV].c);
    u.lowByte = _mm256_set1_epi16(0xFF);
    u.bias = _mm256_set1_epi8(int8_t(0x80));
    u.dupV = Mask(kDupV), u.dupU = Mask(kDupU), u.swapUV = Mask(kSwapUV);
    u.lumaV = Mask(kLumaV), u.lumaU = Mask(kLumaU);
    u.rgFirst = Mask(kRgFirst), u.bFirst = Mask(kBFirst);
    u.rgLast = Mask(kRgLast), u.bLast = Mask(kBLast);
    // The multipliers of y + g less 128 from the bytes (y, v) and (y, u): (y - 128) + (v - 128)
    // for red, y - v for green, (y - 128) + 2 (u - 128) for blue.
    u.ones = _mm256_set1_epi16(0x0101);
    u.oneTwo = _mm256_set1_epi16(0x0201);
    u.oneLess = _mm256_set1_epi16(int16_t(0xFF01));
    return u;
}

// Eight pairs: 32 bytes of 4:2:2 in, 48 of RGB out.
__attribute__((target("avx2"))) inline void UnpackTurn(const UnpackSet& u, const uint8_t* s,
                                                       uint8_t* d) {
    const __m256i in = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s));
    // Pixels 0-7 in the low lane, 8-15 in the high one.
    const __m256i y = _mm256_srli_epi16(in, 8);
    const __m256i uv = _mm256_and_si256(in, u.lowByte); // U and V of each pair, a word each
    const __m256i ly = TermOf(y, u.luma);
    const __m256i rb = _mm256_add_epi16(TermOf(uv, u.redBlue), u.redBlueC);
    const __m256i gg = _mm256_add_epi16(TermOf(uv, u.green), u.greenC);
    const __m256i sr = _mm256_add_epi16(ly, _mm256_shuffle_epi8(rb, u.dupV));
    const __m256i sb = _mm256_add_epi16(ly, _mm256_shuffle_epi8(rb, u.dupU));
    const __m256i sg =
        _mm256_add_epi16(_mm256_add_epi16(ly, gg), _mm256_shuffle_epi8(gg, u.swapUV));
    const __m256i centred = _mm256_xor_si256(in, u.bias);
    const __m256i yvc = _mm256_shuffle_epi8(centred, u.lumaV);
    const __m256i yuc = _mm256_shuffle_epi8(centred, u.lumaU);
    const __m256i yv = _mm256_xor_si256(yvc, u.bias);
    // S + 32768 unsigned: (S >> 8) + 128, which the offsets' - 128 takes back.
    const __m256i r = _mm256_add_epi16(_mm256_srli_epi16(sr, 8), _mm256_maddubs_epi16(u.ones, yvc));
    const __m256i g =
        _mm256_add_epi16(_mm256_srli_epi16(sg, 8), _mm256_maddubs_epi16(yv, u.oneLess));
    const __m256i b =
        _mm256_add_epi16(_mm256_srli_epi16(sb, 8), _mm256_maddubs_epi16(u.oneTwo, yuc));
    // Clamped to 0 .. 255 by the packs.
    const __m256i rg = _mm256_packus_epi16(r, g), bb = _mm256_packus_epi16(b, b);
    const __m256i first =
        _mm256_or_si256(_mm256_shuffle_epi8(rg, u.rgFirst), _mm256_shuffle_epi8(bb, u.bFirst));
    const __m256i last =
        _mm256_or_si256(_mm256_shuffle_epi8(rg, u.rgLast), _mm256_shuffle_epi8(bb, u.bLast));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d), _mm256_castsi256_si128(first));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(d + 16), _mm256_castsi256_si128(last));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d + 24), _mm256_extracti128_si256(first, 1));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(d + 40), _mm256_extracti128_si256(last, 1));
}

// Unpacks rows of at least eight UYVY pairs into RGB on 16-bit lanes (see LaneRows).
__attribute__((target("avx2"))) void UnpackRowsLanesAvx2(const uint8_t* s, long sstride, uint8_t* d,
                                                         long dstride, int pairs, long rows) {
    LaneRows<UnpackSet, UnpackTurn, 4, 6, true>(UnpackSetOf(), s, sstride, d, dstride, pairs, rows);
}

// Byte masks of the RGBA copy: four pixels of RGB with alpha 0, from bytes [low, low + 12) of
// the low lane and [high, high + 12) of the high one.
constexpr LaneMask RgbaBytes(int low, int high) {
    LaneMask m{};
    for (int lane = 0; lane < 2; lane++)
        for (int i = 0; i < 16; i++)
            m.b[16 * lane + i] =
                i % 4 == 3 ? int8_t(-1) : int8_t((lane ? high : low) + 3 * (i / 4) + i % 4);
    return m;
}

constexpr LaneMask kRgbaFirst = RgbaBytes(0, 0), kRgbaLast = RgbaBytes(0, 4);

// The source's 32 pixels of a turn as RGBA with alpha 0: eight pixels a store, from windows of
// 16 bytes that end inside the turn's 96.
__attribute__((target("avx2"))) inline void CopyRgbaTurn(const uint8_t* s, uint8_t* c,
                                                         __m256i first, __m256i last) {
    for (int g = 0; g < 3; g++)
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(c + 32 * g),
                            _mm256_shuffle_epi8(TwoLanes(s + 24 * g, s + 24 * g + 12), first));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(c + 96),
                        _mm256_shuffle_epi8(TwoLanes(s + 72, s + 80), last));
}

// Rows of at least sixteen pairs in the split form, the next turn's words sorted while a turn
// is summed; with a copy (copy rows cstride bytes apart), the RGBA copy of each turn's source in
// the same pass. A row's last turn overlaps the one before it when the pairs are not a multiple
// of sixteen. The 4:2:2 rows run bottom row first, against memory order, which the processor's
// prefetching does not follow: the destination's rows two ahead are fetched into the cache
// while a row is converted.
template <bool copy>
__attribute__((target("avx2"))) void PackRowsSplitAvx2(const uint8_t* s, long sstride, uint8_t* d,
                                                       long dstride, uint8_t* c, long cstride,
                                                       int pairs, long rows) {
    const PackSplitSet set = PackSplitSetOf();
    const __m256i first = Mask(kRgbaFirst), tail = Mask(kRgbaLast);
    const int last = pairs - 16;
    for (long i = 0; i < rows; i++, s += sstride, d += dstride, c += copy ? cstride : 0) {
        const uint8_t* next = i + 2 < rows ? d + 2 * dstride : d;
        SplitIn in = SplitLoad(set, s);
        for (int k = 0; k < last; k += 16) {
            _mm_prefetch(reinterpret_cast<const char*>(next + 4 * k), _MM_HINT_T0);
            const SplitIn now = in;
            in = SplitLoad(set, s + 6 * std::min(k + 16, last));
            PackSplitSums(set, now, d + 4 * k);
            if (copy) CopyRgbaTurn(s + 6 * k, c + 8 * k, first, tail);
        }
        _mm_prefetch(reinterpret_cast<const char*>(next + 4 * last), _MM_HINT_T0);
        PackSplitSums(set, in, d + 4 * last);
        if (copy) CopyRgbaTurn(s + 6 * last, c + 8 * last, first, tail);
    }
}
#endif

// Rows of packed RGB to 4:2:2, the source rows sstride bytes apart and the destination's
// dstride, with the RGBA copy (its rows cstride apart) where c is given: the vector forms where
// they run, the rest by tables.
void PackRgbRows(const uint8_t* s, long sstride, uint8_t* d, long dstride, uint8_t* c, long cstride,
                 int pairs, long rows) {
#if defined(__x86_64__)
    const int form = PackForm();
    if (form >= 4 && pairs >= 16) {
        if (c)
            PackRowsSplitAvx2<true>(s, sstride, d, dstride, c, cstride, pairs, rows);
        else
            PackRowsSplitAvx2<false>(s, sstride, d, dstride, nullptr, 0, pairs, rows);
        return;
    }
    // Rows of fewer than sixteen pairs take the eight-pair lanes (with a copy, the tables).
    if (form >= 3 && LanesFound && pairs >= 8 && !c) {
        PackRowsLanesAvx2(s, sstride, d, dstride, pairs, rows);
        return;
    }
#endif
    for (long i = 0; i < rows; i++, s += sstride, d += dstride) {
        int done = 0;
#if defined(__x86_64__)
        // Rows of fewer than eight pairs, or the earlier forms, eight pixels a turn.
        if (!c && form >= 2 && PairsFound)
            done = PackPairsMaddAvx2(s, d, pairs);
        else if (!c && form >= 1)
            done = PackPairsAvx2(s, d, pairs);
#endif
        PackRow<3>(s + 6 * done, d + 4 * done, c ? c + i * cstride : nullptr, pairs - done);
    }
}

// Rows of packed RGB without the copy, the source rows sstride bytes apart and the
// destination's dstride: the vector forms where they run, the rest by tables.
void UnpackRgbRows(const uint8_t* s, long sstride, uint8_t* d, long dstride, int pairs, long rows) {
#if defined(__x86_64__)
    const int form = UnpackForm();
    if (form >= 2 && pairs >= 8) {
        UnpackRowsLanesAvx2(s, sstride, d, dstride, pairs, rows);
        return;
    }
#else
    const int form = 0;
#endif
    for (long i = 0; i < rows; i++, s += sstride, d += dstride) {
        int done = 0;
#if defined(__x86_64__)
        // Rows of fewer than eight pairs by the 32-bit lines.
        if (form >= 1) done = UnpackPairsAvx2(s, d, pairs);
#endif
        UnpackRow<3>(s + 4 * done, d + 6 * done, nullptr, pairs - done);
    }
}

// Whether the byte ranges [a, a + an) and [b, b + bn) share a byte (an absent buffer shares
// none).
bool Overlap(const void* a, long an, const void* b, long bn) {
    if (!a || !b) return false;
    auto x = reinterpret_cast<uintptr_t>(a), y = reinterpret_cast<uintptr_t>(b);
    return x < y + uintptr_t(bn) && y < x + uintptr_t(an);
}

// Whether the source, the destination and the copy (absent: null) are three separate ranges.
bool Apart(const void* s, long sn, const void* d, long dn, const void* c, long cn) {
    return !Overlap(s, sn, d, dn) && !Overlap(s, sn, c, cn) && !Overlap(d, dn, c, cn);
}

// Rows [first, first + count) of a conversion run by row on the pool when no buffer overlaps
// another (every row then reads and writes bytes of its own); a conversion in place stays on
// the caller, in the row order that makes it work. A video task never waits for the pool: when
// another thread's job holds it, the caller converts alone.
template <class Rows>
void SplitRows(long height, bool apart, Rows rows) {
    if (apart)
        IpSplit(height, true, rows, 8, true);
    else
        rows(0L, height);
}

void Pack(const void* src, int srcFmt, void* copy, void* dst, int dstFmt, int width, int height,
          bool pool = true) {
    IP_ASSERT_TEXT(dstFmt == CLR_FMT_UYVY, "DstFmt==CLR_FMT_UYVY");
    CheckCommon(width, height);
    const int p = RgbPixelBytes(srcFmt);
    const uint8_t* s = static_cast<const uint8_t*>(src);
    uint8_t* d = static_cast<uint8_t*>(dst);
    uint8_t* c = static_cast<uint8_t*>(copy);
    const long srow = (long)width * p, drow = 2L * width, crow = 4L * width;
    // Vector rows read and write in an order of their own: separate buffers only.
    const bool apart = Apart(s, srow * height, d, drow * height, c, crow * height);
    SplitRows(height, pool && apart, [&](long first, long count) {
        if (p == 3 && apart) {
            PackRgbRows(s + first * srow, srow, d + (height - 1 - first) * drow, -drow,
                        c ? c + first * crow : nullptr, crow, width / 2, count);
            return;
        }
        for (long i = first; i < first + count; i++) {
            uint8_t* cr = c ? c + i * crow : nullptr;
            if (p == 3)
                PackRow<3>(s + i * srow, d + (height - 1 - i) * drow, cr, width / 2);
            else
                PackRow<4>(s + i * srow, d + (height - 1 - i) * drow, cr, width / 2);
        }
    });
}

void UnpackUyvy(const void* src, int srcFmt, void* dst, int dstFmt, void* copy, int width,
                int height, bool pool = true) {
    IP_ASSERT_TEXT(srcFmt == CLR_FMT_UYVY, "SrcFmt==CLR_FMT_UYVY");
    CheckCommon(width, height);
    const int p = RgbPixelBytes(dstFmt);
    const uint8_t* s = static_cast<const uint8_t*>(src);
    uint8_t* d = static_cast<uint8_t*>(dst);
    uint8_t* c = static_cast<uint8_t*>(copy);
    const long srow = 2L * width, drow = (long)width * p, crow = 4L * width;
    // Vector rows read and write in an order of their own: separate buffers only.
    const bool apart = Apart(s, srow * height, d, drow * height, c, crow * height);
    SplitRows(height, pool && apart, [&](long first, long count) {
        if (p == 3 && !c && apart) {
            UnpackRgbRows(s + (height - 1 - first) * srow, -srow, d + first * drow, drow, width / 2,
                          count);
            return;
        }
        for (long i = first; i < first + count; i++) {
            uint8_t* cr = c ? c + i * crow : nullptr;
            if (p == 3)
                UnpackRow<3>(s + (height - 1 - i) * srow, d + i * drow, cr, width / 2);
            else
                UnpackRow<4>(s + (height - 1 - i) * srow, d + i * drow, cr, width / 2);
        }
    });
}
} // namespace

void IP_UYVY_Conversion_Init() {
    std::call_once(builtOnce, BuildUyvyTables);
}

int IP_RGB_to_UYVY_Buffer(const void* src, int srcFmt, void* dst, int dstFmt, int width,
                          int height) {
    IP_UYVY_Conversion_Init();
    Pack(src, srcFmt, nullptr, dst, dstFmt, width, height);
    return 0;
}

int IP_RGB_to_UYVY_Buffer_A(const void* src, int srcFmt, void* copy, void* dst, int dstFmt,
                            int width, int height) {
    IP_UYVY_Conversion_Init();
    Pack(src, srcFmt, copy, dst, dstFmt, width, height);
    return 0;
}

int IP_UYVY_to_RGB_Buffer(const void* src, int srcFmt, void* dst, int dstFmt, int width,
                          int height) {
    IP_UYVY_Conversion_Init();
    UnpackUyvy(src, srcFmt, dst, dstFmt, nullptr, width, height);
    return 0;
}

int IP_UYVY_to_RGB_Buffer_A(const void* src, int srcFmt, void* dst, int dstFmt, void* copy,
                            int width, int height) {
    IP_UYVY_Conversion_Init();
    UnpackUyvy(src, srcFmt, dst, dstFmt, copy, width, height);
    return 0;
}

int IP_RGB_to_UYVY_BufferNoMp(const void* src, int srcFmt, void* dst, int dstFmt, int width,
                              int height) {
    IP_UYVY_Conversion_Init();
    Pack(src, srcFmt, nullptr, dst, dstFmt, width, height, false);
    return 0;
}

int IP_UYVY_to_RGB_BufferNoMp(const void* src, int srcFmt, void* dst, int dstFmt, int width,
                              int height) {
    IP_UYVY_Conversion_Init();
    UnpackUyvy(src, srcFmt, dst, dstFmt, nullptr, width, height, false);
    return 0;
}

int IP_UYVY_PackForm(int most) {
    IP_UYVY_Conversion_Init();
    PackFormMost.store(std::clamp(most, 0, 4), std::memory_order_relaxed);
    return PackForm();
}

int IP_UYVY_UnpackForm(int most) {
    IP_UYVY_Conversion_Init();
    UnpackFormMost.store(std::clamp(most, 0, 2), std::memory_order_relaxed);
    return UnpackForm();
}

bool IP_UYVY_UseVectors(bool on) {
    IP_UYVY_Conversion_Init();
    VectorsWanted.store(on, std::memory_order_relaxed);
    return VectorRows();
}
