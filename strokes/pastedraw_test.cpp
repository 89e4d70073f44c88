// Paste strokes drawn over a canvas against numpy: the ten blend types and the soft shadow on a
// 96 x 64 paste; the texture and the full mesh agreeing; the mesh rules
// (opacity table, empty columns, one-row pastes, the quick mesh's closing pairs); the emboss
// directions and the extrusion steps.
#include "strokes/strokedrawtest.h" // first: GoogleTest before the X headers

#include "ip/ipinit.h"
#include "scene/coTexture.h"
#include "strokes/pastedraw.h"
#include "testsupport/testsupport.h"

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

namespace {

constexpr int PW = 96, PH = 64;
constexpr int PX = 32, PY = 28; // the paste's corner with point 0 at (80, 60)

std::string Python() {
    std::string out;
    if (testsupport::RunProgram({"/usr/bin/python3", "-c", "import numpy"}, &out) == 0)
        return "/usr/bin/python3";
    return "";
}

class PasteDrawTest : public StrokeDrawTest {
protected:
    std::vector<uint8_t> intern;
    void* savedIntern = nullptr;
    PaintBuffer* canvasBuffer = nullptr;
    PaintStrokeStrategy plain{};

    void SetUp() override {
        StrokeDrawTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        p_deleteAllPaste();
        savedIntern = IP_InternBuf;
        intern.assign(size_t(painttest::FW) * painttest::FH * 8 + 64, 0);
        IP_InternBuf = intern.data();
        CoTextureInitialize(painttest::FW, painttest::FH, 0);
        gPaintTextureCutPaste = 1;
        plain.usesReveal = 0;
        plain.drawBuffer = GL_BACK;
        plain.displayType = 3;
        plain.samples[0] = plain.samples[1] = plain.samples[2] = plain.samples[3] = 1;
        // Flat shading left on, as the channel editor leaves it on the paint page.
        glShadeModel(GL_FLAT);
    }
    void TearDown() override {
        if (canvasBuffer) PaintReleaseBuffer(canvasBuffer);
        canvasBuffer = nullptr;
        p_deleteAllPaste();
        if (canvas && canvas->ok) {
            CoTextureUnInitialize();
            IP_InternBuf = savedIntern;
        }
        gPaintTextureCutPaste = 1;
        StrokeDrawTest::TearDown();
    }
    int Top() const { return ClrGetRes() - 1; }
    // One level where the canvas takes one GL blend of the texture; the mesh's interpolated
    // alpha and the chained opacity and coverage blends each round once more.
    static float Limit(int type, int opacity) {
        const bool flat = type == 3 || type == 4 || type == 5;
        if (opacity != 100) return 3.0f + 1e-3f;
        return (flat ? 2.0f : 1.0f) + 1e-3f;
    }
    // The soft shadow's blurred alpha and the shadow colour's blend round once each.
    float ShadowLimit() const { return 2.0f + 1e-3f; }
    void Put(const FrameHeader* fh, int x, int y, const int v[4]) {
        unsigned char* p = FrameHeaderPixel(fh, x, y);
        for (int c = 0; c < 4; c++) {
            if (ClrGetBitPerChnl() == 8)
                p[c] = uint8_t(v[c]);
            else
                reinterpret_cast<uint16_t*>(p)[c] = uint16_t(v[c] << 4);
        }
    }
    // A canvas of gentle colour ramps.
    void ShowCanvas() {
        if (!canvasBuffer) canvasBuffer = PaintGetLockedBuffer(PAINT_BUF_FRAME);
        ASSERT_NE(canvasBuffer, nullptr);
        const int top = Top();
        for (int y = 0; y < painttest::FH; y++)
            for (int x = 0; x < painttest::FW; x++) {
                const int v[4] = {(x * top) / 170 + 5, (y * top) / 130 + 3,
                                  ((x + y) * top) / 300 + 7, top};
                Put(&canvasBuffer->Fh, x, y, v);
            }
        glPushAttrib(GL_COLOR_BUFFER_BIT);
        glColorMask(1, 1, 1, 1);
        PaintDisplayCanvas(canvasBuffer, GL_BACK, TILE_DUMMY, 1);
        glPopAttrib();
    }
    // A 96 x 64 paste: colour ramps, alpha rising along x from column 8 (constant down a
    // column, so that the mesh's quads interpolate it without a diagonal bias), transparent on
    // the left.
    PasteRecord* MakePaste() {
        PasteRecord* p = PaintCreatePaste(PX, PY, PW, PH, CLR_FMT_RGBA, 0, nullptr);
        const int top = Top();
        for (int y = 0; y < PH; y++)
            for (int x = 0; x < PW; x++) {
                const int a = std::clamp((x - 8) * top / 60, 0, top);
                const int v[4] = {top - (x * top) / 120, (y * top) / 80 + 10, (x * top) / 200 + y,
                                  a};
                Put(&p->Fh, x, y, v);
            }
        return p;
    }
    PaintStroke* MakeStroke(const PasteRecord* p, std::vector<float> points) {
        PaintStroke* s = Make(STROKE_PASTE, std::move(points));
        s->pasteName = p_strdup(p->name);
        return s;
    }
    void Channels(const PaintStroke* s,
                  std::initializer_list<std::pair<struct Channel*, float>> values) {
        (void)s;
        for (const auto& [leaf, v] : values)
            p_setChannelAtGeometryFrame(leaf, v);
    }
    void DrawPlain(PaintStroke* s) {
        float a = 1e9f, b = 1e9f, c = -1e9f, d = -1e9f;
        PaintStrokeStrategy st = plain;
        PaintDrawStroke(s, TILE_DUMMY, &st, &a, &b, &c, &d, 0);
    }
    // The frame as read back, rows of r, g, b.
    std::vector<float> Frame() {
        std::vector<float> out(size_t(painttest::FW) * painttest::FH * 3);
        for (int c = 0; c < 3; c++) {
            std::vector<float> ch = Channel(c);
            for (size_t i = 0; i < ch.size(); i++)
                out[i * 3 + size_t(c)] = ch[i];
        }
        return out;
    }
    std::vector<float> PasteFloats(const PasteRecord* p) {
        std::vector<float> out(size_t(PW) * PH * 4);
        const bool bytes = ClrGetBitPerChnl() == 8;
        for (int y = 0; y < PH; y++)
            for (int x = 0; x < PW; x++)
                for (int c = 0; c < 4; c++) {
                    const unsigned char* px = FrameHeaderPixel(&p->Fh, x, y);
                    out[(size_t(y) * PW + size_t(x)) * 4 + size_t(c)] =
                        bytes ? px[c] / 255.0f
                              : (reinterpret_cast<const uint16_t*>(px)[c] >> 4) / 4095.0f;
                }
        return out;
    }
    static void WriteFloats(const std::string& path, const std::vector<float>& v) {
        testsupport::WriteFile(
            path, std::string(reinterpret_cast<const char*>(v.data()), v.size() * sizeof(float)));
    }
    // The drawings waiting for numpy's pictures: one python run compares them all (starting
    // python and numpy costs more than the whole comparison).
    struct Pending {
        std::string what;
        std::vector<float> drawn;
        float limit;
    };
    std::vector<Pending> pending;
    std::unique_ptr<testsupport::TempDir> staged;
    std::string cases;
    void Stage(const std::string& what, const std::vector<float>& before, const PasteRecord* p,
               const std::vector<float>& drawn, const std::vector<std::string>& args, float limit) {
        if (!staged) staged = std::make_unique<testsupport::TempDir>();
        const std::filesystem::path dir = *staged / ("case" + std::to_string(pending.size()));
        std::filesystem::create_directories(dir);
        WriteFloats(dir / "canvas.f32", before);
        WriteFloats(dir / "paste.f32", PasteFloats(p));
        testsupport::WriteFile(dir / "levels.txt", std::to_string(Top()));
        testsupport::WriteFile(dir / "shape.txt",
                               std::to_string(painttest::FH) + " " + std::to_string(painttest::FW) +
                                   " " + std::to_string(PH) + " " + std::to_string(PW));
        cases += dir.string();
        for (const auto& a : args)
            cases += " " + a;
        cases += "\n";
        pending.push_back({what, drawn, limit});
    }
    // Runs numpy over every staged drawing and checks each against its limit in levels.
    void CompareStaged() {
        if (pending.empty()) return;
        testsupport::WriteFile(*staged / "cases.txt", cases);
        std::string out;
        ASSERT_EQ(testsupport::RunProgram(
                      {"/usr/bin/python3",
                       (testsupport::SourceDir() / "strokes/tests/paste_reference.py").string(),
                       (*staged / "cases.txt").string()},
                      &out),
                  0)
            << out;
        for (size_t k = 0; k < pending.size(); k++) {
            const Pending& c = pending[k];
            std::ifstream in(*staged / ("case" + std::to_string(k)) / "expected.f32",
                             std::ios::binary);
            std::vector<float> expected(c.drawn.size());
            in.read(reinterpret_cast<char*>(expected.data()), std::streamsize(expected.size() * 4));
            EXPECT_TRUE(in.good()) << c.what;
            float worst = 0;
            size_t where = 0;
            for (size_t i = 0; i < c.drawn.size(); i++) {
                const float d = std::fabs(c.drawn[i] - expected[i]) * float(Top());
                if (d > worst) worst = d, where = i;
            }
            EXPECT_LE(worst, c.limit)
                << c.what << ": pixel " << (where / 3) % painttest::FW << ","
                << (where / 3) / painttest::FW << " channel " << where % 3 << ": drawn "
                << c.drawn[where] * float(Top()) << " numpy " << expected[where] * float(Top());
        }
        pending.clear();
        cases.clear();
        staged.reset();
    }
};

TEST_P(PasteDrawTest, BlendTypesEqualNumpy) {
    if (Python().empty()) GTEST_SKIP() << "numpy is not installed";
    PasteRecord* p = MakePaste();
    for (int type = 0; type <= 9; type++)
        for (int opacity : {100, 60}) {
            ShowCanvas();
            const std::vector<float> before = Frame();
            PaintStroke* s = MakeStroke(p, {80, 60});
            s->pasteBlendType = uint8_t(type);
            Channels(s, {{s->brushColour, float(opacity)},
                         {s->colour1R, 0.2f},
                         {s->colour1G, 0.6f},
                         {s->colour1B, 0.9f}});
            float c1[4];
            p_getColour1(s, c1);
            DrawPlain(s);
            Stage("blend " + std::to_string(type) + " opacity " + std::to_string(opacity), before,
                  p, Frame(),
                  {"blend", std::to_string(type), std::to_string(opacity), std::to_string(PX),
                   std::to_string(PY), std::to_string(c1[0]), std::to_string(c1[1]),
                   std::to_string(c1[2])},
                  Limit(type, opacity));
            p_disposeAllStrokes(&list, 0);
        }
    CompareStaged();
}

TEST_P(PasteDrawTest, SoftShadowEqualsNumpyAndHardShadowCoversItsShape) {
    if (Python().empty()) GTEST_SKIP() << "numpy is not installed";
    PasteRecord* p = MakePaste();
    for (int softness : {0, 3, 6}) {
        const std::string what = "softness " + std::to_string(softness);
        ShowCanvas();
        const std::vector<float> before = Frame();
        // Point 1 (the shadow) 10 right and 12 down; the paste itself at opacity 0.
        PaintStroke* s = MakeStroke(p, {80, 60, 90, 48});
        s->auxDrawType = 1;
        Channels(s, {{s->brushColour, 0},
                     {s->shadowOpacity, 70},
                     {s->shadowSoftness, float(softness)},
                     {s->shadowScaleX, 1},
                     {s->shadowScaleY, 1},
                     {s->shadowShearX, 0},
                     {s->shadowShearY, 0},
                     {s->colour1R, 0.1f},
                     {s->colour1G, 0.3f},
                     {s->colour1B, 0.5f}});
        float c1[4];
        p_getColour1(s, c1);
        DrawPlain(s);
        const std::vector<float> drawn = Frame();
        if (softness == 0) {
            // Hard: the shadow colour over the shadow's alpha, by the mesh.
            const std::vector<std::string> args = {"blend",
                                                   "5",
                                                   "70",
                                                   std::to_string(PX + 10),
                                                   std::to_string(PY - 12),
                                                   std::to_string(c1[0]),
                                                   std::to_string(c1[1]),
                                                   std::to_string(c1[2])};
            Stage(what, before, p, drawn, args, Limit(5, 70));
        } else {
            const std::vector<std::string> args = {"shadow",
                                                   std::to_string(softness),
                                                   "70",
                                                   std::to_string(PX + 10),
                                                   std::to_string(PY - 12),
                                                   std::to_string(c1[0]),
                                                   std::to_string(c1[1]),
                                                   std::to_string(c1[2])};
            Stage(what, before, p, drawn, args, ShadowLimit());
        }
        p_disposeAllStrokes(&list, 0);
    }
    CompareStaged();
}

TEST_P(PasteDrawTest, TextureAndFullMeshAgree) {
    PasteRecord* p = PaintCreatePaste(PX, PY, PW, PH, CLR_FMT_RGBA, 0, nullptr);
    const int top = Top();
    for (int y = 0; y < PH; y++)
        for (int x = 0; x < PW; x++) {
            // At most one level between neighbours: the mesh's half-pixel shift stays within it.
            const int v[4] = {x + 20, y + 40, (x + y) / 2 + 60, top};
            Put(&p->Fh, x, y, v);
        }
    PaintStroke* s = MakeStroke(p, {80, 60});
    p_setChannelAtGeometryFrame(s->brushColour, 100);
    auto draw = [&](int texture) {
        ClearBack();
        gPaintTextureCutPaste = texture;
        DrawPlain(s);
        return Frame();
    };
    const std::vector<float> mesh = draw(0);
    EXPECT_GT(PasteMeshPairs, 0);
    const std::vector<float> textured = draw(1);
    float worst = 0;
    int compared = 0;
    for (int y = PY; y < PY + PH - 1; y++)
        for (int x = PX; x < PX + PW - 1; x++)
            for (int c = 0; c < 3; c++) {
                const size_t i = (size_t(y) * painttest::FW + size_t(x)) * 3 + size_t(c);
                worst = std::max(worst, std::fabs(mesh[i] - textured[i]) * float(top));
                compared++;
            }
    EXPECT_EQ(compared, (PW - 1) * (PH - 1) * 3);
    EXPECT_LE(worst, 1.001f);
    // The textured paste covers the whole paste; the mesh stops at the last pixel centres.
    EXPECT_GT(textured[(size_t(PY) * painttest::FW + size_t(PX + PW - 1)) * 3], 0.0f);
    EXPECT_EQ(mesh[(size_t(PY) * painttest::FW + size_t(PX + PW - 1)) * 3], 0.0f);
}

// Eight bits: the twelve-bit surface keeps some intermediate steps at about eight bits.
INSTANTIATE_TEST_SUITE_P(Depths, PasteDrawTest, ::testing::Values(8, 12));

// The meshes without a canvas: vertex pairs counted.
class PasteMeshTest : public StrokeDrawTest {
protected:
    void SetUp() override {
        StrokeDrawTest::SetUp();
        p_deleteAllPaste();
    }
    void TearDown() override {
        p_deleteAllPaste();
        StrokeDrawTest::TearDown();
    }
    PasteRecord* Opaque(int w, int h) {
        PasteRecord* p = PaintCreatePaste(0, 0, w, h, CLR_FMT_RGBA, 0, nullptr);
        for (int y = 0; y < h; y++)
            for (int x = 0; x < w; x++)
                FrameHeaderPixel(&p->Fh, x, y)[3] = 255;
        return p;
    }
};

TEST_P(PasteMeshTest, PairsByShapeAndStep) {
    const struct {
        int w, h, step; // step 0: the full mesh
        long pairs;
    } cases[] = {
        {10, 4, 0, 30},    // three row pairs of ten columns
        {10, 1, 0, 0},     // one row: nothing in the full mesh
        {10, 1, 1, 10},    // the quick mesh: one strip of zero height
        {10, 4, 1, 40},    // step 1: every row, the last paired with itself, no closing pair
        {10, 4, 8, 1 + 1}, // columns 0 only (0 <= 10 - 8), then the closing pair at 9
        {5, 4, 8, 0},      // narrower than the step: no column walked
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " step " << c.step);
        PasteRecord* p = Opaque(c.w, c.h);
        if (c.step == 0)
            p_drawPastePixels(p, 50, 50, 0, PASTE_WHITE_NO_ALPHA, 100, 1, 1, 0, 0, 0);
        else
            p_objectDrawQuickQuad(p, c.step, 50, 50, 0, PASTE_WHITE_NO_ALPHA, 100, 1, 1, 0, 0, 0);
        EXPECT_EQ(PasteMeshPairs, c.pairs);
        p_deleteAllPaste();
    }
    // A transparent paste emits nothing in either mesh.
    PasteRecord* clear = PaintCreatePaste(0, 0, 10, 4, CLR_FMT_RGBA, 0, nullptr);
    p_drawPastePixels(clear, 50, 50, 0, PASTE_WHITE_NO_ALPHA, 100, 1, 1, 0, 0, 0);
    EXPECT_EQ(PasteMeshPairs, 0);
    p_objectDrawQuickQuad(clear, 2, 50, 50, 0, PASTE_WHITE_NO_ALPHA, 100, 1, 1, 0, 0, 0);
    EXPECT_EQ(PasteMeshPairs, 0);
}

TEST_P(PasteMeshTest, CorrectedCopyWithoutPixelsIsNotUsed) {
    PasteRecord* p = Opaque(4, 4);
    p->correctData = static_cast<FrameHeader*>(p_calloc(1, sizeof(FrameHeader)));
    p->drawnCorrected = 1;
    p_drawPasteTexture(p, 50, 50, 0, PASTE_WHITE_NO_ALPHA, 100, 1, 1, 0, 0, 1);
    EXPECT_EQ(p->drawnCorrected, 0);
    ASSERT_TRUE(PaintAllocatePasteCorrectData(p) == 1);
}

INSTANTIATE_TEST_SUITE_P(Depths, PasteMeshTest, ::testing::Values(8));

TEST(PasteGeometry, EmbossDirectionsAndExtrusionSteps) {
    EXPECT_EQ(p_pasteExtrudeSteps(0, 0, 40, 0, 2), 20);
    EXPECT_EQ(p_pasteExtrudeSteps(0, 0, 40, 0, 0.5f), 40);
    EXPECT_EQ(p_pasteExtrudeSteps(5, 5, 5, 5, 1), 0); // coinciding points: only the paste
    EXPECT_EQ(p_pasteExtrudeSteps(0, 0, 30, 40, 1), 50);
}

} // namespace
