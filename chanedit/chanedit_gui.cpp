// The animation widgets on a screen: the camera's matrices, rays and picks against GLU, the
// drawing primitives and curves through GL feedback and read-back, the GL matrix helpers and
// the trackball under a scripted pointer.
#include "chanedit/camera.h"
#include "chanedit/chdraw.h"
#include "chanedit/crvdraw.h"
#include "chanedit/glmath.h"
#include "chanedit/screentest.h"
#include "chanedit/trackball.h"
#include "channel/curve.h"
#include "channel/vmath.h"
#include "display/kqgl.h"
#include "display/pointer.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

namespace {

// Fixture shared by the suites aliased below. It owns one camera per test and starts each from the
// same GL state, so a test may change viewport, projection or matrix mode freely and undo nothing
// for the next.
class Screen : public testing::Test {
protected:
    // The projection makes one world unit one pixel with the world origin at pixel (100, 100), so
    // a world x of 40 lands at window x 140. The expected pixel numbers in tests that keep this
    // setup rest on that. A failed allocation ends SetUp with a fatal failure, and the test body
    // is then skipped.
    void SetUp() override {
        chanedittest::ClearScreen();
        glViewport(0, 0, 200, 200);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glOrtho(-100, 100, -100, 100, -100, 100);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        camera = ChCameraAllocate();
        ASSERT_NE(camera, nullptr);
    }
    // Dispose is given the pointer's address because it also clears the pointer. A scissor test
    // left enabled would confine clearing and drawing in later tests. GL keeps an error until it
    // is read, so the final check catches one raised anywhere in the test, without telling which
    // call raised it.
    void TearDown() override {
        ChCameraDispose(&camera);
        EXPECT_EQ(camera, nullptr);
        glDisable(GL_SCISSOR_TEST);
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    }
    ChCameraRecord* camera = nullptr;
};

using CameraGL = Screen;
using DrawGL = Screen;
using CurveGL = Screen;
using TrackballGL = Screen;

// |a - b| within 1e-5 of the larger magnitude (1e-5 absolute below 1).
void ExpectClose(double a, double b, const std::string& what) {
    // The tolerance grows with the values: comparing 500 with 500.004 passes, as the limit is
    // 0.005, while 0.2 must match to 0.00001.
    double tol = 1e-5 * std::max({1.0, std::fabs(a), std::fabs(b)});
    EXPECT_NEAR(a, b, tol) << what;
}

// Reads both matrices whatever the current matrix mode is. They come in GL's column-major order,
// so elements 12 to 14 of the model-view are its translation.
void ReadMatrices(double mv[16], double p[16]) {
    glGetDoublev(GL_MODELVIEW_MATRIX, mv);
    glGetDoublev(GL_PROJECTION_MATRIX, p);
}

// One camera setting. The angles are in degrees and fov is the vertical one, since the same
// numbers go to gluPerspective and glRotatef.
struct LookCase {
    float fov, aspect, near, far;
    float eye[3], poi[3];
    float roll;
};

// No case looks straight along y, because gluLookAt with the up vector (0, 1, 0) has no defined
// result there. That direction has a test of its own.
const LookCase kLooks[] = {
    {45, 1, 1, 1000, {0, 0, 500}, {0, 0, 0}, 0},
    {30, 1.5f, 0.5f, 200, {10, 20, 30}, {-5, 2, 1}, 0},
    {60, 0.75f, 2, 5000, {-300, 150, -400}, {20, -10, 60}, 0},
    {90, 2, 1, 100, {1, -3, 2}, {4, 5, -6}, 25},
    {20, 1.333f, 10, 10000, {0, 0, -500}, {0, 0, 0}, -70}, // looking along +z
};

// The camera's matrices and rays are those of gluPerspective, gluLookAt and gluUnProject.
TEST_F(CameraGL, MatricesAndRaysAgreeWithGlu) {
    // The corners are inclusive pixels, so 0..199 by 0..149 is the 200 by 150 GL viewport written
    // out as vp further down.
    ChCameraSetViewport(camera, 0, 199, 0, 149);
    for (const auto& c : kLooks) {
        std::string what = "fov " + std::to_string(c.fov) + " roll " + std::to_string(c.roll);
        ChCameraSetPerspective(camera, c.fov, c.aspect, c.near, c.far);
        ChCameraSetLookat(camera, c.eye, c.poi, c.roll);
        ChCameraViewport(camera);
        ChCameraSetup(camera);
        // Setup has to end in model-view mode, as a caller goes on to place objects; left in
        // projection mode, those transforms would land in the wrong matrix.
        GLint mode;
        glGetIntegerv(GL_MATRIX_MODE, &mode);
        EXPECT_EQ(mode, GL_MODELVIEW);
        double mv[16], p[16];
        ReadMatrices(mv, p);
        float combined[16];
        ChCameraGetMatrix(camera, combined);

        // The reference is built on the same GL stacks, so this must come after the camera's
        // matrices were read out.
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        gluPerspective(c.fov, c.aspect, c.near, c.far);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        // Issued before gluLookAt, the roll multiplies from the left and so acts on points already
        // in eye space. A camera roll of 25 turns the picture by -25 degrees about the view axis.
        glRotatef(-c.roll, 0, 0, 1);
        gluLookAt(c.eye[0], c.eye[1], c.eye[2], c.poi[0], c.poi[1], c.poi[2], 0, 1, 0);
        double gmv[16], gp[16];
        ReadMatrices(gmv, gp);
        for (int i = 0; i < 16; ++i) {
            ExpectClose(mv[i], gmv[i], what + " model-view " + std::to_string(i));
            ExpectClose(p[i], gp[i], what + " projection " + std::to_string(i));
        }
        // The combined matrix takes a world point to clip coordinates as GL does.
        for (int i = 0; i < 4; ++i) {
            // Element i of the last column of projection times model-view. As the world origin is
            // the point used, this covers elements 12 to 15 of the combined matrix and not the
            // other twelve.
            double s = 0;
            for (int k = 0; k < 4; ++k) {
                double mvk = gmv[12 + k]; // the world origin through the model-view
                s += mvk * gp[4 * k + i];
            }
            ExpectClose(combined[12 + i], s, what + " combined " + std::to_string(i));
        }

        GLint vp[4] = {0, 0, 200, 150};
        const float pixels[][2] = {{0, 0}, {100, 75}, {199, 149}, {37.5f, 12.25f}};
        for (const auto& px : pixels) {
            float o[3], d[3];
            ChCameraScreenRay(camera, px[0], px[1], o, d);
            double a[3], b[3];
            // Depth 0 unprojects to the near plane and depth 1 to the far plane. The expected ray
            // therefore starts on the near plane, not at the eye, and its direction is the
            // difference scaled to length 1.
            gluUnProject(px[0], px[1], 0, gmv, gp, vp, &a[0], &a[1], &a[2]);
            gluUnProject(px[0], px[1], 1, gmv, gp, vp, &b[0], &b[1], &b[2]);
            double len = std::sqrt((b[0] - a[0]) * (b[0] - a[0]) + (b[1] - a[1]) * (b[1] - a[1]) +
                                   (b[2] - a[2]) * (b[2] - a[2]));
            for (int k = 0; k < 3; ++k) {
                ExpectClose(o[k], a[k], what + " ray origin");
                ExpectClose(d[k], (b[k] - a[k]) / len, what + " ray direction");
            }
        }
    }
}

// An eye on its point of interest, or straight above it, keeps the unturned axes: no NaN.
TEST_F(CameraGL, DegenerateLookAndWindowsStayFinite) {
    ChCameraSetViewport(camera, 0, 99, 0, 99);
    ChCameraSetPerspective(camera, 45, 1, 1, 100);
    // The first eye is given itself as point of interest, so there is no view direction at all.
    // The other two look straight down and up at the origin, where the direction is parallel to
    // the up axis and their cross product is zero; normalising either would divide by zero.
    const float eyes[][3] = {{1, 2, 3}, {0, 10, 0}, {0, -10, 0}};
    for (const auto& eye : eyes) {
        // An eye x of 1 singles out the first case and copies the eye; the other two get the
        // origin.
        const float poi[3] = {eye[0] == 1 ? 1.0f : 0, eye[0] == 1 ? 2.0f : 0,
                              eye[0] == 1 ? 3.0f : 0};
        ChCameraSetLookat(camera, eye, poi, 0);
        ChCameraSetup(camera);
        double mv[16], p[16];
        ReadMatrices(mv, p);
        for (int i = 0; i < 16; ++i)
            ASSERT_TRUE(std::isfinite(mv[i]) && std::isfinite(p[i])) << eye[1] << " " << i;
        float o[3], d[3];
        ChCameraScreenRay(camera, 50, 50, o, d);
        for (int k = 0; k < 3; ++k)
            EXPECT_TRUE(std::isfinite(o[k]) && std::isfinite(d[k]));
    }
    // Eye on the point of interest: the model-view is the translation by -eye.
    const float on[3] = {1, 2, 3};
    ChCameraSetLookat(camera, on, on, 0);
    ChCameraSetup(camera);
    double mv[16], p[16];
    ReadMatrices(mv, p);
    EXPECT_DOUBLE_EQ(mv[12], -1);
    EXPECT_DOUBLE_EQ(mv[14], -3);
    EXPECT_DOUBLE_EQ(mv[0], 1);
    // An empty window, a zero aspect and an empty viewport load no infinities.
    ChCameraSetOrtho(camera, 0, 5, 5, -1, 1, -10, 10);
    // Jitter is measured in pixels, so turning it into window units involves the viewport's size,
    // and the next line makes that 9 - 10 + 1 = 0. Jitter and empty viewport both stay in force
    // for the zero aspect case below. TearDown adds a condition: glOrtho with equal left and right
    // edges raises a GL error, which would fail the test there.
    ChCameraSetJitter(camera, 0.5f, 0.5f);
    ChCameraSetViewport(camera, 10, 9, 10, 9);
    ChCameraSetup(camera);
    ReadMatrices(mv, p);
    for (int i = 0; i < 16; ++i)
        EXPECT_TRUE(std::isfinite(p[i]));
    ChCameraSetPerspective(camera, 45, 0, 1, 100);
    ChCameraSetup(camera);
    ReadMatrices(mv, p);
    for (int i = 0; i < 16; ++i)
        EXPECT_TRUE(std::isfinite(p[i]));
}

// The window is 200 units across 100 pixels, 2 units a pixel, so a jitter of 0.5 moves it by 1
// unit. It moves against the jitter, from -100..100 to -101..99, which shifts the picture to the
// right.
TEST_F(CameraGL, JitterShiftsTheWindowByPixels) {
    ChCameraSetViewport(camera, 0, 99, 0, 49);
    ChCameraSetOrtho(camera, 0, -100, 100, -50, 50, -10, 10);
    ChCameraSetJitter(camera, 0.5f, 0);
    ChCameraSetup(camera);
    double mv[16], p[16];
    ReadMatrices(mv, p);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(-101, 99, -50, 50, -10, 10);
    double gmv[16], gp[16];
    ReadMatrices(gmv, gp);
    for (int i = 0; i < 16; ++i)
        ExpectClose(p[i], gp[i], "ortho " + std::to_string(i));
    // Jittered perspective: the same frustum as gluPerspective, moved by the jitter.
    ChCameraSetPerspective(camera, 45, 2, 1, 100);
    ChCameraSetJitter(camera, 1, -1);
    ChCameraSetup(camera);
    ReadMatrices(mv, p);
    // Half the frustum's height at the near plane. This is the bare tangent because the near
    // distance is 1; another distance would have to multiply it.
    double e = std::tan(22.5 * std::numbers::pi / 180);
    // At aspect 2 the frustum is 4e wide over 100 pixels and 2e high over 50. The jitter (1, -1)
    // moves it one pixel's worth against each sign, so jx is negative and jy positive.
    double jx = -1 * (4 * e) / 100, jy = 1 * (2 * e) / 50;
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glFrustum(-2 * e + jx, 2 * e + jx, -e + jy, e + jy, 1, 100);
    ReadMatrices(gmv, gp);
    for (int i = 0; i < 16; ++i)
        ExpectClose(p[i], gp[i], "perspective " + std::to_string(i));
}

TEST_F(CameraGL, ScreenToWorldAndViewBox) {
    ChCameraSetViewport(camera, 0, 199, 0, 199);
    ChCameraSetOrtho(camera, 0, -100, 100, -100, 100, -1000, 1000);
    float w[3] = {7, 7, 7};
    // With 200 pixels over 200 units, pixel (150, 50) is world (50, -50). The result z of 0 shows
    // that the working plane is z = 0 until one is set.
    ASSERT_EQ(ChCameraScreenToWorld(camera, 150, 50, w), 1);
    EXPECT_NEAR(w[0], 50, 1e-3);
    EXPECT_NEAR(w[1], -50, 1e-3);
    EXPECT_NEAR(w[2], 0, 1e-3);
    // A plane the view looks along: parallel rays, output untouched.
    ChCameraSetWorkingPlane(camera, 1, 0, 0, 0);
    // The sevens are a marker: a failed conversion has to return 0 without writing to the point.
    float kept[3] = {7, 7, 7};
    EXPECT_EQ(ChCameraScreenToWorld(camera, 150, 50, kept), 0);
    EXPECT_EQ(kept[0], 7);
    // Perspective view box: z = 0 in front of the eye succeeds, a plane behind the eye not.
    ChCameraSetPerspective(camera, 45, 1, 1, 1000);
    float q[4][3];
    EXPECT_EQ(ChCameraViewBox(camera, 0, 0, 1, 0, q[0], q[1], q[2], q[3]), 1);
    EXPECT_NEAR(q[0][2], 0, 1e-2);
    // The signs pin the corner order: the first corner lies on the left and the third in the upper
    // half.
    EXPECT_LT(q[0][0], 0);
    EXPECT_GT(q[2][1], 0);
    EXPECT_EQ(ChCameraViewBox(camera, 0, 0, 1, -600, q[0], q[1], q[2], q[3]), 0);
}

// Pick boxes: around the pointer when both coordinates are -1 (within 0.0001), else the given
// pixel; the camera icon's parts by their names.
TEST_F(CameraGL, PickMatrixAndIconPick) {
    PointerX = 120;
    PointerY = 80;
    GLint vp[4] = {0, 0, 200, 200};
    struct Case {
        float x, y;
        // The second case is 0.00005 away from -1 and still means the pointer. The third is 0.001
        // away, so it is taken as a real pixel position just off the window.
        double cx, cy;
    } cases[] = {
        {-1, -1, 120, 80}, {-1.00005f, -1, 120, 80}, {-1.001f, -1, -1.001, -1}, {30, 40, 30, 40}};
    for (const auto& c : cases) {
        // Both pick functions multiply onto the current projection, so each starts from the
        // identity. Without the reload before gluPickMatrix the reference would contain the first
        // matrix too.
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        ChCameraPickMatrix(c.x, c.y, 6, 6);
        double m[16], dummy[16];
        glGetDoublev(GL_PROJECTION_MATRIX, m);
        glLoadIdentity();
        gluPickMatrix(c.cx, c.cy, 6, 6, vp);
        // Despite its name, dummy holds the GLU reference that m is compared with.
        glGetDoublev(GL_PROJECTION_MATRIX, dummy);
        for (int i = 0; i < 16; ++i)
            ExpectClose(m[i], dummy[i], "pick " + std::to_string(c.x) + " " + std::to_string(i));
    }

    // Two cameras take part: view is the one looked through, while the fixture's camera is the
    // object whose icon is drawn and picked.
    ChCameraRecord* view = ChCameraAllocate();
    ChCameraSetViewport(view, 0, 199, 0, 199);
    ChCameraSetOrtho(view, 0, -100, 100, -100, 100, -1000, 1000);
    ChCameraSetPerspective(camera, 45, 1, 1, 20);
    const float eye[3] = {-50, 0, 0}, poi[3] = {50, 0, 0};
    ChCameraSetLookat(camera, eye, poi, 0);
    struct Pick {
        short x, y;
        int result, name;
    } picks[] = {{50, 100, 1, 0}, {150, 100, 1, 1}, {65, 106, 1, 4}, {100, 180, 0, -1}};
    for (const auto& p : picks) {
        PointerX = p.x;
        PointerY = p.y;
        // A value no case expects, so that the -1 of a miss is known to have been written by the
        // pick.
        int name = 99;
        EXPECT_EQ(ChCameraPick(camera, 10, view, &name), p.result) << p.x << "," << p.y;
        EXPECT_EQ(name, p.name) << p.x << "," << p.y;
    }
    ChCameraDispose(&view);
}

// One primitive captured in feedback mode: its token and window-coordinate vertices.
struct Prim {
    GLenum token;
    std::vector<std::array<float, 3>> v;
};

// Runs draw in feedback mode, where GL records the transformed and clipped primitives instead of
// painting pixels, and returns them in drawing order. GL refuses a new feedback buffer while in
// feedback mode, so the buffer is named first.
template <typename F>
std::vector<Prim> Feedback(F draw) {
    static GLfloat buffer[65536];
    glFeedbackBuffer(65536, GL_3D, buffer);
    glRenderMode(GL_FEEDBACK);
    draw();
    // Leaving feedback mode returns the number of floats written, or a negative number if the
    // buffer overflowed, in which case the loop does not run and the list is empty.
    int n = glRenderMode(GL_RENDER);
    std::vector<Prim> out;
    for (int i = 0; i < n;) {
        auto token = static_cast<GLenum>(buffer[i++]);
        int count = 0;
        // The stream has no separators, so the length of each record must be derived from its
        // token; one wrong count would misread everything after it. GL_3D means three floats a
        // vertex with no colour, hence the step of 3 below.
        if (token == GL_LINE_TOKEN || token == GL_LINE_RESET_TOKEN)
            count = 2;
        else if (token == GL_POINT_TOKEN)
            count = 1;
        else if (token == GL_POLYGON_TOKEN)
            count = static_cast<int>(buffer[i++]);
        else if (token == GL_PASS_THROUGH_TOKEN) {
            // A pass-through token is followed by one value and no vertex.
            ++i;
            continue;
        } else
            count = 1; // bitmap and pixel tokens carry one vertex
        // GL reports a line that restarts the stipple pattern with a token of its own. Folding it
        // into the plain line token lets the tests count lines under one name.
        Prim p{token == GL_LINE_RESET_TOKEN ? GL_LINE_TOKEN : token, {}};
        for (int k = 0; k < count; ++k, i += 3)
            p.v.push_back({buffer[i], buffer[i + 1], buffer[i + 2]});
        out.push_back(p);
    }
    return out;
}

// Every vertex of the primitives of one kind (GL may split a polygon into triangles).
std::vector<std::array<float, 3>> Vertices(const std::vector<Prim>& prims, GLenum token) {
    // Corners shared by the triangles of a split polygon appear repeatedly, so callers test
    // positions, extremes or a minimum count and never an exact number.
    std::vector<std::array<float, 3>> out;
    for (const auto& p : prims)
        if (p.token == token) out.insert(out.end(), p.v.begin(), p.v.end());
    return out;
}

// Feedback reports strips and loops as separate segments, so a closed circle of 12 points counts
// as 12 lines.
int Count(const std::vector<Prim>& prims, GLenum token) {
    return static_cast<int>(
        std::count_if(prims.begin(), prims.end(), [&](const Prim& p) { return p.token == token; }));
}

TEST_F(DrawGL, CirclesAxesAndStackDepth) {
    GLint depth0, depth1;
    glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &depth0);
    // The circle about x lies in the plane x = 0 (window x 100); an unknown letter draws nothing.
    auto prims = Feedback([] { ChDrawCircle(40, 12, 'x'); });
    ASSERT_EQ(Count(prims, GL_LINE_TOKEN), 12);
    for (const auto& p : prims)
        for (const auto& v : p.v)
            EXPECT_NEAR(v[0], 100, 1e-3);
    prims = Feedback([] { ChDrawCircle(40, 12, 'Y'); });
    for (const auto& p : prims)
        for (const auto& v : p.v)
            EXPECT_NEAR(v[1], 100, 1e-3);
    EXPECT_TRUE(Feedback([] {
                    ChDrawCircle(40, 12, 'q');
                    ChDrawFilledCircle(40, 12, '?');
                    ChDrawGrid(10, 5, 'w');
                }).empty());
    prims = Feedback([] { ChDrawFilledCircle(30, 8, 'z'); });
    auto filled = Vertices(prims, GL_POLYGON_TOKEN);
    ASSERT_FALSE(filled.empty());
    float maxx = 0;
    for (const auto& v : filled) {
        // Every vertex has to lie on the rim, so a fan with a vertex at the centre would fail. The
        // largest x of 130 also requires a vertex at angle 0.
        EXPECT_NEAR(std::hypot(v[0] - 100, v[1] - 100), 30, 1e-3);
        maxx = std::max(maxx, v[0]);
    }
    EXPECT_NEAR(maxx, 130, 1e-3);
    // The sizes are half extents: centre 10 and size 5 give faces at window x 105 and 115.
    const float c[3] = {10, 20, 0}, s[3] = {5, 5, 5};
    auto cube = Vertices(Feedback([&] { ChDrawCube(c, s, 1); }), GL_POLYGON_TOKEN);
    EXPECT_GE(cube.size(), 24u); // six faces
    for (const auto& v : cube) {
        EXPECT_NEAR(std::fabs(v[0] - 110), 5, 1e-3);
        EXPECT_NEAR(std::fabs(v[1] - 120), 5, 1e-3);
    }
    // 24 lines are four for each of six faces, twice the number of edges a cube has.
    EXPECT_EQ(Count(Feedback([&] { ChDrawCube(c, s, 0); }), GL_LINE_TOKEN), 24);
    prims = Feedback([&] { ChDrawCross(c, 3); });
    ASSERT_EQ(Count(prims, GL_LINE_TOKEN), 3);
    // The size is the half length too: 110 - 3 to 110 + 3, with the line along x drawn first.
    EXPECT_NEAR(prims[0].v[0][0], 107, 1e-3);
    EXPECT_NEAR(prims[0].v[1][0], 113, 1e-3);
    EXPECT_NEAR(prims[0].v[0][1], 120, 1e-3);
    // The axis icon: three unit lines (labels in whatever font is current, or none).
    glScalef(50, 50, 50);
    prims = Feedback([] { ChDrawAxis(); });
    EXPECT_EQ(Count(prims, GL_LINE_TOKEN), 3);
    glLoadIdentity();
    // Read after all the drawing above, so a push without its pop in any of these functions shows
    // up as a different depth.
    glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &depth1);
    EXPECT_EQ(depth0, depth1);
}

TEST_F(DrawGL, HandlesInNormalisedCoordinates) {
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity(); // normalised device coordinates: window = 100 + 100 x
    glMatrixMode(GL_MODELVIEW);
    float m[16];
    MathMatrixIdentity(m);
    // The second point is beyond 1 in z, outside the visible range, and must be refused with
    // nothing drawn.
    const float in[3] = {0.5f, -0.5f, 0}, out[3] = {0.5f, 0, 1.5f};
    auto prims = Feedback([&] { EXPECT_TRUE(ChDrawHandle(in, 0.05f, 0.1f, m, 1)); });
    auto rect = Vertices(prims, GL_POLYGON_TOKEN);
    ASSERT_FALSE(rect.empty());
    float minx = 1e9, maxy = -1e9;
    for (const auto& v : rect) {
        minx = std::min(minx, v[0]);
        maxy = std::max(maxy, v[1]);
    }
    // Width and height are half extents as well. The centre (0.5, -0.5) is pixel (150, 50), so the
    // left edge is 150 - 5 = 145 and the top 50 + 10 = 60.
    EXPECT_NEAR(minx, 145, 1e-3);
    EXPECT_NEAR(maxy, 60, 1e-3);
    EXPECT_EQ(Count(Feedback([&] { ChDrawHandle(in, 0.05f, 0.1f, m, 0); }), GL_LINE_TOKEN), 4);
    EXPECT_TRUE(Feedback([&] { EXPECT_FALSE(ChDrawHandle(out, 0.05f, 0.1f, m, 1)); }).empty());
}

// Grid lines through 0 are three pixels wide, the others one.
TEST_F(DrawGL, GridLineWidths) {
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, 200, 0, 200, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    // The half unit puts the lines on pixel centres. On pixel borders, which column a thin line
    // fills would depend on rounding, and the run lengths below would not be dependable.
    glTranslatef(100.5f, 100.5f, 0);
    glColor3f(1, 1, 1);
    auto prims = Feedback([] { ChDrawGridXY(10, 5); });
    EXPECT_EQ(Count(prims, GL_LINE_TOKEN), 10);
    ChDrawGridXY(10, 5);
    // Line width is GL state that would otherwise carry over into whatever is drawn next.
    glLineWidth(1);
    glFinish();
    unsigned char row[41 * 3];
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    // Row 103 is clear of the wide middle line, which covers rows 99 to 101. On a horizontal line
    // the pixels would merge into one long run.
    glReadPixels(80, 103, 41, 1, GL_RGB, GL_UNSIGNED_BYTE, row); // between the x lines
    std::vector<int> runs;
    int run = 0;
    for (int i = 0; i < 41; ++i) {
        if (row[3 * i] > 128) {
            ++run;
        } else if (run) {
            runs.push_back(run);
            run = 0;
        }
    }
    // A run that reaches the end of the row has no dark pixel after it to close it.
    if (run) runs.push_back(run);
    EXPECT_EQ(runs, (std::vector<int>{1, 1, 3, 1, 1}));
}

// World points through the current matrices: x and y of clip coordinates, as GL projects them.
TEST_F(DrawGL, MatrixHelpersReadTheStack) {
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // The window is off centre and wider than high, and the translation, rotation and scale do not
    // commute, so a swapped axis or a wrong multiplication order changes the results.
    glOrtho(-20, 60, -10, 30, -50, 50);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glTranslatef(3, -4, 5);
    glRotatef(30, 0, 0, 1);
    glScalef(2, 1, 1);
    double mv[16], p[16];
    ReadMatrices(mv, p);
    GLint vp[4] = {0, 0, 200, 200};
    const float pts[][3] = {{0, 0, 0}, {10, 5, -3}, {-7, 2, 8}};
    for (const auto& pt : pts) {
        float sx, sy;
        MathWorldToScreen(pt[0], pt[1], pt[2], &sx, &sy);
        double wx, wy, wz;
        gluProject(pt[0], pt[1], pt[2], mv, p, vp, &wx, &wy, &wz);
        // Undoes the viewport: window x 150 becomes 150 / 100 - 1 = 0.5. MathWorldToScreen gives
        // coordinates from -1 to 1 rather than pixels. The projection is orthographic, so w is 1
        // and clip and normalised coordinates agree.
        ExpectClose(sx, wx / 100 - 1, "x");
        ExpectClose(sy, wy / 100 - 1, "y");
    }
    glLoadIdentity();
    // Projection mode stays current on purpose: the dump prints the matrix mode, and 5889 is
    // GL_PROJECTION. The viewport and scissor numbers all differ, so exchanged fields would show
    // in the text.
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glViewport(1, 2, 30, 40);
    glScissor(5, 6, 7, 8);
    testing::internal::CaptureStderr();
    MathDumpCoordSys();
    std::string text = testing::internal::GetCapturedStderr();
    glMatrixMode(GL_MODELVIEW);
    std::string identity = "  1.000000  0.000000  0.000000  0.000000\n"
                           "  0.000000  1.000000  0.000000  0.000000\n"
                           "  0.000000  0.000000  1.000000  0.000000\n"
                           "  0.000000  0.000000  0.000000  1.000000\n";
    EXPECT_EQ(text, "MatrixMode 5889 (p 5889 v 5888 t 5890)\nViewport x 1, 2 w 30, 40\n"
                    "Scissor  x 5, 6 w 7, 8\nViewing Matrix : \n" +
                        identity + "Projection Matrix : \n" + identity);
}

// Curves: step mode draws each segment's own cubic at its step count (Bezier segments through
// the evaluator), chord mode draws the kept polyline.
TEST_F(CurveGL, DrawsSegmentsAndPolylines) {
    EXPECT_EQ(CrvDraw(nullptr), 0);
    struct Case {
        int type;
        int mode;
    } cases[] = {{BEZIER, STEP}, {CATROM, STEP}, {BSPLINE, STEP}, {BEZIER, CHORD}};
    for (const auto& c : cases) {
        CrvRecord* crv = CrvBeginOpen(c.type, 2);
        const float pts[4][2] = {{-60, -40}, {-20, 50}, {20, -30}, {70, 40}};
        for (const auto& p : pts) {
            // The incoming and outgoing handles are not mirror images, so mixing them up changes a
            // Bezier curve.
            const float in[2] = {p[0] - 10, p[1]}, out[2] = {p[0] + 10, p[1] + 20};
            ASSERT_TRUE(CrvAddPt(crv, SEG_BEZIER, in, p, out));
        }
        ASSERT_TRUE(CrvEnd(crv));
        if (c.mode == STEP)
            ASSERT_TRUE(CrvStep(crv, 8));
        else
            ASSERT_TRUE(CrvAdaptive(crv, 0.5f));
        auto prims = Feedback([&] { EXPECT_EQ(CrvDraw(crv), 1); });
        std::vector<std::array<float, 3>> starts;
        // Only the start of each line is kept. Eight steps give starts at t = 0, 1/8 to 7/8, so a
        // segment's end at t = 1 is seen only as the start of the next one.
        for (const auto& p : prims)
            if (p.token == GL_LINE_TOKEN) starts.push_back(p.v[0]);
        if (c.mode == STEP) {
            ASSERT_EQ(static_cast<int>(starts.size()), CrvNSegments(crv) * 8) << c.type;
            // k runs on across segments while i restarts, matching the flat list of line starts to
            // each segment's own parameter.
            for (int s = 0, k = 0; s < CrvNSegments(crv); ++s) {
                float a[4], b[4], cc[4], d[4], e[4];
                ASSERT_TRUE(CrvSegCoeffs(crv, s, a, b, cc, d));
                for (int i = 0; i < 8; ++i, ++k) {
                    MathEvaluateCubic(2, i / 8.0f, a, b, cc, d, e);
                    EXPECT_NEAR(starts[k][0], 100 + e[0], 2e-3) << c.type << " " << s << " " << i;
                    EXPECT_NEAR(starts[k][1], 100 + e[1], 2e-3) << c.type << " " << s << " " << i;
                }
            }
        } else {
            int n = CrvPolyBegin(crv);
            // An open polyline of n points has n - 1 lines. The loop below reads points in step
            // with the lines and compares x alone.
            ASSERT_EQ(static_cast<int>(starts.size()), n - 1);
            float q[4];
            for (int i = 0; CrvPolyPt(crv, q) && i < n - 1; ++i)
                EXPECT_NEAR(starts[i][0], 100 + q[0], 1e-3);
            CrvPolyEnd(crv);
        }
        CrvKill(crv);
    }
}

// A scripted pointer: one position and button state per poll, the last repeated.
struct Script {
    // steps needs at least one entry, because the reader always takes one. Each entry is x, y and
    // button.
    std::vector<std::array<int, 3>> steps;
    size_t next = 0;
};
Script script;
int exposes = 0;

void ScriptPointer(int* x, int* y, int* button) {
    // Once the script is used up its last entry is returned for every poll. Ending a drag with
    // button 0 therefore keeps it released however often the trackball asks.
    const auto& s = script.steps[std::min(script.next, script.steps.size() - 1)];
    ++script.next;
    *x = s[0];
    *y = s[1];
    *button = s[2];
}

void CountExpose(ChTrackballRecord*) {
    ++exposes;
}

// Adds a trackball of radius 50 at the world origin, seen as a circle of 50 pixels about (100,
// 100), with the mouse replaced by the script.
class TrackballScreen : public Screen {
protected:
    void SetUp() override {
        Screen::SetUp();
        ChCameraSetViewport(camera, 0, 199, 0, 199);
        ChCameraSetOrtho(camera, 0, -100, 100, -100, 100, -1000, 1000);
        ball = ChTrackballAllocate();
        ChTrackballSetRadius(ball, 50);
        ChTrackballSetExposeCallback(ball, CountExpose);
        ChTrackballSetPointer(ScriptPointer);
        exposes = 0;
    }
    void TearDown() override {
        // The pointer source is set without naming a ball, so it would outlast this one and must
        // be taken back here. The base TearDown runs last, so its GL error check covers the ball's
        // disposal as well.
        ChTrackballSetPointer(nullptr);
        ChTrackballDispose(&ball);
        Screen::TearDown();
    }
    // Only loads the script and rewinds it; the trackball call that follows does the polling.
    void Run(std::vector<std::array<int, 3>> steps) { script = {std::move(steps), 0}; }
    ChTrackballRecord* ball = nullptr;
};

TEST_F(TrackballScreen, HitSelectsTheRingUnderThePointer) {
    struct Case {
        int x, y;
        bool hit;
        int ring;
    } cases[] = {
        {100, 100, true, 2}, // the front pole: on the x ring, tested first
        {140, 100, true, 3}, // y = 0: the y ring
        {130, 130, true, 1}, // free
        {160, 100, false, 0},
    };
    for (const auto& c : cases) {
        Run({{c.x, c.y, 0}});
        EXPECT_EQ(ChTrackballHit(ball, camera), c.hit) << c.x << "," << c.y;
        EXPECT_EQ(ball->active, c.ring) << c.x << "," << c.y;
    }
    // A press outside the ball must not start a drag, so Activate returns 0 and asks for no
    // redraw.
    Run({{160, 100, 1}});
    EXPECT_EQ(ChTrackballActivate(ball, camera), 0);
    EXPECT_EQ(exposes, 0);
}

TEST_F(TrackballScreen, DragsTurnAndReturn) {
    // There and back again: the rotation is unchanged.
    Run({{130, 130, 1},
         {130, 130, 1},
         {140, 120, 1},
         {150, 110, 1},
         {140, 120, 1},
         {130, 130, 1},
         {130, 130, 0}});
    EXPECT_EQ(ChTrackballActivate(ball, camera), 1);
    EXPECT_EQ(ball->active, 0);
    EXPECT_GE(exposes, 3);
    // Elements 0, 5, 10 and 15 are the diagonal, so this compares with the identity, the ball's
    // rotation before the drag.
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(ball->matrix[i], i % 5 == 0 ? 1 : 0, 1e-4) << i;
    // A drag turns the ball, and the stored angles give back its matrix.
    Run({{130, 130, 1}, {150, 110, 1}, {150, 110, 0}});
    EXPECT_EQ(ChTrackballActivate(ball, camera), 1);
    EXPECT_GT(std::fabs(ball->rotation[0]) + std::fabs(ball->rotation[1]), 1);
    ChTrackballRecord* other = ChTrackballAllocate();
    ChTrackballSetRotation(other, ball->rotation[0], ball->rotation[1], ball->rotation[2]);
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(other->matrix[i], ball->matrix[i], 1e-4) << i;
    ChTrackballDispose(&other);
    // The x ring turns about x only, also inside a father rotation (about z by 90 degrees);
    // the stored angles are relative to the father.
    ChTrackballSetRotation(ball, 0, 0, 0);
    float father[16];
    const float z[3] = {0, 0, 1};
    // The angle is in radians here, unlike the degrees of the camera. The quarter turn exchanges
    // the x and y axes, so a turn expressed in the wrong frame would appear in rotation[1] instead
    // of rotation[0].
    MathMatrixRotation(z, static_cast<float>(std::numbers::pi / 2), father);
    ChTrackballSetFatherRotation(ball, father);
    Run({{100, 100, 1}, {100, 120, 1}, {100, 120, 0}});
    EXPECT_EQ(ChTrackballActivate(ball, camera), 1);
    EXPECT_NEAR(ball->rotation[1], 0, 1e-3);
    EXPECT_NEAR(ball->rotation[2], 0, 1e-3);
    EXPECT_GT(std::fabs(ball->rotation[0]), 1);
}

TEST_F(TrackballScreen, DrawsThreeRings) {
    ChTrackballSetRadius(ball, 0.6f); // drawn with radius 0, hit with 0.6
    auto prims = Feedback([&] { ChTrackballDraw(ball); });
    EXPECT_EQ(Count(prims, GL_LINE_TOKEN), 180);
    // With a radius of 0 every ring collapses onto the centre pixel position; 0.6 would spread the
    // vertices to as far as 100.6.
    for (const auto& p : prims)
        EXPECT_NEAR(p.v[0][0], 100, 1e-3);
    Run({{100, 100, 0}});
    ChTrackballSetRadius(ball, 50);
    // The pointer at world 0 is now 0.3 from the centre: a hit for radius 0.6, but a miss if the
    // hit test used the 0 that drawing does.
    ChTrackballSetCentre(ball, 0.3f, 0, 0);
    ChTrackballSetRadius(ball, 0.6f);
    EXPECT_TRUE(ChTrackballHit(ball, camera));
}

} // namespace
