// The paint page's channels: the root "Paint" every stroke channel hangs under, and the channel
// editor embedded in the page: its display in a button, pen presses and hover (the edit mode by
// held key), the rows around it, dragging the current channel's value with the pen or typing it
// on the keypad (keyed at the current frame with auto key, else moving a key already there), and
// the current frame handed to every channel.
#include "paint/paintchannelpage.h"

#include "base/log.h"
#include "chanedit/editor.h"
#include "channel/channel.h"
#include "channel/walk.h"
#include "display/graphics.h"
#include "display/kqgl.h"
#include "display/pointer.h"
#include "display/xgraphics.h"
#include "display/xgraphics_events.h"
#include "edit/chvalue.h"
#include "edit/keypad.h"
#include "menu/cursor.h"
#include "menu/menu.h"
#include "paint/paintcanvas.h"
#include "paint/paintgl.h"
#include "paint/paintstate.h"
#include "paint/paintstrategy.h"
#include "paint/paintstrokehooks.h"
#include "paint/paintview.h"

#include <cmath>
#include <cstdint>
#include <cstring>

// Ties the page's buttons to the embedded editor and carries each edit on to the strokes. Control
// comes in through the button functions, through the expose and value callbacks that
// PaintChannelEditorInit registers, and through the phases of a keypad entry. Dragged and typed
// values meet in p_paintChannelApply, which decides between keying, moving a key and setting only
// the current value. Actions that may move strokes run between HandlesBegin and HandlesEnd and
// then redraw the geometry through optional hooks. The editor and its root channel are shared by
// all of this and exist only between the init and the uninit call.
ChannelEditorRecord* PaintChe = nullptr;
Channel* PaintChn = nullptr;
int PaintChannelEditMode = 0, PaintChannelInterp = 2, PaintChannelExtrap = 0, PaintChannelTrack = 0;
void (*PaintChannelRedrawGeometry)(int swap) = nullptr;
void (*PaintGeometryFrameHook)(float frame) = nullptr;
int (*PaintChannelPenRead)(int* x, int* pressure) = nullptr;
PaintChannelHandleHooks PaintChannelHandles = {nullptr, nullptr, nullptr};

// The limits are the largest finite floats; p_paintChannelValue refills the whole record, with the
// channel's own clipping range where one applies, before the keypad opens.
PaintFloatNumeric PaintChannelNumericValue = {0, -3.4028235e38f, 3.4028235e38f, 1};

namespace {

// Set again by each init, so that a newly allocated editor gets its starting ranges at its first
// display.
int firstDisplay = 1;
int undoTaken = 0;         // an undo copy taken in the current numeric entry
float rememberedValue = 0; // the value remembered at the first final phase of an entry
// What the last geometry expose saw: the channel, its value, and whether an unchanged value has
// already been granted its one extra redraw.
Channel* lastChannel = nullptr;
float lastValue = 0;
int repeatFlag = 0;

bool InGeometry() {
    return PaintMenu == PAINT_MENU_GEOMETRY;
}

// The three handle hooks may be null, so the page also runs without the strokes module. Every
// begin needs its end on all return paths, because the two nest.
void HandlesBegin() {
    if (PaintChannelHandles.begin) PaintChannelHandles.begin();
}

void HandlesFollow() {
    if (PaintChannelHandles.follow) PaintChannelHandles.follow();
}

void HandlesEnd() {
    if (PaintChannelHandles.end) PaintChannelHandles.end();
}

void ChannelRedrawGeometry(int swap) {
    if (PaintChannelRedrawGeometry) PaintChannelRedrawGeometry(swap);
}

// The current stroke's transform and brush into the menu, the geometry and the menu redrawn.
void RefreshGeometry() {
    if (currentPaintStroke && PaintStrokeHook.paintUpdateMenu)
        PaintStrokeHook.paintUpdateMenu(currentPaintStroke);
    ChannelRedrawGeometry(1);
    MenuDisplay();
}

void ExposeEditor(ChannelEditorRecord* editor, int swap, int redrawGeometry) {
    p_paintChannelExpose(editor, swap, redrawGeometry);
}

void ValueCallback(ChannelEditorRecord* editor) {
    p_paintChannelValue(editor);
}

int PenDefault(int* x, int* pressure) {
    // Pressure is rounded to the nearest step: 0.5 becomes int(127.5 + 0.5) = 128.
    const int held = PointerRead();
    *x = PointerX;
    // The pointer's pressure in pen units runs to 50; the drag reads 0..255 (full pressure 1.0).
    *pressure = int(FloatPointerPressure * 255.0f + 0.5f);
    return held;
}

int ChannelPenRead(int* x, int* pressure) {
    return (PaintChannelPenRead ? PaintChannelPenRead : PenDefault)(x, pressure);
}

bool ScaleChannel(const Channel* c) {
    // Only the start of the name is compared, so a longer name beginning with "sx" counts as well.
    // A channel without a name is treated as not a scale.
    const char* n = ChGetName(c);
    if (!n) return false;
    return std::strncmp(n, "sx", 2) == 0 || std::strncmp(n, "sy", 2) == 0 ||
           std::strncmp(n, "scale x", 7) == 0 || std::strncmp(n, "scale y", 7) == 0;
}

// Every leaf under the root takes its value at the frame.
void AllLeavesAt(float frame) {
    // Sets current values only; keys stay as they are. A value that was set without a key is
    // therefore replaced here by the curve's value at the frame.
    if (!PaintChn) return;
    ChEachLeaf(PaintChn, [frame](Channel* c) { ChSetValue(c, ChGetInterpolatedValue(c, frame)); });
}

// Works on a single leaf or on a whole group, since it visits every leaf below c.
void ResetChannel(Channel* c) {
    if (!PaintChe || !c) return;
    // The backup comes before the first change, otherwise undo would have only the cleared state
    // to return to.
    CeBackupChannel(PaintChe);
    ChEachLeaf(c, [](Channel* leaf) {
        ChClear(leaf);
        ChResetToDefault(leaf);
        // ChKey stores the channel's present value, so it has to follow the reset to the default:
        // with auto key on, a scale channel with default 1 ends with a single key of value 1.
        if (paintGeometryAutoKey == 1) ChKey(leaf, float(PaintFrameNumeric.value), 1);
        ChSetExtrapType(leaf, 0);
        ChSetInterpType(leaf, 2);
    });
}

// Every menu action that may change values begins the handles' watch; this ends it, so that the
// redraw shows them where the strokes went.
void AfterAction() {
    HandlesEnd();
    p_redrawPaintChannels(PaintChe, 1);
    PointerWaitOff();
}

} // namespace

// Null and group channels give 0 and are left alone; a leaf gives 1 once its value is set.
int Paint_UpdateCallback(Channel* channel, float frame) {
    if (!channel || ChIsGroup(channel)) return 0;
    ChSetValue(channel, ChGetInterpolatedValue(channel, frame));
    return 1;
}

// A second call does nothing while an editor exists, so the root and the strokes hanging under it
// survive it. If the root cannot be allocated the editor is still set up, which is why other
// functions test PaintChn separately.
void PaintChannelEditorInit() {
    if (PaintChe) return;
    PaintChe = CeAllocate();
    if (!PaintChe) return;
    CeSetPointerFunction(PaintChe,
                         [](int* x, int* y, int* pressure) { PointerGet(x, y, pressure); });
    PaintChn = ChAllocate("Paint");
    if (PaintChn) {
        CeAddChannel(PaintChe, PaintChn);
        ChSetInterpType(PaintChn, 2);
        ChSetValue(PaintChn, 0);
        ChSetUpdateCallbackRec(PaintChn, Paint_UpdateCallback, nullptr);
    }
    CeSetExposeCallback(PaintChe, ExposeEditor, nullptr);
    // The mode lives in a page variable outside the editor, so a choice made before the editor
    // existed is handed over here.
    CeSetEditMode(PaintChe, PaintChannelEditMode);
    CeSetValueUpdateCallback(PaintChe, ValueCallback);
    CeSetPrefFlag(PaintChe, CE_PREF_PAN_ON_MISS, 1);
    firstDisplay = 1;
}

void PaintChannelEditorUnInit() {
    // The strokes' hierarchy under the root belongs to the strokes module: cut it off first.
    if (PaintChn) ChCutLink(PaintChn);
    // Disposing the editor also frees the root, so the link must be cut before this call and the
    // root pointer cleared after it.
    if (PaintChe) CeDispose(&PaintChe);
    PaintChn = nullptr; // the editor owned it
    // A stale pointer would make the first geometry expose of the next editor look like a switch
    // to another channel, and that expose would skip the redraw.
    lastChannel = nullptr;
}

void PaintChannelDisplay() {
    if (!PaintChe || !GraphicsInitFlag) return;
    // The ranges are set only once, so later displays keep the view the user has panned or zoomed
    // to. With 100 frames the first view runs from -10 to 110.
    if (firstDisplay) {
        CeSetOrtho(PaintChe, -10, float(PaintFramesNumeric.value) + 10, -1100, 1100);
        CeInitTrackDisplay(PaintChe, 20, MenuCurrentFontHeight ? MenuCurrentFontHeight : 15);
        CeInitHierarchyDisplay(PaintChe, 200, 15);
        firstDisplay = 0;
    }
    // Set at every display, unlike the ranges above, because it follows the button's present
    // canvas.
    CeSetViewport(PaintChe, ButtonCanvasLeft, ButtonCanvasRight, ButtonCanvasBottom,
                  ButtonCanvasTop);
    p_paintChannelExpose(PaintChe, 0, 0);
    GraphicsScreen();
}

void PaintChannelHandler() {
    if (!PaintChe) return;
    // Keys dragged on the curve move strokes too: their handles follow at each redraw.
    HandlesBegin();
    CeHandlePointerPress(PaintChe);
    // Ends the watch before the screen test, so that begin is matched even when there are no
    // graphics.
    HandlesEnd();
    if (!GraphicsInitFlag) return;
    GraphicsScreen();
    // OpenGL leaves masked colour components unwritten, so all four are enabled before the pixels
    // are copied between the front and back buffers.
    glColorMask(1, 1, 1, 1);
    const Rect all = {0, 0, GraphicsMaxX, GraphicsMaxY};
    PaintCopyPixels(GL_FRONT, GL_BACK, &all);
}

int p_paintChannelModeForKeys(int keys) {
    static const struct {
        int bit, mode;
    } map[] = {{8, 1},    {16, 4},      {32, 11},     {64, 2},      {1024, 0},
               {4096, 9}, {1 << 21, 9}, {1 << 14, 3}, {1 << 16, 5}, {1 << 20, 10}};
    for (const auto& m : map)
        if (keys == m.bit) return m.mode;
    return -1;
}

int p_paintChannelGlyphForMode(int mode) {
    return ChannelEditModeCursor(mode);
}

int PaintChannelHandlerGhost(int) {
    // With no key held the mode is -1 and the chosen one stays. The menu is redrawn only when the
    // mode really changes, not on every hover call.
    const int mode = p_paintChannelModeForKeys(XGraphicsKeyboardCheckStatus());
    if (mode >= 0 && mode != PaintChannelEditMode) {
        PaintChannelEditMode = mode;
        if (PaintChe) CeSetEditMode(PaintChe, mode);
        MenuDisplay();
    }
    // The glyph follows the editor's mode rather than the key, so the cursor is also right when no
    // key is held. A mode without a glyph leaves the cursor as it is.
    const int glyph = p_paintChannelGlyphForMode(PaintChe ? CeGetEditMode(PaintChe) : mode);
    if (glyph >= 0) CursorChange(glyph);
    return 1;
}

void PaintChannelSetEditMode() {
    if (PaintChe) CeSetEditMode(PaintChe, PaintChannelEditMode);
}

void PaintChannelSetInterp() {
    HandlesBegin();
    if (Channel* c = PaintChe ? CeGetCurrentChannel(PaintChe) : nullptr) {
        CeBackupChannel(PaintChe);
        ChSetInterpTypeSelected(c, PaintChannelInterp);
    }
    // Called even when there is no current channel, because the handles' watch has already begun.
    AfterAction();
}

void PaintChannelSetExtrap() {
    HandlesBegin();
    if (Channel* c = PaintChe ? CeGetCurrentChannel(PaintChe) : nullptr) {
        CeBackupChannel(PaintChe);
        ChSetExtrapTypeSelected(c, PaintChannelExtrap);
    }
    AfterAction();
}

void PaintChannelResetSelect() {
    HandlesBegin();
    if (PaintChe) ResetChannel(CeGetCurrentChannel(PaintChe));
    AfterAction();
}

void PaintChannelResetAll() {
    HandlesBegin();
    // Starting from the root resets every leaf of every stroke, whatever the current channel or
    // selection is.
    ResetChannel(PaintChn);
    AfterAction();
}

void PaintChannelFrameSelect() {
    if (PaintChe) CeFrameCanvas(PaintChe, 1);
    // Framing changes only the view, so the geometry is not redrawn and the redraw just swaps the
    // buffers.
    p_redrawPaintChannels(PaintChe, 0);
}

void PaintChannelFrameAll() {
    if (PaintChe) CeFrameCanvas(PaintChe, 0);
    p_redrawPaintChannels(PaintChe, 0);
}

void PaintChannelUndo() {
    // Undo brings back earlier values, which can move strokes just as an edit does, so it is
    // watched too.
    HandlesBegin();
    if (PaintChe) CeUndoChannel(PaintChe);
    AfterAction();
}

void PaintCopyChannel() {
    if (PaintChe) CeCopyChannel(PaintChe);
}

void PaintPasteChannel() {
    HandlesBegin();
    // A failed paste rings the bell and skips the redraw. Both paths end the watch themselves,
    // since this function does not go through AfterAction.
    if (!PaintChe || !CePasteChannel(PaintChe)) {
        HandlesEnd();
        ringbell();
        return;
    }
    HandlesEnd();
    p_redrawPaintChannels(PaintChe, 1);
}

void PaintChannelRemoveKey() {
    HandlesBegin();
    if (PaintChe) CeSelectedChannelRemoveKey(PaintChe);
    AfterAction();
}

void PaintChannelSetKey() {
    HandlesBegin();
    if (PaintChe && PaintChn) {
        CeBackupChannel(PaintChe);
        // The key goes at the editor's own current frame, while typed and dragged values use the
        // page's frame number; p_setPaintChannelFrame is what hands the page's frame to the
        // editor.
        const float frame = CeGetCurrentFrame(PaintChe);
        int keyed = 0;
        ChEachLeaf(PaintChn, [frame, &keyed](Channel* c) {
            // Only selected leaves are keyed, each with the value it has now; the count serves the
            // log.
            if (ChGetSelected(c)) ChKey(c, frame, 1), ++keyed;
        });
        Log("PAINT      : %d channels keyed at frame %g\n", keyed, double(frame));
    }
    AfterAction();
}

void PaintChannelNext() {}
void PaintChannelPrevious() {}

void PaintChannelTrackSplineToggle() {
    HandlesBegin();
    if (PaintChe) {
        if (PaintChannelTrack)
            CeSetTrackCanvas(PaintChe);
        else
            CeSetSplineCanvas(PaintChe);
    }
    AfterAction();
}

int p_paintChannelDragDelta(int dx, float pressure) {
    // The product is cut to a whole number before the halving: 50 pixels at pressure 0.5 give 25
    // and then 12. Division makes -3 into -1, where a right shift would make it -2, so both
    // directions move alike.
    const int d = static_cast<int16_t>(static_cast<int>(float(dx) * pressure));
    return d / 2; // halved toward zero
}

void p_paintChannelApply(Channel* c, float value) {
    if (!c) return;
    const float frame = float(PaintFrameNumeric.value);
    // The value is set before ChKey, which stores the present value as the key.
    ChSetValue(c, value);
    if (paintGeometryAutoKey == 1) {
        ChKey(c, frame, 1);
        return;
    }
    // A negative index means there is no key at this frame. The value is then only the current one
    // and lasts until the next frame step interpolates the channel again.
    const int index = ChGetKeyIndexFromFrame(c, frame);
    if (index >= 0) ChMoveKey(c, index, frame, value);
}

int p_paintChannelDragStep(Channel* c, int d) {
    if (!c || d == 0) return 0;
    const float current = ChGetCurrentValue(c);
    // Each step adds to the present value, so steps accumulate. With d = 25 a scale of 1 becomes
    // 1.25 and a position of 10 becomes 35.
    p_paintChannelApply(c, ScaleChannel(c) ? current + float(d) * 0.01f : current + float(d));
    return 1;
}

void p_paintChannelValue(ChannelEditorRecord* editor) {
    if (!editor) return;
    Channel* c = CeGetCurrentChannel(editor);
    if (!c) return;
    PointerWaitTime(250000);
    int x = 0, pressure = 0;
    // The pen is read after the wait: if it is still held the value is dragged, if it was lifted
    // the keypad opens.
    const int held = ChannelPenRead(&x, &pressure);
    if (!held) {
        // An entry still open works on the same global record, so it is ended before the record is
        // refilled.
        if (NumericAddress) NumericEnd();
        const int mode = CeGetEditMode(editor);
        // In modes 6 to 8 the typed number is an offset or a factor, not a channel value, so it
        // starts at 0 and ignores the channel's clipping.
        if (mode >= 6 && mode <= 8) {
            PaintChannelNumericValue = {0, -3.4028235e38f, 3.4028235e38f, 1};
        } else {
            float lo = -3.4028235e38f, hi = 3.4028235e38f;
            ChGetValueClipping(c, &lo, &hi);
            PaintChannelNumericValue = {ChGetCurrentValue(c), lo, hi, 1};
        }
        NumericInit(
            &PaintChannelNumericValue, NUMERIC_FLOAT, nullptr,
            [](int phase) { p_paintChannelNumeric(int16_t(phase)); }, nullptr, 0);
        return;
    }
    Log("PAINT      : dragging %s\n", ChGetName(c)); // the hold was taken: the pen drags
    p_paintChannelDrag(editor, x, pressure);
}

int p_paintChannelDrag(ChannelEditorRecord* editor, int x, int pressure) {
    Channel* c = editor ? CeGetCurrentChannel(editor) : nullptr;
    if (!c) return 0;
    // Regeneration is switched off during the drag for display types 0 and 1. It must be restored
    // before every return after this point, and before the closing refresh, which then redraws
    // with the user's setting.
    const int savedRegen = paintGeometryRegen;
    if (paintGeometryRegen && (paintGeometryDisplayType == 0 || paintGeometryDisplayType == 1))
        paintGeometryRegen = 0;
    ChannelRedrawGeometry(1);
    MenuDisplay();
    HandlesBegin();
    float p = float(pressure) / 255.0f;
    int previousX = x;
    bool dragged = false;
    while (ChannelPenRead(&x, &pressure)) {
        // A sample with the same x is dropped entirely, so its pressure does not enter the
        // smoothing either.
        if (x == previousX) continue;
        // Running mean of the old and the new pressure: from 1.0, a sample of 0 gives 0.5 and
        // another gives 0.25, which softens sudden changes.
        p = (p + float(pressure) / 255.0f) / 2;
        const int d = p_paintChannelDragDelta(x - previousX, p);
        // previousX is kept here, so slow movement adds up: at full pressure one pixel gives 0,
        // but a second pixel makes the distance 2 and the step 1.
        if (d == 0) continue;
        if (!dragged) {
            MenuDisplay();
            // Taken once, just before the first real step, so a touch that moves nothing leaves
            // the undo copy alone and a whole drag is undone in one go.
            CeBackupChannel(editor);
            dragged = true;
        }
        p_paintChannelDragStep(c, d);
        HandlesFollow(); // the handles go with the stroke at every step, not only at the end
        ChannelRedrawGeometry(1);
        MenuDisplay();
        previousX = x;
    }
    HandlesEnd();
    paintGeometryRegen = savedRegen;
    if (!dragged) return 0;
    Log("PAINT      : channel %s dragged to %g at frame %d\n", ChGetName(c),
        double(ChGetCurrentValue(c)), int(PaintFrameNumeric.value));
    RefreshGeometry();
    return 1;
}

// Phase 0 starts an entry and phase 4 leaves the channel untouched. Phases 1, 2, 3, 5 and 6 reach
// the editing part, where phase 1 sets the value without keying it.
void p_paintChannelNumeric(int16_t phase) {
    Channel* c = PaintChe ? CeGetCurrentChannel(PaintChe) : nullptr;
    if (phase == 0) {
        MenuDisplay();
        undoTaken = 0;
        return;
    }
    if (phase == 4 || !c) {
        MenuUpdate(reinterpret_cast<const void*>(PaintChannelHandler), 1);
        return;
    }
    if (phase <= 6) {
        // One backup per entry, however many phases follow, so undo returns to the value from
        // before the typing.
        if (!undoTaken) {
            CeBackupChannel(PaintChe);
            undoTaken = 1;
            rememberedValue = PaintChannelNumericValue.value;
        }
        const int mode = CeGetEditMode(PaintChe);
        if (mode >= 6 && mode <= 8) {
            const float v = rememberedValue;
            // Key edits are applied in phase 3 alone, as repeating them would add the offset or
            // multiply the factor again. Zero is ignored: it would offset nothing, and as a factor
            // it would collapse the keys.
            if (phase == 3 && v != 0) {
                HandlesBegin();
                // With keys of 10 at frame 2 and 30 at frame 6, typing 5 in mode 6 makes them 15
                // and 35. Typing 2 in mode 7 moves the second key to frame 10, and in mode 8 makes
                // the values 20 and 60.
                if (mode == 6) {
                    ChOffset(c, 0, v);
                } else if (mode == 7) {
                    // About the frame of the first key.
                    if (ChannelKeyRecord* k = ChGetKeyFromIndex(c, 0))
                        ChScaleFrames(c, ChKeyGetFrame(k), v);
                } else {
                    ChScaleValues(c, 0, v);
                }
                ChCallPrivateCallback(c, 1, -1, float(PaintFrameNumeric.value));
                // The keys have changed but the current value has not; the update callback takes
                // it from the new curve at this frame, so it must run before the redraw.
                ChCallUpdateCallback(c, float(PaintFrameNumeric.value));
                HandlesEnd();
                RefreshGeometry();
            }
        } else {
            HandlesBegin();
            if (phase == 1)
                ChSetValue(c, PaintChannelNumericValue.value);
            else
                p_paintChannelApply(c, PaintChannelNumericValue.value);
            HandlesEnd();
            RefreshGeometry();
        }
    }
    if (phase == 2 || phase == 3)
        MenuDisplay();
    else
        MenuUpdate(reinterpret_cast<const void*>(PaintChannelHandler), 1);
}

int p_channelChangedSinceLast(ChannelEditorRecord* editor, Channel** last, float* value,
                              int* repeat) {
    // Writes only the repeat flag; the caller updates last and value afterwards. A group, no
    // channel or a switch to another channel gives 0. The same value gives 1 once and then 0, so
    // one extra redraw follows a change, and a new value clears the flag.
    Channel* c = editor ? CeGetCurrentChannel(editor) : nullptr;
    if (!c || ChIsGroup(c)) return 0;
    if (*last && *last != c) return 0;
    const float v = ChGetCurrentValue(c);
    if (*last && v == *value) {
        if (*repeat) return 0;
        *repeat = 1;
        return 1;
    }
    *repeat = 0;
    return 1;
}

void p_paintChannelExpose(ChannelEditorRecord* editor, int swap, int redrawGeometry) {
    if (!editor) return;
    if (SwipeY == 0 && GraphicsInitFlag) {
        if (MenuCurrentFont) kqSetCurrentFont(MenuCurrentFont);
        CeDraw(editor);
    }
    if (InGeometry() && redrawGeometry) {
        // The comparison must come before the two assignments below, which overwrite what it
        // compares with.
        const int changed =
            p_channelChangedSinceLast(editor, &lastChannel, &lastValue, &repeatFlag);
        lastChannel = CeGetCurrentChannel(editor);
        if (lastChannel) lastValue = ChGetCurrentValue(lastChannel);
        if (changed) {
            if (CeGetPointerDown(editor)) {
                // While the pointer is down only the redraw request is raised; the geometry is
                // drawn directly in the other branch, which also clears the request.
                gRedrawGraphics = 1;
            } else {
                if (currentPaintStroke && PaintStrokeHook.paintUpdateMenu)
                    PaintStrokeHook.paintUpdateMenu(currentPaintStroke);
                HandlesFollow();
                // Passes 0 for the swap because this function swaps at its end when asked to. The
                // handles follow first, so they are drawn at their new places.
                ChannelRedrawGeometry(0);
                gRedrawGraphics = 0;
            }
        }
    }
    if (swap && GraphicsInitFlag) swapbuffers();
}

void p_redrawPaintChannels(ChannelEditorRecord* editor, int redrawGeometry) {
    // A null editor is accepted: its drawing is skipped, and the geometry redraw or the swap still
    // takes place.
    if (editor && SwipeY == 0 && GraphicsInitFlag) CeDraw(editor);
    if (InGeometry() && redrawGeometry) {
        ChannelRedrawGeometry(1);
        MenuDisplay();
    } else if (GraphicsInitFlag) {
        swapbuffers();
    }
}

void p_setPaintChannelFrame(float frame, int updateValues) {
    if (PaintChe) CeSetCurrentFrame(PaintChe, frame);
    // With updateValues 0 only the editor's frame changes and the channels keep their values.
    if (updateValues) AllLeavesAt(frame);
}

void PaintFrameStepped() {
    const float frame = float(PaintFrameNumeric.value);
    // The channel values must be in place before the hook runs, since it evaluates the strokes
    // again at this frame.
    p_setPaintChannelFrame(frame, 1);
    if (PaintGeometryFrameHook) PaintGeometryFrameHook(frame);
}
