// GL helpers: the circle table, colours at 8 and 12 bits, the colour scale, the destination by
// mask mode, and on the off-screen canvas the colour-matrix copies, circles and inversion.
#include "paint/paintgltest.h"

#include "paint/paintdebug.h"
#include "paint/paintgl.h"
#include "paint/paintstate.h"

#include <cmath>
#include <cstring>
#include <string>

namespace {

using painttest::Canvas;

// Checks the GL helpers against values worked out by hand or read back from the canvas. The first
// three tests open no canvas: they compare a table, number conversions and a choice of pointer.
// The tests on PaintGlCanvas run once for each depth, and each opens a Canvas of its own, which
// saves the GL state and restores it at its end. They write known noise, call a helper and read
// the pixels or the GL state back. Depth, mask mode, pointers and hook are global to the program,
// so the tests that change them put them back.
TEST(PaintGl, CircleTableEveryTwoDegrees) {
    PaintInitCircleLUT();
    EXPECT_EQ(CircleLUTInited, 1);
    EXPECT_EQ(circleTable[0][0], 1.0f);
    EXPECT_EQ(circleTable[0][1], 0.0f);
    // Entry k holds the cosine and sine of 2k degrees, so entry 45 is 90 degrees and entry 179 is
    // 358.
    EXPECT_NEAR(circleTable[45][0], 0.0f, 1e-6);
    EXPECT_NEAR(circleTable[45][1], 1.0f, 1e-6);
    EXPECT_NEAR(circleTable[179][0], std::cos(358.0 * M_PI / 180), 1e-5);
    EXPECT_NEAR(circleTable[179][1], std::sin(358.0 * M_PI / 180), 1e-5);
}

TEST(PaintGl, ColoursAtTheProgramDepth) {
    struct Case {
        int depth;
        PaintColour colour;
        float want[4];
    };
    // Each channel is divided by the largest value of the depth in force, alpha included. The same
    // 255 that is 1.0 at 8 bits is 255 / 4095, about 0.062, at 12.
    const Case cases[] = {
        {8, {255, 0, 0, 255}, {1, 0, 0, 1}},
        {12, {4095, 0, 0, 4095}, {1, 0, 0, 1}},
        {12, {255, 0, 0, 255}, {255 / 4095.0f, 0, 0, 255 / 4095.0f}},
        {8, {400, 128, 0, 0}, {1, 128 / 255.0f, 0, 0}}, // beyond the limit: clamped, not read past
    };
    for (const Case& k : cases) {
        ClrSetDepth(k.depth, 0);
        float f[4];
        PaintColourToFloat(k.colour, f);
        for (int i = 0; i < 4; i++)
            EXPECT_NEAR(f[i], k.want[i], 1e-6) << k.depth << " channel " << i;
    }
    ClrSetDepth(8, 0);
    // The scale turns a percentage into a channel value: 255 / 100 = 2.55 at 8 bits, so 50 % gives
    // 127.5.
    EXPECT_FLOAT_EQ(p_getColourScale(), 2.55f);
    EXPECT_FLOAT_EQ(50 * p_getColourScale(), 127.5f);
    ClrSetDepth(12, 0);
    EXPECT_FLOAT_EQ(p_getColourScale(), 40.95f);
    EXPECT_FLOAT_EQ(50 * p_getColourScale(), 2047.5f);
    ClrSetDepth(8, 0);
    FrameHeader fh;
    FrameHeaderInit(&fh, nullptr, CLR_FMT_RGB, 8, 5, 3); // rows padded to 16 bytes
    // The expected size is 5 pixels x 3 channels x 3 rows = 45 bytes; rows counted at 16 bytes
    // would give 48.
    EXPECT_EQ(FrameHeaderGetSizeInByte(&fh), 45);
}

TEST(PaintGl, DestinationByMaskMode) {
    PaintBuffer dest{}, destMask{};
    PaintDestinationPBuf = &dest;
    PaintDestMaskBufferPBuf = &destMask;
    // The hook's lambda captures nothing, so the counter it raises has to be static.
    static int rebuilt;
    rebuilt = 0;
    PaintMakeDestMaskBufferHook = [](PaintBuffer*, PaintBuffer*, PaintBuffer*, PaintColour, int) {
        rebuilt++;
    };
    const struct {
        int mode;
        PaintBuffer* want;
        int rebuilds;
    } cases[] = {{0, &dest, 0}, {2, &dest, 0}, {1, &destMask, 1}, {3, nullptr, 0}};
    for (const auto& k : cases) {
        MaskMode = k.mode;
        rebuilt = 0;
        // The pointer starts at dest, so mode 3 passes only if the call itself writes null into
        // it.
        PaintBuffer* out = &dest;
        PaintGetDestinationBuffer(&out);
        EXPECT_EQ(out, k.want) << k.mode;
        EXPECT_EQ(rebuilt, k.rebuilds) << k.mode;
    }
    // The buffers are locals of this test; pointers left set would dangle once it returns.
    MaskMode = 0;
    PaintMakeDestMaskBufferHook = nullptr;
    PaintDestinationPBuf = PaintDestMaskBufferPBuf = nullptr;
}

class PaintGlCanvas : public ::testing::TestWithParam<int> {};

TEST_P(PaintGlCanvas, ColourMatrixCopiesAndPackedColours) {
    Canvas canvas(GetParam());
    ASSERT_TRUE(canvas.ok);
    // Both corners belong to the rectangle: 10 to 41 is 32 columns and 10 to 29 is 20 rows. The
    // noise must have this very size, since Write hands over a bare pointer without a length.
    const Rect r = {10, 10, 41, 29};
    const auto noise = Canvas::Noise(32, 20, 11);
    Canvas::Write(GL_BACK, r, noise);
    const int bytes = GetParam() == 8 ? 1 : 2;
    // Fetches channel c of pixel p. At 12 bits the samples are 16-bit words, so the bytes are read
    // as such.
    auto at = [&](const std::vector<uint8_t>& v, int p, int c) -> unsigned {
        return bytes == 1 ? v[p * 4 + c] : reinterpret_cast<const uint16_t*>(v.data())[p * 4 + c];
    };
    // Luminance into alpha with scale 0: alpha 0, colour untouched.
    Canvas::Write(GL_FRONT, r, noise);
    PaintMonoRedIntoAlpha(GL_BACK, GL_FRONT, &r, 0.0f);
    auto got = Canvas::Read(GL_FRONT, r);
    for (int p = 0; p < 32 * 20; p++) {
        ASSERT_EQ(at(got, p, 3), 0u) << p;
        for (int c = 0; c < 3; c++)
            ASSERT_EQ(at(got, p, c), at(noise, p, c));
    }
    // Monochrome: three equal channels near the weighted sum, alpha kept.
    Canvas::Write(GL_FRONT, r, noise);
    PaintMonochromeBuffer(GL_BACK, GL_FRONT, &r);
    got = Canvas::Read(GL_FRONT, r);
    const double limit = bytes == 1 ? 255 : 65535;
    // Every seventh pixel is enough here. The tolerance of limit / 250 is about 1 step at 8 bits
    // and 262 of 65535 at 16, which leaves room for rounding in the weighted sum.
    for (int p = 0; p < 32 * 20; p += 7) {
        const double y = 0.299 * at(noise, p, 0) + 0.587 * at(noise, p, 1) + 0.114 * at(noise, p, 2);
        EXPECT_NEAR(at(got, p, 0), y, limit / 250) << p;
        EXPECT_EQ(at(got, p, 0), at(got, p, 1));
        EXPECT_EQ(at(got, p, 3), at(noise, p, 3));
    }
    // A packed colour: red in the top byte, alpha in the lowest.
    p_setColorCpack(0xFF000080u);
    float f[4];
    glGetFloatv(GL_CURRENT_COLOR, f);
    EXPECT_FLOAT_EQ(f[0], 1.0f);
    EXPECT_FLOAT_EQ(f[1], 0.0f);
    EXPECT_NEAR(f[3], 128 / 255.0f, 1e-6);
    // The clear colour uses the same byte order: the second byte from the top is green, index 1.
    PaintSetClearColorCpack(0x00FF0000u);
    glGetFloatv(GL_COLOR_CLEAR_VALUE, f);
    EXPECT_FLOAT_EQ(f[1], 1.0f);
    // Full blue has to be given in the program depth; 255 at 12 bits would come out near 0.062
    // instead of 1.
    p_setColorRGBA(PaintColour{0, 0, uint16_t(GetParam() == 8 ? 255 : 4095), 0});
    glGetFloatv(GL_CURRENT_COLOR, f);
    EXPECT_FLOAT_EQ(f[2], 1.0f);
}

TEST_P(PaintGlCanvas, CirclesOfNoRadiusDrawNothingAndInvertingTwiceRestores) {
    Canvas canvas(GetParam());
    ASSERT_TRUE(canvas.ok);
    const Rect all = {0, 0, painttest::W - 1, painttest::H - 1};
    Canvas::Write(GL_FRONT, all, Canvas::Noise(painttest::W, painttest::H, 13));
    const auto before = Canvas::Read(GL_FRONT, all);
    PaintScreen(0, 0);
    // Saves the draw buffer, the logic operation and the current colour. The matching pop ends the
    // inversion, which the last check confirms.
    glPushAttrib(GL_COLOR_BUFFER_BIT | GL_CURRENT_BIT);
    PaintSetDrawBuffer(GL_FRONT);
    glColor4f(1, 1, 1, 1);
    PaintCirc(100, 400, 0);
    PaintFilledCirc(100, 400, 0);
    PaintCirc(100, 400, -3);
    glFinish();
    EXPECT_EQ(Canvas::Read(GL_FRONT, all), before);
    // A real radius must change the picture; this shows that the equality above doesn't come from
    // drawing that never reaches the front buffer.
    PaintFilledCirc(100, 400, 20);
    glFinish();
    EXPECT_NE(Canvas::Read(GL_FRONT, all), before);
    Canvas::Write(GL_FRONT, all, before);
    EnterRGBInvert();
    // Inversion undoes itself when the same pixels are hit again. The first pass must therefore
    // change the picture and the second must bring back every sample.
    for (int pass = 0; pass < 2; pass++) {
        PaintCirc(300, 450, 37);
        PaintFilledCirc(50, 350, 12);
        glBegin(GL_LINES);
        glVertex2f(5, 5);
        glVertex2f(600, 590);
        glEnd();
        glFinish();
        if (pass == 0) {
            EXPECT_NE(Canvas::Read(GL_FRONT, all), before);
        }
    }
    EXPECT_EQ(Canvas::Read(GL_FRONT, all), before);
    glPopAttrib();
    EXPECT_FALSE(glIsEnabled(GL_COLOR_LOGIC_OP));
}

TEST_P(PaintGlCanvas, StatePrintoutNamesWhatIsInForce) {
    Canvas canvas(GetParam());
    ASSERT_TRUE(canvas.ok);
    // Read before the push below, so the printout has to show one level more.
    GLint depth = -1; // the canvas keeps the state it began from on the stack
    glGetIntegerv(GL_ATTRIB_STACK_DEPTH, &depth);
    glPushAttrib(GL_COLOR_BUFFER_BIT);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    testing::internal::CaptureStdout();
    PaintPrintGLState(1);
    const std::string out = testing::internal::GetCapturedStdout();
    glPopAttrib();
    // Searching backwards from position 0 can match only at the start, so this demands that the
    // depth is the first line printed.
    EXPECT_EQ(out.rfind("GL_ATTRIB_STACK_DEPTH = " + std::to_string(depth + 1) + "\n", 0), 0u)
        << out;
    // These lines may stand anywhere in the printout; their order isn't checked.
    for (const char* line : {"GL_BLEND = GL_TRUE\n", "GL_BLEND_DST = GL_ONE_MINUS_SRC_ALPHA\n",
                             "GL_BLEND_SRC = GL_SRC_ALPHA\n", "GL_MATRIX_MODE = GL_MODELVIEW\n",
                             "GL_COLOR_MATRIX_SGI\n", "POST CM A SCALE = 1.000000\n",
                             "GL_TEXTURE_ENV_MODE = GL_MODULATE\n"})
        EXPECT_NE(out.find(line), std::string::npos) << line;
}

INSTANTIATE_TEST_SUITE_P(Depths, PaintGlCanvas, ::testing::Values(8, 12));

} // namespace
