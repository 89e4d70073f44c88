// Reserved-frame swap space of the paint page, the crop reset, the palette size, the geometry
// file's first line, and the live-video grabs.
#include "paint/paintswap.h"

#include "base/error.h"
#include "base/message.h"
#include "base/settings.h"
#include "display/graphics.h"
#include "display/kqgl.h"
#include "display/pointer.h"
#include "display/xgraphics.h"
#include "frame/colordepth.h"
#include "frame/framehead.h"
#include "frames/frameio.h"
#include "frames/framesinit.h"
#include "frames/memory.h"
#include "ip/ipcopy.h"
#include "ip/iponeimg.h"
#include "menu/cursor.h"
#include "paint/paintbuf.h"
#include "paint/paintcanvas.h"
#include "paint/paintflow.h"
#include "paint/paintframes.h"
#include "paint/paintmenu.h"
#include "paint/paintroster.h"
#include "paint/paintstate.h"
#include "paint/paintview.h"

#include <GL/gl.h>

#include <cassert>
#include <cstring>

void (*PaintVideoGrabFrameHook)(int) = nullptr;

namespace {

void Trace(const char* line) {
    if (Debug) std::fputs(line, stderr);
}

bool Resident(const PaintBuffer* b) {
    return b && b->Fh.buffer;
}

} // namespace

void PaintWriteBufferFrame(int frame, PaintBuffer* buffer) {
    PaintWriteStoredFrame(frame, buffer);
}

void PaintReadBufferFrame(int frame, PaintBuffer* buffer) {
    if (!Resident(buffer)) return;
    // The frame has no fourth channel: it reads back as 0 whatever the memory held before.
    std::memset(buffer->Fh.buffer, 0, size_t(buffer->Fh.size));
    PaintReadStoredFrame(frame, buffer->Fh.buffer, buffer->Fh.fmt);
}

void PaintSaveSwapOut(PaintBuffer* buffer) {
    if (!buffer || !PaintIsBufferInMemory(buffer)) return;
    Trace("\tWriting out Save buffer.\n");
    PaintWriteBufferFrame(PAINT_SAVE_FRAME, buffer);
}

void PaintSaveSwapIn(PaintBuffer* buffer) {
    assert(buffer != nullptr && "Buffer != NULL");
    if (!Resident(buffer)) return;
    Trace("\tReading in Save buffer.\n");
    PaintReadBufferFrame(PAINT_SAVE_FRAME, buffer);
}

void PaintMaskSaveSwapOut(PaintBuffer* buffer) {
    assert(buffer != nullptr && "Buffer != NULL");
    if (!buffer || !PaintIsBufferInMemory(buffer)) return;
    Trace("\tWriting out MaskSave buffer.\n");
    PaintWriteBufferFrame(PAINT_MASK_SAVE_FRAME, buffer);
}

void PaintMaskSaveSwapIn(PaintBuffer* buffer) {
    if (!Resident(buffer)) return;
    Trace("\tReading in MaskSave buffer.\n");
    PaintReadBufferFrame(PAINT_MASK_SAVE_FRAME, buffer);
}

void PaintWriteMaskToFrameStore(PaintBuffer* buffer) {
    if (!buffer || !PaintIsBufferInMemory(buffer)) return;
    Trace("\tWriting out Mask buffer.\n");
    // The live mask is the red channel (green holds the target while the mask is drawn): it is
    // stored grey, as the mask clips store it.
    IP_CopyChannel_Buffer(buffer->Fh.buffer, buffer->Fh.fmt, 1, IP_Buffer, CLR_FMT_RGB, 7);
    WriteFrame(PAINT_MASK_FRAME, IP_Buffer);
}

void PaintReadMaskFromFrameStore(PaintBuffer* buffer) {
    if (!Resident(buffer)) return;
    Trace("\tReading in Mask buffer.\n");
    PaintReadBufferFrame(PAINT_MASK_FRAME, buffer);
}

void PaintRecentSwapIn(PaintBuffer* buffer) {
    if (!Resident(buffer)) return;
    Trace("\tReading in a buffer from the framestore.\n");
    if (buffer->tag > 0)
        PaintReadBufferFrame(buffer->tag, buffer);
    else
        std::memset(buffer->Fh.buffer, 0, size_t(buffer->Fh.size)); // no frame yet: black
}

void PaintNoSwapOut(PaintBuffer*) {}

void PaintSwapOutSaveBuffers() {
    PaintSaveSwapOut(PaintSavePBuf);
    if (PaintMaskSavePBuf && PaintIsBufferInMemory(PaintMaskSavePBuf))
        PaintMaskSaveSwapOut(PaintMaskSavePBuf);
}

void PaintCropReset() {
    PaintCropLeftNumeric.value = 0;
    PaintCropBottomNumeric.value = 0;
    PaintCropRightNumeric.value = FrameWidth - 1;
    PaintCropTopNumeric.value = FrameHeight - 1;
    PaintCropLeftNumeric.maximum = PaintCropRightNumeric.maximum = FrameWidth - 1;
    PaintCropBottomNumeric.maximum = PaintCropTopNumeric.maximum = FrameHeight - 1;
}

int PaintGetPaletteSize(int bits) {
    if (bits == -1) bits = ClrGetBitPerChnl();
    switch (bits) {
    case 8:
        return 345600;
    case 12:
    case 16:
        return 688640;
    default:
        assert(!"0");
        return 0;
    }
}

int PaintCheckGeomMagic(FILE* file, const char* name, int closeOnFailure, int* magic,
                        float* version) {
    int m = 0;
    float v = 0.0f;
    // A first line that does not read as two numbers is not a geometry file: the wrong magic.
    const int read = file ? std::fscanf(file, "%d %f", &m, &v) : 0;
    if (magic) *magic = read >= 1 ? m : 0;
    if (version) *version = read == 2 ? v : 0.0f;
    if (read < 2 || m != PAINT_GEOM_MAGIC) {
        if (closeOnFailure && file) std::fclose(file);
        Error(PAINT_ERR_GEOM_MAGIC, name ? name : "");
    }
    // In the version's own precision: 4.0001 as read is still version 4.
    if (v - 0.0001f > PAINT_GEOM_VERSION) {
        if (closeOnFailure) std::fclose(file);
        Error(PAINT_ERR_GEOM_VERSION, name ? name : "");
    }
    return 1;
}

namespace {

// Steps 1 and 2 of both grabs: live video into the window until the pen is pressed; 0 when the
// video board is not there.
bool GrabLive() {
    if (!PaintVideoGrabFrameHook || !GraphicsInitFlag || !PaintActive) {
        MessageDisplay(PAINT_MSG_NOT_AVAILABLE, "Video grab");
        return false;
    }
    PaintSaveBuffers();
    glPushAttrib(GL_COLOR_BUFFER_BIT);
    glDrawBuffer(GL_BACK);
    PointerWaitOff();
    CursorChange(9);
    do {
        PaintVideoGrabFrameHook(1);
        swapbuffers();
    } while (PointerRead() <= 0);
    CursorChange(1);
    return true;
}

void SwapPrepareNow() {
    PaintContext c;
    PaintGetContext(&c);
    PaintMakePrepare(-1, &c);
}

} // namespace

void PaintFrameGrabPicture() {
    if (!GrabLive()) return;
    CanvasModified = 1;
    if (MaskMode == PAINT_MASK_USE) {
        // The mask protects the painted picture: video x (1 - mask) + destination x mask.
        glDisable(GL_BLEND);
        glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_TRUE);
        kqRewireChnls(8);
        PaintDisplayCanvas(PaintMaskPBuf, GL_BACK, -1, 1);
        kqUnwireChnls();
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_FALSE);
        PaintDisplayCanvas(PaintDestinationPBuf, GL_BACK, -1, 1);
        glEnable(GL_BLEND);
        glBlendFunc(GL_ONE_MINUS_DST_ALPHA, GL_DST_ALPHA);
        PaintCopyCanvas(GL_FRONT, GL_BACK, -1, 1);
        glDisable(GL_BLEND);
        PaintReadCanvas(GL_BACK, PaintDestinationPBuf, -1, 1);
    } else {
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_FALSE);
        PaintReadCanvas(GL_FRONT, PaintDestinationPBuf, -1, 1);
    }
    SwapPrepareNow();
    glPopAttrib();
}

void PaintFrameGrabMask() {
    if (!GrabLive()) return;
    MaskModified = 1;
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_FALSE);
    if (PaintBuffer* temp = PaintGetLockedBuffer(PAINT_BUF_FRAME)) {
        PaintReadCanvas(GL_FRONT, temp, -1, 0);
        if (PaintMaskPBuf && PaintMaskPBuf->Fh.buffer)
            IP_Monochrome_BufferFH(&temp->Fh, &PaintMaskPBuf->Fh);
        PaintReleaseBuffer(temp);
    } else {
        MessageDisplay(147, "no work buffer for the mask grab");
    }
    glPopAttrib();
    SwapPrepareNow();
}

void PaintFrameGrabCutout() {}
