// The scene walks on a screen: the default light of a scene without lights and the GL state
// left after a lit draw, the order of the drawing passes (shadows first, or after their
// children with shadow mix), and world matrices against GL's own matrix stack.
#include "coDraw.h"
#include "coLight.h"
#include "coNode.h"
#include "coNodeTestSupport.h"

#include "chanedit/camera.h"
#include "channel/vmath.h"
#include "geometry/gltest.h"

#include <GL/gl.h>

#include <string>

namespace {

// Both globals are written from inside the draw callback and read after the walk returns. They
// outlive a test, so SetUp resets them.
std::string drawOrder;
struct LightState {
    bool light0, lit;
    float diffuse[4];
    float cutoff, exponent;
} seen;

// Stands in for a node's own drawing: it logs the name and samples GL while the walk is still
// running, since the tests expect lights and CO_LIT to be off again afterwards. With several
// nodes, seen keeps only the last one's state.
int RecordDraw(ChCameraRecord*, CoNode* node, float*, int) {
    drawOrder += node->name;
    seen.light0 = glIsEnabled(GL_LIGHT0);
    seen.lit = node->flags & CO_LIT;
    glGetLightfv(GL_LIGHT0, GL_DIFFUSE, seen.diffuse);
    glGetLightfv(GL_LIGHT0, GL_SPOT_CUTOFF, &seen.cutoff);
    glGetLightfv(GL_LIGHT0, GL_SPOT_EXPONENT, &seen.exponent);
    return 1;
}

struct DrawScreen : cotest::SceneTest {
    // As a member it is built before SetUp and destroyed after TearDown, so the scene and camera
    // come and go while it exists.
    geometrytest::GLContext gl{128, 128};
    ChCameraRecord* camera = nullptr;
    void SetUp() override {
        if (!gl.ok())
            GTEST_SKIP() << "no GL context on the test display";
        cotest::SceneTest::SetUp();
        camera = ChCameraAllocate();
        camera->vpLeft = camera->vpBottom = 0;
        camera->vpRight = camera->vpTop = 127;
        CoDatabaseSetCamera(db, camera);
        drawOrder.clear();
        seen = {};
        // The mix is set without naming a database, so a value left by an earlier test would
        // change the order here.
        CoDrawSetShadowMix(0);
    }
    void TearDown() override {
        // GoogleTest calls TearDown even when SetUp skipped, and then there is neither scene nor
        // camera to release.
        if (!gl.ok())
            return;
        // The database was handed the camera, so it is torn down before the camera is disposed.
        cotest::SceneTest::TearDown();
        ChCameraDispose(&camera);
    }
    CoNode* Node(const char* name, uint32_t flags) {
        CoNode* n = cotest::MakeNode(db, name);
        n->methods->draw = RecordDraw;
        CoNodeFlag(n, flags);
        return n;
    }
};

TEST_F(DrawScreen, SceneWithoutLightsGetsTheDefaultLightAndLeavesLightingOff) {
    CoNode* a = Node("A", 0);
    // Switched on beforehand so that the checks after the draw show the walk turning them off, not
    // GL's initial state.
    glEnable(GL_LIGHTING);
    glEnable(GL_COLOR_MATERIAL);
    glEnable(GL_LIGHT5);
    CoDrawAll(db, 0, 1, 0, 0, 0);
    EXPECT_EQ(drawOrder, "A");
    EXPECT_TRUE(seen.light0);
    EXPECT_TRUE(seen.lit);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(seen.diffuse[i], 1);
    // In GL a cutoff of 180 means no cone: the light shines in all directions.
    EXPECT_EQ(seen.cutoff, 180);
    EXPECT_EQ(seen.exponent, 0);
    for (int i = 0; i < 8; ++i)
        EXPECT_FALSE(glIsEnabled(GLenum(GL_LIGHT0 + i))) << i;
    EXPECT_FALSE(glIsEnabled(GL_LIGHTING));
    EXPECT_FALSE(glIsEnabled(GL_COLOR_MATERIAL));
    EXPECT_FALSE(CoNodeCompareFlag(a, CO_LIT));
    EXPECT_FALSE(CoNodeCompareFlag(root, CO_LIT));
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

// S is the parent of X, and H of K. H is hidden and never logged, yet its child K still draws.
TEST_F(DrawScreen, PassesDrawShadowsFirstOrAfterTheirChildren) {
    CoNode* s = Node("S", CO_SHADOW_PASS | CO_SOLID);
    CoNode* g = Node("G", CO_SOLID);
    CoNode* x = Node("X", 0);
    CoNode* h = Node("H", CO_HIDDEN);
    CoNode* k = Node("K", 0);
    CoNodeAddChild(s, x);
    CoNodeAddChild(h, k);
    (void)g;
    const struct {
        int mix, pass;
        const char* order;
    } cases[] = {
        {0, 0, "SXGK"}, {0, 1, "SG"}, {0, 2, "XK"}, {0, 3, "S"},
        {1, 0, "XSGK"}, {1, 1, "SG"}, {1, 2, "XK"}, {1, 3, ""},
    };
    // Pass 0 draws everything, 1 the CO_SOLID nodes, 2 the rest, 3 the shadow nodes. Mix 1 moves S
    // behind its child X in pass 0 (SXGK becomes XSGK) and leaves pass 3 empty.
    for (const auto& c : cases) {
        CoDrawSetShadowMix(c.mix);
        drawOrder.clear();
        CoDrawConditional(db, 0, 0, 0, c.pass);
        EXPECT_EQ(drawOrder, c.order) << "mix " << c.mix << " pass " << c.pass;
    }
    CoDrawSetShadowMix(0);
    CoDatabaseSetSchematic(db, 1);
    drawOrder.clear();
    CoDrawAll(db, 0, 0, 0, 0, 0);
    EXPECT_EQ(drawOrder, "");
}

TEST_F(DrawScreen, WorldMatrixMatchesTheGLStack) {
    CoNode* a = cotest::MakeNode(db, "A");
    CoNode* b = cotest::MakeNode(db, "B");
    CoNodeAddChild(a, b);
    const float axis[3] = {1, 2, 3};
    MathMatrixRotation(axis, 0.7f, cotest::Data(a)->matrix);
    cotest::Data(a)->matrix[12] = 4;
    MathMatrixRotation(axis, -1.3f, cotest::Data(b)->matrix);
    // Stretching one element means the matrix is no longer a pure rotation; with two different
    // translations as well, a swapped multiplication order or a transpose shows up.
    cotest::Data(b)->matrix[0] *= 2;
    cotest::Data(b)->matrix[13] = -3;
    CoSelectionPath* path = CoSelectionPathToNode(b);
    float world[16], gl[16];
    CoNodeGetWorldMatrix(db, path, world);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    // GL multiplies on the right, so parent first and child second gives a times b.
    glMultMatrixf(cotest::Data(a)->matrix);
    glMultMatrixf(cotest::Data(b)->matrix);
    glGetFloatv(GL_MODELVIEW_MATRIX, gl);
    glPopMatrix();
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(world[i], gl[i], 1e-5) << i;
    CoSelectionDisposePath(&path);
}

// Colour and intensity are percentages that multiply: green 50 at intensity 50 gives 0.25. Falloff
// 50 becomes exponent 64, half of GL's maximum 128. GL accepts a cutoff of 0 to 90 or exactly 180,
// so spread 91 becomes 180 and its falloff is dropped.
TEST_F(DrawScreen, LightBindingTable) {
    CoLightData* l = CoLightGet(CoLightAllocate(db, "L"));
    const struct {
        float spread, falloff, r, g, b, intensity;
        float cutoff, exponent, diffuse[4];
    } cases[] = {
        {180, 0, 100, 100, 100, 100, 180, 0, {1, 1, 1, 1}},
        {45, 50, 100, 100, 100, 100, 45, 64, {1, 1, 1, 1}},
        {91, 50, 100, 100, 100, 100, 180, 0, {1, 1, 1, 1}},
        {180, 0, 100, 50, 0, 50, 180, 0, {0.5f, 0.25f, 0, 1}},
    };
    for (const auto& c : cases) {
        // The position in v is the attribute number; the six leading zeros only pad and are never
        // set.
        const float v[12] = {0, 0, 0, 0, 0, 0, c.intensity, c.r, c.g, c.b, c.spread, c.falloff};
        for (int i = 6; i < 12; ++i)
            CoLightSetAttribute(l, i, v[i], 0, 0);
        // Light numbers count from 1, so 2 lands on GL_LIGHT1.
        CoLightBind(l, 2);
        EXPECT_TRUE(glIsEnabled(GL_LIGHT1));
        float diffuse[4], cutoff, exponent;
        glGetLightfv(GL_LIGHT1, GL_DIFFUSE, diffuse);
        glGetLightfv(GL_LIGHT1, GL_SPOT_CUTOFF, &cutoff);
        glGetLightfv(GL_LIGHT1, GL_SPOT_EXPONENT, &exponent);
        EXPECT_NEAR(cutoff, c.cutoff, 1e-4) << c.spread;
        EXPECT_NEAR(exponent, c.exponent, 1e-4) << c.spread;
        for (int i = 0; i < 4; ++i)
            EXPECT_NEAR(diffuse[i], c.diffuse[i], 1e-5) << c.spread << " " << i;
        glDisable(GL_LIGHT1);
    }
    GLint lights = 0;
    glGetIntegerv(GL_MAX_LIGHTS, &lights);
    // The next binds take 8 as the last light and 9 as one too many, which holds only with exactly
    // eight lights.
    ASSERT_EQ(lights, 8);
    CoLightBind(l, 8);
    EXPECT_TRUE(glIsEnabled(GL_LIGHT7));
    glDisable(GL_LIGHT7);
    CoLightBind(l, 9); // past the last GL light: nothing
    for (int i = 0; i < 8; ++i)
        EXPECT_FALSE(glIsEnabled(GLenum(GL_LIGHT0 + i))) << i;
    CoLightSetActive(l, 0, 0, 0);
    CoLightBind(l, 1);
    EXPECT_FALSE(glIsEnabled(GL_LIGHT0));
    // Also covers the bind of 9: touching a ninth light would have raised GL_INVALID_ENUM.
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(DrawScreen, ActiveLightReplacesTheDefault) {
    Node("A", 0);
    CoLightData* l = CoLightGet(CoLightAllocate(db, "L"));
    CoLightSetAttribute(l, 7, 50, 0, 0); // diffuse red 0.5 tells it from the default
    CoDrawAll(db, 0, 1, 0, 0, 0);
    // The scene's light uses the same GL_LIGHT0 as the default, so only the colour distinguishes
    // them.
    EXPECT_TRUE(seen.light0);
    EXPECT_NEAR(seen.diffuse[0], 0.5f, 1e-5);
    EXPECT_FALSE(glIsEnabled(GL_LIGHT0));
}

} // namespace
