// The colour page's channel editor on the page's record, its rows and the update mode; see
// colourchannels.h.
#include "colour/colourchannels.h"

#include "chanedit/editor.h"
#include "channel/channel.h"
#include "colour/colourpage.h"
#include "colour/colourwidgets.h"
#include "display/graphics.h"
#include "display/xgraphics.h"
#include "edit/chvalue.h"
#include "edit/effect.h"
#include "menu/cursor.h"
#include "menu/menu.h"
#include "menu/viewing.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

Channel* ShownRoot = nullptr; // the root of the record the editor shows
bool LayoutPending = true;    // a new group: framed on its next draw

// The editor's undo covers the record's channels (they hang in its tree); the plain settings
// are kept here, taken and given back at the same moments.
CorrPlain PlainSnapshot{};
bool HavePlain = false;

ChannelEditorRecord* Editor() {
    return ColourInfo.Editor;
}

int RootEvent(Channel*, int reason, int, float) {
    if (!ColourRecord) return 0;
    if (reason == CH_REASON_BACKUP) {
        PlainSnapshot = ColourRecord->plain;
        HavePlain = true;
    } else if (reason == CH_REASON_UNDO && HavePlain) {
        std::swap(PlainSnapshot, ColourRecord->plain);
    }
    return 0;
}

bool OnPage() {
    return GraphicsInitFlag && Editor() && ColourInfo.EditorPage >= 0 &&
           ColourInfo.EditorPage == MenuCurrent;
}

void EditorExpose(ChannelEditorRecord*, int swap, int) {
    if (!OnPage()) return;
    ColourEditorRedraw();
    if (swap) swapbuffers();
}

// After the editor changed the record: the page's values, the picture and the editor.
void Changed() {
    ColourSetGroup(ColourGroup);
    ColourShowResult();
    ColourEditorRedraw();
}

// The step of a value dragged or typed in the editor's list: a hundredth for the narrow
// ranges (the gammas), else 1.
float Increment(Channel* c) {
    float lo = 0, hi = 0;
    return ChGetValueClipping(c, &lo, &hi) && hi - lo <= 20 ? 0.01f : 1.0f;
}

void ValueBackup() {
    ModuleBackup(&ColourInfo, 1);
}

void ValueChanged(Channel* c) {
    if (ColourInfo.AutoKey)
        CeChannelSetKey(Editor(), c);
    else
        ChCallUpdateCallback(c, float(ModuleFrameNumeric.value));
    ColourEditorRedraw();
}

// Typed entry on a value of the editor's list: the frame's entry, then the page follows.
void EntryPhase(int phase) {
    Module_NC_Entry(phase);
    if (phase == NUMERIC_OPENED || phase == NUMERIC_UPDATED || phase == NUMERIC_DRAG_STEP) return;
    Changed();
}

// A press on a value in the editor's list: a drag steps it, a tap types it.
void ValueUpdate(ChannelEditorRecord* e) {
    Channel* c = CeGetCurrentChannel(e);
    if (!c) return;
    const float step = Increment(c);
    if (!ChannelValueDrag(e, step, {ValueBackup, ValueChanged})) {
        if (NumericAddress) NumericEnd();
        float lo = -3.4028235e38f, hi = 3.4028235e38f;
        ChGetValueClipping(c, &lo, &hi);
        ModuleEntryNumeric.numeric = {ChGetCurrentValue(c), lo, hi, step};
        ModuleEntryNumeric.channel = c;
        NumericInit(&ModuleEntryNumeric, NUMERIC_FLOAT, PickItem ? &PickItem->lit : nullptr,
                    EntryPhase, nullptr, 0);
    }
    Changed();
}

Channel* GroupChannel(const CorrRecord* r, int group) {
    return ChGetFather(ChGetFather(r->tone[group][CORR_GAIN][CORR_ALL]));
}

// Interpolation or extrapolation of the selected channels the editor shows.
void SetTypes(bool interpolation) {
    ChannelEditorRecord* e = Editor();
    if (!e) return;
    ModuleBackup(&ColourInfo, 1);
    const int kind = interpolation ? ColourInfo.InterpType : ColourInfo.ExtrapType;
    (interpolation ? ModuleInterpType : ModuleExtrapType) = kind;
    if (interpolation)
        ChSetInterpTypeSelected(CeGetTopLevelChannel(e), kind);
    else
        ChSetExtrapTypeSelected(CeGetTopLevelChannel(e), kind);
    Changed();
}

} // namespace

void ColourEditorInit() {
    if (Editor() || !ColourRecord) return;
    ColourInfo.Editor = CeAllocate();
    ChannelEditorRecord* e = Editor();
    if (!e) return; // the page works without one: its own undo covers the record then
    // The channel list beside the curves: names to pick, values to drag or type.
    CeInitHierarchyDisplay(e, 200, 15);
    CeSetPrefFlag(e, CE_PREF_HIERARCHY, 1);
    CeSetPrefFlag(e, CE_PREF_PAN_ON_MISS, 1);
    CeInitTrackDisplay(e, 20, MenuCurrentFontHeight ? MenuCurrentFontHeight : 15);
    CeSetEditMode(e, ColourInfo.EditMode);
    CeSetValueUpdateCallback(e, ValueUpdate);
    CeSetExposeCallback(e, EditorExpose, nullptr);
    ChSetPrivateCallback(CeGetChannel(e), RootEvent, nullptr);
    ColourEditorShow(ColourRecord);
}

void ColourEditorUnInit() {
    CeDispose(&ColourInfo.Editor);
    ShownRoot = nullptr;
    HavePlain = false;
}

void ColourEditorShow(CorrRecord* record) {
    ChannelEditorRecord* e = Editor();
    if (!e) return;
    // Nothing of the page's selection stays on a record that leaves the editor.
    ChSetSelected(CeGetChannel(e), 0);
    if (ShownRoot) CeRemoveChannel(e, ShownRoot);
    ShownRoot = nullptr;
    HavePlain = false;
    if (record && CeShowChannel(e, record->root)) ShownRoot = record->root;
    CeSetTopLevelChannel(e, CeGetChannel(e));
    LayoutPending = true;
}

void ColourEditorGroup(int group) {
    ChannelEditorRecord* e = Editor();
    if (!e || !ColourRecord || ShownRoot != ColourRecord->root) return;
    Channel* g = GroupChannel(ColourRecord, std::clamp(group, 0, 3));
    if (!g || CeGetTopLevelChannel(e) == g) return;
    ChSetSelected(CeGetChannel(e), 0);
    CeSetCurrentChannel(e, nullptr);
    CeSetTopLevelChannel(e, g);
    LayoutPending = true;
}

void ColourEditorRedraw() {
    if (!OnPage()) return;
    CeSetCurrentFrame(Editor(), float(ModuleFrameNumeric.value));
    ModuleUpdateChannelEditor(Editor());
}

// ---- Rows ---------------------------------------------------------------------------------------

void ColourChEdit() {
    ChannelEditorRecord* e = Editor();
    if (!e) return;
    CeSetCurrentFrame(e, float(ModuleFrameNumeric.value));
    CeHandlePointerPress(e);
    // The editor's cursor may have moved the frame, or a key the curves.
    const int f = std::clamp(int(std::lround(CeGetCurrentFrame(e))), 1,
                             std::max(1, int(ModuleFrameNumeric.maximum)));
    if (f != ModuleFrameNumeric.value) {
        ModuleSetFrame(f);
        if (GraphicsInitFlag) ViewingDraw(1);
        ColourEditorRedraw();
    } else {
        Changed();
    }
}

void ColourChEditDraw() {
    ChannelEditorRecord* e = Editor();
    if (!e || !GraphicsInitFlag) return;
    ColourInfo.EditorPage = MenuCurrent;
    if (!e->font) CeSetFontHandle(e, &MenuCurrentFont);
    CeSetViewport(e, ButtonCanvasLeft, ButtonCanvasRight, ButtonCanvasBottom, ButtonCanvasTop);
    if (LayoutPending) {
        // Frames a little before the first and after the last, values from the offsets' zero
        // to beyond the gains' hundred.
        const float n = float(std::max(1, int(ModuleFramesNumeric.value)));
        CeSetOrtho(e, 1 - 0.1734f * n, n + 0.1734f * n, -20, 220);
        LayoutPending = false;
    }
    CeSetCurrentFrame(e, float(ModuleFrameNumeric.value));
    ModuleUpdateChannelEditor(e);
}

int ColourChEditGhost(int) {
    if (GraphicsInitFlag && Editor()) CursorChange(ChannelEditModeCursor(CeGetEditMode(Editor())));
    return 0;
}

void ColourChSetMode() {
    ColourInfo.EditMode = ModuleEditMode;
    if (Editor()) CeSetEditMode(Editor(), ModuleEditMode);
    ColourChEditGhost(0);
}

void ColourChSetKey() {
    ChannelEditorRecord* e = Editor();
    if (!e) return;
    CeSetCurrentFrame(e, float(ModuleFrameNumeric.value));
    CeSelectedChannelAddKey(e);
    Changed();
}

void ColourChRemoveKey() {
    ChannelEditorRecord* e = Editor();
    if (!e) return;
    const float f = float(ModuleFrameNumeric.value);
    if (Channel* c = CeGetCurrentChannel(e)) {
        ChannelKeyRecord* k = ChGetKeyFromFrame(c, f);
        if (k && ChKeyGetDeleteLock(k)) return;
    }
    CeSetCurrentFrame(e, f);
    CeSelectedChannelRemoveKey(e);
    Changed();
}

void ColourChUndo() {
    ModuleBackup(&ColourInfo, 0);
    Changed();
}

void ColourChToggleViews() {
    ChannelEditorRecord* e = Editor();
    if (!e) return;
    if (CeGetCurrentCanvas(e) == CeGetTrackCanvas(e))
        CeSetSplineCanvas(e);
    else
        CeSetTrackCanvas(e);
}

void ColourChFrameAll() {
    if (Editor()) CeFrameCanvas(Editor(), 0);
}

void ColourChFrameSelection() {
    if (Editor()) CeFrameCanvas(Editor(), 1);
}

void ColourChResetSelected() {
    ChannelEditorRecord* e = Editor();
    if (!e) return;
    CeSetCurrentFrame(e, float(ModuleFrameNumeric.value));
    CeSelectedChannelReset(e);
    Changed();
}

// Every channel the editor shows (the current group) back to its default, its keys removed.
void ColourChResetAll() {
    ChannelEditorRecord* e = Editor();
    if (!e || CeGetTopLevelChannel(e) == CeGetChannel(e)) return;
    CeSetCurrentFrame(e, float(ModuleFrameNumeric.value));
    CeChannelReset(e, CeGetTopLevelChannel(e));
    CeResetTrackCanvas(e);
    Changed();
}

void ColourChCopyChannel() {
    if (Editor()) CeCopyChannel(Editor());
}

void ColourChPasteChannel() {
    ChannelEditorRecord* e = Editor();
    if (!e) return;
    if (!CePasteChannel(e)) {
        if (MenuDevice.bell) MenuDevice.bell();
        return;
    }
    Changed();
}

void ColourChSetInterp() {
    SetTypes(true);
}

void ColourChSetExtrap() {
    SetTypes(false);
}

void ColourChAutoKeyChanged() {
    if (ModuleInfo == &ColourInfo) ModuleAutoKeyMode = ColourInfo.AutoKey;
    MenuUpdate(&ModuleAutoKeyMode, 1);
}

void ColourUpdateModeChanged() {
    if (ModuleInfo == &ColourInfo) ModuleUpdateMode = ColourInfo.UpdateMode;
}
