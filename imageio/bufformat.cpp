// The buffer-format word, sample scaling between file and frame depths, and the row
// conversions, LUT applications and fills that every driver uses. The inner loops pick their
// scaling case once per row, so no test is made per sample.
#include "imageio/imdriver.h"

#include <algorithm>
#include <cstring>
#include <vector>

// Packs the word: layout in the low bits under the mask, then the kind, frame depth in bits 16 to
// 23 and file depth in bits 24 to 31. An 8-bit frame and 10-bit file give 0x0A08 in the upper
// half. A frame depth other than 8 or 12 leaves the kind at 0, which the shift functions answer
// with 0 and the row functions with no write.
uint32_t IM_BufFmtDefineNBits(int frameBits, int fileBits, uint32_t layout) {
    uint32_t kind = frameBits == 12  ? uint32_t(IM_BUF_KIND16)
                    : frameBits == 8 ? uint32_t(IM_BUF_KIND8)
                                     : 0u;
    return (layout & IM_BUF_LAYOUTMASK) | kind | uint32_t(frameBits & 0xff) << 16 |
           uint32_t(fileBits & 0xff) << 24;
}

uint32_t IM_BufFmtDefine(const IMImageRecord* image, uint32_t layout) {
    return IM_BufFmtDefineNBits(image->frameBits, image->fileBits, layout);
}

// The value is in the frame's nominal depth, so a 16-bit frame gets the 12-bit 4095;
// IM_ConstToFrame widens it to a word when it stores it.
int IM_BufFmtOpaqueAlpha(uint32_t w) {
    switch (IM_BufFmtKind(w)) {
    case IM_BUF_KIND8:
        return 255;
    case IM_BUF_KIND16:
        return 4095;
    default:
        return 0;
    }
}

int IM_BufFmtFrameNChan(uint32_t w) {
    int k = IM_BufFmtKind(w);
    return k == IM_BUF_KIND8 || k == IM_BUF_KIND16 ? 3 : -1;
}

// Left shift that brings a file sample's top bit to the top of the frame sample: 10 bits into a
// 16-bit frame gives 6, 4 bits into an 8-bit frame gives 4. For a given depth at least one of this
// and the right shift is 0.
int IM_BufFmtToFrameShiftLeft(uint32_t w) {
    int f = IM_BufFmtFileBits(w);
    switch (IM_BufFmtKind(w)) {
    case IM_BUF_KIND8:
        return f <= 8 ? 8 - f : 0;
    case IM_BUF_KIND16:
        return f < 16 ? 16 - f : 0;
    default:
        return 0;
    }
}

// Takes over where the file is deeper than the frame sample: 10 bits into an 8-bit frame gives 2,
// so 1023 becomes 255.
int IM_BufFmtToFrameShiftRight(uint32_t w) {
    int f = IM_BufFmtFileBits(w);
    switch (IM_BufFmtKind(w)) {
    case IM_BUF_KIND8:
        return f > 8 ? f - 8 : 0;
    case IM_BUF_KIND16:
        return f > 16 ? f - 16 : 0;
    default:
        return 0;
    }
}

// The 16-bit kind is measured from 16 bits, not from its nominal 12, because the stored words use
// the full range: a 10-bit file gives 6.
int IM_BufFmtToFileShiftRight(uint32_t w) {
    int f = IM_BufFmtFileBits(w);
    switch (IM_BufFmtKind(w)) {
    case IM_BUF_KIND8:
        return f < 8 ? 8 - f : 0;
    case IM_BUF_KIND16:
        return f < 16 ? 16 - f : 0;
    default:
        return 0;
    }
}

int IM_BufFmtToFileShiftLeft(uint32_t w) {
    int f = IM_BufFmtFileBits(w);
    return IM_BufFmtKind(w) == IM_BUF_KIND8 && f > 8 ? f - 8 : 0;
}

namespace {

// Runs body(f) with f the scaling function of (right, left, file bits), chosen once.
template <class Body>
void WithScale(int right, int left, int fileBits, Body body) {
    // A right shift wins and left is then ignored, since narrowing has no low bits to fill.
    if (right > 0) {
        body([right](unsigned v) { return v >> right; });
        return;
    }
    // In widening, d is the shift that puts the sample's own top bits into the low bits left
    // empty. For 10 bits into a 16-bit frame left is 6 and d is 4, so 1023 gives 63 | 65472 =
    // 65535 and 0 stays 0.
    int d = fileBits - left;
    if (d == 0 && left == 0) {
        body([](unsigned v) { return v; });
    } else if (d >= 0) {
        body([d, left](unsigned v) { return (v >> d) | (v << left); });
    } else {
        // A negative d means the sample is too short to fill the gap, and a shift by a negative
        // count is undefined, so the second copy moves left too. One bit into an 8-bit frame has
        // left 7 and d -6: 1 gives 64 | 128 = 192.
        body([d, left](unsigned v) { return (v << -d) | (v << left); });
    }
}

// Steps count samples, not bytes. The cases differ in stride alone and give equal values; a step
// fixed at 1 leaves the compiler a simpler loop. The cast to D cuts off what a left shift pushed
// above the sample size.
template <class S, class D, class F>
inline void Move(const S* s, int sstep, D* d, int dstep, int n, F f) {
    if (sstep == 1 && dstep == 1) {
        for (int i = 0; i < n; ++i)
            d[i] = D(f(unsigned(s[i])));
    } else if (sstep == 1) {
        for (int i = 0; i < n; ++i)
            d[size_t(i) * dstep] = D(f(unsigned(s[i])));
    } else if (dstep == 1) {
        for (int i = 0; i < n; ++i)
            d[i] = D(f(unsigned(s[size_t(i) * sstep])));
    } else {
        for (int i = 0; i < n; ++i)
            d[size_t(i) * dstep] = D(f(unsigned(s[size_t(i) * sstep])));
    }
}

// The generic lambda makes one copy of Move for each scaling function, which is how the choice
// made in WithScale stays outside the loop.
template <class S, class D>
void Convert(const S* s, int sstep, D* d, int dstep, int n, int right, int left, int fileBits) {
    WithScale(right, left, fileBits, [&](auto f) { Move(s, sstep, d, dstep, n, f); });
}

// A count of zero or less writes nothing, which FillMargins needs when there is no left margin.
template <class D>
void SetSamples(D* d, int step, int n, D v) {
    for (int i = 0; i < n; ++i)
        d[size_t(i) * step] = v;
}

// Takes the layout already extracted by IM_BufFmtLayout; a whole format word would match neither
// value.
bool Interleaved(uint32_t layout) {
    return layout == IM_BUF_BYTES_INTERLEAVED || layout == IM_BUF_WORDS_INTERLEAVED;
}
bool FileWords(uint32_t layout) {
    return layout == IM_BUF_WORDS_INTERLEAVED || layout == IM_BUF_WORDS_PLANAR;
}

// Here row points at the frame row's first pixel, not at the rectangle. With a frame of 10, x 2
// and width 5, channel c is set in columns 0 to 1 and 7 to 9, and the image columns between are
// left alone.
template <class D>
void FillMargins(D* row, int frameWidth, int c, int step, int x, int width, D v) {
    SetSamples(row + c, step, std::max(0, x), v);
    int from = x + width;
    if (from < frameWidth) SetSamples(row + size_t(from) * step + c, step, frameWidth - from, v);
}

// Three rows of 16-bit samples woven into pixels of three samples, every sample scaled as
// (v >> a) | (v << b) and cut to the frame's sample size: the one pass over the frame row that
// a planar file's three channels take, where one channel at a time writes every third sample
// and leaves the loop scalar. Built for AVX2 and for the baseline, the one the processor runs
// chosen when the program loads (clang, for the fuzzing builds, builds the baseline only).
#if defined(__clang__)
#define IM_ROWS
#else
// The two attributes do separate work: target_clones builds both bodies and the dispatch between
// them, and optimize turns the vectoriser on for these functions whatever level the rest is built
// at.
#define IM_ROWS __attribute__((target_clones("avx2", "default"), optimize("tree-vectorize")))
#endif
// The __restrict on d promises that it overlaps none of the sources. The sources are read only, so
// they may be one and the same row, as WeaveRow passes for a single-channel file. Both shifts must
// stay below 32. For 10-bit samples into bytes, a is 2 and sh is 16: 1023 >> 2 is 255 and the
// other term has no low bits.
IM_ROWS void WeaveBytes(const uint16_t* __restrict r, const uint16_t* __restrict g,
                        const uint16_t* __restrict b, uint8_t* __restrict d, int n, unsigned a,
                        unsigned sh) {
    for (int i = 0; i < n; ++i) {
        const unsigned x = r[i], y = g[i], z = b[i];
        d[3 * i] = uint8_t((x >> a) | (x << sh));
        d[3 * i + 1] = uint8_t((y >> a) | (y << sh));
        d[3 * i + 2] = uint8_t((z >> a) | (z << sh));
    }
}
// Moves bytes with no scaling, so it suits 8-bit file samples going into an 8-bit frame, the
// condition IM_StoresBytesRGB tests.
IM_ROWS void WeaveSame(const uint8_t* __restrict r, const uint8_t* __restrict g,
                       const uint8_t* __restrict b, uint8_t* __restrict d, int n) {
    for (int i = 0; i < n; ++i) {
        d[3 * i] = r[i];
        d[3 * i + 1] = g[i];
        d[3 * i + 2] = b[i];
    }
}
// Same weave with 16-bit results. For 10-bit samples a is 4 and sh is 6, which takes 1023 to
// 65535.
IM_ROWS void WeaveWords(const uint16_t* __restrict r, const uint16_t* __restrict g,
                        const uint16_t* __restrict b, uint16_t* __restrict d, int n, unsigned a,
                        unsigned sh) {
    for (int i = 0; i < n; ++i) {
        const unsigned x = r[i], y = g[i], z = b[i];
        d[3 * i] = uint16_t((x >> a) | (x << sh));
        d[3 * i + 1] = uint16_t((y >> a) | (y << sh));
        d[3 * i + 2] = uint16_t((z >> a) | (z << sh));
    }
}

// The shifts (a, b) of WeaveBytes and WeaveWords that WithScale's function of (right, left,
// file bits) comes to; false for the rare scaling that shifts left twice.
bool WeaveShifts(int right, int left, int fileBits, unsigned* a, unsigned* b) {
    // Same precedence as in WithScale: with a right shift present, left plays no part.
    if (right > 0) {
        *a = unsigned(right);
        *b = 16; // nothing of v << 16 is left in a sample
        // A shift of 32 or more is undefined on a 32-bit unsigned, so such a count is refused and
        // the outputs must then be ignored.
        return right < 32;
    }
    const int d = fileBits - left;
    if (d == 0 && left == 0) {
        *a = 0;
        *b = 16;
        return true;
    }
    // The weave loops have one right and one left shift, so a negative d cannot be expressed; the
    // other two tests keep both counts within 32 bits.
    if (d < 0 || d >= 32 || left >= 32) return false;
    *a = unsigned(d);
    *b = unsigned(left);
    return true;
}

} // namespace

// Stores one channel of one row. Row j counts from dest.y, c is the sample within the frame pixel,
// step the samples per frame pixel, and start the first file pixel used. The other samples of each
// pixel are untouched, so a colour row takes one call per channel. No bounds are checked: dest
// must already be clipped to frame and file.
void IM_FileToFrame(uint32_t w, int right, int left, int j, void* frame, int frameWidth, int c,
                    const IMRect& dest, int step, const void* fileRow, int start, int offset,
                    int spp, int fill, int fillValue) {
    uint32_t layout = IM_BufFmtLayout(w);
    int kind = IM_BufFmtKind(w);
    // A word whose layout was never set, or whose frame depth is unsupported, leaves the frame
    // unchanged without an error. Drivers that build the word with layout 0 must put a layout in
    // before they come here.
    if (layout == 0 || layout > IM_BUF_WORDS_PLANAR ||
        (kind != IM_BUF_KIND8 && kind != IM_BUF_KIND16))
        return;
    int fileBits = IM_BufFmtFileBits(w);
    // An index in samples, widened to size_t before the products so that large frames do not
    // overflow int; the typed pointer below turns it into bytes.
    size_t rowAt = (size_t(dest.y) + j) * size_t(frameWidth) * step;
    int sstep = 1;
    size_t first = size_t(start);
    // Interleaved rows step by whole file pixels: start 10, spp 3 and offset 2 begin at sample 32.
    // Planar rows use start alone and ignore offset and spp, which is why IM_StoreRow can pass -1
    // for both.
    if (Interleaved(layout)) {
        sstep = spp;
        first = size_t(offset) + size_t(start) * spp;
    }
    auto run = [&](auto* row) {
        using D = std::remove_pointer_t<decltype(row)>;
        D* d = row + size_t(dest.x) * step + c;
        if (FileWords(layout))
            Convert(static_cast<const uint16_t*>(fileRow) + first, sstep, d, step, dest.width,
                    right, left, fileBits);
        else
            Convert(static_cast<const uint8_t*>(fileRow) + first, sstep, d, step, dest.width, right,
                    left, fileBits);
        // Covers just the columns beside dest in this row; rows above and below it are the work of
        // IM_FrameBackConst. The fill value is in nominal depth, so a 16-bit frame widens it from
        // 12 bits.
        if (fill) {
            D v = kind == IM_BUF_KIND16 ? D(IM_12BitToWord(unsigned(fillValue))) : D(fillValue);
            FillMargins(row, frameWidth, c, step, dest.x, dest.width, v);
        }
    };
    if (kind == IM_BUF_KIND8)
        run(static_cast<uint8_t*>(frame) + rowAt);
    else
        run(static_cast<uint16_t*>(frame) + rowAt);
}

namespace {

// Eight 16-bit lanes. Shifts on it act lane by lane and lose bits above 16, the same result as the
// cast in a scalar loop.
typedef uint16_t Words8 __attribute__((vector_size(16)));

// d[i] = f(s[i]) for 16-bit samples, eight at a time, f taking a vector of words or one word.
template <class F>
void MoveWords(const uint16_t* s, uint16_t* d, int n, F f) {
    // Whole vectors first, then the rest singly: 19 samples make two vectors for 0 to 15 and three
    // scalar steps for 16 to 18. The copies through memcpy let s and d sit at addresses that are
    // not multiples of 16.
    int i = 0;
    for (; i + 8 <= n; i += 8) {
        Words8 v;
        std::memcpy(&v, s + i, sizeof v);
        v = f(v);
        std::memcpy(d + i, &v, sizeof v);
    }
    for (; i < n; ++i)
        d[i] = uint16_t(f(unsigned(s[i])));
}

// Convert's scaling between 16-bit words, in vectors of eight: the same values, shifts of 16
// or more (which leave nothing of a 16-bit sample) taken out rather than made on the lanes.
void ConvertWords(const uint16_t* s, uint16_t* d, int n, int right, int left, int fileBits) {
    if (right > 0) {
        // Shifting a 16-bit lane by 16 or more is undefined, while the scalar code, working on
        // 32-bit values, gets 0 for 16 to 31; clearing the row gives that same 0.
        if (right >= 16)
            std::memset(d, 0, size_t(n) * 2);
        else
            MoveWords(s, d, n, [right](auto v) { return v >> right; });
        return;
    }
    const int k = fileBits - left;
    // The scalar route shifts 32-bit values, where a left shift of 16 is valid and is cut to
    // nothing on storing.
    if (left >= 16) {
        Convert(s, 1, d, 1, n, right, left, fileBits);
    } else if (k >= 16 || k <= -16) { // (v >> k) and (v << -k) leave nothing
        // A 16-bit file written from a 16-bit frame comes here with left 0 and k 16: (v >> 16) | v
        // is v, so the row is copied. The copy requires that s and d do not overlap.
        if (left == 0)
            std::memcpy(d, s, size_t(n) * 2);
        else
            MoveWords(s, d, n, [left](auto v) { return v << left; });
    } else if (k == 0 && left == 0) {
        std::memcpy(d, s, size_t(n) * 2);
    } else if (k >= 0) {
        MoveWords(s, d, n, [k, left](auto v) { return (v >> k) | (v << left); });
    } else {
        MoveWords(s, d, n, [k, left](auto v) { return (v << -k) | (v << left); });
    }
}

} // namespace

// Writes a row's three channels in one run of 3 * width samples, since frame and file then share
// the same order, red first and three samples to a pixel. It returns false for a planar layout or
// unknown kind and leaves fileRow untouched; IM_FrameToFile handles planar rows a channel at a
// time. It applies no table.
bool IM_FrameToFileRGB(uint32_t w, int right, int left, int j, const void* frame, int frameWidth,
                       const IMRect& src, void* fileRow) {
    const uint32_t layout = IM_BufFmtLayout(w);
    const int kind = IM_BufFmtKind(w);
    if (!Interleaved(layout) || (kind != IM_BUF_KIND8 && kind != IM_BUF_KIND16)) return false;
    const int fileBits = IM_BufFmtFileBits(w);
    // The pixel index is formed first and then tripled: frame width 100, src.y 2, j 1 and src.x 5
    // give (300 + 5) * 3 = 915.
    const size_t at = ((size_t(src.y) + j) * size_t(frameWidth) + size_t(src.x)) * 3;
    const int n = 3 * src.width;
    auto run = [&](const auto* s) {
        if (FileWords(layout))
            Convert(s, 1, static_cast<uint16_t*>(fileRow), 1, n, right, left, fileBits);
        else
            Convert(s, 1, static_cast<uint8_t*>(fileRow), 1, n, right, left, fileBits);
    };
    // Words to words is the one pairing where both sides have equal lanes, so it can take the
    // vector path; the others change sample size or write bytes.
    if (kind == IM_BUF_KIND16 && FileWords(layout))
        ConvertWords(static_cast<const uint16_t*>(frame) + at, static_cast<uint16_t*>(fileRow), n,
                     right, left, fileBits);
    else if (kind == IM_BUF_KIND8)
        run(static_cast<const uint8_t*>(frame) + at);
    else
        run(static_cast<const uint16_t*>(frame) + at);
    return true;
}

// Reverse of IM_FileToFrame for one channel. It has no start argument: the first pixel of src goes
// to the first pixel of fileRow. For an interleaved file the other samples of each pixel are left
// as they were, so one call per channel is needed to complete the row.
void IM_FrameToFile(uint32_t w, int right, int left, int j, const void* frame, int frameWidth,
                    const IMRect& src, int c, int step, void* fileRow, int offset, int spp,
                    const uint16_t* lut) {
    uint32_t layout = IM_BufFmtLayout(w);
    int kind = IM_BufFmtKind(w);
    if (layout == 0 || layout > IM_BUF_WORDS_PLANAR ||
        (kind != IM_BUF_KIND8 && kind != IM_BUF_KIND16))
        return;
    int fileBits = IM_BufFmtFileBits(w);
    size_t at = ((size_t(src.y) + j) * size_t(frameWidth) + size_t(src.x)) * step + c;
    int dstep = 1;
    size_t first = 0;
    if (Interleaved(layout)) {
        dstep = spp;
        first = size_t(offset);
    }
    auto run = [&](const auto* s) {
        auto go = [&](auto* d) {
            // A table replaces the scaling: right and left are ignored and its entries are stored
            // as they are, cut to the file sample. They must therefore already be at file depth. A
            // 16-bit frame sample is reduced to 12 bits for the index, and an 8-bit one indexes
            // directly, up to 255.
            if (lut) {
                if (kind == IM_BUF_KIND16)
                    Move(s, step, d, dstep, src.width,
                         [lut](unsigned v) { return unsigned(lut[IM_WordTo12Bit(v)]); });
                else
                    Move(s, step, d, dstep, src.width,
                         [lut](unsigned v) { return unsigned(lut[v]); });
            } else {
                Convert(s, step, d, dstep, src.width, right, left, fileBits);
            }
        };
        if (FileWords(layout))
            go(static_cast<uint16_t*>(fileRow) + first);
        else
            go(static_cast<uint8_t*>(fileRow) + first);
    };
    if (kind == IM_BUF_KIND8)
        run(static_cast<const uint8_t*>(frame) + at);
    else
        run(static_cast<const uint16_t*>(frame) + at);
}

namespace {
// Starts and steps count samples, so the same loop serves planar rows and interleaved pixels. The
// grey stays on the scale of its inputs because the weights sum to 1.
template <class T>
void RGBtoBW(const T* r, int rs, int rstep, const T* g, int gs, int gstep, const T* b, int bs,
             int bstep, int count, T* grey, int greys, int greystep, double top) {
    for (int i = 0; i < count; ++i) {
        // The result is truncated, not rounded: a red of 255 with no green or blue is 76.245 and
        // gives 76. Keep the grouping of the sum, since another order can round differently in the
        // last bit and move a whole-number result down by one.
        double v = 0.114 * b[bs + size_t(i) * bstep] +
                   (0.299 * r[rs + size_t(i) * rstep] + 0.587 * g[gs + size_t(i) * gstep]);
        // Clamped before the cast, because converting a double outside the range of T is
        // undefined.
        v = v < 0 ? 0 : v > top ? top : v;
        grey[greys + size_t(i) * greystep] = T(v);
    }
}
} // namespace

void IM_RowRGBtoBW(const uint8_t* r, int rs, int rstep, const uint8_t* g, int gs, int gstep,
                   const uint8_t* b, int bs, int bstep, int count, uint8_t* grey, int greys,
                   int greystep) {
    RGBtoBW(r, rs, rstep, g, gs, gstep, b, bs, bstep, count, grey, greys, greystep, 255.0);
}

// The ceiling is that of the word, not of the file: 10-bit inputs still give at most about 1023,
// so the caller can scale the grey by the file's own shifts.
void IM_RowRGBtoBWShort(const uint16_t* r, int rs, int rstep, const uint16_t* g, int gs, int gstep,
                        const uint16_t* b, int bs, int bstep, int count, uint16_t* grey, int greys,
                        int greystep) {
    RGBtoBW(r, rs, rstep, g, gs, gstep, b, bs, bstep, count, grey, greys, greystep, 65535.0);
}

// Picks a table for each of n channels, null meaning unmapped. The return is 0 or a warning, and
// after a warning the pointers are null, so a caller can carry on without mapping and report the
// code later.
int IM_MapBufsInit(const IMLutSet* set, int n, int bits, const uint16_t* luts[4]) {
    for (int i = 0; i < 4; ++i)
        luts[i] = nullptr;
    if (!set || !set->tables || set->channels < 1) return 0;
    // Every index of the given width must have an entry, as the lookups check nothing: 10 bits
    // need 1024. The range test on bits comes first so that the shift is valid.
    if (bits < 0 || bits > 20 || int64_t(set->entries) < (int64_t(1) << bits))
        return IM_WARN_LUTSHORT;
    int t = set->channels;
    switch (n) {
    case 1:
        luts[0] = set->tables[0];
        break;
    case 3:
    case 4:
        // A single table serves the three colours but not alpha, which stays unmapped.
        if (t == 1) {
            luts[0] = luts[1] = luts[2] = set->tables[0];
        } else if (t == 2) {
            return IM_WARN_LUTCOUNT;
        } else {
            luts[0] = set->tables[0];
            luts[1] = set->tables[1];
            luts[2] = set->tables[2];
            // Alpha is mapped only if a fourth table exists; with three, luts[3] stays null.
            if (n == 4 && t >= 4) luts[3] = set->tables[3];
        }
        break;
    default:
        break;
    }
    return 0;
}

// Table entries are 16-bit words whatever the file held, so the file depth becomes 16 while the
// frame kind is kept.
uint32_t IM_MappedFmt(uint32_t w, uint32_t layout) {
    return IM_BufFmtWithFileBits(IM_BufFmtWithLayout(w, layout), 16);
}

void IM_MapBufferWiden(const uint8_t* src, int srcStart, int srcStep, uint16_t* dst, int n,
                       const uint16_t* lut) {
    const uint8_t* s = src + srcStart;
    // With srcStart 0, writing dst[i] covers bytes 2i and 2i + 1, which are not below i and have
    // been read by then. Going forwards, dst[0] would destroy byte 1 before it was used.
    if (srcStep == 1) {
        // Backwards, so that dst may be the same buffer as src.
        for (int i = n - 1; i >= 0; --i)
            dst[i] = lut ? lut[s[i]] : s[i];
    } else {
        for (int i = 0; i < n; ++i)
            dst[i] = lut ? lut[s[size_t(i) * srcStep]] : s[size_t(i) * srcStep];
    }
}

// Works in place and checks no index, so each sample must be below the table's length; a null
// table leaves the row as it is.
void IM_MapBufferWords(uint16_t* row, int n, const uint16_t* lut) {
    if (!lut) return;
    for (int i = 0; i < n; ++i)
        row[i] = lut[row[i]];
}

// Shifts that go with IM_MappedFmt's depth of 16. For an 8-bit frame a mapped channel gets 0 and
// 0, so WithScale has d 16 and v passes unchanged: the table must already give 0 to 255. For a
// 16-bit frame the entries are at 12 bits and are moved up. Unmapped channels keep the file's own
// shifts.
void IM_BufFmtToFrameMapShift(uint32_t w, const uint16_t* const luts[4], int rights[4],
                              int lefts[4], int right, int left) {
    for (int i = 0; i < 4; ++i) {
        if (luts[i]) {
            rights[i] = 0;
            lefts[i] = IM_BufFmtKind(w) == IM_BUF_KIND16 ? IM_12BIT_SHIFT : 0;
        } else {
            rights[i] = right;
            lefts[i] = left;
        }
    }
}

// Opaque is the table's answer to the largest file value, entry 1023 for 10 bits. Use the same bit
// count as in IM_MapBufsInit, which has checked that the entry exists.
int IM_OpaqueAlphaMapped(uint32_t w, const uint16_t* alphaLut, int lutBits) {
    if (!alphaLut) return IM_BufFmtOpaqueAlpha(w);
    return alphaLut[(1u << lutBits) - 1];
}

// Uses just the kind from the word, so a layout of 0 is fine here, unlike in IM_FileToFrame. Both
// constants are in nominal depth: cut to a byte for 8-bit frames, widened from 12 bits for 16-bit
// ones.
void IM_ConstToFrame(uint32_t w, int j, void* frame, int frameWidth, int c, const IMRect& rect,
                     int step, int value, int fill, int fillValue) {
    int kind = IM_BufFmtKind(w);
    size_t rowAt = (size_t(rect.y) + j) * size_t(frameWidth) * step;
    if (kind == IM_BUF_KIND8) {
        uint8_t* row = static_cast<uint8_t*>(frame) + rowAt;
        SetSamples(row + size_t(rect.x) * step + c, step, rect.width, uint8_t(value));
        if (fill) FillMargins(row, frameWidth, c, step, rect.x, rect.width, uint8_t(fillValue));
    } else if (kind == IM_BUF_KIND16) {
        uint16_t* row = static_cast<uint16_t*>(frame) + rowAt;
        SetSamples(row + size_t(rect.x) * step + c, step, rect.width,
                   IM_12BitToWord(unsigned(value)));
        if (fill)
            FillMargins(row, frameWidth, c, step, rect.x, rect.width,
                        IM_12BitToWord(unsigned(fillValue)));
    }
}

// The rectangle spans the full width, so there are no margins and fill is off.
void IM_ScanConst(uint32_t w, int row, void* frame, int frameWidth, int c, int step, int value) {
    IMRect r{0, row, frameWidth, 1};
    IM_ConstToFrame(w, 0, frame, frameWidth, c, r, step, value, 0, 0);
}

// Clears the rows wholly outside rect. The columns beside it are filled as each image row is
// stored, so both are needed for a complete background.
void IM_FrameBackConst(const IMImageRecord* image, const IMRect& rect) {
    uint32_t w = IM_BufFmtDefineNBits(image->frameBits, 0, 0);
    int n = IM_NumChans(image->channels);
    for (int c = n - 1; c >= 0; --c) {
        void* buf = c == 3 ? image->alpha : image->colour;
        if (!buf) continue;
        // The alpha buffer also has three samples per pixel, and the format word tells which of
        // them carries alpha.
        int sample = c == 3 ? IM_BufFmtAlphaChan(w) : c;
        for (int y = 0; y < image->height; ++y)
            if (y < rect.y || y >= rect.y + rect.height)
                IM_ScanConst(w, y, buf, image->width, sample, 3, BackClr[c]);
    }
}

// Limits dest to what the file can supply and moves the source start along with it. A nonzero
// return leaves srcX and srcY unchanged.
int IM_FileClip(IMRect* dest, int fileWidth, int fileHeight, int* srcX, int* srcY) {
    // The file's rectangle in frame coordinates: its origin lies srcX and srcY before the corner
    // of dest. With dest.x 10 and srcX -3 the file begins at column 13, so dest.x becomes 13 and
    // srcX 0.
    IMRect bounds{dest->x - *srcX, dest->y - *srcY, fileWidth, fileHeight};
    IMRect before = *dest;
    if (int r = IM_RectClip(dest, &bounds)) return r;
    if (dest->width < 1 || dest->height < 1) return IM_ERR_EMPTY;
    *srcX += dest->x - before.x;
    *srcY += dest->y - before.y;
    return 0;
}

namespace {
// Red, green and blue of a row of planar 16-bit samples into the colour buffer in one pass,
// where all three are scaled alike; false where they are not (the row then goes a channel at a
// time).
bool WeaveRow(const IMRowStore& s, int j, void* const rows[4], int start) {
    // A single-channel file feeds row 0 to red, green and blue alike.
    const int f0 = 0, f1 = s.fileChannels == 1 ? 0 : 1, f2 = s.fileChannels == 1 ? 0 : 2;
    const uint32_t w = s.words[f0];
    if (s.fileChannels != 1 && s.fileChannels < 3) return false;
    // One pair of shifts serves the whole pass, so the words and shifts must agree in every
    // channel. A table on only some of the colours makes the words differ and sends the row the
    // slower way.
    if (s.words[f1] != w || s.words[f2] != w || s.rights[f1] != s.rights[f0] ||
        s.rights[f2] != s.rights[f0] || s.lefts[f1] != s.lefts[f0] || s.lefts[f2] != s.lefts[f0] ||
        IM_BufFmtLayout(w) != IM_BUF_WORDS_PLANAR)
        return false;
    const int kind = IM_BufFmtKind(w);
    unsigned a = 0, b = 0;
    if ((kind != IM_BUF_KIND8 && kind != IM_BUF_KIND16) ||
        !WeaveShifts(s.rights[f0], s.lefts[f0], IM_BufFmtFileBits(w), &a, &b))
        return false;
    IMImageRecord* im = s.image;
    const auto* r = static_cast<const uint16_t*>(rows[f0]) + start;
    const auto* g = static_cast<const uint16_t*>(rows[f1]) + start;
    const auto* bl = static_cast<const uint16_t*>(rows[f2]) + start;
    const size_t rowAt = (size_t(s.dest.y) + j) * size_t(im->width) * 3;
    if (kind == IM_BUF_KIND8) {
        uint8_t* row = static_cast<uint8_t*>(im->colour) + rowAt;
        WeaveBytes(r, g, bl, row + size_t(s.dest.x) * 3, s.dest.width, a, b);
        // The weave wrote only the image columns, so the margins are filled here, channel by
        // channel, as IM_FileToFrame would have done.
        if (SetBackground)
            for (int c = 0; c < 3; ++c)
                FillMargins(row, im->width, c, 3, s.dest.x, s.dest.width, uint8_t(BackClr[c]));
    } else {
        uint16_t* row = static_cast<uint16_t*>(im->colour) + rowAt;
        WeaveWords(r, g, bl, row + size_t(s.dest.x) * 3, s.dest.width, a, b);
        if (SetBackground)
            for (int c = 0; c < 3; ++c)
                FillMargins(row, im->width, c, 3, s.dest.x, s.dest.width,
                            uint16_t(IM_12BitToWord(unsigned(BackClr[c]))));
    }
    return true;
}
} // namespace

// Tells whether IM_StoreBytesRGB may be used: an RGB image without alpha, an 8-bit frame and file,
// and no scaling in any colour. Ask it first, since the store tests nothing.
bool IM_StoresBytesRGB(const IMRowStore& s) {
    const uint32_t w = s.words[0];
    if (s.image->channels != IM_CHAN_RGB || s.fileChannels < 3 ||
        IM_BufFmtKind(w) != IM_BUF_KIND8 || IM_BufFmtFileBits(w) != 8)
        return false;
    for (int c = 0; c < 3; ++c)
        if (s.words[c] != w || s.rights[c] != 0 || s.lefts[c] != 0) return false;
    return true;
}

// Each plane is a row of plain bytes, and start skips the file pixels left of the clipped
// rectangle.
void IM_StoreBytesRGB(const IMRowStore& s, int j, const uint8_t* const planes[3], int start) {
    IMImageRecord* im = s.image;
    uint8_t* row =
        static_cast<uint8_t*>(im->colour) + (size_t(s.dest.y) + j) * size_t(im->width) * 3;
    WeaveSame(planes[0] + start, planes[1] + start, planes[2] + start, row + size_t(s.dest.x) * 3,
              s.dest.width);
    if (SetBackground)
        for (int c = 0; c < 3; ++c)
            FillMargins(row, im->width, c, 3, s.dest.x, s.dest.width, uint8_t(BackClr[c]));
}

// Stores one row held as separate channels, rows[c] being channel c from the file's first pixel
// and start the first one used. The words in s must carry a planar layout.
int IM_StoreRow(const IMRowStore& s, int j, void* const rows[4], int start) {
    IMImageRecord* im = s.image;
    const int step = 3;
    // The -1 values stand for offset and spp, which a planar layout never reads; an interleaved
    // word here would step backwards through the row.
    auto put = [&](int fileChan, int c, void* buf, int sample, int back) {
        IM_FileToFrame(s.words[fileChan], s.rights[fileChan], s.lefts[fileChan], j, buf, im->width,
                       sample, s.dest, step, rows[fileChan], start, -1, -1, SetBackground, back);
        (void)c;
    };
    auto opaque = [&]() {
        if (im->alpha)
            IM_ConstToFrame(s.words[0], j, im->alpha, im->width, IM_BufFmtAlphaChan(s.words[0]),
                            s.dest, step, s.opaque, SetBackground, BackClr[3]);
    };
    switch (im->channels) {
    case IM_CHAN_BW:
        if (s.fileChannels == 1) {
            put(0, 0, im->colour, 0, BackClr[0]);
        } else {
            // Grey from red, green and blue, into a scratch row of the destination's width.
            thread_local std::vector<uint16_t> grey;
            // The scratch row is kept between calls on each thread and only grows, so a steady
            // width allocates once.
            if (grey.size() < size_t(s.dest.width)) grey.resize(size_t(s.dest.width));
            uint32_t l = IM_BufFmtLayout(s.words[0]);
            if (l == IM_BUF_WORDS_PLANAR) {
                IM_RowRGBtoBWShort(static_cast<const uint16_t*>(rows[0]), start, 1,
                                   static_cast<const uint16_t*>(rows[1]), start, 1,
                                   static_cast<const uint16_t*>(rows[2]), start, 1, s.dest.width,
                                   grey.data(), 0, 1);
            } else {
                // Byte samples use the same buffer as bytes, half of its room. The grey is then
                // read back as bytes because the word still has the byte layout.
                IM_RowRGBtoBW(static_cast<const uint8_t*>(rows[0]), start, 1,
                              static_cast<const uint8_t*>(rows[1]), start, 1,
                              static_cast<const uint8_t*>(rows[2]), start, 1, s.dest.width,
                              reinterpret_cast<uint8_t*>(grey.data()), 0, 1);
            }
            // The start is 0 here, since grey begins at the first pixel of dest. Channel 0's scale
            // is applied to the mix, so the three channels must share it.
            IM_FileToFrame(s.words[0], s.rights[0], s.lefts[0], j, im->colour, im->width, 0, s.dest,
                           step, grey.data(), 0, -1, -1, SetBackground, BackClr[0]);
        }
        return 0;
    case IM_CHAN_RGB:
    case IM_CHAN_RGBA:
        // Tries the single pass and falls back to one channel at a time; WeaveRow returns false
        // before writing anything, so no row is half done.
        if (!WeaveRow(s, j, rows, start))
            for (int c = 0; c < 3; ++c)
                put(s.fileChannels == 1 ? 0 : c, c, im->colour, c, BackClr[c]);
        // File alpha is used if there is a fourth channel; otherwise the stored opaque value is
        // written, and nothing at all if the image has no alpha buffer.
        if (im->channels == IM_CHAN_RGBA) {
            if (s.fileChannels == 4 && im->alpha)
                put(3, 3, im->alpha, IM_BufFmtAlphaChan(s.words[3]), BackClr[3]);
            else
                opaque();
        }
        return 0;
    default:
        return IM_ERR_INTERNAL;
    }
}

// Stores one row of 8-bit interleaved pixels, offsets[c] being the place of channel c within a
// pixel. The scales in s must already match the tables, because the mapped path changes the words
// but not the shifts.
int IM_StoreInterleavedRow(const IMRowStore& s, int j, const uint8_t* scan, int spp,
                           const int offsets[4], int start, const uint16_t* const luts[4]) {
    IMImageRecord* im = s.image;
    uint32_t w = s.words[0];
    bool colourOut = im->channels == IM_CHAN_RGB || im->channels == IM_CHAN_RGBA;
    // The direct path needs unmapped colours, and an unmapped alpha too where the file's alpha
    // will be stored. Other cases, grey output among them, go through planes.
    if (colourOut && s.fileChannels >= 3 && !luts[0] && !luts[1] && !luts[2] &&
        (im->channels == IM_CHAN_RGB || s.fileChannels == 3 || !luts[3])) {
        uint32_t wi = IM_BufFmtWithLayout(w, IM_BUF_BYTES_INTERLEAVED);
        // 8-bit pixels into an 8-bit frame unchanged: the colour moves as whole rows.
        if (IM_BufFmtKind(w) == IM_BUF_KIND8 && IM_BufFmtFileBits(w) == 8 && spp == 3 &&
            offsets[0] == 0 && offsets[1] == 1 && offsets[2] == 2 && s.rights[0] == 0 &&
            s.lefts[0] == 0 && s.rights[1] == 0 && s.lefts[1] == 0 && s.rights[2] == 0 &&
            s.lefts[2] == 0 && im->channels == IM_CHAN_RGB) {
            // The source order, depth and pixel size equal the frame's here, so the copy needs
            // byte offsets only: three per pixel on both sides.
            uint8_t* row =
                static_cast<uint8_t*>(im->colour) + (size_t(s.dest.y) + j) * size_t(im->width) * 3;
            std::memcpy(row + size_t(s.dest.x) * 3, scan + size_t(start) * 3,
                        size_t(s.dest.width) * 3);
            if (SetBackground)
                for (int c = 0; c < 3; ++c)
                    FillMargins(row, im->width, c, 3, s.dest.x, s.dest.width, uint8_t(BackClr[c]));
            return 0;
        }
        for (int c = 0; c < 3; ++c)
            IM_FileToFrame(wi, s.rights[c], s.lefts[c], j, im->colour, im->width, c, s.dest, 3,
                           scan, start, offsets[c], spp, SetBackground, BackClr[c]);
        if (im->channels == IM_CHAN_RGBA && im->alpha) {
            if (s.fileChannels == 4)
                IM_FileToFrame(wi, s.rights[3], s.lefts[3], j, im->alpha, im->width,
                               IM_BufFmtAlphaChan(w), s.dest, 3, scan, start, offsets[3], spp,
                               SetBackground, BackClr[3]);
            else
                IM_ConstToFrame(w, j, im->alpha, im->width, IM_BufFmtAlphaChan(w), s.dest, 3,
                                s.opaque, SetBackground, BackClr[3]);
        }
        return 0;
    }
    thread_local std::vector<uint16_t> planes[4];
    // A copy, since the words are rewritten per channel while s stays constant; shifts, dest and
    // opaque carry over.
    IMRowStore p = s;
    void* rows[4] = {};
    for (int c = 0; c < s.fileChannels; ++c) {
        if (planes[c].size() < size_t(s.dest.width)) planes[c].resize(size_t(s.dest.width));
        // Reading begins at pixel start, so plane element 0 is the first pixel of dest, and
        // IM_StoreRow below is given a start of 0. The planes are 16-bit even where no table
        // applies, hence the word layout for both cases.
        IM_MapBufferWiden(scan, offsets[c] + start * spp, spp, planes[c].data(), s.dest.width,
                          luts[c]);
        p.words[c] = luts[c] ? IM_MappedFmt(w, IM_BUF_WORDS_PLANAR)
                             : IM_BufFmtWithLayout(w, IM_BUF_WORDS_PLANAR);
        rows[c] = planes[c].data();
    }
    return IM_StoreRow(p, j, rows, 0);
}
