// Pixels on the screen: pixel transfers from frame headers, the GL helpers, tile transfers and
// frame buffers written through the viewer and read back at every zoom, on both zoom paths.
#include "base/videostandard.h"
#include "display/displaytest.h"
#include "display/kqgl.h"
#include "display/pixtransfer.h"
#include "display/tiling.h"
#include "display/viewer.h"
#include "ip/ipzoom.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {

using displaytest::StartGraphics;

// A screen to draw on: cleared back buffer, pixel transfers to and from it.
class Screen : public testing::Test {
protected:
    void SetUp() override {
        StartGraphics();
        ClrSetDepth(8, 0);
        GraphicsScreen();
        glDisable(GL_SCISSOR_TEST);
        glDrawBuffer(GL_BACK);
        glReadBuffer(GL_BACK);
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT);
        glPixelStorei(GL_PACK_ALIGNMENT, 4);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    }
    // RGB bytes of a screen rectangle, rows bottom-up, unpadded.
    static std::vector<unsigned char> Read(int x, int y, int w, int h) {
        std::vector<unsigned char> px(static_cast<size_t>(w) * h * 3);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(x, y, w, h, GL_RGB, GL_UNSIGNED_BYTE, px.data());
        glPixelStorei(GL_PACK_ALIGNMENT, 4);
        return px;
    }
};

using PixTransfer = Screen;
using KqGL = Screen;
using TilingScreen = Screen;

// An 8-bit screen value as the 12-bit frame word that the screen gives back for it: the byte's
// 12-bit value in the top twelve bits (x 16), the byte repeated below.
uint16_t To12(int b) {
    return static_cast<uint16_t>(b * 257);
}

// A frame of a recognisable pattern: every pixel a different colour.
struct Frame {
    Frame(int fmt, int depth, int w, int h) {
        FrameHeader probe;
        FrameHeaderInit(&probe, nullptr, fmt, depth, w, h);
        data.assign(static_cast<size_t>(probe.size), 0);
        FrameHeaderInit(&fh, data.data(), fmt, depth, w, h);
        int channels = ClrGetNbOfChnl(fmt);
        for (int y = 0; y < h; y++)
            for (int x = 0; x < w; x++)
                for (int c = 0; c < channels; c++)
                    Set(x, y, c, (x * 7 + y * 13 + c * 71) % 251 + 3);
    }
    void Set(int x, int y, int c, int b) {
        unsigned char* p = FrameHeaderPixel(&fh, x, y);
        if (fh.depth == 8)
            p[c] = static_cast<unsigned char>(b);
        else {
            uint16_t v = To12(b);
            std::memcpy(p + 2 * c, &v, 2);
        }
    }
    int Get(int x, int y, int c) const {
        const unsigned char* p = FrameHeaderPixel(&fh, x, y);
        if (fh.depth == 8) return p[c];
        uint16_t v;
        std::memcpy(&v, p + 2 * c, 2);
        return v;
    }
    std::vector<unsigned char> data;
    FrameHeader fh;
};

TEST_F(PixTransfer, SetsAndResetsThePixelStore) {
    FrameHeader fh;
    FrameHeaderInit(&fh, nullptr, CLR_FMT_RGB, 8, 720, 486);
    Rect image{100, 50, 199, 149};
    EXPECT_EQ(setPixMode(&fh, &image), nullptr);
    GLint v[6];
    for (auto [i, name] : {std::pair{0, GL_PACK_ROW_LENGTH},
                           {1, GL_UNPACK_ROW_LENGTH},
                           {2, GL_PACK_SKIP_PIXELS},
                           {3, GL_UNPACK_SKIP_PIXELS},
                           {4, GL_PACK_SKIP_ROWS},
                           {5, GL_UNPACK_SKIP_ROWS}})
        glGetIntegerv(name, &v[i]);
    EXPECT_EQ(v[0], 720);
    EXPECT_EQ(v[1], 720);
    EXPECT_EQ(v[2], 100);
    EXPECT_EQ(v[3], 100);
    EXPECT_EQ(v[4], 50);
    EXPECT_EQ(v[5], 50);
    Frame f(CLR_FMT_RGB, 8, 720, 486);
    Rect screen{10, 20, 19, 29};
    lrectwriteFH(&f.fh, &image, &screen);
    for (GLenum name : {GL_PACK_ROW_LENGTH, GL_UNPACK_ROW_LENGTH, GL_PACK_SKIP_PIXELS,
                        GL_UNPACK_SKIP_PIXELS, GL_PACK_SKIP_ROWS, GL_UNPACK_SKIP_ROWS}) {
        GLint x = -1;
        glGetIntegerv(name, &x);
        EXPECT_EQ(x, 0);
    }
}

TEST_F(PixTransfer, WritesTheScreenRectanglesSize) {
    Frame f(CLR_FMT_RGB, 8, 64, 48);
    Rect image{5, 6, 63, 47}; // only the corner counts
    Rect screen{10, 20, 19, 29};
    lrectwriteFH(&f.fh, &image, &screen);
    auto px = Read(9, 19, 12, 12);
    for (int y = 0; y < 12; y++)
        for (int x = 0; x < 12; x++) {
            bool inside = x >= 1 && x <= 10 && y >= 1 && y <= 10;
            for (int c = 0; c < 3; c++) {
                int want = inside ? f.Get(5 + x - 1, 6 + y - 1, c) : 0;
                ASSERT_EQ(px[(y * 12 + x) * 3 + c], want) << x << "," << y;
            }
        }
}

TEST_F(PixTransfer, FlipsAndReadsIntoARectangle) {
    Frame f(CLR_FMT_RGB, 8, 16, 16);
    Rect image{0, 0, 9, 9};
    Rect screen{10, 20, 19, 29};
    kqPushPixelCoord();
    lrectwriteFHFlip(&f.fh, &image, &screen, 1, 1);
    kqPopPixelCoord();
    auto px = Read(10, 20, 10, 10);
    for (int y = 0; y < 10; y++)
        for (int x = 0; x < 10; x++)
            ASSERT_EQ(px[(y * 10 + x) * 3], f.Get(9 - x, 9 - y, 0)) << x << "," << y;

    // Reading a 4 x 2 screen rectangle into (8, 3) of a 16-pixel-wide RGB buffer.
    Frame dst(CLR_FMT_RGB, 8, 16, 8);
    std::fill(dst.data.begin(), dst.data.end(), 0);
    Rect at{8, 3, 11, 4};
    Rect from{10, 20, 13, 21};
    lrectreadFH(&dst.fh, &at, &from);
    for (size_t i = 0; i < dst.data.size(); i++) {
        size_t row = i / 48, col = i % 48;
        bool written = (row == 3 || row == 4) && col >= 24 && col < 36;
        if (!written) {
            ASSERT_EQ(dst.data[i], 0) << i;
        }
    }
    EXPECT_EQ(dst.data[3 * 48 + 24], px[0]);
    EXPECT_EQ(dst.data[4 * 48 + 24 + 9], px[(10 + 3) * 3]);
}

TEST_F(PixTransfer, TwelveBitAndOneChannelRoundTrip) {
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE); // alpha too, for the four-channel frame
    for (int fmt : {CLR_FMT_RGB, CLR_FMT_RGBA, CLR_FMT_MONO}) {
        Frame f(fmt, 12, 40, 30);
        Rect image{0, 0, 39, 29};
        Rect screen{300, 300, 339, 329};
        lrectwriteFH(&f.fh, &image, &screen);
        Frame back(fmt, 12, 40, 30);
        std::fill(back.data.begin(), back.data.end(), 0);
        lrectreadFH(&back.fh, &image, &screen);
        EXPECT_EQ(back.data, f.data) << fmt;
    }
    // A 12-bit full-scale value shows at full brightness.
    Frame white(CLR_FMT_RGB, 12, 4, 4);
    for (int y = 0; y < 4; y++)
        for (int x = 0; x < 4; x++)
            for (int c = 0; c < 3; c++)
                white.Set(x, y, c, 255);
    Rect image{0, 0, 3, 3}, screen{0, 0, 3, 3};
    lrectwriteFH(&white.fh, &image, &screen);
    EXPECT_EQ(Read(1, 1, 1, 1)[0], 255);
}

TEST_F(PixTransfer, FieldsLandOnAlternateLines) {
    VideoStandard = VIDEO_STANDARD_NTSC;
    VideoFieldDominance = 0;
    Frame f(CLR_FMT_RGB, 8, 8, 8);
    Rect image{0, 0, 7, 3}; // field rows: 4 lines of the buffer's every other row
    Rect screen{50, 50, 57, 53};
    for (int field : {1, 2}) {
        glClear(GL_COLOR_BUFFER_BIT);
        lrectwriteFHField(&f.fh, &image, &screen, field, 0);
        auto px = Read(50, 50, 8, 10);
        // NTSC, field 1 dominant, even y1: both fields start at the first row, no shift.
        for (int i = 0; i < 4; i++) {
            EXPECT_EQ(px[(2 * i) * 24], f.Get(0, 2 * i, 0)) << field << " " << i;
            EXPECT_EQ(px[(2 * i + 1) * 24], 0) << field << " " << i;
        }
    }
    // PAL: field 1 starts one row later and one line higher.
    VideoStandard = VIDEO_STANDARD_PAL;
    glClear(GL_COLOR_BUFFER_BIT);
    lrectwriteFHField(&f.fh, &image, &screen, 1, 0);
    auto px = Read(50, 50, 8, 10);
    EXPECT_EQ(px[0], 0);
    EXPECT_EQ(px[1 * 24], f.Get(0, 1, 0));
    EXPECT_EQ(px[3 * 24], f.Get(0, 3, 0));
    VideoStandard = VIDEO_STANDARD_NTSC;
}

TEST_F(KqGL, PixelCoordinatesNest) {
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    float before[16], inside[16];
    glGetFloatv(GL_PROJECTION_MATRIX, before);
    kqPushPixelCoord();
    kqPushPixelCoord();
    glGetFloatv(GL_PROJECTION_MATRIX, inside);
    EXPECT_NEAR(inside[0], 2.0f / 1280, 1e-7);
    kqPopPixelCoord();
    float still[16];
    glGetFloatv(GL_PROJECTION_MATRIX, still);
    EXPECT_EQ(std::memcmp(still, inside, sizeof still), 0);
    kqPopPixelCoord();
    glGetFloatv(GL_PROJECTION_MATRIX, still);
    EXPECT_EQ(std::memcmp(still, before, sizeof still), 0);
    EXPECT_EQ(kqPixelCoordDepth(), 0);
    // Disabled: draws use the caller's projection.
    kqDisablePixelCoord();
    kqPushPixelCoord();
    glGetFloatv(GL_PROJECTION_MATRIX, still);
    EXPECT_EQ(std::memcmp(still, before, sizeof still), 0);
    kqPopPixelCoord();
    kqEnablePixelCoord();
    EXPECT_EQ(kqPixelCoordDepth(), 0);
    GraphicsScreen();
}

TEST_F(KqGL, DrawBuffersAndErrors) {
    glDrawBuffer(GL_FRONT);
    kqAddDrawBuffer(GL_BACK);
    EXPECT_EQ(kqGetDrawBuffer(), GLenum(GL_FRONT_AND_BACK));
    kqRemoveDrawBuffer(GL_FRONT);
    EXPECT_EQ(kqGetDrawBuffer(), GLenum(GL_BACK));
    kqRemoveDrawBuffer(GL_BACK);
    EXPECT_EQ(kqGetDrawBuffer(), GLenum(GL_NONE));
    kqAddDrawBuffer(GL_FRONT);
    EXPECT_EQ(kqGetDrawBuffer(), GLenum(GL_FRONT));
    glDrawBuffer(GL_BACK);

    EXPECT_STREQ(kqGetErrorString(GL_INVALID_ENUM), "GL_INVALID_ENUM");
    EXPECT_STREQ(kqGetErrorString(GL_OUT_OF_MEMORY), "GL_OUT_OF_MEMORY");
    EXPECT_STREQ(kqGetErrorString(0), "GL_NO_ERROR");
    EXPECT_STREQ(kqGetErrorString(12345), "GL_NO_ERROR");
    testing::internal::CaptureStderr();
    glEnable(0x1234);
    EXPECT_EQ(kqCheckGLError(0, "quiet"), 1);
    EXPECT_EQ(kqCheckGLError(1, "none"), 0);
    glLineWidth(-1);
    EXPECT_EQ(kqCheckGLError(1, "width"), 1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "kqCheckGLError: width\nkqCheckGLError:   GL_INVALID_VALUE\n");
    EXPECT_EQ(kqGetExtension("GL_ARB_fragment_program"), 1);
    EXPECT_EQ(kqGetExtension("GL_NO_SUCH_extension"), 0);
}

TEST_F(KqGL, RewiresChannelsOnDrawsCopiesAndReads) {
    Frame f(CLR_FMT_RGB, 8, 8, 8);
    for (int y = 0; y < 8; y++)
        for (int x = 0; x < 8; x++) {
            f.Set(x, y, 0, 10);
            f.Set(x, y, 1, 20);
            f.Set(x, y, 2, 30);
        }
    Rect image{0, 0, 7, 7}, screen{20, 20, 27, 27};
    // Bits 0, 4 and 8: red, green and blue all into red.
    kqRewireChnls(1u | 1u << 4 | 1u << 8);
    lrectwriteFH(&f.fh, &image, &screen);
    kqUnwireChnls();
    auto px = Read(20, 20, 1, 1);
    EXPECT_EQ(px[0], 60);
    EXPECT_EQ(px[1], 0);
    EXPECT_EQ(px[2], 0);
    // The identity wiring changes nothing.
    kqRewireChnls(1u | 1u << 5 | 1u << 10 | 1u << 15);
    lrectwriteFH(&f.fh, &image, &screen);
    kqCopyPixels(20, 20, 27, 27, 40, 40, GL_COLOR);
    kqUnwireChnls();
    px = Read(40, 40, 1, 1);
    EXPECT_EQ(px[0], 10);
    EXPECT_EQ(px[1], 20);
    EXPECT_EQ(px[2], 30);
    // Reads: blue into green and red, on the CPU where GL has no colour matrix.
    kqRewireChnls(1u << 8 | 1u << 9);
    Frame back(CLR_FMT_RGB, 8, 8, 8);
    lrectreadFH(&back.fh, &image, &screen);
    kqUnwireChnls();
    EXPECT_EQ(back.Get(3, 3, 0), 30);
    EXPECT_EQ(back.Get(3, 3, 1), 30);
    EXPECT_EQ(back.Get(3, 3, 2), 0);
}

// The colour pipeline in the imaging subset's order: scale and bias, matrix, post-matrix scale
// and bias, clamped only at the end. The pixel (51, 102, 204) is (0.2, 0.4, 0.8, alpha 1):
//   scale (1, 2, 1) bias (-0.5, -0.2, 0)          -> (-0.3, 0.6, 0.8)
//   R = r + b, G = g - b, B = r + g + b           -> (0.5, -0.2, 1.1)
//   post scale (1, -2, 0.5) bias (-0.1, 0.2, 0.25) -> (0.4, 0.6, 0.8) = (102, 153, 204)
// A clamp after the bias would give (0.7, 0.2, 0.95); one after the matrix (0.4, 0.2, 0.75).
struct PipelineCase {
    const char* name;
    void (*transfer)(const unsigned char* px); // puts the pixel at (60, 60) through the pipeline
};

void SetPipeline() {
    const float m[16] = {1, 0, 1, 0, 0, 1, 1, 0, 1, -1, 1, 0, 0, 0, 0, 0};
    kqLoadColorMatrix(m);
    const GLenum pre[6] = {GL_RED_BIAS,  GL_GREEN_BIAS,  GL_BLUE_BIAS,
                           GL_RED_SCALE, GL_GREEN_SCALE, GL_BLUE_SCALE};
    const float preValues[6] = {-0.5f, -0.2f, 0, 1, 2, 1};
    const GLenum post[6] = {GL_POST_COLOR_MATRIX_RED_BIAS,    GL_POST_COLOR_MATRIX_GREEN_BIAS,
                            GL_POST_COLOR_MATRIX_BLUE_BIAS,   GL_POST_COLOR_MATRIX_RED_SCALE,
                            GL_POST_COLOR_MATRIX_GREEN_SCALE, GL_POST_COLOR_MATRIX_BLUE_SCALE};
    const float postValues[6] = {-0.1f, 0.2f, 0.25f, 1, -2, 0.5f};
    for (int i = 0; i < 6; i++) {
        kqPixelTransfer(pre[i], preValues[i]);
        kqPixelTransfer(post[i], postValues[i]);
    }
}

void ClearPipeline() {
    const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    kqLoadColorMatrix(identity);
    const GLenum scales[8] = {GL_RED_SCALE,
                              GL_GREEN_SCALE,
                              GL_BLUE_SCALE,
                              GL_ALPHA_SCALE,
                              GL_POST_COLOR_MATRIX_RED_SCALE,
                              GL_POST_COLOR_MATRIX_GREEN_SCALE,
                              GL_POST_COLOR_MATRIX_BLUE_SCALE,
                              GL_POST_COLOR_MATRIX_ALPHA_SCALE};
    const GLenum biases[8] = {GL_RED_BIAS,
                              GL_GREEN_BIAS,
                              GL_BLUE_BIAS,
                              GL_ALPHA_BIAS,
                              GL_POST_COLOR_MATRIX_RED_BIAS,
                              GL_POST_COLOR_MATRIX_GREEN_BIAS,
                              GL_POST_COLOR_MATRIX_BLUE_BIAS,
                              GL_POST_COLOR_MATRIX_ALPHA_BIAS};
    for (int i = 0; i < 8; i++) {
        kqPixelTransfer(scales[i], 1);
        kqPixelTransfer(biases[i], 0);
    }
}

TEST_F(KqGL, ColourPipelineBiasesBeforeAndAfterTheMatrixUnclamped) {
    const PipelineCase cases[] = {
        {"draw",
         [](const unsigned char* px) {
             SetPipeline();
             kqDrawPixels(60, 60, 60, 60, GL_RGB, GL_UNSIGNED_BYTE, px);
             ClearPipeline();
         }},
        {"copy",
         [](const unsigned char* px) {
             kqDrawPixels(70, 70, 70, 70, GL_RGB, GL_UNSIGNED_BYTE, px);
             SetPipeline();
             kqCopyPixels(70, 70, 70, 70, 60, 60, GL_COLOR);
             ClearPipeline();
         }},
        {"read",
         [](const unsigned char* px) {
             kqDrawPixels(70, 70, 70, 70, GL_RGB, GL_UNSIGNED_BYTE, px);
             unsigned char back[4] = {};
             SetPipeline();
             kqReadPixels(70, 70, 70, 70, GL_RGB, GL_UNSIGNED_BYTE, back);
             ClearPipeline();
             kqDrawPixels(60, 60, 60, 60, GL_RGB, GL_UNSIGNED_BYTE, back);
         }},
    };
    const unsigned char px[4] = {51, 102, 204, 0};
    for (const auto& c : cases) {
        glClear(GL_COLOR_BUFFER_BIT);
        c.transfer(px);
        auto out = Read(60, 60, 1, 1);
        EXPECT_NEAR(out[0], 102, 1) << c.name;
        EXPECT_NEAR(out[1], 153, 1) << c.name;
        EXPECT_NEAR(out[2], 204, 1) << c.name;
        // Cleared again: the pixel passes unchanged.
        kqDrawPixels(60, 60, 60, 60, GL_RGB, GL_UNSIGNED_BYTE, px);
        out = Read(60, 60, 1, 1);
        EXPECT_EQ(out, std::vector<unsigned char>(px, px + 3)) << c.name;
    }
}

// Pipelines drawn over and over, more of them than the GL programs kept for the ones that come
// back: each draw gives its own pipeline's result, the first draws, the repeated ones and those
// after another pipeline's program took the place of theirs.
TEST_F(KqGL, RepeatedColourPipelinesStayExact) {
    const unsigned char px[3] = {200, 100, 40};
    for (int round = 0; round < 2; ++round)
        for (int k = 0; k < 12; ++k)
            for (int draw = 0; draw < 4; ++draw) {
                // Red times (k + 1) / 12 into green, the green bias -k / 100 after the matrix.
                const float m[16] = {0, (k + 1) / 12.0f, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
                kqLoadColorMatrix(m);
                kqPixelTransfer(GL_POST_COLOR_MATRIX_GREEN_BIAS, -k / 100.0f);
                kqDrawPixels(60, 60, 60, 60, GL_RGB, GL_UNSIGNED_BYTE, px);
                ClearPipeline();
                const auto out = Read(60, 60, 1, 1);
                const double green = 200.0 * (k + 1) / 12 - 255.0 * k / 100;
                const std::string where = "round " + std::to_string(round) + " pipeline " +
                                          std::to_string(k) + " draw " + std::to_string(draw);
                EXPECT_EQ(out[0], 0) << where;
                EXPECT_NEAR(out[1], green, 1) << where;
                EXPECT_EQ(out[2], 40) << where;
            }
}

// A bias set on the GL itself before the matrix comes in is taken into the pipeline (before the
// matrix, unclamped) and is the GL's own again once the matrix is gone.
TEST_F(KqGL, ColourPipelineTakesOverAndGivesBackTheGlBias) {
    glPixelTransferf(GL_RED_BIAS, -0.5f);
    const unsigned char px[3] = {51, 102, 204};
    // Green = red + green: 0.2 - 0.5 + 0.4 = 0.1 (26), not 0.4 as a clamped red would give.
    kqRewireChnls(1u | 1u << 1 | 1u << 5 | 1u << 10);
    kqDrawPixels(60, 60, 60, 60, GL_RGB, GL_UNSIGNED_BYTE, px);
    kqUnwireChnls();
    auto out = Read(60, 60, 1, 1);
    EXPECT_EQ(out[0], 0);
    EXPECT_NEAR(out[1], 26, 1);
    EXPECT_EQ(out[2], 204);
    GLfloat bias = 0;
    glGetFloatv(GL_RED_BIAS, &bias);
    EXPECT_FLOAT_EQ(bias, -0.5f);
    glPixelTransferf(GL_RED_BIAS, 0);
}

TEST_F(KqGL, ShapesAndFonts) {
    glColor3ub(255, 255, 255);
    kqCircle(100.0f, 100.0f, 10.0f, 1);
    kqOutRecti(200, 200, 210, 210);
    Rect outline{220, 200, 230, 210};
    kqOutRectr(&outline);
    auto centre = Read(100, 100, 1, 1);
    EXPECT_EQ(centre[0], 255);
    auto edge = Read(200, 205, 1, 1);
    EXPECT_EQ(edge[0], 255);
    auto hollow = Read(205, 205, 1, 1);
    EXPECT_EQ(hollow[0], 0);
    GLUtesselator* t = kqGetTesselator();
    ASSERT_NE(t, nullptr);
    gluDeleteTess(t);

    GLuint base = 0;
    short height = 0;
    ASSERT_EQ(kqInitFont("fixed", &base, &height), 1);
    EXPECT_GT(height, 0);
    EXPECT_EQ(kqGetStrWidth(&base, ""), 0);
    int w = kqGetStrWidth(&base, "ab");
    EXPECT_GT(w, 0);
    kqSetCurrentFont(base);
    EXPECT_EQ(kqGetStrWidth(nullptr, "ab"), w);
    GLuint unknown = 99999;
    EXPECT_EQ(kqGetStrWidth(&unknown, "ab"), 0);
    // Widths from per-character metrics count only the font's own range; without them every
    // byte is as wide as the largest character.
    XCharStruct chars[3] = {};
    chars[0].width = 5;
    chars[1].width = 6;
    chars[2].width = 7;
    XFontStruct small{};
    small.min_char_or_byte2 = 'a';
    small.max_char_or_byte2 = 'c';
    small.per_char = chars;
    XFontStruct* sp = &small;
    kqSetFontInfo(9, 4242, &sp);
    GLuint smallBase = 4242;
    EXPECT_EQ(kqGetStrWidth(&smallBase, "abcz\x01"), 18);
    small.per_char = nullptr;
    small.max_bounds.rbearing = 8;
    small.min_bounds.lbearing = -1;
    EXPECT_EQ(kqGetStrWidth(&smallBase, "abcz"), 36);
    kqSetFontInfo(9, 0, nullptr);
    kqPushPixelCoord();
    kqPrintStringAt(nullptr, "Zinth", 400, 400);
    kqPopPixelCoord();
    EXPECT_EQ(kqInitFont("-nosuch-font-*", &base, &height), 0);
}

// Blanks have empty glyphs: the text must still advance by the widths kqGetStrWidth counts,
// and the blank itself draws nothing.
TEST_F(KqGL, BlanksAdvanceAsTheWidthsCount) {
    GLuint base = 0;
    short height = 0;
    ASSERT_EQ(kqInitFont("fixed", &base, &height), 1);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    ASSERT_GT(kqGetStrWidth(&base, " "), 0);
    kqPushPixelCoord();
    glColor3ub(255, 255, 255);
    for (const char* label : {"a b", " ab", "a  b ", "   ", "Save As"}) {
        kqPrintStringAt(&base, label, 100, 100);
        GLfloat pos[4];
        glGetFloatv(GL_CURRENT_RASTER_POSITION, pos);
        EXPECT_EQ(std::lround(pos[0] - 100), kqGetStrWidth(&base, label)) << '"' << label << '"';
    }
    // "a b" is "a" and then "b" one blank further on; blanks alone leave the screen clear.
    glClear(GL_COLOR_BUFFER_BIT);
    kqPrintStringAt(&base, "a b", 100, 100);
    kqPrintStringAt(&base, "   ", 100, 200);
    auto text = Read(100, 96, 40, 20);
    auto blanks = Read(100, 196, 40, 20);
    glClear(GL_COLOR_BUFFER_BIT);
    kqPrintStringAt(&base, "a", 100, 100);
    kqPrintStringAt(&base, "b", 100.0f + kqGetStrWidth(&base, "a "), 100);
    auto apart = Read(100, 96, 40, 20);
    kqPopPixelCoord();
    EXPECT_EQ(text, apart);
    EXPECT_NE(std::count(text.begin(), text.end(), 255), 0);
    EXPECT_EQ(std::count(blanks.begin(), blanks.end(), 0), static_cast<long>(blanks.size()));
}

TEST_F(TilingScreen, WritesAndReadsTiles) {
    Rect screen{0, 315, GraphicsMaxX, GraphicsMaxY};
    // A 1500 x 900 image over a 1280 x 708 area: 2 x 2 tiles.
    ASSERT_EQ(TileInitScreen(&screen, 1500, 900, 1), 1);
    ASSERT_EQ(TileGetNbTiles(), 4);
    Frame f(CLR_FMT_RGB, 8, 1500, 900);
    Frame back(CLR_FMT_RGB, 8, 1500, 900);
    std::fill(back.data.begin(), back.data.end(), 0);
    for (int t = TileFirst(); t <= TileLast(); t++) {
        lrectwriteTile(f.data.data(), t, CLR_FMT_RGB);
        lrectreadTile(back.data.data(), t, CLR_FMT_RGB);
    }
    EXPECT_EQ(back.data, f.data);
    // With margins the written region is wider; at the image's edges it is cut, with the
    // screen rectangle moved in step.
    ASSERT_EQ(TileSetMargin(4, 4, 4, 4), 1);
    Rect s, i;
    ASSERT_EQ(TileGetWriteRegions(0, 0, 0, &s, &i), 1);
    EXPECT_EQ(i.x1, 0);
    EXPECT_EQ(s.x1, TileGetViewport(0)->x1);
    glClear(GL_COLOR_BUFFER_BIT);
    lrectwriteTile(f.data.data(), 1, CLR_FMT_RGB);
    const Rect* vp = TileGetViewport(1);
    auto left = Read(vp->x1 - 4, vp->y1, 1, 1);
    EXPECT_EQ(left[0], f.Get(TileGetOrthoCoord(1)->x1 - 4, TileGetOrthoCoord(1)->y1, 0));
    glColor3ub(9, 9, 9);
    rectfTile(0);
    const TileRecord* r = TileGetScrMask(0);
    EXPECT_EQ(Read(r->scrMask.x1, r->scrMask.y1, 1, 1)[0], 9);
    Rect sreg{0, 315, GraphicsMaxX, GraphicsMaxY};
    TileInitScreen(&sreg, 720, 486, 1);
}

// Frames through the viewer at zoom 1, 2, 1/2 and 1/3, both zoom paths, 8 and 12 bits.
struct ZoomCase {
    float level;
    int path;
    int depth;
};

class ViewerZoom : public Screen, public testing::WithParamInterface<ZoomCase> {};

TEST_P(ViewerZoom, FrameReadsBackExactly) {
    const ZoomCase c = GetParam();
    displayHooks.zoomBuffer = IP_Zoom_Buffer;
    ClrSetDepth(c.depth, 0);
    const int W = 96, H = 72;
    Rect window{200, 150, 200 + W - 1, 150 + H - 1};
    VuRecord* vu = VuOpen(&window);
    ASSERT_NE(vu, nullptr);
    std::vector<unsigned char> work(static_cast<size_t>(W) * H * 8);
    VuSetBuffer(vu, work.data(), static_cast<int>(work.size()));
    VuSetZoom(vu, c.level);
    VuSetZoomPath(vu, c.path);
    Frame f(CLR_FMT_RGB, c.depth, W, H);
    VuRectWrite(vu, &window, &f.fh);

    std::vector<unsigned char> out(static_cast<size_t>(W) * H * 8 + 64);
    FrameHeader got;
    FrameHeaderInit(&got, out.data(), CLR_FMT_RGB, c.depth, 1, 1);
    Rect ci;
    float fx, fy;
    VuScreenRead(vu, &ci, &fx, &fy, &got);
    Rect cs;
    VuGetClipScreen(vu, &cs);
    ASSERT_EQ(got.width, getRectWidth(&cs));
    float s = vu->appliedZoom;
    EXPECT_FLOAT_EQ(fx, s);
    int ox = ci.x1 - window.x1, oy = ci.y1 - window.y1;
    int cw = getRectWidth(&ci), chh = getRectHeight(&ci);
    int dw = static_cast<int>(cw * s + 0.5f), dh = static_cast<int>(chh * s + 0.5f);
    auto nearest = [](int i, int from, int to) {
        float r = to < 2 ? 1.0f : static_cast<float>(from - 1) / static_cast<float>(to - 1);
        int n = static_cast<int>(static_cast<double>(static_cast<float>(i) * r) + 0.5);
        return n > from - 1 ? from - 1 : n;
    };
    int mismatches = 0;
    for (int y = 0; y < got.height; y++) {
        for (int x = 0; x < got.width; x++) {
            int sx, sy;
            if (c.path == VU_ZOOM_GL) {
                // GL pixel zoom: the image pixel under the screen pixel's centre, by the
                // viewer's own window-to-viewer transform (a centre on a pixel edge takes the
                // lower pixel).
                float vx, vy;
                VuWindowToViewer(vu, static_cast<float>(cs.x1 + x), static_cast<float>(cs.y1 + y),
                                 &vx, &vy);
                sx = static_cast<int>(std::ceil(vx - 0.5f)) - ci.x1;
                sy = static_cast<int>(std::ceil(vy - 0.5f)) - ci.y1;
            } else {
                // The resampler: nearest sample with the corners aligned.
                sx = nearest(x, cw, dw);
                sy = nearest(y, chh, dh);
            }
            Frame* src = &f;
            for (int k = 0; k < 3; k++) {
                const unsigned char* p = FrameHeaderPixel(&got, x, y);
                int v;
                if (c.depth == 8) {
                    v = p[k];
                } else {
                    uint16_t w;
                    std::memcpy(&w, p + 2 * k, 2);
                    v = w;
                }
                if (v != src->Get(ox + sx, oy + sy, k) && mismatches++ < 5)
                    ADD_FAILURE() << "screen " << x << "," << y << " channel " << k << ": " << v
                                  << " wants " << src->Get(ox + sx, oy + sy, k) << " from " << sx
                                  << "," << sy;
            }
        }
    }
    EXPECT_EQ(mismatches, 0);
    // At zoom 1 the frame also comes back whole through VuRectRead.
    if (c.level == 1) {
        Frame back(CLR_FMT_RGB, c.depth, W, H);
        std::fill(back.data.begin(), back.data.end(), 0);
        VuRectRead(vu, &window, &back.fh);
        EXPECT_EQ(back.data, f.data);
    }
    VuClose(vu);
    ClrSetDepth(8, 0);
    displayHooks.zoomBuffer = nullptr;
}

INSTANTIATE_TEST_SUITE_P(
    ZoomsPathsDepths, ViewerZoom,
    testing::Values(ZoomCase{1, VU_ZOOM_GL, 8}, ZoomCase{2, VU_ZOOM_GL, 8},
                    ZoomCase{0, VU_ZOOM_GL, 8}, ZoomCase{-1, VU_ZOOM_GL, 8},
                    ZoomCase{1, VU_ZOOM_SOFTWARE, 8}, ZoomCase{2, VU_ZOOM_SOFTWARE, 8},
                    ZoomCase{0, VU_ZOOM_SOFTWARE, 8}, ZoomCase{-1, VU_ZOOM_SOFTWARE, 8},
                    ZoomCase{1, VU_ZOOM_GL, 12}, ZoomCase{2, VU_ZOOM_GL, 12},
                    ZoomCase{0, VU_ZOOM_GL, 12}, ZoomCase{-1, VU_ZOOM_GL, 12},
                    ZoomCase{1, VU_ZOOM_SOFTWARE, 12}, ZoomCase{2, VU_ZOOM_SOFTWARE, 12},
                    ZoomCase{0, VU_ZOOM_SOFTWARE, 12}, ZoomCase{-1, VU_ZOOM_SOFTWARE, 12}));

using ViewerScreen = Screen;

TEST_F(ViewerScreen, SoftwareZoomRowByRowWhenTheWorkBufferIsShort) {
    displayHooks.zoomBuffer = IP_Zoom_Buffer;
    const int W = 40, H = 30;
    Rect window{300, 300, 300 + W - 1, 300 + H - 1};
    VuRecord* vu = VuOpen(&window);
    VuSetZoom(vu, 2);
    VuSetZoomPath(vu, VU_ZOOM_SOFTWARE);
    // Room for three zoomed rows only.
    std::vector<unsigned char> work(static_cast<size_t>(W) * 3 * 3 + 16);
    VuSetBuffer(vu, work.data(), static_cast<int>(work.size()));
    Frame f(CLR_FMT_RGB, 8, W, H);
    VuRectWrite(vu, &window, &f.fh);
    Rect cs, ci;
    VuGetClipScreen(vu, &cs);
    VuGetClipping(vu, &ci);
    auto px = Read(cs.x1, cs.y1, getRectWidth(&cs), getRectHeight(&cs));
    int cw = getRectWidth(&ci), dw = static_cast<int>(cw * 2 + 0.5f);
    float r = static_cast<float>(cw - 1) / static_cast<float>(dw - 1);
    int bad = 0;
    for (int y = 0; y < getRectHeight(&cs); y++) {
        int sy = ci.y1 - window.y1 + static_cast<int>(static_cast<double>(y / 2.0f) + 0.5);
        if (sy > H - 1) sy = H - 1;
        for (int x = 0; x < getRectWidth(&cs); x++) {
            int sx = ci.x1 - window.x1 +
                     static_cast<int>(static_cast<double>(static_cast<float>(x) * r) + 0.5);
            if (px[(static_cast<size_t>(y) * getRectWidth(&cs) + x) * 3] != f.Get(sx, sy, 0)) bad++;
        }
    }
    EXPECT_EQ(bad, 0);
    VuClose(vu);
    displayHooks.zoomBuffer = nullptr;
}

// A frame of another size than the area it was meant for (a proxy frame where the viewer expects
// a full one, or the reverse) is drawn at its own size centred on that area, clipped to the
// viewer's screen; an empty frame draws nothing. Around a smaller frame the screen stays as it
// was; each shown pixel is the frame's own.
TEST_F(ViewerScreen, AFrameOfAnotherSizeIsDrawnCentredOnItsArea) {
    const int W = 64, H = 48;
    Rect window{100, 100, 100 + W - 1, 100 + H - 1};
    struct Case {
        int w, h;
    };
    for (const Case c : {Case{W / 2, H / 2}, Case{W * 2, H * 2}, Case{W, H / 2}, Case{0, 0}}) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        glClear(GL_COLOR_BUFFER_BIT);
        VuRecord* vu = VuOpen(&window);
        ASSERT_NE(vu, nullptr);
        std::vector<unsigned char> work(static_cast<size_t>(W) * H * 8);
        VuSetBuffer(vu, work.data(), static_cast<int>(work.size()));
        displayHooks.zoomBuffer = IP_Zoom_Buffer;
        for (int path : {VU_ZOOM_GL, VU_ZOOM_SOFTWARE}) {
            VuSetZoomPath(vu, path);
            Frame f(CLR_FMT_RGB, 8, c.w, c.h);
            VuRectWrite(vu, &window, &f.fh);
            Rect placed;
            centerRect(&f.fh.active, &placed, &window);
            auto px = Read(window.x1, window.y1, W, H);
            int bad = 0;
            for (int y = 0; y < H; y++)
                for (int x = 0; x < W; x++) {
                    const int fx = window.x1 + x - placed.x1, fy = window.y1 + y - placed.y1;
                    const bool inside = fx >= 0 && fx < c.w && fy >= 0 && fy < c.h;
                    for (int k = 0; k < 3; k++) {
                        const int want = inside ? f.Get(fx, fy, k) : 0;
                        if (px[(static_cast<size_t>(y) * W + x) * 3 + k] != want) bad++;
                    }
                }
            EXPECT_EQ(bad, 0) << "zoom path " << path;
        }
        VuClose(vu);
        displayHooks.zoomBuffer = nullptr;
    }
}

TEST_F(ViewerScreen, NoZoomTransfersAndClippedScreenReads) {
    const int W = 64, H = 48;
    Rect window{100, 100, 100 + W - 1, 100 + H - 1};
    VuRecord* vu = VuOpen(&window);
    Frame f(CLR_FMT_RGB, 8, W, H);
    // Written at zoom 1, shifted by (4, -2): the image moves right and down on the screen.
    Rect image = window;
    VuRectWriteNoZoomAt(vu, &image, &f.fh, 4, -2);
    Rect area;
    ASSERT_EQ(VuGetNoZoomArea(vu, &area), 1);
    auto px = Read(area.x1 + 10, area.y1 + 10, 1, 1);
    EXPECT_EQ(px[0], f.Get(10 - 4, 10 + 2, 0));
    Frame back(CLR_FMT_RGB, 8, W, H);
    std::fill(back.data.begin(), back.data.end(), 0);
    VuRectReadNoZoomAt(vu, &image, &back.fh, 4, -2);
    EXPECT_EQ(back.Get(10 - 4, 10 + 2, 0), f.Get(10 - 4, 10 + 2, 0));
    // A frame buffer smaller than the clip screen takes its centred part.
    VuRectWrite(vu, &window, &f.fh);
    Frame small(CLR_FMT_RGB, 8, 20, 10);
    VuScreenReadClip(vu, &small.fh);
    Rect centre;
    Rect cs;
    VuGetClipScreen(vu, &cs);
    centerRect(&small.fh.active, &centre, &cs);
    EXPECT_EQ(small.Get(0, 0, 0), f.Get(centre.x1 - window.x1, centre.y1 - window.y1, 0));
    EXPECT_EQ(small.Get(19, 9, 1), f.Get(centre.x2 - window.x1, centre.y2 - window.y1, 1));
    // The pixel probes.
    uint16_t rgba[4];
    ASSERT_EQ(VuGetImageRgba(vu, 110, 105, &window, f.data.data(), CLR_FMT_RGB, rgba), 1);
    EXPECT_EQ(rgba[0], f.Get(10, 5, 0));
    EXPECT_EQ(rgba[2], f.Get(10, 5, 2));
    EXPECT_EQ(rgba[3], 255);
    EXPECT_EQ(VuGetImageRgba(vu, 50, 50, &window, f.data.data(), CLR_FMT_RGB, rgba), 0);
    EXPECT_EQ(VuGetBackRgba(vu, 110, 105, rgba), 1);
    EXPECT_EQ(rgba[0], f.Get(10, 5, 0));
    EXPECT_EQ(VuGetBackRgba(vu, 5, 5, rgba), 0);
    VuClose(vu);
}

} // namespace
