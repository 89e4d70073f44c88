// Filtered resize of one channel, row by row through the caller's callbacks: only a ring of
// filtered rows is held, never the whole picture. Five kernels (box, triangle, quadratic
// B-spline, Mitchell-Netravali, truncated Gaussian); code 0 is point sampling.
//
// The sampling convention is the filters' own: each destination pixel's kernel sits on its
// centre (scaled to destination pixels when shrinking), and a source pixel weighs the kernel's
// value at its centre, worked out in double precision; the weights of a pixel are normalised,
// and results are rounded, so that a resize is the exact one but for its rounding (58.9 dB PSNR
// against the exact float resize of a noisy film frame halved, as OpenImageIO). Integrating the
// kernel over each source pixel instead, as this once did from a 250-sample running-sum table,
// blurs by a further box of the source pixel: 5 dB lost to the integral, 0.25 dB more to the
// table. Where pixcopy's "fit" comparisons
// showed 22 to 35 dB, the two were not resizing to the same size: "fit" halves the spare rows
// (or columns) toward zero for each margin, so with an odd spare the zoomed band is one row
// taller than the aspect-true height that the other tools produce (2048x1556 or 4096x3112 fit
// into 720x576: 548 rows where they make 547), and the rows drift apart by up to one row.
#include "imageio/imageio.h"

#include "imageio/imdriver.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <mutex>
#include <vector>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace {

// The kernels' supports, in kernel units (code 0, point sampling, has none).
constexpr double kSupport[6] = {0, 0.5, 1.0, 1.5, 2.0, 1.5};

// The kernel's value at x, in double precision.
double Kernel(int code, double x) {
    switch (code) {
    case 1:
        return x >= -0.5 && x < 0.5 ? 1.0 : 0.0;
    case 2:
        if (x >= -1 && x < 0) return x + 1;
        if (x >= 0 && x < 1) return 1 - x;
        return 0;
    case 3:
        if (x >= -1.5 && x < -0.5) return 0.5 * (x + 1.5) * (x + 1.5);
        if (x >= -0.5 && x < 0.5) return 0.75 - x * x;
        if (x >= 0.5 && x < 1.5) return 0.5 * (x - 1.5) * (x - 1.5);
        return 0;
    case 4: {
        const double B = 1.0 / 3, C = 1.0 / 3;
        const double p0 = (6 - 2 * B) / 6, p2 = (-18 + 12 * B + 6 * C) / 6,
                     p3 = (12 - 9 * B - 6 * C) / 6, q0 = (8 * B + 24 * C) / 6,
                     q1 = (-12 * B - 48 * C) / 6, q2 = (6 * B + 30 * C) / 6, q3 = (-B - 6 * C) / 6;
        const double a = std::fabs(x);
        if (a < 1) return p0 + a * a * (p2 + a * p3);
        if (a < 2) return q0 + a * (q1 + a * (q2 + a * q3));
        return 0;
    }
    case 5:
        if (x < -1.5 || x > 1.5) return 0;
        return std::exp(-(1.5 * x) * (1.5 * x)) - std::exp(-5.0625);
    default:
        return 0;
    }
}

struct Contributions {
    std::vector<int> first, count, offset;
    std::vector<float> weight;
    int widest = 1;
};

// The weights of b destination samples from a source samples: each destination sample's kernel
// centred on it, widened by the shrink (and the blur), its value taken at every source sample's
// centre in double precision, the weights divided by their sum, so that a kernel clipped by
// the picture's edge is normalised over the samples it keeps. Taps weighing nothing at either
// end are dropped; a sample no tap reaches takes its nearest source sample. Each sample's
// weights are its own alone: only those of samples [from, to) are worked out (the others' are
// left empty), as a band of rows needs.
Contributions Build(int code, int a, int b, float blur, int from = 0, int to = -1) {
    Contributions c;
    if (to < 0) to = b;
    c.first.resize(size_t(b));
    c.count.resize(size_t(b));
    c.offset.resize(size_t(b));
    const double scale = double(a) / double(b);
    const double stretch = (scale > 1 ? scale : 1.0) * double(blur);
    const double reach = kSupport[code] * stretch;
    std::vector<double> w;
    for (int i = from; i < to; ++i) {
        const double centre = (double(i) + 0.5) * scale;
        int lo = std::max(int(std::floor(centre - reach)), 0);
        int hi = std::min(int(std::floor(centre + reach)), a - 1);
        w.clear();
        for (int j = lo; j <= hi; ++j)
            w.push_back(Kernel(code, (double(j) + 0.5 - centre) / stretch));
        size_t from = 0, to = w.size();
        while (from < to && w[from] == 0)
            ++from;
        while (to > from && w[to - 1] == 0)
            --to;
        double sum = 0;
        for (size_t k = from; k < to; ++k)
            sum += w[k];
        const size_t at = c.weight.size();
        if (from == to || sum == 0) {
            lo = std::clamp(int(std::floor(centre)), 0, a - 1);
            c.weight.push_back(1.0f);
            to = from + 1;
        } else {
            lo += int(from);
            for (size_t k = from; k < to; ++k)
                c.weight.push_back(float(w[k] / sum));
        }
        c.first[size_t(i)] = lo;
        c.count[size_t(i)] = int(to - from);
        c.offset[size_t(i)] = int(at);
        c.widest = std::max(c.widest, int(to - from));
    }
    return c;
}

// Rounded to the nearest value: the weights sum to one only within float precision, and
// truncating would darken a flat area by one level (9.0 comes out as 8.99999).
inline uint16_t Store(float v, int top) {
    if (v < 0) return 0;
    return uint16_t(std::min(v + 0.5f, float(top)));
}

void PointSample(IMZoomGetRow get, IMZoomPutRow put, int sw, int sh, int dw, int dh, int from,
                 int to) {
    std::vector<uint16_t> src(static_cast<size_t>(sw)), dst(static_cast<size_t>(dw));
    std::vector<int> column(static_cast<size_t>(dw));
    for (int x = 0; x < dw; ++x)
        column[size_t(x)] = std::min(sw - 1, int(double(sw) * (x + 0.5) / dw));
    int last = -1;
    for (int r = from; r < to; ++r) {
        int s = std::min(sh - 1, int(double(sh) * (r + 0.5) / dh));
        if (s != last) {
            get(src.data(), s);
            if (sw == dw)
                dst = src;
            else
                for (int x = 0; x < dw; ++x)
                    dst[size_t(x)] = src[size_t(column[size_t(x)])];
            last = s;
        }
        put(dst.data(), r);
    }
}

// The two filter passes eight outputs at a time, where the processor has AVX2. Each output
// sums its products in the scalar loop's order, with a multiply and an add rounded apart (no
// fused multiply-add), so every sample comes out bit for bit as the scalar loop makes it;
// the scalar loop stays the reference. Across a row, the outputs of a block take as many
// taps as the widest of them, the others' extra taps weighing zero (adding a zero product
// leaves a sum as it is); outputs of a single contributor take its sample as it stands, as
// the scalar loop does.
bool HaveVectorFilter() {
#if defined(__x86_64__)
    static const bool have = __builtin_cpu_supports("avx2");
    return have && !IM_FilterZoomScalarOnly;
#else
    return false;
#endif
}

bool HavePermute();

struct Lanes {
    int blocks = 0;                // whole blocks of 8 outputs
    std::vector<int32_t> first;    // per block, 8 first contributors
    std::vector<int> taps, offset; // per block: taps, start of its weights
    std::vector<float> weight;     // per block: taps x 8, tap by tap
    std::vector<int> single;       // outputs of a single contributor
    std::vector<int> span;         // per block: samples from the first lane's first to the last's
    int pad = 0;                   // samples read past the row's end (weighing zero)
};

Lanes PlanLanes(const Contributions& c, int dw) {
    Lanes l;
    if (!HaveVectorFilter()) return l;
    l.blocks = dw / 8;
    l.first.resize(size_t(l.blocks) * 8);
    l.taps.resize(size_t(l.blocks));
    l.offset.resize(size_t(l.blocks));
    l.span.resize(size_t(l.blocks));
    for (int b = 0; b < l.blocks; ++b) {
        int taps = 1;
        for (int x = b * 8; x < b * 8 + 8; ++x)
            taps = std::max(taps, c.count[size_t(x)]);
        l.taps[size_t(b)] = taps;
        l.offset[size_t(b)] = int(l.weight.size());
        l.weight.resize(l.weight.size() + size_t(taps) * 8, 0.0f);
        for (int lane = 0; lane < 8; ++lane) {
            const int x = b * 8 + lane, n = c.count[size_t(x)];
            l.first[size_t(x)] = c.first[size_t(x)];
            if (n == 1) l.single.push_back(x);
            for (int i = 0; i < n; ++i)
                l.weight[size_t(l.offset[size_t(b)]) + size_t(i) * 8 + size_t(lane)] =
                    c.weight[size_t(c.offset[size_t(x)]) + size_t(i)];
        }
        l.pad = std::max(l.pad, taps);
#if defined(__x86_64__)
        l.span[size_t(b)] = c.first[size_t(b) * 8 + 7] - c.first[size_t(b) * 8] + 1;
#endif
    }
    l.pad += 64; // the permutes' loads
    return l;
}

// The weights across a row and their lanes, for every band and channel of a resize: the bands
// of one picture run at once on several threads, and each built the same tables afresh (an
// eighth of a 4K shrink's time on 13 processors). The last set made is kept and shared.
struct Across {
    int code = 0, a = 0, b = 0;
    float blur = 0;
    bool vector = false;
    Contributions c;
    Lanes lanes;
};

std::shared_ptr<const Across> AcrossFor(int code, int a, int b, float blur) {
    static std::mutex lock;
    static std::shared_ptr<const Across> last;
    const bool vector = HaveVectorFilter();
    std::lock_guard<std::mutex> hold(lock);
    if (last && last->code == code && last->a == a && last->b == b && last->blur == blur &&
        last->vector == vector)
        return last;
    auto made = std::make_shared<Across>();
    made->code = code;
    made->a = a;
    made->b = b;
    made->blur = blur;
    made->vector = vector;
    made->c = Build(code, a, b, blur);
    made->lanes = PlanLanes(made->c, b);
    last = made;
    return made;
}

#if defined(__x86_64__)
bool HavePermute() {
    static const bool have = __builtin_cpu_supports("avx512f");
    return have;
}

// The same as FilterAcross below where a block's first contributors lie within 64 samples:
// each tap's eight samples are picked by permutes from the 32 or 64 samples loaded from the
// block's first, with no gathers (slow on some processors).
__attribute__((target("avx512f"))) void PermuteAcross(const Lanes& l, const float* s, float* out,
                                                      int b) {
    const int base = l.first[size_t(b) * 8];
    const __m512i at = _mm512_sub_epi32(_mm512_maskz_loadu_epi32(0xFF, l.first.data() + b * 8),
                                        _mm512_set1_epi32(base));
    const __mmask16 far = _mm512_test_epi32_mask(at, _mm512_set1_epi32(32));
    const bool wide = l.span[size_t(b)] > 32;
    const float* w = l.weight.data() + l.offset[size_t(b)];
    // Rounded to nearest, as the plain forms, but spelled so that the compiler cannot fuse them
    // into one multiply-add (AVX-512 has one).
    constexpr int kNearest = _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC;
    __m512 sum = _mm512_setzero_ps(); // eight lanes used
    for (int i = 0; i < l.taps[size_t(b)]; ++i) {
        const float* from = s + base + i;
        __m512 v = _mm512_permutex2var_ps(_mm512_loadu_ps(from), at, _mm512_loadu_ps(from + 16));
        if (wide) // lanes 32 samples or more from the first take theirs from the next 32
            v = _mm512_mask_blend_ps(
                far, v,
                _mm512_permutex2var_ps(_mm512_loadu_ps(from + 32), at, _mm512_loadu_ps(from + 48)));
        sum = _mm512_maskz_add_round_ps(
            0xFF, sum,
            _mm512_maskz_mul_round_ps(0xFF, _mm512_maskz_loadu_ps(0xFF, w + i * 8), v, kNearest),
            kNearest);
    }
    _mm512_mask_storeu_ps(out + b * 8, 0xFF, sum);
}

// The same where a block's first contributors lie within 16 samples (shrinking by two or
// less, and every enlargement): each tap's eight samples picked by two permutes from the 16
// loaded from the block's first and blended, in place of a gather (several times slower on
// some processors).
__attribute__((target("avx2"))) void ShuffleAcross(const Lanes& l, const float* s, float* out,
                                                   int b) {
    const int base = l.first[size_t(b) * 8];
    const __m256i at = _mm256_sub_epi32(
        _mm256_loadu_si256(reinterpret_cast<const __m256i*>(l.first.data() + b * 8)),
        _mm256_set1_epi32(base));
    // Lanes 8 samples or more from the first take theirs from the second eight (the permutes
    // read the low three bits of each index).
    const __m256 far = _mm256_castsi256_ps(_mm256_cmpgt_epi32(at, _mm256_set1_epi32(7)));
    const float* w = l.weight.data() + l.offset[size_t(b)];
    __m256 sum = _mm256_setzero_ps();
    for (int i = 0; i < l.taps[size_t(b)]; ++i) {
        const float* from = s + base + i;
        const __m256 v =
            _mm256_blendv_ps(_mm256_permutevar8x32_ps(_mm256_loadu_ps(from), at),
                             _mm256_permutevar8x32_ps(_mm256_loadu_ps(from + 8), at), far);
        sum = _mm256_add_ps(sum, _mm256_mul_ps(_mm256_loadu_ps(w + i * 8), v));
    }
    _mm256_storeu_ps(out + b * 8, sum);
}

// Outputs 0 to 8 x blocks - 1 of one row from its samples as floats (padded past the end).
__attribute__((target("avx2"))) void FilterAcross(const Lanes& l, const float* s, float* out) {
    for (int b = 0; b < l.blocks; ++b) {
        if (l.span[size_t(b)] <= 64 && HavePermute()) {
            PermuteAcross(l, s, out, b);
            continue;
        }
        if (l.span[size_t(b)] <= 16) {
            ShuffleAcross(l, s, out, b);
            continue;
        }
        const __m256i at =
            _mm256_loadu_si256(reinterpret_cast<const __m256i*>(l.first.data() + b * 8));
        const float* w = l.weight.data() + l.offset[size_t(b)];
        __m256 sum = _mm256_setzero_ps();
        for (int i = 0; i < l.taps[size_t(b)]; ++i) {
            const __m256 v = _mm256_i32gather_ps(s + i, at, 4);
            sum = _mm256_add_ps(sum, _mm256_mul_ps(_mm256_loadu_ps(w + i * 8), v));
        }
        _mm256_storeu_ps(out + b * 8, sum);
    }
}

// Samples widened to floats, exactly, eight at a time.
__attribute__((target("avx2"))) void WidenSamples(const uint16_t* s, int n, float* out) {
    int x = 0;
    for (; x + 8 <= n; x += 8) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + x));
        _mm256_storeu_ps(out + x, _mm256_cvtepi32_ps(_mm256_cvtepu16_epi32(v)));
    }
    for (; x < n; ++x)
        out[x] = float(s[x]);
}

// Store over a row, eight at a time: below zero 0, else v + 0.5 up to top, truncated; the
// same values as Store's.
__attribute__((target("avx2"))) void StoreRow(const float* v, int n, int top, uint16_t* out) {
    const __m256 zero = _mm256_setzero_ps(), half = _mm256_set1_ps(0.5f),
                 ceiling = _mm256_set1_ps(float(top));
    int x = 0;
    for (; x + 8 <= n; x += 8) {
        const __m256 a = _mm256_min_ps(
            _mm256_add_ps(_mm256_max_ps(_mm256_loadu_ps(v + x), zero), half), ceiling);
        const __m256i i = _mm256_cvttps_epi32(a);
        _mm_storeu_si128(
            reinterpret_cast<__m128i*>(out + x),
            _mm_packus_epi32(_mm256_castsi256_si128(i), _mm256_extracti128_si256(i, 1)));
    }
    for (; x < n; ++x)
        out[x] = Store(v[x], top);
}

// acc[x] = sum of w[i] x rows[i][x], i in order, for x below a multiple of 8 (returned).
__attribute__((target("avx2"))) int AccumulateDown(const float* const* rows, const float* w, int n,
                                                   int dw, float* acc) {
    const int whole = dw / 8 * 8;
    for (int x = 0; x < whole; x += 8) {
        __m256 sum = _mm256_setzero_ps();
        for (int i = 0; i < n; ++i)
            sum = _mm256_add_ps(sum,
                                _mm256_mul_ps(_mm256_set1_ps(w[i]), _mm256_loadu_ps(rows[i] + x)));
        _mm256_storeu_ps(acc + x, sum);
    }
    return whole;
}
#endif

} // namespace

bool IM_FilterZoomScalarOnly = false;

void IM_FilterZoom(IMZoomGetRow get, IMZoomPutRow put, int sw, int sh, int dw, int dh, int quality,
                   float blur, int top) {
    IM_FilterZoomRows(get, put, sw, sh, dw, dh, quality, blur, top, 0, dh);
}

// Each destination row is worked out from its own source rows alone, so a band of rows comes
// out as it does within the whole: a band only reads (and filters afresh) the few source rows
// above it that the band before it had in its ring.
void IM_FilterZoomRows(IMZoomGetRow get, IMZoomPutRow put, int sw, int sh, int dw, int dh,
                       int quality, float blur, int top, int firstRow, int rowCount) {
    if (!get || !put || sw < 1 || sh < 1 || dw < 1 || dh < 1) return;
    const int from = std::max(firstRow, 0), to = std::min(dh, firstRow + std::max(rowCount, 0));
    if (from >= to) return;
    if (quality <= 0 || quality > 5) {
        PointSample(get, put, sw, sh, dw, dh, from, to);
        return;
    }
    if (!(blur > 0)) blur = 1.0f;
    const std::shared_ptr<const Across> across = AcrossFor(quality, sw, dw, blur);
    const Contributions& hc = across->c;
    const Contributions vc = Build(quality, sh, dh, blur, from, to);
    const int k = std::max(hc.widest, vc.widest);
    std::vector<uint16_t> src(static_cast<size_t>(sw)), dst(static_cast<size_t>(dw));
    std::vector<float> ring(static_cast<size_t>(k) * static_cast<size_t>(dw)),
        acc(static_cast<size_t>(dw));
    int read = vc.first[size_t(from)]; // source rows read so far (none above the band's)
    std::vector<const float*> rows(static_cast<size_t>(k));

    const Lanes& lanes = across->lanes;
    std::vector<float> samples(lanes.blocks ? size_t(sw) + size_t(lanes.pad) + 8 : 0, 0.0f);
    auto filterRow = [&](float* out) {
        int x0 = 0;
#if defined(__x86_64__)
        if (lanes.blocks) {
            WidenSamples(src.data(), sw, samples.data());
            FilterAcross(lanes, samples.data(), out);
            for (int x : lanes.single)
                out[x] = src[size_t(hc.first[size_t(x)])];
            x0 = lanes.blocks * 8;
        }
#endif
        for (int x = x0; x < dw; ++x) {
            int n = hc.count[size_t(x)];
            const uint16_t* s = src.data() + hc.first[size_t(x)];
            if (n == 1) {
                out[x] = s[0];
                continue;
            }
            const float* w = hc.weight.data() + hc.offset[size_t(x)];
            float sum = 0;
            for (int i = 0; i < n; ++i)
                sum += w[i] * float(s[i]);
            out[x] = sum;
        }
    };

    if (sh == 1 && dh == 1) {
        get(src.data(), 0);
        filterRow(acc.data());
        for (int x = 0; x < dw; ++x)
            dst[size_t(x)] = Store(acc[size_t(x)], top);
        put(dst.data(), 0);
        return;
    }
    for (int r = from; r < to; ++r) {
        int f = vc.first[size_t(r)], n = vc.count[size_t(r)];
        while (read < f + n) {
            get(src.data(), read);
            filterRow(ring.data() + size_t(read % k) * size_t(dw));
            ++read;
        }
        const float* result;
        if (n == 1) {
            result = ring.data() + size_t(f % k) * size_t(dw);
        } else {
            const float* w = vc.weight.data() + vc.offset[size_t(r)];
            int x0 = 0;
#if defined(__x86_64__)
            if (lanes.blocks || HaveVectorFilter()) {
                for (int i = 0; i < n; ++i)
                    rows[size_t(i)] = ring.data() + size_t((f + i) % k) * size_t(dw);
                x0 = AccumulateDown(rows.data(), w, n, dw, acc.data());
            }
#endif
            std::fill(acc.begin() + x0, acc.end(), 0.0f);
            for (int i = 0; i < n; ++i) {
                const float* row = ring.data() + size_t((f + i) % k) * size_t(dw);
                float wi = w[i];
                for (int x = x0; x < dw; ++x)
                    acc[size_t(x)] += wi * row[x];
            }
            result = acc.data();
        }
#if defined(__x86_64__)
        if (HaveVectorFilter())
            StoreRow(result, dw, top, dst.data());
        else
#endif
            for (int x = 0; x < dw; ++x)
                dst[size_t(x)] = Store(result[x], top);
        put(dst.data(), r);
    }
}
