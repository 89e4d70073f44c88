// The camera's interactions and projections, the key-handle projection and the trackball's drag
// rotation: pure arithmetic on records, no GL.
#include "chanedit/camera.h"
#include "chanedit/chdraw.h"
#include "chanedit/trackball.h"
#include "channel/vmath.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace {

// A camera as allocation leaves it, without the GL display list.
ChCameraRecord DefaultCamera() {
    ChCameraRecord c{};
    c.fov = 45;
    c.aspect = 1;
    c.eye[2] = 500;
    c.near = -10000;
    c.far = 10000;
    c.plane[2] = 1;
    MathMatrixIdentity(c.matrix);
    MathMatrixIdentity(c.post);
    return c;
}

TEST(ProjectPoint, RejectsOutsideTheVolumeInZXYOrder) {
    float m[16];
    MathMatrixIdentity(m);
    m[15] = 2; // W = 2 everywhere: NDC is half the coordinates
    struct Case {
        float p[3];
        bool inside;
        float x, y;
    } cases[] = {
        {{1, -1, 0}, true, 0.5f, -0.5f}, {{2, 2, 2}, true, 1, 1}, // on the boundary
        {{0, 0, 2.5f}, false, 0, 0},     {{2.5f, 0, 0}, false, 0, 0}, {{0, -2.5f, 0}, false, 0, 0},
    };
    for (const auto& c : cases) {
        float x = 9, y = 9;
        EXPECT_EQ(ChProjectPoint(c.p, m, &x, &y), c.inside) << c.p[0] << c.p[1] << c.p[2];
        if (c.inside) {
            EXPECT_FLOAT_EQ(x, c.x);
            EXPECT_FLOAT_EQ(y, c.y);
        } else {
            EXPECT_EQ(x, 9); // outputs untouched
        }
    }
    // W = 0 (a point in the eye plane) is refused rather than divided by.
    float zero[16] = {};
    float x, y;
    const float origin[3] = {0, 0, 0};
    EXPECT_FALSE(ChProjectPoint(origin, zero, &x, &y));
}

TEST(CameraRecord, AttributesByIdAndNullCamera) {
    ChCameraRecord c = DefaultCamera();
    for (int id = 0; id <= 20; ++id) {
        ChCameraSetAttribute(&c, id, 100.0f + id);
        EXPECT_EQ(ChCameraGetAttribute(&c, id), 100.0f + id) << id;
    }
    EXPECT_EQ(c.eye[1], 101);
    EXPECT_EQ(c.poi[2], 105);
    EXPECT_EQ(c.roll, 106);
    EXPECT_EQ(c.near, 109);
    EXPECT_EQ(c.winTop, 114);
    EXPECT_EQ(c.plane[3], 118);
    EXPECT_EQ(c.jitter[1], 120);
    ChCameraSetAttribute(&c, 21, 5);
    EXPECT_EQ(ChCameraGetAttribute(&c, 21), 0);
    EXPECT_EQ(ChCameraGetAttribute(nullptr, 0), 0);
    ChCameraSetAttribute(nullptr, 0, 1); // ignored
    int l = 0, r = 0, b = 0, t = 0;
    EXPECT_EQ(ChCameraGetScrMask(nullptr, &l, &r, &b, &t), 0);
}

TEST(CameraRecord, CopyLeavesMatricesAndDisplayList) {
    ChCameraRecord a = DefaultCamera(), b = DefaultCamera();
    ChCameraSetPerspective(&a, 30, 2, 1, 100);
    const float eye[3] = {1, 2, 3}, poi[3] = {4, 5, 6};
    ChCameraSetLookat(&a, eye, poi, 7);
    ChCameraSetScrMask(&a, 1, 1, 2, 3, 4);
    a.displayList = 42;
    a.matrix[0] = 3;
    a.post[0] = 3;
    ChCameraCopy(&a, &b);
    EXPECT_EQ(b.projType, CH_CAMERA_PERSPECTIVE);
    EXPECT_EQ(b.fov, 30);
    EXPECT_EQ(b.eye[2], 3);
    EXPECT_EQ(b.poi[0], 4);
    EXPECT_EQ(b.roll, 7);
    EXPECT_EQ(b.maskTop, 4);
    EXPECT_EQ(b.displayList, 0u);
    EXPECT_EQ(b.matrix[0], 1);
    EXPECT_EQ(b.post[0], 1);
}

TEST(CameraInteraction, OrbitKeepsTheDistance) {
    ChCameraRecord c = DefaultCamera();
    ChCameraSetPerspective(&c, 45, 1, 1, 100);
    ChCameraSetPosition(&c, 0, 0, 10);
    const float p[3] = {0, 0, 0}, q[3] = {-3, 1, 0};
    ChCameraOrbit(&c, p, p); // no drag: unchanged
    EXPECT_EQ(c.eye[2], 10);
    ChCameraOrbit(&c, p, q);
    EXPECT_NEAR(VctDst(c.eye, c.poi), 10, 1e-4);
    EXPECT_GT(c.eye[0], 0); // against the drag
    // The orthographic kind does not orbit.
    ChCameraRecord o = DefaultCamera();
    ChCameraOrbit(&o, p, q);
    EXPECT_EQ(o.eye[0], 0);
}

TEST(CameraInteraction, ZoomAndDolly) {
    ChCameraRecord c = DefaultCamera();
    ChCameraSetOrtho(&c, 0, -100, 100, -50, 50, -1000, 1000);
    const float half[3] = {100, 0, 0};
    ChCameraDoily(&c, half); // half the width: factor 0.5
    EXPECT_FLOAT_EQ(c.winLeft, -50);
    EXPECT_FLOAT_EQ(c.winTop, 25);
    // A negative factor turns the window inside out: repaired to 0.0001.
    ChCameraZoom(&c, -1);
    EXPECT_NEAR(c.winRight - c.winLeft, 0.0001f, 1e-6);
    EXPECT_NEAR(c.winTop - c.winBottom, 0.0001f, 1e-6);
    // View kind 1 dollies by z; an empty window does nothing rather than divide by zero.
    ChCameraSetOrtho(&c, 1, -100, 100, -50, 50, -1000, 1000);
    const float dz[3] = {0, 0, 100};
    ChCameraDoily(&c, dz);
    EXPECT_FLOAT_EQ(c.winRight, 150);
    ChCameraSetOrtho(&c, 0, 5, 5, -50, 50, -1000, 1000);
    ChCameraDoily(&c, half);
    EXPECT_TRUE(std::isfinite(c.winLeft) && std::isfinite(c.winRight));
    EXPECT_EQ(c.winLeft, 5);

    ChCameraRecord p = DefaultCamera();
    ChCameraSetPerspective(&p, 45, 1, 1, 1000);
    ChCameraZoom(&p, 0.5f);
    EXPECT_FLOAT_EQ(p.eye[2], 250);
    const float step[3] = {50, 0, 0};
    ChCameraDoily(&p, step);
    EXPECT_FLOAT_EQ(p.eye[2], 200);
    // Eye on the point of interest: the dolly moves by the unnormalised zero direction.
    ChCameraSetPosition(&p, 0, 0, 0);
    ChCameraDoily(&p, step);
    EXPECT_EQ(p.eye[2], 0);
    const float pan[3] = {1, 2, 3};
    ChCameraPan(&p, pan);
    EXPECT_EQ(p.eye[1], 2);
    EXPECT_EQ(p.poi[2], 3);
}

TEST(CameraInteraction, AutomaticWorkingPlane) {
    const float p[3] = {1, 2, 3};
    struct Case {
        int proj, ortho, kind;
        float plane[4];
    } cases[] = {
        {0, 0, 7, {0, 0, 1, -3}}, {0, 1, 0, {1, 0, 0, -1}},
        {0, 2, 0, {0, 1, 0, -2}}, {1, 0, 0, {0, 0.6f, 0.8f, -3.6f}}, // eye (0, 3, 4): all of n
        {1, 0, 1, {0, 0, 1, -3}},                                    // z only
        {1, 0, 2, {0, 1, 0, -2}},                                    // y only
        {1, 0, 3, {0, 0, 0, 0}}, // x only: zero, every ray parallel
    };
    for (const auto& c : cases) {
        ChCameraRecord cam = DefaultCamera();
        cam.projType = c.proj;
        cam.orthoType = c.ortho;
        ChCameraSetPosition(&cam, 0, 3, 4);
        ChCameraSetAutoWorkingPlane(&cam, p, c.kind);
        for (int i = 0; i < 4; ++i)
            EXPECT_NEAR(cam.plane[i], c.plane[i], 1e-5) << c.proj << c.ortho << c.kind << i;
    }
}

TEST(CameraProjection, PixelOfAWorldPointAndEmptyViewport) {
    ChCameraRecord c = DefaultCamera();
    ChCameraSetViewport(&c, 10, 109, 20, 69); // 100 x 50
    MathMatrixIdentity(c.matrix);
    const float centre[3] = {0, 0, 0}, corner[3] = {1, -1, 0}, out[3] = {0, 0, 2};
    int x = 0, y = 0;
    ASSERT_EQ(ChCameraProjectPoint(&c, centre, &x, &y), 1);
    EXPECT_EQ(x, 60);
    EXPECT_EQ(y, 45);
    ASSERT_EQ(ChCameraProjectPoint(&c, corner, &x, &y), 1);
    EXPECT_EQ(x, 110);
    EXPECT_EQ(y, 20);
    EXPECT_EQ(ChCameraProjectPoint(&c, out, &x, &y), 0);
    ChCameraSetViewport(&c, 10, 9, 20, 19); // empty
    ASSERT_EQ(ChCameraProjectPoint(&c, corner, &x, &y), 1);
    EXPECT_EQ(x, 10);
    EXPECT_EQ(y, 20);
}

TEST(TrackballDrag, RotationOfADrag) {
    const float centre[3] = {0, 0, 0};
    float axes[16], r[16];
    MathMatrixIdentity(axes);
    const float p0[3] = {0, 0, 1};
    // No movement: identity.
    ChTrackballDragRotation(centre, p0, p0, 1, axes, r);
    EXPECT_TRUE(MathMatrixIsIdentity(r));
    // A quarter turn over the top, free and on the x ring, turns by 90 degrees about x; the y
    // ring's axis is perpendicular to the drag's and its turn is about y.
    const float p1[3] = {0, 1, 0};
    for (int ring : {1, 2, 3}) {
        ChTrackballDragRotation(centre, p0, p1, ring, axes, r);
        float moved[3];
        VctMultMatrix(r, p0, moved);
        if (ring == 3) {
            EXPECT_NEAR(std::fabs(r[5]), 1, 1e-5) << "y axis kept";
            continue;
        }
        EXPECT_NEAR(std::fabs(r[0]), 1, 1e-5) << ring; // x axis kept
        EXPECT_NEAR(VctDst(moved, p1), 0, 1e-4) << ring;
    }
    // An unknown ring leaves the identity.
    ChTrackballDragRotation(centre, p0, p1, 7, axes, r);
    EXPECT_TRUE(MathMatrixIsIdentity(r));
}

} // namespace
