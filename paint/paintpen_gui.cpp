// A fast stroke of the live pen paints along its whole path: a burst of 300 XTest motion events
// sent with the button down, far quicker than the painter polls, is painted as a solid stroke on
// the canvas; every event lies within one dab spacing of a painted dab centre and the number of
// dabs is the path's length over the spacing. The events go to the program's own window on a
// private X server; the canvas is the paint surface of the test context.
#include "display/displaytest.h"
#include "paint/paintgltest.h"

#include "base/message.h"
#include "base/testhome.h"
#include "display/pointer.h"
#include "display/tiling.h"
#include "paint/paintbrushtest.h"
#include "paint/paintdab.h"
#include "paint/paintflow.h"
#include "paint/paintgl.h"
#include "paint/paintraster.h"
#include "paint/paintstate.h"
#include "paint/painttransform.h"

#include <array>
#include <cmath>
#include <vector>

namespace {

using namespace painttest;

// The mouse reads rows as the screen height less the window row: two above the GL row.
constexpr int kMouseRow = 2;

struct Dab {
    float x, y; // frame pixels
};
std::vector<Dab>* Dabs = nullptr;
Rect Zp{};

// The live flow, each sample at which the painter draws a dab noted.
int CountingFlow() {
    const int down = PointerFlowPaint();
    if (down && (FloatPointerDeltaX != 0 || FloatPointerDeltaY != 0))
        Dabs->push_back({FloatPointerX - float(Zp.x1), FloatPointerY - float(Zp.y1)});
    return down;
}

TEST(PaintPen, AFastStrokeIsPaintedAlongItsWholePath) {
    displaytest::StartGraphics();
    // The input connection to the program's server, before the canvas's context opens the
    // test server's display.
    ASSERT_NE(displaytest::Input(), nullptr);
    TestHome home;
    ErrorInit();
    MessageInit();
    PointerSettleMicroseconds = 0;
    PointerDevice = 0;
    PointerInit();
    Canvas canvas(8);
    ASSERT_TRUE(canvas.ok);
    PaintScreen(0, 0);
    Zp = *PaintGetZPCanvas();
    ASSERT_EQ(TileInitScreen(&Zp, FW, FH, 1), 1);
    std::vector<PaintBuffer*> taken;
    PaintBuffer** roster[] = {&PaintDestinationPBuf,    &PaintMaskPBuf,       &PaintRevealPBuf,
                              &PaintDestMaskBufferPBuf, &PaintMaskZoomedPBuf, &PaintFrontPBuf};
    for (PaintBuffer** b : roster) {
        *b = PaintGetLockedBuffer(PAINT_BUF_FRAME);
        ASSERT_NE(*b, nullptr);
        taken.push_back(*b);
    }
    const int grey = 64;
    PaintClearBuffer(&PaintDestinationPBuf->Fh, {grey, grey, grey, 255});
    PaintClearBuffer(&PaintMaskPBuf->Fh, {0, 0, 0, 255});
    // A small opaque square dab, closely spaced.
    MakeTableBrush(4, std::vector<int>(16, 255), FullMap());
    BrushSizeNumeric.value = 2;
    BrushRateNumeric.value = 1;
    BrushDirectionSource = PAINT_SOURCE_OFF;
    SetDrawBrushFunctions();
    PaintContAirbrush = 0;
    PaintMenu = PAINT_MENU_RASTER;
    PaintBoth = PaintShow = 0;
    PaintSetSpacing();
    const float step = PaintSetRate(BrushSizeNumeric.value, BrushRateNumeric.value);
    ASSERT_GT(step, 0.5f);

    PaintMedium = PAINT_MEDIUM_SOLID;
    MaskMode = PAINT_MASK_OFF;
    PaintContext c;
    PaintGetContext(&c);
    c.medium = PAINT_MEDIUM_SOLID;
    c.mask_mode = PAINT_MASK_OFF;
    c.paint_colour = {255, 0, 128, 255};
    c.brush_colour = 100;
    c.filter = 0;
    c.both = c.show = 0;
    PaintDisplayCanvas(PaintDestinationPBuf, GL_FRONT, TILE_DUMMY, 1);
    PrepareBuffers(TILE_DUMMY, &c);
    PaintScreen(0, 0);

    // The pen goes down at the start; the whole zig-zag and the lift are queued before the
    // stroke reads any of it.
    const int x0 = 10, y0 = 30;
    displaytest::MoveToGL(Zp.x1 + x0, Zp.y1 + y0);
    PointerRead();
    displaytest::Button(1, true);
    PointerRead(); // the press, as the canvas pick reads it
    std::vector<std::array<float, 2>> path;
    for (int i = 0; i < 300; i++) {
        const int x = x0 + (i + 1) / 3;
        const int tri = (i + 1) % 40;
        const int y = y0 + (tri < 20 ? tri : 40 - tri) * 3;
        XTestFakeMotionEvent(displaytest::Input(), 0, Zp.x1 + x, 1 + (GraphicsMaxY - (Zp.y1 + y)),
                             CurrentTime);
        path.push_back({float(x), float(y + kMouseRow)});
    }
    displaytest::Flush();
    XTestFakeButtonEvent(displaytest::Input(), 1, False, CurrentTime);
    displaytest::Flush();

    std::vector<Dab> dabs;
    Dabs = &dabs;
    PointerFlowFunction = CountingFlow;
    PaintCanvasStroke(&c, &Zp);
    PointerFlowFunction = PointerFlowPaint;
    PaintSaveBuffers();

    auto painted = [&](int x, int y) {
        if (x < 0 || y < 0 || x >= FW || y >= FH) return false;
        const auto* p = static_cast<const uint8_t*>(PaintDestinationPBuf->Fh.buffer) +
                        size_t(y) * PaintDestinationPBuf->Fh.rowInc +
                        size_t(x) * PaintDestinationPBuf->Fh.inc;
        return p[0] > 200 && p[1] < 40;
    };
    // Every dab centre is painted; every event lies within one spacing of one.
    ASSERT_FALSE(dabs.empty());
    for (const Dab& d : dabs)
        ASSERT_TRUE(painted(int(std::floor(d.x + 0.5f)), int(std::floor(d.y + 0.5f))))
            << d.x << "," << d.y;
    double length = 0;
    float px = x0, py = y0 + kMouseRow;
    for (const auto& e : path) {
        length += std::hypot(double(e[0] - px), double(e[1] - py));
        px = e[0], py = e[1];
        float best = 1e9f;
        for (const Dab& d : dabs)
            best = std::min(best, std::hypot(d.x - e[0], d.y - e[1]));
        ASSERT_LE(best, step + 0.01f) << "event " << e[0] << "," << e[1];
    }
    EXPECT_NEAR(double(dabs.size()), length / step, 1.0) << "spacing " << step;
    // Away from the path nothing changed.
    EXPECT_FALSE(painted(FW - 5, FH - 5));
    EXPECT_FALSE(painted(x0 + 100, y0 - 20));

    for (PaintBuffer* b : taken)
        PaintReleaseBuffer(b);
    PaintDestinationPBuf = PaintMaskPBuf = PaintRevealPBuf = PaintDestMaskBufferPBuf =
        PaintMaskZoomedPBuf = PaintFrontPBuf = nullptr;
    PaintFreeBrushes();
    PointerUnInit();
}

} // namespace
