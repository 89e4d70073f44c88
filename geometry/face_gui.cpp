// What the operator sees of a curve-bounded face: a disc of Bezier segments with a round hole
// and a square hole, drawn filled, accurately and as outlines, each compared with its golden
// picture. The face lies in z = 0, tilted towards the viewer and lit, so the face normal and the
// mesh made on first drawing both show.
//
// The golden pictures testdata/face_*.ppm are the drawings this test made with
// ZINTH_WRITE_GOLDEN=1 (and checked by eye). A drawing matches when at most 0.5 % of its pixels
// differ by more than 8 in a channel (another Mesa may rasterise an edge a little differently).
#include "geometry/face.h"
#include "geometry/geometrytest.h"
#include "geometry/gltest.h"
#include "geometry/render.h"

#include <gtest/gtest.h>

#include <GL/glu.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

namespace facescreen {

constexpr int kW = 320, kH = 200;

// A circle of four Bezier segments about (cx, cy).
CrvRecord* Circle(float cx, float cy, float radius) {
    CrvRecord* c = CrvBeginClosed(BEZIER, 2);
    const float k = 0.5522847f * radius;
    for (int i = 0; i < 4; ++i) {
        float a = static_cast<float>(i) * 1.5707963f;
        float px = cx + radius * std::cos(a), py = cy + radius * std::sin(a);
        float tx = -std::sin(a) * k, ty = std::cos(a) * k;
        float in[2] = {px - tx, py - ty}, at[2] = {px, py}, out[2] = {px + tx, py + ty};
        CrvAddPt(c, SEG_BEZIER, in, at, out);
    }
    CrvEnd(c);
    return c;
}

CrvRecord* Square(float x0, float y0, float size) {
    CrvRecord* c = CrvBeginClosed(LINEAR, 2);
    const float pts[4][2] = {{x0, y0}, {x0 + size, y0}, {x0 + size, y0 + size}, {x0, y0 + size}};
    for (const auto& p : pts) {
        float q[2] = {p[0], p[1]};
        CrvAddLinPt(c, q);
    }
    CrvEnd(c);
    return c;
}

class FaceScreen : public ::testing::Test {
protected:
    void SetUp() override {
        if (!gl_.ok()) GTEST_SKIP() << "no GL context on the test display";
        face_ = geFaceBeginNew();
        geFaceAddCurve(face_, Circle(0, 0, 2.2f), 0, 0);
        geFaceAddCurve(face_, Circle(-0.7f, 0.3f, 0.8f), 1, 0);
        geFaceAddCurve(face_, Square(0.5f, -1.2f, 0.9f), 1, 0);
        geFaceEndNew(face_);
        geFaceChangeSubDiv(face_, GE_SUBDIV_STEP, 12);
        geFaceUseShading(face_, 1);
        material_ = glGenLists(1);
        glNewList(material_, GL_COMPILE);
        const float diffuse[4] = {0.3f, 0.6f, 0.9f, 1}, specular[4] = {1, 1, 1, 1};
        glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, diffuse);
        glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, specular);
        glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, 30);
        glEndList();
    }
    void TearDown() override {
        if (face_) geFaceDispose(face_);
        if (material_) glDeleteLists(material_, 1);
    }

    void Scene(const std::function<void()>& draw, bool lit) {
        glViewport(0, 0, kW, kH);
        glClearColor(0.1f, 0.1f, 0.12f, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glEnable(GL_DEPTH_TEST);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        gluPerspective(35, double(kW) / kH, 1, 50);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        gluLookAt(0, -6, 6, 0, 0, 0, 0, 0, 1);
        if (lit) {
            glEnable(GL_LIGHTING);
            glEnable(GL_LIGHT0);
            const float pos[4] = {-3, -4, 6, 1}, white[4] = {1, 1, 1, 1},
                        dim[4] = {0.1f, 0.1f, 0.1f, 1};
            glLightfv(GL_LIGHT0, GL_POSITION, pos);
            glLightfv(GL_LIGHT0, GL_DIFFUSE, white);
            glLightfv(GL_LIGHT0, GL_SPECULAR, white);
            glLightModelfv(GL_LIGHT_MODEL_AMBIENT, dim);
        } else {
            glDisable(GL_LIGHTING);
            glColor3f(0.9f, 0.9f, 0.5f);
        }
        glPushMatrix();
        glRotatef(20, 0, 0, 1);
        draw();
        glPopMatrix();
        glDisable(GL_LIGHTING);
        glDisable(GL_DEPTH_TEST);
    }

    void ExpectGolden(const char* name) { gl_.ExpectGolden(name); }

    geometrytest::GLContext gl_{kW, kH};
    FaceRecord* face_ = nullptr;
    GLuint material_ = 0;
};

TEST_F(FaceScreen, FilledWithItsHoles) {
    Scene([&] { geFaceRender(face_, 0, 1, &material_, 1); }, true);
    EXPECT_NE(face_->mesh, nullptr); // made on first drawing
    ExpectGolden("face_filled.ppm");
}

TEST_F(FaceScreen, AccurateLikeFilled) {
    geRenderSetAccuracy(4);
    Scene([&] { geFaceRenderAccurate(face_, 0, 1, &material_, 1); }, true);
    ExpectGolden("face_accurate.ppm");
}

TEST_F(FaceScreen, OutlinesOfEveryCurve) {
    Scene([&] { geFaceRenderOutline(face_, &material_, 1); }, false);
    ExpectGolden("face_outline.ppm");
}

} // namespace facescreen
