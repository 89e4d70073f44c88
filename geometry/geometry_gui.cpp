// What the operator sees of polyhedra: a smooth cylinder and an extruded star, lit with a
// highlight and textured with a checker through the caller's texture-coordinate generation,
// drawn plainly, accurately at a coarse and a fine accuracy, and as outlines, each compared with
// its golden picture.
//
// The golden pictures testdata/phedron_*.ppm are the drawings this test made with
// ZINTH_WRITE_GOLDEN=1 (and checked by eye). A drawing matches when at most 0.5 % of its pixels
// differ by more than 8 in a channel (another Mesa may rasterise an edge a little differently).
#include "geometry/draw.h"
#include "geometry/edges.h"
#include "geometry/geometrytest.h"
#include "geometry/gltest.h"
#include "geometry/render.h"

#include <gtest/gtest.h>

#include <GL/glu.h>

#include <cstdlib>
#include <string>

namespace {

constexpr int kW = 320, kH = 200;

class PHedronScreen : public ::testing::Test {
protected:
    void SetUp() override {
        if (!gl_.ok()) GTEST_SKIP() << "no GL context on the test display";
        cylinder_ = geometrytest::Cylinder(24, 2.5f);
        star_ = geometrytest::ExtrudedStar(geometrytest::RegularStar(5, 1.4f, 0.6f), 0.5f);
        for (PHedronRecord* p : {cylinder_, star_}) {
            gePHedronSetSmoothAngle(p, GE_DEFAULT_SMOOTH_ANGLE);
            gePHedronUseShading(p, 1);
        }
        material_ = glGenLists(1);
        glNewList(material_, GL_COMPILE);
        const float diffuse[4] = {0.8f, 0.8f, 0.8f, 1}, specular[4] = {1, 1, 1, 1};
        glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, diffuse);
        glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, specular);
        glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, 60);
        glEndList();
        // A checker, mapped by the caller's generation: the polyhedra carry no coordinates.
        unsigned char checker[8 * 8 * 3];
        for (int i = 0; i < 64; ++i) {
            bool dark = ((i % 8) + (i / 8)) % 2;
            checker[i * 3] = dark ? 60 : 255;
            checker[i * 3 + 1] = dark ? 90 : 230;
            checker[i * 3 + 2] = dark ? 160 : 200;
        }
        glGenTextures(1, &texture_);
        glBindTexture(GL_TEXTURE_2D, texture_);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, 8, 8, 0, GL_RGB, GL_UNSIGNED_BYTE, checker);
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
        const float s[4] = {0.5f, 0, 0, 0}, t[4] = {0, 0, 0.5f, 0};
        glTexGeni(GL_S, GL_TEXTURE_GEN_MODE, GL_OBJECT_LINEAR);
        glTexGeni(GL_T, GL_TEXTURE_GEN_MODE, GL_OBJECT_LINEAR);
        glTexGenfv(GL_S, GL_OBJECT_PLANE, s);
        glTexGenfv(GL_T, GL_OBJECT_PLANE, t);
    }
    void TearDown() override {
        gePHedronDispose(cylinder_);
        gePHedronDispose(star_);
        if (material_) glDeleteLists(material_, 1);
        if (texture_) glDeleteTextures(1, &texture_);
    }

    void Scene(const std::function<void(PHedronRecord*)>& draw, bool lit) {
        glViewport(0, 0, kW, kH);
        glClearColor(0.1f, 0.1f, 0.12f, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glEnable(GL_DEPTH_TEST);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        gluPerspective(35, double(kW) / kH, 1, 50);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        gluLookAt(0, -9, 4, 0, 0, 1, 0, 0, 1);
        if (lit) {
            glEnable(GL_LIGHTING);
            glEnable(GL_LIGHT0);
            const float pos[4] = {-4, -6, 8, 1}, white[4] = {1, 1, 1, 1},
                        dim[4] = {0.1f, 0.1f, 0.1f, 1};
            glLightfv(GL_LIGHT0, GL_POSITION, pos);
            glLightfv(GL_LIGHT0, GL_DIFFUSE, white);
            glLightfv(GL_LIGHT0, GL_SPECULAR, white);
            glLightModelfv(GL_LIGHT_MODEL_AMBIENT, dim);
            glLightModeli(GL_LIGHT_MODEL_COLOR_CONTROL, GL_SEPARATE_SPECULAR_COLOR);
            glEnable(GL_TEXTURE_2D);
        } else {
            glDisable(GL_LIGHTING);
            glDisable(GL_TEXTURE_2D);
            glColor3f(0.9f, 0.9f, 0.5f);
        }
        glPushMatrix();
        glTranslatef(-1.8f, 0, 0);
        draw(cylinder_);
        glPopMatrix();
        glPushMatrix();
        glTranslatef(1.8f, 0, 0.6f);
        glRotatef(80, 1, 0, 0);
        draw(star_);
        glPopMatrix();
        glDisable(GL_LIGHTING);
        glDisable(GL_TEXTURE_2D);
        glDisable(GL_DEPTH_TEST);
        EXPECT_FALSE(glIsEnabled(GL_TEXTURE_GEN_S));
    }

    void ExpectGolden(const char* name) { gl_.ExpectGolden(name); }

    geometrytest::GLContext gl_{kW, kH};
    PHedronRecord* cylinder_ = nullptr;
    PHedronRecord* star_ = nullptr;
    GLuint material_ = 0, texture_ = 0;
};

TEST_F(PHedronScreen, PlainLitAndTextured) {
    Scene([&](PHedronRecord* p) { gePHedronRender(p, 1, 0, 0, &material_, 1); }, true);
    ExpectGolden("phedron_plain.ppm");
}

TEST_F(PHedronScreen, AccurateAtACoarseAndAFineAccuracy) {
    geRenderSetAccuracy(40);
    Scene([&](PHedronRecord* p) { gePHedronRenderAccurate(p, 1, 0, 0, &material_, 1); }, true);
    ExpectGolden("phedron_accurate40.ppm");
    geRenderSetAccuracy(4);
    Scene([&](PHedronRecord* p) { gePHedronRenderAccurate(p, 1, 0, 0, &material_, 1); }, true);
    ExpectGolden("phedron_accurate4.ppm");
}

TEST_F(PHedronScreen, Outlines) {
    Scene([&](PHedronRecord* p) { gePHedronRenderOutline(p, 0, 0, 0, nullptr, 0); }, false);
    ExpectGolden("phedron_outline.ppm");
}

} // namespace
