// Pattern matching by frequency-domain correlation with sub-pixel refinement. The search window
// goes in the real parts and the half-turned pattern in the imaginary parts of one complex RGB
// array, so one forward transform, the spectral match and one inverse transform give both the
// plain and the edge-weighted correlation of all three channels.
#include "tracker/stabmatch.h"

#include "channel/channel.h"
#include "dsp/dspmath.h"
#include "dsp/rgbfft.h"
#include "dsp/rgbfft2d.h"
#include "frame/colordepth.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// Depth 8 means one byte per channel; the callers here treat the other value as 16-bit samples, so
// a further depth would need changes in each `Bits() == 8` choice.
int Bits() {
    const int bits = ClrGetBitPerChnl();
    assert((bits == 8 || bits == 12) && "the tracker works at 8 and 12 bits only");
    return bits;
}

// Three channels of one byte at 8 bits, or of one 16-bit word at 12 bits. Patches and frames share
// this layout, so pixels can be copied as raw bytes.
int MatchPixelBytes() {
    return Bits() == 8 ? 3 : 6;
}

// Index i is spread over -0.5 ... 0.5, so the weights are symmetric about the middle: for n = 5, i
// = 0, 2 and 4 give -0.5, 0 and 0.5. A length of 1 would divide by zero and gets the full weight
// instead.
float Kaiser(int i, int n) {
    return n > 1 ? kaiser(static_cast<float>(i) / static_cast<float>(n - 1) - 0.5f, 4.0f) : 1.0f;
}

// The parabola through (-1, a), (0, b), (1, c): its vertex offset and the value there.
void Parabola(double gm, double g0, double gp, double* t, double* v) {
    // a is half the second difference and b the central slope. For (4, 1, 2), a = 2 and b = -1, so
    // the vertex lies at 0.25 with value 0.875.
    const double a = (gm + gp) / 2 - g0, b = (gp - gm) / 2;
    // With a = 0 the three points lie on a line and there is no vertex, so the centre stands.
    // Otherwise the offset is not limited to -1 ... 1; the caller has to deal with a distant
    // vertex.
    if (a != 0) {
        *t = -b / (2 * a);
        *v = g0 + a * *t * *t + b * *t;
    } else {
        *t = 0;
        *v = g0;
    }
}

} // namespace

// The window is moved rather than cut, and cx, cy follow the point to its new array position. With
// W = 64, fw = 640 and px = 10, x spans -21 ... 41; it becomes 0 ... 62 and cx goes from 32 to 11.
// FillWindow puts frame column 0 in array column 1, so pixel 10 does land on 11.
StabWindow stabClipWindow(int px, int py, int W, int H, int fw, int fh) {
    const int m = W / 2, o = H / 2;
    StabWindow w{px - m + 1, py - o + 1, px + m - 1, py + o - 1, m, o};
    // This side is handled first and caps x2 at fw - 1, so the right-hand case below cannot also
    // apply to the same window.
    if (w.x1 < 0) {
        w.x2 = lmin(w.x2 - w.x1, fw - 1);
        w.cx += w.x1;
        w.x1 = 0;
    }
    if (w.y1 < 0) {
        w.y2 = lmin(w.y2 - w.y1, fh - 1);
        w.cy += w.y1;
        w.y1 = 0;
    }
    // With W = 64, fw = 100 and px = 90, the window 59 ... 121 moves left by 22 to 37 ... 99, and
    // cx grows by the same 22 to 54. The else branch takes a window too wide to be moved and
    // starts it at column 0.
    if (w.x2 >= fw) {
        if (w.x1 + fw - w.x2 > 0) {
            w.cx += w.x2 - fw + 1;
            w.x1 += fw - w.x2 - 1;
        } else {
            w.cx += w.x1;
            w.x1 = 0;
        }
        w.x2 = fw - 1;
    }
    if (w.y2 >= fh) {
        if (w.y1 + fh - w.y2 > 0) {
            w.cy += w.y2 - fh + 1;
            w.y1 += fh - w.y2 - 1;
        } else {
            w.cy += w.y1;
            w.y1 = 0;
        }
        w.y2 = fh - 1;
    }
    return w;
}

// The patch must have room for (x2 - x1 + 1) * (y2 - y1 + 1) pixels at the current depth. The box
// may reach beyond the frame.
void stabCopyPatch(const void* frame, int fw, int fh, void* patch, int x1, int y1, int x2, int y2) {
    const int pb = MatchPixelBytes();
    auto* out = static_cast<uint8_t*>(patch);
    const auto* in = static_cast<const uint8_t*>(frame);
    // Stored from the bottom-right pixel back to the top-left one: the box turned half a turn.
    for (int y = y2; y >= y1; --y)
        for (int x = x2; x >= x1; --x, out += pb) {
            // Outside pixels are stored as black instead of being skipped, because the readers
            // index the patch by its full row length and would otherwise find later pixels
            // shifted.
            if (x < 0 || y < 0 || x >= fw || y >= fh)
                std::memset(out, 0, static_cast<size_t>(pb));
            else
                std::memcpy(out, in + (static_cast<long>(y) * fw + x) * pb,
                            static_cast<size_t>(pb));
        }
}

namespace {
// Gives mean and mean absolute deviation per channel, interleaved as mean, deviation. Values 10,
// 20, 30 give 20 and about 6.67, not the standard deviation of about 8.16. The box is not checked
// here: it must be non-empty and inside the frame, which the clipped windows of the correlation
// functions provide. Shift brings samples to the same 0 ... 255 scale that stabPixel uses.
template <typename T, int Shift>
void Statistics(float out[6], const T* frame, int stride, int x1, int y1, int x2, int y2) {
    // Both corners belong to the box, hence the + 1 in each direction.
    const float count = static_cast<float>((x2 - x1 + 1) * (y2 - y1 + 1));
    float sum[3] = {0, 0, 0};
    for (int y = y1; y <= y2; ++y) {
        const T* p = frame + (static_cast<long>(y) * stride + x1) * 3;
        for (int x = x1; x <= x2; ++x, p += 3)
            for (int c = 0; c < 3; ++c)
                sum[c] += static_cast<float>(p[c] >> Shift);
    }
    float mean[3], dev[3] = {0, 0, 0};
    for (int c = 0; c < 3; ++c)
        mean[c] = sum[c] / count;
    // A second pass over the same pixels is needed because the deviations are taken from the
    // finished mean.
    for (int y = y1; y <= y2; ++y) {
        const T* p = frame + (static_cast<long>(y) * stride + x1) * 3;
        for (int x = x1; x <= x2; ++x, p += 3)
            for (int c = 0; c < 3; ++c)
                dev[c] += std::fabs(static_cast<float>(p[c] >> Shift) - mean[c]);
    }
    for (int c = 0; c < 3; ++c) {
        out[2 * c] = mean[c];
        out[2 * c + 1] = dev[c] / count;
    }
}
} // namespace

// The stride is in pixels, not bytes; the template multiplies by three channels, and the typed
// pointer accounts for the sample size.
void stabPatchStatistics(float out[6], const void* frame, int stride, int x1, int y1, int x2,
                         int y2) {
    if (Bits() == 8)
        Statistics<uint8_t, 0>(out, static_cast<const uint8_t*>(frame), stride, x1, y1, x2, y2);
    else
        Statistics<uint16_t, 4>(out, static_cast<const uint16_t*>(frame), stride, x1, y1, x2, y2);
}

namespace {
// Pixels (srcX.., srcY..) of an image with rows of `stride` pixels, normalised by the statistics
// and windowed, into one part (real or imaginary) of the array rectangle (x1, y1)-(x2, y2); that
// part of every other sample becomes 0.
// The window's weights of a length, worked out once per thread: every step of a tracker fills
// windows of the same few lengths.
const std::vector<float>& KaiserTable(int n) {
    // Slot n holds the weights for length n and stays empty until that length is first asked for.
    // As each thread has its own table, filling it needs no lock.
    thread_local std::vector<std::vector<float>> kept;
    if (static_cast<size_t>(n) >= kept.size()) kept.resize(static_cast<size_t>(n) + 1);
    std::vector<float>& k = kept[static_cast<size_t>(n)];
    if (k.empty()) {
        k.resize(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i)
            k[static_cast<size_t>(i)] = Kaiser(i, n);
    }
    return k;
}

// Writing a single part leaves the other one alone, so the search and reference fills can run in
// either order. Together they overwrite the whole W x H array, and nothing has to be cleared
// beforehand.
void FillPart(const void* pixels, int stride, int srcX, int srcY, const float stats[6],
              rgbcomplex_t* array, int x1, int y1, int x2, int y2, int W, int H,
              float complex_t::*part) {
    const int c = x2 - x1 + 1, r = y2 - y1 + 1;
    const std::vector<float>& kx = KaiserTable(c);
    const std::vector<float>& ky = KaiserTable(r);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            rgbcomplex_t& s = array[static_cast<long>(y) * W + x];
            complex_t* ch[3] = {&s.r, &s.g, &s.b};
            // Samples outside the rectangle are zeroed explicitly, since the array still holds the
            // results of the previous correlation.
            if (x < x1 || x > x2 || y < y1 || y > y2) {
                for (complex_t* k : ch)
                    k->*part = 0;
                continue;
            }
            const int i = x - x1, j = y - y1;
            // Array sample (x1, y1) takes source pixel (srcX, srcY), and the rest follows at the
            // same offset.
            const long p = static_cast<long>(srcY + j) * stride + srcX + i;
            // The two-dimensional window is the product of a column and a row weight, so two short
            // tables are enough.
            const float w = kx[static_cast<size_t>(i)] * ky[static_cast<size_t>(j)];
            for (int k = 0; k < 3; ++k) {
                // A pixel of 140 with mean 100, deviation 20 and weight 0.5 becomes (140 - 100) *
                // 0.5 / 20 = 1. Removing the mean keeps plain brightness from dominating the
                // correlation.
                float v = (stabPixel(pixels, p, k) - stats[2 * k]) * w;
                // A flat channel has deviation 0; skipping the division keeps infinities and NaNs
                // out of the transform, where they would spread to the other samples.
                if (stats[2 * k + 1] != 0) v /= stats[2 * k + 1];
                ch[k]->*part = v;
            }
        }
}
} // namespace

// The search window goes into the real parts.
void stabFillSearch(const void* frame, int stride, const float stats[6], rgbcomplex_t* array,
                    int x1, int y1, int x2, int y2, int W, int H, int srcX, int srcY) {
    FillPart(frame, stride, srcX, srcY, stats, array, x1, y1, x2, y2, W, H, &complex_t::re);
}

// The stored pattern, in storage order, centred on (W/2, H/2) of the imaginary parts.
void stabFillReference(const void* patch, int hw, int hh, const float stats[6], rgbcomplex_t* array,
                       int W, int H) {
    // The pattern was turned when it was captured, so it is copied here in storage order without a
    // further flip.
    const int m = W / 2, o = H / 2;
    int x1 = m - hw, x2 = m + hw, y1 = o - hh, y2 = o + hh, sx = 0, sy = 0;
    // A pattern wider than the array is cropped evenly about its centre: W = 64 and hw = 40 give
    // sx = 8, so stored column 40, the middle, still lands on array column 32. When m equals hw,
    // x2 is W and the last column falls outside FillPart's loop.
    if (m < hw) {
        x1 = 0;
        x2 = W - 1;
        sx = hw - m;
    }
    if (o < hh) {
        y1 = 0;
        y2 = H - 1;
        sy = hh - o;
    }
    FillPart(patch, 2 * hw + 1, sx, sy, stats, array, x1, y1, x2, y2, W, H, &complex_t::im);
}

namespace {
// Window pixels go in at columns m - c/2 ... and rows o - r/2 ...
void FillWindow(const void* frame, int fw, const StabWindow& w, const float stats[6],
                rgbcomplex_t* array, int W, int H) {
    // A window of 63 pixels in an array of 64 starts at 32 - 31 = 1, which puts its middle pixel
    // on W / 2. stabCrossCorrelate undoes this same offset when it turns a peak back into frame
    // coordinates, so the two formulas must change together.
    const int c = w.x2 - w.x1 + 1, r = w.y2 - w.y1 + 1;
    const int ax = W / 2 - c / 2, ay = H / 2 - r / 2;
    stabFillSearch(frame, fw, stats, array, ax, ay, ax + c - 1, ay + r - 1, W, H, w.x1, w.y1);
}

// The inverse transform as the forward one of the conjugates, conjugated: the forward
// transform's vectorised passes serve both directions, and the half-swap that follows takes the
// second conjugation along.
void Conjugate(rgbcomplex_t* a, long n) {
    // The array is walked as a flat run of floats, re and im alternating, three pairs per sample.
    // This relies on rgbcomplex_t being three packed complex_t values without padding.
    float* f = &a->r.re;
    for (long i = 0; i < 3 * n; ++i)
        f[2 * i + 1] = -f[2 * i + 1];
}

// The result is still conjugated and not yet divided by W * H. Shift3Conjugate has to follow
// before a sample is read, and Six does the division.
void Inverse2d(rgbcomplex_t* a, int W, int H) {
    Conjugate(a, static_cast<long>(W) * H);
    rgbfft2d(a, 1, static_cast<unsigned>(W), static_cast<unsigned>(H));
}

// The half-swap of all three channels (the sizes are even) with the conjugation that ends the
// inverse transform: quadrants trade places, so zero displacement lands on (W/2, H/2).
void Shift3Conjugate(rgbcomplex_t* a, int W, int H) {
    // For a 64 x 64 array, sample (0, 0) moves to (32, 32), the position where stabClipWindow puts
    // the point of an unmoved window.
    const int m = W / 2, o = H / 2;
    auto swap = [](rgbcomplex_t* p, rgbcomplex_t* q, int n) {
        for (int i = 0; i < n; ++i) {
            const rgbcomplex_t t = p[i];
            p[i] = {{q[i].r.re, -q[i].r.im}, {q[i].g.re, -q[i].g.im}, {q[i].b.re, -q[i].b.im}};
            q[i] = {{t.r.re, -t.r.im}, {t.g.re, -t.g.im}, {t.b.re, -t.b.im}};
        }
    };
    // Half the rows suffice, because each swap writes both quadrants of a pair. Running over all H
    // rows would read past the array.
    for (int y = 0; y < o; ++y) {
        rgbcomplex_t* top = a + static_cast<long>(y) * W;
        rgbcomplex_t* bottom = a + static_cast<long>(y + o) * W;
        swap(top, bottom + m, m);
        swap(top + m, bottom, m);
    }
}

// Even slots take the real parts, the plain scores, and odd slots the imaginary parts, the
// edge-weighted ones. The score arrays of the tracker record use the same r, g, b order.
void Six(const rgbcomplex_t& s, float N, float out[6]) {
    out[0] = s.r.re / N;
    out[1] = s.r.im / N;
    out[2] = s.g.re / N;
    out[3] = s.g.im / N;
    out[4] = s.b.re / N;
    out[5] = s.b.im / N;
}
} // namespace

// The cross scores start out equal to the pattern's own scores, and stay so until
// stabCrossCorrelate finds a peak and replaces them.
void stabParameters(StabRecord* e, int t, const float scores[6], const float stats[6]) {
    StabTrackerRecord* r = stabTracker(e, t);
    if (!r) return;
    for (int i = 0; i < 6; ++i) {
        r->autoScore[i] = scores[i];
        r->crossScore[i] = scores[i];
        r->refStats[i] = stats[i];
    }
}

// Correlates the pattern with the frame it was cut from, which yields the scores of an ideal
// match. stabIsMatch measures later scores against them, and stabCrossCorrelate normalises the
// pattern with the statistics stored here, so this has to run after a capture and before a search.
// The contents of the array are lost.
void stabAutoCorrelate(StabRecord* e, int t, const void* frame, int capX, int capY, int fw, int fh,
                       const void* patch, int hw, int hh, rgbcomplex_t* a, int W, int H) {
    if (!frame || !patch || !a) return;
    const StabWindow w = stabClipWindow(capX, capY, W, H, fw, fh);
    float s[6];
    stabPatchStatistics(s, frame, fw, w.x1, w.y1, w.x2, w.y2);
    FillWindow(frame, fw, w, s, a, W, H);
    // Pattern and window share the statistics s here, because both come from the same frame.
    stabFillReference(patch, hw, hh, s, a, W, H);
    rgbfft2d(a, 1, static_cast<unsigned>(W), static_cast<unsigned>(H));
    rgbfftmatch2d(a, static_cast<unsigned>(W), static_cast<unsigned>(H));
    const float N = static_cast<float>(W) * static_cast<float>(H);
    float scores[6];
    // An unmoved window has its point at the array's centre, which is zero displacement, and the
    // inverse transform can be saved.
    if (w.cx == W / 2 && w.cy == H / 2) {
        // At zero displacement the inverse transform is the spectrum's sum.
        const complex_t* ch[3] = {&a->r, &a->g, &a->b};
        for (int k = 0; k < 3; ++k) {
            // The stride of 3 steps over the other two channels, which are interleaved with this
            // one.
            const complex_t sum = sumcv(ch[k], 3, W * H);
            scores[2 * k] = sum.re / N;
            scores[2 * k + 1] = sum.im / N;
        }
    } else {
        // The window was slid, so the true position is off centre and its score has to be read
        // from the complete correlation at (cx, cy).
        Inverse2d(a, W, H);
        Shift3Conjugate(a, W, H);
        Six(a[static_cast<long>(w.cy) * W + w.cx], N, scores);
    }
    stabParameters(e, t, scores, s);
}

// One channel of one enabled kind with a strict peak is enough. The sample must not lie on the
// array's border, since its eight neighbours are read unchecked. With both kinds switched off the
// answer is 0.
int stabIsLocalMaximum(StabRecord* e, const rgbcomplex_t* s, int W) {
    const rgbcomplex_t* n[8] = {s - W - 1, s - W,     s - W + 1, s - 1,
                                s + 1,     s + W - 1, s + W,     s + W + 1};
    auto strict = [&](auto get) {
        // Written as a negated comparison so that an equal neighbour, as on a plateau, and a NaN
        // both rule the peak out.
        for (const rgbcomplex_t* q : n)
            if (!(get(*s) > get(*q))) return false;
        return true;
    };
    if (e->matchLuminance) {
        if (strict([](const rgbcomplex_t& p) { return p.r.re; }) ||
            strict([](const rgbcomplex_t& p) { return p.g.re; }) ||
            strict([](const rgbcomplex_t& p) { return p.b.re; }))
            return 1;
    }
    if (e->matchEdges) {
        if (strict([](const rgbcomplex_t& p) { return p.r.im; }) ||
            strict([](const rgbcomplex_t& p) { return p.g.im; }) ||
            strict([](const rgbcomplex_t& p) { return p.b.im; }))
            return 1;
    }
    return 0;
}

// Returns a pointer into the array, or null when no sample is a strict peak; x and y are then left
// as they were. The result is in array coordinates, not frame coordinates.
rgbcomplex_t* stabCoarseMatch(StabRecord* e, int, rgbcomplex_t* a, const float*, float* x, float* y,
                              int W, int H) {
    rgbcomplex_t* best = nullptr;
    float bestScore = 0;
    // With neither kind enabled the edge sum is still formed, but the neighbour test rejects every
    // sample and the result is null.
    const bool both = e->matchLuminance && e->matchEdges, lum = e->matchLuminance != 0;
    // The outermost rows and columns are left out because they lack a full set of neighbours.
    for (int Y = 1; Y <= H - 2; ++Y)
        for (int X = 1; X <= W - 2; ++X) {
            rgbcomplex_t* s = a + static_cast<long>(Y) * W + X;
            float score;
            if (both)
                score = s->r.re * s->r.im + s->g.re * s->g.im + s->b.re * s->b.im;
            else if (lum)
                score = s->r.re + s->g.re + s->b.re;
            else
                score = s->r.im + s->g.im + s->b.im;
            // Only a sample that would win needs the neighbour test: ties keep the earlier one.
            if (best && !(score > bestScore)) continue;
            // The first peak is taken whatever its score, as best is still null, so a negative
            // maximum can be found too.
            if (!stabIsLocalMaximum(e, s, W)) continue;
            best = s;
            bestScore = score;
            *x = static_cast<float>(X);
            *y = static_cast<float>(Y);
        }
    return best;
}

// T is a fraction, and 1 or more accepts everything. Below that, each of the three channels has to
// pass in each enabled kind; a score too far above the pattern's own fails just like one too far
// below.
int stabIsMatch(StabRecord* e, int t, const float cross[6], const float*, float T) {
    StabTrackerRecord* r = stabTracker(e, t);
    if (!r) return 0;
    if (T >= 1) return 1;
    for (int k = 0; k < 3; ++k) {
        // A zero own score is replaced by 1 to avoid dividing by zero; the difference then counts
        // as an absolute one.
        const float A = r->autoScore[2 * k] != 0 ? r->autoScore[2 * k] : 1.0f;
        const float X = cross[2 * k];
        const float q = std::fabs(X / A);
        const float d = (A - X) / A;
        if (e->matchLuminance && std::fabs(d) > T) return 0;
        if (e->matchEdges) {
            // The edge score is first freed of the change the plain score shows. With plain scores
            // 200 and 170, q is 0.85; an edge score of 76.5 against 100 becomes 90, a difference
            // of 0.1 instead of 0.235.
            const float Xe = q != 0 ? cross[2 * k + 1] / q : cross[2 * k + 1];
            const float Ae = r->autoScore[2 * k + 1] != 0 ? r->autoScore[2 * k + 1] : 1.0f;
            if (std::fabs((Ae - Xe) / Ae) > T) return 0;
        }
    }
    return 1;
}

// Sums the squared relative differences, so smaller is better: an own score of 200 against 150
// adds 0.0625. Here cross holds sums not yet divided by W * H, unlike the crossScore values that
// Six has already scaled.
double stabMatchFactor(StabRecord* e, int t, const float*, const float cross[6], double limit,
                       int W, int H) {
    StabTrackerRecord* r = stabTracker(e, t);
    if (!r) return 0;
    const double N = static_cast<double>(W) * H;
    double sum = 0;
    for (int kind = 0; kind < 2; ++kind) {
        if ((kind == 0 && !e->matchLuminance) || (kind == 1 && !e->matchEdges)) continue;
        for (int k = 0; k < 3; ++k) {
            const double A = r->autoScore[2 * k + kind], X = cross[2 * k + kind] / N;
            const double d = A != 0 ? (A - X) / A : X;
            sum += d * d;
            // Stops once the limit is passed. The value returned is then a partial sum, good for
            // telling that this candidate is worse but not for comparing two such candidates.
            if (sum > limit) return sum;
        }
    }
    return sum;
}

namespace {
// The box x1 ... x2, y1 ... y2 must already be clipped to the frame. Pixels of the pattern outside
// it do not enter the sum.
template <typename T, int Shift>
double SumSquares(const T* frame, int fw, const T* patch, int pw, int hw, int hh, int x, int y,
                  int x1, int x2, int y1, int y2) {
    int64_t sum = 0; // exact: at most 255^2 per sample
    for (int fy = y1; fy <= y2; ++fy) {
        // The stored pattern is turned half a turn: frame offset (i, j) is stored at (-i, -j).
        const T* p = patch + (static_cast<long>(hh - (fy - y)) * pw + hw - (x1 - x)) * 3;
        const T* q = frame + (static_cast<long>(fy) * fw + x1) * 3;
        // The patch pointer runs backwards while the frame pointer runs forwards, which undoes the
        // half turn. With hw = 2, frame column x - 2 meets stored column 4 and x + 2 meets column
        // 0.
        for (int fx = x1; fx <= x2; ++fx, p -= 3, q += 3)
            for (int c = 0; c < 3; ++c) {
                const int d = static_cast<int>(q[c] >> Shift) - static_cast<int>(p[c] >> Shift);
                sum += d * d;
            }
    }
    return static_cast<double>(sum);
}
} // namespace

// On false the distance is not written, so callers must test the result before using it.
bool stabPatchDistance(const void* frame, int fw, int fh, const void* patch, int hw, int hh, int x,
                       int y, double* distance) {
    const int x1 = lmax(x - hw, 0), x2 = lmin(x + hw, fw - 1);
    const int y1 = lmax(y - hh, 0), y2 = lmin(y + hh, fh - 1);
    // This also guards the division by the overlap below.
    if (x1 > x2 || y1 > y2) return false;
    const int pw = 2 * hw + 1;
    const double sum = Bits() == 8
                           ? SumSquares<uint8_t, 0>(static_cast<const uint8_t*>(frame), fw,
                                                    static_cast<const uint8_t*>(patch), pw, hw, hh,
                                                    x, y, x1, x2, y1, y2)
                           : SumSquares<uint16_t, 4>(static_cast<const uint16_t*>(frame), fw,
                                                     static_cast<const uint16_t*>(patch), pw, hw,
                                                     hh, x, y, x1, x2, y1, y2);
    // Scaling to the full pattern area keeps positions near the frame's edge comparable: 25
    // pattern pixels with 10 overlapping and a sum of 400 give 1000. Without it, less overlap
    // would look like a better match.
    const double overlap = static_cast<double>(x2 - x1 + 1) * (y2 - y1 + 1);
    *distance = sum * (static_cast<double>(pw) * (2 * hh + 1)) / overlap;
    return true;
}

void stabRefinePosition(const void* frame, int fw, int fh, const void* patch, int hw, int hh,
                        float* x, float* y) {
    // The coarse peak arrives as a whole pixel, which becomes the centre of a 3 x 3 grid of
    // distances. If one of the nine positions lies wholly outside the frame, x and y keep their
    // coarse values.
    int x0 = static_cast<int>(*x), y0 = static_cast<int>(*y);
    double G[3][3]; // G[i + 1][j + 1] = D(x0 + j, y0 + i)
    for (int i = -1; i <= 1; ++i)
        for (int j = -1; j <= 1; ++j)
            if (!stabPatchDistance(frame, fw, fh, patch, hw, hh, x0 + j, y0 + i, &G[i + 1][j + 1]))
                return;
    // Squared differences are never negative: a pattern met exactly on the grid's centre is
    // there, whatever the parabolas through its uneven neighbours would say.
    if (G[1][1] == 0) {
        *x = static_cast<float>(x0);
        *y = static_cast<float>(y0);
        return;
    }
    // Centre and offset of the last fitted grid, kept apart from x0 and y0, which may already have
    // moved on.
    int kx = x0, ky = y0;
    double kdx = 0, kdy = 0;
    // Two passes at most: one fit, and one more after a move of a pixel.
    for (int pass = 0; pass < 2; ++pass) {
        double col[3], row[3], t, v;
        // Each column is reduced to the extreme value of its vertical parabola, and a parabola
        // through those three values gives dx. Rows are treated the same way for dy; the offsets t
        // of the inner fits are not needed.
        for (int j = 0; j < 3; ++j) {
            Parabola(G[0][j], G[1][j], G[2][j], &t, &v);
            col[j] = v;
        }
        double dx, dy;
        Parabola(col[0], col[1], col[2], &dx, &v);
        for (int i = 0; i < 3; ++i) {
            Parabola(G[i][0], G[i][1], G[i][2], &t, &v);
            row[i] = v;
        }
        Parabola(row[0], row[1], row[2], &dy, &v);
        // Recorded before a move is tried, so a failed move still leaves a usable result. At the
        // end an offset beyond half a pixel counts as a whole one: centre 50 gives 50.3 for an
        // offset of 0.3, but 51 for 0.8.
        kx = x0;
        ky = y0;
        kdx = dx;
        kdy = dy;
        if (std::fabs(dx) <= 0.5 && std::fabs(dy) <= 0.5) break;
        // However far away the vertex seems, the grid moves one pixel per axis, because the fit
        // says little about places beyond its samples.
        const int mx = dx > 0.5 ? 1 : dx < -0.5 ? -1 : 0;
        const int my = dy > 0.5 ? 1 : dy < -0.5 ? -1 : 0;
        double N[3][3];
        bool ok = true;
        for (int i = 0; i < 3 && ok; ++i)
            for (int j = 0; j < 3 && ok; ++j) {
                // Distances shared by the old and the new grid are reused. A sideways move needs
                // three new ones, a diagonal move five.
                const int si = i + my, sj = j + mx;
                if (si >= 0 && si < 3 && sj >= 0 && sj < 3)
                    N[i][j] = G[si][sj];
                else
                    ok = stabPatchDistance(frame, fw, fh, patch, hw, hh, x0 + mx + j - 1,
                                           y0 + my + i - 1, &N[i][j]);
            }
        // Part of the new grid lies outside the frame; the fit recorded above stands.
        if (!ok) break;
        x0 += mx;
        y0 += my;
        std::memcpy(G, N, sizeof G);
    }
    *x = static_cast<float>(kdx > 0.5 ? kx + 1 : kdx < -0.5 ? kx - 1 : kx + kdx);
    *y = static_cast<float>(kdy > 0.5 ? ky + 1 : kdy < -0.5 ? ky - 1 : ky + kdy);
}

// Returns 1 for a match within the tolerance and 0 otherwise. The pattern's own scores and
// statistics must have been set by stabAutoCorrelate for this patch and array size, or the
// tolerance test compares unrelated numbers.
int stabCrossCorrelate(StabRecord* e, int t, const void* frame, int px, int py, int fw, int fh,
                       const void* patch, int hw, int hh, rgbcomplex_t* a, int W, int H,
                       float stats[6], float* x, float* y, int frameNumber) {
    StabTrackerRecord* r = stabTracker(e, t);
    if (!r || !frame || !patch || !a) return 0;
    const StabWindow w = stabClipWindow(px, py, W, H, fw, fh);
    *x = static_cast<float>(w.cx);
    *y = static_cast<float>(w.cy);
    stabPatchStatistics(stats, frame, fw, w.x1, w.y1, w.x2, w.y2);
    FillWindow(frame, fw, w, stats, a, W, H);
    // The window uses this frame's statistics and the pattern those of its capture, so a change of
    // brightness or contrast between the two frames largely cancels out.
    stabFillReference(patch, hw, hh, r->refStats, a, W, H);
    rgbfft2d(a, 1, static_cast<unsigned>(W), static_cast<unsigned>(H));
    rgbfftmatch2d(a, static_cast<unsigned>(W), static_cast<unsigned>(H));
    Inverse2d(a, W, H);
    Shift3Conjugate(a, W, H);
    float X = 0, Y = 0;
    rgbcomplex_t* best = stabCoarseMatch(e, t, a, stats, &X, &Y, W, H);
    if (!best) return 0;
    // The scores are those of the whole-pixel peak; the refinement further down changes the
    // position but not these.
    Six(*best, static_cast<float>(W) * static_cast<float>(H), r->crossScore);
    // Array coordinates go back to frame coordinates by reversing FillWindow's offset: for x1 = 69
    // and c = 63, a peak at 32 gives 32 + 69 + 31 - 32 = 100.
    const int c = w.x2 - w.x1 + 1, rr = w.y2 - w.y1 + 1;
    *x = X + static_cast<float>(w.x1 + c / 2 - W / 2);
    *y = Y + static_cast<float>(w.y1 + rr / 2 - H / 2);
    stabRefinePosition(frame, fw, fh, patch, hw, hh, x, y);
    // The tolerance setting is a percentage, while stabIsMatch expects a fraction.
    if (stabIsMatch(e, t, r->crossScore, stats, e->tolerance / 100)) return 1;
    // The rejected position, scores and statistics are kept with the frame number; a later success
    // does not clear them here.
    r->failFrame = frameNumber;
    for (int i = 0; i < 6; ++i) {
        r->failCross[i] = r->crossScore[i];
        r->failStats[i] = stats[i];
    }
    r->failX = *x;
    r->failY = *y;
    return 0;
}

// trackedBuffer must already hold frame f. This stores the patch and its geometry but no scores,
// so stabAutoCorrelate has to follow.
int stabCaptureReference(StabRecord* e, int t, int f, float x, float y, int hw, int hh) {
    StabTrackerRecord* r = stabTracker(e, t);
    if (!r || !r->patch || !e->trackedBuffer) return 0;
    r->capFrame = f;
    r->capX = stabRound(x);
    r->capY = stabRound(y);
    r->capHalfWidth = hw;
    r->capHalfHeight = hh;
    // The patch is cut on whole pixels, and the part lost by rounding is kept, so that capX +
    // fracX gives the requested position again.
    r->fracX = x - static_cast<float>(r->capX);
    r->fracY = y - static_cast<float>(r->capY);
    stabCopyPatch(e->trackedBuffer, e->frameWidth, e->frameHeight, r->patch, r->capX - hw,
                  r->capY - hh, r->capX + hw, r->capY + hh);
    const int K = stabRefKeyFrame(e, t, f);
    const int u = stabRound(stabTrackWidth(e, t, K)), v = stabRound(stabTrackHeight(e, t, K));
    // The array is sized for the larger of search box and pattern, so that neither decides alone.
    r->fftWidth = static_cast<int>(std::max(ceil2(static_cast<unsigned>(2 * u + 1)),
                                            ceil2(static_cast<unsigned>(2 * hw + 1))));
    r->fftHeight = static_cast<int>(std::max(ceil2(static_cast<unsigned>(2 * v + 1)),
                                             ceil2(static_cast<unsigned>(2 * hh + 1))));
    return 1;
}

// Tells whether the stored pattern can still serve for frame f: same frame, same rounded position,
// same half sizes and same array size. A shift that stays within the rounded pixel does not force
// a new capture.
int stabReferenceOk(StabRecord* e, int t, int f) {
    StabTrackerRecord* r = stabTracker(e, t);
    if (!r || f != r->capFrame) return 0;
    const float px = r->fixedRef ? stabRefX(e, t, f) : stabTrackedX(e, t, f);
    const float py = r->fixedRef ? stabRefY(e, t, f) : stabTrackedY(e, t, f);
    if (stabRound(px) != r->capX || stabRound(py) != r->capY) return 0;
    if (stabRound(stabRefWidth(e, t, f)) != r->capHalfWidth ||
        stabRound(stabRefHeight(e, t, f)) != r->capHalfHeight)
        return 0;
    // The pattern's own scores belong to one array size, so a search box that now calls for
    // another size makes them stale even if the patch itself is unchanged.
    const unsigned fw =
        std::max(ceil2(static_cast<unsigned>(2 * stabRound(stabTrackWidth(e, t, f)) + 1)),
                 ceil2(static_cast<unsigned>(2 * r->capHalfWidth + 1)));
    const unsigned fh =
        std::max(ceil2(static_cast<unsigned>(2 * stabRound(stabTrackHeight(e, t, f)) + 1)),
                 ceil2(static_cast<unsigned>(2 * r->capHalfHeight + 1)));
    return static_cast<int>(fw) == r->fftWidth && static_cast<int>(fh) == r->fftHeight;
}

// Returns 1 when the stored pattern can be used as it is, and 0 when it has to be captured anew at
// the frame and point written to refFrame, x and y.
int stabResolveReference(StabRecord* e, int t, int f, int* refFrame, float* x, float* y) {
    StabTrackerRecord* r = stabTracker(e, t);
    if (!r) return 0;
    const int K = stabRefKeyFrame(e, t, f);
    auto at = [&](int frame, float px, float py, int result) {
        *refFrame = frame;
        *x = px;
        *y = py;
        return result;
    };
    if (r->fixedRef) return at(K, stabRefX(e, t, K), stabRefY(e, t, K), stabReferenceOk(e, t, K));
    if (f == K) return at(f, stabRefX(e, t, f), stabRefY(e, t, f), stabReferenceOk(e, t, f));
    // A moving reference is taken from the frame before, so f = 5 looks at 4; frame 1 has no
    // predecessor and uses itself.
    const int ef = f < 2 ? f : f - 1;
    const float capPoint[2] = {static_cast<float>(r->capX) + r->fracX,
                               static_cast<float>(r->capY) + r->fracY};
    if (stabReferenceOk(e, t, ef)) return at(ef, capPoint[0], capPoint[1], 1);
    int g = chPreviousMatchKey(e, t, ef + 1);
    // A match key on the far side of a reference key belongs to a different reference and is
    // dropped; 0 stands for none. The same is done for the following keys below.
    if (chPreviousRefKey(e, t, ef + 1) > g) g = 0;
    int h = chNextMatchKey(e, t, ef);
    const int nr = chNextRefKey(e, t, ef);
    if (nr != 0 && nr < h) h = 0;
    const int toCap = std::abs(ef - r->capFrame), toKey = std::abs(ef - K);
    // The nearest source wins. With ef = 20, g = 17, h = 25, a capture at 10 and K = 1, the
    // distances are 3, 5, 10 and 19, and g is taken. If g and h are equally near, h is tried next.
    if (g != 0 && (h == 0 || ef - g < std::abs(ef - h)) && ef - g < toCap && ef - g < toKey)
        return at(g, stabTrackedX(e, t, g), stabTrackedY(e, t, g), 0);
    if (h != 0 && h - ef < toCap && h - ef < toKey)
        return at(h, stabTrackedX(e, t, h), stabTrackedY(e, t, h), 0);
    // The stored pattern is nearer than the reference key and still valid, so it is kept without a
    // new capture.
    if (r->capFrame > 0 && r->capFrame < e->lastFrame && toCap < toKey &&
        stabReferenceOk(e, t, r->capFrame))
        return at(r->capFrame, capPoint[0], capPoint[1], 1);
    return at(K, stabRefX(e, t, K), stabRefY(e, t, K), 0);
}

// Does nothing while the stored pattern is valid. Otherwise the order matters: read the reference
// frame, cut the patch from it, then score the patch against that same frame.
void stabPrepareReference(StabRecord* e, int t, int f) {
    StabTrackerRecord* r = stabTracker(e, t);
    if (!r) return;
    int refFrame = 0;
    float x = 0, y = 0;
    if (stabResolveReference(e, t, f, &refFrame, &x, &y)) return;
    stabReadTracked(e, refFrame, e->trackedBuffer);
    // The sizes come from the reference frame and not from f, because stabReferenceOk later
    // compares them at the captured frame.
    const int hw = stabRound(stabRefWidth(e, t, refFrame));
    const int hh = stabRound(stabRefHeight(e, t, refFrame));
    // An engine that was never given its buffers (the page before a clip is picked) has no
    // pattern to take and no correlation size: nothing to prepare.
    if (!e->fftBuffer || !stabCaptureReference(e, t, refFrame, x, y, hw, hh)) return;
    stabAutoCorrelate(e, t, e->trackedBuffer, r->capX, r->capY, e->frameWidth, e->frameHeight,
                      r->patch, r->capHalfWidth, r->capHalfHeight, e->fftBuffer, r->fftWidth,
                      r->fftHeight);
}
