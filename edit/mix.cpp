// The mix page on the effect-module frame: a front and a back clip blended frame by frame into a
// new clip at the destination by an animated mix (the front's share in percent), or by a
// constant one in quick mode; see dissolve.h.
#include "base/error.h"
#include "chanedit/editor.h"
#include "channel/channel.h"
#include "edit/blend.h"
#include "edit/dissolve.h"
#include "frames/framesinit.h"
#include "menu/menu.h"
#include "reels/clipselect.h"
#include "reels/clipsets.h"
#include "reels/roles.h"

#include <cstring>

namespace {

// The set keeps the mode of its clips' last use with it: Same after a restart mixes as it did
// before (quick from the first frame, or animated from the picked front frame).
ClipSetRecord MixClipSet = {};
const bool MixClipSetKept = ClipSetKeep(&MixClipSet, "mix", &MixInfo.Quick);
int MixSameFlag = 0;
float MixLastRatio[2] = {-1, -1};

float MixValueAt(double frame) {
    return ChGetInterpolatedValue(MixChannel, float(frame));
}

// The clips of the current selection, the page opening on the picked front frame.
void TakeClips(bool save) {
    if (save) ClipSetSave(&MixClipSet);
    MixInfo.Clip[0] = FrontClipPtr;
    MixInfo.Clip[1] = BackClipPtr;
    MixInfo.FrontFrame = FrontFrame;
    MixInfo.BackFrame = BackFrame;
    MixInfo.Offset[0] = MixInfo.Offset[1] = 0;
}

} // namespace

ModuleRecord MixInfo = {
    .Name = "MIX",
    .RenderHook = MixRender,
    .NeedRenderHook = MixNeedRender,
    .ResetSelectedHook = MixResetChannel,
    .ResetAllHook = MixResetAll,
};
Channel* MixChannel = nullptr;
ModuleParamRecord MixValue = {{50, 0, 100, 0.1f}, nullptr};
NumericFloatRecord MixQuickValue = {50, 0, 100, 0.1f};
int32_t MixOperation = 0;
char MixSetupName[1024] = "None";

void MixResetChannel(int force) {
    Channel* c = MixChannel;
    if (!c) return;
    if (force || ChGetSelected(c)) {
        DissolveRemoveKeys(c);
        ChSetInterpType(c, MixInfo.InterpType);
        ChSetExtrapType(c, MixInfo.ExtrapType);
        ChSetValueClipping(c, 1, MixValue.numeric.minimum, MixValue.numeric.maximum);
        ChSetValue(c, 50);
        ChKey(c, 1, 1);
        ChSetSelected(c, 1);
    }
    if (!MixInfo.Quick && MixInfo.Editor) {
        CeFrameCanvas(MixInfo.Editor, 1);
        CeSetCurrentChannel(MixInfo.Editor, c);
    }
}

static void MixDefaults() {
    MixInfo.InterpType = 1;
    MixInfo.ExtrapType = 0;
    MixResetChannel(1);
}

void MixResetAll(ModuleRecord*) {
    MixOperation = 0;
    MixDefaults();
}

void MixInit() {
    MixInfo.Editor = CeAllocate();
    ModuleInit(&MixInfo, 3);
    MixChannel = ChAllocate("Mix");
    ChSetUpdateCallback(MixChannel, ModuleUpdateCallback, &MixValue.numeric.value);
    MixValue.channel = MixChannel;
    ChSetSelected(MixChannel, 1);
    CeAddChannel(MixInfo.Editor, MixChannel);
    CeSetTopLevelChannel(MixInfo.Editor, MixChannel);
    MixDefaults();
    ModuleBackup(&MixInfo, 1);
}

void MixUnInit() {}

void MixUpdateSetup() {
    MixLastRatio[0] = MixLastRatio[1] = -1;
    ModuleUpdateSetup(&MixInfo);
}

void MixSetup() {
    ModuleSetup(&MixInfo);
    MixUpdateSetup();
    ModuleBackup(&MixInfo, 1);
}

void MixRender(int f, int draw) {
    float a, b;
    if (MixInfo.Quick) {
        a = b = float(double(MixQuickValue.value) / 100.0);
    } else {
        a = float(double(MixValueAt(f)) / 100.0);
        b = MixInfo.FieldMode ? float(double(MixValueAt(f + 0.5)) / 100.0) : a;
        MixValue.numeric.value = float(double(a) * 100.0);
        MenuUpdate(&MixValue, 1);
    }
    if (!draw) return;
    DissolveRenderResult(&MixInfo, a, b, MixOperation);
    MixLastRatio[0] = a;
    MixLastRatio[1] = b;
}

int MixNeedRender(int f) {
    return DissolveNeedRenderOf(&MixInfo, MixChannel, MixLastRatio, f);
}

void MixSelect() {
    MixInfo.Quick = 1;
    MixSameFlag = 0;
    if (!ClipSelect(ROLE_FRONT | ROLE_BACK | ROLE_DESTINATION,
                    CLIP_SELECT_CLEAR | CLIP_SELECT_SAVE))
        return;
    TakeClips(true);
    MixSetup();
    ModuleProcess();
}

void MixSame() {
    MixSameFlag = 1;
    if (!ClipSetValid(&MixClipSet)) Error(331);
    ClipSetFind(&MixClipSet);
    TakeClips(false);
    if (!ClipSelect(ROLE_DESTINATION, CLIP_SELECT_KEEP)) ErrorAbort();
    ClipSetKeepMode(&MixClipSet); // the mode of this use (Quick may have been switched)
    MixSetup();
    ModuleProcess();
}

void MixEdit() {
    if (!MixSameFlag) TakeClips(true);
    if (!ClipSelect(ROLE_DESTINATION, CLIP_SELECT_KEEP)) ErrorAbort();
    MixInfo.Quick = 0;
    ClipSetKeepMode(&MixClipSet);
    MixSetup();
}
