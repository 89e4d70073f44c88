// Strokes drawn on the off-screen canvas at 8 and 12 bits: coverage of shapes through the reveal
// with 1, 4 and 16 jittered passes summed in the software accumulation, wide lines, a concave
// polygon against Pillow, the shape geometry, and what bad strokes leave (nothing).
#include "strokes/strokedrawtest.h"

#include "base/message.h"
#include "base/testhome.h"
#include "paint/paintbrushtest.h"
#include "strokes/paste.h"
#include "strokes/strokeoutline.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Area of pixel (px, py) covered by the box.
float Overlap(int px, int py, float x0, float y0, float x1, float y1) {
    const float w = std::max(0.f, std::min(x1, px + 1.f) - std::max(x0, float(px)));
    const float h = std::max(0.f, std::min(y1, py + 1.f) - std::max(y0, float(py)));
    return w * h;
}

// The primitives drawn through GL feedback: each token with its window vertices.
struct FeedbackItem {
    GLfloat token;
    std::vector<float> xy;
};
template <class F>
std::vector<FeedbackItem> Feedback(F draw) {
    std::vector<GLfloat> buffer(1 << 16);
    glFeedbackBuffer(GLsizei(buffer.size()), GL_2D, buffer.data());
    glRenderMode(GL_FEEDBACK);
    draw();
    const int n = glRenderMode(GL_RENDER);
    std::vector<FeedbackItem> out;
    for (int i = 0; i < n;) {
        FeedbackItem item{buffer[i++], {}};
        int vertices = 0;
        if (item.token == GL_POLYGON_TOKEN)
            vertices = int(buffer[i++]);
        else if (item.token == GL_LINE_TOKEN || item.token == GL_LINE_RESET_TOKEN)
            vertices = 2;
        else if (item.token == GL_POINT_TOKEN)
            vertices = 1;
        else if (item.token == GL_PASS_THROUGH_TOKEN)
            i++;
        for (int k = 0; k < vertices; k++, i += 2)
            item.xy.push_back(buffer[i]), item.xy.push_back(buffer[i + 1]);
        out.push_back(item);
    }
    return out;
}

} // namespace

INSTANTIATE_TEST_SUITE_P(Depths, StrokeDrawTest, ::testing::Values(8, 12));

// A solid rectangle with quarter-pixel edges: interior exact, outside untouched, each edge pixel
// within 1/N^2 (plus a level of rounding) of the area it covers.
TEST_P(StrokeDrawTest, SolidRectangleCoverageByAntialias) {
    const float x0 = 10.25f, y0 = 8.5f, x1 = 50.75f, y1 = 40.25f;
    for (int n : {1, 2, 4}) {
        SCOPED_TRACE(n);
        ClearBack();
        Strategy(n);
        p_disposeAllStrokes(&list, 0);
        Draw(Make(STROKE_RECTANGLE, {x0, y0, x1, y1}));
        const std::vector<float> red = Channel(0);
        int edges = 0;
        for (int y = 0; y < painttest::FH; y++)
            for (int x = 0; x < painttest::FW; x++) {
                const float area = Overlap(x, y, x0, y0, x1, y1);
                const float got = At(red, x, y);
                if (area == 1 || area == 0) {
                    ASSERT_EQ(got, area) << x << "," << y;
                } else {
                    edges++;
                    if (n > 1) {
                        ASSERT_NEAR(got, area, 1.0f / (n * n) + 2 * Level()) << x << "," << y;
                    }
                }
            }
        EXPECT_GT(edges, 0);
    }
}

// Wide polylines: below 2 pixels GL lines, from 2 on bands of polygons of the full width, with
// the same offset at both ends of a two-point line; a closed triangle's bands share corners.
TEST_P(StrokeDrawTest, WideLineSwitchesToBandsAtTwoPixels) {
    const float white[4] = {1, 1, 1, 1};
    const float line[4] = {10, 20, 50, 20};
    auto thin = Feedback([&] { p_drawWideLine(line, white, 2, 0, 1.5f); });
    ASSERT_EQ(thin.size(), 1u);
    EXPECT_TRUE(thin[0].token == GL_LINE_TOKEN || thin[0].token == GL_LINE_RESET_TOKEN);

    // Quads may come back as triangles: every item a polygon, vertices on y 19 and 21.
    auto wide = Feedback([&] { p_drawWideLine(line, white, 2, 0, 2.0f); });
    ASSERT_FALSE(wide.empty());
    std::vector<float> ys;
    for (const auto& item : wide) {
        ASSERT_EQ(item.token, GL_POLYGON_TOKEN);
        for (size_t i = 1; i < item.xy.size(); i += 2)
            ys.push_back(item.xy[i] - 0.375f);
    }
    std::sort(ys.begin(), ys.end());
    EXPECT_NEAR(ys.front(), 19, 1e-4);
    EXPECT_NEAR(ys.back(), 21, 1e-4);

    // A closed triangle: each corner's two offset points are shared by the bands meeting there,
    // so the bands have six distinct corners, not twelve.
    const float tri[6] = {10, 10, 60, 10, 35, 50};
    auto bands = Feedback([&] { p_drawWideLine(tri, white, 3, 1, 4.0f); });
    std::vector<std::pair<int, int>> corners;
    for (const auto& item : bands)
        for (size_t i = 0; i < item.xy.size(); i += 2)
            corners.emplace_back(int(std::lround(item.xy[i] * 100)),
                                 int(std::lround(item.xy[i + 1] * 100)));
    std::sort(corners.begin(), corners.end());
    corners.erase(std::unique(corners.begin(), corners.end()), corners.end());
    EXPECT_EQ(corners.size(), 6u);
}

// A concave polygon (tessellated from 4 points on) against Pillow's fill of the same outline:
// the two masks differ only on pixels next to an edge of the other.
TEST_P(StrokeDrawTest, ConcavePolygonMatchesPillow) {
    const std::vector<float> pts = {20, 10, 120, 15, 70, 50, 130, 100, 25, 90, 50, 55};
    PaintStroke* s = Make(STROKE_POLYGON, pts);
    ASSERT_NE(s, nullptr);
    Draw(s);
    const std::vector<float> red = Channel(0);

    std::string script = "from PIL import Image, ImageDraw\n"
                         "im = Image.new('L', (160, 120), 0)\n"
                         "ImageDraw.Draw(im).polygon([";
    for (size_t i = 0; i < pts.size(); i += 2)
        script += "(" + std::to_string(pts[i]) + "," + std::to_string(pts[i + 1]) + "),";
    script += "], fill=1)\nimport sys\nsys.stdout.write(''.join(str(v) for v in im.getdata()))\n";
    const std::string path = testing::TempDir() + "strokes_polygon.py";
    FILE* f = std::fopen(path.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fputs(script.c_str(), f);
    std::fclose(f);
    FILE* p = popen(("/usr/bin/python3 " + path).c_str(), "r");
    ASSERT_NE(p, nullptr);
    std::string mask;
    char chunk[4096];
    size_t got;
    while ((got = std::fread(chunk, 1, sizeof chunk, p)) > 0)
        mask.append(chunk, got);
    const int status = pclose(p);
    if (status != 0 || mask.size() != size_t(painttest::FW * painttest::FH))
        GTEST_SKIP() << "Pillow not usable";
    auto pil = [&](int x, int y) {
        if (x < 0 || y < 0 || x >= painttest::FW || y >= painttest::FH) return 0;
        return mask[size_t(y) * painttest::FW + x] == '1' ? 1 : 0;
    };
    int inside = 0;
    for (int y = 0; y < painttest::FH; y++)
        for (int x = 0; x < painttest::FW; x++) {
            const int gl = At(red, x, y) > 0.5f ? 1 : 0;
            inside += gl;
            if (gl == pil(x, y)) continue;
            bool near = false;
            for (int dy = -1; dy <= 1; dy++)
                for (int dx = -1; dx <= 1; dx++)
                    near = near || pil(x + dx, y + dy) == gl;
            ASSERT_TRUE(near) << x << "," << y;
        }
    // The notch stays empty: a convex fill would cover (100, 50).
    EXPECT_EQ(At(red, 100, 50), 0.0f);
    EXPECT_GT(inside, 3000);
}

// The shape geometry: rectangles from a corner or a centre, circles from a rim point or a
// diameter, ellipses from three points whatever their shared coordinates.
TEST_P(StrokeDrawTest, ShapeGeometryExamples) {
    PaintStroke* r = Make(STROKE_RECTANGLE, {10, 10, 20, 15});
    r->alternateDefine = 1;
    float x0, y0, x1, y1;
    p_rectangleCorners(r, TILE_DUMMY, &x0, &y0, &x1, &y1);
    EXPECT_FLOAT_EQ(x0 - ox, 0);
    EXPECT_FLOAT_EQ(y0 - oy, 5);
    EXPECT_FLOAT_EQ(x1 - ox, 20);
    EXPECT_FLOAT_EQ(y1 - oy, 15);

    struct {
        int alternate;
        float cx, cy, r;
    } circles[] = {{0, 0, 0, 5}, {1, 1.5f, 2, 2.5f}};
    for (auto c : circles) {
        PaintStroke* s = Make(STROKE_CIRCLE, {0, 0, 3, 4});
        s->alternateDefine = uint8_t(c.alternate);
        float cx, cy, radius;
        p_circleGeometry(s, TILE_DUMMY, &cx, &cy, &radius);
        EXPECT_FLOAT_EQ(cx - ox, c.cx);
        EXPECT_FLOAT_EQ(cy - oy, c.cy);
        EXPECT_FLOAT_EQ(radius, c.r);
    }

    // rx from point 1's x, ry from point 2's y, even with point 1 and 2 equal.
    PaintStroke* e = Make(STROKE_ELLIPSE, {80, 60, 110, 60, 110, 80});
    Draw(e);
    std::vector<float> red = Channel(0);
    EXPECT_EQ(At(red, 80, 60), 1.0f);
    EXPECT_EQ(At(red, 108, 60), 1.0f);
    EXPECT_EQ(At(red, 112, 60), 0.0f);
    EXPECT_EQ(At(red, 80, 78), 1.0f);
    EXPECT_EQ(At(red, 80, 82), 0.0f);

    // A circle drawn solid covers its disc, not its box corners.
    ClearBack();
    Draw(Make(STROKE_CIRCLE, {40, 60, 40, 80}));
    red = Channel(0);
    EXPECT_EQ(At(red, 40, 60), 1.0f);
    EXPECT_EQ(At(red, 40, 78), 1.0f);
    EXPECT_EQ(At(red, 57, 77), 0.0f);
}

// Bad strokes draw nothing and say why at most once; the program goes on.
TEST_P(StrokeDrawTest, BadStrokesDrawNothing) {
    struct Case {
        const char* what;
        int type;
        std::vector<float> xy;
        void (*tweak)(PaintStroke*);
    } cases[] = {
        {"no points", STROKE_RECTANGLE, {}, nullptr},
        {"radius 0", STROKE_CIRCLE, {50, 50, 50, 50}, nullptr},
        {"coincident polygon", STROKE_POLYGON, {30, 30, 30, 30, 30, 30, 30, 30}, nullptr},
        {"one-point rectangle", STROKE_RECTANGLE, {30, 30}, nullptr},
        {"empty text", STROKE_TEXT, {50, 50}, nullptr},
        {"text without a font",
         STROKE_TEXT,
         {50, 50},
         [](PaintStroke* s) { std::snprintf(s->textString, sizeof s->textString, "abc"); }},
        {"mask-draw fill", STROKE_FILL, {50, 50}, [](PaintStroke* s) { s->maskmode = 1; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ClearBack();
        PaintStroke* s = c.xy.empty() ? Make(c.type, {0, 0}) : Make(c.type, c.xy);
        ASSERT_NE(s, nullptr);
        if (c.xy.empty()) s->dataPointsCount = 0;
        if (c.tweak) c.tweak(s);
        Draw(s);
        const std::vector<float> red = Channel(0);
        EXPECT_EQ(*std::max_element(red.begin(), red.end()), 0.0f);
    }
    // More than 256 points: the filled outline is capped, the drawing stays inside the frame.
    std::vector<float> many;
    for (int i = 0; i < 300; i++) {
        const double a = i * 2 * M_PI / 300;
        many.push_back(float(80 + 30 * std::cos(a))), many.push_back(float(60 + 30 * std::sin(a)));
    }
    ClearBack();
    Draw(Make(STROKE_POLYGON, many));
    EXPECT_EQ(At(Channel(0), 80, 60), 1.0f);

    // A pass count without a jitter table leaves the offsets alone.
    float dx = 7, dy = 7;
    EXPECT_EQ(p_getJitterOffset(0, 3, &dx, &dy), 0);
    EXPECT_EQ(dx, 7);
    // No reveal buffer: coverage is drawn, nothing is revealed, nothing stops.
    PaintRevealPBuf = nullptr;
    ClearBack();
    Draw(Make(STROKE_RECTANGLE, {10, 10, 30, 30}));
    PaintRevealPBuf = reveal;
    const std::vector<float> red = Channel(0);
    EXPECT_EQ(*std::max_element(red.begin(), red.end()), 0.0f);
}

// Wire width 255 at zoom 4 is a 1020-pixel band: drawn, clipped to the canvas, no failure.
TEST_P(StrokeDrawTest, HugeWireFrameStaysOnTheCanvas) {
    PaintStroke* s = Make(STROKE_LINE, {20, 20, 100, 80}, GRAPHICS_WIREFRAME);
    p_setChannelAtGeometryFrame(s->wireWidth, 255);
    p_findOneStrokeBBox(s);
    for (int i = 0; i < 8 && ViewingGetAppliedZoom() < 4; i++)
        ViewingZoomIn();
    EXPECT_EQ(ViewingGetAppliedZoom(), 4.0f);
    PaintScreen(0, 0);
    Draw(s);
    float x, y;
    p_worldToScreen(TILE_DUMMY, 60, 50, &x, &y);
    const Rect at = {int(x), int(y), int(x), int(y)};
    const std::vector<uint8_t> pixel = painttest::Canvas::Read(GL_BACK, at);
    EXPECT_NE(pixel[0] | pixel[1 % pixel.size()], 0);
}

// The offsets of the passes in image pixels, and the colour of strokes drawn without reveal.
TEST_P(StrokeDrawTest, PassOffsetsAndDrawingColour) {
    struct {
        int pass, passes;
        float dx, dy;
    } offsets[] = {{0, 1, 0, 0},
                   {0, 4, -0.125f, -0.25f},
                   {3, 4, 0.125f, 0.25f},
                   {8, 9, 0.333333f, -0.444445f},
                   {15, 16, 0.125f, 0.3125f}};
    for (auto o : offsets) {
        float dx = 0, dy = 0;
        ASSERT_EQ(p_getJitterOffset(o.pass, o.passes, &dx, &dy), 1);
        EXPECT_NEAR(dx, o.dx, 1e-5);
        EXPECT_NEAR(dy, o.dy, 1e-5);
    }
    PaintStroke* s = Make(STROKE_RECTANGLE, {10, 10, 20, 20});
    PaintStrokeStrategy plain{};
    PaintDefineStrokeStrategy(1, &plain);
    MaskColor = PaintColour{0, ClrGetLmt(), 0, 0};
    s->maskmode = 1;
    float c[4];
    p_getStrokeDrawColour(s, &plain, 0, c);
    EXPECT_EQ(c[1], 1.0f);
    EXPECT_EQ(c[3], 1.0f);
    float own[4];
    p_getColour1(s, own);
    p_getStrokeDrawColour(s, &plain, 1, c);
    EXPECT_EQ(c[0], own[0]);
    p_getStrokeDrawColour(s, &st, 0, c);
    EXPECT_EQ(c[0], 0);
    EXPECT_EQ(c[3], 1);
}

// A brush-outline stroke in a quick preview turns the record into the wire-frame display for
// every later stroke, unless picking with regeneration.
TEST_P(StrokeDrawTest, BrushOutlineTurnsQuickPreviewIntoWireFrames) {
    PaintStroke* s = Make(STROKE_RECTANGLE, {10, 10, 30, 30}, 2);
    for (int pickRegen : {0, 1}) {
        PaintStrokeStrategy quick{};
        PaintDefineStrokeStrategy(0, &quick);
        paintGeometryPick = pickRegen;
        const int savedRegen = paintGeometryRegen;
        paintGeometryRegen = pickRegen;
        Feedback([&] {
            float a = 0, b = 0, c = 0, d = 0;
            PaintDrawStroke(s, TILE_DUMMY, &quick, &a, &b, &c, &d, 0);
        });
        paintGeometryRegen = savedRegen;
        EXPECT_EQ(quick.displayType, pickRegen ? 0 : 1);
    }
}

// A rectangle of draw type 2 is painted with its own brush along its outline: the reveal shows
// on the sides, not inside; while picking the segment is only a band with colour writes off.
TEST_P(StrokeDrawTest, BrushOutlinePaintsTheSides) {
    painttest::MakeTableBrush(5, std::vector<int>(25, 255), painttest::FullMap());
    PaintStroke* s = Make(STROKE_RECTANGLE, {20, 20, 80, 70}, 2);
    p_setChannelAtGeometryFrame(s->brushSize, 4);
    p_setChannelAtGeometryFrame(s->brushRate, 90);
    s->brushSizeSource = s->brushRateSource = s->brushPressureSource = PAINT_SOURCE_CONSTANT;
    p_findOneStrokeBBox(s);
    Draw(s);
    std::vector<float> red = Channel(0);
    int sides = 0;
    for (int x = 24; x < 76; x += 4)
        sides += At(red, x, 20) > 0.5f && At(red, x, 70) > 0.5f;
    EXPECT_GE(sides, 12);
    EXPECT_GT(At(red, 20, 45), 0.5f);
    EXPECT_EQ(At(red, 50, 45), 0.0f);

    // Picking: a band, nothing painted, the colour mask as it was.
    ClearBack();
    paintGeometryPick = 1;
    glColorMask(1, 1, 1, 1);
    PaintMatrix m;
    p_identityMatrix(&m);
    const float white[4] = {1, 1, 1, 1};
    p_drawBrushSegment(s, TILE_DUMMY, ox + 10, oy + 10, ox + 50, oy + 10, 50, 1, &m, &st, white);
    paintGeometryPick = 0;
    GLboolean mask[4];
    glGetBooleanv(GL_COLOR_WRITEMASK, mask);
    EXPECT_TRUE(mask[0] && mask[3]);
    red = Channel(0);
    EXPECT_EQ(*std::max_element(red.begin(), red.end()), 0.0f);
}

// Fill strokes over the whole display hand the paint engine's fill the seed through the
// stroke's matrix, the tolerances from range and softness, the colour as levels and the
// switches; the window box reports the filled area. Without a fill: nothing and a message.
TEST_P(StrokeDrawTest, FillStrokeHandsTheFillItsArguments) {
    PaintStroke* s = Make(STROKE_FILL, {30, 40});
    s->fillChannelSelect = 1 | 4;
    p_setChannelAtGeometryFrame(s->fillRange, 50);
    p_setChannelAtGeometryFrame(s->fillSoftness, 20);
    p_setChannelAtGeometryFrame(s->transformTx, 5);
    PaintStrokeStrategy plain{};
    PaintDefineStrokeStrategy(1, &plain);
    const StrokeFillHooks saved = StrokeFillHook;
    StrokeFillHook = {};
    float box[4] = {1e9f, 1e9f, -1e9f, -1e9f};
    PaintDrawStroke(s, TILE_DUMMY, &plain, &box[0], &box[1], &box[2], &box[3], 0);
    EXPECT_EQ(box[0], 1e9f); // no fill: nothing reported

    static struct { int x, y, low, high, c0, on0, on1, on2; } got;
    StrokeFillHook.seedFillRGB = [](PaintBuffer*, PaintBuffer*, PaintBuffer*, int x, int y, int low,
                                    int high, int c0, int, int, int* x1, int* y1, int* x2, int* y2,
                                    float, int on0, int on1, int on2) {
        got = {x, y, low, high, c0, on0, on1, on2};
        *x1 = x - 3, *y1 = y - 3, *x2 = x + 3, *y2 = y + 3;
    };
    PaintDrawStroke(s, TILE_DUMMY, &plain, &box[0], &box[1], &box[2], &box[3], 0);
    StrokeFillHook = saved;
    EXPECT_EQ(got.x, 35);
    EXPECT_EQ(got.y, 40);
    EXPECT_EQ(got.low, 40);
    EXPECT_EQ(got.high, 10);
    float c1[4];
    p_getColour1(s, c1);
    EXPECT_EQ(got.c0, int(c1[0] * ClrGetLmt() + 0.5f));
    EXPECT_EQ(got.on0, 1);
    EXPECT_EQ(got.on1, 0);
    EXPECT_EQ(got.on2, 1);
    // The box is widened to the filled area in window coordinates, and only widened.
    EXPECT_EQ(box[0], 32 + std::floor(ox));
    EXPECT_EQ(box[3], 43 + std::floor(oy));
    float wide[4] = {0, 0, 1000, 1000};
    StrokeFillHook = {};
    PaintDrawStroke(Make(STROKE_RECTANGLE, {10, 10, 20, 20}), TILE_DUMMY, &plain, &wide[0],
                    &wide[1], &wide[2], &wide[3], 0);
    EXPECT_EQ(wide[0], 0);
    EXPECT_EQ(wide[2], 1000);
    StrokeFillHook = saved;
}

namespace {

// Every buffer of a type held, as when the paint page has lent them all out.
struct HoldAll {
    std::vector<PaintBuffer*> held;
    explicit HoldAll(int type) {
        while (PaintBuffer* b = PaintGetLockedBuffer(type))
            held.push_back(b);
    }
    ~HoldAll() {
        for (PaintBuffer* b : held)
            PaintReleaseBuffer(b);
    }
};

bool Said(const char* text) {
    return std::strstr(MessageBuffer, text) != nullptr;
}

// Missing buffers skip their effect with a message and the program goes on: a fill (RGB and
// YUV) without a frame buffer fills nothing, border wire frames without a wide buffer draw
// nothing past the canvas, and say so again after a time with buffers.
TEST_P(StrokeDrawTest, MissingBuffersSkipTheirEffectWithAMessage) {
    TestHome home; // the shipped texts of the numbered messages
    MessageInit();
    const StrokeFillHooks saved = StrokeFillHook;
    static int fills = 0;
    fills = 0;
    const StrokeColourFill count = [](PaintBuffer*, PaintBuffer*, PaintBuffer*, int, int, int, int,
                                      int, int, int, int*, int*, int*, int*, float, int, int,
                                      int) { fills++; };
    StrokeFillHook.seedFillRGB = StrokeFillHook.seedFillYUV = count;
    PaintStrokeStrategy plain{};
    PaintDefineStrokeStrategy(1, &plain);
    PaintStroke* fill = Make(STROKE_FILL, {30, 40});
    for (int space : {0, 1}) {
        SCOPED_TRACE(space ? "YUV" : "RGB");
        fill->fillColourSpace = uint8_t(space);
        MessageBuffer[0] = 0;
        {
            HoldAll none(PAINT_BUF_FRAME);
            ASSERT_FALSE(none.held.empty());
            float box[4] = {1e9f, 1e9f, -1e9f, -1e9f};
            PaintDrawStroke(fill, TILE_DUMMY, &plain, &box[0], &box[1], &box[2], &box[3], 0);
            EXPECT_EQ(box[0], 1e9f);
        }
        EXPECT_EQ(fills, 0);
        EXPECT_TRUE(Said("no free frame buffer: the fill is not drawn")) << MessageBuffer;
    }
    StrokeFillHook = saved;
    p_disposeAllStrokes(&list, 0);

    // Border wire frames: the canvas lies inside the display.
    PaintFrameNumeric.value = 1;
    Make(STROKE_RECTANGLE, {-30, 20, 40, 60});
    for (int round = 0; round < 2; round++) {
        ClearBack();
        PaintDrawBorderStrokeWireFrame(list, 0); // with a buffer: drawn
        const std::vector<uint8_t> drawn = painttest::Canvas::Read(GL_BACK, PaintGetDisplay());
        EXPECT_TRUE(std::any_of(drawn.begin(), drawn.end(), [](uint8_t v) { return v != 0; }));
        ClearBack();
        MessageBuffer[0] = 0;
        {
            HoldAll none(PAINT_BUF_WIDE);
            ASSERT_FALSE(none.held.empty());
            PaintDrawBorderStrokeWireFrame(list, 0);
        }
        const std::vector<uint8_t> after = painttest::Canvas::Read(GL_BACK, PaintGetDisplay());
        EXPECT_TRUE(std::all_of(after.begin(), after.end(), [](uint8_t v) { return v == 0; }));
        EXPECT_TRUE(Said("no free wide buffer")) << round << ": " << MessageBuffer;
    }
}

} // namespace

namespace {

// A paste stroke's box is the size of its paste at the page's frame, read from the paste list
// through the hook the strokes fill at start-up: a sequence of a 20 x 10 and a 40 x 30 frame
// gives boxes 20 wider and 20 taller on the second frame, both centred on the stroke's point.
TEST_P(StrokeDrawTest, PasteStrokeBoxFollowsItsPasteAtTheFrame) {
    p_deleteAllPaste();
    PasteRecord* head = PaintCreatePaste(0, 0, 0, 0, CLR_FMT_RGBA, 1, nullptr);
    ASSERT_NE(head, nullptr);
    ASSERT_NE(PaintCreatePasteSequence(head, 0, 0, 20, 10, CLR_FMT_RGBA, 0), nullptr);
    ASSERT_NE(PaintCreatePasteSequence(head, 0, 0, 40, 30, CLR_FMT_RGBA, 1), nullptr);
    p_setPasteSequenceStartEnd(head, 0, 1);
    PaintStroke* s = Make(STROKE_PASTE, {80, 60});
    ASSERT_NE(s, nullptr);
    s->pasteName = p_strdup(head->name);
    const int savedFrame = PaintFrameNumeric.value;
    float size[2][2];
    for (int frame : {1, 2}) {
        PaintFrameNumeric.value = frame;
        p_findOneStrokeBBox(s);
        const float* b = s->boundingBox;
        EXPECT_FLOAT_EQ((b[0] + b[2]) / 2, 80) << frame;
        EXPECT_FLOAT_EQ((b[1] + b[3]) / 2, 60) << frame;
        size[frame - 1][0] = b[2] - b[0], size[frame - 1][1] = b[3] - b[1];
    }
    EXPECT_FLOAT_EQ(size[0][0] - size[0][1], 10); // the margin is the same on all sides
    EXPECT_FLOAT_EQ(size[1][0] - size[0][0], 20);
    EXPECT_FLOAT_EQ(size[1][1] - size[0][1], 20);
    PaintFrameNumeric.value = savedFrame;
    p_deleteAllPaste();
}

} // namespace
