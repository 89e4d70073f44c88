// The warp and morph page's channel editor on screen: the editor item, its callbacks, the keypad
// on a value of its list with the amount modes, and the rows of the channel page.
#include "morph/morfchedit.h"

// Before the X headers, which define names the mesh records use.
#include "morph/mesh.h"

#include "base/log.h"
#include "base/message.h"
#include "chanedit/canvas.h"
#include "chanedit/editor.h"
#include "channel/channel.h"
#include "display/graphics.h"
#include "display/kqgl.h"
#include "display/xgraphics.h"
#include "edit/chvalue.h"
#include "edit/keypad.h"
#include "menu/cursor.h"
#include "menu/menu.h"
#include "morph/morfchannels.h"
#include "morph/morfpage.h"
#include "morph/morfrecord.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <vector>

int MorfEditorInit = 1;
NumericFloatRecord MorfNumericValue = {0, 0, 0, 1};

namespace {

constexpr int kMessageNothingCopied = 687;
constexpr int kMessageNoChannel = 688;
constexpr int kMessageShapesPaste = 689;

int16_t EditorPage = -1; // the menu the editor item was last drawn on

int MorfNumericStarted = 0;
float MorfNumericAmount = 0;

ChannelEditorRecord* Editor() {
    return MorfCurrent ? MorfCurrent->Editor : nullptr;
}

bool OnPage() {
    return GraphicsInitFlag && Editor() && EditorPage >= 0 && EditorPage == MenuCurrent;
}

void Bell() {
    if (MenuDevice.bell) MenuDevice.bell();
}

void SelectedLeaves(Channel* c, std::vector<Channel*>& out) {
    if (!c) return;
    if (!ChIsGroup(c)) {
        if (ChGetSelected(c)) out.push_back(c);
        return;
    }
    for (Channel* k = ChGetChild(c); k; k = ChGetBrother(k))
        SelectedLeaves(k, out);
}

// After the editor changed channels: the meshes posed again at the frame, the menu values from
// the record, the editor drawn and the viewer.
void Changed() {
    MorfSetFrame(float(morfFrame.value));
    MorfUpdateMenu();
    MorfRedrawEditor();
    if (OnPage()) swapbuffers();
    MorfRedrawViewer();
}

void EditorExpose(ChannelEditorRecord*, int swap, int) {
    if (!OnPage()) return;
    MorfRedrawEditor();
    if (swap) swapbuffers();
}

void DragChanged(Channel* c) {
    if (MorfCurrent && MorfCurrent->AutoKeyMode) CeChannelSetKey(Editor(), c);
    MorfSetFrame(float(morfFrame.value));
    MorfRedrawViewer();
}

// A value pressed in the editor's list: held and moved it is dragged by the pen's pressure,
// tapped it opens the keypad (on an amount in the offset and scale modes).
void ValueUpdate(ChannelEditorRecord* e) {
    Channel* c = CeGetCurrentChannel(e);
    if (!c) return;
    const float step = MorfChannelStep(c, 512);
    if (ChannelValueDrag(e, step, {MorfBackup, DragChanged})) {
        MorfUpdateMenu();
        return;
    }
    if (NumericAddress) NumericEnd();
    if (morfChMode == 1 || morfChMode == 7 || morfChMode == 8) {
        MorfNumericValue = {0, -FLT_MAX, FLT_MAX, step};
    } else {
        float lo = -FLT_MAX, hi = FLT_MAX;
        if (!ChGetValueClipping(c, &lo, &hi)) lo = -FLT_MAX, hi = FLT_MAX;
        MorfNumericValue = {ChGetCurrentValue(c), lo, hi, step};
    }
    NumericInit(&MorfNumericValue, NUMERIC_FLOAT, PickItem ? &PickItem->lit : nullptr,
                MorfNumericCheck, nullptr, 0);
}

} // namespace

void MorfEditorAttach(ChannelEditorRecord* e) {
    if (!e) return;
    CeSetExposeCallback(e, EditorExpose, nullptr);
    CeSetValueUpdateCallback(e, ValueUpdate);
    CeSetPrefFlag(e, CE_PREF_HIERARCHY, 1);
}

void MorfNumericCheck(int phase) {
    ChannelEditorRecord* e = Editor();
    Channel* c = e ? CeGetCurrentChannel(e) : nullptr;
    if (phase == NUMERIC_OPENED) {
        MorfNumericStarted = 0;
        return;
    }
    if (!c || phase == NUMERIC_UPDATED || phase > NUMERIC_MINUS) {
        MenuDisplay();
        return;
    }
    if (!MorfNumericStarted) {
        MorfBackup();
        MorfNumericStarted = 1;
    }
    MorfNumericAmount = MorfNumericValue.value;
    const float frame = float(morfFrame.value);
    CeSetCurrentFrame(e, frame);
    if (morfChMode == 1 || morfChMode == 7 || morfChMode == 8) {
        // An amount acts once, when typed, and an amount of 0 changes nothing.
        if (phase == NUMERIC_STORED && MorfNumericAmount != 0) {
            MorfApplyAmount(morfChMode, c, MorfNumericAmount);
            ChCallPrivateCallback(c, CH_REASON_MOVED, -1, frame);
            ChCallUpdateCallback(c, frame);
            MorfUpdateMenu();
            Log("MORF : amount %g applied in mode %d to %s\n", double(MorfNumericAmount),
                morfChMode, ChGetName(c));
        }
    } else {
        ChSetValue(c, MorfNumericValue.value);
        if (phase != NUMERIC_DRAG_STEP) {
            if (MorfCurrent && MorfCurrent->AutoKeyMode) CeChannelSetKey(e, c);
            MorfUpdateMenu();
        }
        MorfSetFrame(frame);
        MorfRedrawViewer();
    }
    if (phase != NUMERIC_DRAG_END && phase != NUMERIC_STORED) {
        MorfRedrawEditor();
        return;
    }
    MenuDisplay();
}

void MorfRedrawEditor() {
    ChannelEditorRecord* e = Editor();
    if (!OnPage()) return;
    if (!e->font) CeSetFontHandle(e, &MenuCurrentFont);
    kqSetCurrentFont(*e->font);
    CeSetCurrentFrame(e, float(morfFrame.value));
    CeDraw(e);
    GraphicsScreen();
}

void MorfChEditDraw() {
    ChannelEditorRecord* e = Editor();
    if (!e || !GraphicsInitFlag) return;
    EditorPage = MenuCurrent;
    if (MorfEditorInit) {
        CeSetOrtho(e, -10, 60, -1100, 1100);
        CeInitTrackDisplay(e, 20, MenuCurrentFontHeight ? MenuCurrentFontHeight : 15);
        CeInitHierarchyDisplay(e, 200, 15);
        if (ChCanvasRecord* t = CeGetTrackCanvas(e)) {
            CcSetXGridStep(t, 1);
            CcSetYGridStep(t, 0);
        }
        MorfEditorInit = 0;
    }
    CeSetViewport(e, ButtonCanvasLeft, ButtonCanvasRight, ButtonCanvasBottom, ButtonCanvasTop);
    MorfRedrawEditor();
    // Where the list's rows stand (the first row's foot, each next a row lower): for those who
    // find a channel's row by its place.
    Log("MORF : channel editor drawn at %d %d %d %d, list from %d down by %d, indent %d\n",
        ButtonCanvasLeft, ButtonCanvasBottom, ButtonCanvasRight, ButtonCanvasTop,
        int(ButtonCanvasTop) - e->trackTop - 8, e->rowHeight, e->indent);
}

void MorfChEditPress() {
    ChannelEditorRecord* e = Editor();
    if (!e) return;
    CeSetCurrentFrame(e, float(morfFrame.value));
    CeHandlePointerPress(e);
    // The editor's cursor may have moved the frame.
    const int f =
        std::clamp(int(std::lround(CeGetCurrentFrame(e))), 1, std::max(1, int(morfFrames.value)));
    if (f != morfFrame.value) MorfGoToFrame(f);
    Channel* c = CeGetCurrentChannel(e);
    std::vector<Channel*> picked;
    SelectedLeaves(CeGetTopLevelChannel(e), picked);
    Log("MORF : channel editor pressed, current %s, %d selected\n", c ? ChGetName(c) : "none",
        int(picked.size()));
    Changed();
}

int MorfChEditGhost(int) {
    if (GraphicsInitFlag && Editor())
        CursorChange(MorfModeCursor(MorfEditorModeOf(MorfCurrent->MeshMode)));
    return 0;
}

void MorfChToggleViews() {
    ChannelEditorRecord* e = Editor();
    if (!e) return;
    if (CeGetCurrentCanvas(e) == CeGetSplineCanvas(e))
        CeSetTrackCanvas(e);
    else
        CeSetSplineCanvas(e);
    MorfRedrawEditor();
}

void MorfChFrameAll() {
    if (Editor()) CeFrameCanvas(Editor(), 0);
}

void MorfChFrameSelection() {
    if (Editor()) CeFrameCanvas(Editor(), 1);
}

namespace {

// With the curves off the sliders rule the dissolve and the interpolation again.
void SlidersRule(MorfRecord* r) {
    if (r->UseDissolveCurves) return;
    ChSetValue(r->Dissolve, float(morfDissolve.value));
    ChSetValue(r->Interpolate, float(morfSrcInterp.value));
}

void ResetLeaves(const std::vector<Channel*>& leaves, float frame) {
    for (Channel* c : leaves) {
        ChReset(c);
        ChCallPrivateCallback(c, CH_REASON_RESET, -1, frame);
        ChCallUpdateCallback(c, frame);
    }
}

} // namespace

void MorfChResetSelected() {
    MorfRecord* r = MorfCurrent;
    if (!r || !r->Editor) return;
    // One snapshot holds the channels and the meshes together: the editor's own reset would
    // take a second one of the channels alone, and an undo would then part them.
    MorfBackup();
    Channel* top = CeGetTopLevelChannel(r->Editor);
    std::vector<Channel*> leaves;
    SelectedLeaves(top, leaves);
    MorfClearShapeKeys(r, top, 1);
    ResetLeaves(leaves, float(morfFrame.value));
    MorfResetChannelDefaults(r, 0);
    SlidersRule(r);
    Log("MORF : %d channels reset\n", int(leaves.size()));
    Changed();
}

void MorfChResetAll() {
    MorfRecord* r = MorfCurrent;
    if (!r || !r->Editor) return;
    MorfBackup();
    Channel* top = CeGetTopLevelChannel(r->Editor);
    MorfClearShapeKeys(r, top, 0);
    ChReset(top);
    ChCallUpdateCallback(top, float(morfFrame.value));
    CeResetTrackCanvas(r->Editor);
    MorfResetChannelDefaults(r, 1);
    SlidersRule(r);
    Log("MORF : every channel reset\n");
    Changed();
}

void MorfChCopyChannel() {
    MorfRecord* r = MorfCurrent;
    if (!r || !r->Editor) return;
    Channel* c = CeGetCurrentChannel(r->Editor);
    if (!c) {
        MessageDisplay(kMessageNoChannel);
        Bell();
        return;
    }
    MorfBackup(); // the editor backs its channels up as it copies: the meshes go with them
    CeCopyChannel(r->Editor);
    Log("MORF : channel %s copied\n", ChGetName(c));
}

int MorfPasteRefusal(const MorfRecord* r, const Channel* target) {
    if (!target) return kMessageNoChannel;
    // Shape keys stand for the mesh's stored shapes by their numbers: keys pasted there would
    // name shapes the mesh does not hold.
    for (const MorfGroup& g : r->Groups)
        for (const Channel* c = g.shapes; c; c = ChGetFather(c))
            if (c == target) return kMessageShapesPaste;
    return 0;
}

void MorfChPasteChannel() {
    MorfRecord* r = MorfCurrent;
    if (!r || !r->Editor) return;
    Channel* c = CeGetCurrentChannel(r->Editor);
    if (const int refusal = MorfPasteRefusal(r, c)) {
        MessageDisplay(refusal);
        Bell();
        return;
    }
    MorfBackup();
    if (!CePasteChannel(r->Editor)) {
        MessageDisplay(kMessageNothingCopied);
        Bell();
        return;
    }
    Log("MORF : pasted onto %s\n", ChGetName(c));
    Changed();
}

namespace {

void SetTypes(bool interpolation) {
    MorfRecord* r = MorfCurrent;
    if (!r || !r->Editor) return;
    MorfBackup();
    Channel* top = CeGetTopLevelChannel(r->Editor);
    if (interpolation) {
        r->InterpType = std::clamp(morfInterpType, 0, 2);
        ChSetInterpTypeSelected(top, r->InterpType);
    } else {
        r->ExtrapType = std::clamp(morfExtrapType, 0, 2);
        ChSetExtrapTypeSelected(top, r->ExtrapType);
    }
    Log("MORF : %s %d on the selected channels\n",
        interpolation ? "interpolation" : "extrapolation",
        interpolation ? r->InterpType : r->ExtrapType);
    Changed();
}

} // namespace

void MorfChInterpType() {
    SetTypes(true);
}

void MorfChExtrapType() {
    SetTypes(false);
}
