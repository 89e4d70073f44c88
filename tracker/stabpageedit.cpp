// The stabilizer page's display choices and show flags, frame moves and key searches, key removal
// by the editor's selection, resets after a confirming press, the motion put on the channel
// clipboard, the match statistics, the curve filters, the colour of the uncovered border and the
// channel-editor items of the page.
#include "base/error.h"
#include "base/message.h"
#include "chanedit/editor.h"
#include "channel/channel.h"
#include "display/graphics.h"
#include "display/xgraphics.h"
#include "edit/chvalue.h"
#include "edit/effect.h"
#include "edit/playpage.h"
#include "frame/colordepth.h"
#include "menu/cursor.h"
#include "menu/menu.h"
#include "menu/viewing.h"
#include "tracker/stabanalysis.h"
#include "tracker/stabpage.h"
#include "tracker/stabpagestate.h"
#include "tracker/stabrender.h"

#include <GL/gl.h>

#include <algorithm>
#include <cfloat>
#include <cmath>

int32_t StabilizerDisplay = 1;
int32_t StabilizerResetWhat = 0;
int32_t StabilizerResultModeValue = 0;
NumericFloatRecord StabilizerCrossValues[6] = {
    {0, -FLT_MAX, FLT_MAX, 0.01f}, {0, -FLT_MAX, FLT_MAX, 0.01f}, {0, -FLT_MAX, FLT_MAX, 0.01f},
    {0, -FLT_MAX, FLT_MAX, 0.01f}, {0, -FLT_MAX, FLT_MAX, 0.01f}, {0, -FLT_MAX, FLT_MAX, 0.01f}};

namespace {

NumericFloatRecord AutoValues[6] = {{0, -FLT_MAX, FLT_MAX, 0.01f}, {0, -FLT_MAX, FLT_MAX, 0.01f},
                                    {0, -FLT_MAX, FLT_MAX, 0.01f}, {0, -FLT_MAX, FLT_MAX, 0.01f},
                                    {0, -FLT_MAX, FLT_MAX, 0.01f}, {0, -FLT_MAX, FLT_MAX, 0.01f}};
NumericRecord OverNumeric = {1, 1, 100, 1};
int32_t InterpType = 2, ExtrapType = 0;

StabRecord* Engine() {
    return StabilizerCurrent;
}

void GoTo(int frame) {
    if (StabRecord* e = Engine()) StabilizerGotoFrame(e, frame);
}

} // namespace

void StabilizerApplyDisplay() {
    static const int kShows[4] = {1, 2, 4, MODULE_SHOW_RESULT};
    StabilizerDisplay = std::clamp(StabilizerDisplay, 0, 3);
    StabilizerInfo.Show = kShows[StabilizerDisplay];
}

void StabilizerSyncPage(StabRecord* e) {
    if (!e) return;
    for (int t = 0; t < 4; ++t)
        StabilizerShow[STABS_TRACKER1 + t] = t < e->trackerCount;
    const bool composite = e->state == STAB_COMPOSITE;
    StabilizerShow[STABS_BACK] = composite;
    StabilizerShow[STABS_RESULT] = e->workBuffer != nullptr;
    StabilizerShow[STABS_PROCESS] = e->writeResult != nullptr;
    StabilizerDisplay = composite ? 1 : 0;
    StabilizerApplyDisplay();
    StabilizerForgetZoom(); // the next drawing sets the rows' increment again
    // A kept tracker menu the engine lacks falls to its last tracker.
    if (e->setMenu < 5 && e->setMenu > e->trackerCount) e->setMenu = e->trackerCount;
    StabilizerSetMenu = e->setMenu;
    if (StabilizerSetMenu >= 1 && StabilizerSetMenu <= e->trackerCount)
        e->currentTracker = StabilizerSetMenu - 1;
    e->currentTracker = std::clamp(e->currentTracker, 0, std::max(0, e->trackerCount - 1));
    OverNumeric.value = std::clamp(e->over, 1, 100);
    StabilizerOver = OverNumeric.value;
    StabilizerShowPath = e->showPath;
}

// Frame moves.
void StabilizerFirst() {
    GoTo(1);
}

void StabilizerLast() {
    if (StabRecord* e = Engine()) GoTo(e->lastFrame);
}

void StabilizerStepBackward() {
    StabRecord* e = Engine();
    if (e && e->currentFrame > 1) GoTo(e->currentFrame - 1);
}

void StabilizerStepForward() {
    StabRecord* e = Engine();
    if (e && e->currentFrame < e->lastFrame) GoTo(e->currentFrame + 1);
}

namespace {
// The channel whose keys the key moves follow: the editor's current leaf, else the current
// tracker's shift x.
Channel* KeyChannel(StabRecord* e) {
    Channel* c = e->editor ? CeGetCurrentChannel(e->editor) : nullptr;
    if (c && !ChIsGroup(c) && c != e->root) return c;
    StabTrackerRecord* r = stabTracker(e, e->currentTracker);
    return r ? r->shiftX : nullptr;
}

void KeyMove(bool next) {
    StabRecord* e = Engine();
    if (!e) return;
    Channel* c = KeyChannel(e);
    float frame = 0;
    const float now = static_cast<float>(e->currentFrame);
    if (c && (next ? ChNextKey(c, now, &frame) : ChPreviousKey(c, now, &frame)))
        GoTo(static_cast<int>(std::lround(frame)));
}

// Plays one frame at a time while the pen stays up, after waiting for it to lift.
void RunFrames(int step) {
    StabRecord* e = Engine();
    if (!e) return;
    while (StabilizerPenPressed()) {
    }
    while (!StabilizerPenPressed()) {
        const int f = e->currentFrame + step;
        if (f < 1 || f > e->lastFrame) break;
        GoTo(f);
    }
}
} // namespace

void StabilizerPreviousKey() {
    KeyMove(false);
}

void StabilizerNextKey() {
    KeyMove(true);
}

namespace {
// Back from the player, which used the frame buffers: the engine's frames read again at the
// current frame and the result shown anew.
void PlayDone() {
    StabRecord* e = Engine();
    if (!e) return;
    stabFlush(e, 63);
    // The module frame's record of what it read and rendered is stale too.
    for (int& r : StabilizerInfo.LastRead)
        r = -1;
    StabilizerInfo.Rendered = -1;
    // Read and rendered only, nothing drawn: the player's page and viewer are still the current
    // ones here, and drawing them fills the player's read-ahead rings again, which lie over the
    // frame buffers from FrameA on (the lower half of the frames just read came back as the
    // player's pictures). The player draws the page's viewer again once it has made it current.
    if (GraphicsInitFlag) CursorChange(0);
    const int f = e->currentFrame;
    stabReadFrames(e, f);
    if (e->root) ChUpdateMotion(e->root, static_cast<float>(f));
    StabilizerGetValues(e, f, false);
    StabilizerPreviewResult(e, e->currentTracker, f, e->oversampling);
    if (GraphicsInitFlag) CursorChange(1);
}
} // namespace

void StabilizerPlay() {
    if (!Engine()) return;
    PlayDestination(PlayDone, 0);
    // The boxes are not the player's: the overlay cleared over the whole screen (the mask of
    // a viewer would stay on the player's and clip the page's drawing after it).
    if (GraphicsInitFlag) {
        drawmode(OVERDRAW);
        GraphicsScreen();
        GraphicsScreenMask();
        XG_OverlayClearIndex(0);
        glClear(GL_COLOR_BUFFER_BIT);
        drawmode(NORMALDRAW);
    }
}

void StabilizerBackward() {
    RunFrames(-1);
}

void StabilizerForward() {
    RunFrames(1);
}

// Key removal.
void StabilizerRemKey() {
    StabRecord* e = Engine();
    StabTrackerRecord* r = e ? stabTracker(e, e->currentTracker) : nullptr;
    if (!r) return;
    CeBackupChannel(e->editor);
    stabRemShift(e, e->currentTracker, e->currentFrame);
    StabilizerRefresh();
}

void StabilizerRemoveKeys(ChannelEditorRecord* editor, int frame) {
    StabRecord* e = Engine();
    if (!e || !e->trackers || !editor) return;
    CeBackupChannel(editor);
    if (ChGetSelected(e->root)) {
        stabRemTrackers(e, frame);
        return;
    }
    for (int t = 0; t < e->trackerCount; ++t)
        if (ChGetSelected(e->trackers[t].group)) {
            stabRemTracker(e, t, frame);
            return;
        }
    using Remove = void (*)(StabRecord*, int, int);
    const std::pair<Channel * StabTrackerRecord::*, Remove> groups[] = {
        {&StabTrackerRecord::ref, stabRemRef},
        {&StabTrackerRecord::track, stabRemTrack},
        {&StabTrackerRecord::shift, stabRemShift},
        {&StabTrackerRecord::offset, stabRemOffset}};
    for (auto [group, remove] : groups)
        for (int t = 0; t < e->trackerCount; ++t)
            if (ChGetSelected(e->trackers[t].*group)) {
                remove(e, t, frame);
                return;
            }
    for (int t = 0; t < e->trackerCount; ++t) {
        StabTrackerRecord* r = &e->trackers[t];
        for (Channel* c :
             {r->refX, r->refY, r->refWidth, r->refHeight, r->trackX, r->trackY, r->trackWidth,
              r->trackHeight, r->shiftX, r->shiftY, r->offsetX, r->offsetY})
            if (ChGetSelected(c)) ChRemoveKey(c, static_cast<float>(frame));
    }
}

// Resets.
void StabilizerResetConfirmed() {
    StabRecord* e = Engine();
    if (!e) return;
    CeBackupChannel(e->editor);
    void (*const resets[5])(StabRecord*, int) = {stabResetTracker, stabResetOffset, stabResetShift,
                                                 stabResetTrack, stabResetRef};
    const int what = std::clamp(StabilizerResetWhat, 0, 4);
    for (int t = 0; t < e->trackerCount; ++t)
        resets[what](e, t);
    StabilizerRefresh();
}

void StabilizerResetAllConfirmed() {
    StabRecord* e = Engine();
    if (!e) return;
    CursorBusy();
    stabReset(e);
    StabilizerRefresh();
    CursorChange(1);
}

namespace {
void Confirmed(void (*action)()) {
    MessageDisplay(STAB_MSG_RESET);
    if (MenuCheckConfirm(action)) action();
}
} // namespace

// The motion on the clipboard: x and y of the tracked point about the frame's centre, x in
// square pixels, keyed on every frame, for another page to paste.
namespace {
ChannelEditorRecord* CopyEditor = nullptr;
Channel *CopyX = nullptr, *CopyY = nullptr;
} // namespace

ChannelEditorRecord* StabilizerCopyEditor() {
    return CopyEditor;
}

void StabilizerCopy() {
    StabRecord* e = Engine();
    StabTrackerRecord* r = e ? stabTracker(e, e->currentTracker) : nullptr;
    if (!r) return;
    if (!CopyEditor) {
        CopyEditor = CeAllocate();
        if (!CopyEditor) return;
        CopyX = ChAllocate("x");
        CopyY = ChAllocate("y");
        CeAddChannel(CopyEditor, CopyX);
        CeAddChannel(CopyEditor, CopyY);
        ChSetInterpType(CopyEditor->root, CH_INTERP_LINEAR);
        ChSetInterpType(CopyX, CH_INTERP_LINEAR);
        ChSetInterpType(CopyY, CH_INTERP_LINEAR);
    }
    CeSetCurrentChannel(CopyEditor, CopyEditor->root);
    ChClear(CopyX);
    ChClear(CopyY);
    const int f = e->currentFrame;
    const float rx = stabRefX(e, e->currentTracker, f), ry = stabRefY(e, e->currentTracker, f);
    const float aspect = GraphicsPixelAspectRatio > 0 ? GraphicsPixelAspectRatio : 1.0f;
    for (int i = 1; i <= e->lastFrame; ++i) {
        const float x =
            (rx - stabShiftX(e, e->currentTracker, i) + (1.0f - e->frameWidth) / 2) * aspect;
        const float y = ry - stabShiftY(e, e->currentTracker, i) + (1.0f - e->frameHeight) / 2;
        ChSetValue(CopyX, x);
        ChSetValue(CopyY, y);
        ChKey(CopyX, static_cast<float>(i), 1);
        ChKey(CopyY, static_cast<float>(i), 1);
    }
    CeCopyChannel(CopyEditor);
}

// Match statistics of the current tracker: raw scores, their ratio to the pattern's own, or the
// relative difference.
void StabilizerResultMode() {
    StabRecord* e = Engine();
    StabTrackerRecord* r = e ? stabTracker(e, e->currentTracker) : nullptr;
    if (!r) return;
    for (int i = 0; i < 6; ++i) {
        const float a = r->autoScore[i], c = r->crossScore[i];
        float v = c;
        if (StabilizerResultModeValue == 1)
            v = a != 0 ? c / a : 0;
        else if (StabilizerResultModeValue != 0)
            v = a != 0 ? (a - c) / a : 0;
        StabilizerCrossValues[i].value = v;
        AutoValues[i].value = a;
        if (GraphicsInitFlag) MenuUpdate(&StabilizerCrossValues[i], 1);
    }
}

namespace {

// An edit of the channels selected in the editor, undoable, then the page again.
void EditSelected(void (*edit)(StabRecord* e)) {
    StabRecord* e = Engine();
    if (!e || !e->editor) return;
    CeBackupChannel(e->editor);
    edit(e);
    StabilizerRefresh();
}

void Average() {
    EditSelected([](StabRecord* e) { stabAverageSelected(e->editor, e->over); });
}

void Jitter() {
    EditSelected([](StabRecord* e) { stabJitterSelected(e->editor, e->over); });
}

void OverChanged(int) {
    StabilizerOver = OverNumeric.value;
    if (StabRecord* e = Engine()) e->over = OverNumeric.value;
}

void DisplayChanged() {
    StabRecord* e = Engine();
    if (!e) return;
    CursorBusy();
    StabilizerApplyDisplay();
    StabilizerPreviewResult(e, e->currentTracker, e->currentFrame, e->oversampling);
    if (GraphicsInitFlag) ViewingDraw(1);
    CursorChange(1);
}

void ShowPathChanged() {
    if (StabRecord* e = Engine()) {
        e->showPath = StabilizerShowPath;
        StabilizerDrawOverlay(e, 0);
    }
}

void ColourPicked(int phase, int) {
    StabRecord* e = Engine();
    if (!e || phase != 1) return;
    const uint16_t lmt = static_cast<uint16_t>(_ClrBitPerChnl == 8 ? 255 : 4095);
    for (int c = 0; c < 3; ++c)
        e->colour[c] = std::min(StabilizerColour[c], lmt);
    e->renderCache.frame = -1;
    StabilizerRefresh();
}

void ResetSelected() {
    EditSelected([](StabRecord* e) { stabResetSelected(e->editor); });
}

void RemoveKey() {
    StabRecord* e = Engine();
    if (!e) return;
    StabilizerRemoveKeys(e->editor, e->currentFrame);
    StabilizerRefresh();
}

void InterpChanged() {
    EditSelected([](StabRecord* e) { ChSetInterpTypeSelected(e->root, InterpType); });
}

void ExtrapChanged() {
    EditSelected([](StabRecord* e) { ChSetExtrapTypeSelected(e->root, ExtrapType); });
}

// The embedded channel editor: shown only on the page whose item drew it last.
bool EditorShown() {
    return GraphicsInitFlag && StabilizerInfo.EditorPage >= 0 &&
           StabilizerInfo.EditorPage == MenuCurrent;
}

void EditorRedraw() {
    StabRecord* e = Engine();
    if (e && e->editor && EditorShown()) ModuleUpdateChannelEditor(e->editor);
}

void EditorExpose(ChannelEditorRecord*, int swap, int) {
    if (!EditorShown()) return;
    EditorRedraw();
    if (swap) swapbuffers();
}

// A value picked in the editor's list: dragged with the pen's pressure or typed on the keypad;
// then the picture follows.
void EditorValue(ChannelEditorRecord* editor) {
    StabRecord* e = Engine();
    // A dragged or typed value is keyed by the page's own auto key, not by the effect frame's.
    if (e) StabilizerInfo.AutoKey = e->autoKey;
    ModuleValueUpdateCallback(editor);
    if (!e) return;
    StabilizerGetValues(e, e->currentFrame);
    StabilizerPreviewResult(e, e->currentTracker, e->currentFrame, e->oversampling);
}

} // namespace

void StabilizerInstallEditor(StabRecord* e) {
    if (!e || !e->editor) return;
    CeSetExposeCallback(e->editor, EditorExpose, e);
    CeSetValueUpdateCallback(e->editor, EditorValue);
}

namespace {

void ChEditDraw() {
    StabRecord* e = Engine();
    if (!e || !e->editor || !GraphicsInitFlag) return;
    ChannelEditorRecord* ed = e->editor;
    StabilizerInfo.EditorPage = MenuCurrent;
    if (CeGetFirstTimeFlag(ed, 1)) {
        // Frames a little beyond the range, values over the larger side of the frame.
        const float m = static_cast<float>(std::max(e->frameWidth, e->frameHeight));
        CeSetOrtho(ed, -10, static_cast<float>(e->lastFrame + 10), -m / 2, m / 2);
        CeInitTrackDisplay(ed, 20, MenuCurrentFontHeight ? MenuCurrentFontHeight : 15);
        CeInitHierarchyDisplay(ed, 200, 15);
        CeSetEditMode(ed, ModuleEditMode);
    }
    if (!ed->font) CeSetFontHandle(ed, &MenuCurrentFont);
    StabilizerInstallEditor(e);
    CeSetViewport(ed, ButtonCanvasLeft, ButtonCanvasRight, ButtonCanvasBottom, ButtonCanvasTop);
    CeSetCurrentFrame(ed, static_cast<float>(e->currentFrame));
    ModuleUpdateChannelEditor(ed);
}

void ChEdit() {
    StabRecord* e = Engine();
    if (!e || !e->editor) return;
    CeSetCurrentFrame(e->editor, static_cast<float>(e->currentFrame));
    CeHandlePointerPress(e->editor);
    // The editor's cursor may have moved the frame, or a key the curves.
    const int f = std::clamp(static_cast<int>(std::lround(CeGetCurrentFrame(e->editor))), 1,
                             std::max(1, e->lastFrame));
    if (f != e->currentFrame)
        StabilizerGotoFrame(e, f);
    else
        StabilizerRefresh();
    EditorRedraw();
}

int ChEditGhost(int) {
    StabRecord* e = Engine();
    if (GraphicsInitFlag && e && e->editor)
        CursorChange(ChannelEditModeCursor(CeGetEditMode(e->editor)));
    return 0;
}

// The channel editor's sub-menu.
void ShowEditor() {
    StabilizerSetMenu = 5;
    StabilizerSetMenuAction();
}

// Back to the rows of the tracker the engine last showed.
void Controls() {
    StabRecord* e = Engine();
    if (!e) return;
    StabilizerSetMenu = e->setMenu >= 1 && e->setMenu <= 4 ? e->setMenu : 1;
    StabilizerSetMenuAction();
}

#define PHASED(f) reinterpret_cast<void (*)()>(static_cast<void (*)(int)>(f))

const char* const kCrossNames[6] = {"StabilizerCrossLuminanceRed",  "StabilizerCrossLuminanceGreen",
                                    "StabilizerCrossLuminanceBlue", "StabilizerCrossEdgeRed",
                                    "StabilizerCrossEdgeGreen",     "StabilizerCrossEdgeBlue"};
const char* const kAutoNames[6] = {"StabilizerAutoLuminanceRed",  "StabilizerAutoLuminanceGreen",
                                   "StabilizerAutoLuminanceBlue", "StabilizerAutoEdgeRed",
                                   "StabilizerAutoEdgeGreen",     "StabilizerAutoEdgeBlue"};
const char* const kShowNames[STABS_COUNT] = {"StabilizerShowTracker1", "StabilizerShowTracker2",
                                             "StabilizerShowTracker3", "StabilizerShowTracker4",
                                             "StabilizerShowBack",     "StabilizerShowResult",
                                             "StabilizerShowProcess"};

} // namespace

int StabilizerAddEditFunctions(MenuFunctionRecord* table, int n) {
    auto add = [&](const MenuFunctionRecord& r) { table[n++] = r; };
    add(StabilizerButton("StabilizerFirst", StabilizerFirst));
    add(StabilizerButton("StabilizerLast", StabilizerLast));
    add(StabilizerButton("StabilizerStepBackward", StabilizerStepBackward));
    add(StabilizerButton("StabilizerStepForward", StabilizerStepForward));
    add(StabilizerButton("StabilizerPreviousKey", StabilizerPreviousKey));
    add(StabilizerButton("StabilizerNextKey", StabilizerNextKey));
    add(StabilizerButton("StabilizerBackward", StabilizerBackward));
    add(StabilizerButton("StabilizerForward", StabilizerForward));
    add(StabilizerButton("StabilizerPlay", StabilizerPlay));
    add(StabilizerButton("StabilizerReset", [] { Confirmed(StabilizerResetConfirmed); }));
    add(StabilizerButton("StabilizerResetAll", [] { Confirmed(StabilizerResetAllConfirmed); }));
    add({"StabilizerResetWhat", MENU_TYPE_INT, STAB_FN_GROUP, &StabilizerResetWhat, nullptr,
         nullptr, 0, nullptr, MenuPickRect, nullptr});
    add(StabilizerButton("StabilizerCopy", StabilizerCopy));
    add(StabilizerButton("StabilizerResetSelected", ResetSelected));
    add(StabilizerButton("StabilizerRemoveKey", RemoveKey));
    add(StabilizerButton("StabilizerNegate", [] {
        EditSelected([](StabRecord* e) { stabNegateSelected(e->editor); });
    }));
    add(StabilizerButton("StabilizerReverse", [] {
        EditSelected([](StabRecord* e) { stabReverseSelected(e->editor); });
    }));
    add(StabilizerButton("StabilizerAverage", Average));
    add(StabilizerButton("StabilizerJitter", Jitter));
    add(StabilizerButton("StabilizerControls", Controls));
    add(StabilizerButton("StabilizerChannels", ShowEditor));
    add(StabilizerButton("StabilizerHideView", StabilizerClearOverlay));
    add({"StabilizerChEdit", MENU_TYPE_BUTTON, 0x29a, nullptr, ChEdit, nullptr, 0, ChEditDraw,
         MenuPickRect, ChEditGhost});
    add({"StabilizerOver", MENU_TYPE_INT, STAB_FN_VALUE, &OverNumeric, PHASED(OverChanged), nullptr,
         0, nullptr, MenuPickRect, nullptr});
    add({"StabilizerInterpType", MENU_TYPE_INT, 0x21b, &InterpType, InterpChanged, nullptr, 0,
         nullptr, MenuPickRect, nullptr});
    add({"StabilizerExtrapType", MENU_TYPE_INT, 0x21b, &ExtrapType, ExtrapChanged, nullptr, 0,
         nullptr, MenuPickRect, nullptr});
    const char* const displays[4] = {"StabilizerFront", "StabilizerBack", "StabilizerMatte",
                                     "StabilizerResult"};
    for (int i = 0; i < 4; ++i)
        add({displays[i], MENU_TYPE_INT, 0x213, &StabilizerDisplay, DisplayChanged, nullptr, i,
             nullptr, MenuPickRect, nullptr});
    // The show flags hide rows: the menu file gives each an untitled item whose sub-menu holds
    // the rows, walked (drawn and picked) only while the flag is set. Never picked themselves.
    for (int i = 0; i < STABS_COUNT; ++i)
        add({kShowNames[i], MENU_TYPE_BOOLEAN, 0x213, &StabilizerShow[i], nullptr, nullptr, 1,
             nullptr, nullptr, nullptr});
    add({"StabilizerShowDebug", MENU_TYPE_BOOLEAN, 0x213, &StabilizerShowDebug, nullptr, nullptr, 1,
         nullptr, nullptr, nullptr});
    add({"StabilizerShowPath", MENU_TYPE_BOOLEAN, STAB_FN_TOGGLE, &StabilizerShowPath,
         ShowPathChanged, nullptr, 1, nullptr, MenuPickRect, nullptr});
    add({"StabilizerResultMode", MENU_TYPE_INT, 0x213, &StabilizerResultModeValue,
         StabilizerResultMode, nullptr, 0, nullptr, MenuPickRect, nullptr});
    for (int i = 0; i < 6; ++i) {
        add({kCrossNames[i], MENU_TYPE_FLOAT, STAB_FN_VALUE, &StabilizerCrossValues[i], nullptr,
             nullptr, 0, nullptr, nullptr, nullptr});
        add({kAutoNames[i], MENU_TYPE_FLOAT, STAB_FN_VALUE, &AutoValues[i], nullptr, nullptr, 0,
             nullptr, nullptr, nullptr});
    }
    add({"StabilizerColor", MENU_TYPE_COLOR, MENU_FN_EDIT | MENU_FN_TITLE | MENU_FN_REDRAW_ITEM,
         StabilizerColour,
         reinterpret_cast<void (*)()>(static_cast<void (*)(int, int)>(ColourPicked)), nullptr, 0,
         MenuDrawColor, MenuPickRect, nullptr});
    return n;
}

#undef PHASED
