// The paint numerics' actions: the stroke-setting drag (previews, then the final value applied
// once from the state of the first phase), the brush size in screen units, the rate in either
// menu, the roll that accumulates, the crop edges held in order, the selection numeric.
#include "base/error.h"
#include "base/message.h"
#include "base/testhome.h"
#include "display/pointer.h"
#include "paint/paintbrush.h"
#include "paint/paintbuftest.h"
#include "paint/paintdab.h"
#include "paint/paintmem.h"
#include "paint/paintview.h"
#include "strokes/geomedittest.h"
#include "strokes/strokeedit.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

class GeomNumericTest : public GeomTwoStrokesTest {
protected:
    static float Rz(const PaintStroke* s) {
        float x, y, z;
        p_getTransRXYZ(s, &x, &y, &z);
        return z;
    }
};

// Dragging "TransformRZ": previews reach the selected stroke; the release puts back the state
// of the first phase before the final value is applied, so the undo after it gives back the
// state from before the drag, not a preview.
TEST_F(GeomNumericTest, RotationDragEndsFromTheFirstPhaseState) {
    void (*rz)(int) = GeomNumericAction("TransformRZ");
    ASSERT_NE(rz, nullptr);
    p_setChannelAtGeometryFrame(a->transformRz, 10);
    const float steps[] = {20, 35, 50};
    for (int i = 0; i < 3; i++) {
        StrokeTableArgs.rotateZ = steps[i];
        rz(i == 0 ? 0 : 1);
        EXPECT_EQ(Rz(a), steps[i]);
        EXPECT_EQ(Rz(b), 0);
    }
    EXPECT_EQ(drawn, 3);
    StrokeTableArgs.rotateZ = 42;
    rz(2);
    EXPECT_EQ(Rz(a), 42);
    EXPECT_EQ(redraws, 1); // the full way once
    p_undoStroke(&paintStrokes);
    EXPECT_EQ(Rz(a), 10);
}

// A stroke selected only after the editor opened (no state saved at the first phase) takes
// the final value, and no stroke leaves the list.
TEST_F(GeomNumericTest, FinalPhaseWithoutSavedStateKeepsTheList) {
    void (*tx)(int) = GeomNumericAction("TransformTX");
    a->selected = 0;
    tx(0); // nothing selected yet
    a->selected = 1;
    p_clearUndoBuffer();
    StrokeTableArgs.translateX = 12;
    tx(4);
    tx(3);
    EXPECT_EQ(p_countStrokes(paintStrokes, 1), 2);
    float x, y, z;
    p_getTransTXYZ(a, &x, &y, &z);
    EXPECT_EQ(x, 12);
}

// Without a selected stroke, outside the geometry menus or outside the edit mode nothing moves.
TEST_F(GeomNumericTest, StrokeSettingNeedsSelectionMenusAndEditMode) {
    void (*tx)(int) = GeomNumericAction("TransformTX");
    ASSERT_NE(tx, nullptr);
    EXPECT_EQ(GeomNumericAction("BrushSize"), nullptr);
    StrokeTableArgs.translateX = 25;
    struct Case {
        int selected, menu, edit;
    } cases[] = {
        {0, PAINT_MENU_GEOMETRY, 2}, {1, PAINT_MENU_RASTER, 2}, {1, PAINT_MENU_GEOMETRY, 0}};
    for (const Case& c : cases) {
        a->selected = int8_t(c.selected);
        PaintMenu = c.menu;
        paintGeometryEditType = c.edit;
        for (int phase : {0, 1, 2})
            tx(phase);
        float x, y, z;
        p_getTransTXYZ(a, &x, &y, &z);
        EXPECT_EQ(x, 0);
        EXPECT_EQ(drawn + redraws, 0);
    }
}

// Starting to drag or typing a stroke setting in the edit mode with no stroke selected says so.
TEST_F(GeomNumericTest, NothingSelectedSaysSo) {
    static std::vector<std::string> shown;
    shown.clear();
    TestHome home; // the numbered texts
    ErrorInit();
    MessageInit();
    const MessageDrawHooks saved = MessageHooks;
    MessageHooks.draw = [](const MessageArea&, const char* text, int) { shown.push_back(text); };
    a->selected = 0;
    void (*tx)(int) = GeomNumericAction("TransformTX");
    for (int phase : {0, 1, 2, 4})
        tx(phase);
    paintGeometryEditType = 0;
    tx(0);
    MessageHooks = saved;
    EXPECT_EQ(shown, (std::vector<std::string>{"PAINT : no stroke selected",
                                               "PAINT : no stroke selected"}));
}

// "BrushSize" typed as 100 at zoom 2 in the geometry menus: the update runs with the numeric at
// 200 (the stroke keeps 100 image pixels) and the numeric shows 100 again afterwards.
TEST_F(GeomNumericTest, BrushSizeAtZoomTwo) {
    static int seen;
    seen = 0;
    const StrokeSettingsProvider saved = StrokeSettings;
    StrokeSettings.loadStrokeArgs = [](StrokeArgsRecord* r) {
        const int setting = r->setting;
        *r = StrokeTableArgs;
        r->setting = setting;
        r->brushSize = seen = StrokeTableBrushSize;
    };
    StrokeTableZoom = 2;
    StrokeTableBrushSize = 100;
    Paint_NC_Size(1); // live: nothing
    EXPECT_EQ(seen, 0);
    Paint_NC_Size(4);
    EXPECT_EQ(seen, 0);
    Paint_NC_Size(3);
    EXPECT_EQ(seen, 200);
    EXPECT_EQ(StrokeTableBrushSize, 100);
    EXPECT_EQ(p_getBrushSize(a), 100);
    StrokeSettings = saved;
}

// "BrushRate" in the painting menus goes into the current brush and the dab spacing; in the
// geometry menus only the selected strokes take it.
TEST_F(GeomNumericTest, BrushRateByMenu) {
    BrushRecord brushes[2]{};
    BrushRecord* savedBrushes = Brushes;
    const int16_t savedCount = BrushItemCount, savedBrush = PaintBrush;
    const int savedRate = BrushRateNumeric.value;
    Brushes = brushes, BrushItemCount = 2, PaintBrush = 1;
    const int savedSize = BrushSizeNumeric.value;
    BrushRateNumeric.value = 33;
    BrushSizeNumeric.value = 400;
    PointerFlowStep = 0;
    PaintMenu = PAINT_MENU_RASTER;
    Paint_NC_Rate(2);
    EXPECT_EQ(brushes[1].rateValue, 33);
    const float spacing = std::max(1.0f, p_brushSpacing(400, 33));
    EXPECT_FLOAT_EQ(PointerFlowStep, spacing);
    PointerFlowStep = 0;
    EXPECT_EQ(redraws, 0);
    PaintMenu = PAINT_MENU_GEOMETRY;
    StrokeTableArgs.brushRate = 33;
    Paint_NC_Rate(3);
    EXPECT_EQ(p_getBrushRate(a), 33);
    EXPECT_NE(p_getBrushRate(b), 33);
    EXPECT_EQ(PointerFlowStep, 0);
    BrushSizeNumeric.value = savedSize;
    Brushes = savedBrushes, BrushItemCount = savedCount, PaintBrush = savedBrush;
    BrushRateNumeric.value = savedRate;
}

// The crop edge being edited gives way to its partner.
TEST_F(GeomNumericTest, CropPulls) {
    struct Case {
        int left, right, bottom, top;
        bool leftBottom;
        int wantLeft, wantRight, wantBottom, wantTop;
    } cases[] = {
        {90, 60, 10, 20, true, 60, 60, 10, 20},  // left past right: held at right
        {10, 60, 30, 20, true, 10, 60, 20, 20},  // bottom above top: held at top
        {40, 30, 10, 20, false, 40, 40, 10, 20}, // right below left: pulled up to left
        {10, 60, 30, 20, false, 10, 60, 30, 30},
        {10, 60, 10, 20, true, 10, 60, 10, 20}, // in order: nothing
    };
    for (const Case& c : cases) {
        PaintCropLeftNumeric.value = c.left, PaintCropRightNumeric.value = c.right;
        PaintCropBottomNumeric.value = c.bottom, PaintCropTopNumeric.value = c.top;
        (c.leftBottom ? Paint_NC_CropLeftBottom : Paint_NC_CropRightTop)(1);
        EXPECT_EQ(PaintCropLeftNumeric.value, c.wantLeft);
        EXPECT_EQ(PaintCropRightNumeric.value, c.wantRight);
        EXPECT_EQ(PaintCropBottomNumeric.value, c.wantBottom);
        EXPECT_EQ(PaintCropTopNumeric.value, c.wantTop);
    }
}

// The selection numeric past the visible strokes (its range counts hidden ones too) deselects
// everything and draws nothing; it switches "all" off in any case.
TEST_F(GeomNumericTest, SelectionNumeric) {
    a->hide = 1;
    b->selected = 1;
    paintGeometrySelectionNumeric.value = 2;
    Paint_NC_GeometrySelection(2);
    EXPECT_EQ(a->selected, 0);
    EXPECT_EQ(b->selected, 0);
    const int canvasesBefore = canvases;
    paintGeometrySelectionNumeric.value = 2;
    Paint_NC_GeometrySelection(2);
    EXPECT_EQ(canvases, canvasesBefore);
    a->hide = 0;
    paintGeometrySelectionNumeric.value = 2;
    const int animationsBefore = animations;
    Paint_NC_GeometrySelection(3);
    EXPECT_EQ(b->selected, 1);
    EXPECT_EQ(currentPaintStroke, b);
    EXPECT_EQ(animations, animationsBefore + 1);
    paintGeometryAll = 1;
    paintGeometrySelectionNumeric.value = 1;
    Paint_NC_GeometrySelection(1);
    EXPECT_EQ(paintGeometryAll, 0);
    EXPECT_EQ(a->selected, 1);
    EXPECT_EQ(b->selected, 0);
}

// "PaintRollX" dragged to 50 and released, then to 30 and released: the buffers roll by 50,
// then by -20; while dragging only the canvas shows the roll.
TEST(GeomRollTest, RollAccumulates) {
    constexpr int W = 64;
    ClrSetDepth(8, 0);
    SmallPaintPool pool(4096, 0);
    ASSERT_EQ(PaintRegisterBufType(PAINT_BUF_FRAME, W, 1, 8, CLR_FMT_RGBA), 1);
    ASSERT_GE(PaintAllocateBuffers(PAINT_BUF_FRAME, 6), 6);
    PaintBuffer* saved[4] = {PaintDestinationPBuf, PaintMaskPBuf, PaintUndoPBuf, PaintUndoMaskPBuf};
    PaintDestinationPBuf = PaintGetLockedBuffer(PAINT_BUF_FRAME);
    PaintMaskPBuf = PaintGetLockedBuffer(PAINT_BUF_FRAME);
    PaintUndoPBuf = PaintGetLockedBuffer(PAINT_BUF_FRAME);
    PaintUndoMaskPBuf = PaintGetLockedBuffer(PAINT_BUF_FRAME);
    auto* d = static_cast<unsigned char*>(PaintDestinationPBuf->Fh.buffer);
    auto* m = static_cast<unsigned char*>(PaintMaskPBuf->Fh.buffer);
    for (int x = 0; x < W; x++)
        d[x * 4] = uint8_t(x), m[x * 4] = uint8_t(100 + x);
    const GeomEditIo savedIo = GeomIo;
    static int shown;
    shown = 0;
    GeomIo = GeomEditIo{};
    GeomIo.showBuffer = [](PaintBuffer*) { shown++; };
    paintSaveRollX = 0;
    PaintRollXNumeric.value = 0;
    Paint_NC_RollX(0);
    PaintRollXNumeric.value = 50;
    Paint_NC_RollX(1);
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(d[0], 0); // not yet
    Paint_NC_RollX(2);
    EXPECT_EQ(d[50 * 4], 0);
    EXPECT_EQ(m[50 * 4], 100);
    EXPECT_EQ(paintSaveRollX, 50);
    EXPECT_EQ(static_cast<unsigned char*>(PaintUndoPBuf->Fh.buffer)[50 * 4], 0);
    PaintRollXNumeric.value = 30;
    Paint_NC_RollX(1);
    Paint_NC_RollX(3);
    EXPECT_EQ(d[30 * 4], 0); // 50 - 20
    EXPECT_EQ(d[31 * 4], 1);
    EXPECT_EQ(m[30 * 4], 100);
    EXPECT_EQ(CanvasModified, 1);
    for (PaintBuffer* b : {PaintDestinationPBuf, PaintMaskPBuf, PaintUndoPBuf, PaintUndoMaskPBuf})
        PaintReleaseBuffer(b);
    PaintDestinationPBuf = saved[0], PaintMaskPBuf = saved[1];
    PaintUndoPBuf = saved[2], PaintUndoMaskPBuf = saved[3];
    GeomIo = savedIo;
    paintSaveRollX = 0;
    PaintRollXNumeric.value = 0;
    CanvasModified = MaskModified = 0;
}

// Rolls wrap around both ways, rows and columns.
TEST(GeomRollTest, RollFrameWraps) {
    constexpr int W = 5, H = 3;
    unsigned char src[W * H * 4], dst[W * H * 4], scratch[W * H * 4];
    for (int i = 0; i < W * H; i++)
        src[i * 4] = uint8_t(i);
    PaintBuffer s{}, r{}, t{};
    FrameHeaderInit(&s.Fh, src, CLR_FMT_RGBA, 8, W, H);
    FrameHeaderInit(&r.Fh, dst, CLR_FMT_RGBA, 8, W, H);
    FrameHeaderInit(&t.Fh, scratch, CLR_FMT_RGBA, 8, W, H);
    ASSERT_EQ(PaintDoRollFrame(&s, &r, &t, -1, 4), 1);
    for (int y = 0; y < H; y++)
        for (int x = 0; x < W; x++) {
            const int fx = ((x + 1) % W), fy = ((y - 4) % H + H) % H;
            EXPECT_EQ(dst[(y * W + x) * 4], src[(fy * W + fx) * 4]) << x << "," << y;
        }
}

} // namespace
