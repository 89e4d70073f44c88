// The full matte pipeline on a frame large enough to be cut into many row bands: erode, shrink
// and grow, the matte blur, the garbage mask (plain and feathered, with its blur), the crop and
// the inversion. Every configuration's matte and grey picture are the bytes the keyer has always
// made (their checksums below were taken from the summed-area filters and the one-processor
// mask), on one processor, on two and on the whole pool, at 8 and at 12 bits.
#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "channel/channel.h"
#include "ip/ipfilter.h"
#include "keyer/keybox.h"
#include "keyer/keyprocess.h"
#include "keyer/keystate.h"
#include "keyer/keytest.h"

namespace {

constexpr int BandW = 211, BandH = 157;

struct Config {
    const char* name;
    int erode, shrink; // shrink < 0 grows
    int blurW, blurH;  // the matte blur (0 0: off)
    int mask;          // -1: no mask, else the mask mode
    int feather;       // the mask's feather width (0: none)
    int maskBlur;      // the mask's blur radius (0: off)
    int crop, invert;
    uint64_t sum8, sum12; // checksums of the matte and the grey picture
};

const Config kBandConfigs[] = {
    {"erode, blur and a plain mask", 2, 0, 2, 2, 0, 0, 0, 0, 0, 0x462adb587a4c839f,
     0x1a9e318bed2b4583},
    {"shrink, erode, wide blur, feathered mask, crop", 3, 2, 3, 1, 2, 6, 0, 1, 0,
     0xfe59092a67e6901b, 0x5f11461ec723087b},
    {"grow, tall blur, blurred mask, inverted", 0, -1, 0, 4, 1, 0, 2, 0, 1, 0x20b1ec1b548918b3,
     0x4301df6dbc5548d3},
    {"blur beyond the frame, feathered mask mode 3", 1, 0, 150, 90, 3, 9, 3, 0, 0,
     0x26f95c3b361e39b7, 0xfb54f172c3797883},
    {"erode alone", 5, 0, 0, 0, -1, 0, 0, 0, 0, 0xae1ef4eaa0fea93f, 0xdfd244aac56da1f3},
};

uint64_t BandFnv(uint64_t h, const void* p, size_t n) {
    const auto* b = static_cast<const uint8_t*>(p);
    for (size_t i = 0; i < n; i++)
        h = (h ^ b[i]) * 1099511628211ull;
    return h;
}

// A blue backing behind a subject with soft, noisy edges, so that every step has values between
// transparent and opaque to work on.
std::vector<uint16_t> BandPlate(int bits) {
    std::vector<uint16_t> image((size_t)BandW * BandH * 3);
    std::mt19937 rng(11);
    for (int y = 0; y < BandH; y++)
        for (int x = 0; x < BandW; x++) {
            const float t = std::clamp((float)(x - 60 - y / 3) / 50.0f, 0.0f, 1.0f);
            const int noise = (int)(rng() % 24);
            const int rgb[3] = {(int)(20 + 160 * t) + noise, (int)(40 + 100 * t) + noise / 2,
                                (int)(200 - 100 * t) + noise};
            for (int c = 0; c < 3; c++) {
                const size_t i = ((size_t)y * BandW + x) * 3 + c;
                if (bits == 8)
                    reinterpret_cast<uint8_t*>(image.data())[i] = (uint8_t)std::min(rgb[c], 255);
                else
                    image[i] = (uint16_t)(std::min(rgb[c] * 16 + (int)(rng() % 16), 4095) << 4);
            }
        }
    return image;
}

uint64_t RunConfig(const Config& c, int bits, int procs) {
    KeyEnv env(bits, BandW, BandH, procs);
    KeyRec r;
    const float s = bits == 12 ? 4095.0f / 255 : 1;
    r->keyRange = KEY_RGB;
    r->rgbFlags.keySet = 1;
    const float key[3] = {30, 45, 205};
    for (int k = 0; k < 3; k++) {
        ChSetValue(r->rgb.key[k], key[k] * s);
        ChSetValue(r->rgb.lowTol[k], 12 * s), ChSetValue(r->rgb.highTol[k], 12 * s);
        ChSetValue(r->rgb.lowSoft[k], 40 * s), ChSetValue(r->rgb.highSoft[k], 40 * s);
    }
    r->erodeOn = c.erode != 0;
    ChSetValue(r->erodeWidth, (float)c.erode);
    r->shrinkOn = c.shrink != 0;
    ChSetValue(r->shrinkWidth, (float)c.shrink);
    r->matteFilter = c.blurW || c.blurH;
    ChSetValue(r->matteBlurWidth, (float)c.blurW), ChSetValue(r->matteBlurHeight, (float)c.blurH);
    r->invertOn = c.invert;
    if (c.mask >= 0) {
        r->maskOn = 1;
        r->maskMode = c.mask;
        r->featherOn = c.feather != 0;
        r->featherWidth = c.feather;
        r->maskFilter = c.maskBlur != 0;
        ChSetValue(r->maskBlurWidth, (float)c.maskBlur);
        ChSetValue(r->maskBlurHeight, (float)c.maskBlur);
        LassoSet(r->maskLasso);
        CL->Poly.Nbp = 6;
        const LassoPoint pts[6] = {{12, 9}, {190, 20}, {120, 70}, {200, 140}, {30, 150}, {70, 60}};
        for (int i = 0; i < 6; i++)
            CL->Poly.p[i] = pts[i];
    }
    if (c.crop) {
        r->cropOn = 1;
        LassoSet(r->cropLasso);
        const RectF box{25, 14, 180, 131};
        LassoSetBox(&box);
    }
    auto image = BandPlate(bits);
    std::vector<uint16_t> work1(image.size()), work2(image.size()),
        matte((size_t)BandW * BandH * 2);
    KeyProcessMatte(r, image.data(), work1.data(), work2.data(), matte.data(), 1, 1);
    const size_t bpc = bits == 8 ? 1 : 2;
    uint64_t h = BandFnv(1469598103934665603ull, matte.data(), (size_t)BandW * BandH * bpc);
    return BandFnv(h, work1.data(), (size_t)BandW * BandH * 3 * bpc);
}

TEST(KeyBands, TodaysMattesOnOneTwoAndAllProcessors) {
    for (const Config& c : kBandConfigs)
        for (int bits : {8, 12}) {
            const uint64_t want = bits == 8 ? c.sum8 : c.sum12;
            for (int procs : {1, 2, 0}) {
                const uint64_t got = RunConfig(c, bits, procs);
                EXPECT_EQ(got, want)
                    << c.name << ", " << bits << " bits, " << procs << " processors";
            }
        }
}

// The banded box against the image operators' summed-area filter, which it stands in for: radii
// from none to beyond the frame, frames narrower and shorter than the window, in place and not,
// at both depths, on one processor and on the pool.
TEST(KeyBands, BoxEqualsTheSummedAreaFilter) {
    const struct {
        int w, h, rx, ry;
    } cases[] = {{211, 157, 0, 0}, {211, 157, 1, 1}, {211, 157, 2, 2},   {211, 157, 6, 3},
                 {211, 157, 7, 0}, {211, 157, 0, 9}, {211, 157, 40, 25}, {211, 157, 500, 400},
                 {5, 157, 3, 2},   {211, 2, 2, 3},   {1, 1, 2, 2},       {64, 3000, 2, 2}};
    for (const auto& c : cases)
        for (int bits : {8, 12})
            for (int procs : {1, 0}) {
                KeyEnv env(bits, c.w, c.h, procs);
                KeyCrop.on = 0;
                const size_t n = (size_t)c.w * c.h;
                std::vector<uint16_t> src(n), want(n), got(n);
                std::mt19937 rng(c.w + c.h + c.rx);
                for (size_t i = 0; i < n; i++) {
                    const int v = (int)(rng() % 256) * (i % 7 == 0); // sparse, so sums stay varied
                    if (bits == 8)
                        reinterpret_cast<uint8_t*>(src.data())[i] = (uint8_t)(v ? v : rng() % 4);
                    else
                        src[i] = (uint16_t)((v ? v * 16 + 15 : (int)(rng() % 64)) << 4);
                }
                IP_Rect_Filter_Channels(src.data(), want.data(), CLR_FMT_MONO, CLR_RED, c.rx, c.ry,
                                        0);
                KeyBoxMatte(src.data(), got.data(), c.rx, c.ry);
                const size_t bytes = n * (bits == 8 ? 1 : 2);
                EXPECT_EQ(std::memcmp(got.data(), want.data(), bytes), 0)
                    << c.w << "x" << c.h << " radii " << c.rx << "," << c.ry << ", " << bits
                    << " bits, " << procs << " processors";
                KeyBoxMatte(src.data(), src.data(), c.rx, c.ry);
                EXPECT_EQ(std::memcmp(src.data(), want.data(), bytes), 0)
                    << "in place, " << c.w << "x" << c.h << " radii " << c.rx << "," << c.ry;
            }
}

} // namespace
