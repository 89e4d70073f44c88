// Face lists in a GL context: the compiled material read back after calling its list, the lit
// and unlit colours, and the outline drawn in mode 1.
#include "coFaceList.h"

#include "coNodeTestSupport.h"

#include "channel/curve.h"
#include "geometry/face.h"
#include "geometry/gltest.h"

#include <GL/gl.h>

#include <vector>

namespace {

// Checks what face lists leave in GL by reading back state and pixels. One test compiles the
// material, calls its display list and compares the material GL then holds with the channel
// values. The other draws a square through CoNodeDraw, first filled and then as an outline, and
// looks at the current colour and the middle pixel. The scene base is set up before the context is
// tested, and without a context the test bodies are skipped.
struct FaceListScreen : cotest::SceneTest {
    geometrytest::GLContext gl{64, 64};
    void SetUp() override {
        cotest::SceneTest::SetUp();
        if (!gl.ok()) GTEST_SKIP() << "no GL context on the test display";
    }
};

TEST_F(FaceListScreen, CompiledMaterialFollowsTheChannels) {
    CoFaceListData* d = CoFaceListGet(CoFaceListAllocate(db, "Faces"));
    struct Case {
        float shininess, transparency, glShininess, specular, alpha;
    } cases[] = {
        {50, 25, 64, 0.8f, 0.75f},
        {0, 0, 0, 0, 1}, // no shininess: no specular highlight at all
    };
    CoFaceListSetAttribute(d, CO_ATTR_SPECULAR, 80, 0, 0);
    // The offset of 1 selects green, which is read back as ambient[1] = 0.4.
    CoFaceListSetAttribute(d, CO_ATTR_AMBIENT + 1, 40, 0, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shininess);
        CoFaceListSetAttribute(d, CO_ATTR_SHININESS, c.shininess, 0, 0);
        CoFaceListSetAttribute(d, CO_ATTR_TRANSPARENCY, c.transparency, 0, 0);
        CoFaceListDefineMaterial(d);
        ASSERT_NE(d->materialLists[1], 0u);
        const float zero[4] = {0.5f, 0.5f, 0.5f, 0.5f};
        // Specular starts at 0.5, which neither case expects, so a list that failed to set it
        // could not pass.
        glMaterialfv(GL_FRONT, GL_SPECULAR, zero);
        glCallList(d->materialLists[1]);
        float shininess = -1, specular[4], diffuse[4], ambient[4];
        glGetMaterialfv(GL_FRONT, GL_SHININESS, &shininess);
        glGetMaterialfv(GL_FRONT, GL_SPECULAR, specular);
        glGetMaterialfv(GL_FRONT, GL_DIFFUSE, diffuse);
        glGetMaterialfv(GL_FRONT, GL_AMBIENT, ambient);
        EXPECT_NEAR(shininess, c.glShininess, 1e-4);
        EXPECT_NEAR(specular[0], c.specular, 1e-6);
        // The specular alpha follows the highlight: 1 when there is one, 0 when shininess is 0.
        EXPECT_NEAR(specular[3], c.specular ? 1 : 0, 1e-6);
        EXPECT_NEAR(diffuse[3], c.alpha, 1e-6);
        EXPECT_NEAR(ambient[1], 0.4f, 1e-6);
        // Defining the material fills entry 1 alone; the other entries must stay 0, GL's value for
        // no list.
        for (int i = 0; i < 9; ++i) {
            if (i != 1) {
                EXPECT_EQ(d->materialLists[i], 0u);
            }
        }
    }
}

TEST_F(FaceListScreen, UnlitDrawUsesTheDiffuseColourAndModeOneOutlinesInBlack) {
    CoNode* n = CoFaceListAllocate(db, "Faces");
    CoFaceListData* d = CoFaceListGet(n);
    // With identity matrices the corners at -0.5 and 0.5 fall on pixels 16 and 48 of the 64, so
    // pixel 32 is well inside the square.
    CrvRecord* c = CrvBeginClosed(LINEAR, 2);
    const float points[4][2] = {{-0.5f, -0.5f}, {0.5f, -0.5f}, {0.5f, 0.5f}, {-0.5f, 0.5f}};
    for (const auto& p : points)
        CrvAddLinPt(c, p);
    CrvEnd(c);
    FaceRecord* f = geFaceBeginNew();
    geFaceAddCurve(f, c, 0, 0);
    geFaceEndNew(f);
    CoFaceListAddOneFace(n, f);
    // Diffuse starts at 100 in each component, so removing green leaves magenta.
    CoFaceListSetAttribute(d, CO_ATTR_DIFFUSE + 1, 0, 0, 0);
    CoFaceListSetAttribute(d, CO_ATTR_TRANSPARENCY, 25, 0, 0);

    glViewport(0, 0, 64, 64);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    EXPECT_EQ(CoNodeDraw(nullptr, n, nullptr, 0), 1);
    float colour[4];
    glGetFloatv(GL_CURRENT_COLOR, colour);
    EXPECT_FLOAT_EQ(colour[0], 1);
    EXPECT_FLOAT_EQ(colour[1], 0);
    EXPECT_FLOAT_EQ(colour[3], 0.75f);
    std::vector<unsigned char> px(4);
    glReadPixels(32, 32, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
    // 0.75 * 255 is 191.25; the tolerance covers rounding in the frame buffer.
    EXPECT_NEAR(px[0], 191, 2); // magenta blended at 0.75 over black
    EXPECT_EQ(px[1], 0);

    // Mode 1: the outline only, in opaque black; the middle stays as cleared.
    glClearColor(1, 1, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    // The background is now white, so a face filled by mistake would darken the middle pixel. The
    // node is neither current nor selected, which makes the outline black.
    CoNodeDraw(nullptr, n, nullptr, 1);
    glGetFloatv(GL_CURRENT_COLOR, colour);
    EXPECT_FLOAT_EQ(colour[0], 0);
    EXPECT_FLOAT_EQ(colour[3], 1);
    glReadPixels(32, 32, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
    EXPECT_EQ(px[0], 255);
    EXPECT_EQ(px[1], 255);
}

} // namespace
