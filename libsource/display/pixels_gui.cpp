// Pixels on the screen: pixel transfers from frame headers, the GL helpers, tile transfers and
// frame buffers written through the viewer and read back at every zoom, on both zoom paths.
#include "ip/ipzoom.h"
#include "libsource/display/displaytest.h"
#include "libsource/display/kqgl.h"
#include "libsource/display/pixtransfer.h"
#include "libsource/display/tiling.h"
#include "libsource/display/videostandard.h"
#include "libsource/display/viewer.h"

#include <cmath>
#include <cstring>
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
        // With the scissor test left on, the clear below would reach only the scissor box. Several
        // tests rely on untouched pixels reading back as 0.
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
        // The vector has no row padding, so rows must be packed at alignment 1. With 4, a row of
        // 10 RGB pixels would take 32 bytes instead of 30 and overrun it. The setting belongs to
        // the GL context, so it is put back to 4 afterwards.
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(x, y, w, h, GL_RGB, GL_UNSIGNED_BYTE, px.data());
        glPixelStorei(GL_PACK_ALIGNMENT, 4);
        return px;
    }
};

using PixTransfer = Screen;
using KqGL = Screen;
using TilingScreen = Screen;

// An 8-bit channel value as the 12-bit value that keeps it exactly.
uint16_t To12(int b) {
    // Rounds to the nearest 12-bit value: 255 gives 4095, and 128 gives (524160 + 127) / 255 =
    // 2056. Neighbouring inputs end up about 16 apart, so no two share a result.
    return static_cast<uint16_t>((b * 4095 + 127) / 255);
}

// A frame of a recognisable pattern: every pixel a different colour.
struct Frame {
    Frame(int fmt, int depth, int w, int h) {
        FrameHeader probe;
        // The first header has no storage and serves to learn the byte size. The second is tied to
        // the allocated bytes, so data must not be resized while fh is in use.
        FrameHeaderInit(&probe, nullptr, fmt, depth, w, h);
        data.assign(static_cast<size_t>(probe.size), 0);
        FrameHeaderInit(&fh, data.data(), fmt, depth, w, h);
        int channels = ClrGetNbOfChnl(fmt);
        for (int y = 0; y < h; y++)
            for (int x = 0; x < w; x++)
                for (int c = 0; c < channels; c++)
                    Set(x, y, c, (x * 7 + y * 13 + c * 71) % 251 + 3);
    }
    // Takes an 8-bit value at either depth, whereas Get returns the value as stored: after Set
    // with 255, a 12-bit frame gives 4095 from Get.
    void Set(int x, int y, int c, int b) {
        unsigned char* p = FrameHeaderPixel(&fh, x, y);
        if (fh.depth == 8)
            p[c] = static_cast<unsigned char>(b);
        else {
            uint16_t v = To12(b);
            // Copied bytewise because the pixel address is a plain byte pointer with no promise of
            // 16-bit alignment.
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
    // The frame has no storage, so the returned address is null. The image corner (100, 50) must
    // therefore travel in the skip settings checked below and not as an offset added to the
    // pointer.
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
    // A complete transfer has to leave the six settings at zero, or the next plain glReadPixels or
    // glDrawPixels would pick up this frame's row length and offsets.
    lrectwriteFH(&f.fh, &image, &screen);
    for (GLenum name : {GL_PACK_ROW_LENGTH, GL_UNPACK_ROW_LENGTH, GL_PACK_SKIP_PIXELS,
                        GL_UNPACK_SKIP_PIXELS, GL_PACK_SKIP_ROWS, GL_UNPACK_SKIP_ROWS}) {
        // Starts at -1 so that a query that stores nothing cannot pass as zero.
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
    // Reads one pixel more on each side of the 10 x 10 screen rectangle, so that a write spilling
    // past its edge shows up as a non-zero border.
    auto px = Read(9, 19, 12, 12);
    for (int y = 0; y < 12; y++)
        for (int x = 0; x < 12; x++) {
            bool inside = x >= 1 && x <= 10 && y >= 1 && y <= 10;
            for (int c = 0; c < 3; c++) {
                // Position (1, 1) of the block read is screen pixel (10, 20), which must show
                // image pixel (5, 6). The image rectangle is 59 x 42, yet the written area stays
                // 10 x 10.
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
        // A row is 16 x 3 = 48 bytes. Columns 8 to 11 are bytes 24 to 35 of rows 3 and 4, and a
        // change elsewhere means the read ignored the row length or the skips.
        size_t row = i / 48, col = i % 48;
        bool written = (row == 3 || row == 4) && col >= 24 && col < 36;
        if (!written) {
            ASSERT_EQ(dst.data[i], 0) << i;
        }
    }
    EXPECT_EQ(dst.data[3 * 48 + 24], px[0]);
    // The last pixel of the second row read, buffer pixel (11, 4), comes from screen pixel (13,
    // 21). In the 10-pixel-wide block px that is row 1, column 3, hence index 10 + 3.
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
        // The constructor has already filled this frame with the same pattern as f. Without
        // zeroing it, the comparison would pass even if nothing were read.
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
    // Set stored 4095. Sent to GL as an unscaled 16-bit value, that would show as about 16 of 255,
    // so this catches a missing scale from 12 bits.
    EXPECT_EQ(Read(1, 1, 1, 1)[0], 255);
}

TEST_F(PixTransfer, FieldsLandOnAlternateLines) {
    // Standard and dominance are globals that choose which lines a field lands on, so the test
    // sets both first and puts the standard back to NTSC at its end.
    VideoStandard = VIDEO_STANDARD_NTSC;
    VideoFieldDominance = 0;
    Frame f(CLR_FMT_RGB, 8, 8, 8);
    Rect image{0, 0, 7, 3}; // field rows: 4 lines of the buffer's every other row
    Rect screen{50, 50, 57, 53};
    for (int field : {1, 2}) {
        // Both fields are expected on the same screen rows here. Without a clear, the rows left by
        // field 1 would make field 2 pass unwritten.
        glClear(GL_COLOR_BUFFER_BIT);
        lrectwriteFHField(&f.fh, &image, &screen, field, 0);
        auto px = Read(50, 50, 8, 10);
        // NTSC, field 1 dominant, even y1: both fields start at the first row, no shift.
        for (int i = 0; i < 4; i++) {
            // Rows of the block are 8 x 3 = 24 bytes. The four lines come from frame rows 0, 2, 4
            // and 6 and land on screen rows 0, 2, 4 and 6 of the block, with the odd rows still
            // black.
            EXPECT_EQ(px[(2 * i) * 24], f.Get(0, 2 * i, 0)) << field << " " << i;
            EXPECT_EQ(px[(2 * i + 1) * 24], 0) << field << " " << i;
        }
    }
    // PAL: field 1 starts one row later and one line higher.
    VideoStandard = VIDEO_STANDARD_PAL;
    glClear(GL_COLOR_BUFFER_BIT);
    lrectwriteFHField(&f.fh, &image, &screen, 1, 0);
    auto px = Read(50, 50, 8, 10);
    // Row 0 stays black, and rows 1 and 3 show frame rows 1 and 3: source and target both move by
    // one.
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
    // A projection with one unit per pixel maps 1280 units onto the clip range from -1 to 1, so
    // its horizontal scale is 2 / 1280.
    EXPECT_NEAR(inside[0], 2.0f / 1280, 1e-7);
    kqPopPixelCoord();
    float still[16];
    glGetFloatv(GL_PROJECTION_MATRIX, still);
    // The inner pop must leave pixel coordinates in force. The caller's projection returns with
    // the outermost pop, which the next comparison checks.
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
    // Push and pop stay paired while the switch is disabled, and the depth must still come back to
    // 0.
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
    // Taking away the last buffer leaves GL_NONE, and adding to GL_NONE must then give just the
    // added buffer.
    kqRemoveDrawBuffer(GL_BACK);
    EXPECT_EQ(kqGetDrawBuffer(), GLenum(GL_NONE));
    kqAddDrawBuffer(GL_FRONT);
    EXPECT_EQ(kqGetDrawBuffer(), GLenum(GL_FRONT));
    // Drawing goes back to the back buffer, the one Read takes its pixels from.
    glDrawBuffer(GL_BACK);

    EXPECT_STREQ(kqGetErrorString(GL_INVALID_ENUM), "GL_INVALID_ENUM");
    EXPECT_STREQ(kqGetErrorString(GL_OUT_OF_MEMORY), "GL_OUT_OF_MEMORY");
    EXPECT_STREQ(kqGetErrorString(0), "GL_NO_ERROR");
    EXPECT_STREQ(kqGetErrorString(12345), "GL_NO_ERROR");
    testing::internal::CaptureStderr();
    glEnable(0x1234);
    // glEnable with an unknown value records GL_INVALID_ENUM. At verbosity 0 the check returns 1
    // without printing and uses the error up, which is why the next check returns 0.
    EXPECT_EQ(kqCheckGLError(0, "quiet"), 1);
    EXPECT_EQ(kqCheckGLError(1, "none"), 0);
    glLineWidth(-1);
    EXPECT_EQ(kqCheckGLError(1, "width"), 1);
    // The captured text holds the third check alone, so neither the silent check nor the one that
    // found no error may print.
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
    // Red is the sum of the three sources, 10 + 20 + 30 = 60. Green and blue have no source and
    // become 0.
    EXPECT_EQ(px[0], 60);
    EXPECT_EQ(px[1], 0);
    EXPECT_EQ(px[2], 0);
    // The identity wiring changes nothing.
    kqRewireChnls(1u | 1u << 5 | 1u << 10 | 1u << 15);
    lrectwriteFH(&f.fh, &image, &screen);
    // The wiring is still active during the copy, so the colours at (40, 40) have passed through
    // it twice, once when drawn and once when copied.
    kqCopyPixels(20, 20, 27, 27, 40, 40, GL_COLOR);
    kqUnwireChnls();
    px = Read(40, 40, 1, 1);
    EXPECT_EQ(px[0], 10);
    EXPECT_EQ(px[1], 20);
    EXPECT_EQ(px[2], 30);
    // Reads: blue into green and red, on the CPU where GL has no colour matrix.
    kqRewireChnls(1u << 8 | 1u << 9);
    // The frame starts with its pattern, 63 in red and 205 in blue at (3, 3), so the 30 and the 0
    // expected below must come from the read. The screen still holds 10, 20, 30 from the identity
    // draw.
    Frame back(CLR_FMT_RGB, 8, 8, 8);
    lrectreadFH(&back.fh, &image, &screen);
    kqUnwireChnls();
    EXPECT_EQ(back.Get(3, 3, 0), 30);
    EXPECT_EQ(back.Get(3, 3, 1), 30);
    EXPECT_EQ(back.Get(3, 3, 2), 0);
}

TEST_F(KqGL, ShapesAndFonts) {
    glColor3ub(255, 255, 255);
    kqCircle(100.0f, 100.0f, 10.0f, 1);
    kqOutRecti(200, 200, 210, 210);
    Rect outline{220, 200, 230, 210};
    kqOutRectr(&outline);
    auto centre = Read(100, 100, 1, 1);
    EXPECT_EQ(centre[0], 255);
    // Column 200 is the left side of the outline and (205, 205) its middle. Lit and dark together
    // show that the square is drawn but not filled.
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
    // A null font address uses the current font, so the width must match the one asked for by
    // base. A base that was never registered gives 0.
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
    // The letters a, b and c add 5 + 6 + 7 = 18. The z and the byte 1 lie outside the range 'a' to
    // 'c' and add nothing.
    EXPECT_EQ(kqGetStrWidth(&smallBase, "abcz\x01"), 18);
    small.per_char = nullptr;
    small.max_bounds.rbearing = 8;
    small.min_bounds.lbearing = -1;
    // The largest character spans 8 - (-1) = 9 pixels, so four bytes give 36, now counting the z.
    // The edit to small takes effect without registering it again, so the font table refers to the
    // struct itself.
    EXPECT_EQ(kqGetStrWidth(&smallBase, "abcz"), 36);
    // Slot 9 refers to a local struct, so it is emptied before the test returns.
    kqSetFontInfo(9, 0, nullptr);
    kqPushPixelCoord();
    kqPrintStringAt(nullptr, "Zinth", 400, 400);
    kqPopPixelCoord();
    EXPECT_EQ(kqInitFont("-nosuch-font-*", &base, &height), 0);
}

TEST_F(TilingScreen, WritesAndReadsTiles) {
    Rect screen{0, 315, GraphicsMaxX, GraphicsMaxY};
    // A 1500 x 900 image over a 1280 x 708 area: 2 x 2 tiles.
    ASSERT_EQ(TileInitScreen(&screen, 1500, 900, 1), 1);
    ASSERT_EQ(TileGetNbTiles(), 4);
    Frame f(CLR_FMT_RGB, 8, 1500, 900);
    Frame back(CLR_FMT_RGB, 8, 1500, 900);
    std::fill(back.data.begin(), back.data.end(), 0);
    // A tile is read back straight after it is written, before the next one is drawn to the
    // screen. As the pattern has no zeros, a part of the image that no tile covers would stay 0 in
    // back and fail the comparison.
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
    // Tile 0 starts at the left edge of the image, where there is nothing to fill a margin. The
    // region begins at image column 0, and the screen side must start at the viewport edge and not
    // four pixels before it.
    EXPECT_EQ(i.x1, 0);
    EXPECT_EQ(s.x1, TileGetViewport(0)->x1);
    // Clears what the loop drew, so that the margin pixel tested next must come from this one
    // write.
    glClear(GL_COLOR_BUFFER_BIT);
    lrectwriteTile(f.data.data(), 1, CLR_FMT_RGB);
    const Rect* vp = TileGetViewport(1);
    auto left = Read(vp->x1 - 4, vp->y1, 1, 1);
    // The fourth pixel left of tile 1's viewport must show the image column four to the left of
    // the tile's own first column.
    EXPECT_EQ(left[0], f.Get(TileGetOrthoCoord(1)->x1 - 4, TileGetOrthoCoord(1)->y1, 0));
    glColor3ub(9, 9, 9);
    rectfTile(0);
    const TileRecord* r = TileGetScrMask(0);
    EXPECT_EQ(Read(r->scrMask.x1, r->scrMask.y1, 1, 1)[0], 9);
    Rect sreg{0, 315, GraphicsMaxX, GraphicsMaxY};
    // Tiling is program-wide state, so the test leaves it set up for a 720 x 486 image and not for
    // the oversized one.
    TileInitScreen(&sreg, 720, 486, 1);
}

// Frames through the viewer at zoom 1, 2, 1/2 and 1/3, both zoom paths, 8 and 12 bits.
struct ZoomCase {
    // A level and not a factor: 1 and 2 magnify by that much, while 0 and -1 stand for 1/2 and
    // 1/3. The test therefore takes the real scale from appliedZoom.
    float level;
    int path;
    int depth;
};

class ViewerScreen : public Screen, public testing::WithParamInterface<ZoomCase> {};

TEST_P(ViewerScreen, FrameReadsBackExactly) {
    const ZoomCase c = GetParam();
    displayHooks.zoomBuffer = IP_Zoom_Buffer;
    ClrSetDepth(c.depth, 0);
    const int W = 96, H = 72;
    Rect window{200, 150, 200 + W - 1, 150 + H - 1};
    VuRecord* vu = VuOpen(&window);
    ASSERT_NE(vu, nullptr);
    // Eight bytes a pixel leave room for four 16-bit channels. The viewer is handed this memory,
    // so the vector is declared where it outlives VuClose.
    std::vector<unsigned char> work(static_cast<size_t>(W) * H * 8);
    VuSetBuffer(vu, work.data(), static_cast<int>(work.size()));
    VuSetZoom(vu, c.level);
    VuSetZoomPath(vu, c.path);
    Frame f(CLR_FMT_RGB, c.depth, W, H);
    VuRectWrite(vu, &window, &f.fh);

    std::vector<unsigned char> out(static_cast<size_t>(W) * H * 8 + 64);
    FrameHeader got;
    // The 1 x 1 size is a placeholder. VuScreenRead sets the real size, checked below against the
    // clipped screen rectangle, and out is large enough for the whole window at eight bytes a
    // pixel.
    FrameHeaderInit(&got, out.data(), CLR_FMT_RGB, c.depth, 1, 1);
    Rect ci;
    float fx, fy;
    VuScreenRead(vu, &ci, &fx, &fy, &got);
    Rect cs;
    VuGetClipScreen(vu, &cs);
    ASSERT_EQ(got.width, getRectWidth(&cs));
    float s = vu->appliedZoom;
    EXPECT_FLOAT_EQ(fx, s);
    // The visible image rectangle is in window coordinates. Subtracting the window corner gives
    // the frame pixel at which the visible part starts.
    int ox = ci.x1 - window.x1, oy = ci.y1 - window.y1;
    int cw = getRectWidth(&ci), chh = getRectHeight(&ci);
    // Size of the visible image part on screen, rounded: 96 columns at 1/3 give 32.
    int dw = static_cast<int>(cw * s + 0.5f), dh = static_cast<int>(chh * s + 0.5f);
    auto nearest = [](int i, int from, int to) {
        // Lines up first with first and last with last. From 96 to 48 the step is 95 / 47, so
        // index 1 takes sample 2 and index 47 takes sample 95. A target of one sample would divide
        // by zero, so it uses a step of 1.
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
                // A pixel centre sits on a whole number here: 10.5 gives 10 and 10.6 gives 11.
                // Subtracting the visible corner makes the result relative to ci, like the result
                // of nearest.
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
                // The counter advances on a mismatch alone, and the first five are reported in
                // detail. The total is checked after the loops, so a fully wrong image does not
                // flood the log.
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
        // Zeroed for the same reason as in the transfer tests: the new frame already holds the
        // pattern it is compared with.
        std::fill(back.data.begin(), back.data.end(), 0);
        VuRectRead(vu, &window, &back.fh);
        EXPECT_EQ(back.data, f.data);
    }
    VuClose(vu);
    // The depth and the zoom hook are program-wide, so both go back to the values other tests
    // expect.
    ClrSetDepth(8, 0);
    displayHooks.zoomBuffer = nullptr;
}

// Four zoom levels on two paths at two depths make 16 cases.
INSTANTIATE_TEST_SUITE_P(
    ZoomsPathsDepths, ViewerScreen,
    testing::Values(ZoomCase{1, VU_ZOOM_GL, 8}, ZoomCase{2, VU_ZOOM_GL, 8},
                    ZoomCase{0, VU_ZOOM_GL, 8}, ZoomCase{-1, VU_ZOOM_GL, 8},
                    ZoomCase{1, VU_ZOOM_SOFTWARE, 8}, ZoomCase{2, VU_ZOOM_SOFTWARE, 8},
                    ZoomCase{0, VU_ZOOM_SOFTWARE, 8}, ZoomCase{-1, VU_ZOOM_SOFTWARE, 8},
                    ZoomCase{1, VU_ZOOM_GL, 12}, ZoomCase{2, VU_ZOOM_GL, 12},
                    ZoomCase{0, VU_ZOOM_GL, 12}, ZoomCase{-1, VU_ZOOM_GL, 12},
                    ZoomCase{1, VU_ZOOM_SOFTWARE, 12}, ZoomCase{2, VU_ZOOM_SOFTWARE, 12},
                    ZoomCase{0, VU_ZOOM_SOFTWARE, 12}, ZoomCase{-1, VU_ZOOM_SOFTWARE, 12}));

} // namespace
