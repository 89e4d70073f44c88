// The 3D compositing page: entering with a choice of clips and leaving, loading and deleting
// layers, the viewer's pen, hover, held keys and keyboard, the time line and transport, playing
// the result, and the process loop that renders the frame range into a new clip.
#include "composite3d/actionpage.h"
#include "composite3d/action.h"
#include "composite3d/actionattrs.h"
#include "composite3d/actioncorners.h"
#include "composite3d/actionindirect.h"
#include "composite3d/layerprep.h"

#include "base/clock.h"
#include "base/error.h"
#include "base/log.h"
#include "base/message.h"
#include "chanedit/editor.h"
#include "channel/channel.h"
#include "display/graphics.h"
#include "display/pointer.h"
#include "display/xgraphics.h"
#include "edit/effect.h"
#include "edit/keypad.h"
#include "frame/colordepth.h"
#include "frames/framesinit.h"
#include "frames/memory.h"
#include "menu/cursor.h"
#include "menu/menu.h"
#include "menu/viewing.h"
#include "reels/clipnames.h"
#include "reels/clipselect.h"
#include "reels/clipsets.h"
#include "reels/reels.h"
#include "reels/roles.h"
#include "scene/coEditor.h"
#include "scene/coEditorPen.h"
#include "scene/coNode.h"
#include "scene/coPatch.h"
#include "scene/coTexture.h"

#include <algorithm>

int ActionOutputCount = 0;
int ActionPageEntered = 0;
int ActionClipsKept = 0;
ClipSetRecord ActionClipSet{};
const bool ActionClipSetKept = ClipSetKeep(&ActionClipSet, "3d");

namespace {

constexpr int MSG_ENTRY = 291, MSG_PROCESSING = 292, MSG_LEAVE_INDIRECT = 296;
// 450 to 457 are the image-file pages' texts: the page's own "no current layer" is 461.
constexpr int ERR_PAGE_NO_LAYER = 461, ERR_INDIRECT = 459, ERR_PEN = 5, ERR_NO_CLIPS = 462,
              ERR_PICK_WAITING = 480;
constexpr const char* PAGE = "3D";
// The keyboard's device codes of the keys the viewer answers.
constexpr int KEY_TAB = 9, KEY_LEFT_ARROW = 73, KEY_RIGHT_ARROW = 80, KEY_F1 = 146, KEY_F2 = 147,
              KEY_F3 = 148, KEY_F4 = 149;

// The page's GL visual is pushed once per visit: Select and Same again on the page push no
// more, and leaving a page never entered pops none.
bool VisualPushed = false;

bool PenDown() {
    return MenuDevice.penRead && MenuDevice.penRead() > 0;
}

bool PenHeld() {
    return MenuDevice.penHeld && MenuDevice.penHeld() > 0;
}

void WaitOff() {
    if (MenuDevice.waitOff) MenuDevice.waitOff();
}

void PageCursor(int c) {
    if (GraphicsInitFlag) CursorChange(c);
}

void PageViewerRedraw() {
    if (GraphicsInitFlag && ViewingGetCurrentViewer()) ViewingDraw(1);
}

int Frames(const ClipRecord* clip) {
    return clip ? std::max(clip->Frames, 0) : 0;
}

// The longest of the clips picked (a clip without frames counts 0), at least 1.
int LongestSelected() {
    return std::max(
        {1, Frames(ActionSelectedFront), Frames(ActionSelectedMatte), Frames(ActionSelectedBack)});
}

void SetFrameCount(int frames) {
    ActionFrames.value = std::max(frames, 1);
    ActionFrame.maximum = ActionFrames.value;
    ActionFrame.value = std::clamp(ActionFrame.value, 1, ActionFrames.value);
}

// The destination role as the page was left: opened again, the page processes there.
int16_t KeptDestinationReel = -1, KeptDestinationClip = -1;

// The front, back and matte just picked become the page's: layer 0 of an empty scene gets an
// image node for them, a scene with geometry takes them into layer 0.
void TakeSelection() {
    if (!ActionEditor) ActionInit();
    ActionSelectedFront = FrontClipPtr;
    ActionSelectedMatte = MatteClipPtr;
    ActionSelectedBack = BackClipPtr;
    SetFrameCount(LongestSelected());
    ActionFrame.value = std::clamp(1 + int(FrontFrame), 1, ActionFrames.value);
    ActionLayersInit(ActionLayers, 0);
    ActionLayerRecordBack(ActionSelectedBack);
    ActionLayerUpdateNodes(ActionDatabase(), -1);
    if (!ActionSceneHasGeometry()) {
        ActionLayerRecord(0, ActionSelectedFront, ActionSelectedMatte);
        ActionLayerSetCurrent(0, &ActionFrontModeValue, &ActionMatteModeValue,
                              &ActionCropModeValue);
        ActionCreateNode(ACTION_NODE_IMAGE);
    } else {
        ActionLayerSetCurrent(0, &ActionFrontModeValue, &ActionMatteModeValue,
                              &ActionCropModeValue);
        ActionLayerRecordSelected();
    }
    ActionClipsKept = 1;
}

} // namespace

// ---- Entry and leaving --------------------------------------------------------------------------

void ActionEffects() {
    if (!ClipSelect(ROLE_FRONT | ROLE_BACK | ROLE_MATTE | ROLE_DESTINATION,
                    CLIP_SELECT_CLEAR | CLIP_SELECT_SAVE))
        ErrorAbort();
    ClipSetSave(&ActionClipSet); // kept for Same, in a later run too
    TakeSelection();
    ActionPageStart();
}

void ActionSame() {
    if (!ActionLayersHoldClips()) {
        // A table without clips (the program started again since Select): the clips the last
        // Select picked, kept with the partition's clip sets, as Select would take them.
        if (!ClipSetSame(&ActionClipSet, true)) ErrorAbort();
        TakeSelection();
        ActionPageStart();
        return;
    }
    const LayerClipRecord& back = ActionLayers->Back;
    if (!back.ClipPtr && !back.ClipID[0]) {
        // Layers without a back: a setup loaded since the start (its file names the layers'
        // clips, never the back). The back is the one the last Select picked, as after a
        // restart; the layers keep the clips the setup names.
        if (!ClipSetSame(&ActionClipSet, true)) ErrorAbort();
        ActionSelectedBack = BackClipPtr;
        ActionLayerRecordBack(ActionSelectedBack);
    } else if (!ClipSelect(ROLE_DESTINATION, CLIP_SELECT_CLEAR | CLIP_SELECT_SAVE)) {
        ErrorAbort();
    }
    if (!ActionEditor) ActionInit();
    ActionLayerValidate();
    ActionLayerUpdateNodes(ActionDatabase(), -1);
    ActionClipsKept = 1;
    ActionPageStart();
}

void ActionEnter() {
    if (!ActionClipsKept) return; // Select or Same picks the clips
    if (!ActionEditor || !ActionLayersFindAgain()) {
        ActionClipsKept = 0; // the back is gone: Select or Same again
        return;
    }
    ActionLayerUpdateNodes(ActionDatabase(), -1);
    // The destination the page had when it was left, whatever another page picked since.
    if (KeptDestinationReel >= 0)
        RoleSet(ROLE_DESTINATION, KeptDestinationReel, KeptDestinationClip, 0);
    ActionPageStart();
}

void ActionPageStart() {
    ActionPageEntered = 1;
    ActionRenderReset();
    MessageDisplay(MSG_ENTRY);
    ActionGotoFrame();
    if (!GraphicsInitFlag) return;
    if (!VisualPushed) {
        GraphicsPushVisual(3);
        VisualPushed = true;
    }
    if (ViewingRecord* v = ActionGetViewer()) {
        ViewingSetViewer(v, ActionViewerBuffer, int(FrameBufferSize));
        ViewingSetDisplayFunction(ActionViewerDisplay);
        ViewingSetPCFunction(ActionViewerPress);
        ViewingSetGhostFunction(ActionViewerHover);
    }
    GraphicsBlankFrameInit();
    GraphicsMultiSampleOn();
    CursorChange(1);
}

void ActionEnd() {
    // The second alternative of End asks before it returns to an indirect caller.
    if (ActionCalledIndirect && PickItem && PickItem->state == 1) {
        MessageDisplay(MSG_LEAVE_INDIRECT);
        if (!MenuCheckConfirm(nullptr)) return;
    }
    ActionPageEntered = 0;
    if (!ActionCalledIndirect) {
        KeptDestinationReel = DestinationReel;
        KeptDestinationClip = DestinationClip;
    }
    if (GraphicsInitFlag) {
        IdleFunction = nullptr;
        ViewingKeyboardSet(nullptr, nullptr);
        GraphicsBlankFrameUnInit();
        GraphicsMultiSampleOff();
    }
    CoPatchSetTransparency(0, ClrGetBitPerChnl(), nullptr);
    CoTextureTouchDefinition();
    if (GraphicsInitFlag && VisualPushed) GraphicsPopVisual();
    VisualPushed = false;
    if (ActionCalledIndirect) {
        ActionIndirectReturn();
        ActionCalledIndirect = 0;
        PushMenu(-1);
    }
    if (MenuStackPointer > 0) PushMenu(-1);
}

// ---- Layers -------------------------------------------------------------------------------------

void ActionLoadLayerCheck() {
    if (!ActionLayers || ActionLayers->Current < 0 || ActionLayers->Current >= ActionLayers->Count)
        Error(ERR_PAGE_NO_LAYER);
}

void ActionLoadLayerSelect() {
    if (!ClipSelect(ROLE_FRONT | ROLE_MATTE, CLIP_SELECT_CLEAR)) {
        MenuReDraw = 1;
        return;
    }
    ActionSelectedFront = FrontClipPtr;
    ActionSelectedMatte = MatteClipPtr;
    MessageDisplay(MSG_ENTRY);
    ActionLayerRecordSelected();
    Log("3D : layer %d: front %s, matte %s\n", ActionLayerGetCurrent() + 1,
        FrontClipPtr ? FrontClipPtr->name : "none", MatteClipPtr ? MatteClipPtr->name : "none");
    SetFrameCount(std::max(ActionFrames.value, LongestSelected()));
    ActionLayerUpdateNodes(ActionDatabase(), ActionLayerGetCurrent());
    PageCursor(1);
    MenuReDraw = 1;
}

void ActionLoadBackCheck() {
    if (ActionSettings.Indirect) Error(ERR_INDIRECT);
}

void ActionLoadBackSelect() {
    if (ActionSettings.Indirect) return;
    if (!ClipSelect(ROLE_BACK, CLIP_SELECT_CLEAR)) {
        MenuReDraw = 1;
        return;
    }
    ActionSelectedBack = BackClipPtr;
    MessageDisplay(MSG_ENTRY);
    ActionBackRecordSelected();
    PageCursor(1);
    MenuReDraw = 1;
}

void ActionDeleteLayer() {
    if (ActionLayerRemoveCurrent()) {
        ActionLayerUpdateNodes(ActionDatabase(), ActionLayerGetCurrent());
        ActionResultInvalidate();
        MenuReDraw = 1;
    }
}

// ---- The viewer
// -----------------------------------------------------------------------------------

void ActionViewerPress() {
    if (ActionSurfaceOffsetsActive()) {
        ActionResultInvalidate();
        ActionSurfaceOffsetsPress();
        WaitOff();
        return;
    }
    switch (ActionShowMode) {
    case ACTION_SHOW_FRONT:
    case ACTION_SHOW_MATTE:
        ActionResultInvalidate();
        ActionCropPress();
        break;
    case ACTION_SHOW_RESULT:
        ActionResultInvalidate();
        if (ActionEditor) CoEditorHandlePointerPress(ActionEditor);
        // Where the press left the node it moved, for the log.
        if (CoNode* n = ActionDatabase() ? CoSelectionGetCurrentNode(ActionDatabase()) : nullptr) {
            float x = 0, y = 0, z = 0;
            if (CoNodeGetPosition(n, &x, &y, &z))
                Log("3D : %s at %.1f %.1f %.1f, frame %d\n", CoNodeGetName(n), x, y, z,
                    ActionFrame.value);
        }
        ActionRefreshLayerValues();
        MenuReDraw = 1;
        break;
    default:
        break;
    }
    WaitOff();
}

void ActionCropPress() {
    const int i = ActionLayerGetCurrent();
    if (!ActionLayerGetFromIndex(i) || !GraphicsInitFlag) return;
    const int corner = ActionLayerCropPick();
    if (corner < 0 || corner > 3) {
        PageViewerRedraw();
        return;
    }
    ActionBackupChannels();
    int lastX = -1, lastY = -1;
    while (PenHeld()) {
        if (PointerX == lastX && PointerY == lastY) continue;
        lastX = PointerX, lastY = PointerY;
        float x = 0, y = 0;
        ViewingWindowToImageFloat(float(PointerX), float(PointerY), &x, &y);
        const float f = float(ActionFrame.value);
        const int key = ActionAutoKeyMode;
        // Corners 0 lower-left, 1 lower-right, 2 upper-left, 3 upper-right.
        if (corner == 0 || corner == 2)
            ActionLayerSetAttribute(i, 0, x, key, f);
        else
            ActionLayerSetAttribute(i, 1, float(FrameWidth) - x, key, f);
        if (corner < 2)
            ActionLayerSetAttribute(i, 2, y, key, f);
        else
            ActionLayerSetAttribute(i, 3, float(FrameHeight) - y, key, f);
        ActionLayerCombineBuffers(ActionDatabase(), i);
        PageViewerRedraw();
    }
}

void ActionViewerHover(int) {
    ActionEditorCursor(ActionChannelEditor);
}

void ActionEditorCursor(ChannelEditorRecord* editor) {
    if (!GraphicsInitFlag || !editor) return;
    switch (CeGetEditMode(editor)) {
    case 0:
        CursorChange(20);
        break;
    case 1:
        CursorChange(18);
        break;
    case 2:
        CursorChange(19);
        break;
    case 9:
        CursorChange(14);
        break;
    case 10:
        CursorChange(15);
        break;
    default:
        CursorChange(-1);
        break;
    }
}

int ActionChannelModeForKeys(uint32_t keys, int* cursor) {
    constexpr uint32_t ALT = 4;
    auto letter = [](char c) -> uint32_t {
        // The keyboard state's letter bits, in its order from bit 3.
        static const char order[] = "ABCDEHLMOPRSTUVXYZ";
        for (int k = 0; order[k]; ++k)
            if (order[k] == c) return 1u << (3 + k);
        return 0;
    };
    struct Row {
        uint32_t keys;
        int mode, cursor;
    };
    const Row rows[] = {
        {letter('A'), 5, -1},  {letter('B'), 8, -1},        {letter('C'), 15, -1},
        {letter('D'), 6, -1},  {letter('M'), 0, -1},        {letter('O'), 12, -1},
        {letter('P'), 3, -1},  {letter('P') | ALT, 13, 14}, {letter('R'), 2, -1},
        {letter('S'), 7, -1},  {letter('T'), 1, -1},        {letter('U'), 9, -1},
        {letter('Z'), 14, 15},
    };
    for (const Row& r : rows)
        if (keys == r.keys) {
            if (cursor) *cursor = r.cursor;
            return r.mode;
        }
    if (cursor) *cursor = -1;
    return -1;
}

void ActionIdle() {
    if (!MenuDevice.keyStatus) return;
    const uint32_t keys = uint32_t(MenuDevice.keyStatus());
    int cursor = -1;
    const int mode = ActionChannelModeForKeys(keys, &cursor);
    if (mode >= 0 && mode != ActionChannelMode) {
        ActionChannelMode = mode;
        ActionChannelModeAction();
        if (cursor >= 0) PageCursor(cursor);
    }
    // H held alone hides the current node (shows a hidden one) until it is let go: the idle
    // pass sees the key on every pass while held, so the toggle goes at the press and back at
    // the release, never once a pass.
    static const uint32_t H = 1u << (3 + 5);
    static bool hHeld = false;
    const bool held = keys == H;
    if (held != hHeld) {
        hHeld = held;
        ActionToggleHideNode();
        ActionRefreshNodeName();
        Log("ACTION : node %s %s while H is held\n", ActionNodeName, held ? "toggled" : "back");
        MenuReDraw = 1;
        PageViewerRedraw();
    }
}

int ActionKeyInput(int c, int, int, int) {
    if (c == 'I' || c == 'i') {
        ActionDrawIconsMode = !ActionDrawIconsMode;
        ActionResultInvalidate();
        MenuReDraw = 1;
        return 1;
    }
    if (c == '\\' || c == '`') {
        ActionToggleSchematic();
        return 1;
    }
    return 0;
}

void ActionKeyEvent(int key) {
    switch (key) {
    case KEY_TAB:
    case KEY_RIGHT_ARROW:
    case KEY_LEFT_ARROW:
        if (key == KEY_LEFT_ARROW)
            ActionPrevNode();
        else
            ActionNextNode();
        ActionRefreshNodeName();
        Log("ACTION : node %s current\n", ActionNodeName);
        break;
    case KEY_F1:
        ActionShowMode = 0;
        break;
    case KEY_F2:
        ActionShowMode = 1;
        break;
    case KEY_F3:
        ActionShowMode = 2;
        break;
    case KEY_F4:
        ActionShowMode = 3;
        break;
    default:
        return;
    }
    MenuReDraw = 1;
    PageViewerRedraw();
}

// ---- Frame and transport ------------------------------------------------------------------------

void ActionGotoFrame() {
    ActionFrame.value = std::clamp(ActionFrame.value, 1, std::max(ActionFrames.value, 1));
    ActionSetFrame(float(ActionFrame.value), ActionUpdateMode);
    ActionLoadFrame(ActionFrame.value, 0);
}

int ActionTimeLineMarker(int frame, int frames, int left, int width) {
    // A range of one frame has nowhere to move: the marker stays at the left end.
    if (frames <= 1) return left;
    return left + int(float(frame - 1) / float(frames - 1) * float(width - 3));
}

int ActionTimeLineFrame(int x, int left, int width, int frames) {
    if (x < left || width <= 0) return 1;
    if (x > left + width) return std::max(frames, 1);
    return std::clamp(int(float(frames - 1) * float(x - left) / float(width) + 1), 1,
                      std::max(frames, 1));
}

namespace {

void Goto(int frame) {
    ActionFrame.value = frame;
    ActionGotoFrame();
    MenuUpdate(&ActionFrame, 1);
    PageViewerRedraw();
}

} // namespace

void ActionFirst() {
    Goto(1);
}

void ActionLast() {
    Goto(ActionFrames.value);
}

void ActionStepBackward() {
    if (ActionFrame.value > 1) Goto(ActionFrame.value - 1);
}

void ActionStepForward() {
    if (ActionFrame.value < ActionFrames.value) Goto(ActionFrame.value + 1);
}

void ActionKeyStep(int next) {
    Channel* c = ActionChannelEditor ? CeGetCurrentChannel(ActionChannelEditor) : nullptr;
    float k = 0;
    if (!c) return;
    const int found = next ? ChNextKey(c, float(ActionFrame.value), &k)
                           : ChPreviousKey(c, float(ActionFrame.value), &k);
    if (found) Goto(int(k));
}

void ActionFrameAction(int phase) {
    if (phase == NUMERIC_OPENED) return;
    if (phase == NUMERIC_DRAG_STEP || phase == NUMERIC_UPDATED) {
        ActionSetFrame(float(ActionFrame.value), ActionUpdateMode);
        PageViewerRedraw();
        return;
    }
    ActionGotoFrame();
    PageViewerRedraw();
}

void ActionFramesAction(int phase) {
    ActionFrame.maximum = ActionFrames.value;
    if ((phase == NUMERIC_DRAG_END || phase == NUMERIC_STORED || phase == NUMERIC_PLUS ||
         phase == NUMERIC_MINUS) &&
        ActionFrame.value > ActionFrames.value) {
        ActionFrame.value = ActionFrames.value;
        ActionGotoFrame();
        MenuUpdate(&ActionFrame, 1);
    }
}

void ActionScrub(int left, int width) {
    if (ActionSettings.PlayLockMode) ActionLayerUpdateLongEffects(0);
    int last = ActionFrame.value;
    // The frame under the press first: a tap let go before the page reads the pen again still
    // goes to the frame tapped.
    do {
        const int f = ActionTimeLineFrame(PointerX, left, width, ActionFrames.value);
        if (f == last) continue;
        last = f;
        ActionFrame.value = f;
        ActionSetFrame(float(f), ActionUpdateMode);
        if (!ActionSettings.PlayLockMode) ActionBackLoadFrame(nullptr, f, 0, 1);
        MenuUpdate(&ActionFrame, 1);
        PageViewerRedraw();
    } while (PenHeld());
    ActionLayerUpdateLongEffects(1);
    ActionLoadFrame(ActionFrame.value, 0);
    PageViewerRedraw();
}

void ActionPlay(int forward) {
    WaitOff();
    if (forward && ActionFrame.value >= ActionFrames.value) ActionFrame.value = 0;
    if (GraphicsInitFlag) swapinterval(2);
    if (ActionSettings.PlayLockMode) ActionLayerUpdateLongEffects(0);
    const int end = forward ? ActionFrames.value : 1;
    bool stopped = false;
    while (ActionFrame.value != end) {
        ActionFrame.value += forward ? 1 : -1;
        if (ActionSettings.PlayLockMode)
            ActionSetFrame(float(ActionFrame.value), ActionUpdateMode);
        else
            ActionGotoFrame();
        MenuUpdate(&ActionFrame, 1);
        PageViewerRedraw();
        if (PenDown()) {
            PointerReProcess(PointerX, PointerY);
            stopped = true;
            break;
        }
    }
    if (GraphicsInitFlag) swapinterval(1);
    ActionLayerUpdateLongEffects(1);
    if (stopped) ActionLoadFrame(ActionFrame.value, 0);
}

void ActionPlayResultSave() {
    ClipPlayResultCB(nullptr, 0);
    ActionLayersInvalidate(ActionLayers);
    ActionResultInvalidate();
    CoTextureTouchDefinition();
    ActionGotoFrame();
    PageViewerRedraw();
}

// ---- Processing ---------------------------------------------------------------------------------

void ActionOutputFrame(void* buffer, int reset, int end, int frame) {
    if (reset) {
        ActionOutputCount = 0;
        return;
    }
    if (end) {
        if (ActionOutputCount > 0) ModuleDestinationEnd();
        return;
    }
    if (!buffer) return;
    if (ActionOutputCount == 0) ModuleDestinationBegin(nullptr, ActionSelectedFront, "_3d");
    // The frame first, then its entry: a full framestore leaves no entry without a frame.
    ModuleDestinationAppend(buffer, frame);
    ++ActionOutputCount;
}

void* ActionProcessRange(int quick, int indirect) {
    WaitOff();
    if (ActionInterruptAsked) ActionInterruptAsked();
    PageCursor(0);
    ActionOutputFrame(nullptr, 1, 0, 0);
    const int first = ActionFrame.value;
    ProcessTimerRecord timer{};
    ProcessTimerStart(&timer, std::max(ActionFrames.value - first + 1, 1));
    ActionLayerUpdateNodes(ActionDatabase(), -1);
    void* answer = nullptr;
    bool aborted = false;
    int done = 0;
    auto close = [&] {
        ActionOutputFrame(nullptr, 0, 1, 0);
        ActionSetFrame(float(ActionFrame.value), 1);
        PageCursor(1);
    };
    try {
        for (int f = first; f <= ActionFrames.value; ++f) {
            ActionFrame.value = f;
            if (!indirect) {
                ProcessTime(&timer);
                MessageDisplay(MSG_PROCESSING, ActionFrames.value - first + 1, f - first,
                               int(timer.minutes), int(timer.seconds));
                MenuUpdate(&ActionFrame, 1);
            }
            ActionSetFrame(float(f), 1);
            ActionLoadFrame(f, 0);
            const int ok = ActionRender(quick, 1, f == first, f == ActionFrames.value);
            if (ok) {
                ActionResultValidate();
                if (!indirect) {
                    PageViewerRedraw();
                    ActionOutputFrame(ActionResultBuffer, 0, 0, f - 1);
                    Log("3D : frame %d written\n", f);
                    ++done;
                }
                answer = ActionResultBuffer;
            }
            if (!indirect && !ok) {
                aborted = true;
                break;
            }
        }
    } catch (const ErrorJump&) {
        // A full framestore or a failed write: the frames written stay, the recorder is closed.
        close();
        ClipProcessEnded(PAGE, done, ActionFrames.value - first + 1, DestinationClipPtr);
        throw;
    }
    // The words before the recorder's end, which naps a moment with the line saying otherwise.
    if (aborted) ClipProcessEnded(PAGE, done, ActionFrames.value - first + 1, DestinationClipPtr);
    if (!aborted && !indirect && DestinationClipPtr && done > 0)
        ClipProcessDone(PAGE, DestinationClipPtr);
    close();
    if (aborted) Error(ERR_PEN);
    ActionResultValidate();
    return answer;
}

void ActionProcess() {
    if (ActionSettings.Indirect) Error(ERR_INDIRECT);
    // Nothing to render into before Select or Same has picked the destination.
    if (!ActionPageEntered) Error(ERR_NO_CLIPS);
    // Pressed while Same or Load layer waits for a pick: the roles are not the page's yet.
    if (ClipSelectWaiting()) Error(ERR_PICK_WAITING, PAGE);
    ActionProcessRange(ActionSettings.LinetestMode, 0);
}
