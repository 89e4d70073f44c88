// The end of a roll drag on the program's own window buffers (no off-screen surface): the rolled
// canvas goes into the front buffer, the one the operator sees, even when the page drew into the
// back last, and the page's draw buffer is left as it was.
#include "paint/paintgltest.h"

#include "base/message.h"
#include "base/testhome.h"
#include "display/kqgl.h"
#include "display/tiling.h"
#include "paint/paintgl.h"
#include "paint/paintmem.h"
#include "paint/paintroll.h"
#include "paint/paintstate.h"
#include "paint/painttransform.h"
#include "paint/paintview.h"

#include <cstring>

namespace {

using namespace painttest;

class PaintRollCanvas : public testing::Test {
protected:
    void SetUp() override {
        ErrorInit();
        MessageInit();
    }
    void TearDown() override {
        buffers.Release();
        PaintRollXNumeric.value = PaintRollYNumeric.value = 0;
        paintSaveRollX = paintSaveRollY = 0;
        CanvasModified = MaskModified = 0;
        GlContext& gl = GlContext::Get();
        if (gl.dpy) XResizeWindow(gl.dpy, gl.win, 16, 16);
    }
    // The canvas on the test window's own front and back buffers, the size of the screen.
    bool OnTheWindow(Canvas& canvas) {
        if (!canvas.ok) return false;
        PaintSurfaceClose();
        GlContext& gl = GlContext::Get();
        XResizeWindow(gl.dpy, gl.win, W, H);
        XSync(gl.dpy, False);
        // Made current again, so that the GL takes the window's new size. That gives a new back
        // buffer only: a front buffer an earlier test drew into (a surface shown on the window
        // while it was small) keeps its old size, and what goes beyond it is lost, until a swap
        // makes the GL take both buffers anew.
        glXMakeCurrent(gl.dpy, None, nullptr);
        glXMakeCurrent(gl.dpy, gl.win, gl.ctx);
        glXSwapBuffers(gl.dpy, gl.win);
        glViewport(0, 0, W, H);
        PaintScreen(0, 0);
        zp = *PaintGetZPCanvas();
        if (TileInitScreen(&zp, FW, FH, 1) != 1) return false;
        PaintAllocateBuffers(PAINT_BUF_FRAME, 8);
        if (!buffers.Take({&PaintDestinationPBuf, &PaintMaskPBuf, &PaintRevealPBuf, &PaintUndoPBuf,
                           &PaintUndoMaskPBuf}))
            return false;
        const auto noise = Canvas::Noise(FW, FH, 7);
        std::memcpy(PaintDestinationPBuf->Fh.buffer, noise.data(), noise.size());
        std::memset(PaintMaskPBuf->Fh.buffer, 0, size_t(PaintMaskPBuf->Fh.size));
        PaintMenu = PAINT_MENU_RASTER;
        MaskMode = PAINT_MASK_OFF;
        PaintShow = PaintBoth = 0;
        ScreenModified = CanvasModified = MaskModified = 0;
        return true;
    }
    // Red, green and blue of every pixel of an RGBA picture of 8-bit channels.
    static std::vector<uint8_t> Colour(const uint8_t* rgba, size_t pixels) {
        std::vector<uint8_t> v;
        for (size_t i = 0; i < pixels; i++)
            v.insert(v.end(), rgba + 4 * i, rgba + 4 * i + 3);
        return v;
    }
    TestHome home;
    Rect zp{};
    LockedBuffers buffers;
};

TEST_F(PaintRollCanvas, TheDragsEndShowsTheRolledCanvasInTheFront) {
    Canvas canvas(8);
    ASSERT_TRUE(OnTheWindow(canvas));
    const size_t pixels = size_t(FW) * FH;
    const auto unrolled = Colour(static_cast<uint8_t*>(PaintDestinationPBuf->Fh.buffer), pixels);
    // The canvas shows the picture from before the roll; the page drew into the back last.
    PaintDisplayCanvas(PaintDestinationPBuf, GL_FRONT, TILE_DUMMY, 1);
    ASSERT_EQ(Colour(Canvas::Read(GL_FRONT, zp).data(), pixels), unrolled);
    glDrawBuffer(GL_BACK);

    PaintRollXNumeric.value = 7, PaintRollYNumeric.value = -3;
    PaintBuffer* a = PaintGetLockedBuffer(PAINT_BUF_FRAME);
    PaintBuffer* b = PaintGetLockedBuffer(PAINT_BUF_FRAME);
    ASSERT_TRUE(a && b);
    p_rollDragEnd(a, b);
    PaintReleaseBuffer(a);
    PaintReleaseBuffer(b);

    EXPECT_EQ(paintSaveRollX, 7);
    EXPECT_EQ(paintSaveRollY, -3);
    const auto rolled = Colour(static_cast<uint8_t*>(PaintDestinationPBuf->Fh.buffer), pixels);
    ASSERT_NE(rolled, unrolled);
    EXPECT_EQ(Colour(Canvas::Read(GL_FRONT, zp).data(), pixels), rolled)
        << "the front does not show the rolled canvas";
    EXPECT_EQ(kqGetDrawBuffer(), GLenum(GL_BACK)) << "the page's draw buffer was not kept";
}

} // namespace
