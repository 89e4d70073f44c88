// The effect-module frame's own rows: the current frame and its navigation (first, last, steps,
// keys, play backwards and forwards), the timeline, the channel editor's item, keys, undo,
// reset, interpolation and extrapolation, copy and paste of channels.
#include "base/message.h"
#include "chanedit/editor.h"
#include "channel/channel.h"
#include "display/graphics.h"
#include "display/pointer.h"
#include "display/xgraphics.h"
#include "edit/chvalue.h"
#include "edit/effect.h"
#include "menu/cursor.h"
#include "menu/menu.h"
#include "menu/viewing.h"
#include "reels/reeldraw.h"
#include "reels/reels.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

// Backs the menu rows of the effect module: the table near the end ties row names to values,
// actions and drawing functions, and the actions work on the shared ModuleInfo and
// ModuleFrameNumeric. The frame buttons and key jumps go through ModuleSetFrame, which stores the
// frame, refreshes its menu item and then has the module follow. Playback and timeline dragging
// run their own loops with lighter updates for each frame. Channel edits are passed to the
// module's channel editor, and those that can be undone call ModuleBackup with 1 before they
// change anything. Module and editor are both optional, so CurrentChannel gives null when either
// is missing.
Channel* CurrentChannel() {
    return ModuleInfo && ModuleInfo->Editor ? CeGetCurrentChannel(ModuleInfo->Editor) : nullptr;
}

void EditorRedraw() {
    if (ModuleInfo && ModuleInfo->Editor) ModuleUpdateChannelEditor(ModuleInfo->Editor);
}

void EffectFirst() {
    ModuleSetFrame(1);
}

void EffectLast() {
    ModuleSetFrame(ModuleFrameNumeric.maximum);
}

// The guard keeps the frame at 1 or above, since ModuleSetFrame does no range check of its own.
void EffectStepBackward() {
    if (ModuleFrameNumeric.value >= 2) ModuleSetFrame(ModuleFrameNumeric.value - 1);
}

void EffectStepForward() {
    if (ModuleFrameNumeric.value < ModuleFrameNumeric.maximum)
        ModuleSetFrame(ModuleFrameNumeric.value + 1);
}

void PreviousKey() {
    Channel* c = CurrentChannel();
    float key;
    if (!c || !ChPreviousKey(c, float(ModuleFrameNumeric.value), &key)) return;
    // A key at or before frame 0 has no frame to show, so the jump stops at frame 1.
    ModuleSetFrame(key <= 0 ? 1 : int(key));
}

void NextKey() {
    Channel* c = CurrentChannel();
    float key;
    if (!c || !ChNextKey(c, float(ModuleFrameNumeric.value), &key)) return;
    // A key at or past the end is held to the last frame, because channels may carry keys outside
    // the module's range.
    ModuleSetFrame(key >= float(ModuleFrameNumeric.maximum) ? ModuleFrameNumeric.maximum
                                                            : int(key));
}

// Plays the frames one by one until the end or a press, which is handed back to the menus.
void PlayStep(int step) {
    // Any pen reading above zero ends the loop below, so the press that started playback has to be
    // over first.
    if (MenuDevice.waitOff) MenuDevice.waitOff();
    const int last = ModuleFrameNumeric.maximum;
    int f = ModuleFrameNumeric.value;
    // Starting at the end it would run towards, playback wraps round: with 100 frames, backwards
    // from 1 starts at 100 and forwards from 100 starts at 1.
    if (step < 0 && f <= 1) f = last;
    if (step > 0 && f >= last) f = 1;
    for (; f >= 1 && f <= last; f += step) {
        // The frame is stored before the calls that follow, which take no frame argument.
        ModuleFrameNumeric.value = f;
        MenuUpdate(&ModuleFrameNumeric, 1);
        ModuleFrameChanged();
        ModuleCurrentFrameUpdate();
        if (MenuDevice.penRead && MenuDevice.penRead() > 0) {
            // The interrupting press is processed again at the pointer's position, so one press
            // both stops playback and works the item under it. The frame reached stays current.
            PointerReProcess(PointerX, PointerY);
            return;
        }
    }
    // The loop leaves f one past the range (0 or last + 1), so the final frame is set from the
    // direction. This path then ends with ModuleCurrentFrame instead of the update used while
    // playing.
    ModuleFrameNumeric.value = step < 0 ? 1 : last;
    ModuleFrameChanged();
    ModuleCurrentFrame();
}

void Backward() {
    PlayStep(-1);
}

void Forward() {
    PlayStep(1);
}

// Tracks the pen along the timeline until it lifts, showing each new frame on the way, and makes
// the full frame update once at the end.
void EffectTimeLine() {
    MenuItemRecord* item = PickItem;
    if (!item) return;
    // A start value no pointer position will have, so the first pass is handled even if the pen
    // never moves.
    int lastX = -100000;
    while (MenuDevice.penRead && MenuDevice.penRead() > 0) {
        if (PointerX == lastX) continue;
        lastX = PointerX;
        int f = ModuleTimeLineFrame(PointerX, item->x, item->width, ModuleFrameNumeric.maximum,
                                    ModuleFramesNumeric.value);
        // Several pixels can fall on one frame when the item is wide; the redraw is skipped until
        // the frame really changes.
        if (f == ModuleFrameNumeric.value) continue;
        ModuleMotion(float(f), ModuleUpdateMode);
        EditorRedraw();
        MenuUpdate(&ModuleFrameNumeric, 1);
        if (GraphicsInitFlag) ViewingDraw(1);
    }
    ModuleFrameChanged();
    ModuleCurrentFrame();
}

void DisplayTimeLine() {
    if (!GraphicsInitFlag || !MenuItem) return;
    const int m = ModuleFrameNumeric.maximum, f = ModuleFrameNumeric.value;
    // Maps frames 1 to m onto the canvas width less 3 pixels: with a width of 203, m = 101 and f =
    // 51, x is 50 / 100 * 200 = 100. A single frame is placed at 0, which also avoids dividing by
    // zero.
    const int x =
        m > 1
            ? int(double(f - 1) / double(m - 1) * double(ButtonCanvasRight - ButtonCanvasLeft - 3))
            : 0;
    const int color = MenuItem->lit ? MenuItem->activeColor : MenuItem->inactiveColor;
    // The colour is packed with red in the top byte, then green, then blue; the lowest byte is not
    // used.
    const uint32_t c = MenuColorDisplayed(color);
    glColor3ub(GLubyte(c >> 24), GLubyte(c >> 16), GLubyte(c >> 8));
    glRecti(ButtonCanvasLeft + x, ButtonCanvasBottom, ButtonCanvasLeft + x + 5,
            ButtonCanvasTop + 1);
}

void ShowViewFrame() {
    char title[64];
    ModuleFrameTitle(title);
    MenuDrawItemTitle(title);
}

// A press on the editor's item goes to the editor (picks, drags, the current edit mode) until
// the pen lifts; the page then shows the frame the editor may have moved to.
void ChannelEditorAction() {
    if (ModuleInfo && ModuleInfo->Editor) CeHandlePointerPress(ModuleInfo->Editor);
    ModuleCopyFrontToBack();
    ModuleCurrentFrame();
}

// The editor fills its item: the viewport follows the item wherever the menu file puts it.
void ChEditorDisplay() {
    if (!ModuleInfo || !ModuleInfo->Editor || !GraphicsInitFlag) return;
    CeSetViewport(ModuleInfo->Editor, ButtonCanvasLeft, ButtonCanvasRight, ButtonCanvasBottom,
                  ButtonCanvasTop);
    EditorRedraw();
}

// Sets the cursor that belongs to the current edit mode. The editor's row has it as a callback,
// and ModuleKeyPress calls it directly so that the cursor changes with the key; the argument is
// ignored.
int ChannelGhost(int) {
    if (GraphicsInitFlag) CursorChange(ChannelEditModeCursor(ModuleEditMode));
    return 0;
}

// Copies the menu's switch into the module, since the value edits below test the module's AutoKey
// and not the menu variable.
void SetAutoKeyMode() {
    if (ModuleInfo) ModuleInfo->AutoKey = ModuleAutoKeyMode;
}

void SetEditMode() {
    if (!ModuleInfo) return;
    ModuleInfo->EditMode = ModuleEditMode;
    if (ModuleInfo->Editor) CeSetEditMode(ModuleInfo->Editor, ModuleEditMode);
}

void SetKey() {
    if (!ModuleInfo || !ModuleInfo->Editor) return;
    // The backup has to come before the change, or Undo would bring back the state with the new
    // key in it.
    ModuleBackup(ModuleInfo, 1);
    CeSelectedChannelAddKey(ModuleInfo->Editor);
    ModuleCurrentFrame();
}

void RemoveKey() {
    if (!ModuleInfo || !ModuleInfo->Editor) return;
    if (Channel* c = CurrentChannel()) {
        ChannelKeyRecord* k = ChGetKeyFromFrame(c, float(ModuleFrameNumeric.value));
        // A key locked against deletion ends the action before the backup, so a refused removal
        // leaves the undo state as it was.
        if (k && ChKeyGetDeleteLock(k)) return;
    }
    ModuleBackup(ModuleInfo, 1);
    CeSelectedChannelRemoveKey(ModuleInfo->Editor);
    ModuleCurrentFrame();
}

// Passing 0 asks ModuleBackup to restore, where the edits pass 1 to save; the frame is then shown
// again with the restored channels.
void Undo() {
    ModuleBackup(ModuleInfo, 0);
    ModuleCurrentFrame();
}

// Uses the channel editor's own undo, separate from the module backup that Undo restores.
void UndoNumeric() {
    if (ModuleInfo && ModuleInfo->Editor) CeChannelUndo(ModuleInfo->Editor);
    ModuleCurrentFrame();
}

void ToggleViews() {
    if (!ModuleInfo || !ModuleInfo->Editor) return;
    // The editor has two canvases, track and spline; whichever is not the track canvas counts as
    // spline, so the button always switches back from it.
    if (CeGetCurrentCanvas(ModuleInfo->Editor) == CeGetTrackCanvas(ModuleInfo->Editor))
        CeSetSplineCanvas(ModuleInfo->Editor);
    else
        CeSetTrackCanvas(ModuleInfo->Editor);
    EditorRedraw();
}

void FrameAll() {
    if (ModuleInfo && ModuleInfo->Editor) CeFrameCanvas(ModuleInfo->Editor, 0);
}

void ResetSelected() {
    ModuleRecord* m = ModuleInfo;
    if (!m) return;
    // Saved before both the editor's channels and the module's hook make their changes, so one
    // backup covers the two.
    ModuleBackup(m, 1);
    if (m->Editor) CeSelectedChannelReset(m->Editor);
    if (m->ResetSelectedHook) m->ResetSelectedHook(1);
    ModuleUpdateSetup(m);
}

void ResetConfirm() {
    if (!ModuleInfo) return;
    MessageDisplay(785, ModuleInfo->Name);
    // The question is put up first, and ModuleResetAll runs only when the user confirms it.
    if (MenuCheckConfirm(nullptr)) ModuleResetAll();
}

// Shared by SetInterp and SetExtrap. The chosen type is kept in the module even without an editor,
// then given to each selected channel; groups are passed over even when selected.
void SetTypes(bool interpolation) {
    ModuleRecord* m = ModuleInfo;
    if (!m) return;
    const int kind = interpolation ? ModuleInterpType : ModuleExtrapType;
    (interpolation ? m->InterpType : m->ExtrapType) = kind;
    if (!m->Editor) return;
    Channel* top = CeGetTopLevelChannel(m->Editor);
    // Carried from one ChGetNext call to the next as the walk's own state; nothing here reads it.
    int depth = 0;
    for (Channel* c = top; c; c = ChGetNext(top, c, &depth)) {
        if (ChIsGroup(c) || !ChGetSelected(c)) continue;
        if (interpolation)
            ChSetInterpType(c, kind);
        else
            ChSetExtrapType(c, kind);
    }
    EditorRedraw();
    ModuleCurrentFrame();
}

void SetInterp() {
    SetTypes(true);
}

void SetExtrap() {
    SetTypes(false);
}

void CopyChannel() {
    if (ModuleInfo && ModuleInfo->Editor) CeCopyChannel(ModuleInfo->Editor);
}

void PasteChannel() {
    if (!ModuleInfo || !ModuleInfo->Editor) return;
    // A paste the editor turns down changes no frame, so the bell is the only sign the user gets.
    if (!CePasteChannel(ModuleInfo->Editor) && MenuDevice.bell) MenuDevice.bell();
}

constexpr uint32_t kEffectButton = 0x21a;

} // namespace

// Writes the label into title, which must hold at least 64 bytes. When exactly one input is shown
// and has a clip, the label is that clip's own time stamp; otherwise it is the module's frame
// number.
void ModuleFrameTitle(char* title) {
    const ModuleRecord* m = ModuleInfo;
    const int f = ModuleFrameNumeric.value;
    for (int i = 0; m && i < 4; i++) {
        ClipRecord* c = m->Clip[i];
        // Show is compared with the input's single bit: 1, 2, 4 or 8 for inputs 0 to 3.
        if (m->Show != (1 << i) || !c) continue;
        // The input's own label of the frame shown (its timecode or frame number).
        GetClipTimeStamp(c, std::max(0, m->Offset[i] + f - 1), ClipDisplayMode, title, 0);
        return;
    }
    std::snprintf(title, 64, "       %d", f);
}

// Returns 1 when the key was used and 0 to leave it to others. Keys count only while SetMenu is 1,
// and upper and lower case act alike.
int ModuleKeyPress(int c, int, int, int) {
    ModuleRecord* m = ModuleInfo;
    if (!m || m->SetMenu != 1) return 0;
    int mode;
    switch (c) {
    case 'm':
    case 'M':
        mode = 0;
        break;
    case 'a':
    case 'A':
        mode = 1;
        break;
    case 'd':
    case 'D':
        mode = 2;
        break;
    case 's':
    case 'S':
        mode = 3;
        break;
    case 'b':
    case 'B':
        mode = 4;
        break;
    case 'u':
    case 'U':
        mode = 5;
        break;
    case 'x':
    case 'X':
        mode = 7;
        break;
    case 'y':
    case 'Y':
        mode = 8;
        break;
    case 'p':
    case 'P':
        mode = 9;
        break;
    case 'z':
    case 'Z':
        mode = 10;
        break;
    case 'c':
    case 'C':
        mode = 11;
        break;
    default:
        return 0;
    }
    // A key for the mode already set is still reported as used, but skips the work. On a change,
    // the module, the menu variable and the editor must all get the same mode.
    if (mode != ModuleEditMode) {
        m->EditMode = ModuleEditMode = mode;
        if (m->Editor) CeSetEditMode(m->Editor, mode);
        ChannelGhost(0);
        MenuUpdate(&ModuleEditMode, 1);
    }
    return 1;
}

// Takes four consecutive key codes from MODULE_KEY_F1: the first three show an input, the fourth
// the result.
void ModuleKeyEvent(int key) {
    ModuleRecord* m = ModuleInfo;
    if (!m || key < MODULE_KEY_F1 || key > MODULE_KEY_F1 + 3) return;
    // The buffers keep what was read last: nothing is read again.
    const int shows[4] = {1, 2, 4, MODULE_SHOW_RESULT};
    const int i = key - MODULE_KEY_F1;
    // An input without a buffer has nothing to show, so the present view stays. The result, i = 3,
    // is not tested here.
    if (i < 3 && !m->Buffer[i]) return;
    m->Show = shows[i];
    // The show rows, the frame item (an input's own label or the module frame) and the viewer.
    MenuUpdate(&m->Show, 1);
    MenuUpdate(&ModuleFrameNumeric, 1);
    if (GraphicsInitFlag) ViewingDraw(1);
}

namespace {

// Whether the open typed entry has made its backup. It is cleared when an entry opens and set at
// its first change, so one undo step covers the whole entry.
bool EntryBackedUp = false;

void ValueBackup() {
    ModuleBackup(ModuleInfo, 1);
}

// Called by ChannelValueDrag after a change. With AutoKey on, the new value is stored as a key;
// otherwise only the channel's update callback runs, at the current frame.
void ValueChanged(Channel* c) {
    const float f = float(ModuleFrameNumeric.value);
    if (ModuleInfo && ModuleInfo->AutoKey && ModuleInfo->Editor)
        CeChannelSetKey(ModuleInfo->Editor, c);
    else
        ChCallUpdateCallback(c, f);
}

} // namespace

void ModuleValueUpdateCallback(ChannelEditorRecord* editor) {
    ModuleRecord* m = ModuleInfo;
    Channel* c = CeGetCurrentChannel(editor);
    if (!m || !c) return;
    if (!ChannelValueDrag(editor, 1.0f, {ValueBackup, ValueChanged})) {
        // A tap: typed entry on the value, within the channel's value clipping.
        if (NumericAddress) NumericEnd();
        // The widest float range, which leaves the entry practically unlimited unless the
        // channel's clipping narrows it.
        float lo = -3.4028235e38f, hi = 3.4028235e38f;
        ChGetValueClipping(c, &lo, &hi);
        ModuleEntryNumeric.numeric = {ChGetCurrentValue(c), lo, hi, 1.0f};
        ModuleEntryNumeric.channel = c;
        NumericInit(&ModuleEntryNumeric, NUMERIC_FLOAT, PickItem ? &PickItem->lit : nullptr,
                    Module_NC_Entry, nullptr, 0);
    }
    ModuleCurrentFrame();
}

// Follows a typed entry through its phases: opening only clears the backup flag, NUMERIC_UPDATED
// is ignored, and the other phases write the value to the editor's current channel.
void Module_NC_Entry(int phase) {
    ModuleRecord* m = ModuleInfo;
    if (phase == NUMERIC_OPENED) {
        EntryBackedUp = false;
        return;
    }
    if (phase == NUMERIC_UPDATED || !m || !m->Editor) return;
    if (!EntryBackedUp) ModuleBackup(m, 1);
    EntryBackedUp = true;
    Channel* c = CeGetCurrentChannel(m->Editor);
    if (!c) return;
    ChSetValue(c, ModuleEntryNumeric.numeric.value);
    // Steps within a drag change the value but set no key, so AutoKey does not write one at every
    // step.
    if (phase == NUMERIC_DRAG_STEP) return;
    if (m->AutoKey) CeChannelSetKey(m->Editor, c);
    if (phase == NUMERIC_PLUS || phase == NUMERIC_MINUS) ModuleCurrentFrameUpdate();
}

// Turns a pointer position into a frame. With left = 50, width = 200 and maximum = 100, x = 150
// gives 99 * 100 / 200 + 1 = 50.5, cut to 50. Left of the item gives 1; at or past its right edge
// gives frames, which the caller passes separately from maximum. A width of 0 never reaches the
// division.
int ModuleTimeLineFrame(int x, int left, int width, int maximum, int frames) {
    if (x < left) return 1;
    if (x < left + width) return int(std::trunc(double(maximum - 1) * (x - left) / width + 1));
    return frames;
}

// Callers must pass a frame within range. Setting the current frame again does nothing, so code
// that needs a redraw of the same frame calls ModuleCurrentFrame itself.
void ModuleSetFrame(int frame) {
    if (frame == ModuleFrameNumeric.value) return;
    ModuleFrameNumeric.value = frame;
    MenuUpdate(&ModuleFrameNumeric, 1);
    ModuleFrameChanged();
    ModuleCurrentFrame();
}

// Passes 1 to frame the selected channels, where FrameAll passes 0 for all of them.
void ModuleFrameSelection() {
    if (ModuleInfo && ModuleInfo->Editor) CeFrameCanvas(ModuleInfo->Editor, 1);
}

void ModuleChannelCollapsed() {
    if (!ModuleInfo || !ModuleInfo->Editor) return;
    if (Channel* top = CeGetTopLevelChannel(ModuleInfo->Editor)) {
        // Collapses the whole tree, then opens the top again; in the other order the top would end
        // up closed too.
        ChSetCollapsedRec(top, 1);
        ChSetCollapsed(top, 0);
    }
}

// Resets without asking; the menu row reaches it through ResetConfirm. The hook runs after the
// channels are reset, and ModuleUpdateSetup comes last so that it sees the final state.
void ModuleResetAll() {
    ModuleRecord* m = ModuleInfo;
    if (!m) return;
    ModuleBackup(m, 1);
    if (m->Editor) {
        CeChannelReset(m->Editor, CeGetTopLevelChannel(m->Editor));
        CeResetTrackCanvas(m->Editor);
    }
    ModuleChannelCollapsed();
    m->FieldMode = 0;
    if (m->ResetAllHook) m->ResetAllHook(m);
    ModuleUpdateSetup(m);
}

// Lets a callback that takes a phase fit the table's field for functions without arguments. The
// static_cast makes the compiler check the real signature; the pointer must be turned back to that
// type before it is called.
#define PHASED(f) reinterpret_cast<void (*)()>(static_cast<void (*)(int)>(f))

// ModuleFrame and ModuleTimeLine both name ModuleFrameNumeric, so a MenuUpdate on its address
// concerns the number and the timeline alike. The MENU_TYPE_END row closes the table and must stay
// last.
MenuFunctionRecord ModuleMenuFunctions[] = {
    {"ModuleAutoKeyMode", MENU_TYPE_BOOLEAN, 0x20b, &ModuleAutoKeyMode, SetAutoKeyMode, nullptr, 1,
     nullptr, MenuPickRect, nullptr},
    {"ModuleFrame", MENU_TYPE_INT, 0x206, &ModuleFrameNumeric, PHASED(Module_NC_Frame), nullptr, 0,
     ShowViewFrame, MenuPickRect, nullptr},
    {"ModuleFrames", MENU_TYPE_INT, 0x226, &ModuleFramesNumeric, PHASED(Module_NC_Frames), nullptr,
     0, nullptr, MenuPickRect, nullptr},
    {"ModuleTimeLine", MENU_TYPE_BUTTON, 0x212, &ModuleFrameNumeric, EffectTimeLine, nullptr, 0,
     DisplayTimeLine, MenuPickRect, nullptr},
    {"ModuleFirst", MENU_TYPE_BUTTON, kEffectButton, nullptr, EffectFirst, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"ModulePreviousKey", MENU_TYPE_BUTTON, kEffectButton, nullptr, PreviousKey, nullptr, 0,
     nullptr, MenuPickRect, nullptr},
    {"ModuleStepBackward", MENU_TYPE_BUTTON, kEffectButton, nullptr, EffectStepBackward, nullptr, 0,
     nullptr, MenuPickRect, nullptr},
    {"ModuleBackward", MENU_TYPE_BUTTON, kEffectButton, nullptr, Backward, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"ModuleForward", MENU_TYPE_BUTTON, kEffectButton, nullptr, Forward, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"ModuleStepForward", MENU_TYPE_BUTTON, kEffectButton, nullptr, EffectStepForward, nullptr, 0,
     nullptr, MenuPickRect, nullptr},
    {"ModuleNextKey", MENU_TYPE_BUTTON, kEffectButton, nullptr, NextKey, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"ModuleLast", MENU_TYPE_BUTTON, kEffectButton, nullptr, EffectLast, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"ModuleChEdit", MENU_TYPE_BUTTON, 0x29a, reinterpret_cast<void*>(ChannelEditorAction),
     ChannelEditorAction, nullptr, 0, ChEditorDisplay, MenuPickRect, ChannelGhost},
    {"ModuleEditMode", MENU_TYPE_INT, 0x21b, &ModuleEditMode, SetEditMode, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"ModuleSetKey", MENU_TYPE_BUTTON, kEffectButton, nullptr, SetKey, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"ModuleRemoveKey", MENU_TYPE_BUTTON, kEffectButton, nullptr, RemoveKey, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"ModuleUndo", MENU_TYPE_BUTTON, kEffectButton, nullptr, Undo, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"ModuleToggleViews", MENU_TYPE_BUTTON, kEffectButton, nullptr, ToggleViews, nullptr, 0,
     nullptr, MenuPickRect, nullptr},
    {"ModuleFrameAll", MENU_TYPE_BUTTON, kEffectButton, nullptr, FrameAll, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"ModuleFrameSelection", MENU_TYPE_BUTTON, kEffectButton, nullptr, ModuleFrameSelection,
     nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"ModuleResetSelected", MENU_TYPE_BUTTON, kEffectButton, nullptr, ResetSelected, nullptr, 0,
     nullptr, MenuPickRect, nullptr},
    {"ModuleResetAll", MENU_TYPE_BUTTON, kEffectButton, nullptr, ResetConfirm, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"ModuleInterpType", MENU_TYPE_INT, 0x21b, &ModuleInterpType, SetInterp, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"ModuleExtrapType", MENU_TYPE_INT, 0x21b, &ModuleExtrapType, SetExtrap, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"ModuleCopyChannel", MENU_TYPE_BUTTON, kEffectButton, nullptr, CopyChannel, nullptr, 0,
     nullptr, MenuPickRect, nullptr},
    {"ModulePasteChannel", MENU_TYPE_BUTTON, kEffectButton, nullptr, PasteChannel, nullptr, 0,
     nullptr, MenuPickRect, nullptr},
    {"ModuleUndoNumeric", MENU_TYPE_BUTTON, kEffectButton, nullptr, UndoNumeric, nullptr, 0,
     nullptr, MenuPickRect, nullptr},
    {"", MENU_TYPE_END, 0, nullptr, nullptr, nullptr, 0, nullptr, nullptr, nullptr},
};

#undef PHASED
