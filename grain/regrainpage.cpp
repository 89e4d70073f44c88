// The grain-synthesis page: its module record on the effect-module frame, the selection of the
// clips, rendering through the page's ReGrainNode, the stock, gain, radius and f-stop values,
// and processing into a new clip through the frame's output loop.
#include "grain/regrainpage.h"

#include "base/error.h"
#include "edit/timeline.h"
#include "frames/framesinit.h"
#include "frames/memory.h"
#include "grain/filmstock.h"
#include "grain/grainpage.h"
#include "menu/menu.h"
#include "menu/viewing.h"
#include "reels/clipselect.h"
#include "reels/roles.h"

#include <algorithm>

namespace {

constexpr uint32_t kButton =
    MENU_FN_WAIT_RELEASE | MENU_FN_REDRAW_PAGE | MENU_FN_REDRAW_ITEM | MENU_FN_TITLE;
constexpr uint32_t kValue = MENU_FN_EDIT | MENU_FN_TITLE | MENU_FN_REDRAW_ITEM | MENU_FN_FORMAT;
constexpr uint32_t kGroup = MENU_FN_SET | MENU_FN_TITLE | MENU_FN_REDRAW_PAGE;

// The framestore frame the node's front buffer holds (-1: none yet).
int FrontShown = -1;

NodeFloatParam* Cell(ReGrainNode* n, int i) {
    NodeFloatParam* cells[10] = {
        &n->redGain,     &n->greenGain,  &n->blueGain,     &n->redRadiusX,  &n->greenRadiusX,
        &n->blueRadiusX, &n->redRadiusY, &n->greenRadiusY, &n->blueRadiusY, &n->fStop};
    return cells[i];
}

// The records follow the node's cells (clamped into their ranges).
void LoadRecords() {
    ReGrainNode* n = ReGrainPageNode;
    if (!n) return;
    for (int i = 0; i < 10; i++) {
        NodeFloatParam* c = Cell(n, i);
        c->value = std::clamp(c->value, c->min, c->max);
        NumericFloatRecord& r = regrainValues[i];
        r.minimum = c->min;
        r.maximum = c->max;
        r.increment = c->step;
        if (r.value != c->value) {
            r.value = c->value;
            MenuUpdate(&r, 0);
        }
    }
    regrainStock = std::clamp(n->filmStock.value, 0, FILM_STOCK_COUNT - 1);
}

bool Current() {
    return ModuleInfo == &ReGrainInfo && ReGrainInfo.Clip[0] && ReGrainPageNode;
}

void Rerender() {
    if (Current()) ModuleCurrentFrameUpdate();
}

void Render(int frame, int draw) {
    ReGrainNode* n = ReGrainPageNode;
    ModuleRecord& m = ReGrainInfo;
    if (!draw || !n || !m.Buffer[0] || !m.Result) return;
    if (!regrainSetBuffers(n, FrameWidth, FrameHeight, FrameBufferSize,
                           static_cast<unsigned char*>(m.Buffer[0]), nullptr, nullptr,
                           static_cast<unsigned char*>(FrameB), static_cast<unsigned char*>(FrameC),
                           static_cast<unsigned char*>(m.Result)))
        return;
    // A front read anew is laid under the same grain again.
    int flags = 0;
    if (m.LastRead[0] != FrontShown) {
        FrontShown = m.LastRead[0];
        flags = GRAIN_LUT_RED | GRAIN_LUT_GREEN | GRAIN_LUT_BLUE;
    }
    n->render(frame, flags);
}

int NeedRender(int) {
    return 1;
}

void End() {
    GrainPageClose();
    ModuleEnd(&ReGrainInfo);
    PushMenu(-1);
    MenuDisplay();
}

void RedGain(int phase) {
    ReGrainValueChanged(0, phase);
}
void GreenGain(int phase) {
    ReGrainValueChanged(1, phase);
}
void BlueGain(int phase) {
    ReGrainValueChanged(2, phase);
}
void RedRadiusX(int phase) {
    ReGrainValueChanged(3, phase);
}
void GreenRadiusX(int phase) {
    ReGrainValueChanged(4, phase);
}
void BlueRadiusX(int phase) {
    ReGrainValueChanged(5, phase);
}
void RedRadiusY(int phase) {
    ReGrainValueChanged(6, phase);
}
void GreenRadiusY(int phase) {
    ReGrainValueChanged(7, phase);
}
void BlueRadiusY(int phase) {
    ReGrainValueChanged(8, phase);
}
void FStop(int phase) {
    ReGrainValueChanged(9, phase);
}

} // namespace

ModuleRecord ReGrainInfo = {
    .Name = "REGRAIN",
    .RenderHook = Render,
    .NeedRenderHook = NeedRender,
};
ReGrainNode* ReGrainPageNode = nullptr;
ClipSetRecord ReGrainClipSet = {};
int32_t regrainStock = 0;
NumericFloatRecord regrainValues[10] = {
    {0, 0, 10, 0.01f}, {0, 0, 10, 0.01f}, {0, 0, 10, 0.01f}, {0, 0, 100, 1}, {0, 0, 100, 1},
    {0, 0, 100, 1},    {0, 0, 100, 1},    {0, 0, 100, 1},    {0, 0, 100, 1}, {0, -3, 3, 1},
};

void ReGrainInit() {
    if (ReGrainPageNode) return;
    ReGrainPageNode = new ReGrainNode();
    LoadRecords();
    ModuleInit(&ReGrainInfo, 1);
}

void ReGrainUnInit() {
    if (ModuleInfo == &ReGrainInfo) ModuleInfo = nullptr;
    delete ReGrainPageNode;
    ReGrainPageNode = nullptr;
}

void ReGrainEnter() {
    if (!ReGrainPageNode) ReGrainInit();
    GrainPageOpen(&ReGrainInfo);
}

namespace {

// The page on the front clip picked.
void Enter() {
    if (!ReGrainPageNode) ReGrainInit();
    ClipRecord* front = FrontClipPtr;
    if (!front || front->Frames <= 0) Error(532, front ? front->name : "");
    ReGrainInfo.Clip[0] = front;
    ReGrainInfo.FrontFrame = std::max(int(FrontFrame), 0);
    ReGrainInfo.Quick = 0;
    ReGrainInfo.Show = 1;
    ReGrainPageNode->frameCount = front->Frames;
    ReGrainPageNode->flush(0x27);
    FrontShown = -1;
    LoadRecords();
    ModuleSetup(&ReGrainInfo);
    ModuleUpdateSetup(&ReGrainInfo);
    TimeLineUpdate();
    MenuUpdate(&ModuleFrameNumeric, 1);
    MenuUpdate(&ModuleFramesNumeric, 1);
}

} // namespace

void ReGrainSelect() {
    if (!ClipSelect(ROLE_FRONT | ROLE_DESTINATION, CLIP_SELECT_CLEAR | CLIP_SELECT_SAVE)) return;
    ClipSetSave(&ReGrainClipSet);
    Enter();
}

void ReGrainSame() {
    if (GrainPageSame(&ReGrainClipSet)) Enter();
}

void ReGrainValueChanged(int i, int phase) {
    ReGrainNode* n = ReGrainPageNode;
    if (!n || i < 0 || i > 9 || phase == NUMERIC_OPENED || phase == NUMERIC_UPDATED) return;
    Cell(n, i)->value = regrainValues[i].value;
    Rerender();
}

void ReGrainStockChanged() {
    if (!ReGrainPageNode) return;
    ReGrainPageNode->filmStock.value = std::clamp(int(regrainStock), 0, FILM_STOCK_COUNT - 1);
    Rerender();
}

void ReGrainProcess() {
    GrainPageProcess(&ReGrainInfo);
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
    {"ReGrainRedGain", MENU_TYPE_FLOAT, kValue, &regrainValues[0], PHASED(RedGain), nullptr, 0,
     nullptr, MenuPickRect, nullptr},
    {"ReGrainGreenGain", MENU_TYPE_FLOAT, kValue, &regrainValues[1], PHASED(GreenGain), nullptr, 0,
     nullptr, MenuPickRect, nullptr},
    {"ReGrainBlueGain", MENU_TYPE_FLOAT, kValue, &regrainValues[2], PHASED(BlueGain), nullptr, 0,
     nullptr, MenuPickRect, nullptr},
    {"ReGrainRedRadiusX", MENU_TYPE_FLOAT, kValue, &regrainValues[3], PHASED(RedRadiusX), nullptr,
     0, nullptr, MenuPickRect, nullptr},
    {"ReGrainGreenRadiusX", MENU_TYPE_FLOAT, kValue, &regrainValues[4], PHASED(GreenRadiusX),
     nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"ReGrainBlueRadiusX", MENU_TYPE_FLOAT, kValue, &regrainValues[5], PHASED(BlueRadiusX), nullptr,
     0, nullptr, MenuPickRect, nullptr},
    {"ReGrainRedRadiusY", MENU_TYPE_FLOAT, kValue, &regrainValues[6], PHASED(RedRadiusY), nullptr,
     0, nullptr, MenuPickRect, nullptr},
    {"ReGrainGreenRadiusY", MENU_TYPE_FLOAT, kValue, &regrainValues[7], PHASED(GreenRadiusY),
     nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"ReGrainBlueRadiusY", MENU_TYPE_FLOAT, kValue, &regrainValues[8], PHASED(BlueRadiusY), nullptr,
     0, nullptr, MenuPickRect, nullptr},
    {"ReGrainFStop", MENU_TYPE_FLOAT, kValue, &regrainValues[9], PHASED(FStop), nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"", MENU_TYPE_END, 0, nullptr, nullptr, nullptr, 0, nullptr, nullptr, nullptr},
};
