// The colour page: its module record, the rows of the current tonal group, the selection of the
// clips, rendering through the indirect interface, setups, and its menu functions.
#include "colour/colourpage.h"

#include "base/error.h"
#include "base/message.h"
#include "channel/channel.h"
#include "colour/colourindirect.h"
#include "edit/dissolve.h"
#include "menu/menu.h"
#include "reels/clipselect.h"
#include "reels/reels.h"
#include "reels/roles.h"

#include <cstdio>
#include <cstring>

namespace {

ModuleParamRecord* const Rows[5] = {&ColourGain, &ColourOffset, &ColourContrast, &ColourGamma,
                                    &ColourSaturation};

void Render(int f, int draw) {
    ColourRender(f, draw);
}

int NeedRender(int) {
    return 1;
}

void ResetAll(ModuleRecord*) {
    if (ColourRecord) CorrReset(ColourRecord);
    ColourSetGroup(ColourGroup);
}

void ResetSelected(int force) {
    if (!ColourRecord) return;
    for (ModuleParamRecord* row : Rows)
        if (row->channel && (force || ChGetSelected(row->channel))) {
            DissolveRemoveKeys(row->channel);
            ChSetValue(row->channel, ChGetDefaultValue(row->channel));
        }
    ColourSetGroup(ColourGroup);
}

void RefreshRows(float frame) {
    for (ModuleParamRecord* row : Rows)
        if (row->channel) {
            row->numeric.value = ChGetInterpolatedValue(row->channel, frame);
            MenuUpdate(row, 1);
        }
}

void Select() {
    if (!ClipSelect(ROLE_FRONT | ROLE_DESTINATION, CLIP_SELECT_CLEAR | CLIP_SELECT_SAVE)) return;
    ColourSetup(FrontClipPtr);
}

void GroupChanged() {
    ColourSetGroup(ColourGroup);
    MenuReDraw = 1;
}

void Load() {
    if (!ColourLoadSetup(ColourSetupName)) Error(533, ColourSetupName, CorrSetupErrorText());
}

void Save() {
    if (!ColourSaveSetup(ColourSetupName)) Error(534, ColourSetupName);
}

} // namespace

ModuleRecord ColourInfo = {
    .Name = "COLOUR",
    .RenderHook = Render,
    .NeedRenderHook = NeedRender,
    .ResetSelectedHook = ResetSelected,
    .ResetAllHook = ResetAll,
};
CorrRecord* ColourRecord = nullptr;
int32_t ColourGroup = CORR_MASTER;
ModuleParamRecord ColourGain = {{100, 0, 1000, 1}, nullptr};
ModuleParamRecord ColourOffset = {{0, -100, 100, 1}, nullptr};
ModuleParamRecord ColourContrast = {{100, 0, 1000, 1}, nullptr};
ModuleParamRecord ColourGamma = {{1, 0.01f, 10, 0.01f}, nullptr};
ModuleParamRecord ColourSaturation = {{100, 0, 1000, 1}, nullptr};
char ColourSetupName[1024] = "None";

void ColourInit() {
    if (ColourRecord) return;
    ColourRecord = CorrAllocate("Colour");
    ModuleInit(&ColourInfo, 1);
    ColourSetGroup(CORR_MASTER);
}

void ColourUnInit() {
    for (ModuleParamRecord* row : Rows)
        row->channel = nullptr;
    CorrDispose(&ColourRecord);
}

void ColourSetGroup(int group) {
    if (group < CORR_MASTER || group > CORR_HIGHLIGHTS) group = CORR_MASTER;
    ColourGroup = group;
    if (!ColourRecord) return;
    for (int p = 0; p < 4; p++)
        Rows[p]->channel = ColourRecord->tone[group][p][CORR_ALL];
    ColourSaturation.channel = ColourRecord->saturation[group];
    RefreshRows(float(ModuleFrameNumeric.value));
}

void ColourSetup(ClipRecord* front) {
    if (!ColourRecord) ColourInit();
    if (!front || front->Frames <= 0) Error(532, front ? front->name : "");
    ColourInfo.Clip[0] = front;
    ColourInfo.FrontFrame = 0;
    ColourInfo.Quick = 0;
    ModuleSetup(&ColourInfo);
    ModuleUpdateSetup(&ColourInfo);
    ModuleBackup(&ColourInfo, 1);
    ColourSetGroup(ColourGroup);
}

void ColourRender(int f, int draw) {
    RefreshRows(float(f));
    if (!draw) return;
    ColourIndirectProcessBuffer(ColourRecord, ColourInfo.Buffer[0], nullptr, nullptr,
                                ColourInfo.Result, f);
}

int ColourLoadSetup(const char* path) {
    if (!ColourRecord || !ColourIndirectLoadSetup(path, ColourRecord)) return 0;
    if (path != ColourSetupName) std::snprintf(ColourSetupName, sizeof ColourSetupName, "%s", path);
    ColourSetGroup(ColourGroup);
    return 1;
}

int ColourSaveSetup(const char* path) {
    if (!ColourRecord || !ColourIndirectSaveSetup(path, ColourRecord)) return 0;
    if (path != ColourSetupName) std::snprintf(ColourSetupName, sizeof ColourSetupName, "%s", path);
    return 1;
}

#define PHASED(f) reinterpret_cast<void (*)()>(static_cast<void (*)(int)>(f))
namespace {
constexpr uint32_t kButton =
    MENU_FN_WAIT_RELEASE | MENU_FN_REDRAW_PAGE | MENU_FN_REDRAW_ITEM | MENU_FN_TITLE;
constexpr uint32_t kValue = MENU_FN_EDIT | MENU_FN_TITLE | MENU_FN_REDRAW_ITEM | MENU_FN_FORMAT;
constexpr uint32_t kGroup = MENU_FN_SET | MENU_FN_TITLE | MENU_FN_REDRAW_PAGE;
} // namespace

MenuFunctionRecord ColourMenuFunctions[] = {
    {"ColourSelect", MENU_TYPE_BUTTON, kButton, nullptr, Select, nullptr, 0, nullptr, MenuPickRect,
     nullptr},
    {"ColourMaster", MENU_TYPE_INT, kGroup, &ColourGroup, GroupChanged, nullptr, CORR_MASTER,
     nullptr, MenuPickRect, nullptr},
    {"ColourShadows", MENU_TYPE_INT, kGroup, &ColourGroup, GroupChanged, nullptr, CORR_SHADOWS,
     nullptr, MenuPickRect, nullptr},
    {"ColourMidtones", MENU_TYPE_INT, kGroup, &ColourGroup, GroupChanged, nullptr, CORR_MIDTONES,
     nullptr, MenuPickRect, nullptr},
    {"ColourHighlights", MENU_TYPE_INT, kGroup, &ColourGroup, GroupChanged, nullptr,
     CORR_HIGHLIGHTS, nullptr, MenuPickRect, nullptr},
    {"ColourGain", MENU_TYPE_FLOAT, kValue, &ColourGain, PHASED(Module_NC_Param), nullptr, 0,
     nullptr, MenuPickRect, nullptr},
    {"ColourOffset", MENU_TYPE_FLOAT, kValue, &ColourOffset, PHASED(Module_NC_Param), nullptr, 0,
     nullptr, MenuPickRect, nullptr},
    {"ColourContrast", MENU_TYPE_FLOAT, kValue, &ColourContrast, PHASED(Module_NC_Param), nullptr,
     0, nullptr, MenuPickRect, nullptr},
    {"ColourGamma", MENU_TYPE_FLOAT, kValue, &ColourGamma, PHASED(Module_NC_Param), nullptr, 0,
     nullptr, MenuPickRect, nullptr},
    {"ColourSaturation", MENU_TYPE_FLOAT, kValue, &ColourSaturation, PHASED(Module_NC_Param),
     nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"ColourProcess", MENU_TYPE_BUTTON, kButton, nullptr, ModuleProcess, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"ColourLoad", MENU_TYPE_BUTTON, kButton, nullptr, Load, nullptr, 0, nullptr, MenuPickRect,
     nullptr},
    {"ColourSave", MENU_TYPE_BUTTON, kButton, nullptr, Save, nullptr, 0, nullptr, MenuPickRect,
     nullptr},
    {"", MENU_TYPE_END, 0, nullptr, nullptr, nullptr, 0, nullptr, nullptr, nullptr},
};
