// Layer image preparation: the combine of front and matte in each mode, blur sizes and crop
// margins with their clamps and rounding, blur before crop, the soft crop edge, the long-effects
// switch holding crop and blur back, the shadow matte and its box, the surface drawing's crop
// rectangles and reload answers, images handed to nodes by layer slot, and the same bytes on
// one, two and all workers at 8 and 12 bits.
#include "channel/channel.h"
#include "composite3d/layerprep.h"
#include "composite3d/layers.h"
#include "composite3d/layertest.h"
#include "frame/colordepth.h"
#include "ip/ipfilter.h"
#include "ip/ipmatte.h"
#include "scene/coNode.h"
#include "scene/coSurface.h"
#include "tasks/mptest.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

namespace {

using layertest::MakeValid;
using layertest::Pool;

// One sample of a frame of n channels at the program depth, as stored.
unsigned Sample(const void* buffer, int channels, int x, int y, int c) {
    const long i = (long(y) * FrameWidth + x) * channels + c;
    return ClrGetBitPerChnl() == 8 ? static_cast<const uint8_t*>(buffer)[i]
                                   : static_cast<const uint16_t*>(buffer)[i];
}
unsigned Alpha(const LayerRecord& l, int x, int y) {
    return Sample(l.FrontBuffer32, 4, x, y, 3);
}

// Fills a three-channel buffer with random samples at the program depth (value x 16 at 12).
void FillRandom(void* buffer, unsigned seed) {
    std::mt19937 g(seed);
    const long n = long(FramePixelSize) * 3;
    for (long i = 0; i < n; ++i) {
        const unsigned v = g() % (ClrGetLmt() + 1u);
        if (ClrGetBitPerChnl() == 8)
            static_cast<uint8_t*>(buffer)[i] = uint8_t(v);
        else
            static_cast<uint16_t*>(buffer)[i] = uint16_t(v << 4);
    }
}

size_t ImageBytes() {
    return size_t(FramePixelSize) * 4 * (ClrGetBitPerChnl() == 8 ? 1 : 2);
}
std::vector<uint8_t> Image(const LayerRecord& l) {
    auto* p = static_cast<const uint8_t*>(l.FrontBuffer32);
    return std::vector<uint8_t>(p, p + ImageBytes());
}

// A valid layer 0 with random front and matte, everything else at rest.
LayerRecord& Layer0(unsigned seed = 1) {
    MakeValid(0);
    LayerRecord& l = ActionLayers->Layers[0];
    FillRandom(l.Front.Buffer, seed);
    FillRandom(l.Matte.Buffer, seed + 100);
    return l;
}

struct Depths : ::testing::TestWithParam<int> {};

TEST_P(Depths, CombineInEachMode) {
    Pool pool(16, 8, GetParam());
    LayerRecord& l = Layer0();
    const unsigned full = ClrGetBitPerChnl() == 8 ? 255 : 4095 * 16;
    const struct { int front, matte; } modes[] = {{0, 0}, {1, 1}, {1, 2}, {1, 0}, {0, 1}};
    for (const auto& m : modes) {
        l.FrontMode = m.front, l.MatteMode = m.matte, l.Front.Dirty = 1;
        ActionLayerCombineBuffers(nullptr, 0);
        for (int y = 0; y < FrameHeight; ++y)
            for (int x = 0; x < FrameWidth; ++x) {
                const unsigned blue = Sample(l.Matte.Buffer, 3, x, y, 2);
                for (int c = 0; c < 3; ++c) {
                    const unsigned want = m.front ? Sample(l.Front.Buffer, 3, x, y, c) : full;
                    ASSERT_EQ(Sample(l.FrontBuffer32, 4, x, y, c), want)
                        << m.front << m.matte << " at " << x << "," << y;
                }
                const unsigned alpha = m.matte == 0 ? full : m.matte == 1 ? blue : full - blue;
                ASSERT_EQ(Alpha(l, x, y), alpha) << m.front << m.matte << " at " << x << "," << y;
            }
    }
}

TEST_P(Depths, MatteOffsetsBlurOnlyTheAlpha) {
    Pool pool(24, 10, GetParam());
    LayerRecord& l = Layer0();
    ActionLayerCombineBuffers(nullptr, 0);
    const std::vector<uint8_t> plain = Image(l);
    std::vector<uint8_t> expected = plain;
    IP_Rect_Filter_Channels(expected.data(), expected.data(), 6, 8, 3, 0, 0);

    ChSetValue(l.BlurMatteX, 3);
    EXPECT_EQ(ActionLayerCombineBuffers(nullptr, 0), 1); // the alpha changed
    EXPECT_EQ(Image(l), expected);
    EXPECT_EQ(std::vector<int>(l.BlurUsed, l.BlurUsed + 4), (std::vector<int>{0, 0, 3, 0}));
    EXPECT_EQ(l.BlurDirty, 0);
    EXPECT_EQ(ActionLayerCombineBuffers(nullptr, 0), 0); // nothing changed since
}

TEST_P(Depths, ShadowMatteBoxIsTheTruncatedSoftness) {
    Pool pool(20, 12, GetParam());
    LayerRecord& l = Layer0();
    ActionLayerCombineBuffers(nullptr, 0);
    const size_t bytes = size_t(FramePixelSize) * (ClrGetBitPerChnl() == 8 ? 1 : 2);
    auto filtered = [&](int box) {
        std::vector<uint8_t> out(bytes);
        IP_Rect_Filter_Channel(l.FrontBuffer32, 6, 8, out.data(), 1, 1, box, box, 1);
        return out;
    };
    auto shadow = [&] {
        int depth = 0, format = 0;
        auto* p = static_cast<uint8_t*>(ActionLayerGetShadowBuffer(0, &depth, &format));
        EXPECT_EQ(depth, ClrGetBitPerChnl());
        EXPECT_EQ(format, 1);
        EXPECT_EQ(p, static_cast<uint8_t*>(l.Matte.Buffer) + FrameByteSize);
        return std::vector<uint8_t>(p, p + bytes);
    };
    ChSetValue(l.ShadowSoftness, 2.9f);
    EXPECT_EQ(shadow(), filtered(2));
    EXPECT_NE(shadow(), filtered(3));
    EXPECT_EQ(l.ShadowSoftnessUsed, 2);
    EXPECT_EQ(l.AlphaChanged, 0);

    // Up to date: not made again (a scribble on it stays).
    uint8_t* p = static_cast<uint8_t*>(l.Matte.Buffer) + FrameByteSize;
    p[0] ^= 0xff;
    EXPECT_EQ(shadow()[0], p[0]);

    // Softness 0 takes the alpha as it is.
    ChSetValue(l.ShadowSoftness, 0);
    const std::vector<uint8_t> s = shadow();
    for (int y = 0; y < FrameHeight; ++y)
        for (int x = 0; x < FrameWidth; ++x)
            ASSERT_EQ(Sample(s.data(), 1, x, y, 0), Alpha(l, x, y));
    EXPECT_EQ(ActionLayerGetShadowBuffer(1, nullptr, nullptr), nullptr); // not valid
}

INSTANTIATE_TEST_SUITE_P(LayerPrep, Depths, ::testing::Values(8, 12),
                         [](const auto& info) { return "bits" + std::to_string(info.param); });

TEST(LayerPrep, BlurSizesRoundHalfAwayFromZeroAndClamp) {
    Pool pool(8, 4, 8);
    LayerRecord& l = Layer0();
    const struct {
        float x, y, mx, my;
        int want[4];
    } cases[] = {
        {0, 0, 3, 0, {0, 0, 3, 0}},
        {0, 0, -5, 2, {0, 0, 0, 2}},
        {150, 10, 100, 0, {150, 10, 200, 10}},
        {10, 0, -3, 0, {10, 0, 7, 0}},
        {5, 5, -2.5f, 2.5f, {5, 5, 2, 8}},
        {2.5f, 2.4f, 0, 0, {3, 2, 3, 2}},
        {7, 7, -2.6f, -0.4f, {7, 7, 4, 7}},
        // A whole negative offset is taken as typed: -3 narrows the matte's blur by three, where
        // adding a half and cutting toward zero would make it two (and -0.7 nothing at all).
        {5, 5, -3, -0.7f, {5, 5, 2, 4}},
    };
    for (const auto& c : cases) {
        ChSetValue(l.BlurX, c.x), ChSetValue(l.BlurY, c.y);
        ChSetValue(l.BlurMatteX, c.mx), ChSetValue(l.BlurMatteY, c.my);
        int b[4];
        ActionLayerGetBlur(0, &b[0], &b[1], &b[2], &b[3]);
        EXPECT_EQ(std::vector<int>(b, b + 4), std::vector<int>(c.want, c.want + 4))
            << c.x << " " << c.y << " " << c.mx << " " << c.my;
    }
    int b[4] = {9, 9, 9, 9};
    ActionLayerGetBlur(1, &b[0], &b[1], &b[2], &b[3]);
    EXPECT_EQ(std::vector<int>(b, b + 4), (std::vector<int>{0, 0, 0, 0}));
    EXPECT_EQ(ActionLayerRound(-3.0f), -3);
    EXPECT_EQ(ActionLayerRound(-2.5f), -3);
    EXPECT_EQ(ActionLayerRound(-2.49f), -2);
}

TEST(LayerPrep, CropMarginsClampToTheFrame) {
    Pool pool(720, 2, 8, 17);
    FrameHeight = 486; // the margins only read the frame size
    LayerRecord& l = ActionLayers->Layers[0];
    MakeValid(0);
    const struct {
        float left, right, bottom, top, soft;
        int want[5];
    } cases[] = {
        {700, 100, 0, 0, 0, {700, 20, 0, 0, 0}},       {800, 0, 0, 0, 0, {720, 0, 0, 0, 0}},
        {10, 20, 300, 300, 0, {10, 20, 300, 186, 0}},  {0, 0, 0, 0, 1000, {0, 0, 0, 0, 720}},
        {2.5f, 3.4f, 0.5f, 0, 9.5f, {3, 3, 1, 0, 10}},
    };
    l.CropMode = 1;
    for (const auto& c : cases) {
        ChSetValue(l.CropLeft, c.left), ChSetValue(l.CropRight, c.right);
        ChSetValue(l.CropBottom, c.bottom), ChSetValue(l.CropTop, c.top);
        ChSetValue(l.CropSoftness, c.soft);
        int m[5];
        ActionLayerGetCrop(0, &m[0], &m[1], &m[2], &m[3], &m[4]);
        EXPECT_EQ(std::vector<int>(m, m + 5), std::vector<int>(c.want, c.want + 5)) << c.left;
    }
    l.CropMode = 0;
    int m[5];
    ActionLayerGetCrop(0, &m[0], &m[1], &m[2], &m[3], &m[4]);
    EXPECT_EQ(std::vector<int>(m, m + 5), (std::vector<int>{0, 0, 0, 0, 0}));
    FrameHeight = 2;
}

TEST(LayerPrep, CropClearsOutsideAndSoftensInside) {
    Pool pool(40, 30, 8);
    LayerRecord& l = Layer0();
    l.MatteMode = 0; // opaque alpha, so the edge shows alone
    l.CropMode = 1;
    const int left = 4, right = 6, bottom = 3, top = 5, soft = 5;
    ChSetValue(l.CropLeft, left), ChSetValue(l.CropRight, right);
    ChSetValue(l.CropBottom, bottom), ChSetValue(l.CropTop, top);
    ChSetValue(l.CropSoftness, soft);
    EXPECT_EQ(ActionLayerCombineBuffers(nullptr, 0), 1);
    const int x2 = FrameWidth - right - 1, y2 = FrameHeight - top - 1;
    for (int y = 0; y < FrameHeight; ++y)
        for (int x = 0; x < FrameWidth; ++x) {
            const bool inside = x >= left && x <= x2 && y >= bottom && y <= y2;
            if (!inside) {
                ASSERT_EQ(Alpha(l, x, y), 0u) << x << "," << y;
            }
        }
    // Along a row through the middle: rising from the edge to full in softness pixels.
    const int y = FrameHeight / 2;
    for (int x = left; x < left + soft; ++x)
        EXPECT_LT(Alpha(l, x, y), Alpha(l, x + 1, y)) << x;
    EXPECT_EQ(Alpha(l, left + soft, y), 255u);
    EXPECT_EQ(Alpha(l, FrameWidth / 2, y), 255u);
    for (int x = x2; x > x2 - soft; --x)
        EXPECT_LT(Alpha(l, x, y), Alpha(l, x - 1, y)) << x;
    EXPECT_EQ(std::vector<int>(l.CropUsed, l.CropUsed + 4),
              (std::vector<int>{left, right, bottom, top}));
    EXPECT_EQ(l.CropSoftnessUsed, soft);
}

TEST(LayerPrep, BlurComesBeforeTheCrop) {
    Pool pool(32, 16, 8);
    LayerRecord& l = Layer0();
    l.CropMode = 1;
    ChSetValue(l.CropLeft, 8);
    ChSetValue(l.BlurX, 4), ChSetValue(l.BlurY, 4);
    ActionLayerCombineBuffers(nullptr, 0);
    // Cropped after the blur: the margin is exactly clear, and the first column kept is a blur
    // of pixels the crop cleared afterwards (not darkened by them).
    for (int y = 0; y < FrameHeight; ++y)
        for (int x = 0; x < 8; ++x)
            ASSERT_EQ(Alpha(l, x, y), 0u);
    // The same steps by hand on the plain combine.
    const std::vector<uint8_t> done = Image(l);
    l.CropMode = 0;
    ChSetValue(l.BlurX, 0), ChSetValue(l.BlurY, 0);
    l.Front.Dirty = 1;
    ActionLayerCombineBuffers(nullptr, 0);
    std::vector<uint8_t> want = Image(l);
    IP_Rect_Filter_Channels(want.data(), want.data(), 6, 7, 4, 4, 0);
    IP_Rect_Filter_Channels(want.data(), want.data(), 6, 8, 4, 4, 0);
    IP_ZeroRect(want.data(), 6, 8, 8, 0, 0, 0);
    EXPECT_EQ(done, want);
}

TEST(LayerPrep, LongEffectsWaitForTheSwitch) {
    Pool pool(32, 16, 8);
    LayerRecord& l = Layer0();
    l.CropMode = 1;
    ChSetValue(l.CropTop, 5), ChSetValue(l.CropSoftness, 2);
    ChSetValue(l.BlurX, 3);
    ActionLayerCombineBuffers(nullptr, 0);
    const std::vector<uint8_t> withBoth = Image(l);

    // Switched off for a drag: the plain combine with no crop and no blur.
    ActionLayerUpdateLongEffects(0);
    l.CropMode = 0;
    l.Front.Dirty = 1;
    ActionLayerCombineBuffers(nullptr, 0);
    const std::vector<uint8_t> plain = Image(l);
    l.CropMode = 1;
    l.Front.Dirty = 1; // a new frame while off
    ActionLayerCombineBuffers(nullptr, 0);
    EXPECT_EQ(Image(l), plain);
    EXPECT_EQ(l.CropDirty, 1);
    EXPECT_EQ(l.BlurDirty, 1);

    // A changed crop alone while off rebuilds nothing.
    ChSetValue(l.CropTop, 6);
    EXPECT_EQ(ActionLayerCombineBuffers(nullptr, 0), 0);
    EXPECT_EQ(Image(l), plain);

    // Back on: both are applied though nothing else changed.
    ChSetValue(l.CropTop, 5);
    ActionLayerUpdateLongEffects(1);
    ActionLayerCombineBuffers(nullptr, 0);
    EXPECT_EQ(Image(l), withBoth);
    EXPECT_EQ(l.CropDirty + l.BlurDirty, 0);
    EXPECT_NE(withBoth, plain);
}

TEST(LayerPrep, BothModesOffNeverBlurs) {
    Pool pool(16, 8, 8);
    LayerRecord& l = Layer0();
    l.FrontMode = l.MatteMode = 0;
    ChSetValue(l.BlurX, 5);
    ActionLayerCombineBuffers(nullptr, 0);
    EXPECT_EQ(l.BlurDirty, 1); // never needed, never applied
    for (uint8_t v : Image(l))
        ASSERT_EQ(v, 255);
}

TEST(LayerPrep, CropRectanglesForTheSurfaceDrawing) {
    Pool pool(64, 40, 8);
    LayerRecord& l = Layer0();
    ActionLayerCombineBuffers(nullptr, 0);
    auto rect = [](int layer, int shadow, int* answer) {
        std::vector<int> r(4, -9);
        *answer = ActionLayerGetCropExternal(layer, shadow, 0, &r[0], &r[1], &r[2], &r[3]);
        return r;
    };
    int answer;
    ChSetValue(l.ShadowSoftness, 10);
    EXPECT_EQ(rect(0, 1, &answer), (std::vector<int>{0, 0, 63, 39}));
    EXPECT_EQ(answer, 1);
    ActionLayerGetShadowBuffer(0, nullptr, nullptr);
    ActionLayerSetLoaded(0, 1);
    EXPECT_EQ(rect(0, 1, &answer), (std::vector<int>{0, 0, 63, 39}));
    EXPECT_EQ(answer, 0); // taken, and the softness did not change
    ChSetValue(l.ShadowSoftness, 4);
    rect(0, 1, &answer);
    EXPECT_EQ(answer, 1);

    l.CropMode = 1;
    ChSetValue(l.CropLeft, 10), ChSetValue(l.CropRight, 2);
    ChSetValue(l.CropBottom, 20), ChSetValue(l.CropTop, 1);
    EXPECT_EQ(rect(0, 0, &answer), (std::vector<int>{10, 20, 61, 38}));
    EXPECT_EQ(answer, 1);
    ActionLayerSetLoaded(0, 0);
    rect(0, 0, &answer);
    EXPECT_EQ(answer, 0);
    EXPECT_EQ(rect(0, 1, &answer), (std::vector<int>{6, 16, 63, 39})); // grown by 4, kept inside
    EXPECT_EQ(rect(1, 0, &answer), (std::vector<int>{0, 0, 63, 39}));  // not valid: whole frame
    EXPECT_EQ(answer, 0);

    // The same answers through the surface module's callbacks.
    std::vector<float> vertices(size_t(FramePixelSize) * 3), normals(vertices.size());
    CoSurfaceInitialize(FrameWidth, FrameHeight, 0, vertices.data(), normals.data());
    ActionLayerInstallSurfaceCallbacks();
    std::vector<int> r(4);
    CoSurfaceGetCropLayer(0, 0, 0, &r[0], &r[1], &r[2], &r[3]);
    EXPECT_EQ(r, (std::vector<int>{10, 20, 61, 38}));
    int depth = 0, channels = 0;
    EXPECT_EQ(CoSurfaceGetShadowBuffer(0, &depth, &channels),
              static_cast<uint8_t*>(l.Matte.Buffer) + FrameByteSize);
    EXPECT_EQ(channels, 1);
    uint16_t curve = 0;
    l.MatteCurveFront = &curve;
    uint16_t *front = nullptr, *back = &curve;
    CoSurfaceGetLayerMatteCurves(0, &front, &back, 50);
    EXPECT_EQ(front, &curve);
    EXPECT_EQ(back, nullptr);
    l.MatteCurveFront = nullptr;
    CoSurfaceSetShadowBufferCallback(nullptr);
    CoSurfaceSetLayerMatteCurvesCallback(nullptr);
    CoSurfaceGetCropLayerCallback(nullptr, nullptr);
}

TEST(LayerPrep, NodesGetTheImagesOfTheirSlots) {
    Pool pool(16, 8, 8);
    CoDatabaseInit();
    CoDatabase* db = CoDatabaseAllocate();
    ASSERT_NE(db, nullptr);
    CoNode* surface = CoSurfaceAllocate(db, "s");
    CoNode* other = CoSurfaceAllocate(db, "t");
    int slots[2] = {3, -1};
    CoNodeSetLayers(surface, 0, 2, slots);
    int five[2] = {5, 5};
    CoNodeSetLayers(other, 0, 2, five);
    MakeValid(3);
    static int changed;
    changed = 0;
    ActionLayerNodeImagesChanged = [](CoNode*) { ++changed; };
    CoSurfaceGet(surface)->image = nullptr;
    EXPECT_EQ(LayerOfNodeSlot(surface, 0), 3);
    EXPECT_EQ(LayerOfNodeSlot(surface, 1), -1);
    EXPECT_EQ(LayerOfNodeSlot(nullptr, 0), -1);
    EXPECT_EQ(ActionLayerUpdateNode(surface, 5), 0);
    EXPECT_EQ(CoSurfaceGet(surface)->image, nullptr);
    EXPECT_EQ(changed, 0);
    EXPECT_EQ(ActionLayerUpdateNode(surface, -1), 1);
    EXPECT_EQ(CoSurfaceGet(surface)->image, ActionLayers->Layers[3].FrontBuffer32);
    EXPECT_EQ(changed, 1);

    // Through the database: only the nodes that show the layer combined.
    MakeValid(2);
    int two[2] = {2, -1};
    CoNodeSetLayers(other, 0, 2, two);
    CoSurfaceGet(surface)->image = nullptr;
    ActionLayers->Layers[2].Front.Dirty = 1;
    ActionLayerCombineBuffers(db, 2);
    EXPECT_EQ(CoSurfaceGet(other)->image, ActionLayers->Layers[2].FrontBuffer32);
    EXPECT_EQ(CoSurfaceGet(surface)->image, nullptr);
    ActionLayerNodeImagesChanged = nullptr;
    CoDatabaseDispose(&db);
}

// The whole preparation of one layer at one worker count.
std::vector<uint8_t> Prepared(int processors, int depth) {
    MpSession mp(processors);
    Pool pool(97, 61, depth);
    LayerRecord& l = Layer0(7);
    l.CropMode = 1;
    ChSetValue(l.CropLeft, 9), ChSetValue(l.CropTop, 4), ChSetValue(l.CropSoftness, 6);
    ChSetValue(l.BlurX, 5), ChSetValue(l.BlurY, 3), ChSetValue(l.BlurMatteX, 2);
    ChSetValue(l.ShadowSoftness, 7);
    ActionLayerCombineBuffers(nullptr, 0);
    std::vector<uint8_t> out = Image(l);
    auto* s = static_cast<uint8_t*>(ActionLayerGetShadowBuffer(0, nullptr, nullptr));
    out.insert(out.end(), s, s + FramePixelSize * (depth == 8 ? 1 : 2));
    return out;
}

TEST(LayerPrep, SameBytesOnAnyNumberOfWorkers) {
    for (int depth : {8, 12}) {
        const std::vector<uint8_t> one = Prepared(1, depth);
        EXPECT_EQ(Prepared(2, depth), one) << depth;
        EXPECT_EQ(Prepared(0, depth), one) << depth;
    }
}

} // namespace
