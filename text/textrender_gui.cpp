// Rendering the layers into a frame on a screen of its own: one pass at level 1, sixteen at
// level 4, and a level-4 frame equal to the mean of sixteen single passes at the jitter table's
// offsets.
#include "text/textpage.h"
#include "text/txedit.h"
#include "text/txgen.h"
#include "text/txtest.h"

#include "channel/channel.h"
#include "composite/render.h"
#include "composite/subpixel.h"
#include "display/displaytest.h"
#include "display/graphics.h"
#include "edit/keypad.h"
#include "frame/colordepth.h"
#include "frames/framesinit.h"
#include "ip/ipinterlace.h"
#include "menu/menu.h"

#include <gtest/gtest.h>

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

constexpr int W = 64, H = 40;
int glyphs = 0;

// A glyph drawn as a slanted quad inside its box, so edges fall between pixels.
void DrawGlyph(void* instance, int) {
    const auto* i = static_cast<const txtest::Instance*>(instance);
    ++glyphs;
    const float s = i->size / 100;
    glBegin(GL_QUADS);
    glVertex2f(3 * s, -10 * s);
    glVertex2f(37.3f * s, -10 * s);
    glVertex2f(42.1f * s, 61.7f * s);
    glVertex2f(7.9f * s, 61.7f * s);
    glEnd();
}

// The same glyph as triangles for the live view's batches.
int GlyphTriangles(void* instance, int, const float** xy, float a[6]) {
    static const float quad[] = {3, -10, 37.3f, -10,   42.1f, 61.7f,
                                 3, -10, 42.1f, 61.7f, 7.9f,  61.7f};
    const float s = static_cast<const txtest::Instance*>(instance)->size / 100;
    a[0] = a[3] = s;
    a[1] = a[2] = a[4] = a[5] = 0;
    *xy = quad;
    return 6;
}

struct RenderScreen : ::testing::Test {
    std::vector<uint8_t> front = std::vector<uint8_t>(size_t(W) * H * 3);
    void SetUp() override {
        displaytest::StartGraphics();
        SubPixelInit();
        ClrSetDepth(8, W);
        FrameWidth = W;
        FrameHeight = H;
        TxFontKitSet(DrawGlyph, DrawGlyph, DrawGlyph, DrawGlyph, nullptr, nullptr, txtest::Metrics,
                     txtest::Make, txtest::Free, txtest::Valid);
        ASSERT_NE(TxgMake(0, W, 0, H), nullptr);
        const float fill[4] = {1, 0.9f, 0.2f, 1}, black[4] = {0, 0, 0, 1};
        TxgSetDefaultFont("Helvetica", 23, 0, TX_FILL, fill, black, black);
        TxgSetDefaultCentering(0);
        TxDocRec* d = TxgNewLayerAt(-27.3f, 6.4f);
        txtest::Type(d, "AVW");
        for (size_t k = 0; k < front.size(); ++k)
            front[k] = uint8_t(20 + (k * 7) % 90);
    }
    void TearDown() override {
        TxgKill();
        txKitTriangles = nullptr;
        TextTileWidth = TextTileHeight = 0;
        RenderGraphicsAccumulation = 0;
        SoftShadow(1);
        ClrSetDepth(8, W);
    }
    // The page's soft-shadow value, as its row sets it.
    static void SoftShadow(float value) {
        for (MenuFunctionRecord* r = TextMenuFunctions; r->type != MENU_TYPE_END; ++r)
            if (std::strcmp(r->name, "TextSoftShadow") == 0)
                static_cast<NumericFloatRecord*>(r->value)->value = value;
    }
};

TEST_F(RenderScreen, PassesPerLevel) {
    std::vector<uint8_t> out(front.size());
    for (int level : {1, 2, 4}) {
        glyphs = 0;
        TextRenderFrame(front.data(), out.data(), W, H, 8, level, 1);
        EXPECT_EQ(glyphs, 3 * level * level) << level;
    }
    // Something was drawn over the front.
    int changed = 0;
    for (size_t k = 0; k < out.size(); ++k)
        changed += out[k] != front[k];
    EXPECT_GT(changed, 100);
}

TEST_F(RenderScreen, LevelFourIsTheMeanOfSixteenJitteredPasses) {
    std::vector<uint8_t> four(front.size());
    TextRenderFrame(front.data(), four.data(), W, H, 8, 4, 1);
    std::vector<double> mean(front.size(), 0.0);
    std::vector<uint8_t> one(front.size());
    for (int i = 0; i < 16; ++i) {
        const float offset[2] = {SubPixelJitter[3][i].x, SubPixelJitter[3][i].y};
        TextRenderPasses(front.data(), one.data(), W, H, 8, offset, 1);
        for (size_t k = 0; k < one.size(); ++k)
            mean[k] += one[k] / 16.0;
    }
    int edges = 0;
    for (size_t k = 0; k < four.size(); ++k) {
        ASSERT_NEAR(four[k], mean[k], 1.0) << k;
        edges += std::fabs(mean[k] - std::round(mean[k])) > 0.1;
    }
    EXPECT_GT(edges, 10) << "the passes differ at the glyphs' edges";
}

// Each line's last token (a space, a tab or the end of the paragraph) is not drawn; the caret
// still stands on it.
TEST_F(RenderScreen, LinesLastTokensAreNotDrawn) {
    TxDocRec* d = theGen->current;
    struct Case {
        const char* text;
        float right;
        int drawn;
    } cases[] = {{"AV", 500, 2}, {"AV W", 500, 4}, {"AV W", 20, 3}, {"", 500, 0}};
    // A view of the whole layer.
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(-200, 200, -200, 200, -100, 100);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    for (const Case& c : cases) {
        while (d->firstTok != d->lastTok)
            TxTokRemove(d, d->firstTok);
        d->cursor = d->lastTok;
        txtest::Type(d, c.text);
        d->firstPara->ruler.rightMargin = c.right;
        TxDocPaginateAll(d);
        glyphs = 0;
        TxDocDraw(d, 1, 0, 38);
        EXPECT_EQ(glyphs, c.drawn) << c.text << " " << c.right;
        EXPECT_EQ(d->cursor, d->lastTok);
    }
}

// Lines wholly outside the view are not drawn; the ones in it are.
TEST_F(RenderScreen, LinesOutsideTheViewAreLeftOut) {
    TxDocRec* d = theGen->current;
    for (int i = 0; i < 40; ++i)
        txtest::Type(d, "AV\n");
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(-200, 200, -1000, 200, -100, 100);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glyphs = 0;
    TxDocDraw(d, 0, 0, 38);
    const int all = glyphs;
    EXPECT_EQ(all, 3 + 40 * 2) << "the whole layer in view";
    // Only the top of the layer in view (lines are 23 units apart).
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(-200, 200, -100, 100, -100, 100);
    glMatrixMode(GL_MODELVIEW);
    glyphs = 0;
    TxDocDraw(d, 0, 0, 38);
    EXPECT_LT(glyphs, all);
    EXPECT_GE(glyphs, 3 + 2 * 4) << "every line that shows";
    // A rotated character transform draws everything.
    ChSetValue(d->firstPara->ruler.chars.rotation, 10);
    for (TxParaRec* p = d->firstPara; p; p = p->next)
        ChSetValue(p->ruler.chars.rotation, 10);
    glyphs = 0;
    TxDocDraw(d, 0, 0, 38);
    EXPECT_EQ(glyphs, all);
}

// In field mode a layer moving 10 pixels a frame shows in the two fields 5 pixels apart.
TEST_F(RenderScreen, FieldsHalfAFrameApart) {
    TxDocRec* d = theGen->current;
    Channel* x = d->xfm.transX;
    ChSetInterpType(x, CH_INTERP_LINEAR);
    ChSetValue(x, -27.3f);
    ChKey(x, 1, 1);
    ChSetValue(x, -17.3f);
    ChKey(x, 2, 1);
    std::vector<uint8_t> fields(front.size()), still(front.size());
    std::fill(front.begin(), front.end(), 0);
    TextRenderFields(front.data(), fields.data(), W, H, 8, 1, 1);
    // The first lit column of a row, in the render of one field.
    auto firstLit = [&](const std::vector<uint8_t>& img, int row) {
        for (int c = 0; c < W; ++c)
            if (img[(size_t(row) * W + size_t(c)) * 3] > 128) return c;
        return -1;
    };
    const int dominant = IP_DominantField();
    int a = -1, b = -1;
    for (int row = 0; row < H && (a < 0 || b < 0); ++row) {
        const bool fieldOne = (H - 1 - row) % 2 == 0;
        const int c = firstLit(fields, row);
        if (c < 0) continue;
        if (fieldOne == (dominant == 1)) {
            if (a < 0) a = c;
        } else if (b < 0) {
            b = c;
        }
    }
    ASSERT_GE(a, 0);
    ASSERT_GE(b, 0);
    EXPECT_EQ(b - a, 5) << "the second field at frame 1.5";
}

// The live view draws plain filled characters in batches of triangles: the picture is the one
// drawn glyph by glyph, with the caret, a selection, other styles, colours, transparencies and a
// moved character transform among them; only the characters of other styles reach the glyph
// drawer.
TEST_F(RenderScreen, BatchedCharactersDrawAsGlyphByGlyph) {
    TxDocRec* d = theGen->current;
    txtest::Type(d, "\nWAVA AV\nVAW");
    TxParaRec* second = d->firstPara->next;
    ChSetValue(second->ruler.chars.transX, 3.5f);
    ChSetValue(second->ruler.chars.transY, -2.25f);
    // The third paragraph half transparent, in another colour.
    TxdSelSet(d, second->next->first, second->next->end->previous);
    TxdFillColour(d, 0.2f, 0.8f, 0.9f, 0.5f);
    // An underlined character in the second paragraph.
    TxTokRec* u = second->first->next;
    TxdSelSet(d, u, u);
    TxdAddFontStyle(d, TX_UNDERLINE);
    TxDocPaginateAll(d);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(-W, W, -2 * H, H / 2, -100, 100);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    auto draw = [&](bool batched) {
        txKitTriangles = batched ? GlyphTriangles : nullptr;
        glViewport(0, 0, W, H);
        glClearColor(0.1f, 0.1f, 0.1f, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        glyphs = 0;
        TxDocDraw(d, 1, 0, 38);
        glFinish();
        std::vector<uint8_t> px(size_t(W) * H * 4);
        glReadBuffer(GL_BACK);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, W, H, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
        return px;
    };
    TxTokRec* third = u->next->next;
    for (bool selection : {true, false}) {
        // A selection in the second paragraph, or the caret there.
        if (selection)
            TxdSelSet(d, third, third->next);
        else
            TxdCurSet(d, third);
        const std::vector<uint8_t> one = draw(false);
        const int all = glyphs;
        const std::vector<uint8_t> batched = draw(true);
        EXPECT_EQ(glyphs, 1) << "only the underlined character, of " << all;
        int lit = 0, differ = 0;
        for (size_t k = 0; k < one.size(); ++k) {
            lit += one[k] > 40;
            differ += std::abs(int(one[k]) - int(batched[k])) > 1;
        }
        EXPECT_GT(lit, 200) << "characters in view";
        EXPECT_EQ(differ, 0) << (selection ? "with the selection" : "with the caret");
    }
}

// Frames larger than the window are drawn tile by tile: tiles of 24 by 16 (partial ones at the
// right and top) give the frame drawn whole; so does the graphics accumulation buffer when the
// configuration asks for it (within the few levels Mesa's accumulation loses at the edges).
TEST_F(RenderScreen, TilesAndTheGraphicsAccumulationGiveTheSameFrame) {
    std::vector<uint8_t> whole(front.size()), other(front.size());
    TextRenderFrame(front.data(), whole.data(), W, H, 8, 2, 1);
    struct Case {
        const char* what;
        int tileW, tileH, graphics;
    } cases[] = {{"tiles", 24, 16, 0}, {"graphics accumulation", 0, 0, 1}};
    for (const Case& c : cases) {
        if (c.graphics && !GraphicsAcbuf) continue;
        TextTileWidth = c.tileW;
        TextTileHeight = c.tileH;
        RenderGraphicsAccumulation = c.graphics;
        glyphs = 0;
        TextRenderFrame(front.data(), other.data(), W, H, 8, 2, 1);
        const int tiles =
            c.tileW ? ((W + c.tileW - 1) / c.tileW) * ((H + c.tileH - 1) / c.tileH) : 1;
        EXPECT_EQ(glyphs, 3 * 4 * tiles) << c.what;
        // A pixel centre on a glyph's edge may fall either way in one pass (the tile's
        // projection rounds differently): at most a few by a pass's weight. Mesa's accumulation
        // buffer leaves the glyphs' edges some levels off; the frame around them is exact.
        int worst = 0, off = 0, around = 0;
        for (size_t k = 0; k < whole.size(); ++k) {
            const int d = std::abs(int(whole[k]) - int(other[k]));
            worst = std::max(worst, d);
            off += d > 1;
            if (whole[k] == front[k]) around = std::max(around, d);
        }
        EXPECT_LE(worst, 255 / 4 + 1) << c.what;
        EXPECT_LE(around, 1) << c.what;
        if (!c.graphics) {
            EXPECT_LE(off, 3) << c.what;
        }
    }
}

// At 12 bits the passes keep 12-bit levels (through the 16-bit off-screen buffer): the front
// comes back exactly and the text has its colour to a level, where the window's 8 bits would
// move both by several levels.
TEST_F(RenderScreen, TwelveBitFramesKeepTheirLevels) {
    ClrSetDepth(12, W);
    TxDocRec* d = theGen->current;
    TxdSelSet(d, d->firstTok, d->lastTok->previous);
    TxdFillColour(d, 1000.0f / 4095, 3001.0f / 4095, 7.0f / 4095, 1);
    TxdCurSet(d, d->lastTok);
    const size_t stride = (size_t(W) * 6 + 3) & ~size_t(3);
    std::vector<uint8_t> deepFront(stride * H), out(stride * H);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W * 3; ++x)
            reinterpret_cast<uint16_t*>(deepFront.data() + size_t(y) * stride)[x] = 2001 * 16;
    TextRenderFrame(deepFront.data(), out.data(), W, H, 12, 1, 1);
    int text = 0, kept = 0, other = 0;
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            const uint16_t* p =
                reinterpret_cast<const uint16_t*>(out.data() + size_t(y) * stride) + x * 3;
            if (p[0] == 2001 * 16 && p[1] == 2001 * 16 && p[2] == 2001 * 16)
                ++kept;
            else if (std::abs(p[0] / 16 - 1000) <= 1 && std::abs(p[1] / 16 - 3001) <= 1 &&
                     std::abs(p[2] / 16 - 7) <= 1)
                ++text;
            else
                ++other;
        }
    EXPECT_GT(text, 50);
    EXPECT_GT(kept, W * H / 2);
    EXPECT_EQ(other, 0) << "level 1 leaves no edge between the two";
}

// Drop shadows take the jitter scaled by the soft-shadow value: a softer shadow changes the
// frame, and a layer without a shadow renders the same at any value.
TEST_F(RenderScreen, SoftShadowsSpreadOnlyTheShadow) {
    TxDocRec* d = theGen->current;
    struct Case {
        bool shadow;
        bool changes;
    } cases[] = {{false, false}, {true, true}};
    std::vector<uint8_t> hard(front.size()), soft(front.size());
    for (const Case& c : cases) {
        TxdSelSet(d, d->firstTok, d->lastTok->previous);
        if (c.shadow) TxdAddFontStyle(d, TX_DROPSHADOW);
        TxdCurSet(d, d->lastTok);
        SoftShadow(1);
        TextRenderFrame(front.data(), hard.data(), W, H, 8, 4, 1);
        SoftShadow(10);
        TextRenderFrame(front.data(), soft.data(), W, H, 8, 4, 1);
        int changed = 0;
        for (size_t k = 0; k < hard.size(); ++k)
            changed += std::abs(int(hard[k]) - int(soft[k])) > 1;
        EXPECT_EQ(changed > 20, c.changes) << c.shadow << " " << changed;
    }
}

} // namespace
