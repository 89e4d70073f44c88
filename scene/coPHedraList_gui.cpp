// Polyhedra lists in a GL context: a shadow drawn in the shadow's colour without lighting, none
// at zero opacity, and the white bounding box of a selected list (none with icons off).
#include "coPHedraList.h"

#include "coNodeTestSupport.h"
#include "coShadow.h"

#include "geometry/geometrytest.h"
#include "geometry/gltest.h"

#include <GL/gl.h>

#include <array>

namespace {

struct PHListScreen : cotest::SceneTest {
    geometrytest::GLContext gl{64, 64};
    CoNode* node = nullptr;
    void SetUp() override {
        cotest::SceneTest::SetUp();
        if (!gl.ok()) GTEST_SKIP() << "no GL context on the test display";
        node = CoPHListAllocate(db, "Cube");
        // A cube from -0.5 to 0.5 filling the middle of an orthographic view of -1..1.
        PHedronRecord* cube = geometrytest::Cube(1);
        const float centre[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, -0.5f, -0.5f, -0.5f, 1};
        gePHedronTransform(cube, centre);
        CoPHListAddOnePolyhedron(node, cube);
        glViewport(0, 0, 64, 64);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
    }
    static std::array<int, 4> Pixel(int x, int y) {
        unsigned char p[4];
        glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
        return {p[0], p[1], p[2], p[3]};
    }
    static void Clear() {
        glClearColor(0, 0, 1, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }
};

TEST_F(PHListScreen, ShadowsTakeTheShadowColourWithoutLighting) {
    CoNodeFlag(node, CO_LIT); // the scene's lights are bound, but a shadow ignores them
    glEnable(GL_LIGHT0);
    CoShadowParams shadow{};
    shadow.red = 1, shadow.green = 0.5f, shadow.blue = 0, shadow.opacity = 1;
    shadow.outline[3] = 255; // opaque black: no box
    shadow.layer = -1;
    Clear();
    EXPECT_EQ(CoNodeDrawShadow(nullptr, node, nullptr, 0, &shadow), 1);
    EXPECT_EQ(Pixel(32, 32), (std::array<int, 4>{255, 128, 0, 255}));
    EXPECT_EQ(Pixel(2, 2), (std::array<int, 4>{0, 0, 255, 255})); // and no box around it
    EXPECT_FALSE(glIsEnabled(GL_LIGHTING));

    shadow.opacity = 0;
    Clear();
    CoNodeRenderShadow(nullptr, node, nullptr, 0, 0, &shadow);
    EXPECT_EQ(Pixel(32, 32), (std::array<int, 4>{0, 0, 255, 255}));
    glDisable(GL_LIGHT0);
}

TEST_F(PHListScreen, SelectedListShowsItsWhiteBoundingBox) {
    CoPHListSetAttribute(CoPHListGet(node), CO_ATTR_TRANSPARENCY, 100, 0, 0); // box only
    CoNodeFlag(node, CO_SELECTED);
    Clear();
    CoNodeDraw(nullptr, node, nullptr, 0);
    // The box's left edge runs at x = -0.5, pixel column 16; the middle stays clear.
    int white = 0;
    for (int x = 14; x <= 18; ++x)
        if (Pixel(x, 32)[0] > 128 && Pixel(x, 32)[1] > 128) ++white;
    EXPECT_GT(white, 0);
    EXPECT_EQ(Pixel(32, 32), (std::array<int, 4>{0, 0, 255, 255}));

    CoNodeFlag(node, CO_ICONS_OFF);
    Clear();
    CoNodeDraw(nullptr, node, nullptr, 0);
    for (int x = 14; x <= 18; ++x)
        EXPECT_EQ(Pixel(x, 32), (std::array<int, 4>{0, 0, 255, 255})) << x;
}

} // namespace
