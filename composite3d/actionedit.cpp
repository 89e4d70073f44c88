// The scene editor and its channel editor driven from the page: one channel mode setting both
// editors' modes, the camera and schematic switch, grid, snap, camera plane, auto key, the key,
// undo, view, reset, copy and paste buttons, the channel editor's canvas on its sub-page, value
// entry for the current channel by pen drag or keypad, and the scene editor's redraw callback.
#include "composite3d/action.h"
#include "composite3d/actionattrs.h"
#include "composite3d/actionpage.h"
#include "composite3d/actiontext.h"
#include "composite3d/layerprep.h"

#include "base/clock.h"
#include "base/message.h"
#include "chanedit/canvas.h"
#include "chanedit/editor.h"
#include "channel/channel.h"
#include "display/graphics.h"
#include "display/kqgl.h"
#include "display/pointer.h"
#include "display/xgraphics.h"
#include "edit/keypad.h"
#include "frames/framesinit.h"
#include "frames/memory.h"
#include "menu/menu.h"
#include "menu/viewing.h"
#include "scene/coEditor.h"

#include <GL/gl.h>

#include <cfloat>
#include <cstdint>
#include <thread>

// Carries the page's settings and buttons over to the scene editor and the channel editor, and
// brings the scene editor's frame back to the page. Most actions check for a null editor, and
// those that alter the scene call ActionResultInvalidate. Redraws meet in ActionEditorExpose,
// which shares the back buffer state with ActionRestoreBackBuffer. Value entry starts in
// ActionChannelValueCallback, which either drags the current channel's value itself or fills the
// one Entry record and leaves the keypad to report through ActionChannelEntryCheck.
float ActionChannelEntryValue = 0;

namespace {

constexpr int MSG_EDIT_RESET = 295;

// Scene editor mode, channel editor mode, for channel modes 0 to 15.
constexpr int ModePairs[16][2] = {
    {1, 0},  {4, 6},  {5, 0}, {6, 0}, {8, 0},  {2, 1}, {3, 2},   {0, 3},
    {12, 4}, {13, 5}, {1, 7}, {1, 8}, {11, 0}, {9, 9}, {10, 10}, {10, 11},
};

// The camera to return to when the schematic is left; 0 until the schematic has first been entered
// through the toggle.
int RememberedCamera = 0;
// True when the viewer's part of the back buffer must be copied from the front before the next
// partial redraw.
bool BackBufferStale = true;
// Value, lower limit, upper limit and a step of 1. The keypad holds its address after the callback
// returns, so it cannot be a local.
NumericFloatRecord Entry = {0, 0, 100, 1};
bool EntryBackedUp = false;
float EntryKept = 0;

// In these modes the number entered is an amount to apply to the channel, not the channel's new
// value.
bool OffsetOrScaleMode() {
    return ActionChannelMode == 1 || ActionChannelMode == 10 || ActionChannelMode == 11;
}

} // namespace

int ActionSceneEditorModeFor(int mode) {
    return mode >= 0 && mode < 16 ? ModePairs[mode][0] : -1;
}

// The fallback 0 is also a real channel editor mode, so a caller cannot tell a bad mode from the
// result and has to check the range itself, as ActionChannelModeAction does.
int ActionChannelEditorModeFor(int mode) {
    return mode >= 0 && mode < 16 ? ModePairs[mode][1] : 0;
}

// A mode outside 0 to 15 leaves the editors as they are, though the result is still invalidated
// and the menu redrawn. Mode 10, for example, puts the scene editor in mode 1 and the channel
// editors in mode 7.
void ActionChannelModeAction() {
    ActionResultInvalidate();
    if (ActionChannelMode >= 0 && ActionChannelMode < 16) {
        if (ActionEditor)
            CoEditorSetEditMode(ActionEditor, ActionSceneEditorModeFor(ActionChannelMode));
        for (ChannelEditorRecord* e : {ActionChannelEditor, ActionTextBevelEditor()})
            if (e) CeSetEditMode(e, ActionChannelEditorModeFor(ActionChannelMode));
    }
    MenuReDraw = 1;
}

void ActionCameraTypeAction() {
    ActionResultInvalidate();
    const int c = ActionSettings.CurrentCamera;
    // The schematic counts as the highest camera number, so it passes this check like any camera.
    if (ActionEditor && c >= 0 && c <= CO_EDITOR_SCHEMATIC) CoEditorSetCamera(ActionEditor, c);
    if (GraphicsInitFlag && ActionGetViewer())
        ViewingSetViewer(ActionGetViewer(), ActionViewerBuffer, int(FrameBufferSize));
}

// With camera 2 current, the first call remembers 2 and shows the schematic, and the second brings
// 2 back. The camera must be remembered before it is overwritten.
void ActionToggleSchematic() {
    if (ActionSettings.CurrentCamera == CO_EDITOR_SCHEMATIC) {
        ActionSettings.CurrentCamera = RememberedCamera;
    } else {
        RememberedCamera = ActionSettings.CurrentCamera;
        ActionSettings.CurrentCamera = CO_EDITOR_SCHEMATIC;
    }
    ActionCameraTypeAction();
    MenuReDraw = 1;
}

void ActionGridAction() {
    ActionResultInvalidate();
    if (!ActionEditor) return;
    CoEditorSetGrid(ActionEditor, ActionSettings.GridMode, 2000, 50);
    CoEditorSetSnapMode(ActionEditor, ActionGridSnap, float(ActionGridSize.value));
}

void ActionApplyEditorSettings() {
    if (ActionEditor) CoEditorSetAutoKey(ActionEditor, ActionAutoKeyMode);
    ActionGridAction();
    ActionCameraTypeAction();
    if (ActionEditor) CoEditorSetCameraPlane(ActionEditor, ActionCameraPlane);
}

void ActionApplyCanvasSettings() {
    if (!ActionChannelEditor) return;
    if (ChCanvasRecord* c = CeGetSplineCanvas(ActionChannelEditor)) {
        CcSetPrefFlag(c, 1, ActionYSnapMode);
        CcSetYGridStep(c, float(ActionYGridSize.value));
    }
}

// Asks for no confirmation; ActionResetAllAction does that before calling it. The cameras are
// reset even when there is no channel editor.
void ActionResetAllChannels() {
    ActionResultInvalidate();
    ActionCamReset();
    if (ActionChannelEditor) {
        if (Channel* top = CeGetTopLevelChannel(ActionChannelEditor))
            CeResetChannel(ActionChannelEditor, top);
        CeResetTrackCanvas(ActionChannelEditor);
    }
}

// ---- Buttons ------------------------------------------------------------------------------------

void ActionSetKeyAction() {
    if (!ActionChannelEditor) return;
    CeSelectedChannelAddKey(ActionChannelEditor);
    CeCallExposeCallback(ActionChannelEditor, 1, 1);
}

void ActionRemoveKeyAction() {
    ActionResultInvalidate();
    if (ActionChannelEditor) CeSelectedChannelRemoveKey(ActionChannelEditor);
}

void ActionUndoAction() {
    ActionResultInvalidate();
    if (ActionChannelEditor) CeUndoChannel(ActionChannelEditor);
    // Sets the frame already current again, so that the scene is evaluated with the restored
    // channels.
    ActionSetFrame(float(ActionFrame.value), 1);
}

void ActionToggleViewsAction() {
    if (!ActionChannelEditor) return;
    if (ActionChannelEditor->view)
        CeSetTrackCanvas(ActionChannelEditor);
    else
        CeSetSplineCanvas(ActionChannelEditor);
}

void ActionFrameCanvas(int selected) {
    if (ActionChannelEditor) CeFrameCanvas(ActionChannelEditor, selected);
}

void ActionResetSelectedAction() {
    ActionResultInvalidate();
    if (ActionChannelEditor) CeSelectedChannelReset(ActionChannelEditor);
}

void ActionResetAllAction() {
    MessageDisplay(MSG_EDIT_RESET);
    // A refusal leaves before anything is touched, the result included.
    if (!MenuCheckConfirm(nullptr)) return;
    ActionResetAllChannels();
}

void ActionInterpolationAction(int extrapolation) {
    ActionResultInvalidate();
    Channel* top = ActionChannelEditor ? CeGetTopLevelChannel(ActionChannelEditor) : nullptr;
    if (!top) return;
    if (extrapolation)
        ChSetExtrapTypeSelected(top, ActionExtrapType);
    else
        ChSetInterpTypeSelected(top, ActionInterpType);
    ActionSetFrame(float(ActionFrame.value), ActionUpdateMode);
}

void ActionCopyChannelAction() {
    if (ActionChannelEditor) CeCopyChannel(ActionChannelEditor);
}

void ActionPasteChannelAction() {
    ActionResultInvalidate();
    // The order matters: the editor is tested before it is passed on. No editor, no current
    // channel and a failed paste all end in the bell, if the device has one.
    if (!ActionChannelEditor || !CeGetCurrentChannel(ActionChannelEditor) ||
        !CePasteChannel(ActionChannelEditor)) {
        if (MenuDevice.bell) MenuDevice.bell();
    }
}

// ---- The canvas
// -------------------------------------------------------------------------------------

void ActionDrawChannelEditor() {
    // ActionEditorExpose calls this whichever page is up, hence the page test. The font is null
    // until it has been set, which ActionEditDraw does on its first pass.
    if (!GraphicsInitFlag || ActionSetMenu != 6 || !ActionChannelEditor ||
        !ActionChannelEditor->font)
        return;
    kqSetCurrentFont(*ActionChannelEditor->font);
    CeDraw(ActionChannelEditor);
}

void ActionEditDraw() {
    // The canvas is drawn on the channel editor's page only: that page is up.
    ActionSetMenu = 6;
    if (!GraphicsInitFlag || !ActionChannelEditor) return;
    ChannelEditorRecord* e = ActionChannelEditor;
    // One-time set-up, which must come before the drawing below because that needs the font set
    // here. With 100 frames the horizontal range runs from -10 to 110.
    if (CeGetFirstTimeFlag(e, 1)) {
        CeSetOrtho(e, -10, float(ActionFrames.value + 10), -1100, 1100);
        CeInitTrackDisplay(e, 20, MenuCurrentFontHeight);
        CeInitHierarchyDisplay(e, 200, 15);
        if (ChCanvasRecord* t = CeGetTrackCanvas(e)) {
            CcSetXGridStep(t, 1);
            CcSetYGridStep(t, 0);
        }
        CeSetFontHandle(e, &MenuCurrentFont);
    }
    CeSetViewport(e, ButtonCanvasLeft, ButtonCanvasRight, ButtonCanvasBottom, ButtonCanvasTop);
    CeSetCurrentFrame(e, float(ActionFrame.value));
    ActionDrawChannelEditor();
    GraphicsScreen();
}

// Copies the front buffer to the back, either the whole screen or the viewer's rectangle only, so
// that later drawing into the back buffer starts from what is on screen. Both drawing and reading
// are left on the back buffer.
void ActionRestoreBackBuffer(int whole) {
    if (!GraphicsInitFlag) return;
    GraphicsScreen();
    glDrawBuffer(GL_BACK);
    glReadBuffer(GL_FRONT);
    glColorMask(1, 1, 1, 1);
    if (whole)
        kqCopyPixels(0, 0, GraphicsMaxX, GraphicsMaxY, 0, 0, GL_COLOR);
    else
        ViewingRectCopy(0, 0);
    glReadBuffer(GL_BACK);
}

void ActionEditPress() {
    ActionResultInvalidate();
    // The calls with 0 and 1 form a pair around the press, as they do around the drag in
    // ActionChannelValueCallback; an early return put between them would skip the second.
    ActionLayerUpdateLongEffects(0);
    if (ActionChannelEditor) CeHandlePointerPress(ActionChannelEditor);
    ActionLayerUpdateLongEffects(1);
    ActionRestoreBackBuffer(1);
}

void ActionEditorExpose(CoEditor* editor, int full, int swap) {
    if (editor != ActionEditor) return;
    // Read before any drawing, so the decision at the end rests on the pen's state when the redraw
    // began.
    const bool down = MenuDevice.penRead && MenuDevice.penRead() > 0;
    ActionFrame.value = int(CoEditorGetCurrentFrame(editor));
    ActionRefreshNodeValues();
    MenuReDraw = 1;
    if (!GraphicsInitFlag) return;
    if (full) {
        ActionDrawChannelEditor();
        if (ViewingGetCurrentViewer()) ViewingDraw(swap);
        BackBufferStale = true;
    } else {
        // During a drag only the first partial redraw pays for the copy; the following ones find
        // the flag cleared and draw straight on.
        if (BackBufferStale) ActionRestoreBackBuffer(0);
        BackBufferStale = false;
        ActionDrawChannelEditor();
        if (swap) swapbuffers();
    }
    // Once the pen is up the next drag has to start with a fresh copy. Without a penRead hook the
    // pen counts as up, so each partial redraw copies.
    if (!down) BackBufferStale = true;
}

// ---- Value entry
// ----------------------------------------------------------------------------------

int ActionDragStep(int* smoothed, int pressure, int dx) {
    *smoothed = (*smoothed + pressure) / 2;
    // Pressure sets the speed: smoothed 200 and dx 3 give 200 / 50 * 3 = 12, halved to 6. A
    // smoothed pressure under 50 gives 0 at any distance, and from 50 to 99 a single pixel also
    // gives 0, so two are needed for a step of 1.
    const int16_t step = int16_t((*smoothed / 50) * dx);
    return step / 2;
}

// Opening only clears the backup flag. The first later phase saves the channels before changing
// them, and the flag keeps further phases from saving again, so one entry is one undo step.
void ActionChannelEntryCheck(int phase) {
    Channel* c = ActionChannelEditor ? CeGetCurrentChannel(ActionChannelEditor) : nullptr;
    if (phase == NUMERIC_OPENED) {
        EntryBackedUp = false;
        return;
    }
    if (!c) return;
    if (!EntryBackedUp) {
        ActionBackupChannels();
        EntryBackedUp = true;
        EntryKept = Entry.value;
    }
    const float frame = ActionChannelEditor ? CeGetCurrentFrame(ActionChannelEditor) : 1.0f;
    if (OffsetOrScaleMode()) {
        // Offsets and scales apply once, at the end of the entry, and never by 0.
        EntryKept = Entry.value;
        // These changes add up, unlike a plain value: offsetting by 5 at two phases would move the
        // channel by 10.
        if (phase != NUMERIC_STORED || EntryKept == 0) return;
        if (ActionChannelMode == 1) {
            ChOffset(c, 0, EntryKept);
        } else if (ActionChannelMode == 10) {
            ChannelKeyRecord* first = ChGetKeyFromIndex(c, 0);
            ChScaleFrames(c, first ? ChKeyGetFrame(first) : 0.0f, EntryKept);
        } else {
            ChScaleValues(c, 0, EntryKept);
        }
        ChCallPrivateCallback(c, CH_REASON_MOVED, -1, frame);
        ChCallUpdateCallback(c, frame);
    } else {
        // Setting a value can be repeated without harm, so it is done at each phase after opening
        // and the channel follows the entry.
        ChSetValue(c, Entry.value);
        if (ActionAutoKeyMode) CeChannelSetKey(ActionChannelEditor, c);
    }
    ActionResultInvalidate();
    if (phase == NUMERIC_PLUS || phase == NUMERIC_MINUS) ActionRedisplay();
}

void ActionChannelValueCallback(ChannelEditorRecord* editor) {
    // A moment for the pen to say whether this is a drag or a click.
    std::this_thread::sleep_for(std::chrono::milliseconds(250));
    // Fetched after the wait, so it is the channel current when the pen is read.
    Channel* c = CeGetCurrentChannel(editor);
    int x = 0, y = 0, pressure = 0;
    if (!c) return;
    const bool down = PointerGet(&x, &y, &pressure) && pressure > 0;
    if (down) {
        int lastX = x, smoothed = pressure;
        bool backedUp = false;
        ActionLayerUpdateLongEffects(0);
        while (PointerGet(&x, &y, &pressure) && pressure > 0) {
            if (x == lastX) continue;
            const int step = ActionDragStep(&smoothed, pressure, x - lastX);
            if (step == 0) continue; // slow drags add up: the remembered x stays
            // The backup waits for the first step that changes the value, so a press that never
            // gets that far adds no undo step.
            if (!backedUp) {
                ActionBackupChannels();
                backedUp = true;
            }
            ChSetValue(c, ChGetCurrentValue(c) + float(step));
            if (ActionAutoKeyMode) CeChannelSetKey(editor, c);
            lastX = x;
            ActionRedisplay();
        }
        ActionLayerUpdateLongEffects(1);
        return;
    }
    // An entry still open works on the same Entry record, so it is ended before the record is
    // refilled below.
    if (NumericIsActive()) NumericEnd();
    if (OffsetOrScaleMode()) {
        // An amount starts at 0, which ActionChannelEntryCheck declines to apply, and is not held
        // to the channel's value limits.
        Entry = {0, -FLT_MAX, FLT_MAX, 1};
    } else {
        float lo = -FLT_MAX, hi = FLT_MAX;
        ChGetValueClipping(c, &lo, &hi);
        Entry = {ChGetCurrentValue(c), lo, hi, 1};
    }
    NumericInit(&Entry, NUMERIC_FLOAT, nullptr, ActionChannelEntryCheck, nullptr, 0);
}

NumericFloatRecord* ActionChannelEntry() {
    return &Entry;
}
