// Icons drawn in a test window: the drop shadow and the black backing, the pixel zoom with and
// without zooming out allowed, the reduced copy a zoomed-out schematic draws, the three label
// states, and a schematic of every node kind of the 3D compositing page against a golden picture.
#include <gtest/gtest.h> // before the X headers, whose macros clash with it

#include "composite3d/icons.h"
#include "composite3d/layertest.h"
#include "display/graphics.h"
#include "display/kqgl.h"
#include "display/viewer.h"
#include "display/xgraphics.h"
#include "geometry/gltest.h"
#include "menu/menu.h"
#include "menu/viewing.h"
#include "scene/coAxis.h"
#include "scene/coFaceList.h"
#include "scene/coLight.h"
#include "scene/coNodeTestSupport.h"
#include "scene/coPHedraList.h"
#include "scene/coShadow.h"
#include "scene/coSurface.h"
#include "scene/coTexture.h"
#include "scene/coTextureNode.h"
#include "testsupport/screencapture.h"
#include "testsupport/testsupport.h"

#include <GL/gl.h>

#include <array>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int W = 560, H = 320;
using Rgb = std::array<int, 3>;
constexpr Rgb kBack{0, 0, 160}, kShadow{40, 40, 40}, kBlack{0, 0, 0}, kRed{255, 0, 0};

// The X font "fixed" as the menu engine's fonts are made, on the test window's connection and
// in its context (the program's own graphics are not opened here): glyph lists, the blank's
// advance, and the metrics the label widths are measured with.
GLuint FixedFont(Display* d, XFontStruct** loaded) {
    XFontStruct* font = d ? XLoadQueryFont(d, "fixed") : nullptr;
    if (!font) return 0;
    const unsigned first = font->min_char_or_byte2, last = font->max_char_or_byte2;
    const GLuint lists = glGenLists(GLsizei(last + 1));
    glXUseXFont(font->fid, int(first), int(last - first + 1), int(lists + first));
    // Mesa compiles no list for a glyph without pixels: the blank only moves on.
    const int blank = font->per_char && ' ' >= first && ' ' <= last
                          ? font->per_char[' ' - first].width
                          : font->max_bounds.width;
    static const GLubyte clear = 0;
    glNewList(lists + ' ', GL_COMPILE);
    glBitmap(1, 1, 0, 0, float(blank), 0, &clear);
    glEndList();
    kqSetFontInfo(9, lists, &font);
    *loaded = font;
    return lists;
}

struct IconScreen : ::testing::Test {
    geometrytest::GLContext gl{W, H};
    int saved[3] = {GraphicsMaxX, GraphicsMaxY, GraphicsZoomMin};
    unsigned savedFont = MenuFonts[0].font;
    XFontStruct* xfont = nullptr;
    std::vector<uint8_t> pixels;

    void SetUp() override {
        if (!gl.ok()) GTEST_SKIP() << "no GL context on the test display";
        GraphicsMaxX = W - 1, GraphicsMaxY = H - 1, GraphicsZoomMin = 0;
        const GLuint font = FixedFont(gl.display(), &xfont);
        ASSERT_NE(font, 0u);
        MenuFonts[0].font = font;
    }
    void TearDown() override {
        GraphicsMaxX = saved[0], GraphicsMaxY = saved[1], GraphicsZoomMin = saved[2];
        MenuFonts[0].font = savedFont;
        if (xfont) {
            kqSetFontInfo(9, 0, nullptr);
            XFreeFont(gl.display(), xfont);
        }
    }
    void Clear(Rgb c = kBack) {
        glClearColor(float(c[0]) / 255, float(c[1]) / 255, float(c[2]) / 255, 1);
        glClear(GL_COLOR_BUFFER_BIT);
    }
    void Read() {
        glFinish();
        pixels.assign(size_t(W) * H * 3, 0);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadBuffer(GL_BACK);
        glReadPixels(0, 0, W, H, GL_RGB, GL_UNSIGNED_BYTE, pixels.data());
    }
    Rgb At(int x, int y) const {
        const uint8_t* p = &pixels[(size_t(y) * W + x) * 3];
        return {p[0], p[1], p[2]};
    }
    // The smallest rectangle holding every pixel of colour c (in rows from y0 up): x1, y1, x2,
    // y2 (inclusive).
    std::array<int, 4> Box(Rgb c, int y0 = 0) const {
        std::array<int, 4> b{W, H, -1, -1};
        for (int y = y0; y < H; ++y)
            for (int x = 0; x < W; ++x)
                if (At(x, y) == c)
                    b = {std::min(b[0], x), std::min(b[1], y), std::max(b[2], x),
                         std::max(b[3], y)};
        return b;
    }
};

// An icon of w x h of one opaque colour, with the pixel (clearX, clearY) clear when asked.
std::unique_ptr<IconRecord, void (*)(IconRecord*)> Plain(int w, int h, Rgb c, int format,
                                                         int clearX = -1, int clearY = -1) {
    IconRecord* icon = IconAllocate("plain");
    IconMakeVarSize(icon, nullptr, 0, 0, 6, w, h);
    for (int i = 0; i < w * h; ++i) {
        uint8_t* p = icon->Pixels + 4 * i;
        p[0] = uint8_t(c[0]), p[1] = uint8_t(c[1]), p[2] = uint8_t(c[2]);
        p[3] = i == clearY * w + clearX ? 0 : 255;
    }
    icon->Format = format;
    return {icon, [](IconRecord* i) { IconDispose(&i); }};
}

TEST_F(IconScreen, DropShadowFiveRightAndDownAndTheZoom) {
    auto icon = Plain(20, 10, kRed, ICON_FORMAT_RGB);
    // The drawn picture's lower-left corner and size, and the shadow's lower-right corner: at
    // pixel zoom 1 the shadow lies 5 pixels right of and below the icon's rectangle.
    const int x = 200, y = 120;
    const struct {
        float scale;
        int zoomMin;
        int x1, y1, w, h;
        int shadowX2, shadowY1;
    } cases[] = {{1, 0, x - 10, y - 5, 20, 10, x + 9 + 5, y - 5 - 5},
                 {2, 0, x - 20, y - 10, 40, 20, x + 19 + 10, y - 10 - 10},
                 {0.5f, 0, x - 10, y - 5, 20, 10, x + 9 + 5, y - 5 - 5}, // zoomed in to 1
                 {0.5f, 1, x - 5, y - 3, 10, 5, x + 4 + 2, y - 2 - 2}};
    for (const auto& c : cases) {
        GraphicsZoomMin = c.zoomMin;
        Clear();
        IconDraw(icon.get(), x, y, c.scale, 1, 0, 0, 0, 0, nullptr);
        Read();
        const auto red = Box(kRed), grey = Box(kShadow);
        const std::string at = std::to_string(c.scale) + " " + std::to_string(c.zoomMin);
        EXPECT_EQ(red, (std::array<int, 4>{c.x1, c.y1, c.x1 + c.w - 1, c.y1 + c.h - 1})) << at;
        EXPECT_EQ(grey[2], c.shadowX2) << at;
        EXPECT_EQ(grey[1], c.shadowY1) << at;
        EXPECT_EQ(At(c.shadowX2, c.shadowY1), kShadow) << at;
        EXPECT_EQ(At(c.shadowX2 + 1, c.shadowY1), kBack) << at;
        EXPECT_EQ(At(c.shadowX2, c.shadowY1 - 1), kBack) << at;
        EXPECT_EQ(At(red[0] - 1, red[3]), kBack) << at;
    }
    // Without the shadow only the icon is drawn.
    GraphicsZoomMin = 0;
    Clear();
    IconDraw(icon.get(), x, y, 1, 0, 0, 0, 0, 0, nullptr);
    Read();
    EXPECT_EQ(Box(kShadow)[2], -1);
    IconDraw(nullptr, x, y, 1, 1, 1, 1, 0, 1, "none");
}

TEST_F(IconScreen, TheBackingShowsThroughAFourChannelIconOnly) {
    const int x = 100, y = 100; // icon 16 x 8: columns 92 to 107, rows 96 to 103
    const struct {
        int format, shadow;
        Rgb clear, top; // the clear pixel, and the row above the icon
    } cases[] = {{ICON_FORMAT_RGBA, 1, kBlack, kBlack},
                 {ICON_FORMAT_RGB, 1, kBack, kBack},
                 {ICON_FORMAT_RGBA, 0, kBack, kBack}};
    for (const auto& c : cases) {
        auto icon = Plain(16, 8, kRed, c.format, 3, 2);
        Clear();
        IconDraw(icon.get(), x, y, 1, c.shadow, 0, 0, 0, 0, nullptr);
        Read();
        EXPECT_EQ(At(92 + 3, 96 + 2), c.clear) << c.format << " " << c.shadow;
        EXPECT_EQ(At(92 + 4, 96 + 2), kRed);
        EXPECT_EQ(At(100, 104), c.top) << c.format << " " << c.shadow;
    }
}

TEST_F(IconScreen, LabelStates) {
    auto icon = Plain(40, 30, {90, 200, 90}, ICON_FORMAT_RGB);
    const Rgb grey{128, 128, 128}, white{255, 255, 255};
    const int x = 240, y = 150;
    for (int state : {0, 1, 2}) {
        Clear(grey);
        IconDraw(icon.get(), x, y, 1, 0, 0, 0, state, 0, "Label");
        Read();
        int whites = 0, blacks = 0, reds = 0, shadowed = 0;
        for (int yy = 0; yy < y - 15; ++yy)
            for (int xx = x - 60; xx < x + 60; ++xx) {
                const Rgb p = At(xx, yy);
                whites += p == white, blacks += p == kBlack, reds += p == kRed;
                if (p == white && (At(xx + 1, yy - 1) == kBlack || At(xx + 1, yy - 1) == white))
                    ++shadowed;
            }
        switch (state) {
        case 0:
            EXPECT_GT(whites, 10);
            EXPECT_EQ(shadowed, whites); // every white pixel has its shadow right and down
            EXPECT_GT(blacks, 0);
            EXPECT_EQ(reds, 0);
            break;
        case 1:
            EXPECT_GT(blacks, 10);
            EXPECT_EQ(whites + reds, 0);
            break;
        case 2:
            EXPECT_GT(reds, 10);
            EXPECT_EQ(whites + blacks, 0);
            break;
        }
        // The label lies under the icon, centred on it.
        const auto text = Box(state == 2 ? kRed : state == 1 ? kBlack : white);
        EXPECT_LT(text[1], y - 20) << state;
        EXPECT_LE(text[3], y - 15) << state;
        EXPECT_LE(std::abs((text[0] + text[2]) / 2 - x), 3) << state;
    }
}

// The schematic's draw function: every node kind of the page, drawn at a zoom of one.
struct SchematicIcons : IconScreen {
    CoDatabase* db = nullptr;
    std::unique_ptr<layertest::Pool> pool;
    char savedDirectory[sizeof MenuDirectory];
    ViewingRecord* viewer = nullptr;

    void SetUp() override {
        IconScreen::SetUp();
        if (IsSkipped()) return;
        CoDatabaseInit();
        db = CoDatabaseAllocate();
        ASSERT_NE(db, nullptr);
        CoTextureBoard board{};
        CoTextureInitializeBoard(&board, 72, 48, 0);
        CoSurfaceInitialize(72, 48, 0, nullptr, nullptr);
        pool = std::make_unique<layertest::Pool>(72, 48, 8);
        // Layer 0: valid and loaded, a diagonal of colour bands; layer 1 valid, not loaded.
        for (int i : {0, 1}) {
            layertest::MakeValid(i);
            auto* p = static_cast<uint8_t*>(ActionLayers->Layers[i].FrontBuffer32);
            for (int y = 0; y < 48; ++y)
                for (int x = 0; x < 72; ++x) {
                    uint8_t* q = p + (size_t(y) * 72 + x) * 4;
                    const int band = ((x + y) / 12 + i) % 3;
                    q[0] = band == 0 ? 230 : 40, q[1] = band == 1 ? 200 : 50;
                    q[2] = band == 2 ? 220 : 60, q[3] = 255;
                }
        }
        ActionLayers->Layers[0].Loaded = 1;
        std::memcpy(savedDirectory, MenuDirectory, sizeof savedDirectory);
        std::snprintf(MenuDirectory, sizeof MenuDirectory, "%s/home/menu",
                      testsupport::SourceDir().c_str());
        ActionLoadIcons();
    }
    void TearDown() override {
        if (viewer) ViewingClose(viewer);
        ActionDisposeIcons();
        std::memcpy(MenuDirectory, savedDirectory, sizeof savedDirectory);
        if (db) {
            CoDatabaseDispose(&db);
            CoTextureUnInitialize();
        }
        pool.reset();
        IconScreen::TearDown();
    }
    CoNode* Surface(const char* name, int layer0, int layer1) {
        CoNode* n = CoSurfaceAllocate(db, name);
        int layers[2] = {layer0, layer1};
        CoNodeSetLayers(n, 0, 2, layers);
        ActionIconCreate(n);
        return n;
    }
};

TEST_F(SchematicIcons, EveryNodeKindAgainstAGolden) {
    CoNode* texture = CoTextureAllocate(db, "Texture");
    int layer[1] = {1};
    CoNodeSetLayers(texture, 0, 1, layer);
    ActionIconCreate(texture);
    CoNode* selected = Surface("Picked", 0, 1);
    selected->flags |= 1;
    CoNode* hidden = CoAxisAllocate(db, "Hidden");
    hidden->flags |= 4 | 1 | 64;
    const struct {
        CoNode* node;
        int x, y;
    } places[] = {
        {CoAxisAllocate(db, "Axis"), 70, 270},
        {CoLightAllocate(db, "Light"), 200, 270},
        {CoFaceListAllocate(db, "Faces"), 330, 270},
        {CoPHListAllocate(db, "Cube"), 460, 270},
        {CoShadowAllocate(db, "Shadow"), 70, 165},
        {hidden, 200, 165},
        {Surface("Wall", 0, -1), 330, 165},
        {texture, 460, 165},
        {selected, 140, 72},
        {Surface("Lost", 3, -1), 400, 72},
    };
    Clear({70, 70, 80});
    for (const auto& p : places)
        ActionDrawIcon(p.node, p.x, p.y);
    Read();
    auto picture = std::make_shared<testsupport::Picture>();
    picture->width = W, picture->height = H;
    picture->rgb.resize(pixels.size());
    for (int y = 0; y < H; ++y) // the capture's rows run from the top
        std::memcpy(&picture->rgb[size_t(H - 1 - y) * W * 3], &pixels[size_t(y) * W * 3],
                    size_t(W) * 3);
    EXPECT_TRUE(testsupport::MatchesGolden(testsupport::Shot(picture),
                                           testsupport::SourceDir() /
                                               "composite3d/testdata/icon_schematic.png"));
    // A node kind without an icon, and a missing fixed icon, draw nothing.
    IconDispose(&ActionIcons[ACTION_ICON_AXIS]);
    Clear();
    ActionDrawIcon(CoAxisAllocate(db, "Gone"), 200, 120);
    ActionDrawIcon(CoDatabaseGetRoot(db), 200, 120);
    ActionDrawIcon(nullptr, 200, 120);
    Read();
    EXPECT_EQ(Box(kBack), (std::array<int, 4>{0, 0, W - 1, H - 1}));
    for (int yy = 0; yy < H; yy += 7)
        for (int xx = 0; xx < W; xx += 7)
            ASSERT_EQ(At(xx, yy), kBack) << xx << "," << yy;
}

// A viewer zoomed out to a half draws a 47 x 32 copy of a 94 x 64 icon at pixel zoom 1 unless
// zooming out is allowed, which draws the icon itself at pixel zoom 0.5.
TEST_F(SchematicIcons, ZoomedOutTheCopyIsReduced) {
    FrameWidth = 720, FrameHeight = 486; // a 94 x 64 node icon of a black frame
    CoNode* s = CoSurfaceAllocate(db, "S");
    ActionIconCreate(s);
    ASSERT_EQ(static_cast<IconRecord*>(CoNodeGetAppData(s))->Width, 94);
    viewer = ViewingOpen(72, 48, 0);
    ASSERT_NE(viewer, nullptr);
    VuSetZoom(ViewingGetVu(), 0.5f);
    ASSERT_EQ(ViewingGetAppliedZoom(), 0.5f);
    for (int zoomMin : {0, 1}) {
        GraphicsZoomMin = zoomMin;
        Clear();
        ActionDrawIcon(s, 200, 130);
        Read();
        // Rows 114 to 145 and the backing's row 146 above them; the label overlaps the lowest.
        const auto black = Box(kBlack, 118);
        EXPECT_EQ(black[2] - black[0] + 1, 47) << zoomMin;
        EXPECT_EQ(black[3], 146) << zoomMin;
        // The shadow's offset: 5 pixels for the copy, 2 at pixel zoom 0.5, from the right edge
        // of the icon's rectangle (x + 23 - 1).
        EXPECT_EQ(Box(kShadow)[2], 222 + (zoomMin ? 2 : 5)) << zoomMin;
    }
}

} // namespace
