// Test support of the 3D page's renders in a GL window of the test's own: the screen the tiles
// are drawn in (a square window of the given side), the scene's surface and texture layers at
// the frame's size with the layers' answers installed, a fresh node-type database and the
// camera's aspect the frame's, passes summed in memory the page's way. Everything it changed is
// put back when it goes.
#pragma once

#include "composite3d/layerprep.h"
#include "display/graphics.h"
#include "display/tiling.h"
#include "display/xgraphics.h"
#include "frame/rect.h"
#include "ip/ipinit.h"
#include "scene/coEditor.h"
#include "scene/coNode.h"
#include "scene/coSurface.h"
#include "scene/coTexture.h"

#include <cstddef>
#include <vector>

namespace layertest {

struct RenderScene {
    std::vector<float> vertices, normals;
    int savedMaxX = GraphicsMaxX, savedMaxY = GraphicsMaxY;
    float savedAspect = GraphicsScreenAspectRatio;
    void* savedAcc = IP_InternAcBuf;
    bool tiled = false;

    RenderScene(int width, int height, int window) {
        GraphicsMaxX = window - 1, GraphicsMaxY = window - 1;
        Rect screen{0, 0, window - 1, window - 1};
        tiled = TileInitScreen(&screen, width, height, 1) == 1;
        vertices.assign(size_t(width) * height * 3, 0);
        normals.assign(vertices.size(), 0);
        CoSurfaceInitialize(width, height, 0, vertices.data(), normals.data());
        CoSurfaceSetAspectRatio(1, 1);
        CoSurfaceSetQuickStep(1);
        CoTextureInitialize(width, height, 0);
        ActionLayerInstallSurfaceCallbacks();
        CoDatabaseInit();
        GraphicsScreenAspectRatio = float(width) / float(height);
        CoEditorSetAspectRatio(GraphicsScreenAspectRatio);
        IP_InternAcBuf = nullptr;
    }
    ~RenderScene() {
        CoTextureUnInitialize();
        CoSurfaceSetShadowBufferCallback(nullptr);
        CoSurfaceSetLayerMatteCurvesCallback(nullptr);
        CoSurfaceGetCropLayerCallback(nullptr, nullptr);
        GraphicsMaxX = savedMaxX, GraphicsMaxY = savedMaxY;
        GraphicsScreenAspectRatio = savedAspect;
        CoEditorSetAspectRatio(1);
        IP_InternAcBuf = savedAcc;
    }
    RenderScene(const RenderScene&) = delete;
    RenderScene& operator=(const RenderScene&) = delete;
};

} // namespace layertest
