// Auto paint on the current frame and over the rest of the clip, with the write-on of recorded
// strokes over the frames.
#include "paint/paintauto.h"

#include "base/clock.h"
#include "base/message.h"
#include "display/graphics.h"
#include "display/pointer.h"
#include "menu/cursor.h"
#include "menu/menu.h"
#include "paint/paintcanvas.h"
#include "paint/paintflow.h"
#include "paint/paintframes.h"
#include "paint/paintgl.h"
#include "paint/paintraster.h"
#include "paint/paintstrokehooks.h"
#include "paint/painttransform.h"
#include "reels/clipnames.h"
#include "reels/roles.h"

#include <GL/gl.h>

#include <algorithm>

namespace {

void Pause() {
    if (PaintAutoHook.pause)
        PaintAutoHook.pause();
    else
        PointerWaitTime(1000000);
}
void WaitDown() {
    if (PaintAutoHook.waitPenDown)
        PaintAutoHook.waitPenDown();
    else
        PointerWaitOn();
}
int PenRead() {
    return PaintAutoHook.penRead ? PaintAutoHook.penRead() : PointerRead();
}

// Draws straight to the front buffer. The attribute push and pop keep the scissor set here from
// reaching the caller.
void RedrawCanvas() {
    PaintBuffer* d = nullptr;
    PaintGetDestinationBuffer(&d);
    if (!d) return;
    glPushAttrib(GL_SCISSOR_BIT);
    PaintScissorCanvas(TILE_DUMMY, 1);
    PaintDisplayCanvas(d, GL_FRONT, TILE_DUMMY, 1);
    glPopAttrib();
}

void LoadFrame() {
    if (PaintAutoHook.loadFrame) {
        PaintAutoHook.loadFrame();
        return;
    }
    // Keying and correction work on the loaded frame, so they come after the load and before the
    // display; either is skipped when its hook is empty. The picture goes to the back buffer and
    // is then copied forward, so it appears finished.
    PaintLoadFrames();
    if (PaintStrokeHook.keyBuffers) PaintStrokeHook.keyBuffers(0);
    if (PaintStrokeHook.correctBuffers) PaintStrokeHook.correctBuffers(0, 0, 0);
    glPushAttrib(GL_SCISSOR_BIT);
    PaintScissorCanvas(TILE_DUMMY, 1);
    if (PaintDestinationPBuf) PaintDisplayCanvas(PaintDestinationPBuf, GL_BACK, TILE_DUMMY, 1);
    if (const Rect* c = PaintGetCanvas(TILE_DUMMY, 1)) PaintCopyPixels(GL_BACK, GL_FRONT, c);
    glPopAttrib();
}

int SaveFrame() {
    return PaintAutoHook.saveFrame ? PaintAutoHook.saveFrame() : PaintSaveCurrentFrame();
}

// Strokes while the flow runs.
void PaintWhileRunning(const PaintContext* context) {
    // The flow clears paintAutoRunning when it runs out of samples; a pen-up gap between recorded
    // strokes leaves it set, so the loop goes on with the next stroke.
    while (paintAutoRunning) {
        const Rect canvas = *p_autoCanvas();
        PaintCanvasStroke(context, &canvas);
    }
}

} // namespace

// Forward, frame k shows k + 1 parts of writeOn; backward, writeOn - k parts. With writeOn 4,
// forward gives 0.25, 0.5, 0.75, 1 and then stays at 1; backward gives 1, 0.75, 0.5, 0.25 and then
// stays at 0. A length of 0 or less counts as 1, which also avoids a division by zero.
float PaintAutoWriteOnFraction(int k, int writeOn, int backward) {
    const int w = writeOn > 0 ? writeOn : 1;
    const float f = backward ? float(w - k) / float(w) : float(k + 1) / float(w);
    return std::clamp(f, 0.0f, 1.0f);
}

void PaintAutoPaint(const PaintContext* given) {
    if (PaintMenu != PAINT_MENU_RASTER) return;
    PaintContext own;
    if (!given) {
        PaintGetContext(&own);
        given = &own;
    }
    if (paintAutoType == PAINT_AUTO_USER && paintAutoUser == 1 &&
        PaintCountStrokes(paintAutoStrokes, 1) == 0) {
        MessageDisplay(PAINT_MSG_AUTO_NOTHING);
        Pause();
        return;
    }
    const bool recording = p_autoRecording();
    const int16_t glyph = CursorCurrent;
    if (!recording) CursorChange(0);
    const short penX = PointerX, penY = PointerY;
    paintAutoPoll = 1;
    SaveBuffersMaskMode = MaskMode;
    PaintSaveBuffers();
    // With paintAutoPoll set, the flow reads the pen before its first sample, so a pen still down
    // here would end the run at once.
    if (!recording) p_autoWaitPenUp();
    const int mode = MaskMode;
    // A recording gives the picture back as it was, flags too: paint made on the frame before
    // it stays marked unsaved (cleared, the next frame change would drop it unwritten).
    const int canvasWas = CanvasModified, maskWas = MaskModified;
    if (mode == PAINT_MASK_OFF || mode == PAINT_MASK_USE || mode == PAINT_MASK_DRAW) {
        // The undo copy must be taken before the first dab, since a recording gets its picture
        // back from it. Draw mode paints the mask, so the mask has its own copy.
        if (mode == PAINT_MASK_DRAW) {
            if (PaintMaskPBuf && PaintUndoMaskPBuf) PaintUpdateMaskUndo(PaintMaskPBuf);
        } else if (PaintDestinationPBuf && PaintUndoPBuf) {
            PaintUpdateUndo(PaintDestinationPBuf);
        }
        p_autoFlowBegin(0, 1.0f, 0);
        while (paintAutoRunning) {
            const Rect canvas = *p_autoCanvas();
            PaintCanvasStroke(given, &canvas);
            if (recording) {
                // The flow may have ended within the stroke; waiting then would hold the page
                // until one more press.
                if (paintAutoRunning) WaitDown();
            } else {
                // Reading the pen can move the pointer, so the flow's own position is kept and put
                // back when the pen is up. A touch ends the flow, and with it this loop.
                const short x = PointerX, y = PointerY;
                const float fx = FloatPointerX, fy = FloatPointerY;
                if (PenRead() > 0) {
                    p_autoWaitPenUp();
                    p_autoFlowEnd();
                } else {
                    PointerX = x, PointerY = y, FloatPointerX = fx, FloatPointerY = fy;
                }
            }
        }
        if (recording) {
            // A recording leaves the picture as it was.
            if (mode == PAINT_MASK_DRAW) {
                if (PaintMaskPBuf && PaintUndoMaskPBuf) PaintRetrieveMaskUndo(PaintMaskPBuf);
                MaskModified = maskWas;
            } else {
                if (PaintDestinationPBuf && PaintUndoPBuf) PaintRetrieveUndo(PaintDestinationPBuf);
                CanvasModified = canvasWas;
            }
            RedrawCanvas();
            ScreenModified = 0;
        } else if (mode == PAINT_MASK_DRAW) {
            MaskModified = 1;
        } else {
            CanvasModified = 1;
        }
    }
    if (!recording) PointerSetXY(penX, penY);
    PrepareBuffers(TILE_DUMMY, given);
    if (!recording) {
        CursorChange(glyph);
    } else {
        // The page turns to play, and its rows say so.
        paintAutoUser = 1;
        if (GraphicsInitFlag) MenuUpdate(&paintAutoUser, 1);
    }
}

void PaintAutoProcess() {
    if (PaintMenu != PAINT_MENU_RASTER) return;
    // A frame that cannot be saved (its message said why) stops the run before anything is
    // painted over it or the page moves on.
    if (!SaveFrame()) return;
    // The user type is refused when there is nothing to play, when it is set to record, or when it
    // is set to play at the pen, which this run does not do as it passes noOffset 1. The order
    // decides which message is shown.
    const int refusal = paintAutoType != PAINT_AUTO_USER ? 0
                        : paintAutoUser == 1 && PaintCountStrokes(paintAutoStrokes, 1) == 0
                            ? PAINT_MSG_AUTO_NOTHING
                        : paintAutoUser == 0       ? PAINT_MSG_AUTO_RECORDING
                        : PaintAutoPlayOffset == 1 ? PAINT_MSG_AUTO_OFFSET
                                                   : 0;
    if (refusal) {
        MessageDisplay(refusal);
        Pause();
        return;
    }
    // With polling off, a touch does not cut a frame short; the pen is read once after each saved
    // frame instead.
    paintAutoPoll = 0;
    const int show = PaintShow;
    PaintShow = 0;
    const short penX = PointerX, penY = PointerY;
    const int n = PaintFramesNumeric.value - PaintFrameNumeric.value + 1;
    ProcessTimerRecord timer{};
    ProcessTimerStart(&timer, n);
    // A pen still down from before the run would otherwise be taken for a stop after the first
    // frame.
    p_autoWaitPenUp();
    const bool byStroke = paintAutoType == PAINT_AUTO_USER && PaintAutoPlayByStroke == 1 &&
                          PaintStrokeHook.nextStroke && PaintStrokeHook.isolateStroke &&
                          PaintStrokeHook.relinkStroke;
    PaintContext context;
    int done = 0;
    bool stopped = false, refused = false;
    // k counts from the first frame painted, so the write-on starts there and not at the clip's
    // first frame.
    for (int k = 0; PaintFrameNumeric.value <= PaintFramesNumeric.value; k++) {
        LoadFrame();
        PaintGetContext(&context);
        PrepareBuffers(TILE_DUMMY, &context);
        const float f =
            PaintAutoWriteOnFraction(k, paintAutoWriteOnNumeric.value, PaintAutoPlayBackward);
        if (byStroke) {
            PaintStroke* whole = paintAutoStrokes;
            for (PaintStroke* s = whole; s;) {
                PaintStroke *next, *prev;
                // The stroke stands alone as the list while it plays, so p_autoFlowBegin works out
                // the play limit from it alone and PlayStep ends after it. It is relinked, and the
                // head restored, before the next one is taken.
                PaintStrokeHook.isolateStroke(s, &next, &prev);
                paintAutoStrokes = s;
                p_autoFlowBegin(0, f, 1);
                PaintWhileRunning(&context);
                PaintStrokeHook.relinkStroke(s, next, prev);
                paintAutoStrokes = whole;
                s = next;
            }
        } else {
            p_autoFlowBegin(0, f, 1);
            PaintWhileRunning(&context);
        }
        ScreenModified = 1;
        CanvasModified = 1;
        // Leaving before the frame number moves on keeps the page on the frame that failed.
        if (!SaveFrame()) {
            refused = true;
            break;
        }
        ++done;
        PaintFrameNumeric.value++;
        const float average = ProcessTime(&timer);
        MessageDisplay(PAINT_MSG_AUTO_PROGRESS, n, k + 1, double(average * float(k + 1)),
                       timer.minutes * 60 + timer.seconds);
        if (PenRead() > 0) {
            p_autoWaitPenUp();
            // A touch after the last frame is not a stop. With the last frame 10, a touch after
            // frame 7 leaves the number at 8 and counts; one after frame 10 leaves 11 and does
            // not.
            stopped = PaintFrameNumeric.value <= PaintFramesNumeric.value;
            break;
        }
    }
    // A full run ends one past the last frame, which must be put right before the reload below.
    if (PaintFrameNumeric.value > PaintFramesNumeric.value)
        PaintFrameNumeric.value = PaintFramesNumeric.value;
    PaintShow = show;
    LoadFrame();
    PointerSetXY(penX, penY);
    PaintGetContext(&context);
    PrepareBuffers(TILE_DUMMY, &context);
    // Said as every process says it, once the page is back as it was: the frames painted into the
    // session's clip, or where the pen stopped the run. A frame that could not be saved has said
    // why itself.
    if (stopped) ClipProcessStopped("PAINT", done, n, DestinationClipPtr);
    if (!refused) PaintTellPainted(done);
}
