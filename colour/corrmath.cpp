// The correction pipeline: parameter evaluation, table building and the pool kernels (the
// mathematics is written down in corrmath.h).
#include "colour/corrmath.h"
#include "colour/corrmathlookup.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

#include "channel/channel.h"
#include "frame/colordepth.h"
#include "ip/ipcolour.h"
#include "ip/ipframe.h"
#include "ip/ipinit.h"
#include "ip/ipsplit.h"

namespace {

// Turns a correction record at one frame into integer lookup tables and runs them over the frame's
// pixels. CorrEvaluate flattens the channels into numbers, CorrBuildTables makes the tables from
// them and finds the shortest form that gives the result: a copy, one table per channel, or the
// general chain. CorrTablesAt keeps the last build on the record and reuses the parts whose
// parameters stayed the same. CorrApply then picks a loop for that form and splits the pixels over
// the pool. Levels run from 0 to lmt; 16-bit samples carry a 12-bit level shifted left by 4, so
// tables must be applied at the depth they were built for.
constexpr int32_t kOne = 1 << 16;   // fixed-point 1 of weights and saturation
// At 8 bits even nine tables of 256 entries make only 2304 powers, so the pool is not used. At 12
// bits four tables with a power reach it: 4 x 4096 = 16384.
constexpr long kPoolPowers = 16384; // tonal table entries with a power worth a pool job

// The clip comes after the interpolation because a curved segment between two keys can pass beyond
// the values of both.
float Eval(Channel* c, float frame) {
    return ChClipValue(c, c->keys.empty() ? c->value : ChGetInterpolatedValue(c, frame));
}

// Halves go up for negative values as well: 2.5 gives 3 and -2.5 gives -2.
int RoundHalfUp(double x) {
    return (int)std::floor(x + 0.5);
}

int Clamp(int v, int lmt) {
    return v < 0 ? 0 : v > lmt ? lmt : v;
}

// Each value has to be neutral by itself. A gain of 200 for all with 50 for red multiplies to 1
// for red, yet the group still counts as changed.
bool NeutralGroup(const double p[4][4]) {
    for (int c = 0; c < 4; c++)
        if (p[0][c] != 100 || p[1][c] != 0 || p[2][c] != 100 || p[3][c] != 1) return false;
    return true;
}

// Whether the tonal transform of the channel (0 red .. 2 blue) takes a power (its gamma is not 1).
bool HasPower(const double p[4][4], int channel) {
    return p[CORR_GAMMA][0] * p[CORR_GAMMA][channel + 1] != 1;
}

// Equal edges, as with a softness of 0, make a hard step that is already 1 at the edge, and avoid
// the division by zero. Halfway between the edges t is 0.5 and the result 0.25 x 2 = 0.5.
double Smoothstep(double a, double b, double x) {
    if (b <= a) return x < a ? 0 : 1;
    const double t = std::clamp((x - a) / (b - a), 0.0, 1.0);
    return t * t * (3 - 2 * t);
}

bool IsIdentity(const std::vector<uint16_t>& t) {
    for (size_t i = 0; i < t.size(); i++)
        if (t[i] != i) return false;
    return true;
}

// The shift takes out the 12 fraction bits of the weighted sum. The result indexes the weight and
// sigma tables, so it has to stay within 0..lmt.
inline int Luma(int r, int g, int b) {
    return (IP_MonoRed[r] + IP_MonoGreen[g] + IP_MonoBlue[b]) >> 12;
}

// Corrects pixels first to first + count - 1. General and Composite are template flags, so a loop
// that needs neither carries no test for them. Without General the first table already holds the
// whole chain; with it the order is levels, tonal bands, saturation, curves. A pixel's samples are
// all read before its output is written, so src and dst may be the same buffer.
template <class T, int Shift, bool General, bool Composite>
void Kernel(const CorrTables& t, const T* s, const T* back, const T* matte, T* d, long first,
            long count) {
    const uint16_t* f[3] = {t.first[0].data(), t.first[1].data(), t.first[2].data()};
    const int r0 = t.plain.rewire[0], r1 = t.plain.rewire[1], r2 = t.plain.rewire[2];
    // Everything the loop reads of the tables in locals: a store through an 8-bit pointer could
    // alias them, and the compiler would load them again for every pixel.
    const uint16_t* band[3][3];
    const uint16_t* curve[3] = {t.curve[0].data(), t.curve[1].data(), t.curve[2].data()};
    for (int b = 0; b < 3; b++)
        for (int k = 0; k < 3; k++)
            band[b][k] = t.band[b][k].data();
    const int32_t* weightS = t.weightS.data();
    const int32_t* weightH = t.weightH.data();
    const int32_t* sigmas = t.sigma.data();
    const bool tonal = t.tonal, saturate = t.saturate, cropOn = t.plain.cropOn;
    const bool invert = t.plain.invertMatte;
    const int suppress = t.plain.suppress;
    const int lmt = t.lmt;
    // The fallback of 1 keeps the row and column division below defined when no frame width is
    // set.
    const int width = IP_FrameWidth > 0 ? IP_FrameWidth : 1;
    // The crop corners may be given in either order; sorting them here keeps the test per pixel
    // simple.
    const int x1 = std::min(t.plain.cropX1, t.plain.cropX2),
              x2 = std::max(t.plain.cropX1, t.plain.cropX2);
    const int y1 = std::min(t.plain.cropY1, t.plain.cropY2),
              y2 = std::max(t.plain.cropY1, t.plain.cropY2);
    for (long i = first; i < first + count; i++) {
        const T* p = s + 3 * i;
        T* q = d + 3 * i;
        const int src[3] = {p[0] >> Shift, p[1] >> Shift, p[2] >> Shift};
        int c[3] = {f[0][src[r0]], f[1][src[r1]], f[2][src[r2]]};
        if constexpr (General) {
            // The luma is taken after the levels and before the tonal bands. It selects both the
            // band weights and, further down, the sigma.
            const int l = Luma(c[0], c[1], c[2]);
            if (tonal) {
                // The midtones get the remainder, so the three weights add up to exactly 65536.
                // Where all bands agree on 100 the sum is 6553600 + 32768, which shifts back to
                // exactly 100.
                const int64_t ws = weightS[l], wh = weightH[l], wm = kOne - ws - wh;
                for (int k = 0; k < 3; k++)
                    c[k] = (int)((ws * band[0][k][c[k]] + wm * band[1][k][c[k]] +
                                  wh * band[2][k][c[k]] + kOne / 2) >>
                                 16);
            } else {
                // With all bands neutral only the middle table is filled, and it holds the master
                // transform alone.
                for (int k = 0; k < 3; k++)
                    c[k] = band[1][k][c[k]];
            }
            if (saturate) {
                int64_t sigma = sigmas[l];
                if (suppress)
                    sigma = (int64_t)std::floor(
                        (double)sigma * CorrSuppressFactor(suppress, c[0], c[1], c[2]) + 0.5);
                // The pivot is the luma of the toned pixel, not l, so the saturation turns around
                // the brightness the bands have produced.
                const int y = Luma(c[0], c[1], c[2]);
                // Each channel moves away from or towards the luma. With y = 100, a channel at 200
                // and a sigma of 2 the result is 300, which is clamped to 255 at 8 bits; a sigma
                // of 0 leaves y in every channel, a grey.
                for (int k = 0; k < 3; k++)
                    c[k] = Clamp(y + (int)((sigma * (c[k] - y) + kOne / 2) >> 16), lmt);
            }
            for (int k = 0; k < 3; k++)
                c[k] = curve[k][c[k]];
        }
        if constexpr (Composite) {
            // Without a background the uncorrected source pixel takes its place.
            const T* b = back ? back + 3 * i : p;
            bool inside = true;
            if (cropOn) {
                // Pixels are numbered along the rows: at a width of 1920, pixel 4000 is x = 160, y
                // = 2.
                const long x = i % width, y = i / width;
                inside = x >= x1 && x <= x2 && y >= y1 && y <= y2;
            }
            if (!inside) {
                // Outside the crop the background samples are copied as stored, without the shift
                // down and up that would clear the low 4 bits of a 16-bit sample.
                q[0] = b[0], q[1] = b[1], q[2] = b[2];
                continue;
            }
            if (matte) {
                int m = matte[3 * i + 2] >> Shift;
                if (invert) m = lmt - m;
                // A matte of lmt gives the corrected value and 0 the background. At 8 bits, m =
                // 128 between 200 and 100 gives (25600 + 12700 + 127) / 255 = 150.
                for (int k = 0; k < 3; k++)
                    c[k] = (m * c[k] + (lmt - m) * (b[k] >> Shift) + lmt / 2) / lmt;
            }
        }
        q[0] = (T)(c[0] << Shift);
        q[1] = (T)(c[1] << Shift);
        q[2] = (T)(c[2] << Shift);
    }
}

// The lookup pass of the common correction at 8 bits: one table per channel, each output
// channel read from its own source channel, no composite. The tables hold what is stored,
// indexed by what is read, so a sample is one load from 3 x 256 bytes that stay in the
// first-level cache (12 bits: corrmathlookup.h). Every channel is the same arithmetic as the
// kernel's, sample for sample.
struct ByteTables {
    uint8_t t[3][256];
};

void LookupBytes(const ByteTables& tables, const uint8_t* s, uint8_t* d, long pixels) {
    // A copy on the stack: the stores through byte pointers cannot alias it, so the compiler
    // keeps the table addresses in registers.
    ByteTables local = tables;
    const uint8_t *t0 = local.t[0], *t1 = local.t[1], *t2 = local.t[2];
    long i = 0;
    // Four pixels are gathered in v before any is stored, so the pass also works in place. Up to
    // three remaining pixels go through the loop below.
    for (; i + 4 <= pixels; i += 4, s += 12, d += 12) {
        uint8_t v[12];
        for (int k = 0; k < 12; k += 3) {
            v[k] = t0[s[k]];
            v[k + 1] = t1[s[k + 1]];
            v[k + 2] = t2[s[k + 2]];
        }
        std::memcpy(d, v, 12);
    }
    for (; i < pixels; i++, s += 3, d += 3) {
        d[0] = t0[s[0]];
        d[1] = t1[s[1]];
        d[2] = t2[s[2]];
    }
}

bool IdentityRewire(const CorrPlain& plain) {
    return plain.rewire[0] == 0 && plain.rewire[1] == 1 && plain.rewire[2] == 2;
}

// Chooses the cheapest loop that gives the same samples: the lookup pass, a plain copy, or one of
// the four kernels. A matte or a crop rules out the first two, since both need the background or
// the pixel's position.
template <class T, int Shift>
void ApplyDepth(const CorrTables& t, const void* src, const void* back, const void* matte,
                void* dst, bool fork) {
    const T* s = static_cast<const T*>(src);
    const T* b = static_cast<const T*>(back);
    const T* m = static_cast<const T*>(matte);
    T* d = static_cast<T*>(dst);
    const bool composite = matte || t.plain.cropOn;
    const long pixelBytes = 6 * (long)sizeof(T); // read and written
    // The stored tables read each channel from its own source, so any rewiring has to go through
    // the kernel.
    if (!t.identity && !t.general && !composite && IdentityRewire(t.plain)) {
        if constexpr (sizeof(T) == 1) {
            if (t.lmt == 255 && t.stored.size() == 3 * 256) {
                ByteTables tables;
                for (int c = 0; c < 3; c++)
                    for (int v = 0; v < 256; v++)
                        tables.t[c][v] = (uint8_t)t.stored[size_t(c * 256 + v)];
                IpSplitBytes(IP_FramePixelSize, pixelBytes, fork, [&](long first, long count) {
                    LookupBytes(tables, s + 3 * first, d + 3 * first, count);
                });
                return;
            }
        } else if (Shift == 4 && t.lmt == 4095 && t.stored.size() == kCorrLookupEntries) {
            const uint16_t* tables = t.stored.data();
            // Picked once before the split, so that every range runs the same form.
            const int form = CorrLookupBest();
            IpSplitBytes(IP_FramePixelSize, pixelBytes, fork, [&](long first, long count) {
                CorrLookupWords(tables, s + 3 * first, d + 3 * first, count, form);
            });
            return;
        }
    }
    IpSplitBytes(IP_FramePixelSize, pixelBytes, fork, [&](long first, long count) {
        if (t.identity && !composite) {
            // In place there is nothing to do, and memcpy may not be given overlapping buffers. A
            // real copy keeps the samples bit for bit.
            if (d != s) std::memcpy(d + 3 * first, s + 3 * first, (size_t)count * 3 * sizeof(T));
        } else if (t.general)
            composite ? Kernel<T, Shift, true, true>(t, s, b, m, d, first, count)
                      : Kernel<T, Shift, true, false>(t, s, b, m, d, first, count);
        else
            composite ? Kernel<T, Shift, false, true>(t, s, b, m, d, first, count)
                      : Kernel<T, Shift, false, false>(t, s, b, m, d, first, count);
    });
}

} // namespace

// The result does not stand alone: p->curve points at the record's live channels, so it is valid
// only as long as they are, and a later key edit shows through it.
void CorrEvaluate(CorrRecord* r, float frame, CorrParams* p) {
    for (int g = 0; g < 4; g++) {
        for (int k = 0; k < 4; k++)
            for (int c = 0; c < 4; c++)
                p->tone[g][k][c] = Eval(r->tone[g][k][c], frame);
        p->saturation[g] = Eval(r->saturation[g], frame);
    }
    for (int c = 0; c < 4; c++) {
        // The cast drops the fraction, so a keyed level of 12.7 becomes 12.
        for (int k = 0; k < 4; k++)
            p->hist[c][k] = (int)Eval(r->hist[c][k], frame);
        p->curve[c] = r->curve[c];
    }
    p->plain = r->plain;
    // Only the six sector bits count; stray higher bits would otherwise switch on the saturation
    // step for nothing.
    p->plain.suppress &= 63;
    // An index outside 0..2 falls back to the output's own channel, since the kernel uses it
    // unchecked on an array of three: {5, 1, 2} becomes {0, 1, 2}.
    for (int i = 0; i < 3; i++)
        if (p->plain.rewire[i] < 0 || p->plain.rewire[i] > 2) p->plain.rewire[i] = i;
}

// Applies gain, offset, contrast around 0.5, then gamma. With a total gain of 1.2 and contrast of
// 2, x = 0.5 becomes 0.6 and then 0.7; a gamma of 2 makes that about 0.837. The clamp has to
// precede the power, because a negative base with a fractional exponent gives NaN.
double CorrToneFunction(const double p[4][4], int channel, double x) {
    const int c = channel + 1;
    const double g = p[CORR_GAIN][0] * p[CORR_GAIN][c] / 1e4;
    const double o = (p[CORR_OFFSET][0] + p[CORR_OFFSET][c]) / 100;
    const double k = p[CORR_CONTRAST][0] * p[CORR_CONTRAST][c] / 1e4;
    const double gamma = p[CORR_GAMMA][0] * p[CORR_GAMMA][c];
    const double y = std::clamp((x * g + o - 0.5) * k + 0.5, 0.0, 1.0);
    return gamma == 1 ? y : std::pow(y, 1 / gamma);
}

// With the default range the shadows are full up to 0.25 and gone at 0.5, where the highlights
// begin, to be full at 0.75. The midtones have no output of their own: they are what remains of 1.
void CorrBandWeights(const CorrRange& range, double l, double* ws, double* wh) {
    const double e = range.e, h = range.h, s = range.s;
    double a = 1 - Smoothstep(e - s, e + s, l), b = Smoothstep(h - s, h + s, l);
    // Overlapping bands are scaled back to a sum of 1, otherwise the midtones' remainder would be
    // negative.
    if (a + b > 1) {
        const double sum = a + b;
        a /= sum;
        b /= sum;
    }
    *ws = a;
    *wh = b;
}

double CorrSuppressFactor(int mask, double r, double g, double b) {
    const double mx = std::max({r, g, b}), mn = std::min({r, g, b}), d = mx - mn;
    // A grey has no hue, and d would be a zero divisor.
    if (!mask || d <= 0) return 1;
    double hue; // 0..6: red 0, yellow 1, green 2, cyan 3, blue 4, magenta 5
    if (mx == r)
        hue = (g - b) / d;
    else if (mx == g)
        hue = 2 + (b - r) / d;
    else
        hue = 4 + (r - g) / d;
    // When red is the maximum and blue exceeds green the hue comes out negative: red and blue at
    // 200 with green at 0 give -1, which wraps to 5, magenta.
    if (hue < 0) hue += 6;
    double most = 0;
    for (int sector = 0; sector < 6; sector++) {
        if (!(mask & (1 << sector))) continue;
        double dist = std::fabs(hue - sector);
        // The hue is a circle of 6, so 5.5 lies 0.5 from red at 0 and not 5.5.
        dist = std::min(dist, 6 - dist);
        // The nearest selected sector decides, not a sum. Suppression is full on the sector and
        // falls to nothing one sector away: with red selected, a hue of 0.25 gives 0.75 and so a
        // factor of 0.25.
        most = std::max(most, 1 - dist);
    }
    return 1 - most;
}

// A missing channel or one without keys samples as the identity. The clamp matters beyond the
// range of colours: a channel curve's sample is used as an index into the master curve.
void CorrSampleCurves(const CorrParams& p, int lmt, std::vector<uint16_t> curve[4]) {
    const int res = lmt + 1;
    for (int c = 0; c < 4; c++) {
        curve[c].resize(res);
        Channel* ch = p.curve[c];
        for (int x = 0; x < res; x++)
            curve[c][x] =
                (uint16_t)(ch && !ch->keys.empty()
                               ? Clamp(RoundHalfUp(ChGetInterpolatedValue(ch, (float)x)), lmt)
                               : x);
    }
}

// The output must not be the tables passed in reuse, which are read while it is being filled.
// reuse.params has to describe reuse.tables, because equal parameters are taken as proof that the
// old entries still hold.
void CorrBuildTables(const CorrParams& p, int lmt, CorrTables* t, const CorrReuse& reuse) {
    IP_RGB_to_YUV_Init();
    const int res = lmt + 1;
    t->lmt = lmt;
    t->plain = p.plain;

    // The last build's parameters, when its tables are at this depth: the parts they share are
    // copied (a keyed gain changes only the tonal tables from frame to frame).
    const CorrParams* last =
        reuse.params && reuse.tables && reuse.tables->lmt == lmt ? reuse.params : nullptr;

    // P0, P1: negative and levels.
    std::vector<uint16_t>* levels = t->levels;
    if (last && !std::memcmp(last->hist, p.hist, sizeof p.hist) &&
        last->plain.negative == p.plain.negative) {
        for (int c = 0; c < 3; c++)
            levels[c] = reuse.tables->levels[c];
    } else {
        for (int c = 0; c < 3; c++) {
            levels[c].resize(res);
            for (int v = 0; v < res; v++)
                levels[c][v] = (uint16_t)(p.plain.negative ? lmt - v : v);
            // Each pass rewrites the table in place, so the order counts: the channel's own levels
            // act on the negative or plain value first, the master's on their result.
            for (int row : {c + 1, 0}) {
                const int* h = p.hist[row];
                CorrRenderComputeHistLut(levels[c].data(), Clamp(h[0], lmt), Clamp(h[1], lmt),
                                         Clamp(h[2], lmt), Clamp(h[3], lmt), lmt);
            }
        }
    }
    // P2: master and band transforms.
    const bool masterNeutral = NeutralGroup(p.tone[CORR_MASTER]);
    t->tonal = false;
    for (int g = CORR_SHADOWS; g <= CORR_HIGHLIGHTS; g++)
        if (!NeutralGroup(p.tone[g])) t->tonal = true;
    // The tonal tables are the costly part (a power per entry where a gamma is not 1) and change
    // with every frame of a keyed gain: they are listed here and filled together, each entry on
    // its own, so the split changes no value. Over the pool only when enough entries take a
    // power to repay its start: otherwise the caller fills them sooner than a busy pool gathers
    // (at 8 bits always).
    // A channel whose values (the master's and the group's) are those of an earlier channel of
    // the same group gets a copy of that channel's table: the same arithmetic on the same values,
    // so the same entries, at a third of the cost when the colour channels are alike.
    struct ToneJob {
        int group, c;
        std::vector<uint16_t>* out;
    };
    // Three bands by three channels at most. Jobs and copies hold pointers to the output vectors,
    // so these must stay where they are until fillTransforms has run.
    ToneJob jobs[9];
    int jobCount = 0;
    std::pair<std::vector<uint16_t>*, const std::vector<uint16_t>*> copies[9];
    int copyCount = 0;
    auto sameChannel = [&](int group, int a, int b) {
        for (int g : {(int)CORR_MASTER, group})
            for (int k = 0; k < 4; k++)
                if (p.tone[g][k][a + 1] != p.tone[g][k][b + 1]) return false;
        return true;
    };
    std::vector<uint16_t> master[3];
    auto transform = [&](int group, int c, std::vector<uint16_t>& out) {
        out.resize(res);
        for (int j = 0; j < jobCount; j++)
            if (jobs[j].group == group && sameChannel(group, jobs[j].c, c)) {
                copies[copyCount++] = {&out, jobs[j].out};
                return;
            }
        jobs[jobCount++] = ToneJob{group, c, &out};
    };
    auto fillTransforms = [&] {
        // All tables form one run of entries for the split: with 256 levels, entry 600 is level 88
        // of job 2.
        const long entries = (long)jobCount * res;
        long powers = 0;
        for (int j = 0; j < jobCount; j++)
            if (HasPower(p.tone[CORR_MASTER], jobs[j].c) ||
                (jobs[j].group != CORR_MASTER && HasPower(p.tone[jobs[j].group], jobs[j].c)))
                powers += res;
        IpSplit(entries, powers >= kPoolPowers, [&](long first, long count) {
            for (long i = first; i < first + count; i++) {
                const ToneJob& j = jobs[i / res];
                const int x = (int)(i % res);
                // Master and group are chained in floating point and rounded once at the end, so
                // no precision is lost between them.
                double y = (double)x / lmt;
                if (!masterNeutral) y = CorrToneFunction(p.tone[CORR_MASTER], j.c, y);
                if (j.group != CORR_MASTER) y = CorrToneFunction(p.tone[j.group], j.c, y);
                (*j.out)[x] = (uint16_t)Clamp(RoundHalfUp(y * lmt), lmt);
            }
        });
        // Copies wait until here because their source tables are only listed, not filled, when the
        // copy is noted.
        for (int i = 0; i < copyCount; i++)
            *copies[i].first = *copies[i].second;
    };
    // P3: saturation by luma.
    const double satM = p.saturation[CORR_MASTER] / 100;
    bool saturate = p.plain.monochrome || p.plain.suppress;
    // These are all the settings that weights and sigma depend on. The saturate flag is taken over
    // with them, since it may have been set by the loop that is now skipped.
    const bool sameWeights =
        last && !std::memcmp(&last->plain.range, &p.plain.range, sizeof p.plain.range) &&
        !std::memcmp(last->saturation, p.saturation, sizeof p.saturation) &&
        last->plain.monochrome == p.plain.monochrome && last->plain.suppress == p.plain.suppress;
    if (sameWeights) {
        t->weightS = reuse.tables->weightS;
        t->weightH = reuse.tables->weightH;
        t->sigma = reuse.tables->sigma;
        saturate = reuse.tables->saturate;
    } else {
        t->weightS.resize(res);
        t->weightH.resize(res);
        t->sigma.resize(res);
    }
    for (int l = 0; l < res && !sameWeights; l++) {
        double ws, wh;
        CorrBandWeights(p.plain.range, (double)l / lmt, &ws, &wh);
        // Rounding both shares up could exceed the whole: 32768.5 and 32767.5 would become 32769
        // and 32768. The limit makes the second 32767, which keeps the kernel's midtone weight
        // from going negative.
        const int32_t s = RoundHalfUp(ws * kOne), h = std::min(RoundHalfUp(wh * kOne), kOne - s);
        t->weightS[l] = s;
        t->weightH[l] = h;
        // Sigma is computed from the rounded weights, so it belongs to the same mix that the
        // kernel applies.
        const double fs = (double)s / kOne, fh = (double)h / kOne, fm = 1 - fs - fh;
        const double sigma = p.plain.monochrome ? 0
                                                : satM *
                                                      (fs * p.saturation[CORR_SHADOWS] +
                                                       fm * p.saturation[CORR_MIDTONES] +
                                                       fh * p.saturation[CORR_HIGHLIGHTS]) /
                                                      100;
        t->sigma[l] = RoundHalfUp(sigma * kOne);
        // One level with a sigma other than 1 is enough to need the step. With every saturation at
        // 100 all entries are exactly kOne and it stays off.
        if (t->sigma[l] != kOne) saturate = true;
    }
    t->saturate = saturate;
    // P4: curves, sampled at every level (or as the caller sampled them).
    std::vector<uint16_t> sampled[4];
    const std::vector<uint16_t>* curves = reuse.curves;
    if (!curves) {
        CorrSampleCurves(p, lmt, sampled);
        curves = sampled;
    }
    const std::vector<uint16_t>* curve = curves;
    t->general = t->tonal || t->saturate;
    t->identity = !t->general;
    for (int c = 0; c < 3; c++) {
        if (t->general) {
            // If every band is neutral the kernel reads only the middle table, so the other two
            // are not built.
            for (int b = 0; b < 3; b++)
                if (t->tonal || b == 1) transform(CORR_SHADOWS + b, c, t->band[b][c]);
        } else {
            transform(CORR_MASTER, c, master[c]);
        }
    }
    fillTransforms();
    for (int c = 0; c < 3; c++) {
        t->curve[c].resize(res);
        // The channel's own curve comes first and the master curve acts on its result.
        for (int x = 0; x < res; x++)
            t->curve[c][x] = curve[0][curve[c + 1][x]];
        if (t->general) {
            // The general chain cannot be folded into one table per channel, because its middle
            // steps depend on the luma of all three.
            t->first[c] = levels[c];
        } else {
            t->first[c].resize(res);
            for (int v = 0; v < res; v++)
                t->first[c][v] = t->curve[c][master[c][levels[c][v]]];
            // A rewiring moves samples between channels even when every table is the identity, so
            // it also rules out the plain copy.
            if (!IsIdentity(t->first[c]) || t->plain.rewire[c] != c) t->identity = false;
        }
    }
    t->stored.clear();
    if (!t->general && (lmt == 255 || lmt == 4095)) {
        const int shift = lmt == 4095 ? 4 : 0;
        // Entries are shifted to the form a sample is stored in, so the lookup needs no shift on
        // output: level 4095 is held as 65520.
        t->stored.assign(lmt == 4095 ? size_t(kCorrLookupEntries) : size_t(3 * res), 0);
        for (int c = 0; c < 3; c++)
            for (int v = 0; v < res; v++)
                t->stored[size_t(c * res + v)] = (uint16_t)(t->first[c][size_t(v)] << shift);
    }
}

namespace {

// Slopes and their flags are compared too, because they change the samples between keys even when
// the keys stay where they are.
bool SameKeyLists(const std::vector<ChannelKeyRecord>& a, const std::vector<ChannelKeyRecord>& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); i++)
        if (a[i].frame != b[i].frame || a[i].value != b[i].value ||
            a[i].rightSlope != b[i].rightSlope || a[i].leftSlope != b[i].leftSlope ||
            a[i].rightAutomatic != b[i].rightAutomatic ||
            a[i].leftAutomatic != b[i].leftAutomatic || a[i].broken != b[i].broken)
            return false;
    return true;
}

// Exact comparison: any change, however small, rebuilds. The arrays and CorrPlain hold no
// padding, so memcmp compares their values.
bool SameParams(const CorrCache& c, const CorrParams& p, int lmt) {
    // A new field in CorrPlain breaks this on purpose: whoever adds one has to make sure that the
    // memcmp still sees only values.
    static_assert(sizeof(CorrPlain) == 15 * 4, "CorrPlain has no padding");
    if (c.lmt != lmt || std::memcmp(c.params.tone, p.tone, sizeof p.tone) ||
        std::memcmp(c.params.saturation, p.saturation, sizeof p.saturation) ||
        std::memcmp(c.params.hist, p.hist, sizeof p.hist) ||
        std::memcmp(&c.params.plain, &p.plain, sizeof p.plain))
        return false;
    // The keys are compared with the cache's own copies. The curve pointers in both parameter sets
    // lead to the same live channels and would show no difference after an edit.
    for (int k = 0; k < 4; k++)
        if (c.curveInterpolation[k] != p.curve[k]->interpolation ||
            !SameKeyLists(c.curveKeys[k], p.curve[k]->keys))
            return false;
    return true;
}

} // namespace

// The returned tables belong to the record's cache. They hold until the next call that rebuilds
// them or until the record is disposed of, so calls for one record must not overlap with a use of
// its tables.
const CorrTables& CorrTablesAt(CorrRecord* record, float frame) {
    if (!record->cache) record->cache = new CorrCache;
    CorrCache& c = *record->cache;
    CorrParams p;
    CorrEvaluate(record, frame, &p);
    const int lmt = ClrGetLmt();
    if (!SameParams(c, p, lmt)) {
        // A keyed value changes the tables at every frame, the curves seldom: their samples
        // are kept while their keys, interpolation and the depth stay.
        bool sameCurves = c.lmt == lmt;
        for (int k = 0; k < 4 && sameCurves; k++)
            sameCurves = c.curveInterpolation[k] == p.curve[k]->interpolation &&
                         SameKeyLists(c.curveKeys[k], p.curve[k]->keys);
        if (!sameCurves) CorrSampleCurves(p, lmt, c.curveSamples);
        // Built beside the old tables, since the build copies unchanged parts from them. The
        // cached parameters are replaced only afterwards, for the same reason.
        CorrTables fresh;
        CorrBuildTables(p, lmt, &fresh, CorrReuse{&c.params, &c.tables, c.curveSamples});
        c.tables = std::move(fresh);
        c.params = p;
        c.lmt = lmt;
        for (int k = 0; k < 4; k++) {
            c.curveKeys[k] = p.curve[k]->keys;
            c.curveInterpolation[k] = p.curve[k]->interpolation;
        }
    }
    return c.tables;
}

void CorrApply(const CorrTables& t, const void* src, const void* back, const void* matte, void* dst,
               bool fork) {
    if (IpValueDepth() == 8)
        ApplyDepth<uint8_t, 0>(t, src, back, matte, dst, fork);
    else
        ApplyDepth<uint16_t, 4>(t, src, back, matte, dst, fork);
}

namespace {

// Writes four samples per pixel, the colour and then the matte. A missing front gives full white
// and a missing matte full coverage; full is 255 at 8 bits and 4095 << 4 = 65520 otherwise.
template <class T, int Shift>
void AddMatte(const void* front, int frontStep, T* d, const void* matte, int matteStep, int sel,
              int invert) {
    const T full = (T)(ClrGetLmt() << Shift);
    const T* f = static_cast<const T*>(front);
    const T* m = static_cast<const T*>(matte);
    IpSplit(IP_FramePixelSize, true, [&](long first, long count) {
        for (long i = first; i < first + count; i++) {
            T* q = d + 4 * i;
            if (f) {
                const T* p = f + frontStep * i;
                q[0] = p[0], q[1] = p[1], q[2] = p[2];
            } else {
                q[0] = q[1] = q[2] = full;
            }
            if (!m)
                q[3] = full;
            else
                q[3] = invert ? (T)(full - m[matteStep * i + sel]) : m[matteStep * i + sel];
        }
    });
}

} // namespace

void CorrRenderAddMatte(const void* front, int frontFormat, void* destination, const void* matte,
                        int matteFormat, int matteChannel, int invert) {
    if (!destination) return;
    const int frontStep = front ? IpCheckedChannels(frontFormat) : 3;
    const int matteStep = matte ? IpCheckedChannels(matteFormat) : 1;
    // A matte with one channel has only sample 0. Otherwise 1 and 2 select the first and second
    // sample, and any other number the third, the one the kernel also reads.
    const int sel = matteStep == 1 ? 0 : matteChannel == 1 ? 0 : matteChannel == 2 ? 1 : 2;
    if (IpValueDepth() == 8)
        AddMatte<uint8_t, 0>(front, frontStep, static_cast<uint8_t*>(destination), matte, matteStep,
                             sel, invert);
    else
        AddMatte<uint16_t, 4>(front, frontStep, static_cast<uint16_t*>(destination), matte,
                              matteStep, sel, invert);
}

// Maps the entries already in the table, so calls can be chained; the table needs limit + 1 of
// them. An input range of 50 to 200 onto 0 to 255 takes 125 to 127.5, rounded to 128. A minOut
// above maxOut reverses the slope. Returns 1 if any entry changed.
int CorrRenderComputeHistLut(uint16_t* table, int minIn, int maxIn, int minOut, int maxOut,
                             int limit) {
    if (!table || limit < 0) return 0;
    int changed = 0;
    for (int i = 0; i <= limit; i++) {
        const int v = table[i];
        int o;
        // An empty or reversed input range becomes a step at minIn, which also avoids a zero
        // divisor.
        if (maxIn <= minIn)
            o = v < minIn ? minOut : maxOut;
        else
            o = RoundHalfUp(minOut + (double)(std::clamp(v, minIn, maxIn) - minIn) *
                                         (maxOut - minOut) / (maxIn - minIn));
        o = Clamp(o, limit);
        if (o != v) {
            table[i] = (uint16_t)o;
            changed = 1;
        }
    }
    return changed;
}
