// The crop box in a test window: the red outline between the margins' corners, the four 5 x 5
// handles, nothing while the crop is off, and the handle under the pen picked by its name.
#include <gtest/gtest.h> // before the X headers, whose macros clash with it

#include "channel/channel.h"
#include "composite3d/layerprep.h"
#include "composite3d/layers.h"
#include "composite3d/layertest.h"
#include "display/pointer.h"
#include "display/xgraphics.h"
#include "geometry/gltest.h"
#include "menu/viewing.h"

#include <GL/gl.h>

#include <vector>

namespace {

constexpr int WIN = 512; // room for the viewer above either menu band

struct CropBoxScreen : ::testing::Test {
    geometrytest::GLContext gl{WIN, WIN};
    layertest::Pool pool{64, 40, 8};
    ViewingRecord* viewer = nullptr;
    int saved[4] = {GraphicsWidth, GraphicsHeight, GraphicsMaxX, GraphicsMaxY};

    void SetUp() override {
        if (!gl.ok()) GTEST_SKIP() << "no GL context on the test display";
        GraphicsWidth = GraphicsHeight = WIN;
        GraphicsMaxX = GraphicsMaxY = WIN - 1;
        viewer = ViewingOpen(64, 40, 0);
        ASSERT_NE(viewer, nullptr);
        layertest::MakeValid(0);
        LayerRecord& l = ActionLayers->Layers[0];
        l.CropMode = 1;
        ChSetValue(l.CropLeft, 6), ChSetValue(l.CropRight, 10);
        ChSetValue(l.CropBottom, 4), ChSetValue(l.CropTop, 8);
        ActionLayerSetCurrent(0, nullptr, nullptr, nullptr);
    }
    void TearDown() override {
        if (viewer) ViewingClose(viewer);
        GraphicsWidth = saved[0], GraphicsHeight = saved[1];
        GraphicsMaxX = saved[2], GraphicsMaxY = saved[3];
    }
    // The window's pixels after drawing the crop display on black.
    std::vector<uint8_t> Drawn() {
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        ActionLayerCropDisplay(0);
        glFinish();
        std::vector<uint8_t> p(size_t(WIN) * WIN * 3);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadBuffer(GL_BACK);
        glReadPixels(0, 0, WIN, WIN, GL_RGB, GL_UNSIGNED_BYTE, p.data());
        return p;
    }
    static bool Red(const std::vector<uint8_t>& p, int x, int y) {
        const uint8_t* q = &p[(size_t(y) * WIN + x) * 3];
        return q[0] == 255 && q[1] == 0 && q[2] == 0;
    }
    // The window positions of the box's corners, lower-left and upper-right.
    static void Corners(short c[4]) {
        ViewingImageToWindow(6, 4, &c[0], &c[1]);
        ViewingImageToWindow(64 - 10, 40 - 8, &c[2], &c[3]);
    }
};

TEST_F(CropBoxScreen, OutlineAndHandlesAtTheMargins) {
    short c[4];
    Corners(c);
    ASSERT_GT(c[2] - c[0], 20);
    const std::vector<uint8_t> p = Drawn();
    // The handles: every pixel from corner - 2 to corner + 2, and not beyond.
    const short handles[4][2] = {{c[0], c[1]}, {c[2], c[1]}, {c[0], c[3]}, {c[2], c[3]}};
    for (const auto& h : handles) {
        for (int dy = -2; dy <= 2; ++dy)
            for (int dx = -2; dx <= 2; ++dx)
                EXPECT_TRUE(Red(p, h[0] + dx, h[1] + dy)) << h[0] << "," << h[1] << " " << dx << dy;
        EXPECT_FALSE(Red(p, h[0] + 4, h[1] + 4));
        EXPECT_FALSE(Red(p, h[0] - 4, h[1] - 4));
    }
    // The outline: the middle of each side within a pixel of its line; inside and outside clear.
    auto nearRed = [&](int x, int y) {
        for (int d = -1; d <= 1; ++d)
            if (Red(p, x + d, y) || Red(p, x, y + d)) return true;
        return false;
    };
    const int mx = (c[0] + c[2]) / 2, my = (c[1] + c[3]) / 2;
    EXPECT_TRUE(nearRed(mx, c[1]));
    EXPECT_TRUE(nearRed(mx, c[3]));
    EXPECT_TRUE(nearRed(c[0], my));
    EXPECT_TRUE(nearRed(c[2], my));
    EXPECT_FALSE(Red(p, mx, my));
    EXPECT_FALSE(Red(p, c[0] - 6, my));

    // Crop off, or no valid current layer: nothing drawn.
    ActionLayers->Layers[0].CropMode = 0;
    for (uint8_t v : Drawn())
        ASSERT_EQ(v, 0);
    ActionLayers->Layers[0].CropMode = 1;
    ActionLayers->Layers[0].Matte.ClipPtr = nullptr;
    for (uint8_t v : Drawn())
        ASSERT_EQ(v, 0);
}

TEST_F(CropBoxScreen, PickNamesTheHandleUnderThePen) {
    short c[4];
    Corners(c);
    const struct {
        int x, y, name;
    } cases[] = {
        {c[0], c[1], 0}, {c[2] + 2, c[1] - 1, 1},       {c[0] - 1, c[3] + 2, 2},
        {c[2], c[3], 3}, {(c[0] + c[2]) / 2, c[1], -1}, {(c[0] + c[2]) / 2, (c[1] + c[3]) / 2, -1}};
    for (const auto& k : cases) {
        PointerX = short(k.x), PointerY = short(k.y);
        EXPECT_EQ(ActionLayerCropPick(), k.name) << k.x << "," << k.y;
    }
    ActionLayers->Layers[0].CropMode = 0;
    PointerX = c[0], PointerY = c[1];
    EXPECT_EQ(ActionLayerCropPick(), -1);
}

} // namespace
