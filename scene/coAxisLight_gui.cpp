// Axes and lights as the operator meets them in a 3D view: the X pointer warped onto an axis
// picks that axis (a selected one before an unselected one at the same spot), and a picture of
// two axes, one current and one selected, and a spot light with its motion path.
//
// The golden picture testdata/axes_light.ppm is the drawing this test made with
// ZINTH_WRITE_GOLDEN=1 (and checked by eye). A drawing matches when at most 0.5 % of its pixels
// differ by more than 8 in a channel (another Mesa may smooth a line's edge a little
// differently).
#include "coAxis.h"
#include "coDraw.h"
#include "coLight.h"
#include "coNode.h"
#include "coNodeTestSupport.h"

#include "chanedit/camera.h"
#include "channel/path.h"
#include "display/pointer.h"
#include "geometry/gltest.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr int kW = 200, kH = 200;

struct AxisScreen : cotest::SceneTest {
    geometrytest::GLContext gl{kW, kH};
    ChCameraRecord* camera = nullptr;
    void SetUp() override {
        if (!gl.ok())
            GTEST_SKIP() << "no GL context on the test display";
        cotest::SceneTest::SetUp();
        camera = ChCameraAllocate();
        ChCameraSetViewport(camera, 0, kW - 1, 0, kH - 1);
        ChCameraSetOrtho(camera, 0, -150, 150, -150, 150, -1000, 1000);
        CoDatabaseSetCamera(db, camera);
    }
    void TearDown() override {
        if (!gl.ok())
            return;
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
        cotest::SceneTest::TearDown();
        ChCameraDispose(&camera);
    }
    CoNode* Axis(const char* name, float x, float y, float z) {
        CoNode* n = CoAxisAllocate(db, name);
        CoAxisData* a = CoAxisGet(n);
        CoAxisSetPosition(a, x, y, z);
        CoAxisSetRotation(a, 20, 30, 0); // all three lines show in the front view
        return n;
    }
    // The window pixel of a world point in the camera's view.
    std::array<int, 2> Project(const float p[3]) {
        glPushAttrib(GL_VIEWPORT_BIT | GL_TRANSFORM_BIT);
        ChCameraViewport(camera);
        glMatrixMode(GL_MODELVIEW);
        glPushMatrix();
        ChCameraSetup(camera);
        GLdouble mv[16], pr[16], x, y, z;
        GLint vp[4];
        glGetDoublev(GL_MODELVIEW_MATRIX, mv);
        glGetDoublev(GL_PROJECTION_MATRIX, pr);
        glGetIntegerv(GL_VIEWPORT, vp);
        gluProject(p[0], p[1], p[2], mv, pr, vp, &x, &y, &z);
        glPopMatrix();
        glPopAttrib();
        return {int(x + 0.5), int(y + 0.5)};
    }
    // Warps the X pointer onto a window pixel (GL orientation) and, once the server reports it
    // there, hands it to the pointer sample as a pointer read does.
    void WarpTo(std::array<int, 2> at) {
        Display* d = gl.display();
        const int wx = at[0], wy = kH - 1 - at[1];
        XWarpPointer(d, 0, gl.window(), 0, 0, 0, 0, wx, wy);
        XSync(d, False);
        Window rootWindow, child;
        int rx, ry, x = -1, y = -1;
        unsigned mask;
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (std::chrono::steady_clock::now() < until) {
            XQueryPointer(d, gl.window(), &rootWindow, &child, &rx, &ry, &x, &y, &mask);
            if (x == wx && y == wy) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        ASSERT_EQ(x, wx);
        ASSERT_EQ(y, wy);
        PointerX = short(x);
        PointerY = short(kH - 1 - y);
    }
    std::array<int, 2> At(CoNode* axis) {
        float p[3];
        CoNodeGetPosition(axis, &p[0], &p[1], &p[2]);
        return Project(p);
    }
};

TEST_F(AxisScreen, PointerOnAnAxisPicksIt) {
    CoNode* a = Axis("A", -60, -40, 0);
    CoNode* b = Axis("B", 70, 50, 0);
    for (CoNode* n : {a, b, a}) {
        WarpTo(At(n));
        EXPECT_EQ(CoDrawPickAll(db, 0, 0, 0, 0), n) << n->name;
        CoPickPart part{};
        EXPECT_TRUE(CoNodeGetLastPickedPart(n, &part));
        EXPECT_EQ(part.word[0], 0) << "the icon";
    }
    WarpTo({5, kH - 5}); // a corner far from both
    EXPECT_EQ(CoDrawPickAll(db, 0, 0, 0, 0), nullptr);
    // Picking with a path selects the axis under the pointer.
    WarpTo(At(b));
    EXPECT_EQ(CoDrawPickAll(db, 1, 0, 0, 0), b);
    EXPECT_TRUE(CoNodeCompareFlag(b, CO_SELECTED));
    EXPECT_FALSE(CoNodeCompareFlag(a, CO_SELECTED));
}

TEST_F(AxisScreen, SelectedAxisWinsOverAnUnselectedOneAtTheSameSpot) {
    CoNode* a = Axis("A", 10, 20, 0);
    CoNode* b = Axis("B", 10, 20, 0);
    WarpTo(At(a));
    EXPECT_EQ(CoDrawPickAll(db, 0, 0, 0, 0), a) << "first in order when neither is selected";
    for (CoNode* chosen : {b, a}) {
        CoSelectionAddNodePaths(chosen, 0);
        ASSERT_TRUE(CoNodeCompareFlag(chosen, CO_SELECTED));
        EXPECT_EQ(CoDrawPickAll(db, 0, 0, 0, 0), chosen) << chosen->name;
    }
}

// With parts asked for, a node following its motion path is picked by a key of the path (kind 1,
// the key handle and the key's index) or by its curve (kind 2) before its symbol; without them
// only the symbol counts. A light is picked by its symbol while it is on, and not at all off.
TEST_F(AxisScreen, PathKeysCurvesAndLightsPickUnderThePointer) {
    CoNode* axis = Axis("A", -100, -100, 0);
    CoAxisData* a = CoAxisGet(axis);
    CoNodeSetMotionPathMode(axis, 1);
    const float keys[][3] = {{50, 0, 0}, {100, 60, 0}, {0, 100, 0}};
    for (int i = 0; i < 3; ++i)
        ChPathAddKey(a->path, float(i * 10), keys[i]);
    CoAxisSetPosition(a, -100, -100, 0); // the keys moved it onto the path
    CoPickPart part{};

    WarpTo(Project(keys[1]));
    EXPECT_EQ(CoDrawPickAll(db, 0, 0, 0, 0), nullptr) << "nothing but the path there";
    ASSERT_EQ(CoDrawPickAll(db, 0, 0, 0, 1), axis);
    CoNodeGetLastPickedPart(axis, &part);
    EXPECT_EQ(part.word[0], 1);
    EXPECT_EQ(part.word[1], 1) << "the key handle";
    EXPECT_EQ(part.word[2], 1) << "the second key";

    float onCurve[3];
    ChPathEvaluate(a->path, 15, onCurve);
    WarpTo(Project(onCurve));
    ASSERT_EQ(CoDrawPickAll(db, 0, 0, 0, 1), axis);
    CoNodeGetLastPickedPart(axis, &part);
    EXPECT_EQ(part.word[0], 2);

    WarpTo(At(axis));
    ASSERT_EQ(CoDrawPickAll(db, 0, 0, 0, 1), axis);
    CoNodeGetLastPickedPart(axis, &part);
    EXPECT_EQ(part.word[0], 0) << "the icon, off the path";

    CoNode* light = CoLightAllocate(db, "L");
    CoLightData* l = CoLightGet(light);
    CoNodeSetPosition(light, 80, -80, 0, 0, 0);
    WarpTo(At(light));
    ASSERT_EQ(CoDrawPickAll(db, 0, 0, 0, 1), light);
    CoNodeGetLastPickedPart(light, &part);
    EXPECT_EQ(part.word[0], 0);
    CoLightSetActive(l, 0, 0, 0);
    EXPECT_EQ(CoDrawPickAll(db, 0, 0, 0, 1), nullptr);

    // Drawing leaves smoothing and blending off.
    CoLightSetActive(l, 1, 0, 0);
    CoDrawAll(db, 0, 0, 0, 0, 0);
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    EXPECT_FALSE(glIsEnabled(GL_LINE_SMOOTH));
}

TEST_F(AxisScreen, AxesAndASpotLightWithItsPathMatchTheGolden) {
    CoNode* current = Axis("current", -70, 60, 0);
    CoNode* selected = Axis("selected", 60, 70, 0);
    Axis("plain", -80, -80, 0);
    CoNode* light = CoLightAllocate(db, "spot");
    CoLightData* l = CoLightGet(light);
    const float values[][2] = {{3, 0}, {4, 70}, {5, 0}, {7, 100}, {8, 60}, {9, 0}, {10, 30}};
    for (const auto& v : values)
        CoLightSetAttribute(l, int(v[0]), v[1], 0, 0);
    CoNodeSetMotionPathMode(light, 1);
    const float keys[][3] = {{-40, -100, 0}, {20, -30, 0}, {90, -90, 0}};
    for (int i = 0; i < 3; ++i)
        ChPathAddKey(l->path, float(i * 10), keys[i]);
    CoNodeSetPosition(light, 20, -30, 0, 0, 0);
    CoNodeFlag(light, CO_HANDLES);
    CoSelectionAddNodePaths(selected, 1);
    CoSelectionAddNodePaths(current, 1); // the last one added is the current one
    ASSERT_TRUE(CoNodeCompareFlag(current, CO_CURRENT));
    ASSERT_TRUE(CoNodeCompareFlag(selected, CO_SELECTED));

    glViewport(0, 0, kW, kH);
    glClearColor(0.35f, 0.35f, 0.4f, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    CoDrawAll(db, 0, 0, 0, 0, 0);
    glFinish();
    glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    std::vector<unsigned char> p(size_t(kW) * kH * 3);
    glReadPixels(0, 0, kW, kH, GL_RGB, GL_UNSIGNED_BYTE, p.data());
    std::string picture = "P6\n" + std::to_string(kW) + " " + std::to_string(kH) + "\n255\n";
    for (int y = kH - 1; y >= 0; --y)
        picture.append(reinterpret_cast<const char*>(&p[size_t(y) * kW * 3]), size_t(kW) * 3);
    gl.Swap(); // shown in the test window too

    auto golden = testsupport::SourceDir() / "scene/testdata/axes_light.ppm";
    if (std::getenv("ZINTH_WRITE_GOLDEN")) testsupport::WriteFile(golden, picture);
    std::string expected = testsupport::ReadFile(golden);
    ASSERT_EQ(expected.size(), picture.size());
    size_t header = picture.size() - size_t(kW) * kH * 3, differing = 0;
    for (size_t i = header; i < picture.size(); i += 3)
        for (size_t c = 0; c < 3; ++c)
            if (std::abs(int(uint8_t(picture[i + c])) - int(uint8_t(expected[i + c]))) > 8) {
                ++differing;
                break;
            }
    EXPECT_LE(differing, size_t(kW) * kH / 200) << differing << " pixels differ";
}

} // namespace
