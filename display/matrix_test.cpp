/*
 * Checks the matrix library in two ways. The first group of tests compares its results with values
 * worked out by hand, such as points pushed through a product, determinants and pixel positions.
 * The second group builds the same matrix from GL or GLU calls in a live context and compares the
 * two element by element. Both groups rely on a shared comparison helper whose tolerance scales
 * with the expected element. The fixture opens the display, makes a context current and leaves the
 * projection matrix selected, and its helper then replays a list of calls from an identity and
 * reads that matrix back.
 */
#include "display/matrix.h"

#include "testsupport/testsupport.h"

#include <gtest/gtest.h>

#include <GL/gl.h>
#include <GL/glu.h>
#include <GL/glx.h>

#include <cmath>
#include <functional>
#include <string>

namespace {

using Matrix = std::array<float, 16>;

// Serves as the expected value where a matrix is multiplied by its inverse.
Matrix identityMatrix() {
    return {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
}

// Elements agree within tol, relative to the element's size when that is above 1.
::testing::AssertionResult near(const float* got, const float* want, double tol = 1e-6) {
    // Stops at the first element out of tolerance, so a failure names one index even when several
    // differ. A tolerance of 0 asks for numerically equal elements.
    for (int i = 0; i < 16; ++i) {
        // The limit follows the expected value, not the computed one. At 1e-6 an expected 500
        // allows 0.0005, while an expected 0.002 still allows 1e-6.
        const double limit = tol * std::max(1.0, std::fabs(double(want[i])));
        // Written as a negated <= so that a NaN element fails; a plain > would be false for NaN
        // and let it through.
        if (!(std::fabs(double(got[i]) - want[i]) <= limit))
            return ::testing::AssertionFailure()
                   << "element " << i << ": " << got[i] << " against " << want[i];
    }
    return ::testing::AssertionSuccess();
}

TEST(Matrix, BuildersAndRotations) {
    float m[16];
    mh3d_gl_translate(3, 4, 5, m);
    // In this element order the translation sits in the fourth group of four, at indices 12 to 14,
    // not at 3, 7 and 11.
    const float t[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 3, 4, 5, 1};
    EXPECT_TRUE(near(m, t, 0));
    mh3d_gl_scale(2, 3, 4, m);
    const float s[16] = {2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 4, 0, 0, 0, 0, 1};
    EXPECT_TRUE(near(m, s, 0));

    // A quarter turn about each axis moves one unit axis onto the next.
    struct Row {
        int axis;
        float in[4], out[4];
    };
    // Both letter cases appear for each axis. 'q' names no axis, so its point must come back
    // unchanged, and 0x100 | 'z' has a bit above the low 8 that must not stop it from acting as
    // 'z'.
    const Row rows[] = {
        {'z', {1, 0, 0, 1}, {0, 1, 0, 1}}, {'Z', {0, 1, 0, 1}, {-1, 0, 0, 1}},
        {'x', {0, 1, 0, 1}, {0, 0, 1, 1}}, {'X', {0, 0, 1, 1}, {0, -1, 0, 1}},
        {'y', {0, 0, 1, 1}, {1, 0, 0, 1}}, {'Y', {1, 0, 0, 1}, {0, 0, -1, 1}},
        {'q', {1, 2, 3, 1}, {1, 2, 3, 1}}, {0x100 | 'z', {1, 0, 0, 1}, {0, 1, 0, 1}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.axis);
        float a[16], b[16], v[4];
        // 900 tenths and 90 degrees are the same turn, and the zero tolerance below demands equal
        // elements from both entry points. Only the moved point gets some slack, because the
        // cosine of a quarter turn need not come out as exactly 0.
        mh3d_gl_rotate(900, r.axis, a);
        mh3d_gl_rot(90, r.axis, b);
        EXPECT_TRUE(near(a, b, 0));
        mh3d_transform_point_H3D(v, a, r.in);
        for (int i = 0; i < 4; ++i)
            EXPECT_NEAR(v[i], r.out[i], 1e-6);
    }
}

TEST(Matrix, ProductOrderAndInverse) {
    float m[16], t[16], appended[16], inFront[16];
    mh3d_gl_rot(30, 'y', m);
    mh3d_gl_translate(1, 2, 3, t);
    mh3d_mul(appended, t, m); // M times T: translate first, then rotate
    mh3d_mul(inFront, m, t);  // T times M: rotate first, then translate
    const float p[4] = {0, 0, 0, 1};
    float q[4];
    // The origin shows the order: translated first it becomes (1, 2, 3) and is then turned, so it
    // must match the turned (1, 2, 3) computed separately in r.
    mh3d_transform_point_H3D(q, appended, p);
    float r[4];
    const float tp[4] = {1, 2, 3, 1};
    mh3d_transform_point_H3D(r, m, tp);
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(q[i], r[i], 1e-6);
    // With the rotation first the origin stays put and only the translation shows, giving (1, 2,
    // 3) without any turn.
    mh3d_transform_point_H3D(q, inFront, p);
    EXPECT_NEAR(q[0], 1, 1e-6);
    EXPECT_NEAR(q[1], 2, 1e-6);
    EXPECT_NEAR(q[2], 3, 1e-6);

    // Outputs may alias inputs.
    float alias[16];
    std::copy(m, m + 16, alias);
    // Here the output is also the second input. Writing elements straight into it would corrupt
    // values still to be read, and the exact comparison would show that.
    mh3d_mul(alias, t, alias);
    EXPECT_TRUE(near(alias, appended, 0));

    // Inverse of a translation, and of a general matrix.
    float inv[16], want[16];
    mh3d_gl_translate(3, 4, 5, t);
    mh3d_invert(inv, mh3d_determinant(t), t);
    mh3d_gl_translate(-3, -4, -5, want);
    EXPECT_TRUE(near(inv, want));
    // A matrix with no special structure, so a wrong sign or swapped index is not hidden by zeros.
    // Expanding along the first row (2, -1, 0, 5) gives 6 + 7.5 + 0 - 35 = -21.5.
    const float g[16] = {2, 1, 0, 0.5f, -1, 3, 2, 0, 0, 1, 4, 1, 5, -2, 1, 1};
    const float det = mh3d_determinant(g);
    EXPECT_FLOAT_EQ(det, -21.5f);
    float gi[16], prod[16];
    mh3d_invert(gi, det, g);
    // The tolerance is wider here because rounding from the determinant, the inverse and the
    // product adds up.
    mh3d_mul(prod, g, gi);
    EXPECT_TRUE(near(prod, identityMatrix().data(), 1e-5));
    mh3d_invert(gi, det, g);
    std::copy(g, g + 16, alias);
    // Inverting in place must give the same elements as inverting into separate storage.
    mh3d_invert(alias, det, alias);
    EXPECT_TRUE(near(alias, gi, 0));

    float s[16];
    mh3d_gl_scale(2, 3, 4, s);
    EXPECT_FLOAT_EQ(mh3d_determinant(s), 24);
    // Removing the first row and column of the scale leaves the diagonal 3, 4, 1, whose product is
    // 12.
    EXPECT_FLOAT_EQ(mh3d_cofactor(s, 0, 0), 12);
    EXPECT_FLOAT_EQ(mh3d_cofactor(g, 0, 1), -7); // column 0 and row 1 removed, odd sign

    float tr[16];
    mh3d_transpose(tr, g);
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            EXPECT_EQ(tr[4 * j + i], g[4 * i + j]);
    // Transposing leaves a determinant unchanged, which ties this result to the -21.5 above.
    EXPECT_FLOAT_EQ(mh3d_determinant(tr), det);

    float sum[16], diff[16], scaled[16];
    // The elements are small multiples of 0.5, so adding tr and taking it away again is exact in
    // float and the zero tolerance below is justified.
    mh3d_add(sum, g, tr);
    mh3d_sub(diff, sum, tr);
    mh3d_scale(scaled, 2, g);
    EXPECT_TRUE(near(diff, g, 0));
    // Element 12 of g is 5, so doubling gives 10.
    EXPECT_EQ(scaled[12], 10);
}

TEST(Matrix, Transforms) {
    float persp[16], affine[16];
    mh3d_gl_perspective(60, 1.5f, 1, 100, persp);
    mh3d_gl_translate(1, 2, 3, affine);
    const float p[3] = {0.5f, -0.25f, -10};
    float out[3], h[4];
    const float ph[4] = {p[0], p[1], p[2], 1};
    // A perspective matrix puts -z into w, so the point at z = -10 gets w = 10. The 3D form must
    // return the homogeneous x, y, z divided by that w.
    mh3d_transform_point_H3D(h, persp, ph);
    mh3d_transform_point_3D(out, persp, p);
    EXPECT_NEAR(h[3], 10, 1e-6);
    for (int i = 0; i < 3; ++i)
        EXPECT_FLOAT_EQ(out[i], h[i] / h[3]);
    // With a translation w stays 1 and the division changes nothing: 0.5 + 1, -0.25 + 2 and -10 +
    // 3.
    mh3d_transform_point_3D(out, affine, p);
    EXPECT_FLOAT_EQ(out[0], 1.5f);
    EXPECT_FLOAT_EQ(out[1], 1.75f);
    EXPECT_FLOAT_EQ(out[2], -7);

    // Vectors ignore the translation and keep their w.
    const float v[4] = {1, 2, 3, 0};
    mh3d_transform_vector_H3D(h, affine, v);
    EXPECT_EQ(h[0], 1);
    EXPECT_EQ(h[1], 2);
    EXPECT_EQ(h[2], 3);
    EXPECT_EQ(h[3], 0);
    float rot[16];
    mh3d_gl_rot(90, 'z', rot);
    // The product translates first and then turns, so its translation column holds the turned
    // offset (-2, 1, 3). The vector (1, 2, 3) also turns into (-2, 1, 3); had the translation
    // leaked in, the result would be (-4, 2, 6).
    mh3d_mul(rot, affine, rot);
    mh3d_transform_vector_3D(out, rot, v);
    EXPECT_NEAR(out[0], -2, 1e-6);
    EXPECT_NEAR(out[1], 1, 1e-6);
    EXPECT_NEAR(out[2], 3, 1e-6);
}

TEST(Matrix, ViewportMappings) {
    // Bounds are inclusive, so this viewport is 1280 pixels wide and 1023 high.
    const float vp[4] = {0, 1279, 0, 1022};
    struct Row {
        float x, y, nx, ny;
    };
    // The first two rows are the outer edges, half a pixel beyond the end centres. The last row is
    // the centre of pixel 0, which lies half a pixel inside: 0.5 * 2 / 1280 = 1 / 1280 above -1.
    const Row rows[] = {
        {-0.5f, -0.5f, -1, -1},
        {1279.5f, 1022.5f, 1, 1},
        {639.5f, 511, 0, 0},
        {0, 0, -1 + 1 / 1280.0f, -1 + 1 / 1023.0f},
    };
    for (const Row& r : rows) {
        float nx, ny, x, y;
        viewport_to_normalized_v2d(r.x, r.y, vp, &nx, &ny);
        EXPECT_NEAR(nx, r.nx, 1e-6);
        EXPECT_NEAR(ny, r.ny, 1e-6);
        v2d_normalized_to_viewport(nx, ny, vp, &x, &y);
        EXPECT_NEAR(x, r.x, 1e-3);
        EXPECT_NEAR(y, r.y, 1e-3);
    }

    float h[4];
    // Unlike the mapping above, pixel 0 itself gives -1 here and pixel 1279 gives +1, so the two
    // mappings must not be mixed for one point.
    viewport_to_normalized_vh3d(0, 0, 0, vp, 0, 1000, h);
    EXPECT_FLOAT_EQ(h[0], -1);
    EXPECT_FLOAT_EQ(h[1], -1);
    EXPECT_FLOAT_EQ(h[2], -1);
    EXPECT_FLOAT_EQ(h[3], 1);
    viewport_to_normalized_vh3d(1279, 1022, 1000, vp, 0, 1000, h);
    EXPECT_FLOAT_EQ(h[0], 1);
    EXPECT_FLOAT_EQ(h[1], 1);
    EXPECT_FLOAT_EQ(h[2], 1);
    short x, y;
    int z;
    const float hw[4] = {0.5f, -0.5f, 0, 2}; // homogeneous divide by 2
    // After the divide x is 0.25 and y is -0.25. That gives 639.5 + 159.875 = 799.375 and 511 -
    // 127.75 = 383.25, expected as 799 and 383, while depth 0 is the middle of 0..1000.
    vh3d_normalized_to_viewport(hw, vp, 0, 1000, &x, &y, &z);
    EXPECT_EQ(x, short(639.5 + 0.25 * 639.5));
    EXPECT_EQ(y, short(511 - 0.25 * 511));
    EXPECT_EQ(z, 500);
    viewport_to_normalized_vh3d(320, 700, 250, vp, 0, 1000, h);
    vh3d_normalized_to_viewport(h, vp, 0, 1000, &x, &y, &z);
    // The outputs are whole numbers, so a round trip may lose a fraction; one unit of difference
    // is accepted.
    EXPECT_NEAR(x, 320, 1);
    EXPECT_NEAR(y, 700, 1);
    EXPECT_NEAR(z, 250, 1);
}

TEST(Matrix, Ortho2MapsPixelCentres) {
    float m[16], out[4];
    // The window runs from half a pixel before the first centre to half a pixel after the last,
    // 720 by 486 pixels, so the end centres land 1 / 720 and 1 / 486 inside the edges.
    mh3d_gl_ortho2(-0.5f, 719.5f, -0.5f, 485.5f, m);
    const float a[4] = {0, 0, 0, 1}, b[4] = {719, 485, 0, 1};
    mh3d_transform_point_H3D(out, m, a);
    EXPECT_NEAR(out[0], -1 + 1 / 720.0, 1e-6);
    EXPECT_NEAR(out[1], -1 + 1 / 486.0, 1e-6);
    mh3d_transform_point_H3D(out, m, b);
    EXPECT_NEAR(out[0], 1 - 1 / 720.0, 1e-6);
    EXPECT_NEAR(out[1], 1 - 1 / 486.0, 1e-6);
}

TEST(Matrix, ViewportZoomPanMatchesItsWindowPosition) {
    const float vp[4] = {0, 720, 0, 486}; // whole-number centre (360, 243)
    struct Row {
        float x, y, px, py, zoom;
    };
    const Row rows[] = {
        {100, 50, 0, 0, 2},
        {360, 243, 10, -20, 4},
        {700, 10, -5, 5, 0.5f},
        {0, 486, 0, 0, 1},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.x);
        int ox, oy;
        float m[16];
        mh3d_viewport_zoom_pan(r.x, r.y, r.px, r.py, r.zoom, vp, &ox, &oy, m);
        // The offset from the centre is cut to an integer before the centre is added back. For the
        // third row (700 - 5 - 360) * 0.5 = 167.5 becomes 167, giving 527.
        EXPECT_EQ(ox, int((r.x + r.px - 360) * r.zoom) + 360);
        EXPECT_EQ(oy, int((r.y + r.py - 243) * r.zoom) + 243);
        float n[4] = {0, 0, 0, 1}, moved[4], want[2];
        viewport_to_normalized_v2d(r.x, r.y, vp, &n[0], &n[1]);
        mh3d_transform_point_H3D(moved, m, n);
        // The matrix is held to the truncated window position, not the exact one: half a pixel is
        // about 0.0014 in normalized units here, far above the 1e-5 allowed.
        viewport_to_normalized_v2d(float(ox), float(oy), vp, &want[0], &want[1]);
        EXPECT_NEAR(moved[0], want[0], 1e-5);
        EXPECT_NEAR(moved[1], want[1], 1e-5);
    }
}

TEST(Matrix, LookAtAlongAnAxis) {
    float m[16], want[16];
    // Looking down -z with y up is already GL's own eye direction, so only the move by -10
    // remains.
    mh3d_gl_lookat(0, 0, 10, 0, 0, 0, 0, m);
    mh3d_gl_translate(0, 0, -10, want);
    EXPECT_TRUE(near(m, want));
    // Straight down the y axis: no turn about y, only the tilt.
    mh3d_gl_lookat(0, 5, 0, 0, 0, 0, 0, m);
    // The reference point must land 5 units straight ahead, at z = -5. The line of sight is
    // parallel to the up direction here, a case gluLookAt cannot serve as a reference for, so the
    // result is checked directly, including that no element is NaN or infinite.
    const float p[4] = {0, 0, 0, 1};
    float out[4];
    mh3d_transform_point_H3D(out, m, p);
    EXPECT_NEAR(out[0], 0, 1e-6);
    EXPECT_NEAR(out[1], 0, 1e-6);
    EXPECT_NEAR(out[2], -5, 1e-6);
    for (float e : m)
        EXPECT_TRUE(std::isfinite(e));
}

// The OpenGL matrices themselves, read back from a context on the test display.
class MatrixGl : public ::testing::Test {
protected:
    // A failed ASSERT leaves this function at once with the later members still null or 0, and
    // TearDown runs all the same.
    void SetUp() override {
        dpy_ = testsupport::OpenTestDisplay();
        ASSERT_NE(dpy_, nullptr);
        int attrs[] = {GLX_RGBA, None};
        vi_ = glXChooseVisual(dpy_, DefaultScreen(dpy_), attrs);
        ASSERT_NE(vi_, nullptr);
        Window root = RootWindow(dpy_, vi_->screen);
        XSetWindowAttributes swa{};
        // The window uses the visual GLX chose, which may differ from the root's, so it needs a
        // colormap made for that visual.
        swa.colormap = XCreateColormap(dpy_, root, vi_->visual, AllocNone);
        win_ = XCreateWindow(dpy_, root, 0, 0, 16, 16, 0, vi_->depth, InputOutput, vi_->visual,
                             CWColormap, &swa);
        ctx_ = glXCreateContext(dpy_, vi_, nullptr, True);
        ASSERT_NE(ctx_, nullptr);
        ASSERT_TRUE(glXMakeCurrent(dpy_, win_, ctx_));
        // The mode stays selected for the whole test: the replayed calls act on the current
        // matrix, while the helper reads back the projection matrix.
        glMatrixMode(GL_PROJECTION);
    }
    void TearDown() override {
        if (ctx_) {
            // The context is released before it is destroyed, and the display is closed last
            // because the calls before it still use the connection.
            glXMakeCurrent(dpy_, None, nullptr);
            glXDestroyContext(dpy_, ctx_);
        }
        if (win_) XDestroyWindow(dpy_, win_);
        if (vi_) XFree(vi_);
        if (dpy_) XCloseDisplay(dpy_);
    }
    // The projection matrix GL builds from an identity by the given calls.
    static Matrix gl(const std::function<void()>& calls) {
        // Starting from the identity keeps one comparison's result out of the next.
        glLoadIdentity();
        calls();
        Matrix m;
        glGetFloatv(GL_PROJECTION_MATRIX, m.data());
        // A call that GL rejects would leave the matrix unchanged and give a misleading mismatch.
        // EXPECT is used because ASSERT cannot appear in a function that returns a value.
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
        // Callers take data() of this temporary inside the comparison call; it lives until that
        // full expression ends, so the pointer must not be kept longer.
        return m;
    }

    // The empty defaults tell TearDown which resources were really acquired.
    Display* dpy_ = nullptr;
    XVisualInfo* vi_ = nullptr;
    Window win_ = 0;
    GLXContext ctx_ = nullptr;
};

TEST_F(MatrixGl, ProjectionsMatchOpenGl) {
    struct Box {
        float l, r, b, t, n, f;
    };
    // The last box has left above right and bottom above top, so mirrored ranges are covered too.
    const Box boxes[] = {
        {-0.5f, 719.5f, -0.5f, 485.5f, -1, 1},
        {-200.5f, 1279.5f, -200.5f, 1022.5f, 0.1f, 100},
        {-3, 5, -2, 7, 1, 1000},
        {10, -10, 5, -5, 2, 3},
    };
    for (const Box& b : boxes) {
        SCOPED_TRACE(b.l);
        float m[16];
        mh3d_gl_ortho(b.l, b.r, b.b, b.t, b.n, b.f, m);
        EXPECT_TRUE(near(m, gl([&] { glOrtho(b.l, b.r, b.b, b.t, b.n, b.f); }).data()));
        mh3d_gl_ortho2(b.l, b.r, b.b, b.t, m);
        EXPECT_TRUE(near(m, gl([&] { gluOrtho2D(b.l, b.r, b.b, b.t); }).data()));
        // glFrustum accepts only positive near and far distances, so the first box, with near at
        // -1, is left out.
        if (b.n > 0) {
            mh3d_gl_window(b.l, b.r, b.b, b.t, b.n, b.f, m);
            EXPECT_TRUE(near(m, gl([&] { glFrustum(b.l, b.r, b.b, b.t, b.n, b.f); }).data()));
        }
    }
    struct Persp {
        float fovy, aspect, n, f;
    };
    const Persp persps[] = {
        {45, 4 / 3.0f, 0.1f, 100}, {90, 1, 1, 10}, {10, 0.5f, 5, 5000}, {150, 2.35f, 0.01f, 1}};
    for (const Persp& p : persps) {
        SCOPED_TRACE(p.fovy);
        float m[16];
        mh3d_gl_perspective(p.fovy, p.aspect, p.n, p.f, m);
        EXPECT_TRUE(near(m, gl([&] { gluPerspective(p.fovy, p.aspect, p.n, p.f); }).data()));
    }
}

TEST_F(MatrixGl, ViewingMatricesMatchOpenGl) {
    struct Look {
        float vx, vy, vz, px, py, pz, twist;
    };
    // No line of sight here is vertical, since gluLookAt with y up has no defined result for one.
    const Look looks[] = {
        {0, 0, 10, 0, 0, 0, 0},    {3, 4, 5, 0, 0, 0, 0},    {-2, 1, 7, 1, -3, -2, 0},
        {10, -5, -3, 0, 2, 1, 30}, {0, 0, -4, 0, 0, 0, -90}, {1, 1, 1, 2, 5, 2, 12.5f},
    };
    for (const Look& k : looks) {
        SCOPED_TRACE(testing::Message() << k.vx << "," << k.vy << "," << k.vz);
        float m[16];
        mh3d_gl_lookat(k.vx, k.vy, k.vz, k.px, k.py, k.pz, k.twist, m);
        EXPECT_TRUE(near(m, gl([&] {
                                // GL applies the last call first, so the roll stated before
                                // gluLookAt acts after it, in eye space about the line of sight.
                                glRotatef(-k.twist, 0, 0, 1);
                                gluLookAt(k.vx, k.vy, k.vz, k.px, k.py, k.pz, 0, 1, 0);
                            }).data(),
                         1e-5));
    }

    float m[16];
    // Angles are tenths: azimuth 45, incidence 30 and twist -15 degrees. Each is negated in the
    // matrix, hence +15, -30 and -45 in the GL calls.
    mh3d_gl_polarview(12, 450, 300, -150, m);
    EXPECT_TRUE(near(m, gl([] {
                            glTranslatef(0, 0, -12);
                            glRotatef(15, 0, 0, 1);
                            glRotatef(-30, 1, 0, 0);
                            glRotatef(-45, 0, 0, 1);
                        }).data()));

    for (const char axis : {'x', 'y', 'z'}) {
        SCOPED_TRACE(axis);
        mh3d_gl_rot(37.5f, axis, m);
        // The three comparisons turn into 1 or 0 and so form the unit axis.
        EXPECT_TRUE(
            near(m, gl([&] { glRotatef(37.5f, axis == 'x', axis == 'y', axis == 'z'); }).data()));
    }
}

TEST_F(MatrixGl, ProductMatchesGlMultMatrix) {
    float m[16], t[16], r[16];
    mh3d_gl_perspective(50, 1.25f, 1, 50, m);
    mh3d_gl_translate(1, -2, -8, t);
    mh3d_gl_rot(20, 'x', r);
    mh3d_mul(t, r, t); // T times R
    // The expected product must be taken before the next multiplication overwrites m, which the
    // calls read by reference.
    const Matrix want = gl([&] {
        glMultMatrixf(m);
        glMultMatrixf(t);
    });
    mh3d_mul(m, t, m);
    EXPECT_TRUE(near(m, want.data()));
}

// A pick matrix is a zoom about the picked point: gluPickMatrix over a region 1/z of the
// viewport is the normalized zoom by z that brings that point to the centre.
TEST_F(MatrixGl, PickMatrixIsANormalizedZoom) {
    struct Pick {
        float x, y, zoom;
    };
    const Pick picks[] = {{100, 50, 4}, {639.5f, 511.5f, 2}, {0, 1022, 16}, {1000, 3, 1}};
    // GL wants an origin and a size, whereas the library's viewport holds the first and last
    // pixel; both describe the same 1280 by 1023 area.
    const GLint viewport[4] = {0, 0, 1280, 1023};
    const float vp[4] = {0, 1279, 0, 1022};
    for (const Pick& p : picks) {
        SCOPED_TRACE(p.x);
        float nx, ny, m[16];
        viewport_to_normalized_v2d(p.x, p.y, vp, &nx, &ny);
        // Panning by the negated position brings the picked point to 0, where the zoom leaves it.
        mh3d_normalized_zoom_pan(-nx, -ny, p.zoom, m);
        // GL puts pixel centres at half units.
        EXPECT_TRUE(near(m, gl([&] {
                                // At zoom 4 the picked region is 320 by 255.75 pixels, a quarter
                                // of the viewport each way.
                                gluPickMatrix(p.x + 0.5, p.y + 0.5, 1280 / p.zoom, 1023 / p.zoom,
                                              const_cast<GLint*>(viewport));
                            }).data(),
                         1e-5));
    }
}

TEST_F(MatrixGl, StereoPerspective) {
    struct Eye {
        float fovy, aspect, n, f, convergence, offset;
    };
    const Eye eyes[] = {{40, 1.33f, 1, 100, 10, 0.3f}, {60, 1, 0.5f, 20, 5, -0.3f}};
    for (const Eye& e : eyes) {
        SCOPED_TRACE(e.offset);
        float m[16];
        mh3d_stereo_perspective(e.fovy, e.aspect, e.n, e.f, e.convergence, e.offset, m);
        // stereo_perspective multiplies the current matrix, so after the helper's identity the
        // matrix read back is its own contribution alone.
        const Matrix got =
            gl([&] { stereo_perspective(e.fovy, e.aspect, e.n, e.f, e.convergence, e.offset); });
        EXPECT_TRUE(near(m, got.data()));
        // The frustum looks up the y axis like any other: a point above the axis stays above.
        const float above[4] = {0, 1, -e.n * 2, 1};
        float out[4];
        // The point lies at twice the near distance, in front of the eye, so w is positive and the
        // sign of y survives the divide.
        mh3d_transform_point_H3D(out, m, above);
        EXPECT_GT(out[1] / out[3], 0);
        // The point of convergence on the axis between the eyes lies at the picture centre.
        const float conv[4] = {0, 0, -e.convergence, 1};
        // At this distance the skew of the frustum must cancel the eye's sideways shift; the two
        // cases use offsets of opposite sign, so both directions are covered.
        mh3d_transform_point_H3D(out, m, conv);
        EXPECT_NEAR(out[0] / out[3], 0, 1e-5);
    }
}

} // namespace
