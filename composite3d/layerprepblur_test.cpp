// The layer preparation's single pass against the image operators doing the same steps one
// after another (the combine, the channel filters of the colour and of the alpha, the zeroed
// margins, the softened rectangle, the shadow's filter): the same bytes for every mode, box and
// crop, on frames whose rows end off the vector width, at 8 and 12 bits, with the vector loops
// and with the plain ones, on one worker and on several.
#include "channel/channel.h"
#include "colour/corrmath.h"
#include "composite3d/layerprep.h"
#include "composite3d/layerprepblur.h"
#include "composite3d/layers.h"
#include "composite3d/layertest.h"
#include "frame/colordepth.h"
#include "ip/ipfilter.h"
#include "ip/ipmatte.h"
#include "tasks/mptest.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr int RGB = 3, RGBA = 6, MONO = 1, COLOUR = 7, ALPHA = 8, BLUE = 4;

struct Case {
    const char* name;
    int w, h;
    int frontMode, matteMode;
    float blurX, blurY, matteX, matteY;
    int cropMode;
    float left, right, bottom, top, softness;
    float shadow;
};

const Case kCases[] = {
    // The usual layer: one box for all four channels, a soft crop, a shadow.
    {"AllChannelsOneBox", 97, 61, 1, 1, 5, 3, 0, 0, 1, 9, 6, 4, 7, 6, 7},
    // The alpha's own box, an inverted matte.
    {"AlphaBoxOfItsOwn", 97, 61, 1, 2, 4, 6, 3, -2, 1, 3, 3, 3, 3, 2, 3},
    // No front: white colour, only the alpha blurred.
    {"FrontOff", 83, 40, 0, 1, 6, 2, 0, 0, 1, 5, 0, 0, 9, 3, 2},
    // No matte: opaque, only the colour blurred, the crop on the full alpha.
    {"MatteOff", 83, 40, 1, 0, 6, 2, 0, 0, 1, 0, 7, 2, 0, 4, 4},
    // A box wider than the frame, clamped; one radius negative; the shadow's box too large.
    {"BoxesClampedToTheFrame", 37, 29, 1, 1, 500, -4, 0, 0, 0, 0, 0, 0, 0, 0, 60},
    // Softness more than half the rectangle: the rings cross each other.
    {"RingsThatCross", 64, 30, 1, 1, 2, 2, 0, 0, 1, 10, 10, 5, 5, 12, 0},
    // Margins that take the whole width, and a frame of a handful of pixels.
    {"NothingLeftOfTheCrop", 9, 5, 1, 1, 1, 1, 0, 0, 1, 5, 4, 0, 0, 2, 1},
    {"FrameNarrowerThanTheBox", 3, 70, 1, 2, 3, 20, 1, 0, 1, 1, 0, 10, 10, 8, 2},
    // A window of rows too tall for the ring of rows kept: the row leaving it made again.
    {"TallWindowOfAWideFrame", 1000, 420, 1, 1, 3, 200, 0, 0, 1, 20, 20, 10, 10, 10, 4},
    // At 12 bits window sums past 31 bits: the operators' own path.
    {"SumsPastThirtyOneBits", 420, 90, 1, 1, 200, 44, 0, 0, 1, 20, 20, 10, 10, 10, 200},
};

struct Param {
    Case c;
    int depth;
    bool avx2;
    int workers;
};

std::string Name(const ::testing::TestParamInfo<Param>& info) {
    const Param& p = info.param;
    return std::string(p.c.name) + std::to_string(p.depth) + (p.avx2 ? "Vector" : "Plain") +
           std::to_string(p.workers) + "Workers";
}

std::vector<Param> Params() {
    std::vector<Param> v;
    for (const Case& c : kCases)
        for (int depth : {8, 12})
            for (bool avx2 : {true, false})
                for (int workers : {1, 3})
                    v.push_back({c, depth, avx2, workers});
    return v;
}

// Any sample value, also past the 12-bit frames' value x 16, so that the inverted matte wraps
// and the crop drops the low bits as the operators do.
void FillRandom(void* buffer, long samples, unsigned seed) {
    std::mt19937 g(seed);
    for (long i = 0; i < samples; ++i)
        if (ClrGetBitPerChnl() == 8)
            static_cast<uint8_t*>(buffer)[i] = uint8_t(g());
        else
            static_cast<uint16_t*>(buffer)[i] = uint16_t(g());
}

class LayerPrepPass : public ::testing::TestWithParam<Param> {
protected:
    void TearDown() override { LayerPrepAvx2 = saved; }
    bool saved = LayerPrepAvx2;
};

TEST_P(LayerPrepPass, SameBytesAsTheOperatorsStepByStep) {
    const Param& p = GetParam();
    const Case& c = p.c;
    if (p.avx2 && !LayerPrepAvx2) GTEST_SKIP() << "the processor has no AVX2";
    LayerPrepAvx2 = p.avx2;
    MpSession mp(p.workers);
    layertest::Pool pool(c.w, c.h, p.depth, 17);
    layertest::MakeValid(0);
    LayerRecord& l = ActionLayers->Layers[0];
    const long n = long(c.w) * c.h;
    const size_t bytes = p.depth == 8 ? 1 : 2;
    FillRandom(l.Front.Buffer, n * 3, 11);
    FillRandom(l.Matte.Buffer, n * 3, 12);
    FillRandom(l.FrontBuffer32, n * 4, 13); // nothing of it may survive
    l.FrontMode = c.frontMode, l.MatteMode = c.matteMode, l.CropMode = c.cropMode;
    ChSetValue(l.BlurX, c.blurX), ChSetValue(l.BlurY, c.blurY);
    ChSetValue(l.BlurMatteX, c.matteX), ChSetValue(l.BlurMatteY, c.matteY);
    ChSetValue(l.CropLeft, c.left), ChSetValue(l.CropRight, c.right);
    ChSetValue(l.CropBottom, c.bottom), ChSetValue(l.CropTop, c.top);
    ChSetValue(l.CropSoftness, c.softness);
    ChSetValue(l.ShadowSoftness, c.shadow);

    std::vector<uint8_t> image(size_t(n) * 4 * bytes), shadow(size_t(n) * bytes);
    CorrRenderAddMatte(c.frontMode ? l.Front.Buffer : nullptr, RGB, image.data(),
                       c.matteMode ? l.Matte.Buffer : nullptr, RGB, BLUE, c.matteMode == 2);
    int x, y, x2, y2;
    ActionLayerGetBlur(0, &x, &y, &x2, &y2);
    if (c.frontMode && (x > 0 || y > 0))
        IP_Rect_Filter_Channels(image.data(), image.data(), RGBA, COLOUR, x, y, 0);
    if (c.matteMode && (x2 > 0 || y2 > 0))
        IP_Rect_Filter_Channels(image.data(), image.data(), RGBA, ALPHA, x2, y2, 0);
    if (c.cropMode) {
        int left, right, bottom, top, soft;
        ActionLayerGetCrop(0, &left, &right, &bottom, &top, &soft);
        IP_ZeroRect(image.data(), RGBA, ALPHA, left, bottom, right, top);
        if (soft > 0)
            IP_SoftenRect_Channel(image.data(), RGBA, ALPHA, soft, left, bottom, c.w - right - 1,
                                  c.h - top - 1);
    }
    const int s = int(c.shadow);
    if (s > 0)
        IP_Rect_Filter_Channel(image.data(), RGBA, ALPHA, shadow.data(), MONO, 1, s, s, 1);
    else
        IP_CombineChannelAlpha(image.data(), RGBA, ALPHA, shadow.data(), MONO, 1, 0);

    l.Front.Dirty = 1;
    ActionLayerCombineBuffers(nullptr, 0);
    auto* got = static_cast<const uint8_t*>(l.FrontBuffer32);
    EXPECT_EQ(std::vector<uint8_t>(got, got + image.size()), image);
    auto* matte = static_cast<const uint8_t*>(ActionLayerGetShadowBuffer(0, nullptr, nullptr));
    EXPECT_EQ(std::vector<uint8_t>(matte, matte + shadow.size()), shadow);
}

INSTANTIATE_TEST_SUITE_P(LayerPrep, LayerPrepPass, ::testing::ValuesIn(Params()), Name);

// The pass over a frame whose every row ends off the vector width, at each position: the plain
// and the vector loops agree sample for sample on every window size the rows allow.
TEST(LayerPrepPass, VectorAndPlainLoopsAgreeOnEveryRowLength) {
    if (!LayerPrepAvx2) GTEST_SKIP() << "the processor has no AVX2";
    MpSession mp(1);
    for (int depth : {8, 12})
        for (int w : {1, 2, 7, 8, 9, 31, 33, 40}) {
            layertest::Pool pool(w, 9, depth, 17);
            const long n = long(w) * 9;
            const size_t bytes = depth == 8 ? 1 : 2;
            std::vector<uint8_t> front(size_t(n) * 3 * bytes), matte(front.size());
            FillRandom(front.data(), n * 3, unsigned(w));
            FillRandom(matte.data(), n * 3, unsigned(w) + 1);
            for (int r : {1, 2, 3, 5}) {
                std::vector<uint8_t> out[2];
                for (bool avx2 : {false, true}) {
                    LayerPrepAvx2 = avx2;
                    std::vector<uint8_t>& o = out[avx2];
                    o.assign(size_t(n) * 5 * bytes, 0);
                    LayerPrepCombineBlur(front.data(), matte.data(), 2, 0, o.data(), r, r - 1,
                                         nullptr);
                    LayerPrepBlurChannel(matte.data(), 3, 1, 1, o.data() + n * 4 * bytes, 1, 0, r,
                                         r, 1, nullptr);
                }
                LayerPrepAvx2 = true;
                EXPECT_EQ(out[0], out[1]) << depth << " bits, width " << w << ", radius " << r;
            }
        }
}

} // namespace
