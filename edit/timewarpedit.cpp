// The "TimewarpEdit" page's viewer, timeline, navigation and channel editor; see timewarppage.h.
// The viewer shows the rendered output frame (rendered only when a setting changed) or the
// source frame it comes from; the editor holds the "TimeWarp" tree, so the timing curve, the
// mix and the trails are shaped with the pen, keyed at the current frame and previewed.
#include "edit/timewarppage.h"

#include "base/log.h"
#include "chanedit/editor.h"
#include "channel/channel.h"
#include "display/graphics.h"
#include "display/pointer.h"
#include "display/xgraphics.h"
#include "edit/chvalue.h"
#include "edit/play.h"
#include "edit/playpage.h"
#include "edit/timewarp.h"
#include "edit/timewarpsoft.h"
#include "frames/framesinit.h"
#include "frames/memory.h"
#include "menu/cursor.h"
#include "menu/menu.h"
#include "menu/viewing.h"
#include "reels/reels.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <cstring>

// Null until TimewarpEditorInit succeeds, so the functions below test it before they pass it on.
ChannelEditorRecord* TimewarpEditor = nullptr;
// TimewarpChMode counts in the page's own order, which differs from the editor's; it goes through
// TimewarpEditorMode before it reaches the editor.
int TimewarpChMode = 0, TimewarpChInterpType = 1, TimewarpChExtrapType = 0;
// TimewarpShow 0 shows the rendered output frame, other values the source. TimewarpSourceMode set
// means the page's frame number is itself taken as the source position.
int TimewarpShow = 0, TimewarpSourceMode = 0;

namespace {

// Opened once and kept. Redraws compare it with the current viewer, so this page does not draw
// while another viewer is up.
ViewingRecord* Viewer = nullptr;
// Set by the first TimewarpChEditDraw, which gives the editor its ortho range and viewport;
// RedrawEditor does nothing before that.
bool EditorDrawn = false;

// The soft-edit page's viewer, put back when the page returns there.
ViewingRecord* SoftViewer = nullptr;
// Kept together with SoftViewer and the byte count, because ViewingSetViewer needs all three to
// put the old viewer back.
void* SoftViewerBuffer = nullptr;
int SoftViewerBytes = 0;

// The keypad entry opened by a tap on a value in the editor's channel list.
NumericFloatRecord Entry = {0, 0, 0, 1};
// Fixed when the entry opens, so that later phases still write to this channel if the editor's
// current channel changes meanwhile.
Channel* EntryChannel = nullptr;
// Holds an editor mode (CE_MODE_...), already converted from the page's numbering.
int EntryMode = 0;
bool EntryUndoTaken = false;
float EntryAmount = 0;

void SetCursor(int c) {
    if (GraphicsInitFlag) CursorChange(c);
}

void RedrawEditor() {
    if (!TimewarpEditor || !GraphicsInitFlag || !EditorDrawn) return;
    CeDraw(TimewarpEditor);
}

void RedrawViewer() {
    if (GraphicsInitFlag && Viewer && ViewingGetCurrentViewer() == Viewer) ViewingDraw(1);
}

// The frame moved: the channels follow, the frame items, the editor and the viewer redraw.
void Moved() {
    // The channels must take the new frame's values before the editor and viewer draw them.
    // Callers that changed a curve set TimewarpRedrawPending first, because the viewer redraw is
    // where the render happens.
    TimewarpSetCurrentFrame(0);
    MenuUpdate(&TimewarpFrame, 1);
    RedrawEditor();
    RedrawViewer();
}

void GoToFrame(int frame) {
    // The inner max keeps the upper bound at 1 or more, as std::clamp needs; with no output frames
    // the result is frame 1.
    TimewarpFrame.value = std::clamp(frame, 1, std::max(1, TimewarpFrames.value));
    Moved();
}

// Without a pen reader the pen counts as up, so the loops that wait on it end.
bool TimewarpPenDown() {
    return MenuDevice.penRead && MenuDevice.penRead() > 0;
}

// Returns the editor's current channel, not a frame number; callers check for null.
Channel* CurrentFrame() {
    return TimewarpEditor ? CeGetCurrentChannel(TimewarpEditor) : nullptr;
}

// The keypad step of a channel's value: its item's step, 1 without one.
float Increment(Channel* c) {
    // The client data is an untyped pointer to the channel's menu item. The two integer items are
    // recognised by address and anything else is read as a NumericFloatRecord, so a further
    // integer item has to join this test.
    const void* client = c ? ChGetClientData(c) : nullptr;
    if (!client) return 1.0f;
    if (client == &TimewarpPreWeight || client == &TimewarpPostWeight)
        return static_cast<const NumericRecord*>(client)->increment;
    return static_cast<const NumericFloatRecord*>(client)->increment;
}

void TimewarpValueBackup() {
    CeBackupChannel(TimewarpEditor);
}

// Passed to ChannelValueDrag. With auto key on, the new value becomes a key at the current frame;
// with it off, only the channel's update callback runs for that frame.
void TimewarpValueChanged(Channel* c) {
    const float f = float(TimewarpFrame.value);
    if (TimewarpChAutoKey)
        ChKey(c, f, 1);
    else
        ChCallUpdateCallback(c, f);
}

// The editor modes that move a whole channel: a typed amount offsets or scales it.
bool WholeChannel(int mode) {
    return mode == CE_MODE_MOVE_CHANNEL || mode == CE_MODE_SCALE_FRAMES ||
           mode == CE_MODE_SCALE_VALUES;
}

// Called by the keypad entry at each phase. Opening resets the undo flag, an update only redraws
// the menus, and the remaining phases apply Entry.value to EntryChannel.
void EntryPhase(int phase) {
    Channel* c = EntryChannel;
    if (phase == NUMERIC_OPENED) {
        MenuReDraw = 1;
        EntryUndoTaken = false;
        return;
    }
    if (phase == NUMERIC_UPDATED) {
        MenuReDraw = 1;
        return;
    }
    if (!c) return;
    // One backup per entry, taken before its first change, so that undo takes back a whole drag
    // rather than its last step.
    if (!EntryUndoTaken) {
        CeBackupChannel(TimewarpEditor);
        EntryUndoTaken = true;
        EntryAmount = Entry.value;
    }
    const float f = float(TimewarpFrame.value);
    if (WholeChannel(EntryMode)) {
        // The whole channel moved by the typed amount: offset, time scale about its first key,
        // or value scale.
        if (phase == NUMERIC_STORED && Entry.value != 0) {
            // Whole-channel amounts are relative, so they apply once, on store: applied at drag
            // steps 1, 2 and 3 an offset would add up to 6 instead of 3. Zero is left out, since
            // as a scale factor it would collapse the channel.
            if (EntryMode == CE_MODE_MOVE_CHANNEL) {
                ChOffset(c, 0, Entry.value);
            } else if (EntryMode == CE_MODE_SCALE_FRAMES) {
                // A channel without keys is scaled about frame 0.
                const ChannelKeyRecord* first = ChGetKeyFromIndex(c, 0);
                ChScaleFrames(c, first ? first->frame : 0.0f, Entry.value);
            } else {
                ChScaleValues(c, 0, Entry.value);
            }
            ChCallUpdateCallback(c, f);
            TimewarpFetchChannelValues();
            TimewarpRedrawPending = 1;
        }
    } else {
        // A drag step changes only the value; the key is written when the drag ends or the value
        // is stored, and only with auto key on.
        ChSetValue(c, Entry.value);
        if (phase != NUMERIC_DRAG_STEP && TimewarpChAutoKey) ChKey(c, f, 1);
        if (phase != NUMERIC_DRAG_STEP) TimewarpFetchChannelValues();
        TimewarpRedrawPending = 1;
    }
    // The menus are redrawn in full only at the end; during a drag the editor alone is redrawn.
    if (phase == NUMERIC_DRAG_END || phase == NUMERIC_STORED)
        MenuReDraw = 1;
    else
        RedrawEditor();
}

void EditorExpose(ChannelEditorRecord*, int swap, int) {
    RedrawEditor();
    if (swap && GraphicsInitFlag) swapbuffers();
}

// The source image the viewer shows at the current output frame.
void* SourceImage() {
    // With the timing held at source frame 5 from output frame 3 on, output frame 6 gives position
    // 5; in source mode it gives 6.
    const float p = TimewarpSourceMode ? float(TimewarpFrame.value)
                                       : TimewarpSourcePosition(double(TimewarpFrame.value));
    return TimewarpFetchSource(p);
}

bool HaveSource() {
    return TimewarpSourceFrames > 0 && TimewarpSourceTable && FrameA;
}

int NormalCursor(int) {
    SetCursor(1);
    return 0;
}

} // namespace

void TimewarpEditorInit() {
    // Calling this again is harmless, but TimewarpChannels must exist first, otherwise no editor
    // is made.
    if (TimewarpEditor || !TimewarpChannels) return;
    TimewarpEditor = CeAllocate();
    if (!TimewarpEditor) return;
    // The channel list beside the curves: names to pick and values to drag or type.
    CeSetPrefFlag(TimewarpEditor, CE_PREF_HIERARCHY, 1);
    CeSetPrefFlag(TimewarpEditor, 6, 1);
    // Starts the editor in the mode the page already shows, so the two agree before the first mode
    // change.
    CeSetEditMode(TimewarpEditor, TimewarpEditorMode(TimewarpChMode));
    CeSetExposeCallback(TimewarpEditor, EditorExpose, nullptr);
    CeSetValueUpdateCallback(TimewarpEditor, TimewarpValueUpdate);
    CeAddChannel(TimewarpEditor, TimewarpChannels);
    CeSetTopLevelChannel(TimewarpEditor, TimewarpChannels);
}

int TimewarpEditorMode(int chMode) {
    // Indexed by page mode: page mode 1 is editor mode 6, page modes 2 to 6 lie one lower in the
    // editor (5 gives 4), and the rest are equal. Values outside the table give 0.
    static const int modes[12] = {0, 6, 1, 2, 3, 4, 5, 7, 8, 9, 10, 11};
    return chMode >= 0 && chMode < 12 ? modes[chMode] : 0;
}

// Returns page modes, not editor modes: 'b' gives 5, which TimewarpEditorMode then turns into 4.
int TimewarpKeyMode(int c) {
    switch (c) {
    case 'a':
    case 'A':
        return 2;
    case 'b':
    case 'B':
        return 5;
    case 'c':
    case 'C':
        return 11;
    case 'd':
    case 'D':
        return 3;
    case 'm':
    case 'M':
        return 0;
    case 'p':
    case 'P':
        return 9;
    case 's':
    case 'S':
        return 4;
    case 'u':
    case 'U':
        return 6;
    case 'z':
    case 'Z':
        return 10;
    default:
        // Tells TimewarpKeyPress that the key is not one of its own.
        return -1;
    }
}

int TimewarpTimeLineFrame(int x, int left, int width, int frames) {
    if (width <= 0) return 1;
    // With 10 frames on an item at x 100, 100 wide, x 150 gives 9 * 50 / 100 + 1 = 5.5, cut to
    // frame 5. The last frame is reached only at the right edge, x 200; the clamp handles a pen
    // outside the item.
    const int f = int(std::trunc(double(frames - 1) * double(x - left) / double(width) + 1));
    return std::clamp(f, 1, std::max(1, frames));
}

// ---- The viewer --------------------------------------------------------------------------------

void TimewarpOpenViewer() {
    if (!GraphicsInitFlag || FrameWidth <= 0) return;
    // The viewer is opened only the first time, but its buffer and callbacks are set on each call,
    // so they are in place again after another viewer was current.
    if (!Viewer) Viewer = ViewingOpen(FrameWidth, FrameHeight, 0);
    if (!Viewer) return;
    ViewingSetViewer(Viewer, IP_Buffer, int(FrameBufferSize));
    ViewingSetDisplayFunction(TimewarpDisplay);
    ViewingSetGhostFunction(nullptr);
    ViewingKeyboardSet(TimewarpKeyPress, nullptr);
}

void TimewarpRedraw() {
    // Renders only when something changed and there is a source and a buffer to render into.
    if (!TimewarpRedrawPending || !HaveSource()) return;
    SetCursor(0);
    if (TimewarpFieldMode)
        TimewarpRenderFields(double(TimewarpFrame.value));
    else
        TimewarpRenderFrame(FrameA, double(TimewarpFrame.value));
    SetCursor(1);
}

void TimewarpDisplay() {
    if (!GraphicsInitFlag || !HaveSource()) return;
    // The picture is written without touching the window's alpha. The mask is GL state that
    // outlasts this call, so it is opened again below.
    glColorMask(1, 1, 1, 0);
    if (TimewarpShow == 0) {
        // With nothing pending, FrameA still holds the last render and is simply shown again.
        if (TimewarpRedrawPending) {
            TimewarpRedraw();
            ViewingClear();
        }
        ViewingRectWriteBuffer(FrameA, 3);
    } else {
        ViewingRectWriteBuffer(SourceImage(), 3);
    }
    glColorMask(1, 1, 1, 1);
    MenuGhostFunction = NormalCursor;
}

void TimewarpDrawViewer() {
    if (Viewer && ViewingGetCurrentViewer() == Viewer) ViewingDisplay();
}

// Returns 1 when the key chose a mode and 0 when it was not used here.
int TimewarpKeyPress(int c, int, int, int) {
    const int mode = TimewarpKeyMode(c);
    if (mode < 0) return 0;
    TimewarpChMode = mode;
    TimewarpSetChMode();
    return 1;
}

void TimewarpShowChanged() {
    RedrawViewer();
}

// ---- Timeline and navigation -------------------------------------------------------------------

void TimewarpTimeLine() {
    MenuItemRecord* item = PickItem;
    if (!item) return;
    const int shown = TimewarpShow;
    TimewarpShow = 1; // the source follows the pen; the blend is rendered once on release
    // A start value no real pointer position has, so the first pass sets the frame even if the pen
    // never moves.
    int lastX = -100000;
    while (TimewarpPenDown()) {
        // A resting pen causes no further redraws.
        if (PointerX == lastX) continue;
        lastX = PointerX;
        TimewarpFrame.value =
            TimewarpTimeLineFrame(PointerX, item->x, item->width, TimewarpFrames.value);
        MenuUpdate(&TimewarpFrame, 1);
        RedrawViewer();
    }
    // Restored before Moved, so that the final redraw shows what was shown before the drag,
    // including the blend if that was on.
    TimewarpShow = shown;
    Moved();
}

void TimewarpDrawTimeLine() {
    if (!GraphicsInitFlag || !MenuItem) return;
    const int frames = TimewarpFrames.value;
    const int width = ButtonCanvasRight - ButtonCanvasLeft - 3;
    // Frame 6 of 11 on a width of 100 lies at 5 / 10 * 100 = 50. A single frame would divide by
    // zero, so it stays at the left edge.
    const int x =
        frames > 1 ? int(double(TimewarpFrame.value - 1) / double(frames - 1) * width) : 0;
    const uint32_t c =
        MenuColorDisplayed(MenuItem->lit ? MenuItem->activeColor : MenuItem->inactiveColor);
    // The packed colour has red in its top byte, then green and blue; the lowest byte is not used.
    glColor3ub(GLubyte(c >> 24), GLubyte(c >> 16), GLubyte(c >> 8));
    glRecti(ButtonCanvasLeft + x, ButtonCanvasBottom, ButtonCanvasLeft + x + 5,
            ButtonCanvasTop + 1);
}

void TimewarpPreviousKey() {
    Channel* c = CurrentFrame();
    float key;
    if (!c || !ChPreviousKey(c, float(TimewarpFrame.value), &key)) return;
    // The default ramp's first key lies at 0.5, before the first frame, so keys at or before 1
    // lead to frame 1.
    GoToFrame(key <= 1 ? 1 : int(key));
}

void TimewarpNextKey() {
    Channel* c = CurrentFrame();
    float key;
    if (!c || !ChNextKey(c, float(TimewarpFrame.value), &key)) return;
    // The default ramp's last key lies half a frame past the end, at 10.5 for 10 frames, so going
    // to it stops at frame 10.
    GoToFrame(key >= float(TimewarpFrames.value) ? TimewarpFrames.value : int(key));
}

namespace {

// Holds the frame just shown for its refreshes of the clip rate's cadence on the monitor, as the
// player does, counted from the retrace it was due at (from now when drawing it took longer).
void HoldForCadence(PlayPacer* pacer, unsigned* due) {
    // Time spent drawing counts towards the hold. Due at retrace 100 with a step of 2, the frame
    // is held until 102: drawn by 101, it waits one more retrace.
    if (!GraphicsInitFlag) return;
    bool changed = false;
    *due += unsigned(PlayPacerStep(pacer, &changed));
    unsigned now = 0;
    XG_GetMonitorSync(&now);
    // A late frame moves the schedule to now instead of letting the next frames rush to catch up.
    // Taking the difference as signed keeps the comparison right when the unsigned counter wraps.
    if (int(*due - now) < 0) *due = now;
    while (int(*due - now) > 0) {
        gsync();
        XG_GetMonitorSync(&now);
    }
}

// Plays frame by frame once the pen is up, at the clip rate, until the end or the next press,
// which is handed back to the menus. From the end it starts again at the other end.
void PlayFrames(int step) {
    // The press that started playback must end first, or the check in the loop would stop it after
    // one frame.
    if (MenuDevice.waitOff) MenuDevice.waitOff();
    const int last = std::max(1, TimewarpFrames.value);
    int f = TimewarpFrame.value;
    if (step < 0 && f <= 1) f = last;
    if (step > 0 && f >= last) f = 1;
    PlayPacer pacer;
    // The cadence is chosen once from the swap interval and clip rate, so a rate changed during
    // playback counts from the next start.
    PlayPacerStart(&pacer, PlayRow(SwapInterval, FramesPerSecondNumeric.value)->pattern);
    unsigned due = 0;
    if (GraphicsInitFlag) XG_GetMonitorSync(&due);
    for (; f >= 1 && f <= last; f += step) {
        TimewarpFrame.value = f;
        Moved();
        HoldForCadence(&pacer, &due);
        // Checked after the frame was shown and held, so at least one frame plays and
        // TimewarpFrame stays at the one last shown.
        if (TimewarpPenDown()) {
            PointerReProcess(PointerX, PointerY);
            return;
        }
    }
}

} // namespace

void TimewarpBackward() {
    PlayFrames(-1);
}

void TimewarpForward() {
    PlayFrames(1);
}

// ---- The channel editor ------------------------------------------------------------------------

void TimewarpChEdit() {
    if (!TimewarpEditor) return;
    CeHandlePointerPress(TimewarpEditor);
    // The editor may have moved the current frame (its cursor) or a curve.
    const int f = int(std::lround(CeGetCurrentFrame(TimewarpEditor)));
    // The editor's canvas reaches beyond the clip on both sides, so its cursor may stand at -3 or
    // past the end; the page's frame is kept within 1 to the last.
    TimewarpFrame.value = std::clamp(f, 1, std::max(1, TimewarpFrames.value));
    // Set on every press, because what the editor changed is not known here.
    TimewarpRedrawPending = 1;
    Moved();
}

void TimewarpChEditDraw() {
    if (!TimewarpEditor || !GraphicsInitFlag) return;
    if (!EditorDrawn) {
        // The first draw opens the canvas with ten frames of margin on either side of the clip.
        CeSetOrtho(TimewarpEditor, -10.0f, float(TimewarpFrames.value) + 10.0f, 0.0f, 50.0f);
        CeInitTrackDisplay(TimewarpEditor, 20, MenuCurrentFontHeight ? MenuCurrentFontHeight : 15);
        CeInitHierarchyDisplay(TimewarpEditor, 200, 15);
    }
    // The viewport is set on every draw, as the button canvas may have moved or changed size since
    // the last one.
    CeSetViewport(TimewarpEditor, ButtonCanvasLeft, ButtonCanvasRight, ButtonCanvasBottom,
                  ButtonCanvasTop);
    // Framing needs the viewport set above, and runs only on the first draw so that later draws
    // leave the chosen view alone.
    if (!EditorDrawn) CeFrameCanvas(TimewarpEditor, 0);
    EditorDrawn = true;
    CeSetCurrentFrame(TimewarpEditor, float(TimewarpFrame.value));
    CeDraw(TimewarpEditor);
}

int TimewarpChEditGhost(int) {
    SetCursor(ChannelEditModeCursor(TimewarpEditorMode(TimewarpChMode)));
    return 0;
}

// Called after TimewarpChMode has changed; passes the mode on to the editor, the cursor and the
// menu items.
void TimewarpSetChMode() {
    if (TimewarpEditor) CeSetEditMode(TimewarpEditor, TimewarpEditorMode(TimewarpChMode));
    TimewarpChEditGhost(0);
    MenuUpdate(&TimewarpChMode, 1);
    MenuReDraw = 1;
}

namespace {

void SetTimewarpTypes(bool interpolation) {
    // The tree walk keeps its depth here between ChGetNext calls, so it starts at 0 and must
    // outlive each step.
    int depth = 0;
    for (Channel* c = TimewarpChannels; c; c = ChGetNext(TimewarpChannels, c, &depth)) {
        // Groups are passed over but their children are still visited; only selected channels
        // change type.
        if (ChIsGroup(c) || !ChGetSelected(c)) continue;
        if (interpolation)
            ChSetInterpType(c, TimewarpChInterpType);
        else
            ChSetExtrapType(c, TimewarpChExtrapType);
    }
    TimewarpRedrawPending = 1;
    Moved();
}

} // namespace

void TimewarpSetInterp() {
    SetTimewarpTypes(true);
}

void TimewarpSetExtrap() {
    SetTimewarpTypes(false);
}

void TimewarpChUndo() {
    if (TimewarpEditor) CeChannelUndo(TimewarpEditor);
    TimewarpRedrawPending = 1;
    Moved();
}

void TimewarpChFrameAll() {
    if (TimewarpEditor) CeFrameCanvas(TimewarpEditor, 0);
    RedrawEditor();
}

void TimewarpChFrameSelection() {
    if (TimewarpEditor) CeFrameCanvas(TimewarpEditor, 1);
    RedrawEditor();
}

void TimewarpChSetKey() {
    if (!TimewarpEditor) return;
    // The backup comes before the key, so that undo returns to the curve without it.
    CeBackupChannel(TimewarpEditor);
    CeSetCurrentFrame(TimewarpEditor, float(TimewarpFrame.value));
    CeSelectedChannelAddKey(TimewarpEditor);
    TimewarpRedrawPending = 1;
    Moved();
}

void TimewarpChRemoveKey() {
    if (!TimewarpEditor) return;
    if (Channel* c = CurrentFrame()) {
        ChannelKeyRecord* k = ChGetKeyFromFrame(c, float(TimewarpFrame.value));
        // Leaving before the backup means a refused removal does not disturb what undo would bring
        // back.
        if (k && ChKeyGetDeleteLock(k)) return; // the ramp's two ends stay
    }
    CeBackupChannel(TimewarpEditor);
    CeSetCurrentFrame(TimewarpEditor, float(TimewarpFrame.value));
    CeSelectedChannelRemoveKey(TimewarpEditor);
    TimewarpRedrawPending = 1;
    Moved();
}

void TimewarpChToggleViews() {
    if (!TimewarpEditor) return;
    if (CeGetCurrentCanvas(TimewarpEditor) == CeGetTrackCanvas(TimewarpEditor))
        CeSetSplineCanvas(TimewarpEditor);
    else
        CeSetTrackCanvas(TimewarpEditor);
    RedrawEditor();
    if (GraphicsInitFlag) swapbuffers();
}

void TimewarpChResetSelected() {
    if (!TimewarpEditor) return;
    CeSelectedChannelReset(TimewarpEditor);
    TimewarpResetChannels(0);
    TimewarpRedrawPending = 1;
    Moved();
}

void TimewarpChCopyChannel() {
    if (TimewarpEditor) CeCopyChannel(TimewarpEditor);
}

void TimewarpChPasteChannel() {
    if (!TimewarpEditor) return;
    if (!CePasteChannel(TimewarpEditor)) {
        // Nothing was pasted, so the bell sounds and no new render is asked for.
        if (MenuDevice.bell) MenuDevice.bell();
        return;
    }
    TimewarpRedrawPending = 1;
    Moved();
}

void TimewarpValueUpdate(ChannelEditorRecord* editor) {
    Channel* c = CeGetCurrentChannel(editor);
    if (!c) return;
    // A drag is handled completely inside ChannelValueDrag, and then only the page's values need
    // fetching; a tap without a drag opens the keypad instead.
    if (ChannelValueDrag(editor, Increment(c), {TimewarpValueBackup, TimewarpValueChanged})) {
        TimewarpFetchChannelValues();
    } else {
        // Only one entry can be open, and it uses the shared Entry and EntryChannel. The old one
        // is closed before these are overwritten, so its last phase still finds its own channel.
        if (NumericAddress) NumericEnd();
        EntryChannel = c;
        EntryMode = TimewarpEditorMode(TimewarpChMode);
        if (WholeChannel(EntryMode)) {
            // The typed number is an amount to apply, not the channel's value, so it starts at 0
            // and the channel's clipping does not limit it.
            Entry = {0.0f, -3.4028235e38f, 3.4028235e38f, Increment(c)};
        } else {
            // Preset to the full float range, so the entry is unlimited unless ChGetValueClipping
            // fills in narrower bounds.
            float lo = -3.4028235e38f, hi = 3.4028235e38f;
            ChGetValueClipping(c, &lo, &hi);
            Entry = {ChGetCurrentValue(c), lo, hi, Increment(c)};
        }
        NumericInit(&Entry, NUMERIC_FLOAT, PickItem ? &PickItem->lit : nullptr, EntryPhase, nullptr,
                    0);
    }
    TimewarpRedrawPending = 1;
}

// ---- Soft edit ---------------------------------------------------------------------------------

void SoftEditTWCurve() {
    // Saved before TimewarpOpenViewer makes this page's viewer the current one;
    // TimewarpLeaveSoftEdit puts it back.
    SoftViewer = ViewingGetCurrentViewer();
    SoftViewerBuffer = ViewingGetCurrentBuffer(&SoftViewerBytes);
    if (!TimewarpSoftEditCurveInit()) return; // no timewarp clip under soft edit
    Log("TIMEWARP : curve of the soft-edit timewarp clip, %d frames of a %d-frame source\n",
        TimewarpFrames.value, TimewarpSourceFrames);
    // Set only once a clip has been loaded; TimewarpApplySoftEdit gives settings back to the
    // soft-edit clip only while this is set.
    TimewarpFromSoftEdit = 1;
    TimewarpOpenViewer();
    PushMenuByName("TimewarpEdit");
    MenuReDraw = 1;
}

void TimewarpLeaveSoftEdit() {
    if (!TimewarpFromSoftEdit) return;
    if (SoftViewer) {
        // The old viewer must be current again before the player's reset and the redraw, which
        // follow it.
        ViewingSetViewer(SoftViewer, SoftViewerBuffer, SoftViewerBytes);
        PlayResetViewer(-1);
        if (GraphicsInitFlag) ViewingDraw(1);
    }
}
