// A surface drawn through the layer answers: the layer's image handed to the node, the crop
// rectangle the surface takes its image from, the reload answer and the loaded report, the
// margins left undrawn, and the shadow matte answered with one channel.
#include <gtest/gtest.h> // before the X headers, whose macros clash with it

#include "chanedit/camera.h"
#include "channel/channel.h"
#include "channel/vmath.h"
#include "composite3d/layerprep.h"
#include "composite3d/layers.h"
#include "composite3d/layertest.h"
#include "geometry/gltest.h"
#include "scene/coNode.h"
#include "scene/coSurface.h"
#include "scene/coTexture.h"

#include <GL/gl.h>

#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

constexpr int kSize = 64, kWin = 256;

struct LayerSurfaceScreen : ::testing::Test {
    geometrytest::GLContext gl{kWin, kWin};
    layertest::Pool pool{kSize, kSize, 8};
    std::vector<float> vertices, normals;
    CoDatabase* db = nullptr;
    ChCameraRecord* camera = nullptr;
    float identity[16];

    void SetUp() override {
        if (!gl.ok()) GTEST_SKIP() << "no GL context on the test display";
        unsetenv("KQ_NO_SURFACE_OPTIMIZATION");
        vertices.assign(size_t(kSize) * kSize * 3, 0);
        normals.assign(vertices.size(), 0);
        CoSurfaceInitialize(kSize, kSize, 0, vertices.data(), normals.data());
        CoSurfaceSetAspectRatio(1, 1);
        CoSurfaceSetQuickStep(1);
        CoPatchSetTransparency(0, 8, nullptr);
        CoTextureInitialize(kSize, kSize, 0);
        ActionLayerInstallSurfaceCallbacks();
        CoDatabaseInit();
        db = CoDatabaseAllocate();
        camera = ChCameraAllocate();
        ChCameraSetViewport(camera, 0, kWin - 1, 0, kWin - 1);
        ChCameraSetProjType(camera, CH_CAMERA_ORTHO);
        ChCameraSetOrtho(camera, 0, -40, 40, -40, 40, 1, 1000);
        const float eye[3] = {0, 0, 100}, poi[3] = {0, 0, 0};
        ChCameraSetLookat(camera, eye, poi, 0);
        CoDatabaseSetCamera(db, camera);
        MathMatrixIdentity(identity);
        // Layer 0: an orange front, an opaque matte, the left 16 columns cropped away.
        layertest::MakeValid(0);
        LayerRecord& l = ActionLayers->Layers[0];
        auto* front = static_cast<uint8_t*>(l.Front.Buffer);
        auto* matte = static_cast<uint8_t*>(l.Matte.Buffer);
        for (int i = 0; i < kSize * kSize; ++i) {
            front[3 * i] = 200, front[3 * i + 1] = 60, front[3 * i + 2] = 30;
            matte[3 * i] = matte[3 * i + 1] = matte[3 * i + 2] = 255;
        }
        l.CropMode = 1;
        ChSetValue(l.CropLeft, 16);
    }
    void TearDown() override {
        if (!gl.ok()) return;
        CoDatabaseDispose(&db);
        ChCameraDispose(&camera);
        CoTextureUnInitialize();
        CoSurfaceSetShadowBufferCallback(nullptr);
        CoSurfaceSetLayerMatteCurvesCallback(nullptr);
        CoSurfaceGetCropLayerCallback(nullptr, nullptr);
    }
    std::vector<uint8_t> Render(CoNode* n) {
        glDrawBuffer(GL_BACK);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        ChCameraViewport(camera);
        ChCameraSetup(camera);
        CoNodeRender(camera, n, identity, 0, -1);
        glFinish();
        glReadBuffer(GL_BACK);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        std::vector<uint8_t> p(size_t(kWin) * kWin * 4);
        glReadPixels(0, 0, kWin, kWin, GL_RGBA, GL_UNSIGNED_BYTE, p.data());
        return p;
    }
    static const uint8_t* At(const std::vector<uint8_t>& p, int x, int y) {
        return &p[size_t(y * kWin + x) * 4];
    }
};

// Window column of image column x: the surface spans the image's size about the origin, and
// the view shows -40..40 over the window.
int WinX(float x) {
    return int((x - kSize / 2 + 40) / 80 * kWin);
}

TEST_F(LayerSurfaceScreen, TheSurfaceTakesTheCroppedImageOnce) {
    CoNode* n = CoSurfaceAllocate(db, "S");
    CoSurfaceSetType(CoSurfaceGet(n), CO_SURFACE_SQUARE);
    n->flags |= CO_DISPLAY_OPTION;
    int slots[2] = {0, -1};
    CoNodeSetLayers(n, 0, 2, slots);
    LayerRecord& l = ActionLayers->Layers[0];
    ActionLayerCombineBuffers(db, 0);
    CoSurfaceData* d = CoSurfaceGet(n);
    ASSERT_EQ(d->image, l.FrontBuffer32); // handed over by the combine
    EXPECT_EQ(l.ImageLoaded, 0);

    const std::vector<uint8_t> p = Render(n);
    EXPECT_EQ(d->crop[0], 16);
    EXPECT_EQ(d->crop[2], kSize - 1);
    EXPECT_EQ(l.ImageLoaded, 1); // the surface reported that it took the image
    const int mid = kWin / 2;
    EXPECT_EQ(At(p, WinX(40), mid)[0], 200); // inside the crop: the front
    EXPECT_EQ(At(p, WinX(6), mid)[0], 0);    // the cropped margin: nothing drawn
    int x1, y1, x2, y2;
    EXPECT_EQ(ActionLayerGetCropExternal(0, 0, 0, &x1, &y1, &x2, &y2), 0); // nothing to reload

    // A wider crop: the image is combined again and the surface takes the new rectangle.
    ChSetValue(l.CropLeft, 32);
    ActionLayerCombineBuffers(db, 0);
    EXPECT_EQ(l.ImageLoaded, 0);
    const std::vector<uint8_t> q = Render(n);
    EXPECT_EQ(d->crop[0], 32);
    EXPECT_EQ(At(q, WinX(24), mid)[0], 0);
    EXPECT_EQ(At(q, WinX(48), mid)[0], 200);

    // The shadow matte through the surface module: one channel at the program depth.
    int depth = 0, channels = 0;
    EXPECT_NE(CoSurfaceGetShadowBuffer(0, &depth, &channels), nullptr);
    EXPECT_EQ(depth, 8);
    EXPECT_EQ(channels, 1);
    CoNodeDispose(&n);
}

} // namespace
