// The matte pipeline through the processing interface: shrink and grow passes, erode, the mask
// modes, the crop, the curves, the back matte, the front, and the same mattes and histograms on
// any number of processors at 8 and 12 bits.
#include "keyer/keyprocess.h"

#include <gtest/gtest.h>

#include <random>

#include "base/error.h"
#include "channel/channel.h"
#include "keyer/keycurves.h"
#include "keyer/keykernels.h"
#include "keyer/keypipeline.h"
#include "keyer/keystate.h"
#include "keyer/keytest.h"
#include "tasks/mpfork.h"

namespace {

// The subject starts at column 24 and the soft column is 23; the tests' pixel positions rely on
// this.
constexpr int ProcW = 48, ProcH = 32;

// Frame buffers of the test's frame size and the record's key on a picture: the left half the
// backing colour (20, 40, 200), the right half a grey subject, a soft column between.
struct KeyPlate {
    int bits;
    // Storage is 16-bit words at either depth, so an 8-bit run fills the first half of each
    // vector. The matte vector has room for two frames, the matte and then the mask.
    std::vector<uint16_t> image, work1, work2, matte;
    explicit KeyPlate(int b)
        : bits(b), image(ProcW * ProcH * 3), work1(ProcW * ProcH * 3), work2(ProcW * ProcH * 3),
          matte(ProcW * ProcH * 2) {
        const int s = bits == 12 ? 16 : 1;
        for (int y = 0; y < ProcH; y++)
            for (int x = 0; x < ProcW; x++) {
                int rgb[3] = {20, 40, 200};
                if (x >= ProcW / 2)
                    rgb[0] = rgb[1] = rgb[2] = 120;
                else if (x == ProcW / 2 - 1)
                    rgb[0] = 70, rgb[1] = 80, rgb[2] = 160;
                for (int c = 0; c < 3; c++)
                    Set(image, (y * ProcW + x) * 3 + c, rgb[c] * s);
            }
    }
    void Set(std::vector<uint16_t>& v, int i, int value) {
        // Eight-bit samples are packed as bytes, so i counts samples and not words.
        if (bits == 8)
            reinterpret_cast<uint8_t*>(v.data())[i] = (uint8_t)value;
        else
            v[i] = (uint16_t)value;
    }
    int Get(const std::vector<uint16_t>& v, int i) const {
        // At 12 bits the level sits in the upper bits of the word, and the shift by four brings it
        // back to 0..4095.
        return bits == 8 ? reinterpret_cast<const uint8_t*>(v.data())[i] : v[i] >> 4;
    }
    int M(int x, int y) const { return Get(matte, y * ProcW + x); }
    void Process(KeyRecord* r, int curves = 1, int frame = 1) {
        KeyProcessMatte(r, image.data(), work1.data(), work2.data(), matte.data(), frame, curves);
    }
    std::vector<int> Matte() const {
        std::vector<int> m(ProcW * ProcH);
        for (int i = 0; i < ProcW * ProcH; i++)
            m[i] = Get(matte, i);
        return m;
    }
};

// An RGB key on the backing colour with a little tolerance and softness.
void BlueKey(KeyRecord* r) {
    // The composite colour starts at the highest level of the depth, which tells the depth here.
    // At 12 bits the key's red 20 becomes about 321.
    const float s = r->compColor[0] == 4095 ? 4095.0f / 255 : 1;
    r->keyRange = KEY_RGB;
    r->rgbFlags.keySet = 1;
    const float key[3] = {20, 40, 200};
    // The soft column differs from the key by 50, 40 and 40, past the tolerance of 10 yet within
    // the softness of 60. The subject differs by at least 80, beyond 10 + 60, so it comes out
    // opaque.
    for (int c = 0; c < 3; c++) {
        ChSetValue(r->rgb.key[c], key[c] * s);
        ChSetValue(r->rgb.lowTol[c], 10 * s);
        ChSetValue(r->rgb.highTol[c], 10 * s);
        ChSetValue(r->rgb.lowSoft[c], 60 * s);
        ChSetValue(r->rgb.highSoft[c], 60 * s);
    }
}

TEST(KeyPipeline, KeysTheBacking) {
    KeyEnv env(8, ProcW, ProcH, 2);
    KeyRec r;
    BlueKey(r);
    KeyPlate p(8);
    p.Process(r);
    EXPECT_EQ(p.M(0, 0), 0);
    EXPECT_EQ(p.M(ProcW - 1, ProcH - 1), 255);
    const int soft = p.M(ProcW / 2 - 1, 3);
    EXPECT_GT(soft, 0);
    EXPECT_LT(soft, 255);
    // The grey picture in work1 holds the same matte in every channel.
    for (int c = 0; c < 3; c++)
        EXPECT_EQ(p.Get(p.work1, (3 * ProcW + ProcW / 2 - 1) * 3 + c), soft);
}

// Checks the shrink stage against the same passes done by hand. The sign of the width chooses
// shrink or grow, and its size the number of passes: 2.5 gives three, 0.5 none.
TEST(KeyPipeline, ShrinkAndGrowPasses) {
    KeyEnv env(8, ProcW, ProcH, 0);
    struct Case {
        float width;
        int passes; // negative: grow
    } cases[] = {{2.5f, 3}, {0.5f, 0}, {-1, -1}, {1, 1}};
    for (const Case& c : cases) {
        KeyRec r;
        BlueKey(r);
        KeyPlate plain(8), shrunk(8);
        plain.Process(r);
        r->shrinkOn = 1;
        ChSetValue(r->shrinkWidth, c.width);
        shrunk.Process(r);
        // The last run bound the shrunk plate's buffers, so the shared state is turned to the
        // plain plate, with the crop off, before the filter is called directly.
        KeyBuf.matte = plain.matte.data();
        KeyCrop.on = 0;
        for (int i = 0; i < std::abs(c.passes); i++) {
            // One pass is a blur in place followed by a table lookup on the blurred levels; the
            // order matters because the table works on what the blur made of the edges.
            KeyBoxFilter(plain.matte.data(), 1, 1, plain.matte.data());
            auto* m = reinterpret_cast<uint8_t*>(plain.matte.data());
            for (int k = 0; k < ProcW * ProcH; k++)
                m[k] = (uint8_t)(c.passes > 0 ? KeyShrinkTable[m[k]] : KeyGrowTable[m[k]]);
        }
        EXPECT_EQ(shrunk.Matte(), plain.Matte()) << "width " << c.width;
    }
}

TEST(KeyPipeline, ErodeOfAFullMatteAndOfAnEdge) {
    KeyEnv env(8, ProcW, ProcH, 2);
    KeyRec r;
    r->keyRange = KEY_RGB; // no key colour: all opaque
    r->erodeOn = 1;
    ChSetValue(r->erodeWidth, 3);
    KeyPlate p(8);
    p.Process(r);
    // A matte without edges must come through erode unchanged, frame borders included.
    for (int v : p.Matte())
        ASSERT_EQ(v, 255);
    // The same record and buffers now get a real edge between columns 23 and 24. Reuse works
    // because each run marks its stages for recomputing.
    BlueKey(r);
    p.Process(r);
    EXPECT_EQ(p.M(2, 5), 0) << "transparent stays 0";
    EXPECT_EQ(p.M(ProcW - 1, 5), 255) << "opaque away from the edge stays";
    // Column 25 is the second opaque column, within reach of the erode width of 3.
    EXPECT_LT(p.M(ProcW / 2 + 1, 5), 255) << "the opaque side of the edge softens";
}

// Calls the apply step directly with a flat matte of 200, so the expected levels can be worked out
// by hand.
TEST(KeyPipeline, ApplyMatteModesAndInversion) {
    KeyEnv env(8, ProcW, ProcH, 1);
    KeyRec r;
    r->maskOn = 1;
    std::vector<uint8_t> src(ProcW * ProcH, 200), mask(ProcW * ProcH, 255), dst(ProcW * ProcH);
    // Three mask strengths are tested: full at pixel 0, a fifth (51 of 255) at pixel 1 and none at
    // pixel 2.
    mask[1] = 51;
    mask[2] = 0;
    // [side][invert][mode]: 1 cut, 0 add.
    const int cut[2][2][4] = {{{1, 0, 1, 0}, {0, 1, 0, 1}}, {{0, 1, 0, 1}, {1, 0, 1, 0}}};
    // In the table, inversion swaps cut and add, and so does changing side, so the inverted back
    // equals the plain front. Modes 2 and 3 repeat 0 and 1 here.
    for (int side = 0; side < 2; side++)
        for (int inv = 0; inv < 2; inv++)
            for (int mode = 0; mode < 4; mode++) {
                r->invertOn = inv;
                r->maskMode = mode;
                KeyApplyMatte(side, src.data(), dst.data(), 1, mask.data(), nullptr);
                const bool c = cut[side][inv][mode];
                EXPECT_EQ(dst[0], c ? 0 : 255) << side << inv << mode;
                // Cutting by a fifth gives 200 * 204 / 255 = 160. Adding moves a fifth of the way
                // to full: 200 + 55 * 51 / 255 = 211.
                EXPECT_EQ(dst[1], c ? 160 : 211) << side << inv << mode;
                EXPECT_EQ(dst[2], 200);
            }
    r->maskMode = 4;
    // The 9 is a marker that no mode would produce from these inputs at pixel 0, where the results
    // are 0 or 255.
    dst.assign(ProcW * ProcH, 9);
    KeyApplyMatte(0, src.data(), dst.data(), 1, mask.data(), nullptr);
    EXPECT_EQ(dst[0], 9) << "a mode outside 0..3 writes nothing";
}

TEST(KeyPipeline, MaskCutsTheFrontAndTheBackFollows) {
    KeyEnv env(8, ProcW, ProcH, 2);
    KeyRec r;
    r->keyRange = KEY_RGB; // all opaque
    r->maskOn = 1;
    r->maskMode = 0;
    // LassoSet makes the mask lasso current, and CL then reaches its polygon. The square spans 5
    // to 15 both ways, so (10, 10) is inside and (30, 10) outside.
    LassoSet(r->maskLasso);
    CL->Poly.Nbp = 4;
    CL->Poly.p[0] = {5, 5}, CL->Poly.p[1] = {15, 5}, CL->Poly.p[2] = {15, 15};
    CL->Poly.p[3] = {5, 15};
    KeyPlate p(8);
    p.Process(r);
    EXPECT_EQ(p.M(10, 10), 0);
    EXPECT_EQ(p.M(30, 10), 255);
    // The back run overwrites the same buffers, so the front values must be checked before it.
    KeyProcessBackMatte(r, p.image.data(), p.work1.data(), p.work2.data(), p.matte.data(), 1);
    EXPECT_EQ(p.M(10, 10), 255) << "the back, through its inverting curve, is opaque there";
    EXPECT_EQ(p.M(30, 10), 0);
}

TEST(KeyPipeline, CropKeysInsideTheBoxOnly) {
    KeyEnv env(8, ProcW, ProcH, 0);
    KeyRec r;
    BlueKey(r);
    ChSetValue(r->gain, 50); // so the inside differs from the cleared outside
    r->cropOn = 1;
    LassoSet(r->cropLasso);
    // The box lies wholly in the grey subject, where the key gives 255 and the gain of 50 percent
    // makes it 127.
    const RectF box{30, 4, 40, 20};
    // Setting the box fires the callback registered by KeyOpen, which copies the bounds into the
    // record; the next check relies on that.
    LassoSetBox(&box);
    EXPECT_EQ(r->cropX1, 30);
    KeyPlate p(8);
    p.Process(r);
    EXPECT_EQ(p.M(35, 10), 127);
    // Both points outside the box are subject pixels, one to its right and one below, so 0 there
    // comes from the crop and not from the key.
    EXPECT_EQ(p.M(45, 10), 0);
    EXPECT_EQ(p.M(35, 25), 0);
    int x0, y0, x1, y1;
    MpSpanGetCrop(&x0, &y0, &x1, &y1);
    EXPECT_EQ(x1 - x0, ProcW) << "the crop is lifted for other modules' jobs";
    r->keyRange = KEY_RGB;
    r->rgbFlags.keySet = 0;
    p.Process(r);
    EXPECT_EQ(p.M(45, 10), 255) << "with no key the fill ignores the box";
}

// Follows one record through default and edited curves, so the order of the edits matters: later
// checks build on the earlier ones.
TEST(KeyInterface, CurvesBackMatteAndFront) {
    KeyEnv env(8, ProcW, ProcH, 2);
    KeyRec r;
    BlueKey(r);
    EXPECT_EQ(KeyBackMatteExists(r), 0);
    KeyPlate plain(8), back(8), curved(8);
    plain.Process(r, 0);
    KeyProcessBackMatte(r, back.image.data(), back.work1.data(), back.work2.data(),
                        back.matte.data(), 1);
    for (int i = 0; i < ProcW * ProcH; i++)
        ASSERT_EQ(back.Get(back.matte, i), 255 - plain.Get(plain.matte, i));
    // A front curve that halves: not applied with use-curves 0, applied with 1.
    r->matteCurves[0]->keys[1].value = 127;
    // The flag makes the edit count: without it the sampled curve could be taken as current. With
    // linear interpolation the front curve now runs from 0 to 127.
    r->matteCurves[0]->keysChanged = 1;
    ChSetInterpType(r->matteCurves[0], CH_INTERP_LINEAR);
    curved.Process(r, 0);
    EXPECT_EQ(curved.Matte(), plain.Matte());
    curved.Process(r, 1);
    EXPECT_EQ(curved.M(ProcW - 1, 0), 127);
    // The which argument is 1 for the front, while the record's curve array holds the front at 0
    // and the back at 1.
    uint16_t pre[256] = {}, *curve = pre;
    int n = 0;
    ASSERT_EQ(KeyGetMatteCurve(r, 1, &curve, &n), 1);
    EXPECT_EQ(curve, pre) << "a preallocated array is filled, not replaced";
    EXPECT_EQ(n, 256);
    EXPECT_EQ(pre[255], 127);
    // Editing the front curve alone is enough to make the back differ from the front's inverse.
    EXPECT_EQ(KeyBackMatteExists(r), 1);
    EXPECT_EQ(KeyGetMatteCurve(r, 0, &curve, &n), 0) << "the back curve is at its default";
    r->matteCurves[1]->keys[0].value = 200;
    r->matteCurves[1]->keysChanged = 1;
    ChSetInterpType(r->matteCurves[1], CH_INTERP_LINEAR);
    // Null asks the call to allocate; the array must later go back through KeyFreeMatteCurve.
    uint16_t* mine = nullptr;
    ASSERT_EQ(KeyGetMatteCurve(r, 0, &mine, &n), 1);
    EXPECT_EQ(mine[0], 255 - 200);
    // Another record asked in between never hands out its curves for this one.
    KeyRec other;
    uint16_t* theirs = nullptr;
    // A default curve is refused before allocation, so theirs stays null and needs no freeing.
    EXPECT_EQ(KeyGetMatteCurve(other, 1, &theirs, &n), 0);
    r->matteCurves[0]->keys[1].value = 63;
    r->matteCurves[0]->keysChanged = 1;
    // The array that held the back curve is refilled with the front one, as mine is no longer
    // null.
    ASSERT_EQ(KeyGetMatteCurve(r, 1, &mine, &n), 1);
    EXPECT_EQ(mine[255], 63) << "an edit outside the page is seen";
    KeyFreeMatteCurve(r, 0, &mine);
    EXPECT_EQ(mine, nullptr);
    EXPECT_EQ(KeyGetMatteCurve(nullptr, 1, &mine, &n), 0);
}

TEST(KeyInterface, ProcessFront) {
    KeyEnv env(8, ProcW, ProcH, 2);
    KeyRec r;
    KeyPlate p(8);
    // The fill pattern shows whether a refused call wrote to out.
    std::vector<uint16_t> out(ProcW * ProcH * 3, 0x5a5a), scratch(ProcW * ProcH * 3);
    EXPECT_EQ(KeyProcessFront(r, p.image.data(), nullptr, out.data(), scratch.data(), 1), 0);
    for (uint16_t v : out)
        ASSERT_EQ(v, 0x5a5a) << "out is left as it was";
    r->curvesOn = 1;
    for (ChannelKeyRecord& k : r->suppCurves[KEY_SUPPRESS]->keys)
        k.value = 25;
    r->suppCurves[KEY_SUPPRESS]->keysChanged = 1;
    EXPECT_EQ(KeyProcessFront(r, p.image.data(), nullptr, out.data(), scratch.data(), 1), 1);
    // Sample 2 is the blue of the first pixel, (20, 40, 200), which drops to 20. The grey pixel
    // below has equal channels, so its 120 is already at the limit.
    EXPECT_EQ(p.Get(out, 2), 20) << "blue limited to min(red, green)";
    EXPECT_EQ(p.Get(out, (ProcW - 1) * 3 + 2), 120);
    EXPECT_EQ(KeyProcessFront(nullptr, p.image.data(), nullptr, out.data(), nullptr, 1), 0);
}

// The first processor count gives the reference, and the later ones must match it exactly in matte
// and histogram.
TEST(KeyInterface, SameOnAnyNumberOfProcessors) {
    for (int bits : {8, 12}) {
        std::vector<int> first;
        std::vector<uint32_t> firstHist;
        for (int procs : {1, 2, 0}) {
            KeyEnv env(bits, ProcW, ProcH, procs);
            KeyRec r;
            BlueKey(r);
            // Erode and blur mix neighbouring pixels, which is where dividing the frame among
            // processors could show.
            r->erodeOn = r->matteFilter = r->maskOn = 1;
            LassoSet(r->maskLasso);
            CL->Poly.Nbp = 3;
            CL->Poly.p[0] = {3, 3}, CL->Poly.p[1] = {40, 8}, CL->Poly.p[2] = {9, 30};
            KeyPlate p(bits);
            // The fixed seed gives each processor count the same picture at a given depth.
            std::mt19937 rng(3);
            for (size_t i = 0; i < p.image.size(); i++)
                p.Set(p.image, (int)i, bits == 8 ? rng() & 255 : (rng() & 4095) << 4);
            p.Process(r);
            // The key pass alone, interactively, for the histogram.
            KeyRun.processing = 0;
            // Relies on the buffers and tables that Process left bound, so p must still be alive.
            KeyRunKeyPass();
            std::vector<uint32_t> hist(KeyHistogram, KeyHistogram + (bits == 8 ? 256 : 4096));
            if (first.empty()) {
                first = p.Matte();
                firstHist = hist;
            } else {
                EXPECT_EQ(p.Matte(), first) << bits << " bits, " << procs << " processors";
                EXPECT_EQ(hist, firstHist) << bits << " bits, " << procs << " processors";
            }
            uint64_t total = 0;
            for (uint32_t h : hist)
                total += h;
            // Each pixel lands in one bin, so the bins add up to 48 * 32 = 1536; a lost or doubled
            // count would change the sum.
            EXPECT_EQ(total, (uint64_t)ProcW * ProcH);
        }
    }
}

TEST(KeyInterface, DepthAndReentry) {
    KeyEnv env(8, ProcW, ProcH, 1);
    KeyRec r;
    KeyPlate p(8);
    const int keep = _ClrBitPerChnl;
    // A depth the pipeline does not handle provokes the error. It is a global, so it is put back
    // before the other checks.
    _ClrBitPerChnl = 10;
    r->keyRange = KEY_RGB;
    EXPECT_THROW(p.Process(r), ErrorJump) << "fatal error 8";
    _ClrBitPerChnl = keep;
    EXPECT_EQ(r->displayMode, KEY_SHOW_RESULT) << "the view is restored however the run ends";
    EXPECT_EQ(KeyRun.processing, 0);
    // This call takes the busy mark before it looks at the record, so it also shows that the
    // failed run released the mark.
    KeyProcessMatte(nullptr, p.image.data(), p.work1.data(), p.work2.data(), p.matte.data(), 1, 0);
    // The death test runs its block in a child process, so the busy mark held there does not stay
    // behind here.
    EXPECT_DEATH(
        {
            KeyBusy running;
            p.Process(r);
        },
        "not reentrant");
}

} // namespace
