// The convolution paths of a matrix stage. Direct convolution is the reference: per pixel and
// channel the cells are summed in a fixed order, the running sum truncated to an integer after
// every cell, then scaled by the gain, truncated and clamped; edge pixels repeat outwards.
// Each processor keeps edge-padded float copies of the source rows its output row reads, then
// sums a block of 64 pixels' samples in registers cell by cell, so every pixel (edges included)
// takes one code path and the work vectorises across pixels while each sum keeps its cell
// order. Processors take runs of rows from a shared counter, each run a share of the rows left,
// so the runs shrink towards the end and the processors finish together.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <vector>

#include "filter/filterint.h"
#include "frame/colordepth.h"
#include "ip/ipsoftacc.h"
#include "tasks/mp.h"
#include "tasks/mpfork.h"

namespace {

struct Cell {
    float w;
    int a, b;
};

// The non-zero cells of the stage's window, b then a descending.
std::vector<Cell> Cells(const MatrixInfo* m) {
    const int h = m->Size / 2;
    std::vector<Cell> cells;
    for (int b = 5 + h; b >= 5 - h; b--)
        for (int a = 5 + h; a >= 5 - h; a--)
            if (m->Matrix[a][b] != 0.0f) cells.push_back({m->Matrix[a][b], a, b});
    return cells;
}

struct DirectJob {
    const FrameHeader* src;
    const FrameHeader* dst;
    const std::vector<Cell>* cells;
    int h;
    float gain;
    bool exact;             // integer weights whose sums a float holds exactly
    int rows;               // rows of the active rectangle
    int share;              // a run is the rows left over this
    std::atomic<int>* next; // the first row no processor has taken
};

// Each run loads 2h rows beyond its own: four rows at least keep that a few per cent.
constexpr int kLeastRun = 4;

// The next run of rows: its first row (rows when none is left) and its length.
int TakeRun(const DirectJob* job, int* count) {
    int start = job->next->load(std::memory_order_relaxed);
    for (;;) {
        const int left = job->rows - start;
        if (left <= 0) return job->rows;
        const int n = std::min(left, std::max(kLeastRun, left / job->share));
        if (job->next->compare_exchange_weak(start, start + n, std::memory_order_relaxed)) {
            *count = n;
            return start;
        }
    }
}

// Integer weights whose partial sums stay below 2^24 at the channel limit.
bool ExactSums(const std::vector<Cell>& cells, int limit) {
    double total = 0;
    for (const Cell& c : cells) {
        if (c.w != std::trunc(c.w)) return false;
        total += std::fabs((double)c.w);
    }
    return total * limit < 16777216.0;
}

// A block of 64 samples keeps its sums in registers through all the cells, so a cell costs one
// load and one multiply-add per sample instead of also loading and storing the sums.
// The helpers taking and returning these vectors are always inlined, so the ABI note GCC gives
// for them in the functions built without AVX does not apply.
#pragma GCC diagnostic ignored "-Wpsabi"
typedef float V8 __attribute__((vector_size(32), aligned(4)));
typedef int32_t I8 __attribute__((vector_size(32), aligned(4)));
constexpr long kBlock = 64;

[[gnu::always_inline]] inline V8 Load(const float* p) {
    V8 v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// float(acc) + w * p kept inside the range of the 32-bit sum, then truncated: the sum is held
// as a float, which is exact (a truncated float is an integer a float holds).
[[gnu::always_inline]] inline float Step(float acc, float w, float p) {
    float v = acc + w * p;
    v = v < -2147483520.0f ? -2147483520.0f : v;
    v = v > 2147483520.0f ? 2147483520.0f : v;
    return (float)(int32_t)v;
}
[[gnu::always_inline]] inline V8 Step(V8 acc, V8 w, V8 p) {
    const V8 lo = V8{} - 2147483520.0f, hi = V8{} + 2147483520.0f;
    V8 v = acc + w * p;
    v = v < lo ? lo : v;
    v = v > hi ? hi : v;
    return __builtin_convertvector(__builtin_convertvector(v, I8), V8);
}

// The sums of n samples over every cell: rows[c] + i is cell c's sample for sum i. Truncating
// keeps the cells' order and truncates after each; exact sums (integer weights, sums below
// 2^24) are the same in any order and with a fused multiply-add.
template <bool Truncating>
[[gnu::always_inline]] inline void SumCells(float* __restrict out, const float* const* rows,
                                            const float* weights, int cells, long n) {
    constexpr int R = kBlock / 8;
    long at = 0;
    for (; at + kBlock <= n; at += kBlock) {
        V8 s[R] = {};
        for (int c = 0; c < cells; c++) {
            const V8 w = V8{} + weights[c];
            const float* p = rows[c] + at;
            for (int r = 0; r < R; r++) {
                if (Truncating)
                    s[r] = Step(s[r], w, Load(p + 8 * r));
                else
                    s[r] += w * Load(p + 8 * r);
            }
        }
        std::memcpy(out + at, s, sizeof s);
    }
    for (; at + 8 <= n; at += 8) {
        V8 s = {};
        for (int c = 0; c < cells; c++) {
            const V8 w = V8{} + weights[c];
            if (Truncating)
                s = Step(s, w, Load(rows[c] + at));
            else
                s += w * Load(rows[c] + at);
        }
        std::memcpy(out + at, &s, sizeof s);
    }
    for (; at < n; at++) {
        float a = 0;
        for (int c = 0; c < cells; c++) {
            if (Truncating)
                a = Step(a, weights[c], rows[c][at]);
            else
                a += weights[c] * rows[c][at];
        }
        out[at] = a;
    }
}

// No fused multiply-add where the sums truncate: the product is rounded before the add.
__attribute__((target("avx2"))) void SumTruncatingAvx2(float* out, const float* const* rows,
                                                       const float* w, int cells, long n) {
    SumCells<true>(out, rows, w, cells, n);
}
void SumTruncatingPlain(float* out, const float* const* rows, const float* w, int cells, long n) {
    SumCells<true>(out, rows, w, cells, n);
}
__attribute__((target("avx2,fma"))) void SumExactFma(float* out, const float* const* rows,
                                                     const float* w, int cells, long n) {
    SumCells<false>(out, rows, w, cells, n);
}
void SumExactPlain(float* out, const float* const* rows, const float* w, int cells, long n) {
    SumCells<false>(out, rows, w, cells, n);
}

typedef void (*SumFn)(float*, const float* const*, const float*, int, long);
SumFn Summer(bool exact) {
    static const bool avx2 = __builtin_cpu_supports("avx2");
    static const bool fma = avx2 && __builtin_cpu_supports("fma");
    if (exact) return fma ? SumExactFma : SumExactPlain;
    return avx2 ? SumTruncatingAvx2 : SumTruncatingPlain;
}

// Samples to floats (12-bit samples shifted down). Plain loops, which the compiler widens
// and narrows with the vector unit's zero-extensions and saturating packs; written with vector
// conversions of bytes, the same steps went one sample at a time.
template <class T>
[[gnu::always_inline]] inline void WidenRow(float* __restrict out, const T* __restrict in, long n) {
    const int shift = sizeof(T) == 2 ? 4 : 0;
    for (long i = 0; i < n; i++)
        out[i] = (float)(int)(in[i] >> shift);
}

// Sums to samples: scaled by the gain, truncated and clamped to the channel's range.
template <class T>
[[gnu::always_inline]] inline void NarrowRow(T* __restrict out, const float* __restrict ac,
                                             float gain, long n) {
    const int shift = sizeof(T) == 2 ? 4 : 0;
    const int lmt = sizeof(T) == 2 ? 4095 : 255;
    const float top = (float)lmt + 1.0f;
    for (long i = 0; i < n; i++) {
        float v = ac[i] * gain;
        v = v < -1.0f ? -1.0f : v; // within int range before the conversion
        v = v > top ? top : v;
        int o = (int)v;
        o = o < 0 ? 0 : o;
        o = o > lmt ? lmt : o;
        out[i] = (T)(o << shift);
    }
}

__attribute__((target_clones("avx2", "default"))) void Widen(float* out, const uint8_t* in,
                                                             long n) {
    WidenRow(out, in, n);
}
__attribute__((target_clones("avx2", "default"))) void Widen(float* out, const uint16_t* in,
                                                             long n) {
    WidenRow(out, in, n);
}
__attribute__((target_clones("avx2", "default"))) void Narrow(uint8_t* out, const float* ac,
                                                              float gain, long n) {
    NarrowRow(out, ac, gain, n);
}
__attribute__((target_clones("avx2", "default"))) void Narrow(uint16_t* out, const float* ac,
                                                              float gain, long n) {
    NarrowRow(out, ac, gain, n);
}

template <class T>
void DirectBand(const DirectJob* job) {
    const FrameHeader* src = job->src;
    const FrameHeader* dst = job->dst;
    const int h = job->h;
    const int shift = sizeof(T) == 2 ? 4 : 0;
    const int lmt = sizeof(T) == 2 ? 4095 : 255;
    const int el = ClrGetNbOfElements(src->fmt);
    const int colour = FilterColourElements(src->fmt);
    const int x1 = src->active.x1, x2 = src->active.x2;
    const int rw = x2 - x1 + 1;
    const int padW = rw + 2 * h;
    const long n = (long)rw * el;

    // Padded float rows of the source, each clamped into the frame, in a ring of the 2h + 1
    // rows an output row reads: row k of a run of rows from r0 (source row r0 - h + k) lives in
    // slot k mod 2h + 1.
    // A ring, not the band's every row: a 2K band would be tens of megabytes to clear and
    // fault in on every call. The ring and the sums are each thread's own from call to call
    // (every slot and sum is written before it is read), so a frame clears and faults in none.
    const int ringRows = 2 * h + 1;
    thread_local std::vector<float> ring, acc;
    if (ring.size() < (size_t)ringRows * padW * el) ring.resize((size_t)ringRows * padW * el);
    if (acc.size() < (size_t)n) acc.resize((size_t)n);
    auto slot = [&](int k) { return ring.data() + (size_t)(k % ringRows) * padW * el; };
    int r0 = 0;
    auto load = [&](int k) {
        const int sy = std::clamp(r0 - h + k, 0, src->height - 1);
        const T* row = reinterpret_cast<const T*>(FrameHeaderRow(src, sy));
        float* out = slot(k);
        // Columns x1 - h + j inside the frame are one run; the rest repeat the edge.
        const int in0 = std::clamp(h - x1, 0, padW),
                  in1 = std::clamp(src->width - x1 + h, in0, padW);
        auto edge = [&](int j) {
            const int sx = std::clamp(x1 - h + j, 0, src->width - 1);
            for (int c = 0; c < el; c++)
                out[j * el + c] = (float)(row[(long)sx * el + c] >> shift);
        };
        for (int j = 0; j < in0; j++)
            edge(j);
        for (int j = in1; j < padW; j++)
            edge(j);
        Widen(out + (long)in0 * el, row + (long)(x1 - h + in0) * el, (long)(in1 - in0) * el);
    };
    const int cells = (int)job->cells->size();
    std::vector<const float*> rows(cells);
    std::vector<float> weights(cells);
    for (int c = 0; c < cells; c++)
        weights[c] = (*job->cells)[c].w;
    const SumFn sum = Summer(job->exact);
    // Runs of rows are taken from a shared counter rather than fixed bands, so a processor
    // that the machine's other work slows down takes fewer and nobody waits for it at the end;
    // the last runs are short, so nobody waits long for the last processor either.
    for (;;) {
        int count = 0;
        const int start = TakeRun(job, &count);
        if (start >= job->rows) break;
        r0 = src->active.y1 + start;
        const int r1 = r0 + count - 1;
        for (int k = 0; k < 2 * h; k++)
            load(k);
        for (int y = r0; y <= r1; y++) {
            load(y - r0 + 2 * h); // the row entering the window
            for (int c = 0; c < cells; c++) {
                // Source row y + 5 - b, column x + 5 - a.
                const Cell& cell = (*job->cells)[c];
                rows[c] = slot(y - r0 + h + 5 - cell.b) + (long)(h + 5 - cell.a) * el;
            }
            sum(acc.data(), rows.data(), weights.data(), cells, n);
            const float* ac = acc.data();
            T* out = reinterpret_cast<T*>(FrameHeaderRow(dst, y)) + (long)x1 * el;
            if (colour == el) {
                Narrow(out, ac, job->gain, n);
                continue;
            }
            for (int x = 0; x < rw; x++)
                for (int c = 0; c < colour; c++) {
                    float v = ac[(long)x * el + c] * job->gain;
                    v = std::clamp(v, -1.0f, (float)lmt + 1.0f);
                    const int o = std::clamp((int)v, 0, lmt);
                    out[(long)x * el + c] = (T)(o << shift);
                }
        }
    }
}

} // namespace

void FilterConvolveDirect(const FrameHeader* src, const FrameHeader* dst, const MatrixInfo* m) {
    FilterCheckStageFrames(src, dst);
    FILTER_ASSERT(src->depth == 8 || src->depth == 12, "0");
    const std::vector<Cell> cells = Cells(m);
    const int rows = src->active.y2 - src->active.y1 + 1;
    if (rows <= 0 || src->active.x2 < src->active.x1) return;
    std::atomic<int> next{0};
    DirectJob job{src,
                  dst,
                  &cells,
                  m->Size / 2,
                  (float)((double)m->Gain / 100.0),
                  ExactSums(cells, src->depth == 12 ? 4095 : 255),
                  rows,
                  2 * std::max(1, MpProcessors()),
                  &next};
    if (src->depth == 12)
        MpForkVar(DirectBand<uint16_t>, rows, &job);
    else
        MpForkVar(DirectBand<uint8_t>, rows, &job);
}

void FilterConvolveSoftAcc(const FrameHeader* src, const FrameHeader* dst, const MatrixInfo* m) {
    const int h = m->Size / 2;
    IP_acbuf(nullptr, src->fmt, IP_ACC_CLEAR, 0.0f);
    for (int b = 5 - h; b <= 5 + h; b++)
        for (int a = 5 - h; a <= 5 + h; a++)
            if (m->Matrix[a][b] != 0.0f)
                IP_acbuf_offset(src->buffer, src->fmt, IP_ACC_ACCUM, m->Matrix[a][b], a - 5, b - 5);
    IP_acbuf(nullptr, src->fmt, IP_ACC_MULT, m->Gain / 100.0f);
    IP_acbuf(dst->buffer, dst->fmt, IP_ACC_RETURN, 1.0f);
}
