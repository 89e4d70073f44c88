// The grain-synthesis page: its module record on the effect-module frame, the selection of the
// clips, rendering through the page's ReGrainNode, the stock (a film or the custom curves), the
// sliders with their swatches, the crop box and channel display of the viewer, grain measured
// from the picture, the resets and undo of the value groups, setups, and processing into a new
// clip through the frame's output loop.
#include "grain/regrainpage.h"

#include "base/error.h"
#include "base/log.h"
#include "base/message.h"
#include "chanedit/editor.h"
#include "display/graphics.h"
#include "display/kqgl.h"
#include "display/xgraphics_events.h"
#include "edit/timeline.h"
#include "frame/colordepth.h"
#include "frames/framesinit.h"
#include "frames/memory.h"
#include "grain/filmstock.h"
#include "grain/graincells.h"
#include "grain/grainconfig.h"
#include "grain/grainmeasure.h"
#include "grain/grainpage.h"
#include "grain/regraincurves.h"
#include "grain/regrainedit.h"
#include "ip/iptwoimg.h"
#include "menu/cursor.h"
#include "menu/menu.h"
#include "menu/viewing.h"
#include "reels/clipselect.h"
#include "reels/clipsets.h"
#include "reels/roles.h"

#include <GL/gl.h>

#include <algorithm>
#include <utility>

namespace {

constexpr uint32_t kButton =
    MENU_FN_WAIT_RELEASE | MENU_FN_REDRAW_PAGE | MENU_FN_REDRAW_ITEM | MENU_FN_TITLE;
constexpr uint32_t kValue = MENU_FN_EDIT | MENU_FN_TITLE | MENU_FN_REDRAW_ITEM | MENU_FN_FORMAT;
constexpr uint32_t kGroup = MENU_FN_SET | MENU_FN_TITLE | MENU_FN_REDRAW_PAGE;
constexpr uint32_t kToggle =
    MENU_FN_SET | MENU_FN_TITLE | MENU_FN_REDRAW_ITEM | MENU_FN_WAIT_RELEASE;
// A slider: the keypad's drag on the value, the item drawn by the page.
constexpr uint32_t kSlider = MENU_FN_EDIT | MENU_FN_REDRAW_ITEM | MENU_FN_WAIT_RELEASE;

// The framestore frames the node's front, back and matte buffers hold (-1: none yet).
int FrontShown = -1, BackShown = -1, MatteShown = -1;

// The back and matte are read by the effect frame: these stand for their readers, so that the
// node's back and matte modes know there are a back and a matte.
int ReadByTheFrame(ReGrainNode*, int, unsigned char*) {
    return 0;
}

bool Monochrome(int stock) {
    return stock == FILM_STOCK_MONO || stock == GRAIN_STOCK_CUSTOM_MONO;
}

// The page's switches follow the node.
void LoadSwitches() {
    ReGrainNode* n = ReGrainPageNode;
    if (!n) return;
    const int stock = n->filmStock.value;
    int32_t* page[8] = {&regrainCrop,    &regrainExclusive, &regrainShow[0], &regrainShow[1],
                        &regrainShow[2], &regrainSetMenu,   &regrainMono,    &regrainStock};
    const int node[8] = {n->crop.value,
                         n->exclusive.value,
                         n->showRed.value,
                         n->showGreen.value,
                         n->showBlue.value,
                         stock >= GRAIN_STOCK_CUSTOM ? 2 : 1,
                         Monochrome(stock) ? 1 : 0,
                         stock < GRAIN_STOCK_CUSTOM ? stock : regrainStock};
    for (int i = 0; i < 8; i++)
        if (*page[i] != node[i]) {
            *page[i] = node[i];
            MenuUpdate(page[i], 0);
        }
}

// The records follow the node's cells (clamped into their ranges).
void LoadRecords() {
    ReGrainNode* n = ReGrainPageNode;
    if (!n) return;
    ReGrainBindSliders(n);
    for (auto& r : regrainValues)
        MenuUpdate(&r, 0);
    LoadSwitches();
}

bool Current() {
    return ModuleInfo == &ReGrainInfo && ReGrainInfo.Clip[0] && ReGrainPageNode;
}

// The node's display state follows the viewer: 0 the front, 3 the result.
void FollowShow() {
    if (!ReGrainPageNode) return;
    const int show = ReGrainInfo.Show;
    ReGrainPageNode->state = show == MODULE_SHOW_RESULT ? 3 : show == 2 ? 1 : show == 4 ? 2 : 0;
}

void Rerender() {
    FollowShow();
    if (Current()) ModuleCurrentFrameUpdate();
}

int Bind(ReGrainNode* n) {
    ModuleRecord& m = ReGrainInfo;
    return m.Buffer[0] && m.Result &&
           regrainSetBuffers(
               n, FrameWidth, FrameHeight, FrameBufferSize,
               static_cast<unsigned char*>(m.Buffer[0]), static_cast<unsigned char*>(m.Buffer[1]),
               static_cast<unsigned char*>(m.Buffer[2]), static_cast<unsigned char*>(FrameB),
               static_cast<unsigned char*>(FrameC), static_cast<unsigned char*>(m.Result));
}

void Render(int frame, int draw) {
    ReGrainNode* n = ReGrainPageNode;
    ModuleRecord& m = ReGrainInfo;
    if (!draw || !n || !Bind(n)) return;
    // A front read anew is laid under the same grain again.
    int flags = 0;
    if (m.LastRead[0] != FrontShown) {
        FrontShown = m.LastRead[0];
        flags = GRAIN_LUT_RED | GRAIN_LUT_GREEN | GRAIN_LUT_BLUE;
    }
    // A back or matte read anew: the grain applied again.
    if (m.LastRead[1] != BackShown || m.LastRead[2] != MatteShown) {
        BackShown = m.LastRead[1];
        MatteShown = m.LastRead[2];
        flags |= GRAIN_LUT_RED | GRAIN_LUT_GREEN | GRAIN_LUT_BLUE;
    }
    n->render(frame, flags);
}

int NeedRender(int) {
    return 1;
}

// What the result view shows around a crop box: the front, or with the grain laid over the back
// through the matte, the front and back composited through the matte (or its inverse) as the
// whole render would, so the box sits in the picture it will be part of. Made again only when
// the frame or the matte mode changed (a flush forgets it).
void* CompositeAround(ReGrainNode* n, int frame) {
    ModuleRecord& m = ReGrainInfo;
    if (!n->backMode.value || !n->matteMode.value || !n->back || !n->matte || !n->spare)
        return m.Buffer[0];
    if (n->compositeFrame != frame || n->compositeMatteMode != n->matteMode.value) {
        const bool inverse = n->matteMode.value == 2;
        IP_Matte_Buffer(inverse ? n->back : n->front, inverse ? n->front : n->back, n->matte,
                        n->spare, CLR_FMT_RGB, 1, 0, 1.0f, 100);
        n->compositeFrame = frame;
        n->compositeMatteMode = n->matteMode.value;
    }
    return n->spare;
}

// The viewer: the front, the back or the matte as chosen; the result whole, or with the crop on
// the front (or the front over the back) with the box's result inside it; all under the channel
// switches. The front view renders nothing by itself: a box it shows is rendered here first.
void DrawPicture() {
    ReGrainNode* n = ReGrainPageNode;
    ModuleRecord& m = ReGrainInfo;
    if (!n || !m.Buffer[0]) return;
    FollowShow();
    const int frame = ModuleFrameNumeric.value;
    if (GrainCropValid(n)) Render(frame, 1);
    void* whole = m.Buffer[0];
    if (m.Show == 2) whole = m.Buffer[1];
    if (m.Show == 4) whole = m.Buffer[2];
    if (m.Show == MODULE_SHOW_RESULT) whole = n->crop.value ? CompositeAround(n, frame) : m.Result;
    const int show[3] = {n->showRed.value, n->showGreen.value, n->showBlue.value};
    GrainDrawBuffer(whole, FrameWidth, FrameHeight, n->exclusive.value, show);
    if (!GrainCropValid(n)) return;
    GrainDrawArea(m.Result, n->cropX1.value, n->cropY1.value, n->cropX2.value, n->cropY2.value,
                  n->exclusive.value, show);
    GrainOutlineBox(n->cropX1.value, n->cropY1.value, n->cropX2.value, n->cropY2.value);
}

// A press in the viewer: with Control alone a box measures the grain under it; else, with the
// crop switch on, a new crop box (at least 15 x 15).
void ViewerPress() {
    ReGrainNode* n = ReGrainPageNode;
    if (!n || !Current()) return;
    const bool control = MenuDevice.keyStatus && MenuDevice.keyStatus() == KEYSTATUS_CONTROL;
    if (!control && !n->crop.value) return;
    float fx1, fy1, fx2, fy2;
    if (GrainDragBox(control ? 1 : 3, &fx1, &fy1, &fx2, &fy2)) {
        if (control)
            ReGrainMeasureDrag(fx1, fy1, fx2, fy2);
        else
            ReGrainSetCrop(fx1, fy1, fx2, fy2);
    }
    if (GraphicsInitFlag) GraphicsScreen();
    CursorChange(1);
    MenuDisplay();
}

void End() {
    GrainPageClose();
    ModuleEnd(&ReGrainInfo);
    PushMenu(-1);
    MenuDisplay();
}

void Crop() {
    ReGrainNode* n = ReGrainPageNode;
    if (!n) return;
    n->crop.value = regrainCrop;
    if (n->crop.value != n->crop.applied || n->crop.changed) n->renderedFrame = -1;
    n->crop.changed = 0;
    n->crop.applied = n->crop.value;
    Rerender();
}

void Channels() {
    ReGrainNode* n = ReGrainPageNode;
    if (!n) return;
    const int current = GrainSetChannels(n, &regrainExclusive, regrainShow);
    Channel* curves[3] = {n->redCurve, n->greenCurve, n->blueCurve};
    if (current >= 0 && ReGrainCurveEditor)
        CeSetCurrentChannel(ReGrainCurveEditor, curves[current]);
    if (Current() && GraphicsInitFlag) ViewingDraw(1);
}

// The stock buttons, the stock and custom-curve menus and the monochrome switch (which chooses
// between the colour and the monochrome custom curves).
void Stock() {
    ReGrainNode* n = ReGrainPageNode;
    if (!n) return;
    const int stock = regrainSetMenu == 2
                          ? (regrainMono ? GRAIN_STOCK_CUSTOM_MONO : GRAIN_STOCK_CUSTOM)
                          : std::clamp(int(regrainStock), 0, FILM_STOCK_COUNT - 1);
    ReGrainSetStock(n, stock);
    LoadSwitches();
    Rerender();
}

// Grain over the back, and through the matte (1) or its inverse (2).
void Modes() {
    ReGrainNode* n = ReGrainPageNode;
    if (!n) return;
    n->backMode.value = GrainClamp(n->backMode, int(regrainBackMode));
    n->matteMode.value = GrainClamp(n->matteMode, int(regrainMatteMode));
    regrainBackMode = n->backMode.value;
    regrainMatteMode = n->matteMode.value;
    MenuUpdate(&regrainBackMode, 0);
    MenuUpdate(&regrainMatteMode, 0);
    Rerender();
}

void Group(void (ReGrainNode::*backup)(int), void (ReGrainNode::*reset)(int)) {
    ReGrainNode* n = ReGrainPageNode;
    if (!n) return;
    (n->*backup)(1);
    (n->*reset)(0);
    ReGrainValuesChanged();
}

void Undo(void (ReGrainNode::*undo)()) {
    ReGrainNode* n = ReGrainPageNode;
    if (!n) return;
    (n->*undo)();
    ReGrainValuesChanged();
}

void ResetAll() {
    MessageDisplay(785, "REGRAIN");
    if (MenuCheckConfirm(nullptr)) Group(&ReGrainNode::backupAll, &ReGrainNode::resetAll);
}
void UndoAll() {
    Undo(&ReGrainNode::undoAll);
}
void ResetType() {
    Group(&ReGrainNode::backupType, &ReGrainNode::resetType);
}
void UndoType() {
    Undo(&ReGrainNode::undoType);
}
void ResetCustom() {
    Group(&ReGrainNode::backupCustom, &ReGrainNode::resetCustom);
}
void UndoCustom() {
    Undo(&ReGrainNode::undoCustom);
}

// A swatch image (rows of 108 bytes, 4-byte aligned) drawn at an item's lower left corner, into
// the colour planes of the mask; the pixel state is given back afterwards.
void DrawSwatch(int image, int x, int y, bool r, bool g, bool b) {
    glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glPixelStorei(GL_UNPACK_SKIP_ROWS, 0);
    glPixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
    glColorMask(r, g, b, 0);
    kqDrawPixels(x, y, x + GRAIN_SWATCH_WIDTH - 1, y + GRAIN_SWATCH_HEIGHT - 1, GL_RGB,
                 GL_UNSIGNED_BYTE, regrainSwatch[image]);
    glColorMask(1, 1, 1, 1);
    glPopClientAttrib();
}

// Back from the player: everything the node kept of the frame is stale.
void PlayFlush() {
    if (ReGrainPageNode) ReGrainPageNode->flush(63);
    FrontShown = BackShown = MatteShown = -1;
}

void Play() {
    GrainPagePlay(PlayFlush);
}

// Alt over the Front, Back or Matte button: another clip for that input picked on the reels,
// the rest kept. A back or a matte only where the page composites.
template <int Role>
void LoadClip() {
    ReGrainNode* n = ReGrainPageNode;
    ClipRecord* c = GrainPagePickClip(Role);
    const int slot = Role == ROLE_FRONT ? 0 : Role == ROLE_BACK ? 1 : 2;
    if (c && n && Current() && ReGrainInfo.Buffer[slot]) {
        if (slot == 0) {
            GrainPageNewFront(c);
            n->frameCount = c->Frames;
        } else {
            ReGrainInfo.Clip[slot] = c;
            ReGrainInfo.LastRead[slot] = -1;
        }
        n->flush(slot == 0 ? 49 : slot == 1 ? 50 : 52);
        FrontShown = BackShown = MatteShown = -1;
        Log("REGRAIN : %s %s\n", slot == 0 ? "front" : slot == 1 ? "back" : "matte", c->name);
    }
    GrainPageReturnFromPick();
}

template <int Glyph>
int AltCursor(int) {
    if (GraphicsInitFlag) CursorChange(GrainAltHeld() ? Glyph : 1);
    return 0;
}

void DrawNothing() {}

template <int I>
void Slider(int phase) {
    ReGrainValueChanged(I, phase);
}

// A slider: the strip of its own parameter in its channel's plane, the other planes showing
// the grain of the other channels, and the knob at the value.
template <int I>
void DrawSlider() {
    const MenuItemRecord* item = MenuItem;
    if (!item || !GraphicsInitFlag) return;
    const int strip = SWATCH_GAIN + I / 3, channel = I % 3;
    const int left = item->x, bottom = item->y, height = item->height;
    DrawSwatch(strip, left, bottom, channel == 0, channel == 1, channel == 2);
    DrawSwatch(SWATCH_DISPLAY, left, bottom, channel != 0, channel != 1, channel != 2);
    const NumericFloatRecord& r = regrainValues[I];
    const float span = r.maximum - r.minimum;
    const int y = bottom + (span > 0 ? int((r.value - r.minimum) * float(height - 8) / span) : 0);
    MenuDrawItem(item->activeLook, 0, item->x, y, item->width, 8, "", item->textX, item->textY,
                 item->activeColor, item->flags);
}

void DrawGrain() {
    const MenuItemRecord* item = MenuItem;
    if (!item || !GraphicsInitFlag) return;
    DrawSwatch(SWATCH_DISPLAY, item->x, item->y, true, true, true);
}

} // namespace

ModuleRecord ReGrainInfo = {
    .Name = "REGRAIN",
    .ClipSuffix = "_grain",
    .RenderHook = Render,
    .NeedRenderHook = NeedRender,
    .DisplayHook = DrawPicture,
    .ViewerChangeHook = ViewerPress,
};
ReGrainNode* ReGrainPageNode = nullptr;
ClipSetRecord ReGrainClipSet = {}, ReGrainCompClipSet = {};
namespace {
const bool ReGrainClipSetsKept =
    ClipSetKeep(&ReGrainClipSet, "grain") && ClipSetKeep(&ReGrainCompClipSet, "grain composite");
}
int32_t regrainMode = 0, regrainCompositing = 0, regrainBackMode = 0, regrainMatteMode = 0;
int32_t regrainStock = 0;
int32_t regrainSetMenu = 1, regrainMono = 0;
int32_t regrainCrop = 0, regrainExclusive = 0, regrainShow[3] = {1, 1, 1};

void ReGrainInit() {
    if (ReGrainPageNode) return;
    ReGrainPageNode = new ReGrainNode();
    ReGrainCurvesInit(ReGrainPageNode);
    LoadRecords();
    ModuleInit(&ReGrainInfo, 1);
}

void ReGrainUnInit() {
    if (ModuleInfo == &ReGrainInfo) ModuleInfo = nullptr;
    ReGrainCurvesUnInit();
    delete ReGrainPageNode;
    ReGrainPageNode = nullptr;
}

namespace {

// A character on the viewer: the curve editor's modes while the custom curves are shown.
int CurveKey(int c) {
    return ReGrainCurvesKey(c, regrainSetMenu);
}

} // namespace

void ReGrainEnter() {
    if (!ReGrainPageNode) ReGrainInit();
    GrainPageOpen(&ReGrainInfo, CurveKey);
}

namespace {

// The page on the front clip picked.
void Enter(bool compositing) {
    if (!ReGrainPageNode) ReGrainInit();
    ClipRecord* front = FrontClipPtr;
    if (!front || front->Frames <= 0) Error(532, front ? front->name : "");
    if (compositing && (!BackClipPtr || !MatteClipPtr)) compositing = false;
    ReGrainInfo.Clip[0] = front;
    ReGrainInfo.Clip[1] = compositing ? BackClipPtr : nullptr;
    ReGrainInfo.Clip[2] = compositing ? MatteClipPtr : nullptr;
    ReGrainInfo.Buffer[1] = compositing ? FrameF : nullptr;
    ReGrainInfo.Buffer[2] = compositing ? FrameG : nullptr;
    ReGrainInfo.FrontFrame = std::max(int(FrontFrame), 0);
    ReGrainInfo.Quick = 0;
    ReGrainInfo.Show = 1;
    regrainCompositing = compositing ? 1 : 0;
    ReGrainNode* n = ReGrainPageNode;
    regrainSetCallbacks(n, nullptr, nullptr, compositing ? ReadByTheFrame : nullptr, nullptr,
                        compositing ? ReadByTheFrame : nullptr, nullptr, nullptr, nullptr, nullptr);
    regrainBackMode = n->backMode.value;
    regrainMatteMode = n->matteMode.value;
    n->frameCount = front->Frames;
    Bind(n);
    n->flush(63);
    FrontShown = BackShown = MatteShown = -1;
    LoadRecords();
    ReGrainBuildSwatches(n, !Monochrome(n->filmStock.value));
    ModuleSetup(&ReGrainInfo);
    ModuleUpdateSetup(&ReGrainInfo);
    GrainPageViewer();
    TimeLineUpdate();
    MenuUpdate(&ModuleFrameNumeric, 1);
    MenuUpdate(&ModuleFramesNumeric, 1);
}

} // namespace

void ReGrainSelect() {
    if (regrainMode == 1) {
        if (!ClipSelect(ROLE_FRONT | ROLE_BACK | ROLE_MATTE | ROLE_DESTINATION,
                        CLIP_SELECT_CLEAR | CLIP_SELECT_SAVE))
            return;
        ClipSetSave(&ReGrainCompClipSet);
        Enter(true);
        return;
    }
    if (!ClipSelect(ROLE_FRONT | ROLE_DESTINATION, CLIP_SELECT_CLEAR | CLIP_SELECT_SAVE)) return;
    ClipSetSave(&ReGrainClipSet);
    Enter(false);
}

ClipSetRecord* ReGrainSameSet(int mode) {
    if (mode == 1) return ClipSetValid(&ReGrainCompClipSet) ? &ReGrainCompClipSet : nullptr;
    if (ClipSetValid(&ReGrainClipSet)) return &ReGrainClipSet;
    return ClipSetValid(&ReGrainCompClipSet) ? &ReGrainCompClipSet : nullptr;
}

void ReGrainSame() {
    ClipSetRecord* set = ReGrainSameSet(regrainMode);
    if (!set) Error(331);
    // Plain after a compositing selection: its front alone.
    if (GrainPageSame(set)) Enter(regrainMode == 1);
}

void ReGrainValueChanged(int i, int phase) {
    if (ReGrainSliderAction(ReGrainPageNode, i, phase)) Rerender();
}

void ReGrainStockChanged() {
    Stock();
}

void ReGrainRerender() {
    Rerender();
}

void ReGrainValuesChanged() {
    LoadRecords();
    if (ReGrainPageNode)
        ReGrainBuildSwatches(ReGrainPageNode, !Monochrome(ReGrainPageNode->filmStock.value));
    Rerender();
}

int ReGrainSetCrop(float fx1, float fy1, float fx2, float fy2) {
    if (!GrainSetCrop(ReGrainPageNode, "REGRAIN", fx1, fy1, fx2, fy2, 15)) return 0;
    Rerender();
    return 1;
}

int ReGrainMeasureDrag(float fx1, float fy1, float fx2, float fy2) {
    ReGrainNode* n = ReGrainPageNode;
    int a[4];
    if (!n || !GrainAreaFromDrag(fx1, fy1, fx2, fy2, n->frameWidth, n->frameHeight, a)) return 0;
    FollowShow();
    if (!regrainMeasure(n, a[0], a[1], a[2], a[3])) return 0;
    Log("REGRAIN : grain measured over %d,%d to %d,%d\n", a[0], a[1], a[2], a[3]);
    ReGrainSyncSliders(n, 0);
    Rerender();
    return 1;
}

void ReGrainProcess() {
    GrainProcessWhole(&ReGrainInfo, ReGrainPageNode, &regrainCrop);
    Rerender();
}

#define PHASED(f) reinterpret_cast<void (*)()>(static_cast<void (*)(int)>(f))

MenuFunctionRecord ReGrainMenuFunctions[] = {
    {"ReGrainEnter", MENU_TYPE_BUTTON, kButton, nullptr, ReGrainEnter, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"ReGrainSelect", MENU_TYPE_BUTTON, kButton, nullptr, ReGrainSelect, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"ReGrainSame", MENU_TYPE_BUTTON, kButton, nullptr, ReGrainSame, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"ReGrainDisplay", MENU_TYPE_BUTTON, 0, nullptr, ViewingPC, nullptr, 0, ViewingDisplay,
     ViewingMenuPickBuffer, ViewingGhost},
    {"ReGrainExit", MENU_TYPE_BUTTON, kButton, nullptr, End, nullptr, 0, nullptr, MenuPickRect,
     nullptr},
    {"ReGrainProcess", MENU_TYPE_BUTTON, kButton, nullptr, ReGrainProcess, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"ReGrainFront", MENU_TYPE_INT, 0x213, &ReGrainInfo.Show, ModuleSetDisplay, nullptr, 1, nullptr,
     MenuPickRect, nullptr},
    {"ReGrainResult", MENU_TYPE_INT, 0x213, &ReGrainInfo.Show, ModuleSetDisplay, nullptr,
     MODULE_SHOW_RESULT, nullptr, MenuPickRect, nullptr},
    {"ReGrainStock", MENU_TYPE_INT, kGroup, &regrainStock, ReGrainStockChanged, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"ReGrainRedGain", MENU_TYPE_FLOAT, kValue, &regrainValues[0], PHASED(Slider<0>), nullptr, 0,
     nullptr, MenuPickRect, nullptr},
    {"ReGrainGreenGain", MENU_TYPE_FLOAT, kValue, &regrainValues[1], PHASED(Slider<1>), nullptr, 0,
     nullptr, MenuPickRect, nullptr},
    {"ReGrainBlueGain", MENU_TYPE_FLOAT, kValue, &regrainValues[2], PHASED(Slider<2>), nullptr, 0,
     nullptr, MenuPickRect, nullptr},
    {"ReGrainRedRadiusX", MENU_TYPE_FLOAT, kValue, &regrainValues[3], PHASED(Slider<3>), nullptr, 0,
     nullptr, MenuPickRect, nullptr},
    {"ReGrainGreenRadiusX", MENU_TYPE_FLOAT, kValue, &regrainValues[4], PHASED(Slider<4>), nullptr,
     0, nullptr, MenuPickRect, nullptr},
    {"ReGrainBlueRadiusX", MENU_TYPE_FLOAT, kValue, &regrainValues[5], PHASED(Slider<5>), nullptr,
     0, nullptr, MenuPickRect, nullptr},
    {"ReGrainRedRadiusY", MENU_TYPE_FLOAT, kValue, &regrainValues[6], PHASED(Slider<6>), nullptr, 0,
     nullptr, MenuPickRect, nullptr},
    {"ReGrainGreenRadiusY", MENU_TYPE_FLOAT, kValue, &regrainValues[7], PHASED(Slider<7>), nullptr,
     0, nullptr, MenuPickRect, nullptr},
    {"ReGrainBlueRadiusY", MENU_TYPE_FLOAT, kValue, &regrainValues[8], PHASED(Slider<8>), nullptr,
     0, nullptr, MenuPickRect, nullptr},
    {"ReGrainFStop", MENU_TYPE_FLOAT, kValue, &regrainValues[9], PHASED(Slider<9>), nullptr, 0,
     nullptr, MenuPickRect, nullptr},
    {"ReGrainMode", MENU_TYPE_INT, 0x213, &regrainMode, nullptr, nullptr, 0, nullptr, MenuPickRect,
     nullptr},
    {"ReGrainBack", MENU_TYPE_INT, 0x213, &ReGrainInfo.Show, ModuleSetDisplay, nullptr, 2, nullptr,
     MenuPickRect, nullptr},
    {"ReGrainMatte", MENU_TYPE_INT, 0x213, &ReGrainInfo.Show, ModuleSetDisplay, nullptr, 4, nullptr,
     MenuPickRect, nullptr},
    {"ReGrainPlay", MENU_TYPE_BUTTON, kButton, nullptr, Play, nullptr, 0, nullptr, MenuPickRect,
     nullptr},
    {"ReGrainLoadFront", MENU_TYPE_BUTTON, MENU_FN_WAIT_RELEASE, nullptr, nullptr,
     LoadClip<ROLE_FRONT>, 0, DrawNothing, GrainPickWithAlt, AltCursor<2>},
    {"ReGrainLoadBack", MENU_TYPE_BUTTON, MENU_FN_WAIT_RELEASE, nullptr, nullptr,
     LoadClip<ROLE_BACK>, 0, DrawNothing, GrainPickWithAlt, AltCursor<3>},
    {"ReGrainLoadMatte", MENU_TYPE_BUTTON, MENU_FN_WAIT_RELEASE, nullptr, nullptr,
     LoadClip<ROLE_MATTE>, 0, DrawNothing, GrainPickWithAlt, AltCursor<4>},
    {"ReGrainBackMode", MENU_TYPE_INT, 0x213, &regrainBackMode, Modes, nullptr, 1, nullptr,
     MenuPickRect, nullptr},
    {"ReGrainMatteMode", MENU_TYPE_INT, 0x213, &regrainMatteMode, Modes, nullptr, 1, nullptr,
     MenuPickRect, nullptr},
    {"ReGrainSetMenu", MENU_TYPE_INT, kGroup, &regrainSetMenu, Stock, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"ReGrainMonochrome", MENU_TYPE_BOOLEAN, kToggle, &regrainMono, Stock, nullptr, 1, nullptr,
     MenuPickRect, nullptr},
    {"ReGrainCrop", MENU_TYPE_BOOLEAN, kToggle, &regrainCrop, Crop, nullptr, 1, nullptr,
     MenuPickRect, nullptr},
    {"ReGrainExcl", MENU_TYPE_BOOLEAN, kToggle, &regrainExclusive, Channels, nullptr, 1, nullptr,
     MenuPickRect, nullptr},
    {"ReGrainShowRed", MENU_TYPE_BOOLEAN, kToggle, &regrainShow[0], Channels, nullptr, 1, nullptr,
     MenuPickRect, nullptr},
    {"ReGrainShowGreen", MENU_TYPE_BOOLEAN, kToggle, &regrainShow[1], Channels, nullptr, 1, nullptr,
     MenuPickRect, nullptr},
    {"ReGrainShowBlue", MENU_TYPE_BOOLEAN, kToggle, &regrainShow[2], Channels, nullptr, 1, nullptr,
     MenuPickRect, nullptr},
    {"ReGrainPropGain", MENU_TYPE_BOOLEAN, kToggle, &regrainProp[0], nullptr, nullptr, 1, nullptr,
     MenuPickRect, nullptr},
    {"ReGrainPropRadiusX", MENU_TYPE_BOOLEAN, kToggle, &regrainProp[1], nullptr, nullptr, 1,
     nullptr, MenuPickRect, nullptr},
    {"ReGrainPropRadiusY", MENU_TYPE_BOOLEAN, kToggle, &regrainProp[2], nullptr, nullptr, 1,
     nullptr, MenuPickRect, nullptr},
    {"ReGrainRedGainSlider", MENU_TYPE_FLOAT, kSlider, &regrainValues[0], PHASED(Slider<0>),
     nullptr, 0, DrawSlider<0>, MenuPickRect, nullptr},
    {"ReGrainGreenGainSlider", MENU_TYPE_FLOAT, kSlider, &regrainValues[1], PHASED(Slider<1>),
     nullptr, 0, DrawSlider<1>, MenuPickRect, nullptr},
    {"ReGrainBlueGainSlider", MENU_TYPE_FLOAT, kSlider, &regrainValues[2], PHASED(Slider<2>),
     nullptr, 0, DrawSlider<2>, MenuPickRect, nullptr},
    {"ReGrainRedRadiusXSlider", MENU_TYPE_FLOAT, kSlider, &regrainValues[3], PHASED(Slider<3>),
     nullptr, 0, DrawSlider<3>, MenuPickRect, nullptr},
    {"ReGrainGreenRadiusXSlider", MENU_TYPE_FLOAT, kSlider, &regrainValues[4], PHASED(Slider<4>),
     nullptr, 0, DrawSlider<4>, MenuPickRect, nullptr},
    {"ReGrainBlueRadiusXSlider", MENU_TYPE_FLOAT, kSlider, &regrainValues[5], PHASED(Slider<5>),
     nullptr, 0, DrawSlider<5>, MenuPickRect, nullptr},
    {"ReGrainRedRadiusYSlider", MENU_TYPE_FLOAT, kSlider, &regrainValues[6], PHASED(Slider<6>),
     nullptr, 0, DrawSlider<6>, MenuPickRect, nullptr},
    {"ReGrainGreenRadiusYSlider", MENU_TYPE_FLOAT, kSlider, &regrainValues[7], PHASED(Slider<7>),
     nullptr, 0, DrawSlider<7>, MenuPickRect, nullptr},
    {"ReGrainBlueRadiusYSlider", MENU_TYPE_FLOAT, kSlider, &regrainValues[8], PHASED(Slider<8>),
     nullptr, 0, DrawSlider<8>, MenuPickRect, nullptr},
    {"ReGrainGrain", MENU_TYPE_BUTTON, 0, nullptr, nullptr, nullptr, 0, DrawGrain, nullptr,
     nullptr},
    {"ReGrainLoad", MENU_TYPE_TEXT, 0x28e, &ReGrainLoadRecord, LibraryFileInit, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"ReGrainSave", MENU_TYPE_TEXT, 0x28e, &ReGrainSaveRecord, LibraryFileInit, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"ReGrainRemove", MENU_TYPE_TEXT, 0x28e, &ReGrainRemoveRecord, LibraryFileInit, nullptr, 0,
     nullptr, MenuPickRect, nullptr},
    {"ReGrainResetAll", MENU_TYPE_BUTTON, kButton, nullptr, ResetAll, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"ReGrainUndoAll", MENU_TYPE_BUTTON, kButton, nullptr, UndoAll, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"ReGrainResetType", MENU_TYPE_BUTTON, kButton, nullptr, ResetType, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"ReGrainUndoType", MENU_TYPE_BUTTON, kButton, nullptr, UndoType, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"RegrainResetCustom", MENU_TYPE_BUTTON, kButton, nullptr, ResetCustom, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"RegrainUndoCustom", MENU_TYPE_BUTTON, kButton, nullptr, UndoCustom, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"ReGrainCurves", MENU_TYPE_BUTTON, 0, &ReGrainCurveEditor, ReGrainCurvesPress, nullptr, 0,
     ReGrainCurvesDraw, MenuPickRect, ReGrainCurvesNotify},
    {"RegrainCurvesMode", MENU_TYPE_INT, 0x213, &regrainCurvesMode, ReGrainCurvesSetMode, nullptr,
     0, nullptr, MenuPickRect, nullptr},
    {"RegrainCurvesHome", MENU_TYPE_BUTTON, kButton, nullptr, ReGrainCurvesHome, nullptr, 0,
     nullptr, MenuPickRect, nullptr},
    {"RegrainPlotColour", MENU_TYPE_BUTTON, kButton, nullptr, ReGrainPlotColour, nullptr, 0,
     nullptr, MenuPickRect, nullptr},
    {"", MENU_TYPE_END, 0, nullptr, nullptr, nullptr, 0, nullptr, nullptr, nullptr},
};

#undef PHASED
