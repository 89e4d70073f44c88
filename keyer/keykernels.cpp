// The keying kernels: table builders on the calling thread, per-pixel passes on the pool. At 12
// bits a sample is a 16-bit word holding the value shifted left by 4.
#include "keyer/keykernels.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "channel/channel.h"
#include "colour/corrmath.h"
#include "frame/colordepth.h"
#include "ip/ipcolour.h"
#include "ip/ipinit.h"
#include "keyer/keyrecord.h"
#include "keyer/keystate.h"
#include "keyer/keyvalues.h"
#include "tasks/mpfork.h"

uint16_t KeyRangeTable[3][4 * KEY_MAX_RES];
float KeyChanTable[KEY_MAX_RES];
uint16_t KeyLevelTable[KEY_MAX_RES];
uint32_t KeyHistogram[KEY_MAX_RES];
float KeyProportion[KEY_MAX_RES];
uint16_t KeyComplement[KEY_MAX_RES];
uint16_t KeyShrinkTable[KEY_MAX_RES], KeyGrowTable[KEY_MAX_RES];

namespace {

struct Bounds {
    int a, b, c, d;
    float sLow, sHigh;
};

Bounds MakeBounds(float key, float lowTol, float highTol, float lowSoft, float highSoft) {
    const float lmt = ClrGetLmt();
    Bounds k;
    k.a = (int)(key - lowTol - lowSoft);
    k.b = (int)(key - lowTol);
    k.c = (int)(key + highTol);
    k.d = (int)(key + highTol + highSoft);
    k.sLow = k.b == k.a ? lmt : lmt / (float)(k.b - k.a);
    k.sHigh = k.d == k.c ? lmt : lmt / (float)(k.d - k.c);
    return k;
}

// lmt is ClrGetLmt(), asked once a table: a call an entry was a tenth of a small frame's key.
uint16_t Entry(const Bounds& k, int x, int lmt) {
    if (x < k.b) return x > k.a ? (uint16_t)(int)((float)(k.b - x) * k.sLow) : (uint16_t)lmt;
    if (x <= k.c) return 0;
    return x < k.d ? (uint16_t)(int)((float)(x - k.c) * k.sHigh) : (uint16_t)lmt;
}

// The key passes' histogram: one partial count per processor, added after the pass.
struct Counts {
    bool on;
    int res;
    std::vector<uint32_t> partial;
    Counts() : on(!KeyRun.processing && !KeyRun.scrub), res(ClrGetRes()) {
        if (on) partial.assign((size_t)MpForkNumProcs() * res, 0);
    }
    uint32_t* Mine() {
        return on ? partial.data() + (size_t)std::max(0, MpForkMyId()) * res : nullptr;
    }
    void Sum() {
        if (!on) return;
        std::memset(KeyHistogram, 0, sizeof KeyHistogram);
        for (size_t i = 0; i < partial.size(); i++)
            KeyHistogram[i % res] += partial[i];
    }
};

// One row of the range key: the largest of the three channels' ramps, through the level table.
template <class T, int S, bool Counted>
KEY_CLONES KEY_SCALAR void RangeRow(const T* __restrict p, T* __restrict m, int w,
                                    const uint16_t* __restrict t0, const uint16_t* __restrict t1,
                                    const uint16_t* __restrict t2, const uint16_t* __restrict level,
                                    uint32_t* __restrict hist) {
    for (int i = 0; i < w; i++, p += 3) {
        const uint16_t v = std::max({t0[p[0] >> S], t1[p[1] >> S], t2[p[2] >> S]});
        if constexpr (Counted) hist[v]++;
        m[i] = (T)(level[v] << S);
    }
}

// The same with the level table folded into the ramps: a level table that never falls (or never
// rises) takes the largest (or smallest) of three ramps to the largest (smallest) of their levels.
// The folded tables hold the stored sample (the level shifted as the depth stores it), and the
// largest of shifted levels is the shifted largest, so a pixel is three look-ups and two
// comparisons; the samples are read and shifted as whole words (a 16-bit shift and a widening
// apiece were a third of a 12-bit pixel's instructions), two pixels a turn.
template <class T, int S, bool Rising>
KEY_CLONES KEY_SCALAR void LevelledRow(const T* __restrict p, T* __restrict m, int w,
                                       const T* __restrict l0, const T* __restrict l1,
                                       const T* __restrict l2) {
    auto pick = [](unsigned a, unsigned b) { return Rising ? std::max(a, b) : std::min(a, b); };
    auto pixel = [&](const T* q) {
        const unsigned a = l0[unsigned(q[0]) >> S], b = l1[unsigned(q[1]) >> S],
                       c = l2[unsigned(q[2]) >> S];
        return (T)pick(pick(a, b), c);
    };
    int i = 0;
    for (; i + 2 <= w; i += 2, p += 6) {
        m[i] = pixel(p);
        m[i + 1] = pixel(p + 3);
    }
    if (i < w) m[i] = pixel(p);
}

// The ramps through the level table, when the table is monotonic (0 when it is not): 1 rising,
// -1 falling. The ramp tables hold levels up to the limit. Only the entries a sample can index
// (0 to the limit) are folded: the rest of a ramp table is never read by a pass (folding all
// of it took 2 % of a 720 x 486 12-bit key on one processor).
uint8_t LevelledBytes[3][KEY_MAX_RES];
uint16_t LevelledWords[3][KEY_MAX_RES];

int FoldLevels(const uint16_t* t0, const uint16_t* t1, const uint16_t* t2) {
    const int res = ClrGetRes(), lmt = ClrGetLmt();
    const bool wide = ClrGetBitPerChnl() != 8;
    bool up = true, down = true;
    for (int i = 1; i < res; i++) {
        up = up && KeyLevelTable[i] >= KeyLevelTable[i - 1];
        down = down && KeyLevelTable[i] <= KeyLevelTable[i - 1];
    }
    if (!up && !down) return 0;
    const uint16_t* t[3] = {t0, t1, t2};
    for (int c = 0; c < 3; c++)
        for (int x = 0; x < res; x++) {
            if (t[c][x] > lmt) return 0;
            if (wide)
                LevelledWords[c][x] = uint16_t(KeyLevelTable[t[c][x]] << 4);
            else
                LevelledBytes[c][x] = uint8_t(KeyLevelTable[t[c][x]]);
        }
    return up ? 1 : -1;
}

// Runs row(pixels, matte, width) over the rows of the pool's spans.
template <class T, class Row>
void SpanPixelRows(const T* in, T* out, Row row) {
    const int fw = IP_FrameWidth;
    int w, x, y;
    while (MpSpanNext()) {
        MpSpanInfo(&w, &x, &y);
        row(in + ((size_t)y * fw + x) * 3, out + (size_t)y * fw + x, w);
    }
}

template <class T>
auto& Folded() {
    if constexpr (sizeof(T) == 1)
        return LevelledBytes;
    else
        return LevelledWords;
}

template <class T, int S>
void LevelledRows(const T* in, T* out, int rising) {
    SpanPixelRows(in, out, [&](const T* p, T* m, int w) {
        auto& l = Folded<T>();
        if (rising > 0)
            LevelledRow<T, S, true>(p, m, w, l[0], l[1], l[2]);
        else
            LevelledRow<T, S, false>(p, m, w, l[0], l[1], l[2]);
    });
}

template <class T, int S>
void RangeRows(const T* in, T* out, const uint16_t* t0, const uint16_t* t1, const uint16_t* t2,
               uint32_t* hist) {
    SpanPixelRows(in, out, [&](const T* p, T* m, int w) {
        if (hist)
            RangeRow<T, S, true>(p, m, w, t0, t1, t2, KeyLevelTable, hist);
        else
            RangeRow<T, S, false>(p, m, w, t0, t1, t2, KeyLevelTable, hist);
    });
}

template <class T, int S>
void ChannelRows(const T* in, T* out, const float* table, int key, int more, uint32_t* hist) {
    const int fw = IP_FrameWidth, lmt = ClrGetLmt();
    const int o1 = key == 0 ? 1 : 0, o2 = key == 2 ? 1 : 2;
    int w, x, y;
    while (MpSpanNext()) {
        MpSpanInfo(&w, &x, &y);
        const T* p = in + ((size_t)y * fw + x) * 3;
        T* m = out + (size_t)y * fw + x;
        for (int i = 0; i < w; i++, p += 3) {
            const int a = p[o1] >> S, b = p[o2] >> S;
            const int ref = more ? std::min(a, b) : std::max(a, b);
            int v = (int)(table[ref] + (float)KeyComplement[p[key] >> S]);
            v = std::clamp(v, 0, lmt);
            if (hist) hist[v]++;
            m[i] = (T)(KeyLevelTable[v] << S);
        }
    }
}

template <class T, int S>
void FillLimit(T* out) {
    int first, count;
    MpForkInfo(&first, &count);
    std::fill(out + first, out + first + count, (T)(ClrGetLmt() << S));
}

} // namespace

void KeyInitShrinkTable() {
    const int lmt = ClrGetLmt();
    for (int k = 0; k < ClrGetRes(); k++)
        KeyShrinkTable[k] = (uint16_t)std::clamp(k * 2 - lmt, 0, lmt);
}

void KeyInitGrowTable() {
    const int lmt = ClrGetLmt();
    for (int k = 0; k < ClrGetRes(); k++)
        KeyGrowTable[k] = (uint16_t)std::min(2 * k, lmt);
}

void KeyInitTables() {
    const int lmt = ClrGetLmt();
    for (int k = 0; k < ClrGetRes(); k++) {
        KeyProportion[k] = (float)k / (float)lmt;
        KeyComplement[k] = (uint16_t)(lmt - k);
    }
    KeyInitShrinkTable();
    KeyInitGrowTable();
    IP_RGB_to_HLS_Init();
    IP_HLS_to_RGB_Init();
    IP_RGB_to_YUV_Init();
}

void KeyBuildRangeTable(uint16_t* table, int on, float key, float lowTol, float highTol,
                        float lowSoft, float highSoft) {
    const int n = 4 * ClrGetRes();
    if (!on) {
        std::fill(table, table + n, 0);
        return;
    }
    const Bounds k = MakeBounds(key, lowTol, highTol, lowSoft, highSoft);
    const int lmt = ClrGetLmt();
    // Entry(k, x) in runs: the rejected foot and top filled, the keyed band cleared, only the
    // two ramps worked out (a 12-bit frame's three tables are 49,152 entries).
    auto clip = [n](int64_t v) { return int(std::clamp<int64_t>(v, 0, n)); };
    const int below = clip(k.b), foot = std::min(clip(int64_t(k.a) + 1), below);
    std::fill(table, table + foot, uint16_t(lmt));
    for (int x = foot; x < below; x++)
        table[x] = (uint16_t)(int)((float)(k.b - x) * k.sLow);
    const int above = std::max(below, clip(int64_t(k.c) + 1));
    std::fill(table + below, table + above, uint16_t(0));
    const int top = std::max(above, clip(k.d));
    for (int x = above; x < top; x++)
        table[x] = (uint16_t)(int)((float)(x - k.c) * k.sHigh);
    std::fill(table + top, table + n, uint16_t(lmt));
}

void KeyBuildHueTable(uint16_t* table, int on, float key, float lowTol, float highTol,
                      float lowSoft, float highSoft) {
    const int res = ClrGetRes();
    if (!on) {
        std::fill(table, table + 4 * res, 0);
        return;
    }
    const Bounds k = MakeBounds(key, lowTol, highTol, lowSoft, highSoft);
    const int hk = (int)key, half = res / 2, lmt = ClrGetLmt();
    for (int x = 0; x < 2 * res; x++) {
        const int u = x > hk + half ? x - res : x <= hk - half ? x + res : x;
        table[x] = Entry(k, u, lmt);
    }
}

void KeyUpdateRangeTables() {
    KeyRecord* r = KeyCurrent;
    if (!r || r->keyRange < KEY_RGB || r->keyRange > KEY_HLS) return;
    KeySpaceChannels* s = KeySpace(r, r->keyRange);
    const KeySpaceFlags* f = KeyFlags(r, r->keyRange);
    for (int l = 0; l < 3; l++) {
        const float v = ChGetCurrentValue(s->key[l]);
        const float tl = ChGetCurrentValue(s->lowTol[l]), th = ChGetCurrentValue(s->highTol[l]);
        const float sl = ChGetCurrentValue(s->lowSoft[l]), sh = ChGetCurrentValue(s->highSoft[l]);
        if (r->keyRange == KEY_HLS && l == 0)
            KeyBuildHueTable(KeyRangeTable[l], f->flag[l], v, tl, th, sl, sh);
        else
            KeyBuildRangeTable(KeyRangeTable[l], f->flag[l], v, tl, th, sl, sh);
    }
    KeyMark.key = 1;
}

void KeyUpdateLevelTable() {
    KeyRecord* r = KeyCurrent;
    if (!r) return;
    const int res = ClrGetRes(), lmt = ClrGetLmt();
    for (int i = 0; i < res; i++)
        KeyLevelTable[i] = (uint16_t)i;
    CorrRenderComputeHistLut(
        KeyLevelTable, (int)ChGetCurrentValue(r->histoMinIn), (int)ChGetCurrentValue(r->histoMaxIn),
        (int)ChGetCurrentValue(r->histoMinOut), (int)ChGetCurrentValue(r->histoMaxOut), lmt);
    const float g = (float)(ChGetCurrentValue(r->gain) / 100.0);
    const float lift = ChGetCurrentValue(r->lift);
    for (int i = 0; i < res; i++) {
        int v = (int)(((float)KeyLevelTable[i] + lift) * g);
        v = std::clamp(v, 0, lmt);
        KeyLevelTable[i] = (uint16_t)(r->invertOn ? lmt - v : v);
    }
    KeyMark.key = 1;
}

void KeyUpdateChanTable() {
    KeyRecord* r = KeyCurrent;
    if (!r) return;
    const float s = (float)(ChGetCurrentValue(r->chanSoftness) / 100.0);
    for (int i = 0; i < ClrGetRes(); i++)
        KeyChanTable[i] = (float)i * s;
}

void KeyRangeKeyPass(const void* keyIn, void* matte, int noKey, const uint16_t* t0,
                     const uint16_t* t1, const uint16_t* t2) {
    const int bits = ClrGetBitPerChnl();
    if (noKey) {
        KeyDepth();
        if (bits == 8)
            MpForkVar(FillLimit<uint8_t, 0>, IP_FramePixelSize, (uint8_t*)matte);
        else
            MpForkVar(FillLimit<uint16_t, 4>, IP_FramePixelSize, (uint16_t*)matte);
        return;
    }
    Counts counts;
    if (bits != 8 && bits != 12) {
        if (counts.on) KeyDepth();
        return;
    }
    // Without the histogram (a clip processed) the level table folds into the ramps.
    const int rising = counts.on ? 0 : FoldLevels(t0, t1, t2);
    if (rising) {
        KeySpanScope crop;
        mpForkAll([&] {
            if (bits == 8)
                LevelledRows<uint8_t, 0>((const uint8_t*)keyIn, (uint8_t*)matte, rising);
            else
                LevelledRows<uint16_t, 4>((const uint16_t*)keyIn, (uint16_t*)matte, rising);
        });
        return;
    }
    {
        KeySpanScope crop;
        mpForkAll([&] {
            if (bits == 8)
                RangeRows<uint8_t, 0>((const uint8_t*)keyIn, (uint8_t*)matte, t0, t1, t2,
                                      counts.Mine());
            else
                RangeRows<uint16_t, 4>((const uint16_t*)keyIn, (uint16_t*)matte, t0, t1, t2,
                                       counts.Mine());
        });
    }
    counts.Sum();
}

void KeyChannelKeyPass(const void* keyIn, void* matte, const float* table) {
    KeyRecord* r = KeyCurrent;
    if (!r) return;
    const int bits = ClrGetBitPerChnl();
    if (bits != 8 && bits != 12) return;
    Counts counts;
    const int key = std::clamp(r->chanChannel, 0, 2), more = r->chanMore;
    {
        KeySpanScope crop;
        mpForkAll([&] {
            if (bits == 8)
                ChannelRows<uint8_t, 0>((const uint8_t*)keyIn, (uint8_t*)matte, table, key, more,
                                        counts.Mine());
            else
                ChannelRows<uint16_t, 4>((const uint16_t*)keyIn, (uint16_t*)matte, table, key, more,
                                         counts.Mine());
        });
    }
    counts.Sum();
}

void KeyRunKeyPass() {
    KeyRecord* r = KeyCurrent;
    if (!r || !KeyBuf.keySource || !KeyBuf.matte) return;
    if (r->keyRange == KEY_CHANNEL) {
        KeyChannelKeyPass(KeyBuf.keySource, KeyBuf.matte, KeyChanTable);
        return;
    }
    const KeySpaceFlags* f = KeyFlags(r, r->keyRange);
    const int noKey = (!f->flag[0] && !f->flag[1] && !f->flag[2]) || !f->keySet;
    const uint16_t* const* t = nullptr;
    const uint16_t* rgb[3] = {KeyRangeTable[0], KeyRangeTable[1], KeyRangeTable[2]};
    // The converted buffers hold V, Y, U and S, L, H.
    const uint16_t* yuv[3] = {KeyRangeTable[2], KeyRangeTable[0], KeyRangeTable[1]};
    const uint16_t* hls[3] = {KeyRangeTable[2], KeyRangeTable[1], KeyRangeTable[0]};
    t = r->keyRange == KEY_YUV ? yuv : r->keyRange == KEY_HLS ? hls : rgb;
    KeyRangeKeyPass(KeyBuf.keySource, KeyBuf.matte, noKey, t[0], t[1], t[2]);
}

void KeyRangeMenuAction(int value) {
    KeyRecord* r = KeyCurrent;
    if (!r) return;
    if (value == KEY_HLS && ClrGetBitPerChnl() != 8) {
        std::printf("HLS not supported yet at 12-bit\n");
        std::fflush(stdout);
        KeyValues.rangeMenu = r->keyRange;
        return;
    }
    r->keyRange = value;
    KeyMark.conversion = 1;
    KeyUpdateRangeTables();
}

void KeyChannelFlagsAction() {
    KeyRecord* r = KeyCurrent;
    if (!r) return;
    KeyUndoSnapshot();
    for (int s = 0; s < 3; s++)
        for (int l = 0; l < 3; l++)
            KeyFlags(r, s)->flag[l] = KeyValues.spaceFlag[s][l];
    KeyUpdateRangeTables();
    KeyUpdateLevelTable();
}
