// The difference-matte page: settings, lookup tables, the pool passes (difference image, matte,
// composite), entry, frames, transport, sampling, display and processing into a clip.
#include "keyer/difference.h"

#include "base/clock.h"
#include "base/config.h"
#include "base/error.h"
#include "base/eval.h"
#include "base/library.h"
#include "base/message.h"
#include "display/graphics.h"
#include "display/pointer.h"
#include "dsp/dsptarget.h"
#include "edit/effect.h"
#include "frame/colordepth.h"
#include "frames/frameio.h"
#include "frames/framesinit.h"
#include "frames/memory.h"
#include "framestore/framerefs.h"
#include "ip/ipcolour.h"
#include "ip/ipinit.h"
#include "ip/iponeimg.h"
#include "menu/cursor.h"
#include "menu/menu.h"
#include "menu/viewing.h"
#include "reels/clipnames.h"
#include "reels/clipselect.h"
#include "reels/clipsets.h"
#include "reels/reels.h"
#include "tasks/mpfork.h"

#include <GL/gl.h>

#include <immintrin.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

// Makes a matte from the per-channel difference between a front and a back clip, and can composite
// the front over a third picture with it. Settings are turned into lookup tables, which pool
// workers apply to the pixels of DifferenceBuf, each on its own slice. Select or Same binds the
// buffers through DifferenceStart; until then most entry points return early or raise an error. A
// frame change runs DifferenceLoadFrames and then DifferenceComputeMatte, while a settings change
// needs the table builders before the matte. DifferenceProcess repeats the frame steps over a
// range and writes the results into a new clip.
int32_t DifferenceShow = DIFF_SHOW_RESULT, DifferenceSpace = DIFF_YUV, DifferenceClipMode = 0;
// The six-entry settings are indexed by channel number (R, G, B, Y, U, V), so each colour space
// keeps its own values. ChannelAt turns a buffer position into such an index.
int32_t DifferenceSwitch[6] = {1, 1, 1, 1, 1, 1};
// The limits here and in the softness records suit 8-bit levels; DifferenceInit raises them for
// 12-bit work.
NumericRecord DifferenceTolerance[6] = {{0, 0, 255, 1}, {0, 0, 255, 1}, {0, 0, 255, 1},
                                        {0, 0, 255, 1}, {0, 0, 255, 1}, {0, 0, 255, 1}};
NumericRecord DifferenceSoftness[6] = {{255, 0, 1000, 1}, {255, 0, 1000, 1}, {255, 0, 1000, 1},
                                       {255, 0, 1000, 1}, {255, 0, 1000, 1}, {255, 0, 1000, 1}};
// Gain is a percentage, so 100 leaves levels as they are, and lift is in levels of the current
// depth. Entry 0 serves RGB and entry 1 serves YUV.
NumericRecord DifferenceGain[2] = {{100, -10000, 10000, 1}, {100, -10000, 10000, 1}};
NumericRecord DifferenceLift[2] = {{0, -10000, 10000, 1}, {0, -10000, 10000, 1}};
// Frame positions count from 1. DifferenceFrames.value is the last position that
// DifferenceSetFrame and DifferenceProcess go to.
NumericRecord DifferenceFrame = {1, 1, 10000, 1}, DifferenceFrames = {1, 1, 1000, 1};
char DifferenceSetupName[1024] = "None";
char DifferenceDirectory[2048] = "";
char DifferenceExtension[32] = "diff";
ViewingRecord* DifferenceViewer = nullptr;
DifferenceBuffers DifferenceBuf{};

namespace {

constexpr int MSG_DIFF_ENTRY = 340, MSG_DIFF_PROCESSING = 341, MSG_DIFF_RESET = 342;
constexpr int ERR_NO_FRAMES = 504, ERR_DIFF_NO_CLIPS = 478;

// Indexed by the matte level from 0 to L, where L is the top level that Lmt returns.
std::vector<int32_t> GainTable;      // L + 1 entries
// Entry d + L holds the matte for a signed difference d, so the passes point at the middle of the
// table and index it with negative differences directly.
std::vector<uint16_t> MatteTable[3]; // 2L + 1 entries per channel position
// At 8 bits the pass reads bytes: each channel's matte table with the gain and lift folded in
// (they keep the order of values when the gain is not negative, so the largest of the three
// folded entries is the folded largest), else the plain tables and the gain table after.
uint8_t Matte8[3][511];
uint8_t Gain8[256];
bool Folded8 = false;
// The same tables as arithmetic for the AVX2 pass, in the tables' own single-precision steps:
// matte = clamp(trunc((d - t) f), 0, L) per channel position (f = 0 for a switched-off channel,
// 2L for softness 0), gain = clamp(trunc((m + l) g), 0, L). Both are non-decreasing, so the
// largest channel can be taken before the clamps. Used only while they give every table entry.
struct Ramp8 {
    float t[3] = {}, f[3] = {}, lift = 0, gain = 1;
    bool exact = false;
} Arith8;

// The conversion to int drops the fraction towards zero, as the vector conversion in Mattes8 does,
// so checking this function against the tables also covers the AVX2 pass.
int RampAt(float d, float t, float f) {
    return std::clamp(int((d - t) * f), 0, 255);
}

void BuildEightBitTables() {
    // Both table builders call this, and whichever runs first at 8 bits finds the other table
    // missing and returns here. The call from the second builder then does the work.
    if (ClrGetBitPerChnl() != 8 || GainTable.size() != 256 || MatteTable[0].size() != 511) return;
    const int s = DifferenceSpace == DIFF_YUV ? 1 : 0;
    // A negative gain reverses the order of levels, so the largest folded entry would no longer
    // belong to the largest matte. The gain then has to wait until the maximum is known.
    Folded8 = DifferenceGain[s].value >= 0;
    for (int i = 0; i < 256; i++)
        Gain8[i] = uint8_t(GainTable[size_t(i)]);
    for (int p = 0; p < 3; p++)
        for (int i = 0; i < 511; i++) {
            const int m = MatteTable[p][size_t(i)];
            Matte8[p][i] = uint8_t(Folded8 ? Gain8[m] : m);
        }
    // Every possible input is compared: 511 differences for each channel position and 256 matte
    // levels. One rounding mismatch clears the flag and sends the whole pass to the byte tables,
    // so both routes give identical pictures.
    Arith8.exact = true;
    for (int p = 0; p < 3; p++)
        for (int d = -255; d <= 255; d++)
            Arith8.exact &= RampAt(float(std::abs(d)), Arith8.t[p], Arith8.f[p]) ==
                            MatteTable[p][size_t(d + 255)];
    for (int i = 0; i < 256; i++)
        Arith8.exact &=
            std::clamp(int((float(i) + Arith8.lift) * Arith8.gain), 0, 255) == GainTable[size_t(i)];
}
// The value -1 means that nothing usable is held. ConvertYuv compares these numbers with Looked to
// skip a conversion already made.
int32_t YuvOf[2] = {-1, -1};      // framestore frames whose conversions the YUV buffers hold
int32_t Looked[3] = {-1, -1, -1}; // front, back and third frames of the last look-up
int16_t SelectCode = -1;
ClipSetRecord ClipSets[2]{};
// Initialising this constant is what makes the two ClipSetKeep calls at program start; the second
// is made only if the first returns true.
const bool DifferenceClipSetsKept =
    ClipSetKeep(&ClipSets[0], "difference") && ClipSetKeep(&ClipSets[1], "difference matte");
// True from the start of a processing run until its close step has finished. The error handler
// reads it to avoid closing twice.
bool Processing = false;

int Lmt() {
    return ClrGetLmt();
}

bool Eight() {
    return ClrGetBitPerChnl() == 8;
}

// The channels feeding the three buffer positions: R G B, or V Y U as the converter writes them.
int ChannelAt(int position) {
    static const int rgb[3] = {DIFF_R, DIFF_G, DIFF_B}, yuv[3] = {DIFF_V, DIFF_Y, DIFF_U};
    return DifferenceSpace == DIFF_YUV ? yuv[position] : rgb[position];
}

void DiffCursor(int n) {
    if (GraphicsInitFlag) CursorChange(n);
}

void DiffRedraw() {
    if (DifferenceViewerShown()) ViewingDraw(1);
}

bool DiffPenDown() {
    return MenuDevice.penRead && MenuDevice.penRead() > 0;
}

const void* SourceFront() {
    return DifferenceSpace == DIFF_YUV ? DifferenceBuf.frontYuv : DifferenceBuf.front;
}

const void* SourceBack() {
    return DifferenceSpace == DIFF_YUV ? DifferenceBuf.backYuv : DifferenceBuf.back;
}

// S is the number of unused low bits in a stored sample: 0 for bytes, 4 for 12-bit levels held at
// the top of 16-bit words. Samples are shifted down for the arithmetic and back up for storage.
template <class T, int S>
void ImageSlice(const T* a, const T* b, T* out) {
    int first, n;
    // The pool hands out ranges in pixels, hence the factor of 3 for interleaved channels. Workers
    // write separate ranges and need no locking.
    MpForkInfo(&first, &n);
    const size_t begin = size_t(first) * 3, end = begin + size_t(n) * 3;
    for (size_t i = begin; i < end; i++) {
        const int d = (a[i] >> S) - (b[i] >> S);
        out[i] = T((d < 0 ? -d : d) << S);
    }
}

template <class T, int S>
void MatteSlice(const T* a, const T* b, T* out) {
    int first, n;
    MpForkInfo(&first, &n);
    const int L = Lmt();
    // Moving each pointer on by L puts difference 0 at index 0, so the valid indices run from -L
    // to L.
    const uint16_t* t0 = MatteTable[0].data() + L;
    const uint16_t* t1 = MatteTable[1].data() + L;
    const uint16_t* t2 = MatteTable[2].data() + L;
    const int32_t* g = GainTable.data();
    for (size_t p = size_t(first), e = p + size_t(n); p < e; p++) {
        const size_t i = p * 3;
        // The channel that differs most decides the matte, so a pixel that matches in two channels
        // still counts as foreground if the third is far off.
        int m = t0[(a[i] >> S) - (b[i] >> S)];
        m = std::max<int>(m, t1[(a[i + 1] >> S) - (b[i + 1] >> S)]);
        m = std::max<int>(m, t2[(a[i + 2] >> S) - (b[i + 2] >> S)]);
        const T v = T(g[m] << S);
        // All three channels get the same level, which makes the matte viewable as a grey picture
        // and lets CompositeSlice read just the first one.
        out[i] = out[i + 1] = out[i + 2] = v;
    }
}

// The 8-bit pass on byte tables (see BuildEightBitTables) over pixels [first, end).
void MatteRange8(const uint8_t* a, const uint8_t* b, uint8_t* out, size_t first, size_t end) {
    const uint8_t* t0 = Matte8[0] + 255;
    const uint8_t* t1 = Matte8[1] + 255;
    const uint8_t* t2 = Matte8[2] + 255;
    const bool folded = Folded8;
    for (size_t i = first * 3, e = end * 3; i < e; i += 3) {
        uint8_t m = std::max(t0[a[i] - b[i]], t1[a[i + 1] - b[i + 1]]);
        m = std::max(m, t2[a[i + 2] - b[i + 2]]);
        // With folded tables the gain is already in m; applying it here as well would count it
        // twice.
        if (!folded) m = Gain8[m];
        out[i] = out[i + 1] = out[i + 2] = m;
    }
}

// Byte shuffles of the 16-pixel AVX2 pass: pick[c][k] gathers channel c of the pixels held in
// the k-th 16 bytes of 48; spread[k] writes the 16 mattes (in the order the packs leave them:
// pixels 0-3, 8-11, 4-7, 12-15) three times each into the k-th 16 bytes of the output.
struct Shuffles {
    alignas(16) int8_t pick[3][3][16];
    alignas(16) int8_t spread[3][16];
    Shuffles() {
        for (int c = 0; c < 3; c++)
            for (int k = 0; k < 3; k++)
                for (int j = 0; j < 16; j++) {
                    // Channel c of pixel j is byte 3j + c of the 48, which is byte 3j + c - 16k of
                    // block k. Channel 0 of pixel 6 is byte 18, so it comes from byte 2 of block
                    // 1.
                    const int from = 3 * j + c - 16 * k;
                    // An index with its top bit set makes the shuffle write zero, so the three
                    // partial results can be merged with a plain OR in ChannelLanes.
                    pick[c][k][j] = int8_t(from >= 0 && from < 16 ? from : 0x80);
                }
        static const int place[16] = {0, 1, 2, 3, 8, 9, 10, 11, 4, 5, 6, 7, 12, 13, 14, 15};
        for (int k = 0; k < 3; k++)
            for (int j = 0; j < 16; j++)
                spread[k][j] = int8_t(place[(16 * k + j) / 3]);
    }
};
const Shuffles kShuffles;

// Code between these two macros may use AVX2 instructions, so it must be reached only after the
// HaveAvx2 test.
ZINTH_TARGET_BEGIN("avx2")

__m128i ChannelLanes(const __m128i d[3], int c) {
    const auto* m = kShuffles.pick[c];
    return _mm_or_si128(_mm_or_si128(_mm_shuffle_epi8(d[0], _mm_load_si128((const __m128i*)m[0])),
                                     _mm_shuffle_epi8(d[1], _mm_load_si128((const __m128i*)m[1]))),
                        _mm_shuffle_epi8(d[2], _mm_load_si128((const __m128i*)m[2])));
}

// The ramps of eight differences of each channel, the largest taken, clamped, through the gain.
__m256i Mattes8(__m256i r, __m256i g, __m256i b, const __m256 t[3], const __m256 f[3]) {
    // Taking the maximum before truncation and clamping gives the same result as doing it after,
    // since neither step changes the order of values. One conversion then serves three channels.
    const __m256 x = _mm256_max_ps(
        _mm256_max_ps(_mm256_mul_ps(_mm256_sub_ps(_mm256_cvtepi32_ps(r), t[0]), f[0]),
                      _mm256_mul_ps(_mm256_sub_ps(_mm256_cvtepi32_ps(g), t[1]), f[1])),
        _mm256_mul_ps(_mm256_sub_ps(_mm256_cvtepi32_ps(b), t[2]), f[2]));
    const __m256i zero = _mm256_setzero_si256(), top = _mm256_set1_epi32(255);
    const __m256i m = _mm256_min_epi32(_mm256_max_epi32(_mm256_cvttps_epi32(x), zero), top);
    // The gain is applied to the chosen matte and not to each channel, so this route is right for
    // a negative gain too.
    const __m256 v =
        _mm256_mul_ps(_mm256_add_ps(_mm256_cvtepi32_ps(m), _mm256_set1_ps(Arith8.lift)),
                      _mm256_set1_ps(Arith8.gain));
    return _mm256_min_epi32(_mm256_max_epi32(_mm256_cvttps_epi32(v), zero), top);
}

// Sixteen pixels at a time; returns the first pixel left for the tables.
size_t MatteRange8Avx2(const uint8_t* a, const uint8_t* b, uint8_t* out, size_t first, size_t end) {
    __m256 t[3], f[3];
    for (int c = 0; c < 3; c++)
        t[c] = _mm256_set1_ps(Arith8.t[c]), f[c] = _mm256_set1_ps(Arith8.f[c]);
    const auto* spread = kShuffles.spread;
    size_t p = first;
    // Each round reads and writes exactly 48 bytes, and the test keeps it inside the slice, so it
    // cannot touch a neighbouring worker's pixels. Slices may start at any address, hence the
    // unaligned loads and stores.
    for (; p + 16 <= end; p += 16) {
        const size_t i = p * 3;
        __m128i d[3];
        for (int k = 0; k < 3; k++) {
            const __m128i x = _mm_loadu_si128((const __m128i*)(a + i + 16 * size_t(k)));
            const __m128i y = _mm_loadu_si128((const __m128i*)(b + i + 16 * size_t(k)));
            // Bytes cannot hold a signed difference, so the smaller is taken from the larger. The
            // matte depends only on the size of the difference, so the sign is not missed.
            d[k] = _mm_sub_epi8(_mm_max_epu8(x, y), _mm_min_epu8(x, y));
        }
        const __m128i r = ChannelLanes(d, 0), g = ChannelLanes(d, 1), bl = ChannelLanes(d, 2);
        const __m256i lo = Mattes8(_mm256_cvtepu8_epi32(r), _mm256_cvtepu8_epi32(g),
                                   _mm256_cvtepu8_epi32(bl), t, f);
        // The first eight channel bytes went into lo; the shift brings the other eight down to
        // where the widening step reads them.
        const __m256i hi = Mattes8(_mm256_cvtepu8_epi32(_mm_srli_si128(r, 8)),
                                   _mm256_cvtepu8_epi32(_mm_srli_si128(g, 8)),
                                   _mm256_cvtepu8_epi32(_mm_srli_si128(bl, 8)), t, f);
        const __m256i w = _mm256_packus_epi32(lo, hi); // 0-3 8-11 | 4-7 12-15
        const __m128i m =
            _mm_packus_epi16(_mm256_castsi256_si128(w), _mm256_extracti128_si256(w, 1));
        for (int k = 0; k < 3; k++)
            _mm_storeu_si128((__m128i*)(out + i + 16 * size_t(k)),
                             _mm_shuffle_epi8(m, _mm_load_si128((const __m128i*)spread[k])));
    }
    return p;
}

ZINTH_TARGET_END

const bool HaveAvx2 = [] {
    // Fills in the processor data that the feature test on the next line reads.
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") != 0;
}();

void MatteSlice8(const uint8_t* a, const uint8_t* b, uint8_t* out) {
    int first, n;
    MpForkInfo(&first, &n);
    size_t p = size_t(first);
    const size_t end = p + size_t(n);
    // The vector pass leaves at most 15 pixels at the end of a slice for the tables. When it is
    // not used, p stays at the start and the tables do the whole slice.
    if (HaveAvx2 && Arith8.exact) p = MatteRange8Avx2(a, b, out, p, end);
    MatteRange8(a, b, out, p, end);
}

template <class T, int S>
void CompositeSlice(const T* f, const T* m, const T* bg, T* out) {
    int first, n;
    MpForkInfo(&first, &n);
    const uint32_t L = uint32_t(Lmt());
    for (size_t p = size_t(first), e = p + size_t(n); p < e; p++) {
        const size_t i = p * 3;
        const uint32_t a = uint32_t(m[i] >> S);
        for (int c = 0; c < 3; c++) {
            // Half of L is added so the division rounds to nearest: front 201, background 0 and
            // matte 128 give (25728 + 127) / 255 = 101, where the exact value is 100.89. A matte
            // of L returns the front unchanged and 0 the background. At 12 bits the sums still fit
            // in 32 bits.
            const uint32_t v = ((f[i + c] >> S) * a + (bg[i + c] >> S) * (L - a) + L / 2) / L;
            out[i + c] = T(v << S);
        }
    }
}

void ConvertYuv() {
    if (DifferenceSpace != DIFF_YUV) return;
    DiffCursor(0);
    // The conversion is redone when another framestore frame was looked up, or when no valid frame
    // is recorded. Setting YuvOf to -1 therefore forces it, and DifferenceStart relies on that
    // after binding the buffers.
    if (YuvOf[0] != Looked[0] || YuvOf[0] < 0) {
        IP_RGB_to_YUV_Buffer(DifferenceBuf.front, CLR_FMT_RGB, DifferenceBuf.frontYuv, CLR_FMT_YUV);
        YuvOf[0] = Looked[0];
    }
    if (YuvOf[1] != Looked[1] || YuvOf[1] < 0) {
        IP_RGB_to_YUV_Buffer(DifferenceBuf.back, CLR_FMT_RGB, DifferenceBuf.backYuv, CLR_FMT_YUV);
        YuvOf[1] = Looked[1];
    }
    DiffCursor(1);
}

} // namespace

// ---- Tables and passes ---------------------------------------------------------------------

void DifferenceBuildGainTable() {
    // Reads the gain and lift of the current colour space only, so it must run again after a
    // change of space as well as after a change of value.
    const int L = Lmt();
    const int s = DifferenceSpace == DIFF_YUV ? 1 : 0;
    const float g = float(double(DifferenceGain[s].value) / 100.0);
    const float l = float(DifferenceLift[s].value);
    GainTable.assign(size_t(L) + 1, 0);
    for (int i = 0; i <= L; i++)
        GainTable[size_t(i)] = std::clamp(int((float(i) + l) * g), 0, L);
    Arith8.lift = l, Arith8.gain = g;
    BuildEightBitTables();
}

// Levels up to the tolerance give 0, levels past tolerance plus softness give L, and a straight
// ramp joins them. At 8 bits with tolerance 10 and softness 100, a difference of 60 gives 50 x
// 2.55, cut to 127.
void DifferenceBuildMatteTables() {
    const int L = Lmt();
    for (int p = 0; p < 3; p++) {
        const int c = ChannelAt(p);
        const int on = DifferenceSwitch[c], t = DifferenceTolerance[c].value,
                  w = DifferenceSoftness[c].value;
        const float f = w ? float(L) / float(w) : 0.0f;
        Arith8.t[p] = float(t);
        // With softness 0 the ramp becomes a step: the factor 2L lifts even a difference one above
        // the tolerance past L, where the clamp stops it. Factor 0 keeps a switched-off channel at
        // 0.
        Arith8.f[p] = !on ? 0.0f : w ? f : float(2 * L);
        std::vector<uint16_t>& table = MatteTable[p];
        table.assign(size_t(2 * L + 1), 0);
        for (int i = 0; i <= 2 * L; i++) {
            const int v = std::abs(i - L);
            if (!on || v <= t)
                table[size_t(i)] = 0;
            else if (v > t + w)
                table[size_t(i)] = uint16_t(L);
            else
                table[size_t(i)] = uint16_t(std::min(int(float(v - t) * f), L));
        }
    }
    BuildEightBitTables();
}

// The tables must have been built. Position runs from 0 to 2 and difference from -L to L, with no
// range check here.
int DifferenceMatteEntry(int position, int difference) {
    return MatteTable[position][size_t(difference + Lmt())];
}

int DifferenceGainEntry(int matte) {
    return GainTable[size_t(matte)];
}

// Works on the converted pictures in YUV, so the stored channels are then V, Y and U differences.
// Sampling reads them from this buffer, before tolerance, softness or gain.
void DifferenceComputeImage() {
    if (!DifferenceBuf.front || !DifferenceBuf.difference) return;
    ConvertYuv();
    const void* a = SourceFront();
    const void* b = SourceBack();
    if (Eight())
        MpForkVar(ImageSlice<uint8_t, 0>, IP_FramePixelSize, static_cast<const uint8_t*>(a),
                  static_cast<const uint8_t*>(b), static_cast<uint8_t*>(DifferenceBuf.difference));
    else
        MpForkVar(ImageSlice<uint16_t, 4>, IP_FramePixelSize, static_cast<const uint16_t*>(a),
                  static_cast<const uint16_t*>(b),
                  static_cast<uint16_t*>(DifferenceBuf.difference));
}

void DifferenceComputeMatte() {
    if (!DifferenceBuf.front || !DifferenceBuf.matte) return;
    // Only missing tables are built here. Changed settings are not noticed, so whoever changes
    // them must call the builders first.
    if (GainTable.empty()) DifferenceBuildGainTable();
    if (MatteTable[0].empty()) DifferenceBuildMatteTables();
    ConvertYuv();
    const void* a = SourceFront();
    const void* b = SourceBack();
    if (Eight())
        MpForkVar(MatteSlice8, IP_FramePixelSize, static_cast<const uint8_t*>(a),
                  static_cast<const uint8_t*>(b), static_cast<uint8_t*>(DifferenceBuf.matte));
    else
        MpForkVar(MatteSlice<uint16_t, 4>, IP_FramePixelSize, static_cast<const uint16_t*>(a),
                  static_cast<const uint16_t*>(b), static_cast<uint16_t*>(DifferenceBuf.matte));
}

// Uses the matte as it stands, so DifferenceComputeMatte has to run first. The front is taken from
// the RGB buffer even when the matte was made in YUV.
void DifferenceComposite(void* out) {
    const DifferenceBuffers& d = DifferenceBuf;
    if (Eight())
        MpForkVar(CompositeSlice<uint8_t, 0>, IP_FramePixelSize,
                  static_cast<const uint8_t*>(d.front), static_cast<const uint8_t*>(d.matte),
                  static_cast<const uint8_t*>(d.background), static_cast<uint8_t*>(out));
    else
        MpForkVar(CompositeSlice<uint16_t, 4>, IP_FramePixelSize,
                  static_cast<const uint16_t*>(d.front), static_cast<const uint16_t*>(d.matte),
                  static_cast<const uint16_t*>(d.background), static_cast<uint16_t*>(out));
}

int DifferenceViewerPage = -1;

// The page number is recorded when the viewer item is drawn, so redraws stop as soon as another
// menu page is current.
int DifferenceViewerShown() {
    return GraphicsInitFlag && DifferenceViewer && DifferenceViewerPage == MenuCurrent;
}

void DifferenceViewerItemDraw() {
    DifferenceViewerPage = MenuCurrent;
    ViewingDisplay();
}

// ---- Module ----------------------------------------------------------------------------------

namespace {

void PathKeyword() {
    // An empty or missing value keeps the default. A value too long for the array is skipped
    // whole, since a cut path would name a different place.
    if (EvalChar[1] && EvalChar[1][0] && std::strlen(EvalChar[1]) < sizeof DifferenceDirectory)
        std::snprintf(DifferenceDirectory, sizeof DifferenceDirectory, "%s", EvalChar[1]);
    if (EvalChar[2] && EvalChar[2][0] && std::strlen(EvalChar[2]) < sizeof DifferenceExtension)
        std::snprintf(DifferenceExtension, sizeof DifferenceExtension, "%s", EvalChar[2]);
}

const FlexCommand kDifferenceCommands[] = {
    {"Difference", 2, 0, PathKeyword},
    {"", 0, 0, nullptr},
};

} // namespace

int DifferenceConfig(const char* line) {
    return ConfigParseCommands(line, kDifferenceCommands);
}

void DifferenceInit() {
    // The configured setup directory is made when missing, so Load and Save can list it.
    if (DifferenceDirectory[0]) {
        char dir[LIBRARY_PATH_SIZE];
        FramesExpandHome(dir, sizeof dir, DifferenceDirectory);
        mkdir(dir, 0775);
    }
    // The viewer is opened once; a second call of this function keeps the existing one.
    if (GraphicsInitFlag && FrameWidth > 0 && !DifferenceViewer)
        DifferenceViewer = ViewingOpen(FrameWidth, FrameHeight, 0);
    if (ClrGetBitPerChnl() == 12)
        for (int c = 0; c < 6; c++) {
            DifferenceTolerance[c].maximum = 4095;
            // Full softness must match the top level, so the starting value moves from 255 to 4095
            // along with the limits.
            DifferenceSoftness[c].value = 4095;
            DifferenceSoftness[c].maximum = 16000;
        }
}

void DifferenceUnInit() {}

void DifferenceResetValues() {
    for (int c = 0; c < 6; c++) {
        DifferenceSwitch[c] = 1;
        DifferenceTolerance[c].value = 0;
        DifferenceSoftness[c].value = Lmt();
    }
    for (int s = 0; s < 2; s++)
        DifferenceGain[s].value = 100, DifferenceLift[s].value = 0;
    // The matte comes last because it reads the tables, and it would not rebuild filled ones by
    // itself. The two builders may run in either order.
    DifferenceComputeImage();
    DifferenceBuildMatteTables();
    DifferenceBuildGainTable();
    DifferenceComputeMatte();
}

// ---- Entry and frames ------------------------------------------------------------------------

namespace {

int32_t DiffLookUp(const ClipRecord* clip, int p) {
    if (!clip || clip->Frames <= 0) return -1;
    // A clip shorter than the position holds its last frame: position 25 in a 10-frame clip reads
    // table entry 9. Positions start at 1, so p must not be 0.
    return clip->table[std::min(p, int(clip->Frames)) - 1].No;
}

bool DiffLoad(int32_t f, int32_t* cache, void* buffer) {
    if (f < 0 || f == *cache) return false;
    // The cache number is set only after the read returns, so an error raised by the read cannot
    // leave the buffer marked as holding frame f.
    ReadFrame(f, buffer);
    *cache = f;
    return true;
}

} // namespace

void DifferenceRequireClips() {
    if (!DifferenceBuf.front) Error(ERR_DIFF_NO_CLIPS, "DIFFERENCE");
}

void DifferenceLoadFront() {
    // Before Select or Same the page has no buffers to read into.
    if (!DifferenceBuf.front) return;
    Looked[0] = DiffLookUp(FrontClipPtr, DifferenceFrame.value);
    DiffLoad(Looked[0], &CurrentFrontFrame, DifferenceBuf.front);
}

namespace {

void Bind() {
    // The values go to the members in declaration order, so this list must follow the order of
    // fields in DifferenceBuffers.
    DifferenceBuf = {FrameA, FrameC, FrameD, FrameE, FrameF, FrameG, FrameH, FrameI, FrameM};
}

} // namespace

// Brings the pictures and the difference image up to date, but not the matte. Callers that need
// the matte run DifferenceComputeMatte afterwards.
void DifferenceLoadFrames() {
    if (!DifferenceBuf.front) return;
    DifferenceLoadFront();
    Looked[1] = DiffLookUp(BackClipPtr, DifferenceFrame.value);
    DiffLoad(Looked[1], &CurrentBackFrame, DifferenceBuf.back);
    if (DifferenceClipMode == 1) {
        Looked[2] = DiffLookUp(MatteClipPtr, DifferenceFrame.value);
        DiffLoad(Looked[2], &CurrentMatteFrame, DifferenceBuf.background);
    }
    DifferenceComputeImage();
}

void DifferenceStart() {
    // Every input must have a frame to show: an empty clip is refused by name.
    const ClipRecord* needed[3] = {FrontClipPtr, BackClipPtr,
                                   DifferenceClipMode == 1 ? MatteClipPtr : FrontClipPtr};
    // Without a third clip the last slot repeats the front clip, so the loop needs no special
    // case.
    for (const ClipRecord* c : needed)
        if (!c || c->Frames <= 0) Error(ERR_NO_FRAMES, c ? c->name : "");
    MessageDisplay(MSG_DIFF_ENTRY);
    // The longer of front and back sets the length. The third clip does not extend it and simply
    // holds its last frame.
    const int f = std::max(FrontClipPtr->Frames, BackClipPtr->Frames);
    DifferenceFrame.maximum = f;
    DifferenceFrame.value = std::clamp(int(FrontFrame) + 1, 1, f);
    DifferenceFrames.value = f;
    DifferenceFrames.maximum = std::max(DifferenceFrames.maximum, f);
    Bind();
    // Without a third clip nothing else is loaded here, so the composite lies over black. In clip
    // mode 1 the frame load below replaces it.
    IP_Clear_Buffer(DifferenceBuf.background, CLR_FMT_RGB, IpColour16{0, 0, 0, 0});
    YuvOf[0] = YuvOf[1] = -1;
    if (GraphicsInitFlag && DifferenceViewer) {
        ViewingSetViewer(DifferenceViewer, DifferenceBuf.view, int(FrameBufferSize));
        ViewingSetDisplayFunction(DifferenceDrawView);
        ViewingKeyboardSet(nullptr, DifferenceKeyboard);
    }
    DifferenceBuildGainTable();
    DifferenceBuildMatteTables();
    // Forgetting the loaded frame numbers forces real reads into the newly bound buffers;
    // otherwise a matching number would skip the read.
    CurrentFrontFrame = CurrentBackFrame = CurrentMatteFrame = -1;
    DifferenceLoadFrames();
    DifferenceComputeMatte();
    DiffCursor(1);
}

void DifferenceSelect() {
    SelectCode = DifferenceClipMode == 0 ? 35 : 39;
    // A refused selection stops here, before the stored set is overwritten, so Same can still
    // bring back the previous clips. Each clip mode has its own set.
    if (!ClipSelectInd(&SelectCode, CLIP_SELECT_CLEAR | CLIP_SELECT_SAVE)) ErrorAbort();
    ClipSetSave(&ClipSets[DifferenceClipMode == 0 ? 0 : 1]);
    DifferenceStart();
}

void DifferenceSame() {
    SelectCode = -1;
    if (!ClipSetSame(&ClipSets[DifferenceClipMode == 0 ? 0 : 1], true)) ErrorAbort();
    DifferenceStart();
}

void DifferenceSetFrame(int frame) {
    DifferenceRequireClips();
    // The inner maximum keeps the upper bound at 1 or more, because std::clamp is undefined when
    // its bounds cross.
    DifferenceFrame.value = std::clamp(frame, 1, std::max(int(DifferenceFrames.value), 1));
    DifferenceLoadFrames();
    DifferenceComputeMatte();
    MenuUpdate(&DifferenceFrame, 1);
}

int DifferenceTimeLineMarker(int frame, int last, int left, int right) {
    // One frame has nowhere to move: the marker stays at the left edge.
    if (last <= 1) return left;
    // Three units are kept free on the right, so the last frame lands on right - 3. With left 0
    // and right 203, frame 51 of 101 is drawn at 100.
    return left + int(float(frame - 1) / float(last - 1) * float(right - left - 3));
}

// ---- Display ---------------------------------------------------------------------------------

void DifferenceDrawView() {
    const DifferenceBuffers& d = DifferenceBuf;
    if (!d.front) return;
    void* shown = nullptr;
    switch (DifferenceShow) {
    case DIFF_SHOW_FRONT:
        shown = d.front;
        break;
    case DIFF_SHOW_BACK:
        shown = d.back;
        break;
    case DIFF_SHOW_RESULT:
        shown = d.matte;
        break;
    case DIFF_SHOW_DIFF:
        shown = d.difference;
        break;
    case DIFF_SHOW_COMP:
        // The composite is made in software at the program's depth, then shown.
        DifferenceComposite(d.composite);
        shown = d.composite;
        break;
    default:
        return;
    }
    if (!GraphicsInitFlag || !shown) return;
    // Alpha writes are off while the picture is drawn, which leaves the window's alpha as it was,
    // and are switched on again afterwards.
    glColorMask(1, 1, 1, 0);
    ViewingRectWriteBuffer(shown, CLR_FMT_RGB);
    glColorMask(1, 1, 1, 1);
}

void DifferenceKeyboard(int key) {
    static const int modes[4] = {DIFF_SHOW_FRONT, DIFF_SHOW_BACK, DIFF_SHOW_COMP, DIFF_SHOW_RESULT};
    if (key < 146 || key > 149) return;
    DifferenceShow = modes[key - 146];
    // Keys 148 and 149 select the composite and the matte, the two views that depend on the matte;
    // front and back can be shown without computing it.
    if (key >= 148) DifferenceComputeMatte();
    MenuUpdate(&DifferenceShow, 1);
    MenuUpdate(&DifferenceShow, 0);
    DiffRedraw();
}

// ---- Sampling ----------------------------------------------------------------------------------

namespace {

int SampleSlot(int channel) {
    static const int slot[6] = {0, 1, 2, 1, 0, 2}; // R G B; Y U V in the V Y U buffer
    return slot[channel];
}

template <class F>
void SampleLoop(int channel, F each) {
    DiffCursor(10);
    if (MenuDevice.waitOn) MenuDevice.waitOn();
    if (!GraphicsInitFlag || !DifferenceBuf.difference) {
        DiffCursor(1);
        return;
    }
    const bool inside = ViewingIsInsideClipScreen(PointerX, PointerY);
    // The opening call with -1 carries no sample. It lets the callback start its setting afresh
    // when the pen went down inside the picture; its return value is ignored.
    each(-1, inside);
    short lx = -1, ly = -1;
    while (PointerRead() > 0) {
        // A resting pen gives the same position again and again, and is not sampled twice.
        if (PointerX == lx && PointerY == ly) continue;
        lx = PointerX, ly = PointerY;
        float ix, iy;
        if (!ViewingWindowToImage(PointerX, PointerY, &ix, &iy)) continue;
        const int x = int(ix), y = int(iy);
        if (x < 0 || y < 0 || x >= IP_FrameWidth || y >= IP_FrameHeight) continue;
        const size_t i =
            (size_t(y) * size_t(IP_FrameWidth) + size_t(x)) * 3 + size_t(SampleSlot(channel));
        const int v = Eight() ? static_cast<const uint8_t*>(DifferenceBuf.difference)[i]
                              : static_cast<const uint16_t*>(DifferenceBuf.difference)[i] >> 4;
        // The callback returns true only when the sample changed its setting, so tables and matte
        // are not rebuilt for nothing.
        if (!each(v, false)) continue;
        // A switched-off channel has an all-zero table whatever its settings, so the new value is
        // stored but the matte stays as it is.
        if (DifferenceSwitch[channel]) {
            DifferenceBuildMatteTables();
            DifferenceComputeMatte();
            DiffRedraw();
        }
    }
    DiffCursor(1);
}

} // namespace

// The tolerance only grows during a stroke, up to the largest difference met: samples 4, 9 and 6
// leave it at 9. Starting outside the picture goes on from the present value.
void DifferenceSampleTolerance(int c) {
    NumericRecord& t = DifferenceTolerance[c];
    SampleLoop(c, [&](int v, bool start) {
        if (v < 0) {
            if (start) t.value = 0;
            return false;
        }
        if (v <= t.value) return false;
        t.value = v;
        MenuUpdate(&t, 1);
        return true;
    });
}

// The softness only shrinks during a stroke, until the smallest sampled difference above the
// tolerance gives a full matte. With tolerance 20, a sample of 60 sets it to 40, and a later 45
// sets it to 25.
void DifferenceSampleSoftness(int c) {
    NumericRecord& w = DifferenceSoftness[c];
    const int t = DifferenceTolerance[c].value;
    SampleLoop(c, [&](int v, bool start) {
        if (v < 0) {
            if (start) w.value = Lmt();
            return false;
        }
        // Samples at or below the tolerance are passed over, so the softness never falls below 1
        // here.
        if (!(t < v && v < t + w.value)) return false;
        w.value = v - t;
        MenuUpdate(&w, 1);
        return true;
    });
}

// ---- Processing ------------------------------------------------------------------------------

void DifferenceProcess() {
    // Nothing to process before Select or Same has given the page its clips and buffers.
    DifferenceRequireClips();
    if (!FrontClipPtr) Error(ERR_DIFF_NO_CLIPS, "DIFFERENCE");
    const int first = DifferenceFrame.value, last = DifferenceFrames.value;
    // Both ends count, so positions 5 to 14 make 10 frames. An empty range returns before a clip
    // is made.
    const int n = last - first + 1;
    if (n <= 0) return;
    ClipRecord* made = ReelAllocateClip(DestinationReel, 0, DestinationClip);
    ClipNameNew(made, nullptr, FrontClipPtr, "_diff");
    if (ModuleDdr.begin) ModuleDdr.begin();
    DiffCursor(0);
    Processing = true;
    ProcessTimerRecord timer{};
    ProcessTimerStart(&timer, n);
    // Shared by the normal, stopped and failed endings. Clearing Processing marks the run as
    // closed.
    auto close = [&] {
        ReelCenterClip(DestinationReel, DestinationClip, 0);
        if (ModuleDdr.end) ModuleDdr.end(0, DestinationClipPtr ? DestinationClipPtr->Frames : 0);
        Processing = false;
        DiffCursor(1);
    };
    // Declared outside the try block so the handler can still tell which position was being worked
    // on.
    int reached = first;
    try {
        for (int f = first; f <= last; f++) {
            reached = f;
            // The frame first: a full framestore raises its error before the clip grows.
            const int frame = allocFreeFrame();
            DifferenceFrame.value = f;
            DifferenceLoadFrames();
            DifferenceComputeMatte();
            // The clip gets the composite only when that view is chosen. With any other view,
            // front and back included, it gets the matte.
            void* written = DifferenceBuf.matte;
            if (DifferenceShow == DIFF_SHOW_COMP) {
                DifferenceComposite(DifferenceBuf.composite);
                written = DifferenceBuf.composite;
            }
            ClipAllocateFrames(DestinationClipPtr, 1);
            ClipFrameRecord* entry = ClipFramePtr;
            // The clip entry receives its frame number after the write has returned, so it does
            // not point at a picture that failed to be written.
            WriteFrame(frame, written);
            entry->No = frame;
            ProcessTime(&timer);
            MessageDisplay(MSG_DIFF_PROCESSING, n, f - first + 1, int(timer.minutes),
                           int(timer.seconds));
            MenuUpdate(&DifferenceFrame, 1);
            DiffRedraw();
            // The recorder gets the picture the clip gets.
            if (ModuleDdr.recordFrame) ModuleDdr.recordFrame(written, f - 1);
            // The pen is tested after the frame is stored, so the count passed on includes it and
            // a stop never leaves that frame half done.
            if (DiffPenDown()) {
                close();
                CurrentFrontFrame = CurrentBackFrame = CurrentMatteFrame = -1;
                DifferenceLoadFrames();
                ClipProcessStopped("DIFFERENCE", f - first + 1, n, made);
            }
        }
    } catch (const ErrorJump&) {
        // If the stop report above raises the error itself, the run is already closed, and the
        // error just passes through without a second close or report.
        if (Processing) {
            close();
            CurrentFrontFrame = CurrentBackFrame = CurrentMatteFrame = -1;
            DifferenceLoadFrames();
            ClipProcessEnded("DIFFERENCE", reached - first + 1, n, made);
        }
        throw;
    }
    close();
    DifferenceLoadFrames();
    ClipProcessDone("DIFFERENCE", made);
}

// ---- Reset -----------------------------------------------------------------------------------

void DifferenceReset() {
    MessageDisplay(MSG_DIFF_RESET);
    // A refused confirmation returns before any setting is touched.
    if (!MenuCheckConfirm(nullptr)) return;
    DiffCursor(0);
    DifferenceResetValues();
    DiffRedraw();
    DiffCursor(1);
}
