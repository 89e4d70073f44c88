// The viewer engine's geometry without a screen: the zoom ladder, clipping, the correction
// matrix, window/viewer transforms, the anamorphic limit and the choice of zoom path.
#include <gtest/gtest.h>

#include "display/displayhooks.h"
#include "display/viewer.h"
#include "ip/ipzoom.h"

#include <cmath>

namespace {

// Exercises the viewer's arithmetic by setting state through the calls and reading back the
// getters, or fields of the record itself. The fixture gives each test a fresh viewer, so nothing
// carries over in the record, but within a test the steps build on each other and their order
// matters. The zoom resampler hook in displayHooks is global to the program, so the tests that
// install it set it back to null before they end.
struct Viewer : testing::Test {
    void SetUp() override {
        // Corners are inclusive: 739 - 100 + 1 = 640 wide and 579 - 100 + 1 = 480 high, the sizes
        // behind the numbers in the tests.
        Rect w{100, 100, 739, 579};
        vu = VuOpen(&w);
        ASSERT_NE(vu, nullptr);
    }
    void TearDown() override { VuClose(vu); }
    VuRecord* vu = nullptr;
};

// Levels from 1 up are whole magnifications, and a whole level n of 0 or less stands for 1 / (2 -
// n), so -2 gives 1/4. Fractional levels snap to a step, 0.3 to 1/3 and 1.5 to 1, while the level
// itself reads back as given.
TEST_F(Viewer, ZoomLadder) {
    struct Case {
        float level, applied;
    } cases[] = {{3, 3},      {2, 2},       {1, 1},           {0, 0.5f}, {-1, 1 / 3.0f},
                 {-2, 0.25f}, {0.5f, 0.5f}, {0.3f, 1 / 3.0f}, {1.5f, 1}};
    for (const auto& c : cases) {
        VuSetZoom(vu, c.level);
        EXPECT_FLOAT_EQ(VuGetAppliedZoom(vu), c.applied) << c.level;
        EXPECT_FLOAT_EQ(VuGetZoom(vu), c.level);
    }
    // The way back from factor to level: 0.25 lands on level -2, and 2.7 drops to the whole step
    // 2.
    VuSetAppliedZoom(vu, 0.25f);
    EXPECT_FLOAT_EQ(VuGetAppliedZoom(vu), 0.25f);
    EXPECT_FLOAT_EQ(VuGetZoom(vu), -2);
    VuSetAppliedZoom(vu, 2.7f);
    EXPECT_FLOAT_EQ(VuGetAppliedZoom(vu), 2);
    EXPECT_FLOAT_EQ(VuGetZoom(vu), 2);
    // Zero and negative factors are ignored, so the zoom of 2 set above survives both calls.
    VuSetAppliedZoom(vu, 0);
    VuSetAppliedZoom(vu, -3);
    EXPECT_FLOAT_EQ(VuGetAppliedZoom(vu), 2);
    VuSaveZoom(vu);
    VuSetZoom(vu, -1);
    VuRecallZoom(vu);
    EXPECT_FLOAT_EQ(VuGetAppliedZoom(vu), 2);
}

TEST_F(Viewer, UnzoomedViewerHasAnIdentityCorrection) {
    float m[16];
    VuGetCorrection(vu, m);
    // In a 4x4 matrix stored as 16 floats the diagonal is at 0, 5, 10 and 15, hence i % 5.
    for (int i = 0; i < 16; i++)
        EXPECT_NEAR(m[i], i % 5 == 0 ? 1 : 0, 1e-6) << i;
    Rect r;
    VuGetClipping(vu, &r);
    EXPECT_TRUE(isRectEqual(&r, &vu->image));
    VuGetClipScreen(vu, &r);
    EXPECT_TRUE(isRectEqual(&r, &vu->image));
    EXPECT_TRUE(isRectEqual(&vu->imageOnScreen, &vu->image));
    // This getter counts from the image's own corner, so 579 becomes 479, whereas VuGetClipping
    // above stays in viewer coordinates.
    VuGetClipImage(vu, &r);
    EXPECT_EQ(r.x1, 0);
    EXPECT_EQ(r.y2, 479);
    // The combined matrix is the projection: window pixel edges onto -1..1.
    float pc[16], p[16];
    VuGetPCMatrix(vu, pc);
    VuGetProjection(vu, p);
    for (int i = 0; i < 16; i++)
        EXPECT_NEAR(pc[i], p[i], 1e-6);
}

TEST_F(Viewer, ZoomAboutTheCentreAndPan) {
    VuSetZoom(vu, 2);
    Rect cs, ci;
    VuGetClipScreen(vu, &cs);
    VuGetClipping(vu, &ci);
    EXPECT_TRUE(isRectEqual(&cs, &vu->window));
    // At zoom 2 the window holds half of each dimension, centred: the left edge is 100 + (640 -
    // 320) / 2 = 260.
    EXPECT_EQ(getRectWidth(&ci), 320);
    EXPECT_EQ(getRectHeight(&ci), 240);
    EXPECT_EQ(ci.x1, 260);
    float m[16];
    VuGetCorrection(vu, m);
    EXPECT_FLOAT_EQ(m[0], 2);
    EXPECT_FLOAT_EQ(m[5], 2);
    VuSetZoom(vu, 1);
    VuSetPan(vu, 10, -4);
    VuGetCorrection(vu, m);
    // A pan of 10 pixels over a 640-pixel viewport is 10 / 320 in normalised units.
    EXPECT_NEAR(m[12], 10 / 320.0f, 1e-5);
    // Vertically the half size is 480 / 2 = 240.
    EXPECT_NEAR(m[13], -4 / 240.0f, 1e-5);
    VuSavePan(vu);
    VuSetPan(vu, 0, 0);
    VuRecallPan(vu);
    EXPECT_FLOAT_EQ(VuGetXPan(vu), 10);
    EXPECT_FLOAT_EQ(VuGetYPan(vu), -4);
    // Panned wholly out of the window: nothing is visible.
    VuSetPan(vu, 5000, 0);
    Rect nz;
    EXPECT_EQ(vu->visible, 0);
    EXPECT_EQ(VuGetNoZoomArea(vu, &nz), 0);
}

// Covers enlarging, unzoomed and shrinking levels, since each must convert there and back without
// drift.
TEST_F(Viewer, WindowAndViewerTransformsAreInverse) {
    for (float level : {1.0f, 2.0f, 3.0f, 0.0f, -1.0f}) {
        VuSetZoom(vu, level);
        for (float x : {100.0f, 333.0f, 739.0f}) {
            float vx, vy, wx, wy;
            VuWindowToViewer(vu, x, 200, &vx, &vy);
            VuViewerToWindow(vu, vx, vy, &wx, &wy);
            EXPECT_NEAR(wx, x, 1e-3) << level;
            EXPECT_NEAR(wy, 200, 1e-3) << level;
        }
    }
    VuSetZoom(vu, 2);
    Rect cs, ci;
    VuGetClipScreen(vu, &cs);
    VuGetClipping(vu, &ci);
    float vx, vy;
    VuWindowToViewer(vu, static_cast<float>(cs.x1), static_cast<float>(cs.y1), &vx, &vy);
    // Two window pixels share one image pixel at zoom 2, so the centre of the first lies a quarter
    // of an image pixel before the image pixel's centre: 259.75 against 260.
    EXPECT_FLOAT_EQ(vx, ci.x1 - 0.25f);
}

TEST_F(Viewer, AnamorphicAspectIsLimited) {
    testing::internal::CaptureStderr();
    VuSetAnamorphic(vu, 1, 4.0f);
    // The warning is compared to the letter, so rewording it in the viewer breaks this test.
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "VU: Aspect ratio wanted 4, maximum is 3.5.\n");
    EXPECT_FLOAT_EQ(vu->aspect, 3.5f);
    testing::internal::CaptureStderr();
    VuSetAnamorphic(vu, 1, 1.5f);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    // Factors 1.5 and 1: modes 0 and 1 zoom in software, mode 2 with GL.
    displayHooks.zoomBuffer = IP_Zoom_Buffer;
    FrameHeader fh;
    // The header carries no pixels because only the choice of path is asked for, and nothing is
    // written.
    FrameHeaderInit(&fh, nullptr, CLR_FMT_RGB, 8, 640, 480);
    for (int mode : {0, 1, 2}) {
        VuSetRasterMode(vu, mode);
        EXPECT_EQ(VuUsesSoftwareZoom(vu, &fh), mode == 2 ? 0 : 1) << mode;
    }
    VuSetRasterMode(vu, 7); // ignored
    EXPECT_EQ(vu->rasterMode, 2);
    // Without the resampler every write goes through GL.
    displayHooks.zoomBuffer = nullptr;
    VuSetRasterMode(vu, 0);
    EXPECT_EQ(VuUsesSoftwareZoom(vu, &fh), 0);
}

// Whole enlargements go through GL in modes 0 and 1, while the half size of level 0 needs software
// in mode 0 only.
TEST_F(Viewer, RasterModesAtWholeAndFractionalZooms) {
    displayHooks.zoomBuffer = IP_Zoom_Buffer;
    FrameHeader fh;
    FrameHeaderInit(&fh, nullptr, CLR_FMT_RGB, 8, 640, 480);
    struct Case {
        float level;
        int mode, software;
    } cases[] = {{2, 0, 0}, {0, 0, 1}, {0, 1, 0}, {3, 1, 0}, {-1, 2, 0}};
    for (const auto& c : cases) {
        VuSetZoom(vu, c.level);
        VuSetRasterMode(vu, c.mode);
        EXPECT_EQ(VuUsesSoftwareZoom(vu, &fh), c.software) << c.level << " " << c.mode;
    }
    displayHooks.zoomBuffer = nullptr;
}

// A new reference waits for the next viewport: 1280 / 640 and 960 / 480 both give 2. A zero width,
// in contrast, puts the scale back to 1 at once.
TEST_F(Viewer, ViewportReferenceEntersAtTheNextViewport) {
    VuSetViewportReference(vu, 1280, 960);
    EXPECT_FLOAT_EQ(vu->viewportScaleX, 1);
    Rect vp{100, 100, 739, 579};
    VuSetViewport(vu, &vp);
    EXPECT_FLOAT_EQ(vu->viewportScaleX, 2);
    EXPECT_FLOAT_EQ(vu->viewportScaleY, 2);
    float m[16];
    VuGetCorrection(vu, m);
    EXPECT_FLOAT_EQ(m[0], 1); // not exact: the scale stays out
    VuSetViewportExact(vu, 1);
    VuGetCorrection(vu, m);
    EXPECT_FLOAT_EQ(m[0], 2);
    VuSetViewportReference(vu, 0, 960);
    EXPECT_FLOAT_EQ(vu->viewportScaleX, 1);
}

TEST_F(Viewer, ContractViolationsStopTheProgram) {
    VuSetZoom(vu, 2);
    FrameHeader fh;
    unsigned char px[3 * 4 * 4];
    FrameHeaderInit(&fh, px, CLR_FMT_RGB, 8, 4, 4);
    Rect r{0, 0, 3, 3};
    // The statement runs in a child process, so the abort does not end the test program. The text
    // is matched as a pattern against the child's error output.
    EXPECT_DEATH(VuRectRead(vu, &r, &fh), "Vu->zoom == 1.0");
}

} // namespace
