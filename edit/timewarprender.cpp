// Timewarp rendering: the source position of an output time, the weights of the mix or trail
// window (two bins per source frame, one per field), the 15-entry cache of source frames with
// ageing, the blend of one output frame in the graphics accumulation buffer tile by tile or in
// the software accumulation buffer, and the frame loop that fills an output clip, sharing source
// frames by reference where an output frame is exactly a source frame.
// The framebuffer query of GL 3 is declared by glext.h only with its prototypes asked for.
#define GL_GLEXT_PROTOTYPES 1
#include "base/error.h"
#include "base/message.h"
#include "channel/channel.h"
#include "display/graphics.h"
#include "display/kqgl.h"
#include "display/pointer.h"
#include "display/tiling.h"
#include "edit/timewarp.h"
#include "frame/colordepth.h"
#include "frame/framehead.h"
#include "frames/frameio.h"
#include "frames/framesinit.h"
#include "frames/memory.h"
#include "framestore/framerefs.h"
#include "ip/ipinit.h"
#include "ip/ipinterlace.h"
#include "ip/ipsoftacc.h"
#include "ipscreen/screenaccum.h"
#include "reels/reels.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

TimewarpCacheStats TimewarpCacheCounters;
int (*TimewarpUserInterrupt)() = PointerGetUserInterrupt;

namespace {

constexpr int CACHE_SIZE = 15;
struct CacheEntry {
    float key = -1; // source position held, -1 empty
    uint32_t age = 0;
    void* buffer = nullptr;
};
CacheEntry Cache[CACHE_SIZE];
std::vector<float> Weight; // 2 bins per source frame

int Steps() {
    return TimewarpSourceFrames;
}
int N() {
    return TimewarpOn ? std::abs(TimewarpLength.value) : TimewarpFrames.value;
}

Channel* NamedClip(const char* name) {
    return TimewarpChannels ? ChGetByName(TimewarpChannels, name) : nullptr;
}

FrameHeader HeaderOf(void* buffer) {
    FrameHeader h;
    // RGB at the program's channel depth (FramePixelSize counts pixels, not bytes: reading it
    // as a pixel's size made every frame 12 bits and ran the field rebuild past its buffers).
    FrameHeaderInit(&h, buffer, CLR_FMT_RGB, _ClrBitPerChnl == 12 ? CLR_12_BITS : CLR_8_BITS,
                    FrameWidth, FrameHeight);
    return h;
}

void Accumulate(double x) {
    // Two bins for every frame of the source now in use (a render of another clip in between
    // may have left a table for another length).
    Weight.assign(size_t(2 * std::max(Steps(), 0)), 0.0f);
    if (TimewarpOn || !TimewarpSpreadAnim) {
        const double m = TimewarpMixNumeric.value;
        const float lo = float(x - m * 0.5);
        float hi = float(x + m * 0.5);
        if (lo == float(x)) hi = float(x + 0.02);
        for (float t = lo; t < hi; t += 0.02f)
            Weight[size_t(TimewarpFieldBin(TimewarpSourcePosition(t)))] += 1.0f;
        return;
    }
    const float fx = float(x);
    Channel* preC = NamedClip("Pre_Trail");
    Channel* postC = NamedClip("Post_Trail");
    const float pre = preC ? ChGetInterpolatedValue(preC, fx) : TimewarpPreTrail.value;
    const float post = postC ? ChGetInterpolatedValue(postC, fx) : TimewarpPostTrail.value;
    float start = fx - pre, end = fx + post;
    if (end - start < 0.1f) {
        start = fx;
        end = fx + 0.02f;
    }
    for (float t = start; t < end; t += 0.02f) {
        float& w = Weight[size_t(TimewarpFieldBin(TimewarpSourcePosition(t)))];
        if (post > 0 && fx <= t && t <= end)
            w += TimewarpTrailWeight(end - fx, t - fx, float(TimewarpPostWeight.value));
        else if (pre > 0 && start <= t && t <= fx)
            w += TimewarpTrailWeight(fx - start, fx - t, float(TimewarpPreWeight.value));
        else
            w += 1.0f;
    }
}

// Restores the page's settings that a render changes, however the render ends.
class SettingsGuard {
public:
    SettingsGuard()
        : on_(TimewarpOn), length_(TimewarpLength.value), field_(TimewarpFieldMode),
          mix_(TimewarpMixNumeric.value), s_(TimewarpSourceFrames), table_(TimewarpSourceTable) {}
    ~SettingsGuard() {
        TimewarpOn = on_;
        TimewarpLength.value = length_;
        TimewarpFieldMode = field_;
        TimewarpMixNumeric.value = mix_;
        TimewarpSourceFrames = s_;
        TimewarpSourceTable = table_;
        CursorNormal();
    }
    SettingsGuard(const SettingsGuard&) = delete;
    SettingsGuard& operator=(const SettingsGuard&) = delete;

private:
    static void CursorNormal() {}
    int on_, length_, field_;
    float mix_;
    int s_;
    const ClipFrameRecord* table_;
};

} // namespace

float TimewarpSourcePosition(double x) {
    double p;
    if (TimewarpOn || !NamedClip("Timing")) {
        const int length = TimewarpLength.value ? std::abs(TimewarpLength.value) : 1;
        p = std::floor((x - 0.5) * Steps() / length + 1);
    } else {
        const float v = ChGetInterpolatedValue(NamedClip("Timing"), float(x + 0.5));
        p = std::trunc(v + 0.5f);
    }
    if (p < 1) p = 1;
    if (p > Steps() + 1) p = Steps() + 1;
    return float(p);
}

int TimewarpFieldBin(float position) {
    int i = int(2.0f * (position - 1));
    if (i < 0) i = 0;
    if (i >= 2 * Steps()) i = 2 * Steps() - 1;
    return i;
}

float TimewarpTrailWeight(float a, float b, float c) {
    float e = a != 0 ? b / a : 1.0f;
    e = std::clamp(e, 0.0f, 1.0f);
    const float h = std::clamp(c / 100.0f, 0.0f, 1.0f);
    return 1 - e + e * h;
}

int TimewarpCacheSlot() {
    for (int i = 0; i < CACHE_SIZE; ++i)
        if (Cache[i].key == -1) return i;
    int best = -1;
    for (int i = 0; i < CACHE_SIZE; ++i)
        if (Cache[i].age > 0 && (best < 0 || Cache[i].age > Cache[best].age)) best = i;
    if (best >= 0) return best;
    return int(std::rand() / 32767.0 * 14) % CACHE_SIZE;
}

void* TimewarpFetchSource(float position) {
    float b = position - 1;
    if (b < 0)
        b = 0;
    else if (b >= Steps())
        b = float(Steps()) - 0.5f;
    const float k = std::trunc(b);
    ++TimewarpCacheCounters.lookups;
    for (CacheEntry& e : Cache)
        if (e.key == k && e.buffer) {
            e.age = 0;
            ++TimewarpCacheCounters.hits;
            return e.buffer;
        }
    const int s1 = TimewarpCacheSlot();
    Cache[s1].key = k;
    Cache[s1].age = 0;
    ReadFrame(TimewarpSourceTable[int(k)].No, Cache[s1].buffer);
    if (!TimewarpFieldMode) return Cache[s1].buffer;
    // Field mode: the second field rebuilt to full height in a second entry, the first in place.
    const int s2 = TimewarpCacheSlot();
    const FrameHeader h1 = HeaderOf(Cache[s1].buffer), h2 = HeaderOf(Cache[s2].buffer);
    IP_DeInterlace_Buffer(&h1, &h2, 2, 1);
    Cache[s2].key = k + 0.5f;
    Cache[s2].age = 0;
    IP_DeInterlace_Buffer(&h1, &h1, 1, 1);
    return b == k ? Cache[s1].buffer : Cache[s2].buffer;
}

const std::vector<float>& TimewarpWeights(double x) {
    if (Weight.size() != size_t(2 * Steps())) Weight.assign(size_t(2 * std::max(Steps(), 0)), 0.0f);
    Accumulate(x);
    return Weight;
}

namespace {

// Calls f(image, weight) for every source image the normalised weights blend: a frame's two
// field bins together in frame mode, each field on its own in field mode; empty bins are
// skipped, so only the frames inside the window are read.
template <class F>
void ForEachWeighted(F f) {
    const int bins = 2 * Steps();
    if (!TimewarpFieldMode) {
        for (int j = 0; j < bins; j += 2) {
            const float w = Weight[size_t(j)] + Weight[size_t(j) + 1];
            if (w != 0) f(TimewarpFetchSource(std::trunc(j * 0.5f + 1)), w);
        }
    } else {
        for (int j = 0; j < bins; ++j)
            if (Weight[size_t(j)] != 0) f(TimewarpFetchSource(j * 0.5f + 1), Weight[size_t(j)]);
    }
}

// The software accumulation's sum and mean of the images, made in one pass over the pool.
void BlendInSoftware(void* dst) {
    std::vector<const void*> images;
    std::vector<float> weights;
    float used = 0;
    ForEachWeighted([&](void* image, float w) {
        images.push_back(image);
        weights.push_back(w);
        used += w;
    });
    IP_acbuf_Blend(dst, CLR_FMT_RGB, images.data(), weights.data(), int(images.size()),
                   1.0f / used);
}

// The blend in the graphics accumulation buffer, one screen tile at a time: each source image
// is written into the tile and accumulated with its weight, the sum returned and read into dst.
// 8-bit images go through the screen accumulation's two codes a sample, so that an sRGB window
// buffer blends them as exactly as a linear one (an image written as it is would be decoded,
// summed and encoded again, up to three levels off at the bright end); deeper images are only
// sent here on a linear buffer. The tiles are drawn in the back buffer, which is then given back
// what the screen shows, so that no later swap brings a tile into view.
void BlendOnScreen(void* dst) {
    struct Weighted {
        void* image;
        float w;
    };
    std::vector<Weighted> sources;
    ForEachWeighted([&](void* image, float w) { sources.push_back({image, w}); });
    const bool encoded = ScreenAccumEncoded();
    if (_ClrBitPerChnl == 8) {
        // Each source's codes once, for every tile.
        static std::vector<ScreenAccumImage> images;
        if (images.size() < sources.size()) images.resize(sources.size());
        for (size_t k = 0; k < sources.size(); ++k)
            ScreenAccumPrepare(&images[k], sources[k].image, FrameByteSize, CLR_FMT_RGB, encoded);
        const Rect whole{0, 0, FrameWidth - 1, FrameHeight - 1};
        ScreenAccumBegin(encoded);
        for (int t = TileFirst(); t <= TileLast(); ++t) {
            ScreenAccumTile(t);
            for (size_t k = 0; k < sources.size(); ++k)
                ScreenAccumAdd(images[k], t, 0, 0, sources[k].w, false);
            // A mean: rounded, as the accumulation's own return does.
            ScreenAccumReturn(t, 1.0f, dst, CLR_FMT_RGB, FrameWidth, whole, false, false);
            ScreenAccumTileDone(t);
        }
        ScreenAccumEnd();
        return;
    }
    glPushAttrib(GL_SCISSOR_BIT | GL_COLOR_BUFFER_BIT | GL_ACCUM_BUFFER_BIT | GL_PIXEL_MODE_BIT);
    glColorMask(1, 1, 1, 0);
    glClearColor(0, 0, 0, 0);
    glClearAccum(0, 0, 0, 0);
    for (int t = TileFirst(); t <= TileLast(); ++t) {
        glDrawBuffer(GL_BACK);
        glReadBuffer(GL_BACK);
        TileSetScrMask(t);
        glClear(GL_COLOR_BUFFER_BIT | GL_ACCUM_BUFFER_BIT);
        for (const Weighted& s : sources) {
            lrectwriteTile(s.image, t, CLR_FMT_RGB);
            glAccum(GL_ACCUM, s.w);
        }
        glAccum(GL_RETURN, 1.0f);
        lrectreadTile(dst, t, CLR_FMT_RGB);
        ScreenAccumTileDone(t);
    }
    glPopAttrib();
}

} // namespace

void TimewarpRenderFrame(void* dst, double x) {
    if (!dst) dst = IP_Buffer;
    if (x > N() + 0.5) x = N() + 0.5;
    if (x < 1) x = 1;
    const float p0 = TimewarpSourcePosition(x);
    for (CacheEntry& e : Cache)
        ++e.age;
    TimewarpWeights(x);
    float sum = 0;
    for (float w : Weight)
        sum += w;
    if (sum <= 0.01f) {
        // A single image: the tile write and read-back would give the same bytes.
        std::memcpy(dst, TimewarpFetchSource(p0), FrameByteSize);
    } else {
        for (float& w : Weight)
            w /= sum;
        // The two codes of the screen accumulation are bytes: a deeper frame on an sRGB buffer
        // blends in software.
        if (GraphicsAcbuf && GraphicsInitFlag && (_ClrBitPerChnl == 8 || !ScreenAccumEncoded()))
            BlendOnScreen(dst);
        else
            BlendInSoftware(dst);
    }
    TimewarpRedrawPending = 0;
}

void TimewarpRenderFields(double x) {
    TimewarpRenderFrame(FrameA, x - 0.25);
    TimewarpRenderFrame(FrameB, x + 0.25);
    const FrameHeader a = HeaderOf(FrameA), b = HeaderOf(FrameB);
    IP_Interlace_Buffer(&a, &b, &a);
}

void TimewarpPrepare() {
    if (TimewarpOn) TimewarpFrames.value = std::abs(TimewarpLength.value);
    if (TimewarpOn) TimewarpFrame.value = 1;
    TimewarpFrame.maximum = TimewarpFrames.value;
    // The pool's buffers as they are now: a framestore started again (a new partition, the
    // tests' fixtures) has a new pool, and a cache bound once would read into freed memory.
    void* buffers[CACHE_SIZE] = {FrameC, FrameD, FrameE, FrameF, FrameG, FrameH, FrameI, FrameJ,
                                 FrameK, FrameL, FrameM, FrameN, FrameO, FrameP, FrameQ};
    for (int i = 0; i < CACHE_SIZE; ++i)
        Cache[i].buffer = buffers[i];
    for (CacheEntry& e : Cache) {
        e.key = -1;
        e.age = 0;
    }
    Weight.assign(size_t(2 * std::max(Steps(), 0)), 0.0f);
    if (!TimewarpOn) TimewarpSetCurrentFrame(0);
    TimewarpRedrawPending = 1;
}

int TimewarpDoProcess(const ClipRecord* src, ClipRecord* dst, long length, float mix,
                      int renderMode, Channel* channel, long offset) {
    // Blends on the graphics board draw over the screen: the reels are drawn again whole.
    if (GraphicsAcbuf) ReelReDraw = 2;
    if (!src || !dst) {
        TimewarpSetCurrentFrame(0);
        return 0;
    }
    if (TimewarpUserInterrupt) TimewarpUserInterrupt(); // a press made before the run
    const bool reverse = length < 0;
    length = std::labs(length);
    int result = 1;
    {
        SettingsGuard guard;
        if (channel) {
            TimewarpOn = 0;
        } else {
            TimewarpOn = 1;
            TimewarpLength.value = int(length);
        }
        TimewarpMixNumeric.value = mix;
        TimewarpFieldMode = renderMode;
        TimewarpSourceFrames = src->Frames;
        TimewarpSourceTable = src->table;
        TimewarpPrepare();
        if (channel)
            if (Channel* timing = NamedClip("Timing"))
                ChSetValueClipping(timing, 1, Steps() * 0.5f / TimewarpFrames.value,
                                   (TimewarpFrames.value + 1.0f) * Steps() / TimewarpFrames.value);
        if (mix == 0 && length == Steps() && !(reverse && renderMode == 1)) {
            // Every output frame is one source frame: share it.
            for (long j = 0; j < length; ++j) {
                TimewarpSetCurrentFrame(1);
                // Positions run to S + 1 (the end of the last frame): that is the last frame.
                const int p =
                    std::min(int(TimewarpSourcePosition(double(offset + j + 1))), Steps());
                const long at = reverse ? length - 1 - j : j;
                const int frame = src->table[p - 1].No;
                const int old = dst->table[at].No;
                dst->table[at].No = frame;
                if (frame >= 10) ReelFrameRefs.incRef(frame);
                if (old >= 10) ReelFrameRefs.decRef(old);
            }
        } else {
            for (long i = 0; i < length; ++i) {
                TimewarpSetCurrentFrame(1);
                if (renderMode)
                    TimewarpRenderFields(double(offset + i + 1));
                else
                    TimewarpRenderFrame(FrameA, double(offset + i + 1));
                const int frame = allocFreeFrame();
                if (frame < 0) Error(109);
                WriteFrame(frame, FrameA);
                const long at = reverse ? length - 1 - i : i;
                const int old = dst->table[at].No;
                dst->table[at].No = frame; // the allocation's reference is the entry's
                if (old >= 10) ReelFrameRefs.decRef(old);
                MessageDisplay(270, int(i + 1), int(length));
                if (TimewarpUserInterrupt && TimewarpUserInterrupt()) {
                    result = 0;
                    break;
                }
                ++TimewarpFrame.value;
            }
            --TimewarpFrame.value;
        }
    }
    TimewarpSetCurrentFrame(0);
    return result;
}
