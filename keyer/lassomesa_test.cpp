// Masks against Mesa: the same shapes drawn with GL under the test run's X server (a test-only
// drawing: the tessellator with odd winding, the smooth-shaded quad strip of the feather band),
// read back and compared with the CPU rendering: exact without feather, within one level across
// the feather band. A concave feathered mask is also held against a golden picture.
#include "keyer/lassorender.h"

#include <gtest/gtest.h>

#include <GL/gl.h>
#include <GL/glu.h>
#include <GL/glx.h>

#include <cstdlib>
#include <vector>

#include "frame/colordepth.h"
#include "ip/ipinit.h"
#include "testsupport/testsupport.h"

namespace {

// The window, the GL projection, the image set-up and the buffers all share this size, so GL and
// CPU pixels compare index by index.
constexpr int MesaW = 160, MesaH = 120;

// Owns the display connection, window and context for one test. Without a display the constructor
// stops early with the other members still null, so a test must check dpy and ctx before drawing.
struct Gl {
    Display* dpy = nullptr;
    Window win = 0;
    GLXContext ctx = nullptr;
    XVisualInfo* vi = nullptr;
    Gl() {
        dpy = testsupport::OpenTestDisplay();
        if (!dpy) return;
        int attrs[] = {
            GLX_RGBA, GLX_DOUBLEBUFFER, GLX_RED_SIZE, 8, GLX_GREEN_SIZE, 8, GLX_BLUE_SIZE, 8, None};
        vi = glXChooseVisual(dpy, DefaultScreen(dpy), attrs);
        Window root = RootWindow(dpy, vi->screen);
        XSetWindowAttributes swa{};
        // A window whose visual differs from the root's needs a colormap made for that visual, or
        // X refuses to create it.
        swa.colormap = XCreateColormap(dpy, root, vi->visual, AllocNone);
        win = XCreateWindow(dpy, root, 0, 0, MesaW, MesaH, 0, vi->depth, InputOutput, vi->visual,
                            CWColormap, &swa);
        XMapWindow(dpy, win);
        ctx = glXCreateContext(dpy, vi, nullptr, True);
        glXMakeCurrent(dpy, win, ctx);
    }
    ~Gl() {
        if (!dpy) return;
        // The context is released before it is destroyed, and the display is closed last because
        // the other calls need it.
        glXMakeCurrent(dpy, None, nullptr);
        glXDestroyContext(dpy, ctx);
        XDestroyWindow(dpy, win);
        XFree(vi);
        XCloseDisplay(dpy);
    }
};

// Receives the data pointer given to gluTessVertex, or one made by Combine, so both must point to
// three doubles.
void Vertex(void* v) {
    glVertex3dv(static_cast<const GLdouble*>(v));
}
void Begin(GLenum mode) {
    glBegin(mode);
}
void End() {
    glEnd();
}
// GLU calls this where edges cross and a vertex is needed that the outline lacks. Without it the
// self-crossing star could not be tessellated. The weights go unused since a vertex carries
// nothing but its position.
void Combine(GLdouble c[3], void* [4], GLfloat[4], void** out) {
    auto* v = new GLdouble[3]{c[0], c[1], c[2]}; // a few bytes per crossing, kept to the end
    *out = v;
}

// GL fills convex polygons only, so concave and crossing outlines are split up first.
void Tessellate(const std::vector<LassoPoint>& pts) {
    GLUtesselator* t = gluNewTess();
    gluTessCallback(t, GLU_TESS_VERTEX, (void (*)())Vertex);
    gluTessCallback(t, GLU_TESS_BEGIN, (void (*)())Begin);
    gluTessCallback(t, GLU_TESS_END, (void (*)())End);
    gluTessCallback(t, GLU_TESS_COMBINE, (void (*)())Combine);
    // Odd winding leaves doubly enclosed areas empty: the star's outline goes twice round its
    // centre, so the centre stays background.
    gluTessProperty(t, GLU_TESS_WINDING_RULE, GLU_TESS_WINDING_ODD);
    // Sized in full beforehand, because GLU holds pointers into it until gluTessEndPolygon and a
    // growing vector would move the vertices.
    std::vector<GLdouble> v(pts.size() * 3);
    gluTessBeginPolygon(t, nullptr);
    gluTessBeginContour(t);
    for (size_t i = 0; i < pts.size(); i++) {
        v[i * 3] = pts[i].x, v[i * 3 + 1] = pts[i].y, v[i * 3 + 2] = 0;
        gluTessVertex(t, &v[i * 3], &v[i * 3]);
    }
    gluTessEndContour(t);
    gluTessEndPolygon(t);
    gluDeleteTess(t);
}

// The current lasso drawn by GL as the renderer draws it, read back as 8-bit levels.
std::vector<uint8_t> MesaDraw() {
    glViewport(0, 0, MesaW, MesaH);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // The half-pixel shift puts whole coordinates on pixel centres: x = 5 lands at window position
    // 5.5, the middle of pixel 5.
    glOrtho(-0.5, MesaW - 0.5, -0.5, MesaH - 0.5, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glShadeModel(GL_SMOOTH);
    // Dithering could change levels from pixel to pixel and spoil the exact comparison.
    glDisable(GL_DITHER);
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    const LassoPolygon& p = CL->Poly;
    std::vector<LassoPoint> outline(p.p, p.p + p.Nbp), inner;
    if (CL->FeatherOn) {
        for (int i = 0; i < p.Nbp; i++)
            inner.push_back(LassoFeatherPoint(&p, i, (float)CL->FeatherSize));
        glBegin(GL_QUAD_STRIP);
        // One step more than there are points closes the band: with four points, i = 4 repeats
        // point 0. Each step gives a black outline vertex and a white feather vertex, and smooth
        // shading fills the levels between.
        for (int i = 0; i <= p.Nbp; i++) {
            glColor3f(0, 0, 0);
            glVertex2f(outline[i % p.Nbp].x, outline[i % p.Nbp].y);
            glColor3f(1, 1, 1);
            glVertex2f(inner[i % p.Nbp].x, inner[i % p.Nbp].y);
        }
        glEnd();
    }
    glColor3f(1, 1, 1);
    Tessellate(CL->FeatherOn ? inner : outline);
    glFinish();
    std::vector<uint8_t> out(MesaW * MesaH);
    // The buffers are never swapped, so the drawing is still in the back one.
    glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, MesaW, MesaH, GL_RED, GL_UNSIGNED_BYTE, out.data());
    return out;
}

// Renders the current lasso at full level on zero. The buffer has one byte per pixel, so the depth
// must be 8 bits when this is called.
std::vector<uint8_t> CpuDraw() {
    std::vector<uint8_t> out(MesaW * MesaH);
    static const float one[4] = {1, 1, 1, 0}, zero[4] = {0, 0, 0, 0};
    LassoRender(out.data(), CLR_FMT_MONO, one, zero);
    return out;
}

struct Shape {
    const char* name;
    std::vector<LassoPoint> points;
    int feather;
};

// The two feathered shapes have the same corners in opposite order, which covers a band on either
// side of the outline.
const Shape kShapes[] = {
    {"square on pixel centres", {{5, 5}, {60, 5}, {60, 40}, {5, 40}}, 0},
    {"concave with half pixels", {{10, 10}, {90.5f, 12}, {70, 60.5f}, {40, 30}, {20, 100}}, 0},
    {"self-crossing star", {{80, 10}, {100, 100}, {20, 40}, {140, 40}, {60, 100}}, 0},
    {"slanted edges", {{3.25f, 7.75f}, {150.1f, 20.3f}, {120.6f, 110.9f}, {33.3f, 90.2f}}, 0},
    {"feathered counter-clockwise", {{20, 20}, {120, 20}, {130, 100}, {30, 90}}, 6},
    {"feathered clockwise", {{20, 20}, {30, 90}, {130, 100}, {120, 20}}, 6},
};

// Writes into the current lasso, which must exist, and its point table must have room for the
// shape. A feather of 0 turns feathering off.
void SetShape(const Shape& s) {
    CL->Poly.Nbp = (int)s.points.size();
    for (size_t i = 0; i < s.points.size(); i++)
        CL->Poly.p[i] = s.points[i];
    CL->FeatherOn = s.feather > 0;
    CL->FeatherSize = s.feather;
}

TEST(LassoMesa, MasksMatchGL) {
    ClrSetDepth(8, 0);
    IP_Init(nullptr, nullptr, MesaW, MesaH, MesaW * MesaH, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
            0, 0, 0);
    Gl gl;
    ASSERT_TRUE(gl.dpy && gl.ctx);
    LassoRecord* l = LassoAllocate(LASSO_POLYGON);
    for (const Shape& s : kShapes) {
        SetShape(s);
        const auto mesa = MesaDraw(), cpu = CpuDraw();
        int differ = 0, worst = 0;
        for (int i = 0; i < MesaW * MesaH; i++) {
            // The bytes widen to int before the subtraction, so a negative difference is kept for
            // abs.
            const int d = std::abs(mesa[i] - cpu[i]);
            differ += d != 0;
            worst = std::max(worst, d);
        }
        if (s.feather == 0)
            EXPECT_EQ(differ, 0) << s.name;
        else
            EXPECT_LE(worst, 1) << s.name << ": " << differ << " pixels differ";
    }
    LassoDeallocate(&l);
}

// Into a three-channel buffer every channel takes its own fill and background where a plain
// polygon covers a pixel or not (the one-channel picture says which), at 8 and 12 bits, and a
// feathered one's first channel is the one-channel picture.
TEST(LassoMesa, ThreeChannelsTakeTheirOwnLevels) {
    LassoRecord* l = LassoAllocate(LASSO_POLYGON);
    for (int bits : {8, 12})
        for (const Shape& s : kShapes) {
            ClrSetDepth(bits, 0);
            IP_Init(nullptr, nullptr, MesaW, MesaH, MesaW * MesaH, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                    0, 0, 0, 0, 0, 0);
            SetShape(s);
            const int n = MesaW * MesaH;
            // One buffer type serves both depths: at 12 bits each level fills a 16-bit word, and
            // at 8 bits the levels are packed as bytes in the front half.
            std::vector<uint16_t> mono(n), rgb(3 * n);
            static const float one[4] = {1, 1, 1, 0}, zero[4] = {0, 0, 0, 0};
            static const float fill[4] = {1, 0, 0.5f, 0}, background[4] = {0, 1, 0.25f, 0};
            LassoRender(mono.data(), CLR_FMT_MONO, one, zero);
            LassoRender(rgb.data(), CLR_FMT_RGB, fill, background);
            const bool wide = bits == 12;
            auto at = [&](const std::vector<uint16_t>& b, int i) {
                return wide ? (int)b[i] : (int)reinterpret_cast<const uint8_t*>(b.data())[i];
            };
            // Levels of 12 bits sit in the upper bits of the word, hence the shift by 4. The
            // fractions round to nearest: 0.5 * 255 = 127.5 gives 128, and 0.25 * 4095 = 1023.75
            // gives 1024.
            const int lmt = wide ? 4095 << 4 : 255, half = wide ? 2048 << 4 : 128,
                      quarter = wide ? 1024 << 4 : 64;
            int wrong = 0;
            for (int i = 0; i < n; i++) {
                const int m = at(mono, i);
                // The first channel has the same fill and background as the one-channel picture, 1
                // and 0, so it must match everywhere, feather band included.
                wrong += at(rgb, 3 * i) != m;
                if (s.feather) continue;
                const bool inside = m == lmt;
                // A plain mask has no levels in between, so a pixel that is not full must be 0.
                wrong += !inside && m != 0;
                wrong += at(rgb, 3 * i + 1) != (inside ? 0 : lmt);
                wrong += at(rgb, 3 * i + 2) != (inside ? half : quarter);
            }
            EXPECT_EQ(wrong, 0) << s.name << ", " << bits << " bits";
        }
    ClrSetDepth(8, 0);
    LassoDeallocate(&l);
}

TEST(LassoMesa, FeatherPointsOfASquare) {
    LassoRecord* l = LassoAllocate(LASSO_POLYGON);
    LassoPolygon sq{};
    sq.Nbp = 4;
    sq.p[0] = {0, 0}, sq.p[1] = {100, 0}, sq.p[2] = {100, 100}, sq.p[3] = {0, 100};
    // The feather size is measured along the corner's bisector: 10 at 45 degrees is 10 / sqrt(2) =
    // 7.07 in x and in y, and 100 - 7.07 = 92.93 at the far sides.
    const LassoPoint want[4] = {{7.07f, 7.07f}, {92.93f, 7.07f}, {92.93f, 92.93f}, {7.07f, 92.93f}};
    for (int i = 0; i < 4; i++) {
        const LassoPoint f = LassoFeatherPoint(&sq, i, 10);
        EXPECT_NEAR(f.x, want[i].x, 0.005f) << i;
        EXPECT_NEAR(f.y, want[i].y, 0.005f) << i;
    }
    std::swap(sq.p[1], sq.p[3]); // clockwise: the feather points lie outside
    const LassoPoint f = LassoFeatherPoint(&sq, 0, 10);
    EXPECT_NEAR(f.x, -7.07f, 0.005f);
    EXPECT_NEAR(f.y, -7.07f, 0.005f);
    LassoDeallocate(&l);
}

TEST(LassoMesa, ConcaveFeatheredGolden) {
    ClrSetDepth(8, 0);
    IP_Init(nullptr, nullptr, MesaW, MesaH, MesaW * MesaH, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
            0, 0, 0);
    LassoRecord* l = LassoAllocate(LASSO_POLYGON);
    SetShape({"concave feathered", {{10, 10}, {150, 15}, {80, 50}, {140, 110}, {15, 100}}, 8});
    const auto cpu = CpuDraw();
    const auto path = testsupport::SourceDir() / "keyer/testdata/concave-feather.pgm";
    std::string pgm = "P5\n" + std::to_string(MesaW) + " " + std::to_string(MesaH) + "\n255\n";
    // Row 0 of the rendering is the bottom one, while a PGM starts at the top, so the rows are
    // written from 119 down to 0.
    for (int y = MesaH - 1; y >= 0; y--)
        pgm.append(reinterpret_cast<const char*>(cpu.data()) + y * MesaW, MesaW);
    // With the variable set, the file is rewritten first and the comparison below then checks the
    // picture against itself.
    if (getenv("ZINTH_UPDATE_GOLDEN")) testsupport::WriteFile(path, pgm);
    EXPECT_EQ(testsupport::ReadFile(path), pgm);
    // The inner polygon is filled by odd winding: the notch between the arms stays background.
    EXPECT_EQ(cpu[55 * MesaW + 130], 0);
    // Pixel (40, 30) lies well inside the feather band, so it has the full level.
    EXPECT_EQ(cpu[30 * MesaW + 40], 255);
    // 12 bits: the same shape on 4096 levels.
    ClrSetDepth(12, 0);
    std::vector<uint16_t> wide(MesaW * MesaH);
    static const float one[4] = {1, 1, 1, 0}, zero[4] = {0, 0, 0, 0};
    LassoRender(wide.data(), CLR_FMT_MONO, one, zero);
    // The shift brings the level back to 0..4095 before it is scaled to 255. Rounding to 8 bits
    // can be off by 0.5 and rounding to 12 bits by half a step, 255 / 4095 / 2 = 0.031, so 0.531
    // together stays under the 0.54 allowed.
    for (int i = 0; i < MesaW * MesaH; i++)
        ASSERT_NEAR((wide[i] >> 4) / 4095.0 * 255, cpu[i], 0.54) << i;
    // The depth is shared by all tests, so it goes back to 8 bits.
    ClrSetDepth(8, 0);
    LassoDeallocate(&l);
}

} // namespace
