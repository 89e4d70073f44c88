// Rendering the active stroke list into every frame of the paint page's range: each frame loaded,
// the strokes evaluated at it and drawn at final quality into the destination (or the mask),
// with fields half a frame apart when field rendering is on, and with the strokes' mask
// parameters into the mask too under "PaintBoth"; the frame written back into its clip. A pen or
// button press stops it between frames; progress goes to the message line.
#include "strokes/geomstate.h"

#include "base/clock.h"
#include "base/log.h"
#include "base/message.h"
#include "display/pointer.h"
#include "display/tiling.h"
#include "display/xgraphics.h"
#include "display/xgraphics_events.h"
#include "edit/effect.h"
#include "frame/colordepth.h"
#include "ip/ipcopy.h"
#include "ip/ipinterlace.h"
#include "menu/menu.h"
#include "menu/viewing.h"
#include "paint/paintbuf.h"
#include "paint/paintcanvas.h"
#include "paint/paintframes.h"
#include "paint/paintgl.h"
#include "paint/paintmem.h"
#include "paint/paintsurface.h"
#include "paint/paintzoom.h"
#include "platform/devclock.h"
#include "strokes/geominput.h"
#include "strokes/strokedraw.h"
#include "strokes/strokeedit.h"
#include "strokes/strokeshape.h"

namespace {

// Whether this render already said that its fields are rendered whole (once per render, not once
// per frame nor once per program).
bool fieldsWarned = false;

void LoadFrameKeyedAndCorrected() {
    PaintLoadFrames();
    if (PaintStrokeHook.keyBuffers) PaintStrokeHook.keyBuffers(0);
    if (PaintStrokeHook.correctBuffers) PaintStrokeHook.correctBuffers(0, 0, 0);
}

void GeometryFrame(float frame) {
    p_setGeometryFrameNumber(frame);
    PaintEvalShape(paintStrokes, frame);
}

bool SingleTile() {
    int first, last;
    p_passTiles(&first, &last);
    return last - first + 1 < 2;
}

// Each tile that a stroke touches (every tile when there is only one) drawn at final quality and
// read into the buffer.
void RenderTilesInto(PaintBuffer* target) {
    int first, last;
    p_passTiles(&first, &last);
    for (int t = first; t <= last; t++) {
        if (!SingleTile() && !PaintIsStrokeInTile(paintStrokes, t, 0)) continue;
        PaintDisplayGeometry(GEOM_DISPLAY_FINAL, t, 0);
        p_readPassTile(GL_BACK, target, t);
    }
}

void RenderOnce() {
    if (paintGeometryField)
        p_processStrokesFields();
    else
        p_processStrokesFrame();
}

void ShowBuffer(PaintBuffer* shown) {
    if (!shown) return;
    glPushAttrib(GL_SCISSOR_BIT);
    PaintScissorCanvas(TILE_DUMMY, 1);
    PaintDisplayCanvas(shown, GL_FRONT, TILE_DUMMY, 1);
    glPopAttrib();
    glFlush();
}

} // namespace

GeomInput GeomPointer = {
    PointerRead,
    XGraphicsKeyboardCheckStatus,
    [] { PointerWaitOff(); },
    PaintZoomPanWhileCreating,
};

GeomFrameHooks GeomFrames = {
    LoadFrameKeyedAndCorrected,
    PaintSaveCurrentFrame,
};

void p_readCanvasToTarget(int tile, int glBuffer, PaintBuffer* maskTarget,
                          PaintBuffer* destinationTarget) {
    PaintBuffer* target = MaskMode == PAINT_MASK_DRAW ? maskTarget : destinationTarget;
    p_readPassTile(unsigned(glBuffer), target, tile);
}

void p_processStrokesFrame() {
    int first, last;
    p_passTiles(&first, &last);
    for (int t = first; t <= last; t++) {
        if (!SingleTile() && !PaintIsStrokeInTile(paintStrokes, t, 0)) continue;
        PaintDisplayGeometry(GEOM_DISPLAY_FINAL, t, 0);
        p_readCanvasToTarget(t, GL_BACK, PaintMaskPBuf, PaintDestinationPBuf);
    }
}

void p_processStrokesFields() {
    PaintBuffer* target = MaskMode == PAINT_MASK_DRAW ? PaintMaskPBuf : PaintDestinationPBuf;
    if (!target || !PaintUndoPBuf || !PaintUndoMaskPBuf || !PaintGeometryRefreshPBuf) {
        // Without its scratch buffers a field pass would interlace stale pictures: render whole
        // frames instead and say so once.
        if (!fieldsWarned)
            MessageDisplay(0, "PAINT : no free buffers for fields: frames rendered whole");
        fieldsWarned = true;
        p_processStrokesFrame();
        return;
    }
    if (!SingleTile()) PaintUpdateUndo(target);
    RenderTilesInto(PaintUndoPBuf);
    GeometryFrame(float(PaintFrameNumeric.value) + 0.5f);
    if (!SingleTile()) PaintUpdateMaskUndo(target);
    RenderTilesInto(PaintUndoMaskPBuf);
    IP_Interlace_Buffer(&PaintUndoPBuf->Fh, &PaintUndoMaskPBuf->Fh, &PaintGeometryRefreshPBuf->Fh);
    glPushAttrib(GL_COLOR_BUFFER_BIT);
    glDisable(GL_BLEND);
    glColorMask(1, 1, 1, 0);
    p_bufcpy(target, PaintGeometryRefreshPBuf);
    if (MaskMode != PAINT_MASK_DRAW) ShowBuffer(target);
    glPopAttrib();
    // The second field's geometry frame must not outlive the pass.
    GeometryFrame(float(PaintFrameNumeric.value));
}

// Each rendered frame is offered to the disk recorder at its index in the output (the frame
// number less one); after a frame the recorder took, a second's pause lets it settle before
// the next one is drawn.
void OfferToRecorder(int index) {
    if (!ModuleDdr.recordFrame || MaskMode == PAINT_MASK_DRAW || !PaintDestinationPBuf) return;
    PaintBuffer* source = PaintDestinationPBuf;
    PaintBuffer* temp = nullptr;
    void* picture = source->Fh.buffer;
    if (ClrGetBytePerPixel(source->Fh.fmt) != ClrGetBytePerPixel(CLR_FMT_RGB)) {
        temp = PaintGetLockedBuffer(PAINT_BUF_FRAME);
        if (!temp) return;
        IP_FormatChange_Buffer(source->Fh.buffer, source->Fh.fmt, temp->Fh.buffer, CLR_FMT_RGB);
        picture = temp->Fh.buffer;
    }
    const int recorded = ModuleDdr.recordFrame(picture, index);
    if (temp) PaintReleaseBuffer(temp);
    if (recorded) DevClockSleepTicks(100);
}

void PaintProcessStrokes(void*) {
    if (!paintStrokes) {
        MessageDisplay(0, "PAINT : No strokes to render");
        return;
    }
    GeomFrames.saveFrame();
    fieldsWarned = false;
    currentShowPoint = GEOM_SHOW_NONE;
    const int savedShow = PaintShow;
    PaintShow = 0;
    float zoom = 1;
    p_beginProcessView(&zoom);
    // A frame that cannot be saved raises an error out of the loop: the view, the show overlay
    // and the processing flag are given back on the way out all the same.
    struct Restore {
        float zoom;
        int show;
        bool armed = true;
        ~Restore() {
            if (!armed) return;
            p_endProcessView(zoom);
            PaintShow = show;
            currentShowPoint =
                paintGeometryEditType == GEOM_EDIT_EDIT ? GEOM_SHOW_EDIT : GEOM_SHOW_NONE;
        }
    } restore{zoom, savedShow};
    const int last = PaintFramesNumeric.value;
    const int count = last - PaintFrameNumeric.value + 1;
    ProcessTimerRecord timer{};
    ProcessTimerStart(&timer, count > 0 ? count : 0);
    GeomPointer.waitOff();

    glPushAttrib(GL_COLOR_BUFFER_BIT | GL_SCISSOR_BIT);
    PaintSetDrawBuffer(GL_FRONT);
    glColorMask(1, 1, 1, 0);
    Rect display = PaintGetDisplay();
    PaintScissor(&display);
    PaintSetClearColorCpack(ViewingGetCurrentViewer() ? ViewingGetBackColor() : 0);
    glClear(GL_COLOR_BUFFER_BIT);
    glPopAttrib();

    PaintBuffer* const shown = MaskMode == PAINT_MASK_DRAW ? PaintMaskPBuf : PaintDestinationPBuf;
    int done = 0;
    if (ModuleDdr.begin) ModuleDdr.begin();
    struct EndRecording {
        ~EndRecording() {
            if (ModuleDdr.end) ModuleDdr.end(0, 0);
        }
    } endRecording;
    while (PaintFrameNumeric.value <= last) {
        PaintSetDrawBuffer(GL_BACK);
        GeomFrames.loadFrame();
        GeometryFrame(float(PaintFrameNumeric.value));
        RenderOnce();
        if (MaskMode == PAINT_MASK_DRAW)
            MaskModified = 1;
        else
            CanvasModified = 1;
        ScreenModified = 0;
        GeomFrames.saveFrame();
        if (MaskMode != PAINT_MASK_DRAW && PaintBoth) {
            GeometryFrame(float(PaintFrameNumeric.value));
            const int savedMask = MaskMode;
            MaskMode = PAINT_MASK_DRAW;
            const int switched = p_setPaintBothParameters(paintStrokes, 0, 0, 5);
            RenderOnce();
            MaskModified = 1;
            ScreenModified = 0;
            GeomFrames.saveFrame();
            if (switched) p_unsetPaintBothParameters(paintStrokes);
            MaskMode = savedMask;
        }
        OfferToRecorder(PaintFrameNumeric.value - 1);
        PaintFrameNumeric.value++;
        if (PaintFrameNumeric.value <= last) MenuUpdate(&PaintFrameNumeric, 1);
        done++;
        ProcessTime(&timer);
        MessageDisplay(RENDER_PROGRESS_MESSAGE, count, done, int(timer.minutes),
                       int(timer.seconds));
        ShowBuffer(shown);
        if (GeomPointer.read()) break;
    }
    if (PaintFrameNumeric.value > last) PaintFrameNumeric.value = last;
    Log("PAINT      : %d of %d frames rendered\n", done, count);
    restore.armed = false;
    p_endProcessView(zoom);
    PaintSetDrawBuffer(GL_BACK);
    GeomFrames.loadFrame();
    currentShowPoint = paintGeometryEditType == GEOM_EDIT_EDIT ? GEOM_SHOW_EDIT : GEOM_SHOW_NONE;
    PaintShow = savedShow;
    GeometryFrame(float(PaintFrameNumeric.value));
    if (!SingleTile() && MaskMode != PAINT_MASK_DRAW) MenuDisplay();
    p_fullRedraw();
    p_clearUndoBuffer();
    geometryUndoBufferValid = 0;
    PaintTellPainted(done);
}
