// The glow page: its module record and animated values, the selection of the clips, rendering
// through the glow kernel, the shared timeline while the page is open, and its menu functions.
#include "colour/glowpage.h"

#include "base/error.h"
#include "base/log.h"
#include "base/message.h"
#include "channel/channel.h"
#include "colour/pagerows.h"
#include "display/graphics.h"
#include "edit/timeline.h"
#include "frame/colordepth.h"
#include "frames/memory.h"
#include "menu/menu.h"
#include "menu/viewing.h"
#include "reels/clipselect.h"
#include "reels/roles.h"

#include <algorithm>
#include <cmath>

namespace {

// Nothing to process, and no destination for the new clip.
constexpr int ERR_NO_FRONT = 435, ERR_NO_DESTINATION = 436;
// A run the pen stopped: the effect frame's own number for it (its text says at which frame),
// and the program's processing abort, which every processing page raises.
constexpr int ERR_FRAME_STOPPED = 786, ERR_PEN = 5;

ModuleParamRecord* const GlowRows[5] = {&OpticsThreshold, &OpticsSoftness, &OpticsRadiusX,
                                        &OpticsRadiusY, &OpticsIntensity};
const char* const RowNames[5] = {"Threshold", "Softness", "RadiusX", "RadiusY", "Intensity"};
const float Defaults[5] = {75, 10, 8, 8, 100};

// A channel's value at a frame: interpolated between its keys, else the value it holds.
float ValueAt(Channel* c, float frame) {
    if (!c) return 0;
    return c->keys.empty() ? ChGetCurrentValue(c) : ChGetInterpolatedValue(c, frame);
}

// The rows show the channels' values at the frame.
void ShowValuesAt(int frame) {
    for (ModuleParamRecord* row : GlowRows)
        if (row->channel) {
            row->numeric.value = ValueAt(row->channel, float(frame));
            ChSetValue(row->channel, row->numeric.value);
            MenuUpdate(row, 1);
        }
}

void GlowRender(int f, int draw) {
    OpticsRender(f, draw);
}

int GlowNeedRender(int) {
    return 1;
}

// The page's frame moved (by the timeline or the page): the inputs read there, the values
// shown, the glow rendered and drawn.
void FrameMoved() {
    if (ModuleInfo != &OpticsInfo || !OpticsInfo.Clip[0]) return;
    ModuleFrameNumeric.value = std::clamp(ModuleFrameNumeric.value, 1, ModuleFrameNumeric.maximum);
    ModuleLoadFrames(ModuleFrameNumeric.value, 0);
    ModuleCurrentFrameUpdate();
    MenuUpdate(&ModuleFrameNumeric, 1);
}

// The nearest key of any value before (direction -1) or after (+1) the current frame.
void ToKey(int direction) {
    const float now = float(ModuleFrameNumeric.value);
    float best = direction < 0 ? -1e9f : 1e9f;
    for (ModuleParamRecord* row : GlowRows)
        if (row->channel)
            for (const ChannelKeyRecord& k : row->channel->keys) {
                const float f = k.frame;
                if (direction < 0 && f < now && f > best) best = f;
                if (direction > 0 && f > now && f < best) best = f;
            }
    if (std::fabs(best) >= 1e9f) return;
    ModuleFrameNumeric.value = int(std::lround(best));
    FrameMoved();
}

void PreviousKey() {
    ToKey(-1);
}
void NextKey() {
    ToKey(1);
}

// Plays through the frames towards one end, each rendered and shown, until the pen is pressed.
void Play(int step) {
    while (ModuleInfo == &OpticsInfo && OpticsInfo.Clip[0]) {
        const int next = ModuleFrameNumeric.value + step;
        if (next < 1 || next > ModuleFrameNumeric.maximum) break;
        ModuleFrameNumeric.value = next;
        FrameMoved();
        if (MenuDevice.penRead && MenuDevice.penRead() > 0) break;
    }
}
void Backward() {
    Play(-1);
}
void Forward() {
    Play(1);
}

void GlowSelect() {
    const int roles = ROLE_FRONT | (OpticsWithMatte ? ROLE_MATTE : 0) | ROLE_DESTINATION;
    if (!ClipSelect(roles, CLIP_SELECT_CLEAR | CLIP_SELECT_SAVE)) return;
    OpticsSetup(FrontClipPtr, OpticsWithMatte ? MatteClipPtr : nullptr);
}

// A value typed or dragged: set, keyed at the current frame while auto-key is on (or where a
// key already is), and the frame rendered again.
void GlowValueChanged(int phase) {
    auto* row = static_cast<ModuleParamRecord*>(NumericAddress);
    if (phase == NUMERIC_OPENED || phase == NUMERIC_UPDATED || !row || !row->channel) return;
    const float f = float(ModuleFrameNumeric.value);
    Channel* c = row->channel;
    ChannelKeyRecord* key = ChGetKeyFromFrame(c, f);
    if (key && ChKeyGetValueLock(key)) return;
    ChSetValue(c, row->numeric.value);
    if (OpticsInfo.AutoKey || key) ChKey(c, f, 1);
    if (phase == NUMERIC_DRAG_STEP) return;
    if (ModuleInfo == &OpticsInfo && OpticsInfo.Clip[0]) ModuleCurrentFrameUpdate();
}

// The plain values and the tint: the frame rendered again.
void Rerender() {
    if (ModuleInfo == &OpticsInfo && OpticsInfo.Clip[0]) ModuleCurrentFrameUpdate();
}
void PassesChanged(int phase) {
    if (phase == NUMERIC_STORED || phase == NUMERIC_DRAG_END || phase == NUMERIC_PLUS ||
        phase == NUMERIC_MINUS)
        Rerender();
}
void TintPicked(int phase, int) {
    if (phase != COLOR_PICKER_OPENED) Rerender();
}

void GlowEnd() {
    OpticsLeave();
    PushMenu(-1);
    MenuDisplay();
}

} // namespace

ModuleRecord OpticsInfo = {
    .Name = "GLOW",
    .RenderHook = GlowRender,
    .NeedRenderHook = GlowNeedRender,
};
ModuleParamRecord OpticsThreshold = {{75, 0, 100, 0.5f}, nullptr};
ModuleParamRecord OpticsSoftness = {{10, 0, 100, 0.5f}, nullptr};
ModuleParamRecord OpticsRadiusX = {{8, 0, 200, 1}, nullptr};
ModuleParamRecord OpticsRadiusY = {{8, 0, 200, 1}, nullptr};
ModuleParamRecord OpticsIntensity = {{100, 0, 1000, 1}, nullptr};
ColorPickerColour OpticsTint = {255, 255, 255, 255};
int32_t OpticsBlend = GLOW_SCREEN;
NumericRecord OpticsPasses = {3, 1, 10, 1.0f};
int32_t OpticsWithMatte = 0;

void OpticsInit() {
    if (GlowRows[0]->channel) return;
    for (int i = 0; i < 5; i++) {
        Channel* c = ChAllocate(RowNames[i]);
        if (!c) Error(80);
        ChSetDefaultValue(c, Defaults[i]);
        ChSetValue(c, Defaults[i]);
        ChSetValueClipping(c, 1, GlowRows[i]->numeric.minimum, GlowRows[i]->numeric.maximum);
        GlowRows[i]->channel = c;
        GlowRows[i]->numeric.value = Defaults[i];
    }
    const uint16_t lmt = ClrGetLmt();
    OpticsTint = {lmt, lmt, lmt, lmt};
    OpticsInfo.AutoKey = 1;
    ModuleInit(&OpticsInfo, 1 | 4);
}

void OpticsUnInit() {
    if (TimeLineRegistered.frame == &ModuleFrameNumeric && ModuleInfo == &OpticsInfo)
        TimeLineClearCallback();
    for (ModuleParamRecord* row : GlowRows)
        ChDispose(&row->channel);
    if (ModuleInfo == &OpticsInfo) ModuleInfo = nullptr;
}

void OpticsEnter() {
    if (!GlowRows[0]->channel) OpticsInit();
    if (OpticsInfo.Clip[0]) ModuleSetup(&OpticsInfo);
    TimeLineSetCallback(FrameMoved, PreviousKey, FrameMoved, Backward, Forward, FrameMoved, NextKey,
                        FrameMoved, &ModuleFrameNumeric, &ModuleFramesNumeric, FrameMoved);
    TimeLineUpdate();
}

void OpticsLeave() {
    TimeLineClearCallback();
    ModuleEnd(&OpticsInfo);
}

void OpticsSetup(ClipRecord* front, ClipRecord* matte) {
    if (!GlowRows[0]->channel) OpticsInit();
    if (!front || front->Frames <= 0) Error(532, front ? front->name : "");
    if (matte && matte->Frames <= 0) Error(532, matte->name);
    OpticsInfo.Clip[0] = front;
    OpticsInfo.Clip[2] = matte;
    OpticsInfo.FrontFrame = 0;
    OpticsInfo.Quick = 0;
    ModuleSetup(&OpticsInfo);
    ModuleUpdateSetup(&OpticsInfo);
    TimeLineUpdate();
    MenuUpdate(&ModuleFrameNumeric, 1);
    MenuUpdate(&ModuleFramesNumeric, 1);
}

GlowParams OpticsParamsAt(int frame) {
    GlowParams p;
    const float f = float(frame);
    p.threshold = ValueAt(OpticsThreshold.channel, f);
    p.softness = ValueAt(OpticsSoftness.channel, f);
    p.radiusX = int(std::lround(ValueAt(OpticsRadiusX.channel, f)));
    p.radiusY = int(std::lround(ValueAt(OpticsRadiusY.channel, f)));
    p.intensity = ValueAt(OpticsIntensity.channel, f);
    const double lmt = ClrGetLmt();
    p.tint[0] = OpticsTint.r / lmt;
    p.tint[1] = OpticsTint.g / lmt;
    p.tint[2] = OpticsTint.b / lmt;
    p.blend = OpticsBlend == GLOW_ADD ? GLOW_ADD : GLOW_SCREEN;
    p.passes = std::clamp(int(OpticsPasses.value), 1, 10);
    return p;
}

void OpticsRender(int frame, int draw) {
    ShowValuesAt(frame);
    if (!draw) return;
    const ModuleRecord& m = OpticsInfo;
    if (!m.Buffer[0] || !m.Result) return;
    const GlowParams p = OpticsParamsAt(frame);
    GlowFrame(m.Buffer[0], m.Clip[2] ? m.Buffer[2] : nullptr, m.Result, FrameD, p);
}

void OpticsProcess() {
    ClipRecord* front = OpticsInfo.Clip[0];
    if (!front || front->Frames <= 0) Error(ERR_NO_FRONT);
    // Reels 18 and 19 take no new clips (RoleSet refuses them).
    if (DestinationReel < 0 || DestinationReel >= 18) Error(ERR_NO_DESTINATION);
    if (ModuleInfo != &OpticsInfo) ModuleSetup(&OpticsInfo);
    try {
        ModuleProcess();
    } catch (const ErrorJump& j) {
        if (j.number != ERR_FRAME_STOPPED) throw;
        // The clip and the recorder bracket are closed by now, the frames done kept: the log
        // keeps where it stopped, the operator sees the abort as on the other processing pages.
        Log("%s\n", ErrorLastText());
        Error(ERR_PEN);
    }
}

#define PHASED(f) reinterpret_cast<void (*)()>(static_cast<void (*)(int)>(f))
using namespace colourrows;

MenuFunctionRecord OpticsMenuFunctions[] = {
    {"OpticsEnter", MENU_TYPE_BUTTON, kButton, nullptr, OpticsEnter, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"OpticsSelect", MENU_TYPE_BUTTON, kButton, nullptr, GlowSelect, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"OpticsWithMatte", MENU_TYPE_BOOLEAN, kToggle, &OpticsWithMatte, nullptr, nullptr, 1, nullptr,
     MenuPickRect, nullptr},
    {"OpticsProcess", MENU_TYPE_BUTTON, kButton, nullptr, OpticsProcess, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"OpticsEnd", MENU_TYPE_BUTTON, kButton, nullptr, GlowEnd, nullptr, 0, nullptr, MenuPickRect,
     nullptr},
    {"OpticsDisplay", MENU_TYPE_BUTTON, 0, nullptr, ViewingPC, nullptr, 0, ViewingDisplay,
     ViewingMenuPickBuffer, ViewingGhost},
    {"OpticsThreshold", MENU_TYPE_FLOAT, kValue, &OpticsThreshold, PHASED(GlowValueChanged),
     nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"OpticsSoftness", MENU_TYPE_FLOAT, kValue, &OpticsSoftness, PHASED(GlowValueChanged), nullptr,
     0, nullptr, MenuPickRect, nullptr},
    {"OpticsRadiusX", MENU_TYPE_FLOAT, kValue, &OpticsRadiusX, PHASED(GlowValueChanged), nullptr, 0,
     nullptr, MenuPickRect, nullptr},
    {"OpticsRadiusY", MENU_TYPE_FLOAT, kValue, &OpticsRadiusY, PHASED(GlowValueChanged), nullptr, 0,
     nullptr, MenuPickRect, nullptr},
    {"OpticsIntensity", MENU_TYPE_FLOAT, kValue, &OpticsIntensity, PHASED(GlowValueChanged),
     nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"OpticsTint", MENU_TYPE_COLOR, MENU_FN_EDIT | MENU_FN_TITLE | MENU_FN_REDRAW_ITEM, &OpticsTint,
     reinterpret_cast<void (*)()>(static_cast<void (*)(int, int)>(TintPicked)), nullptr, 0,
     MenuDrawColor, MenuPickRect, nullptr},
    {"OpticsScreen", MENU_TYPE_INT, kGroup, &OpticsBlend, Rerender, nullptr, GLOW_SCREEN, nullptr,
     MenuPickRect, nullptr},
    {"OpticsAdd", MENU_TYPE_INT, kGroup, &OpticsBlend, Rerender, nullptr, GLOW_ADD, nullptr,
     MenuPickRect, nullptr},
    {"OpticsPasses", MENU_TYPE_INT, kValue, &OpticsPasses, PHASED(PassesChanged), nullptr, 0,
     nullptr, MenuPickRect, nullptr},
    {"OpticsShowFront", MENU_TYPE_INT, 0x213, &OpticsInfo.Show, ModuleSetDisplay, nullptr, 1,
     nullptr, MenuPickRect, nullptr},
    {"OpticsShowResult", MENU_TYPE_INT, 0x213, &OpticsInfo.Show, ModuleSetDisplay, nullptr, 15,
     nullptr, MenuPickRect, nullptr},
    {"OpticsAutoKey", MENU_TYPE_BOOLEAN, kToggle, &OpticsInfo.AutoKey, nullptr, nullptr, 1, nullptr,
     MenuPickRect, nullptr},
    {"", MENU_TYPE_END, 0, nullptr, nullptr, nullptr, 0, nullptr, nullptr, nullptr},
};

#undef PHASED
