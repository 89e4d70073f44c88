// The scene editor's view in a GL context: the grid drawn through the perspective camera and
// through the top view, none with the grid off, and the editor's own redraw without an expose
// callback.
#include "coEditor.h"

#include "coNode.h"

#include "geometry/gltest.h"

#include <GL/gl.h>

#include <gtest/gtest.h>

#include <vector>

namespace {

struct EditorScreen : ::testing::Test {
    geometrytest::GLContext gl{128, 96};
    CoEditor* e = nullptr;
    void SetUp() override {
        if (!gl.ok()) GTEST_SKIP() << "no GL context on the test display";
        CoDatabaseInit();
        CoEditorSetAspectRatio(128.0f / 96.0f);
        CoEditorSetDottedLineStyle(0xffff);
        e = CoEditorAllocate();
        CoEditorSetViewport(e, 0, 127, 0, 95);
        CoEditorCameraReset(e, 1000, 40, 1, 10000);
        CoEditorCameraSetAttribute(e, 1, 400, 0); // look down on the XZ grid
        CoEditorSetCamera(e, 0);
    }
    void TearDown() override { CoEditorDispose(&e); }
    // Pixels that are neither the clear colour nor black.
    static int GridPixels() {
        std::vector<unsigned char> p(128 * 96 * 4);
        glReadPixels(0, 0, 128, 96, GL_RGBA, GL_UNSIGNED_BYTE, p.data());
        int n = 0;
        for (size_t i = 0; i < p.size(); i += 4)
            n += p[i] > 20 && p[i] == p[i + 1] && p[i] == p[i + 2];
        return n;
    }
    static void Clear() {
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }
};

TEST_F(EditorScreen, GridFollowsTheCameraAndItsSetting) {
    Clear();
    CoEditorDraw(e, 2, 0);
    EXPECT_GT(GridPixels(), 100);
    CoEditorSetCamera(e, 1);
    Clear();
    CoEditorDraw(e, 2, 0);
    EXPECT_GT(GridPixels(), 100);
    CoEditorSetGrid(e, 0, 2000, 50);
    Clear();
    CoEditorDraw(e, 2, 0);
    EXPECT_EQ(GridPixels(), 0);
    // Without an expose callback the editor draws itself.
    CoEditorSetGrid(e, 2, 2000, 50);
    CoEditorSetCamera(e, 0);
    Clear();
    CoEditorCallExposeCallback(e, 1, 0);
    EXPECT_GT(GridPixels(), 100);
}

} // namespace
