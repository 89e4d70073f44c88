// Seed and boundary fills: one span-filling core over a growable store of pending spans, taken
// row by row, and a visited map, with the membership and painting of each fill kind as template
// arguments, so the eight four-channel loops (depth x colour space x fill colour) carry no
// per-pixel branch on those choices.
#include "paint/paintfill.h"

#include "base/message.h"
#include "frame/colordepth.h"
#include "paint/paintbuf.h"
#include "paint/paintdab.h"
#include "paint/paintmem.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

PaintNumeric BFillPickRNumeric = {0, 0, 4095, 1};
PaintNumeric BFillPickGNumeric = {0, 0, 4095, 1};
PaintNumeric BFillPickBNumeric = {0, 0, 4095, 1};

namespace paintfillcore {

int failAfter = -1;

void* WorkAlloc(void* old, size_t bytes, bool zeroed) {
    if (failAfter == 0) return nullptr;
    if (failAfter > 0) failAfter--;
    if (zeroed) return p_calloc(bytes, 1);
    return p_realloc(old, bytes);
}

// One pending span; the fields of a span record in the order the core reads them.
struct FillSpan {
    int32_t x_left, x_right, parent_left, parent_right, row, step;
};

// The pending spans, kept by row: each row's spans are chained through one pool of records
// (grown by doubling, a taken record's place reused), so the fill can take the spans of a row
// together and go through the rows in order. A push that cannot grow the pool marks the store
// broken and the fill ends. Push and Take (like the box's Widen and the paint of a run) are
// forced inline: a fill among small runs does them tens of thousands of times, and as calls
// they cost about a sixth of the fill.
struct SpanRows {
    struct Node {
        FillSpan s;
        int next;
    };
    Node* pool = nullptr;
    int* head = nullptr; // per row, the first pending span or -1
    int used = 0, capacity = 0, spare = -1, pending = 0, height = 0;
    int lo = 0, hi = 0; // no pending span lies above lo or below hi
    bool broken = false;
    bool Make(int rows) {
        height = rows;
        head = static_cast<int*>(WorkAlloc(nullptr, size_t(rows) * sizeof(int), false));
        if (!head) {
            broken = true;
            return false;
        }
        std::memset(head, 0xFF, size_t(rows) * sizeof(int));
        return true;
    }
    // A span on a row outside the source is never stored: it would be skipped when taken.
    [[gnu::always_inline]] void Push(int xl, int xr, int pl, int pr, int row, int step) {
        if (row < 0 || row >= height || broken) return;
        int i = spare;
        if (i >= 0) {
            spare = pool[i].next;
        } else {
            if (used == capacity) {
                const int grown = capacity ? capacity * 2 : 256;
                void* p = WorkAlloc(pool, size_t(grown) * sizeof(Node), false);
                if (!p) {
                    broken = true;
                    return;
                }
                pool = static_cast<Node*>(p);
                capacity = grown;
            }
            i = used++;
        }
        pool[i] = {{xl, xr, pl, pr, row, step}, head[row]};
        head[row] = i;
        pending++;
        lo = std::min(lo, row), hi = std::max(hi, row);
    }
    // Takes a pending span of row y; false when the row has none.
    [[gnu::always_inline]] bool Take(int y, FillSpan* s) {
        const int i = head[y];
        if (i < 0) return false;
        *s = pool[i].s;
        head[y] = pool[i].next;
        pool[i].next = spare;
        spare = i;
        pending--;
        return true;
    }
    ~SpanRows() { p_free(&pool), p_free(&head); }
};

struct Box {
    int x0, y0, x1, y1;
    [[gnu::always_inline]] void Widen(int x, int y) {
        if (x < x0)
            x0 = x;
        else if (x > x1)
            x1 = x;
        if (y < y0)
            y0 = y;
        else if (y > y1)
            y1 = y;
    }
};

// The run operations of a fill's rule F over its current row. A rule may bring its own (word-wide
// scans, a run painted at once); the rest go pixel by pixel through Belongs and Paint.
template <class F>
inline int RunEnd(F& f, int x, int last) { // the first non-member at x or after, at most last + 1
    if constexpr (requires { f.runs; })
        return f.runs.RunEnd(f, x, last);
    else {
        while (x <= last && f.Belongs(x))
            x++;
        return x;
    }
}
template <class F>
inline int RunStart(F& f, int x) { // the first member going left from x down to 0, or x + 1
    if constexpr (requires { f.runs; })
        return f.runs.RunStart(f, x);
    else {
        int L = x + 1;
        while (L > 0 && f.Belongs(L - 1))
            L--;
        return L;
    }
}
template <class F>
inline int NextMember(F& f, int x, int last) { // the first member in x..last, or last + 1
    if constexpr (requires { f.runs; })
        return f.runs.NextMember(f, x, last);
    else {
        while (x <= last && !f.Belongs(x))
            x++;
        return x;
    }
}
template <class F>
inline void PaintRun(F& f, int L, int R) {
    if constexpr (requires { f.runs; })
        f.runs.PaintRun(f, L, R);
    else
        for (int x = L; x <= R; x++)
            f.Paint(x);
}

// Pixels either side of a row's pending spans that are asked for on the row after it.
constexpr int kAheadMargin = 16;

// Asks for the pixels of the row after y in the sweep under the pending spans of row y, from the
// leftmost to the rightmost (with a margin, for runs reaching past them): the spans that row y
// leaves there are taken once it is done, and their first pixels are then in cache instead of
// each waiting for its own.
template <class F>
inline void PrefetchAhead(F& f, const SpanRows& rows, int y, int next, int last) {
    if (next < 0 || next >= rows.height) return;
    int lo = last, hi = 0;
    for (int i = rows.head[y]; i >= 0; i = rows.pool[i].next)
        lo = std::min(lo, rows.pool[i].s.x_left), hi = std::max(hi, rows.pool[i].s.x_right);
    lo = std::max(lo - kAheadMargin, 0), hi = std::min(hi + kAheadMargin, last);
    if (lo <= hi) PrefetchRow(f.src, f.dst, f.seen, f.runs.visit, next, lo, hi);
}

// The span-filling core. F supplies Belongs(x) (not visited and a member) and Paint(x) (paints
// and marks visited) on the row Row(y) chose. A run is found whole before it is painted: a
// member test reads only its own pixel, so painting after the scan gives the same picture even
// when the source is the destination. The region reached does not hang on the order the pending
// spans are taken in, so they are taken row by row, sweeping down the rows and back up while any
// remain: a fill among many narrow columns then reads each row once, in order, where a stack
// would follow one column down the frame and start every run on a row not yet in cache.
// Returns false when the pending spans could not be stored.
template <class F>
bool SpanFill(F& f, int width, int height, int sx, int sy, Box* box) {
    f.Row(sy);
    const int last = width - 1;
    int xr = RunEnd(f, sx, last) - 1;
    int xl = RunStart(f, sx - 1);
    if (xr < sx) xl = sx; // the seed itself is no member: an empty run
    if (box) *box = {xl, sy, xr, sy};
    if (xl <= xr) PaintRun(f, xl, xr);
    SpanRows rows;
    if (!rows.Make(height)) return false;
    rows.lo = rows.hi = sy;
    rows.Push(xl, xr, xl, xr, sy - 1, -1);
    rows.Push(xl, xr, xl, xr, sy + 1, +1);
    int y = sy, dir = +1;
    FillSpan s;
    while (rows.pending > 0 && !rows.broken) {
        if (rows.head[y] >= 0) {
            f.Row(y);
            if constexpr (requires { f.runs; }) PrefetchAhead(f, rows, y, y + dir, last);
            while (rows.Take(y, &s)) {
                // Every painted pixel lies in a run that is emitted, so the box grows by runs.
                auto emit = [&](int L, int R) [[gnu::always_inline]] {
                    PaintRun(f, L, R);
                    if (box) box->Widen(L, y), box->Widen(R, y);
                    const int E = R + 1;
                    rows.Push(L, R, L - 1, E, y + s.step, s.step);
                    if (s.parent_right < R)
                        rows.Push(s.parent_right + 1, R, L - 1, E, y - s.step, -s.step);
                    if (L < s.parent_left)
                        rows.Push(L, s.parent_left - 1, L - 1, E, y - s.step, -s.step);
                };
                // A run through the span's left end reaches left past it; the others start
                // inside.
                int x = s.x_left;
                const int E0 = x <= last ? RunEnd(f, x, last) : x;
                if (E0 > x) {
                    emit(RunStart(f, x - 1), E0 - 1);
                    x = E0 + 1;
                } else {
                    x++;
                }
                while (x <= s.x_right && x <= last) {
                    x = NextMember(f, x, std::min(s.x_right, last));
                    if (x > s.x_right || x > last) break;
                    const int E = RunEnd(f, x + 1, last);
                    emit(x, E - 1);
                    x = E + 1;
                }
            }
        }
        // On to the next row of the sweep; at its far end, nothing is pending beyond this row,
        // and the sweep turns back.
        if (dir > 0 ? y >= rows.hi : y <= rows.lo) {
            if (dir > 0)
                rows.hi = y;
            else
                rows.lo = y;
            dir = -dir;
        }
        y += dir;
    }
    return !rows.broken;
}

double Luma(double r, double g, double b) {
    return (0.114 * b + 0.587 * g) + 0.299 * r;
}

// Channel c of pixel (x, y) at the depth's scale, and a pixel of four written back.
template <bool D12>
inline int Get(const FrameHeader& fh, int x, int y, int c) {
    const unsigned char* p = FrameHeaderPixel(&fh, x, y);
    if constexpr (D12)
        return reinterpret_cast<const uint16_t*>(p)[c] >> 4;
    else
        return p[c];
}
template <bool D12>
inline void Put4(const FrameHeader& fh, int x, int y, const int v[4]) {
    unsigned char* p = FrameHeaderPixel(&fh, x, y);
    if constexpr (D12) {
        auto* w = reinterpret_cast<uint16_t*>(p);
        for (int c = 0; c < 4; c++)
            w[c] = uint16_t(v[c] << 4);
    } else {
        for (int c = 0; c < 4; c++)
            p[c] = uint8_t(v[c]);
    }
}

struct Ranges {
    int lo[3], hi[3]; // inner
    int olo[3], ohi[3];
};

Ranges MakeRanges(const int key[3], int hard, int soft, int limit) {
    Ranges r;
    for (int c = 0; c < 3; c++) {
        r.lo[c] = std::clamp(key[c] - hard, 0, limit);
        r.hi[c] = std::clamp(key[c] + hard, 0, limit);
        r.olo[c] = std::clamp(key[c] - hard - soft, 0, limit);
        r.ohi[c] = std::clamp(key[c] + hard + soft, 0, limit);
    }
    return r;
}

void CoverageFromRamps(int levels, int lumaLow, int lumaHigh, int rampLow, int rampHigh,
                       float opacity, float* table) {
    for (int v = 0; v < levels; v++) {
        float a;
        if (v < lumaLow)
            a = rampLow ? float(rampLow - (lumaLow - v)) / float(rampLow) : 0.0f;
        else if (v > lumaHigh)
            a = rampHigh ? float(rampHigh - (v - lumaHigh)) / float(rampHigh) : 0.0f;
        else
            a = 1.0f;
        table[v] = std::clamp(a, 0.0f, 1.0f) * opacity;
    }
}

void BuildCoverage(const Ranges& r, int levels, bool yuv, float opacity, float* table) {
    int lumaLow, lumaHigh, rampLow, rampHigh;
    if (yuv) {
        lumaLow = r.lo[1], lumaHigh = r.hi[1];
        rampLow = r.lo[1] - r.olo[1], rampHigh = r.ohi[1] - r.hi[1];
    } else {
        const double ll = Luma(r.lo[0], r.lo[1], r.lo[2]);
        const double lh = Luma(r.hi[0], r.hi[1], r.hi[2]);
        lumaLow = int(ll);
        lumaHigh = int(lh);
        rampLow = int(lumaLow - Luma(r.olo[0], r.olo[1], r.olo[2]));
        rampHigh = int(Luma(r.ohi[0], r.ohi[1], r.ohi[2]) - lumaHigh);
    }
    CoverageFromRamps(levels, lumaLow, lumaHigh, rampLow, rampHigh, opacity, table);
}

// The visited map: one byte a pixel of the source.
struct Visited {
    unsigned char* map = nullptr;
    int width = 0;
    // False for a fill that can tell painted pixels by their colour: its map is had (a fill
    // refused for want of it is refused whatever it paints) but neither cleared nor used.
    bool needed = true;
    bool Make(int w, int h, bool need = true) {
        width = w;
        needed = need;
        map = static_cast<unsigned char*>(WorkAlloc(nullptr, size_t(w) * size_t(h), need));
        return map != nullptr;
    }
    bool Seen(int x, int y) const { return map[size_t(y) * width + x]; }
    void Mark(int x, int y) { map[size_t(y) * width + x] = 1; }
    ~Visited() { p_free(&map); }
};

// Pointers of the current row of the buffers a fill reads and writes.
template <bool D12>
struct RowCache {
    const unsigned char *sr = nullptr, *rr = nullptr;
    unsigned char *dr = nullptr, *vr = nullptr;
    void Set(const FrameHeader& src, const FrameHeader& dst, const FrameHeader* rev, Visited& seen,
             int y) {
        sr = FrameHeaderRow(&src, y);
        dr = FrameHeaderRow(&dst, y);
        rr = rev ? FrameHeaderRow(rev, y) : nullptr;
        vr = seen.map + size_t(y) * seen.width;
    }
    static int At(const unsigned char* row, int x, int c) {
        if constexpr (D12)
            return reinterpret_cast<const uint16_t*>(row)[x * 4 + c] >> 4;
        else
            return row[x * 4 + c];
    }
    static void Put(unsigned char* row, int x, int c, int v) {
        if constexpr (D12)
            reinterpret_cast<uint16_t*>(row)[x * 4 + c] = uint16_t(v << 4);
        else
            row[x * 4 + c] = uint8_t(v);
    }
    // Alpha written back at 12 bits too, so every channel of a painted pixel loses its low bits.
    static void KeepAlpha(unsigned char* row, int x) {
        if constexpr (D12) Put(row, x, 3, At(row, x, 3));
    }
};

// The first member at x or after up to last (last + 1 when none): visited pixels are passed
// eight at a time, as memchr passes bytes that are not the one looked for.
template <class F>
inline int FirstMember(const F& f, const unsigned char* visited, int x, int last) {
    constexpr uint64_t kAllSeen = 0x0101010101010101ull;
    while (x <= last) {
        if (visited[x]) {
            while (x + 8 <= last + 1) {
                uint64_t w;
                std::memcpy(&w, visited + x, 8);
                if (w != kAllSeen) break;
                x += 8;
            }
            while (x <= last && visited[x])
                x++;
            continue;
        }
        if (f.Member(x)) return x;
        x++;
    }
    return x;
}

// Asks for the cache lines of pixels L .. R of row y in the source, the destination when it is
// another buffer, and the visited map when the fill keeps one.
inline void PrefetchRow(const FrameHeader& src, const FrameHeader& dst, const Visited& seen,
                        bool visit, int y, int L, int R) {
    const size_t bytes = size_t(R - L + 1) * size_t(src.inc);
    const unsigned char* s = FrameHeaderRow(&src, y) + size_t(L) * size_t(src.inc);
    for (size_t o = 0; o < bytes; o += 64)
        __builtin_prefetch(s + o, 1);
    if (dst.buffer != src.buffer) {
        const unsigned char* d = FrameHeaderRow(&dst, y) + size_t(L) * size_t(dst.inc);
        for (size_t o = 0; o < bytes; o += 64)
            __builtin_prefetch(d + o, 1);
    }
    if (visit) {
        const unsigned char* v = seen.map + size_t(y) * size_t(seen.width) + size_t(L);
        for (size_t o = 0; o < size_t(R - L + 1); o += 64)
            __builtin_prefetch(v + o, 1);
    }
}

// Membership of 8-bit pixels within the three outer ranges (or, INVERT, outside them), sixteen
// at a time: bit k of Block(x) for pixel x + k, members that are not visited. VISIT false serves
// the fills that need no visited map. A fill's run scans go through these.
template <bool VISIT, bool INVERT>
struct Scan8 {
    const unsigned char* src = nullptr; // the current row, set by the fill's Row
    const unsigned char* visited = nullptr;
    uint32_t lo[3] = {}, span[3] = {};
#if defined(__SSE2__)
    __m128i vlo{}, vhi{};
#endif
    // Made once a fill.
    void Init(const Ranges& r) {
        for (int c = 0; c < 3; c++)
            lo[c] = uint32_t(r.olo[c]), span[c] = uint32_t(r.ohi[c] - r.olo[c]);
#if defined(__SSE2__)
        alignas(16) unsigned char l[16], h[16];
        for (int k = 0; k < 4; k++) {
            for (int c = 0; c < 3; c++)
                l[4 * k + c] = uint8_t(r.olo[c]), h[4 * k + c] = uint8_t(r.ohi[c]);
            l[4 * k + 3] = 0, h[4 * k + 3] = 255; // alpha is never tested
        }
        vlo = _mm_load_si128(reinterpret_cast<const __m128i*>(l));
        vhi = _mm_load_si128(reinterpret_cast<const __m128i*>(h));
#endif
    }
    bool One(int x) const {
        if (VISIT && visited[x]) return false;
        uint32_t w;
        std::memcpy(&w, src + size_t(x) * 4, 4);
        bool in = true;
        for (int c = 0; c < 3; c++)
            in = in && uint32_t(((w >> (8 * c)) & 255u) - lo[c]) <= span[c];
        return in != INVERT;
    }
    unsigned Block(int x) const {
        unsigned bits = 0;
#if defined(__SSE2__)
        const __m128i zero = _mm_setzero_si128();
        const unsigned char* p = src + size_t(x) * 4;
        // A byte below its low or above its high leaves a non-zero saturated difference; a
        // pixel's four differences all zero make its lane all ones.
        auto in = [&](int q) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * q));
            const __m128i out = _mm_or_si128(_mm_subs_epu8(v, vhi), _mm_subs_epu8(vlo, v));
            return _mm_cmpeq_epi32(out, zero);
        };
        // The sixteen lanes narrowed to a byte each, in pixel order, then one bit each.
        const __m128i lanes =
            _mm_packs_epi16(_mm_packs_epi32(in(0), in(1)), _mm_packs_epi32(in(2), in(3)));
        bits = unsigned(_mm_movemask_epi8(lanes));
        if constexpr (INVERT) bits ^= 0xFFFFu;
        if constexpr (VISIT) {
            const __m128i seen = _mm_loadu_si128(reinterpret_cast<const __m128i*>(visited + x));
            bits &= unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(seen, zero)));
        }
#else
        for (int k = 0; k < 16; k++)
            bits |= unsigned(One(x + k)) << k;
#endif
        return bits;
    }
    // The first pixel at x or after that is no member, at most last + 1.
    int RunEnd(int x, int last) const {
        while (x + 16 <= last + 1) {
            const unsigned b = Block(x);
            if (b != 0xFFFFu) return x + __builtin_ctz(~b);
            x += 16;
        }
        while (x <= last && One(x))
            x++;
        return x;
    }
    // The first member in x..last, or last + 1.
    int NextMember(int x, int last) const {
        while (x + 16 <= last + 1) {
            const unsigned b = Block(x);
            if (b) return x + __builtin_ctz(b);
            x += 16;
        }
        while (x <= last && !One(x))
            x++;
        return x;
    }
    // The first member going left from x down to 0 with every pixel between a member (x + 1
    // when x is none).
    int RunStart(int x) const {
        int L = x + 1;
        // Most runs begin where the span does: one pixel tells, and the line left of it (often
        // another cache line) is not read.
        if (L == 0 || !One(L - 1)) return L;
        L--;
        while (L >= 16) {
            const unsigned b = Block(L - 16);
            if (b != 0xFFFFu) return L - 16 + (32 - __builtin_clz(~b & 0xFFFFu));
            L -= 16;
        }
        while (L > 0 && One(L - 1))
            L--;
        return L;
    }
};

// The word a run of 8-bit pixels is painted with: the bits it keeps of each pixel (alpha and the
// channels not enabled) and the fill colour's bits put in their place. Made once a fill.
struct FillWord {
    uint32_t keep = 0xFFFFFFFFu, put = 0;
    void Make(const bool on[3], const int colour[3]) {
        unsigned char bytes[4] = {0, 0, 0, 0}, mask[4] = {0xFF, 0xFF, 0xFF, 0xFF};
        for (int c = 0; c < 3; c++)
            if (on[c]) bytes[c] = uint8_t(colour[c]), mask[c] = 0;
        std::memcpy(&put, bytes, 4), std::memcpy(&keep, mask, 4);
    }
};

// A run of 8-bit pixels given the fill colour whole: each pixel one word, its enabled channels
// replaced and the others (alpha among them) kept. False for the forms that go pixel by pixel
// (12 bits, a reveal, a soft edge or part opacity).
template <bool D12, bool REVEAL>
[[gnu::always_inline]] inline bool FillWords(bool full, const FillWord& word, unsigned char* row,
                                             int L, int R) {
    if constexpr (D12 || REVEAL) {
        return false;
    } else {
        if (!full) return false;
        const uint32_t keep = word.keep, put = word.put;
        unsigned char* p = row + size_t(L) * 4;
        int x = L;
#if defined(__SSE2__)
        // Four pixels a store; a run of four or more ends with the four pixels up to its end,
        // which may overlap the store before it: painting a pixel twice leaves it as once.
        const __m128i k = _mm_set1_epi32(int(keep)), v = _mm_set1_epi32(int(put));
        auto four = [&](unsigned char* at) {
            __m128i* q = reinterpret_cast<__m128i*>(at);
            _mm_storeu_si128(q, _mm_or_si128(_mm_and_si128(_mm_loadu_si128(q), k), v));
        };
        if (R - L + 1 >= 4) {
            // The last four are read before the stores that may overlap them (a read of bytes
            // just stored in part would wait for them).
            __m128i* tail = reinterpret_cast<__m128i*>(row + size_t(R - 3) * 4);
            const __m128i last = _mm_or_si128(_mm_and_si128(_mm_loadu_si128(tail), k), v);
            for (; x + 4 <= R + 1; x += 4, p += 16)
                four(p);
            if (x <= R) _mm_storeu_si128(tail, last);
            return true;
        }
#endif
        for (; x <= R; x++, p += 4) {
            uint32_t w;
            std::memcpy(&w, p, 4);
            w = (w & keep) | put;
            std::memcpy(p, &w, 4);
        }
        return true;
    }
}

// What the four-channel fills share: whether they keep a visited map (false when a fill can
// tell painted pixels by their colour), the 8-bit run scans and the paint word, and the run
// operations over them for a fill K (its Member, Belongs, Paint and current row). At 12 bits
// the runs go pixel by pixel.
template <bool D12, bool REVEAL, bool INVERT>
struct FourRuns {
    bool visit = true;
    Scan8<true, INVERT> scanSeen{};
    Scan8<false, INVERT> scanAll{};
    FillWord word{};
    void Init(const Ranges& r, const bool on[3], const int colour[3]) {
        scanSeen.Init(r), scanAll.Init(r), word.Make(on, colour);
    }
    template <class Cache>
    void Row(const Cache& row) {
        scanSeen.src = scanAll.src = row.sr;
        scanSeen.visited = row.vr;
    }
    template <class Do>
    auto Scan(Do what) const {
        if (visit) return what(scanSeen);
        return what(scanAll);
    }
    template <class K>
    int RunEnd(const K& k, int x, int last) const {
        if constexpr (!D12) {
            return Scan([&](const auto& s) { return s.RunEnd(x, last); });
        } else {
            while (x <= last && k.Belongs(x))
                x++;
            return x;
        }
    }
    template <class K>
    int RunStart(const K& k, int x) const {
        if constexpr (!D12) {
            return Scan([&](const auto& s) { return s.RunStart(x); });
        } else {
            int L = x + 1;
            while (L > 0 && k.Belongs(L - 1))
                L--;
            return L;
        }
    }
    template <class K>
    int NextMember(const K& k, int x, int last) const {
        if constexpr (!D12) {
            return Scan([&](const auto& s) { return s.NextMember(x, last); });
        } else {
            if (visit) return FirstMember(k, k.row.vr, x, last);
            while (x <= last && !k.Member(x))
                x++;
            return x;
        }
    }
    template <class K>
    void PaintRun(K& k, int L, int R) const {
        if (!FillWords<D12, REVEAL>(k.full, word, k.row.dr, L, R))
            for (int x = L; x <= R; x++)
                k.Paint(x);
        if (visit) std::memset(k.row.vr + L, 1, size_t(R - L + 1));
    }
};

// The luma of every channel level, as BT.601 weights times the level, summed in the order of
// the coverage's luma so the index is the same.
struct LumaTables {
    double r[4096], g[4096], b[4096];
    explicit LumaTables(int levels) {
        for (int v = 0; v < levels; v++)
            r[v] = 0.299 * v, g[v] = 0.587 * v, b[v] = 0.114 * v;
    }
};

// Four-channel seed fill: membership within the outer ranges, coverage by luma (or Y).
template <bool D12, bool YUV, bool REVEAL>
struct SeedFour {
    const FrameHeader &src, &dst, *rev;
    Visited& seen;
    const Ranges& r;
    const float* table;
    const LumaTables* luma;
    int colour[3];
    bool on[3];
    RowCache<D12> row{};
    using RC = RowCache<D12>;
    bool Member(int x) const {
        for (int c = 0; c < 3; c++) {
            const int v = RC::At(row.sr, x, c);
            if (v < r.olo[c] || v > r.ohi[c]) return false;
        }
        return true;
    }
    // A hard fill at full opacity covers every member fully (its luma cannot leave the inner
    // range), so the luma is not needed.
    bool full = false;
    // The visited flag, run scans and paint word.
    FourRuns<D12, REVEAL, false> runs{};
    bool Belongs(int x) const { return (!runs.visit || !row.vr[x]) && Member(x); }
    void Row(int y) { row.Set(src, dst, rev, seen, y), runs.Row(row); }
    void Paint(int x) {
        const int s0 = RC::At(row.sr, x, 0), s1 = RC::At(row.sr, x, 1), s2 = RC::At(row.sr, x, 2);
        const int s[3] = {s0, s1, s2};
        const int index = full ? 0 : YUV ? s1 : int((luma->b[s2] + luma->g[s1]) + luma->r[s0]);
        const float a = full ? 1.0f : table[index];
        const float b = 1.0f - a;
        for (int c = 0; c < 3; c++) {
            if (!on[c]) continue;
            const int f = REVEAL ? RC::At(row.rr, x, c) : colour[c];
            // Full coverage gives the fill colour and none the source, as the mix would.
            const int v = a == 1.0f ? f : a == 0.0f ? s[c] : int(float(f) * a + b * float(s[c]));
            RC::Put(row.dr, x, c, v);
        }
        if constexpr (D12) {
            for (int c = 0; c < 3; c++)
                if (!on[c]) RC::Put(row.dr, x, c, RC::At(row.dr, x, c));
        }
        RC::KeepAlpha(row.dr, x);
        if (runs.visit) row.vr[x] = 1;
    }
};

// Four-channel boundary fill: membership outside the boundary range, a hard copy of the colour.
template <bool D12, bool YUV, bool REVEAL>
struct BoundaryFour {
    const FrameHeader &src, &dst, *rev;
    Visited& seen;
    const Ranges& r;
    int colour[3];
    bool on[3];
    RowCache<D12> row{};
    using RC = RowCache<D12>;
    bool Member(int x) const {
        for (int c = 0; c < 3; c++) {
            const int v = RC::At(row.sr, x, c);
            if (v < r.olo[c] || v > r.ohi[c]) return true;
        }
        return false;
    }
    bool full = true; // always hard
    FourRuns<D12, REVEAL, true> runs{};
    bool Belongs(int x) const { return (!runs.visit || !row.vr[x]) && Member(x); }
    void Row(int y) { row.Set(src, dst, rev, seen, y), runs.Row(row); }
    void Paint(int x) {
        for (int c = 0; c < 3; c++)
            RC::Put(row.dr, x, c,
                    on[c] ? (REVEAL ? RC::At(row.rr, x, c) : colour[c]) : RC::At(row.dr, x, c));
        RC::KeepAlpha(row.dr, x);
        if (runs.visit) row.vr[x] = 1;
    }
};

bool Usable(const PaintBuffer* b) {
    return b && b->Fh.buffer;
}
bool Covers(const PaintBuffer* b, const PaintBuffer* source) {
    return b->Fh.width >= source->Fh.width && b->Fh.height >= source->Fh.height &&
           b->Fh.depth == source->Fh.depth;
}
// Four channels of the depth's size a pixel.
bool FourChannels(const PaintBuffer* b) {
    return b->Fh.inc == 4 * (b->Fh.depth == 12 ? 2 : 1);
}

void SayNoMemory(const char* what) {
    MessageDisplay(PAINT_MSG_REFUSED, what);
}

struct FourArgs {
    PaintBuffer *source, *destination, *reveal;
    int x, y, hard, soft;
    int colour[3];
    int *xMin, *yMin, *xMax, *yMax;
    float opacity;
    int on[3];
    bool yuv;
};

// The arguments of the four-channel forms, colour and enables in pixel channel order.
FourArgs Args(PaintBuffer* source, PaintBuffer* destination, PaintBuffer* reveal, int x, int y,
              int hard, int soft, int c0, int c1, int c2, int* xMin, int* yMin, int* xMax,
              int* yMax, float opacity, int on0, int on1, int on2, int yuv) {
    FourArgs a;
    a.source = source, a.destination = destination, a.reveal = reveal;
    a.x = x, a.y = y, a.hard = hard, a.soft = soft;
    a.colour[0] = c0, a.colour[1] = c1, a.colour[2] = c2;
    a.xMin = xMin, a.yMin = yMin, a.xMax = xMax, a.yMax = yMax;
    a.opacity = opacity;
    a.on[0] = on0, a.on[1] = on1, a.on[2] = on2;
    a.yuv = yuv != 0;
    return a;
}

bool FourRefused(const FourArgs& a) {
    if (!Usable(a.source) || !Usable(a.destination)) return true;
    if (a.reveal && !Usable(a.reveal)) return true;
    const FrameHeader& s = a.source->Fh;
    if (a.x < 0 || a.y < 0 || a.x >= s.width || a.y >= s.height) return true;
    if (!a.on[0] && !a.on[1] && !a.on[2]) return true;
    if (s.depth != 8 && s.depth != 12) return true;
    if (a.hard < 0 || a.soft < 0) return true;
    if (!Covers(a.destination, a.source) || (a.reveal && !Covers(a.reveal, a.source))) return true;
    if (!FourChannels(a.source) || !FourChannels(a.destination) ||
        (a.reveal && !FourChannels(a.reveal)))
        return true;
    return false;
}

// Whether a four-channel fill must keep a visited map. It need not when it paints its source in
// place with the constant colour, wholly, and a painted pixel can no longer be a member: a seed
// fill writing some channel outside its range, a boundary fill writing all three within the
// boundary's. The membership test then says on its own what the map would have said.
bool NeedsVisited(const FourArgs& a, const Ranges& r, bool seed) {
    const FrameHeader &s = a.source->Fh, &d = a.destination->Fh;
    const bool inPlace = s.buffer == d.buffer && s.rowInc == d.rowInc && s.inc == d.inc &&
                         s.fmt == d.fmt && s.depth == d.depth;
    if (!inPlace || a.reveal) return true;
    const int shift = s.depth == 12 ? 4 : 0;
    bool anyOut = false, allIn = true;
    for (int c = 0; c < 3; c++) {
        // The colour as it is stored and read back.
        const int v = ((a.colour[c] << shift) & (s.depth == 12 ? 0xFFFF : 0xFF)) >> shift;
        const bool in = v >= r.olo[c] && v <= r.ohi[c];
        if (a.on[c] && !in) anyOut = true;
        if (!a.on[c] || !in) allIn = false;
    }
    return seed ? !(a.soft == 0 && a.opacity == 1.0f && anyOut) : !allIn;
}

template <template <bool, bool, bool> class Kind, bool D12, bool YUV, bool REVEAL, class... Extra>
bool RunFour(const FourArgs& a, Visited& seen, const Ranges& r, Box* box, Extra... extra) {
    Kind<D12, YUV, REVEAL> f{a.source->Fh,
                             a.destination->Fh,
                             a.reveal ? &a.reveal->Fh : nullptr,
                             seen,
                             r,
                             extra...,
                             {a.colour[0], a.colour[1], a.colour[2]},
                             {a.on[0] != 0, a.on[1] != 0, a.on[2] != 0}};
    if constexpr (requires { f.table; }) f.full = a.soft == 0 && a.opacity == 1.0f;
    f.runs.visit = seen.needed;
    f.runs.Init(r, f.on, f.colour);
    return SpanFill(f, a.source->Fh.width, a.source->Fh.height, a.x, a.y, box);
}

template <template <bool, bool, bool> class Kind, class... Extra>
bool Dispatch(const FourArgs& a, Visited& seen, const Ranges& r, Box* box, Extra... extra) {
    const bool d12 = a.source->Fh.depth == 12, rev = a.reveal != nullptr;
    if (d12) {
        if (a.yuv)
            return rev ? RunFour<Kind, true, true, true>(a, seen, r, box, extra...)
                       : RunFour<Kind, true, true, false>(a, seen, r, box, extra...);
        return rev ? RunFour<Kind, true, false, true>(a, seen, r, box, extra...)
                   : RunFour<Kind, true, false, false>(a, seen, r, box, extra...);
    }
    if (a.yuv)
        return rev ? RunFour<Kind, false, true, true>(a, seen, r, box, extra...)
                   : RunFour<Kind, false, true, false>(a, seen, r, box, extra...);
    return rev ? RunFour<Kind, false, false, true>(a, seen, r, box, extra...)
               : RunFour<Kind, false, false, false>(a, seen, r, box, extra...);
}

void WriteBox(const FourArgs& a, Box box) {
    const FrameHeader& s = a.source->Fh;
    if (a.xMin) *a.xMin = std::max(box.x0, 0);
    if (a.yMin) *a.yMin = std::max(box.y0, 0);
    if (a.xMax) *a.xMax = std::min(box.x1, s.width - 1);
    if (a.yMax) *a.yMax = std::min(box.y1, s.height - 1);
}

int SeedFill(const FourArgs& a) {
    if (FourRefused(a)) return PAINT_FILL_NOTHING;
    const FrameHeader& s = a.source->Fh;
    const bool d12 = s.depth == 12;
    const int limit = d12 ? 4095 : 255;
    int key[3];
    for (int c = 0; c < 3; c++)
        key[c] = d12 ? Get<true>(s, a.x, a.y, c) : Get<false>(s, a.x, a.y, c);
    const Ranges r = MakeRanges(key, a.hard, a.soft, limit);
    Visited seen;
    if (!seen.Make(s.width, s.height, NeedsVisited(a, r, true))) {
        SayNoMemory("no memory for the fill");
        return PAINT_FILL_NO_MEMORY;
    }
    float table[4096];
    BuildCoverage(r, limit + 1, a.yuv, a.opacity, table);
    Box box{};
    const float* t = table;
    static const LumaTables luma(4096);
    const LumaTables* l = &luma;
    const bool whole = Dispatch<SeedFour>(a, seen, r, &box, t, l);
    WriteBox(a, box);
    if (!whole) {
        SayNoMemory("no memory to finish the fill: part of the region is unfilled");
        return PAINT_FILL_NO_MEMORY;
    }
    return PAINT_FILL_DONE;
}

int BoundaryFill(const FourArgs& a) {
    if (FourRefused(a)) return PAINT_FILL_NOTHING;
    const FrameHeader& s = a.source->Fh;
    const bool d12 = s.depth == 12;
    const int limit = d12 ? 4095 : 255;
    int key[3];
    if (a.yuv)
        key[0] = BFillPickBNumeric.value, key[1] = BFillPickRNumeric.value,
        key[2] = BFillPickGNumeric.value;
    else
        key[0] = BFillPickRNumeric.value, key[1] = BFillPickGNumeric.value,
        key[2] = BFillPickBNumeric.value;
    const Ranges r = MakeRanges(key, a.hard, a.soft, limit);
    // A seed on the boundary itself is a pick of the boundary: nothing to fill.
    bool seedOutside = false;
    for (int c = 0; c < 3; c++) {
        const int v = d12 ? Get<true>(s, a.x, a.y, c) : Get<false>(s, a.x, a.y, c);
        if (v < r.olo[c] || v > r.ohi[c]) seedOutside = true;
    }
    if (!seedOutside) return PAINT_FILL_NOTHING;
    Visited seen;
    if (!seen.Make(s.width, s.height, NeedsVisited(a, r, false))) {
        SayNoMemory("no memory for the fill");
        return PAINT_FILL_NO_MEMORY;
    }
    Box box{};
    const bool whole = Dispatch<BoundaryFour>(a, seen, r, &box);
    WriteBox(a, box);
    if (!whole) {
        SayNoMemory("no memory to finish the fill: part of the region is unfilled");
        return PAINT_FILL_NO_MEMORY;
    }
    return PAINT_FILL_DONE;
}

// ---- Mask forms: one channel ----

template <bool D12>
struct MaskChannel {
    const FrameHeader* fh;
    int offset; // byte offset of the channel in a pixel
    int Get(int x, int y) const {
        const unsigned char* p = FrameHeaderPixel(fh, x, y) + offset;
        if constexpr (D12)
            return *reinterpret_cast<const uint16_t*>(p) >> 4;
        else
            return *p;
    }
    void Put(int x, int y, int v) const {
        unsigned char* p = FrameHeaderPixel(fh, x, y) + offset;
        if constexpr (D12)
            *reinterpret_cast<uint16_t*>(p) = uint16_t(v << 4);
        else
            *p = uint8_t(v);
    }
};

template <bool D12>
struct SeedMask {
    MaskChannel<D12> src, dst, rev;
    Visited& seen;
    int lo, hi;
    const float* table;
    int y = 0;
    void Row(int row) { y = row; }
    bool Belongs(int x) const {
        if (seen.Seen(x, y)) return false;
        const int v = src.Get(x, y);
        return v >= lo && v <= hi;
    }
    void Paint(int x) {
        const int v = src.Get(x, y);
        const float a = table[v];
        const float ra = float(rev.Get(x, y)) * a;
        dst.Put(x, y, int(double(ra) + double(1.0f - a) * v));
        seen.Mark(x, y);
    }
};

template <bool D12>
struct BoundaryMask {
    MaskChannel<D12> src, dst, rev;
    Visited& seen;
    int lo, hi;
    int y = 0;
    void Row(int row) { y = row; }
    bool Belongs(int x) const {
        if (seen.Seen(x, y)) return false;
        const int v = src.Get(x, y);
        return v < lo || v > hi;
    }
    void Paint(int x) {
        dst.Put(x, y, rev.Get(x, y));
        seen.Mark(x, y);
    }
};

int ChannelOffset(const FrameHeader& fh, int selector) {
    return ClrGetChnlIndex(fh.fmt, selector) * (fh.depth == 8 ? 1 : 2);
}

bool MaskRefused(PaintBuffer* src, PaintBuffer* dst, PaintBuffer* rev, int x, int y, int hard,
                 int soft) {
    if (!Usable(src) || !Usable(dst) || !Usable(rev)) return true;
    const FrameHeader& s = src->Fh;
    if (x < 0 || y < 0 || x >= s.width || y >= s.height) return true;
    if (s.depth != 8 && s.depth != 12) return true;
    if (hard < 0 || soft < 0) return true;
    return !Covers(dst, src) || !Covers(rev, src);
}

template <bool D12>
int MaskFill(PaintBuffer* src, PaintBuffer* dst, PaintBuffer* rev, int x, int y, int hard, int soft,
             float opacity, bool boundary) {
    const FrameHeader& s = src->Fh;
    const int limit = D12 ? 4095 : 255;
    MaskChannel<D12> cs{&s, ChannelOffset(s, CLR_RED)};
    MaskChannel<D12> cd{&dst->Fh, ChannelOffset(dst->Fh, CLR_RED)};
    MaskChannel<D12> cr{&rev->Fh, ChannelOffset(rev->Fh, CLR_GREEN)};
    const int key = boundary ? BFillPickRNumeric.value : cs.Get(x, y);
    const int lo = std::clamp(key - hard, 0, limit), hi = std::clamp(key + hard, 0, limit);
    const int olo = std::clamp(key - hard - soft, 0, limit);
    const int ohi = std::clamp(key + hard + soft, 0, limit);
    if (boundary) {
        const int v = cs.Get(x, y);
        if (v >= olo && v <= ohi) return PAINT_FILL_NOTHING;
    }
    Visited seen;
    if (!seen.Make(s.width, s.height)) {
        SayNoMemory("no memory for the fill");
        return PAINT_FILL_NO_MEMORY;
    }
    bool whole;
    if (boundary) {
        BoundaryMask<D12> f{cs, cd, cr, seen, olo, ohi};
        whole = SpanFill(f, s.width, s.height, x, y, nullptr);
    } else {
        float table[4096];
        CoverageFromRamps(limit + 1, lo, hi, lo - olo, ohi - hi, opacity, table);
        SeedMask<D12> f{cs, cd, cr, seen, olo, ohi, table};
        whole = SpanFill(f, s.width, s.height, x, y, nullptr);
    }
    if (!whole) {
        SayNoMemory("no memory to finish the fill: part of the region is unfilled");
        return PAINT_FILL_NO_MEMORY;
    }
    return PAINT_FILL_DONE;
}

} // namespace paintfillcore

int PaintSeedFillRGB(PaintBuffer* source, PaintBuffer* destination, PaintBuffer* reveal, int x,
                     int y, int hard, int soft, int red, int green, int blue, int* xMin, int* yMin,
                     int* xMax, int* yMax, float opacity, int redOn, int greenOn, int blueOn) {
    return paintfillcore::SeedFill(paintfillcore::Args(source, destination, reveal, x, y, hard,
                                                       soft, red, green, blue, xMin, yMin, xMax,
                                                       yMax, opacity, redOn, greenOn, blueOn, 0));
}

int PaintSeedFillYUV(PaintBuffer* source, PaintBuffer* destination, PaintBuffer* reveal, int x,
                     int y, int hard, int soft, int u, int yy, int v, int* xMin, int* yMin,
                     int* xMax, int* yMax, float opacity, int uOn, int yOn, int vOn) {
    return paintfillcore::SeedFill(paintfillcore::Args(source, destination, reveal, x, y, hard,
                                                       soft, v, yy, u, xMin, yMin, xMax, yMax,
                                                       opacity, vOn, yOn, uOn, 1));
}

int PaintBoundaryFillRGB(PaintBuffer* source, PaintBuffer* destination, PaintBuffer* reveal, int x,
                         int y, int hard, int soft, int red, int green, int blue, int* xMin,
                         int* yMin, int* xMax, int* yMax, float opacity, int redOn, int greenOn,
                         int blueOn) {
    return paintfillcore::BoundaryFill(
        paintfillcore::Args(source, destination, reveal, x, y, hard, soft, red, green, blue, xMin,
                            yMin, xMax, yMax, opacity, redOn, greenOn, blueOn, 0));
}

int PaintBoundaryFillYUV(PaintBuffer* source, PaintBuffer* destination, PaintBuffer* reveal, int x,
                         int y, int hard, int soft, int u, int yy, int v, int* xMin, int* yMin,
                         int* xMax, int* yMax, float opacity, int uOn, int yOn, int vOn) {
    return paintfillcore::BoundaryFill(paintfillcore::Args(source, destination, reveal, x, y, hard,
                                                           soft, v, yy, u, xMin, yMin, xMax, yMax,
                                                           opacity, vOn, yOn, uOn, 1));
}

int PaintSeedFillMaskDrawRGB(PaintBuffer* maskSource, PaintBuffer* maskDestination,
                             PaintBuffer* reveal, int x, int y, int hard, int soft, int,
                             float opacity) {
    if (paintfillcore::MaskRefused(maskSource, maskDestination, reveal, x, y, hard, soft))
        return PAINT_FILL_NOTHING;
    if (maskSource->Fh.depth == 12)
        return paintfillcore::MaskFill<true>(maskSource, maskDestination, reveal, x, y, hard, soft,
                                             opacity, false);
    return paintfillcore::MaskFill<false>(maskSource, maskDestination, reveal, x, y, hard, soft,
                                          opacity, false);
}

int PaintBoundaryFillMaskDrawRGB(PaintBuffer* maskSource, PaintBuffer* maskDestination,
                                 PaintBuffer* reveal, int x, int y, int hard, int soft) {
    if (paintfillcore::MaskRefused(maskSource, maskDestination, reveal, x, y, hard, soft))
        return PAINT_FILL_NOTHING;
    if (maskSource->Fh.depth == 12)
        return paintfillcore::MaskFill<true>(maskSource, maskDestination, reveal, x, y, hard, soft,
                                             1.0f, true);
    return paintfillcore::MaskFill<false>(maskSource, maskDestination, reveal, x, y, hard, soft,
                                          1.0f, true);
}

int PaintFillCoverageTable(int depth, int yuv, const int key[3], int hard, int soft, float opacity,
                           float* table) {
    if (depth != 8 && depth != 12) return 0;
    const int limit = depth == 12 ? 4095 : 255;
    paintfillcore::BuildCoverage(paintfillcore::MakeRanges(key, hard, soft, limit), limit + 1,
                                 yuv != 0, opacity, table);
    return 1;
}

void PaintFillFailAllocationsAfter(int n) {
    paintfillcore::failAfter = n;
}
