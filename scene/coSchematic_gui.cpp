// The schematic view in the program's window: what reaches the rasteriser for a link (none when
// short, the arrowhead at the midpoint and its direction), the yellow of selected paths from
// their first highlighted position, the owners' boxes, the order of the pick; and the editor's
// views of one scene against golden captures of the window.
#include "coEditorScreenTest.h"

#include "coAxis.h"
#include "coDraw.h"
#include "coLight.h"
#include "coPHedraList.h"
#include "coSchematic.h"
#include "coSurface.h"
#include "coTexture.h"
#include "coTextureNode.h"

#include "display/kqgl.h"
#include "frame/colordepth.h"
#include "geometry/geometrytest.h"
#include "geometry/gltest.h"
#include "testsupport/screencapture.h"

#include <cmath>
#include <cstdlib>
#include <filesystem>

namespace {

using namespace editorscreen;

struct Segment {
    float x0, y0, x1, y1;
    bool yellow;
    float Length() const { return std::hypot(x1 - x0, y1 - y0); }
};

class SchematicScreen : public EditorWindowTest {
protected:
    void SetUp() override {
        EditorWindowTest::SetUp();
        CoEditorSetCamera(e, CO_EDITOR_SCHEMATIC);
        CoSchematicSetArrowsDown(1);
        static GLuint font = 0;
        short height = 0;
        if (!font) {
            ASSERT_EQ(kqInitFont("fixed", &font, &height), 1);
        }
        CoSchematicSetFontHandle(font);
    }
    void TearDown() override {
        CoSchematicSetArrowsDown(1);
        EditorWindowTest::TearDown();
    }
    // The line segments the schematic sends to the rasteriser, in window pixels.
    std::vector<Segment> Lines() {
        std::vector<Segment> out;
        for (const auto& p : geometrytest::Feedback([&] { CoSchematicDraw(db, 0, 0, 0); }))
            if (p.token == GL_LINE_TOKEN || p.token == GL_LINE_RESET_TOKEN)
                out.push_back(
                    {p.v[0].x, p.v[0].y, p.v[1].x, p.v[1].y,
                     p.v[0].rgba[0] > 0.9f && p.v[0].rgba[1] > 0.9f && p.v[0].rgba[2] < 0.1f});
        return out;
    }
    // Segments from a to b (either way round), within a pixel.
    static int Between(const std::vector<Segment>& lines, Point a, Point b,
                       bool* yellow = nullptr) {
        int n = 0;
        auto near = [](float x, float y, Point p) {
            return std::fabs(x - float(p[0])) <= 1 && std::fabs(y - float(p[1])) <= 1;
        };
        for (const Segment& s : lines)
            if ((near(s.x0, s.y0, a) && near(s.x1, s.y1, b)) ||
                (near(s.x0, s.y0, b) && near(s.x1, s.y1, a))) {
                ++n;
                if (yellow) *yellow = s.yellow;
            }
        return n;
    }
    // The arrowhead's two strokes meeting at tip: where their other ends lie, summed.
    static bool Arrow(const std::vector<Segment>& lines, Point tip, float* backX) {
        int n = 0;
        float sum = 0;
        for (const Segment& s : lines) {
            if (s.Length() > 10) continue;
            if (std::fabs(s.x1 - float(tip[0])) <= 1 && std::fabs(s.y1 - float(tip[1])) <= 1)
                sum += s.x0 - float(tip[0]), ++n;
            else if (std::fabs(s.x0 - float(tip[0])) <= 1 && std::fabs(s.y0 - float(tip[1])) <= 1)
                sum += s.x1 - float(tip[0]), ++n;
        }
        *backX = sum;
        return n == 2;
    }
};

TEST_F(SchematicScreen, LinksAreDrawnFrom72UnitsWithTheArrowAtTheMiddle) {
    CoNode* a = Node("a", -200, 0);
    CoNode* near = Node("near", -140, 0);
    CoNode* b = Node("b", -100, 0);
    ASSERT_TRUE(CoNodeAddChild(a, near));
    ASSERT_TRUE(CoNodeAddChild(a, b));
    const Point pa = Schematic(-200, 0), pnear = Schematic(-140, 0), pb = Schematic(-100, 0);
    const Point middle = Schematic(-150, 0);
    auto lines = Lines();
    EXPECT_EQ(Between(lines, pa, pnear), 0);
    EXPECT_EQ(Between(lines, pa, pb), 1);
    float back = 0;
    ASSERT_TRUE(Arrow(lines, middle, &back));
    EXPECT_LT(back, -10); // the strokes go back toward the parent: it points at the child

    CoSchematicSetArrowsDown(0);
    lines = Lines();
    ASSERT_TRUE(Arrow(lines, middle, &back));
    EXPECT_GT(back, 10); // now toward the parent
}

TEST_F(SchematicScreen, SelectedPathsTurnYellowFromTheirFirstHighlightedPosition) {
    CoNode* a = Node("a", -300, 0);
    CoNode* b = Node("b", 0, 0);
    CoNode* c = Node("c", 300, 0);
    ASSERT_TRUE(CoNodeAddChild(a, b));
    ASSERT_TRUE(CoNodeAddChild(b, c));
    CoSelectionAddNodePaths(c, 0);
    CoSelectionPath* path = CoSelectionGetCurrentPath(db);
    ASSERT_EQ(CoSelectionGetPathSize(path), 3);
    const Point pa = Schematic(-300, 0), pb = Schematic(0, 0), pc = Schematic(300, 0);
    struct Case {
        int first;
        int ab, bc; // segments between the nodes: 1 black, 2 black and yellow
    } cases[] = {{0, 2, 2}, {1, 1, 2}, {2, 1, 1}, {-1, 1, 1}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.first);
        path->firstHighlighted = k.first;
        const auto lines = Lines();
        bool yellow = false;
        EXPECT_EQ(Between(lines, pa, pb, &yellow), k.ab);
        EXPECT_EQ(yellow, k.ab == 2);
        EXPECT_EQ(Between(lines, pb, pc, &yellow), k.bc);
        EXPECT_EQ(yellow, k.bc == 2);
    }
}

TEST_F(SchematicScreen, LinksIntoACollapsedBranchAreDottedToTheCollapsedNode) {
    CoNode* a = Node("a", -300, 0);
    CoNode* b = Node("b", 0, 0);
    CoNode* c = Node("c", 0, -300);
    CoNode* x = Node("x", 300, 0);
    ASSERT_TRUE(CoNodeAddChild(a, b));
    ASSERT_TRUE(CoNodeAddChild(b, c));
    ASSERT_TRUE(CoNodeAddChild(x, c));
    CoNodeFlag(b, CO_COLLAPSED);
    const Point pa = Schematic(-300, 0), pb = Schematic(0, 0), px = Schematic(300, 0);
    const auto lines = Lines();
    EXPECT_EQ(Between(lines, px, pb), 1);
    EXPECT_EQ(Between(lines, pb, Schematic(0, -300)), 0);
    EXPECT_EQ(Between(lines, px, Schematic(0, -300)), 0);
    // Dark pixels along the two links on a grey ground, clear of the discs and the arrowheads:
    // all of a-b, one in four of x-b.
    glDrawBuffer(GL_BACK);
    glReadBuffer(GL_BACK);
    glClearColor(0.5f, 0.5f, 0.5f, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    CoSchematicDraw(db, 0, 0, 0);
    // Columns with a dark pixel in the rows about y (the line may fall on either side).
    auto dark = [](int x0, int x1, int y) {
        const int w = x1 - x0;
        std::vector<unsigned char> rows(size_t(w) * 3 * 4);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(x0, y - 1, w, 3, GL_RGBA, GL_UNSIGNED_BYTE, rows.data());
        int n = 0;
        for (int x = 0; x < w; ++x) {
            bool any = false;
            for (int r = 0; r < 3; ++r)
                any = any || rows[(size_t(r) * size_t(w) + size_t(x)) * 4] < 60;
            n += any;
        }
        return n;
    };
    EXPECT_EQ(dark(pa[0] + 40, pa[0] + 130, pa[1]), 90);
    const int dotted = dark(pb[0] + 40, pb[0] + 130, pb[1]);
    EXPECT_GE(dotted, 20);
    EXPECT_LE(dotted, 25);
}

TEST_F(SchematicScreen, PickPrefersTheCurrentThenSelectedNodes) {
    CoNode* a = Node("a", 0, 0);
    CoNode* b = Node("b", 0, 0);
    CoNode* c = Node("c", 0, 0);
    CoNode* far = Node("far", 400, 0);
    const Point here = Schematic(0, 0);
    PointerX = short(here[0]);
    PointerY = short(here[1]);
    EXPECT_EQ(CoSchematicPick(db, 0, 0, 0), a); // nothing selected: the first in the list
    CoSelectionAddNodePaths(c, 0);
    EXPECT_EQ(CoSchematicPick(db, 0, 0, 0), c); // the current node wins
    CoSelectionAddNodePaths(b, 1);
    CoSelectionAddNodePaths(far, 1);
    ASSERT_EQ(CoSelectionGetNum(db), 3);
    ASSERT_EQ(CoSelectionGetCurrentNode(db), far);
    EXPECT_EQ(CoSchematicPick(db, 0, 0, 0), b); // selected before unselected, in list order
    // With makePath and keep a selected node becomes current and the selection stays.
    EXPECT_EQ(CoSchematicPick(db, 1, 1, 0), b);
    EXPECT_EQ(CoSelectionGetCurrentNode(db), b);
    EXPECT_EQ(CoSelectionGetNum(db), 3);
    // Empty space without keep clears the selection.
    const Point empty = Schematic(-400, 300);
    PointerX = short(empty[0]);
    PointerY = short(empty[1]);
    EXPECT_EQ(CoSchematicPick(db, 1, 0, 0), nullptr);
    EXPECT_EQ(CoSelectionGetNum(db), 0);
    // The traversal picks in the schematic for a schematic database.
    PointerX = short(here[0]);
    PointerY = short(here[1]);
    EXPECT_EQ(CoDrawPickAll(db, 0, 0, 0, 1), a);
}

Point boxAt{-1, -1};
TEST_F(SchematicScreen, OwnersDrawTheirBoxesAndTheDiscIsStillPicked) {
    CoNode* n = Node("box", 100, -50);
    CoNodeSetDrawSchematicCallback(n, [](CoNode*, int x, int y) { boxAt = {x, y}; });
    const auto prims = geometrytest::Feedback([&] { CoSchematicDraw(db, 0, 0, 0); });
    EXPECT_EQ(boxAt, Schematic(100, -50));
    int polygons = 0;
    for (const auto& p : prims)
        polygons += p.token == GL_POLYGON_TOKEN;
    EXPECT_EQ(polygons, 0); // no disc
    PointerX = short(boxAt[0]);
    PointerY = short(boxAt[1]);
    EXPECT_EQ(CoSchematicPick(db, 0, 0, 0), n);
}

// A scene of every kind of icon: the grid, an axis, a light and a cube with a chequered texture.
class EditorGolden : public SchematicScreen {
protected:
    std::vector<uint8_t> image = std::vector<uint8_t>(size_t(720) * 576 * 4);
    void SetUp() override {
        SchematicScreen::SetUp();
        for (int y = 0; y < 576; ++y)
            for (int x = 0; x < 720; ++x) {
                uint8_t* p = &image[(size_t(y) * 720 + size_t(x)) * 4];
                const bool odd = ((x / 30) + (y / 24)) % 2;
                p[0] = odd ? 230 : 40, p[1] = odd ? 120 : 60, p[2] = odd ? 30 : 200, p[3] = 255;
            }
        CoTextureInitialize(720, 576, 0);
        CoSurfaceInitialize(720, 576, 0, nullptr, nullptr);
        CoNode* axis = CoAxisAllocate(db, "Axis");
        CoNodeSetPosition(axis, -400, 0, 0, 0, 0);
        CoNode* light = CoLightAllocate(db, "Light");
        CoNodeSetPosition(light, 300, 300, 200, 0, 0);
        CoNode* cube = CoPHListAllocate(db, "Cube");
        PHedronRecord* p = geometrytest::Cube(1);
        const float m[16] = {300, 0, 0, 0, 0, 300, 0, 0, 0, 0, 300, 0, -150, 0, -150, 1};
        gePHedronTransform(p, m);
        CoPHListAddOnePolyhedron(cube, p);
        CoNode* texture = CoTextureAllocate(db, "Texture");
        ASSERT_TRUE(CoNodeAddChild(cube, texture));
        int layer[1] = {0};
        CoNodeSetLayers(texture, 0, 1, layer);
        void* images[1] = {image.data()};
        int depth = 8, format = CLR_FMT_RGBA;
        CoNodeSetImages(texture, 0, 1, images, &depth, &format, nullptr);
        ASSERT_TRUE(CoNodeAddChild(axis, light));
        const struct {
            CoNode* node;
            int16_t x, y;
        } places[] = {
            {axis, -200, 150}, {light, -200, -100}, {cube, 200, 150}, {texture, 200, -100}};
        for (const auto& p : places)
            p.node->schematicX = p.x, p.node->schematicY = p.y;
        CoEditorCameraReset(e, 1500, 40, 1, 10000);
        CoEditorCameraSetAttribute(e, 1, 700, 0);
        CoEditorCameraSetAttribute(e, 0, 500, 0);
        CoEditorSetEditMode(e, CO_EDIT_SELECT);
        CoSelectionAddNodePaths(cube, 0);
    }
    void TearDown() override {
        CoTextureUnInitialize();
        SchematicScreen::TearDown();
    }
    void ExpectView(int camera, const char* name) {
        CoEditorSetCamera(e, camera);
        CoEditorCallExposeCallback(e, 0, 1);
        glFinish();
        XSync(XGraphicsGetDisplay(), False);
        const auto shot = std::filesystem::temp_directory_path() /
                          ("zinth-" + std::to_string(getpid()) + "-" + name + ".png");
        ASSERT_TRUE(testsupport::CaptureWindow(std::getenv("DISPLAY"), shot));
        EXPECT_TRUE(testsupport::MatchesGolden(shot, testsupport::SourceDir() / "scene/testdata" /
                                                         (std::string(name) + ".png")));
        std::filesystem::remove(shot);
    }
};

TEST_F(EditorGolden, CameraTopAndSchematicViewsOfOneScene) {
    ExpectView(0, "editor_camera");
    ExpectView(1, "editor_top");
    ExpectView(CO_EDITOR_SCHEMATIC, "editor_schematic");
}

} // namespace
