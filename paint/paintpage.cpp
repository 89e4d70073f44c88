// The paint page's menu operations and their table.
#include "paint/paintpage.h"

#include "base/error.h"
#include "frames/framesinit.h"
#include "menu/menu.h"
#include "paint/paintbuf.h"
#include "paint/paintframes.h"
#include "paint/paintroster.h"
#include "paint/paintstate.h"
#include "reels/clipselect.h"
#include "reels/reels.h"
#include "reels/roles.h"

#include <cstdio>

namespace {

constexpr uint32_t kButton = MENU_FN_REDRAW_ITEM | MENU_FN_REDRAW_PAGE | MENU_FN_TITLE;

void Select() {
    const int mode = PaintClipSelect;
    PaintSelectMask = int16_t(PaintClipSelectMaskOf(mode));
    if (!ClipSelect(PaintSelectMask, CLIP_SELECT_KEEP_CURSOR)) ErrorAbort();
    ClipSetSave(&PaintClipSets[mode]);
    PaintStart();
}

void End() {
    PaintEndVariant(0);
}

void Undo() {
    if (PaintActive) PaintUndo();
}
void StepForward() {
    if (PaintActive) PaintStepForward();
}
void StepBackward() {
    if (PaintActive) PaintStepBackward();
}

MenuFunctionRecord Table[] = {
    {"PaintSelect", MENU_TYPE_BUTTON, kButton, nullptr, Select, nullptr, 0, nullptr, MenuPickRect,
     nullptr},
    {"PaintEnd", MENU_TYPE_BUTTON, kButton, nullptr, End, nullptr, 0, nullptr, MenuPickRect,
     nullptr},
    {"PaintUndo", MENU_TYPE_BUTTON, kButton, nullptr, Undo, nullptr, 0, nullptr, MenuPickRect,
     nullptr},
    {"PaintStepForward", MENU_TYPE_BUTTON, kButton, nullptr, StepForward, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"PaintStepBackward", MENU_TYPE_BUTTON, kButton, nullptr, StepBackward, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {nullptr, 0, 0, nullptr, nullptr, nullptr, 0, nullptr, nullptr, nullptr},
};

} // namespace

void PaintStart() {
    const int mode = PaintClipSelect;
    PaintInitBufMgt();
    PaintAllocateStartBuffers(mode, FrameWidth, FrameHeight);
    PaintStartClips(mode);
    PaintActive = 1;
    PaintLoadFrames();
    PaintUpdateUndo(PaintDestinationPBuf);
    PaintUpdateMaskUndo(PaintMaskPBuf);
    ReelReDraw = 1;
}

int PaintEndVariant(int variant) {
    if (!PaintActive) return 1;
    // Without a confirmation service here a full framestore refuses the end: nothing is lost.
    if (!PaintEndClips(variant, nullptr)) return 0;
    if (DestinationClipAllocated && DestinationClipPtr) {
        short reel, pos;
        if (ReelFindClip(DestinationClipPtr, &reel, &pos)) ReelCenterClip(reel, pos, 0);
    }
    PaintReleaseStartBuffers();
    PaintActive = 0;
    ReelReDraw = 1;
    return 1;
}

MenuFunctionRecord* PaintMenuFunctions() {
    return Table;
}
