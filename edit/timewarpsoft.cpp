// The timewarp page and the soft-edit reel: loading the curve of the timewarp clip under soft
// edit into the page, rescaling it, and giving the edited settings back; see timewarpsoft.h.
#include "edit/timewarpsoft.h"

#include "base/log.h"
#include "channel/channel.h"
#include "edit/timewarp.h"
#include "reels/reels.h"

#include <algorithm>
#include <cassert>
#include <cstdlib>

TimewarpSoftEditHookTable TimewarpSoftEditHooks = {};
int TimewarpFromSoftEdit = 0;

void TimewarpSoftEditCurveLoad(const TimewarpClipInfo& info, const ClipRecord* input) {
    TimewarpSourceTable = input ? input->table : nullptr;
    TimewarpOn = 0;
    TimewarpFrames.value = std::max(1, std::abs(info.length));
    TimewarpFieldMode = info.renderMode;
    TimewarpMixNumeric.value = info.mix;
    TimewarpSourceFrames = input ? input->Frames : 0;
    TimewarpLastLength = TimewarpFrames.value;
    TimewarpPrepare();
    if (info.channel)
        // The page keeps its own update callbacks; the clip's curve brings keys and settings.
        ChCopyInnarsNoCB(info.channel, TimewarpChannels);
    else
        TimewarpResetEditor();
    if (Channel* timing = ChGetByName(TimewarpChannels, "Timing")) {
        const float s = float(TimewarpSourceFrames > 0 ? TimewarpSourceFrames : 1);
        const float f = float(TimewarpFrames.value);
        ChSetValueClipping(timing, 1, s * 0.5f / f, (f + 1.0f) * s / f);
    }
    TimewarpRedrawPending = 1;
    TimewarpSetCurrentFrame(1);
}

int TimewarpSoftEditCurveInit() {
    TimewarpClipInfo info;
    const ClipRecord* input = nullptr;
    if (!TimewarpSoftEditHooks.clip || !TimewarpSoftEditHooks.clip(&info, &input)) return 0;
    TimewarpSoftEditCurveLoad(info, input);
    return 1;
}

Channel* TimewarpSoftEditRescale(int oldLength, int newLength) {
    if (!TimewarpSoftEditCurveInit()) return nullptr;
    TimewarpUpdateLastEditedLength(newLength);
    TimewarpScaleChannel(oldLength, newLength);
    return TimewarpChannels;
}

void TimewarpApplySoftEdit(const TWParams* params) {
    if (!TimewarpFromSoftEdit || !params) return;
    ClipRecord* montage =
        TimewarpSoftEditHooks.clipStruct ? TimewarpSoftEditHooks.clipStruct() : nullptr;
    assert(montage != NULL);
    if (!montage) return; // without assertions: nothing to give the settings to
    if (TimewarpSoftEditHooks.set)
        TimewarpSoftEditHooks.set(params->renderMode, params->mix, params->channel);
    if (TimewarpSoftEditHooks.menuUpdate) TimewarpSoftEditHooks.menuUpdate();
    Log("TIMEWARP : soft-edit timewarp clip given mix %g in %s mode\n", double(params->mix),
        params->renderMode ? "field" : "frame");
    if (TimewarpSoftEditHooks.render) TimewarpSoftEditHooks.render(19, -1);
    ReelReDraw = 1;
}
