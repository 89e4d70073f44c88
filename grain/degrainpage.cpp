// The grain-removal page: its module record on the effect-module frame, the selection of the
// clips, rendering through the page's DeGrainNode, the linked gain and radius sliders with their
// undo and reset, and processing into a new clip through the frame's output loop.
#include "grain/degrainpage.h"

#include "base/error.h"
#include "base/log.h"
#include "base/message.h"
#include "display/graphics.h"
#include "display/xgraphics_events.h"
#include "edit/timeline.h"
#include "frames/framesinit.h"
#include "frames/memory.h"
#include "grain/graincells.h"
#include "grain/grainconfig.h"
#include "grain/grainpage.h"
#include "menu/cursor.h"
#include "menu/menu.h"
#include "menu/viewing.h"
#include "reels/clipselect.h"
#include "reels/clipsets.h"
#include "reels/roles.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// Connects the menu items, six slider records and the page's switches to one active node, whose
// cells hold the parameters used for rendering. Select and Same pick the clips and call
// EnterDeGrain, which activates the page's own node; degrainDeGrain activates a caller's node
// instead. Slider edits pass through DeGrainSliderChanged into the cells and end in
// RerenderDeGrain, while RenderDeGrain is the hook that runs the node. Undo and reset change the
// cells first, then LoadDeGrainRecords brings the page back in line. Records, cells and
// SliderStart share one index order: gains at 0 to 2, radii at 3 to 5.
constexpr uint32_t kDeGrainButton =
    MENU_FN_WAIT_RELEASE | MENU_FN_REDRAW_PAGE | MENU_FN_REDRAW_ITEM | MENU_FN_TITLE;
constexpr uint32_t kDeGrainValue =
    MENU_FN_EDIT | MENU_FN_TITLE | MENU_FN_REDRAW_ITEM | MENU_FN_FORMAT;
constexpr uint32_t kDeGrainToggle =
    MENU_FN_SET | MENU_FN_TITLE | MENU_FN_REDRAW_ITEM | MENU_FN_WAIT_RELEASE;
// A slider: the keypad's drag on the value, the item drawn by the page.
constexpr uint32_t kDeGrainSlider = MENU_FN_EDIT | MENU_FN_REDRAW_ITEM | MENU_FN_WAIT_RELEASE;

// The value each slider had at its last call: what the links move the others by.
float SliderStart[6];
// 1 between the start of an adjustment and its end: the cells were backed up for undo.
int BackedUp = 0;

// Returns a pointer into the node, so writing through it changes the parameter itself. The index
// is not checked here; callers keep it within 0 to 5.
NodeFloatParam* DeGrainCell(DeGrainNode* n, int i) {
    NodeFloatParam* cells[6] = {&n->redGain,   &n->greenGain,   &n->blueGain,
                                &n->redRadius, &n->greenRadius, &n->blueRadius};
    return cells[i];
}

// The crop, field and channel switches follow the node's cells.
void LoadDeGrainSwitches() {
    DeGrainNode* n = DeGrainActiveNode;
    if (!n) return;
    int32_t* page[6] = {&degrainCrop,    &degrainFieldMode, &degrainExclusive,
                        &degrainShow[0], &degrainShow[1],   &degrainShow[2]};
    const int node[6] = {n->crop.value,    n->fieldMode.value, n->exclusive.value,
                         n->showRed.value, n->showGreen.value, n->showBlue.value};
    // Both arrays list the switches in the same order and must be extended together. The menu is
    // told just about the ones that differ.
    for (int i = 0; i < 6; i++)
        if (*page[i] != node[i]) {
            *page[i] = node[i];
            MenuUpdate(page[i], 0);
        }
}

// The records follow the node's cells (clamped into their ranges).
void LoadDeGrainRecords() {
    DeGrainNode* n = DeGrainActiveNode;
    if (!n) return;
    for (int i = 0; i < 6; i++) {
        NodeFloatParam* c = DeGrainCell(n, i);
        // The clamped value goes back into the node as well, so the slider and the renderer agree.
        // With a range of 0 to 100, a stored 120 becomes 100 in both.
        c->value = std::clamp(c->value, c->min, c->max);
        NumericFloatRecord& r = degrainSliders[i];
        r.minimum = c->min;
        r.maximum = c->max;
        r.increment = c->step;
        if (r.value != c->value) {
            r.value = c->value;
            MenuUpdate(&r, 0);
        }
        // The next drag measures its movement from the loaded value. With an old start left here,
        // a linked drag would move the other channels by the load as well.
        SliderStart[i] = r.value;
    }
    LoadDeGrainSwitches();
}

// True while this module is the current one, has a front clip and has a node to render with.
bool DeGrainCurrent() {
    return ModuleInfo == &DeGrainInfo && DeGrainInfo.Clip[0] && DeGrainActiveNode;
}

// Does nothing while another module is current, so values can be loaded or changed without
// disturbing its picture.
void RerenderDeGrain() {
    if (DeGrainCurrent()) ModuleCurrentFrameUpdate();
}

// The page node reads the frame the effect-module frame loaded into its front buffer.
int ReadLoaded(DeGrainNode*, long, unsigned char*) {
    return 0;
}

// The page's own node works in the module frame's buffers.
int BindDeGrain(DeGrainNode* n) {
    ModuleRecord& m = DeGrainInfo;
    // The two buffers are tested first, so degrainSetBuffers is not reached before the module
    // frame has them. FrameB, FrameC and FrameD serve as the smoothed front, the edge map and the
    // spare buffer.
    return m.Buffer[0] && m.Result &&
           degrainSetBuffers(n, FrameWidth, FrameHeight, static_cast<unsigned char*>(m.Buffer[0]),
                             static_cast<unsigned char*>(FrameB),
                             static_cast<unsigned char*>(FrameC),
                             static_cast<unsigned char*>(FrameD),
                             static_cast<unsigned char*>(m.Result), FrameBufferSize);
}

void RenderDeGrain(int frame, int draw) {
    DeGrainNode* n = DeGrainActiveNode;
    ModuleRecord& m = DeGrainInfo;
    if (!draw || !n || !m.Buffer[0] || !m.Result) return;
    if (n == DeGrainPageNode) {
        // Bound again at each render, because the frame size and the buffers are globals of the
        // program that can differ from the last call.
        if (!BindDeGrain(n)) return;
        n->readFrame = ReadLoaded;
        // A frame the module frame read anew: everything that depends on it is recomputed.
        if (m.LastRead[0] != n->loadedFrame) {
            // Recording the new frame and setting renderedFrame to -1 belong together: the first
            // stops this from repeating at the next call, the second keeps the old result from
            // being taken for the new frame's.
            n->loadedFrame = m.LastRead[0];
            n->renderedFrame = -1;
        }
        n->render(frame, 0);
        return;
    }
    // A caller's node reads and renders into its own buffers; the page shows its output.
    n->loadFrames(frame);
    // Here the node fetches its own input, so loading has to come before rendering.
    n->render(frame, 0);
    // The two buffers may differ in size; copying the smaller size overruns neither.
    if (n->outputBuffer && n->bufferBytes)
        std::memcpy(m.Result, n->outputBuffer, std::min(n->bufferBytes, FrameBufferSize));
}

// The answer is fixed, which leaves it to the node to find out whether there is anything to
// compute.
int DeGrainNeedRender(int) {
    return 1;
}

// The front view renders nothing by itself: a box it shows is rendered here first (a frame
// already rendered costs nothing).
void DrawDeGrainPicture() {
    DeGrainNode* n = DeGrainActiveNode;
    ModuleRecord& m = DeGrainInfo;
    if (!n || !m.Buffer[0]) return;
    if (GrainCropValid(n)) RenderDeGrain(ModuleFrameNumeric.value, 1);
    GrainDrawPicture(n, m.Buffer[0], m.Result, m.Show == MODULE_SHOW_RESULT, FrameWidth,
                     FrameHeight);
}

// Draws the view again without asking the module frame to update the frame, unlike
// RerenderDeGrain.
void Redraw() {
    if (DeGrainCurrent() && GraphicsInitFlag) ViewingDraw(1);
}

// A press in the viewer with the crop switch on draws a new box (at least 32 x 32).
void CropDrag() {
    DeGrainNode* n = DeGrainActiveNode;
    if (!n || !DeGrainCurrent()) return;
    // With Control held the press draws no box. The function pointer is tested first because it
    // may be unset.
    if (MenuDevice.keyStatus && MenuDevice.keyStatus() == KEYSTATUS_CONTROL) return;
    if (!n->crop.value) return;
    float fx1, fy1, fx2, fy2;
    if (GrainDragBox(3, &fx1, &fy1, &fx2, &fy2)) DeGrainSetCrop(fx1, fy1, fx2, fy2);
    // The screen, cursor and menu are restored whether or not the drag gave a box.
    if (GraphicsInitFlag) GraphicsScreen();
    CursorChange(1);
    MenuDisplay();
}

void CropDeGrain() {
    DeGrainNode* n = DeGrainActiveNode;
    if (!n) return;
    n->crop.value = degrainCrop;
    // applied holds the switch value last acted on, and changed marks a new box under the same
    // switch value. Either one makes the rendered frame stale; without them the node keeps its
    // result.
    if (n->crop.value != n->crop.applied || n->crop.changed) {
        n->crop.changed = 0;
        n->crop.applied = n->crop.value;
        n->renderedFrame = -1;
    }
    RerenderDeGrain();
}

void DeGrainChannels() {
    if (!DeGrainActiveNode) return;
    GrainSetChannels(DeGrainActiveNode, &degrainExclusive, degrainShow);
    Redraw();
}

void FieldMode() {
    DeGrainNode* n = DeGrainActiveNode;
    if (!n) return;
    n->fieldMode.value = degrainFieldMode;
    RerenderDeGrain();
}

// Makes the page's node active even if a caller's node was before, then fills the module record,
// the node and the sliders before the module frame is set up from them.
void EnterDeGrain(ClipRecord* front, int frame) {
    if (!DeGrainPageNode) DeGrainInit();
    // The lines below read front->Frames, so they depend on Error not returning.
    if (!front || front->Frames <= 0) Error(532, front ? front->name : "");
    DeGrainInfo.Clip[0] = front;
    DeGrainInfo.FrontFrame = std::max(frame, 0);
    DeGrainInfo.Quick = 0;
    DeGrainInfo.Show = 1;
    DeGrainActiveNode = DeGrainPageNode;
    // The result is not tested: RenderDeGrain binds the page's node again and gives up there if
    // the buffers are still missing.
    BindDeGrain(DeGrainActiveNode);
    DeGrainActiveNode->entered = 1;
    DeGrainActiveNode->frameCount = front->Frames;
    // Drops what the node kept from an earlier front before anything is drawn.
    DeGrainActiveNode->flush(0x27);
    LoadDeGrainRecords();
    ModuleSetup(&DeGrainInfo);
    ModuleUpdateSetup(&DeGrainInfo);
    GrainPageViewer();
    TimeLineUpdate();
    MenuUpdate(&ModuleFrameNumeric, 1);
    MenuUpdate(&ModuleFramesNumeric, 1);
}

void EndDeGrain() {
    GrainPageClose();
    if (DeGrainActiveNode) {
        // The exit callback runs while entered is still 1. The node stays active afterwards, so
        // its values survive leaving the page.
        if (DeGrainActiveNode->exitPage) DeGrainActiveNode->exitPage(DeGrainActiveNode);
        DeGrainActiveNode->entered = 0;
    }
    ModuleEnd(&DeGrainInfo);
    PushMenu(-1);
    MenuDisplay();
}

void ResetConfirmed() {
    DeGrainResetParams();
}

void Reset() {
    MessageDisplay(785, "DEGRAIN");
    // Nothing is reset unless the question is confirmed.
    if (MenuCheckConfirm(nullptr)) ResetConfirmed();
}

// Back from the player: the node's read and rendered frames are stale.
void DeGrainPlayFlush() {
    if (DeGrainActiveNode) DeGrainActiveNode->flush(0x27);
}

void PlayDeGrain() {
    GrainPagePlay(DeGrainPlayFlush);
}

// Alt over the Front button: another front clip picked on the reels, the rest kept.
void LoadFront() {
    DeGrainNode* n = DeGrainActiveNode;
    // The pick comes first in the condition, so the reels open in any case; the clip is then
    // dropped if there is no node or this module is no longer current.
    if (ClipRecord* c = GrainPagePickClip(ROLE_FRONT); c && n && DeGrainCurrent()) {
        GrainPageNewFront(c);
        n->frameCount = c->Frames;
        // The frame numbers may be the same as before while the pictures are not, so the kept
        // frames have to go.
        n->flush(0x27);
        Log("DEGRAIN : front %s\n", c->name);
    }
    // Runs after a cancelled pick too, as the way back to the page.
    GrainPageReturnFromPick();
}

int DeGrainAltCursor(int) {
    if (GraphicsInitFlag) CursorChange(GrainAltHeld() ? 2 : 1);
    return 0;
}

// The draw hook of DeGrainLoadFront. That item lies over the Front button and must leave its
// picture alone.
void DrawDeGrainNothing() {}

// A slider: its track, and the knob (8 pixels high, the item's width) at the value.
template <int I>
void DrawDeGrainSlider() {
    // The draw hook takes no arguments, so the record's index is a template parameter. The item
    // being drawn comes from the global MenuItem.
    const MenuItemRecord* item = MenuItem;
    if (!item || !GraphicsInitFlag) return;
    MenuDrawItem(item->inactiveLook, 0, item->x, item->y, item->width, item->height, "",
                 item->textX, item->textY, item->inactiveColor, item->flags);
    const NumericFloatRecord& r = degrainSliders[I];
    const float span = r.maximum - r.minimum;
    // The knob travels the item's height less its own 8 pixels. With a height of 108, a range of 0
    // to 100 and a value of 25, it is drawn at item->y + 25. An empty range puts it at item->y
    // instead of dividing by zero.
    const int y =
        item->y + (span > 0 ? int((r.value - r.minimum) * float(item->height - 8) / span) : 0);
    MenuDrawItem(item->activeLook, 0, item->x, y, item->width, 8, "", item->textX, item->textY,
                 item->activeColor, item->flags);
}

// The menu passes a phase but not which slider it was, so each channel has its own function to add
// the index.
void RedGain(int phase) {
    DeGrainSliderChanged(0, phase);
}
void GreenGain(int phase) {
    DeGrainSliderChanged(1, phase);
}
void BlueGain(int phase) {
    DeGrainSliderChanged(2, phase);
}
void RedRadius(int phase) {
    DeGrainSliderChanged(3, phase);
}
void GreenRadius(int phase) {
    DeGrainSliderChanged(4, phase);
}
void BlueRadius(int phase) {
    DeGrainSliderChanged(5, phase);
}

} // namespace

ModuleRecord DeGrainInfo = {
    .Name = "DEGRAIN",
    .RenderHook = RenderDeGrain,
    .NeedRenderHook = DeGrainNeedRender,
    .DisplayHook = DrawDeGrainPicture,
    .ViewerChangeHook = CropDrag,
};
DeGrainNode* DeGrainPageNode = nullptr;
DeGrainNode* DeGrainActiveNode = nullptr;
ClipSetRecord DeGrainClipSet = {};
namespace {
// The constant exists for the sake of the call, which hands DeGrainClipSet over during static
// initialisation, before the page is opened.
const bool DeGrainClipSetKept = ClipSetKeep(&DeGrainClipSet, "grain removal");
}
// Set once Select or Same has gone through, and cleared by DeGrainUnInit; DeGrainSame reads it to
// decide whether the clip set still counts.
int32_t degrainSelected = 0;
int32_t degrainPropGain = 0, degrainPropRadius = 0;
// The page's copies of the node's switches. The menu writes these, and the handlers carry them to
// the node.
int32_t degrainCrop = 0, degrainFieldMode = 0, degrainExclusive = 0;
int32_t degrainShow[3] = {1, 1, 1};
// These ranges hold until LoadDeGrainRecords replaces them with the ranges of the node's cells.
NumericFloatRecord degrainSliders[6] = {
    {0, 0, 100, 1}, {0, 0, 100, 1}, {0, 0, 100, 1}, {0, 0, 100, 1}, {0, 0, 100, 1}, {0, 0, 100, 1},
};

void DeGrainInit() {
    if (DeGrainPageNode) return;
    DeGrainPageNode = new DeGrainNode();
    // Has to be set before the records are loaded, since LoadDeGrainRecords returns at once
    // without an active node.
    DeGrainActiveNode = DeGrainPageNode;
    LoadDeGrainRecords();
    ModuleInit(&DeGrainInfo, 1);
}

void DeGrainUnInit() {
    if (ModuleInfo == &DeGrainInfo) ModuleInfo = nullptr;
    // A caller's node is left active, because it is not the page's to delete. The page's own must
    // be dropped here or the pointer would outlive it.
    if (DeGrainActiveNode == DeGrainPageNode) DeGrainActiveNode = nullptr;
    delete DeGrainPageNode;
    DeGrainPageNode = nullptr;
    degrainSelected = 0;
}

void degrainDeGrain(DeGrainNode* node, int width, int height, unsigned char* front,
                    unsigned char* smooth, unsigned char* edges, unsigned char* spare,
                    unsigned char* output, int frame, int frames, DeGrainFrameFn readFrame,
                    void* readData, DeGrainFrameFn writeFrame, void* writeData,
                    DeGrainExitFn exitPage) {
    if (!node) return;
    // The page borrows the node: it is never deleted here and must stay alive as long as it is
    // active.
    DeGrainActiveNode = node;
    degrainSetCallbacks(node, readFrame, readData, writeFrame, writeData, exitPage);
    // Rows are padded to a multiple of 4 bytes: 101 pixels take 303 bytes and occupy 304 at 3
    // bytes a pixel, or 606 and 608 at 12 bits.
    degrainSetBuffers(node, width, height, front, smooth, edges, spare, output,
                      size_t(height) * size_t((width * (node->lutDepth == 12 ? 6 : 3) + 3) & ~3));
    node->entered = 1;
    node->frameCount = frames;
    // Frames count from 1 here. With no frames the upper limit is raised to 1, so the clamp still
    // has a valid range.
    node->frame = std::clamp(frame, 1, std::max(frames, 1));
    node->flush(0x27);
    LoadDeGrainRecords();
}

void DeGrainEnter() {
    if (!DeGrainPageNode) DeGrainInit();
    GrainPageOpen(&DeGrainInfo);
}

void DeGrainSelect() {
    // A selection that fails leaves the clips, the kept set and the node as they were.
    if (!ClipSelect(ROLE_FRONT | ROLE_DESTINATION, CLIP_SELECT_CLEAR | CLIP_SELECT_SAVE)) return;
    // Saved before entering, so that DeGrainSame can come back to these clips.
    ClipSetSave(&DeGrainClipSet);
    degrainSelected = 1;
    EnterDeGrain(FrontClipPtr, FrontFrame);
}

void DeGrainSame() {
    // Before a Select of this start of the page, only the clips the partition kept count.
    if (!degrainSelected) DeGrainClipSet.valid = 0;
    if (!GrainPageSame(&DeGrainClipSet)) return;
    degrainSelected = 1;
    EnterDeGrain(FrontClipPtr, FrontFrame);
}

// Handles every phase of an adjustment for the value items and the sliders alike. During a drag
// just the records move; the node's cells keep the old values until the end, which is what makes a
// late backup still correct.
void DeGrainSliderChanged(int i, int phase) {
    DeGrainNode* n = DeGrainActiveNode;
    if (!n || i < 0 || i > 5) return;
    const int group = i < 3 ? 0 : 3;
    const bool linked = (i < 3 ? degrainPropGain : degrainPropRadius) != 0;
    NumericFloatRecord& r = degrainSliders[i];
    // The undo point: the dragged channel, and with the link on the whole group.
    auto backup = [&] {
        // A drag calls this at every step, but one undo point is kept for the whole adjustment.
        if (BackedUp) return;
        for (int k = group; k < group + 3; k++)
            if (k == i || linked) GrainBackup(*DeGrainCell(n, k));
        BackedUp = 1;
    };
    // The link: the others move by what the dragged one moved, clamped and on their steps.
    auto follow = [&] {
        if (!linked) return;
        // The movement since the last call, not since the start of the drag. With the link on, red
        // going from 20 to 23 takes green from 40 to 43, and the next step counts from 23.
        const float delta = r.value - SliderStart[i];
        for (int k = group; k < group + 3; k++) {
            if (k == i) continue;
            NodeFloatParam* c = DeGrainCell(n, k);
            // A channel stopped at its limit loses its distance to the others: 99 moved by 3 stops
            // at 100, and moving back by 3 gives 97.
            float v = std::clamp(degrainSliders[k].value + delta, c->min, c->max);
            // Values at the limits are left unrounded, otherwise a maximum off the step grid could
            // not be reached: with steps of 3, 100 would turn into 99. The grid counts from zero,
            // not from the minimum.
            if (c->step > 0 && v > c->min && v < c->max)
                v = float(std::round(double(v) / c->step) * c->step);
            if (degrainSliders[k].value != v) {
                degrainSliders[k].value = v;
                MenuUpdate(&degrainSliders[k], 0);
            }
            // A later drag of this channel must start from where the link has put it.
            SliderStart[k] = v;
        }
    };
    switch (phase) {
    case NUMERIC_OPENED:
        // Cleared first, so that an adjustment whose end never arrived does not cost this one its
        // undo point.
        BackedUp = 0;
        backup();
        break;
    case NUMERIC_DRAG_STEP:
        backup();
        follow();
        break;
    // Neither an undo point nor the link here; SliderStart alone catches up below, so this change
    // is not passed on by the next drag step.
    case NUMERIC_UPDATED:
        break;
    default: // the end of a drag, a typed value, a step up or down: the node takes it
        // A typed value may come without an opening phase, so the undo point is made here if there
        // is none. It has to precede the loop that overwrites the cells.
        backup();
        follow();
        // All three are written even with the link off; the other two then get the values their
        // records show.
        for (int k = group; k < group + 3; k++)
            DeGrainCell(n, k)->value = degrainSliders[k].value;
        // The next adjustment gets an undo point of its own.
        BackedUp = 0;
        RerenderDeGrain();
        break;
    }
    SliderStart[i] = r.value;
}

// For callers that have changed the node's cells themselves: the sliders and switches follow, then
// the picture.
void DeGrainValuesChanged() {
    LoadDeGrainRecords();
    RerenderDeGrain();
}

void DeGrainUndo() {
    if (!DeGrainActiveNode) return;
    DeGrainActiveNode->undo();
    LoadDeGrainRecords();
    RerenderDeGrain();
}

void DeGrainResetParams() {
    if (!DeGrainActiveNode) return;
    // Backed up before the reset, so that Undo can bring the old values back.
    DeGrainActiveNode->backup(1);
    DeGrainActiveNode->resetParams(0);
    LoadDeGrainRecords();
    RerenderDeGrain();
}

int DeGrainSetCrop(float fx1, float fy1, float fx2, float fy2) {
    // A refused box returns 0 and renders nothing.
    if (!GrainSetCrop(DeGrainActiveNode, "DEGRAIN", fx1, fy1, fx2, fy2, 32)) return 0;
    RerenderDeGrain();
    return 1;
}

void DeGrainProcess() {
    GrainProcessWhole(&DeGrainInfo, DeGrainActiveNode, &degrainCrop);
    // Processing works with the same module record and node, so the page's current frame is asked
    // for again afterwards.
    RerenderDeGrain();
}

// The inner cast accepts nothing but a function taking an int; the outer one fits it into the
// table's argument-free slot. The menu has to turn the pointer back before calling it, so this
// belongs just on items that are called with a phase.
#define PHASED(f) reinterpret_cast<void (*)()>(static_cast<void (*)(int)>(f))

// The value items and the sliders share records and handlers, so either way of editing has the
// same undo and link. Pairs such as DeGrainFrameMode and DeGrainFieldMode set one variable to
// different values. The two link toggles need no handler, as DeGrainSliderChanged reads them at
// its next call. The MENU_TYPE_END entry closes the table and must stay last.
MenuFunctionRecord DeGrainMenuFunctions[] = {
    {"DeGrainEnter", MENU_TYPE_BUTTON, kDeGrainButton, nullptr, DeGrainEnter, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"DeGrainSelect", MENU_TYPE_BUTTON, kDeGrainButton, nullptr, DeGrainSelect, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"DeGrainSame", MENU_TYPE_BUTTON, kDeGrainButton, nullptr, DeGrainSame, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"DeGrainDisplay", MENU_TYPE_BUTTON, 0, nullptr, ViewingPC, nullptr, 0, ViewingDisplay,
     ViewingMenuPickBuffer, ViewingGhost},
    {"DeGrainExit", MENU_TYPE_BUTTON, kDeGrainButton, nullptr, EndDeGrain, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"DeGrainProcess", MENU_TYPE_BUTTON, kDeGrainButton, nullptr, DeGrainProcess, nullptr, 0,
     nullptr, MenuPickRect, nullptr},
    {"DeGrainFront", MENU_TYPE_INT, 0x213, &DeGrainInfo.Show, ModuleSetDisplay, nullptr, 1, nullptr,
     MenuPickRect, nullptr},
    {"DeGrainResult", MENU_TYPE_INT, 0x213, &DeGrainInfo.Show, ModuleSetDisplay, nullptr,
     MODULE_SHOW_RESULT, nullptr, MenuPickRect, nullptr},
    {"DeGrainLoad", MENU_TYPE_TEXT, 0x28e, &DeGrainLoadRecord, LibraryFileInit, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"DeGrainSave", MENU_TYPE_TEXT, 0x28e, &DeGrainSaveRecord, LibraryFileInit, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"DeGrainRemove", MENU_TYPE_TEXT, 0x28e, &DeGrainRemoveRecord, LibraryFileInit, nullptr, 0,
     nullptr, MenuPickRect, nullptr},
    {"DeGrainReset", MENU_TYPE_BUTTON, kDeGrainButton, nullptr, Reset, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"DeGrainUndo", MENU_TYPE_BUTTON, kDeGrainButton, nullptr, DeGrainUndo, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"DeGrainPropGain", MENU_TYPE_BOOLEAN, kDeGrainToggle, &degrainPropGain, nullptr, nullptr, 1,
     nullptr, MenuPickRect, nullptr},
    {"DeGrainPropRadius", MENU_TYPE_BOOLEAN, kDeGrainToggle, &degrainPropRadius, nullptr, nullptr,
     1, nullptr, MenuPickRect, nullptr},
    {"DeGrainRedGain", MENU_TYPE_FLOAT, kDeGrainValue, &degrainSliders[0], PHASED(RedGain), nullptr,
     0, nullptr, MenuPickRect, nullptr},
    {"DeGrainGreenGain", MENU_TYPE_FLOAT, kDeGrainValue, &degrainSliders[1], PHASED(GreenGain),
     nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"DeGrainBlueGain", MENU_TYPE_FLOAT, kDeGrainValue, &degrainSliders[2], PHASED(BlueGain),
     nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"DeGrainRedRadius", MENU_TYPE_FLOAT, kDeGrainValue, &degrainSliders[3], PHASED(RedRadius),
     nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"DeGrainGreenRadius", MENU_TYPE_FLOAT, kDeGrainValue, &degrainSliders[4], PHASED(GreenRadius),
     nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"DeGrainBlueRadius", MENU_TYPE_FLOAT, kDeGrainValue, &degrainSliders[5], PHASED(BlueRadius),
     nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"DeGrainRedGainSlider", MENU_TYPE_FLOAT, kDeGrainSlider, &degrainSliders[0], PHASED(RedGain),
     nullptr, 0, DrawDeGrainSlider<0>, MenuPickRect, nullptr},
    {"DeGrainGreenGainSlider", MENU_TYPE_FLOAT, kDeGrainSlider, &degrainSliders[1],
     PHASED(GreenGain), nullptr, 0, DrawDeGrainSlider<1>, MenuPickRect, nullptr},
    {"DeGrainBlueGainSlider", MENU_TYPE_FLOAT, kDeGrainSlider, &degrainSliders[2], PHASED(BlueGain),
     nullptr, 0, DrawDeGrainSlider<2>, MenuPickRect, nullptr},
    {"DeGrainRedRadiusSlider", MENU_TYPE_FLOAT, kDeGrainSlider, &degrainSliders[3],
     PHASED(RedRadius), nullptr, 0, DrawDeGrainSlider<3>, MenuPickRect, nullptr},
    {"DeGrainGreenRadiusSlider", MENU_TYPE_FLOAT, kDeGrainSlider, &degrainSliders[4],
     PHASED(GreenRadius), nullptr, 0, DrawDeGrainSlider<4>, MenuPickRect, nullptr},
    {"DeGrainBlueRadiusSlider", MENU_TYPE_FLOAT, kDeGrainSlider, &degrainSliders[5],
     PHASED(BlueRadius), nullptr, 0, DrawDeGrainSlider<5>, MenuPickRect, nullptr},
    {"DeGrainCrop", MENU_TYPE_BOOLEAN, kDeGrainToggle, &degrainCrop, CropDeGrain, nullptr, 1,
     nullptr, MenuPickRect, nullptr},
    {"DeGrainExcl", MENU_TYPE_BOOLEAN, kDeGrainToggle, &degrainExclusive, DeGrainChannels, nullptr,
     1, nullptr, MenuPickRect, nullptr},
    {"DeGrainShowRed", MENU_TYPE_BOOLEAN, kDeGrainToggle, &degrainShow[0], DeGrainChannels, nullptr,
     1, nullptr, MenuPickRect, nullptr},
    {"DeGrainShowGreen", MENU_TYPE_BOOLEAN, kDeGrainToggle, &degrainShow[1], DeGrainChannels,
     nullptr, 1, nullptr, MenuPickRect, nullptr},
    {"DeGrainShowBlue", MENU_TYPE_BOOLEAN, kDeGrainToggle, &degrainShow[2], DeGrainChannels,
     nullptr, 1, nullptr, MenuPickRect, nullptr},
    {"DeGrainPlay", MENU_TYPE_BUTTON, kDeGrainButton, nullptr, PlayDeGrain, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"DeGrainLoadFront", MENU_TYPE_BUTTON, MENU_FN_WAIT_RELEASE, nullptr, nullptr, LoadFront, 0,
     DrawDeGrainNothing, GrainPickWithAlt, DeGrainAltCursor},
    {"DeGrainFrameMode", MENU_TYPE_INT, 0x213, &degrainFieldMode, FieldMode, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"DeGrainFieldMode", MENU_TYPE_INT, 0x213, &degrainFieldMode, FieldMode, nullptr, 1, nullptr,
     MenuPickRect, nullptr},
    {"", MENU_TYPE_END, 0, nullptr, nullptr, nullptr, 0, nullptr, nullptr, nullptr},
};

#undef PHASED
