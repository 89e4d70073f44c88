// Centring the reels on their last or centred clip, erasing reels after a confirmation, and the
// hand-over of a page's result clip to the play page.
#include "clip/cliphooks.h"
#include "display/graphics.h"
#include "menu/menu.h"
#include "reels/reels.h"
#include "reels/roles.h"

void ReelCenterLastClip(int reel) {
    if (reel < 0 || reel >= REEL_MAX) return;
    if (!Clip[reel].empty() && Clip[reel].back()->Frames == 0)
        ClipDelete(reel, int(Clip[reel].size()) - 1);
    ReelCenterClip(reel, int(Clip[reel].size()) - 1, 0);
}

int ReelFindCenterClip(int reel) {
    int clip = -1, frame = -1;
    if (reel >= 0 && reel < REEL_MAX) ReelClipAtSlot(reel, Reel[reel].scroll, &clip, &frame);
    if (reel >= 0 && reel < REEL_OFF_DESKTOP) {
        RoleSet(ROLE_DESTINATION, reel, clip, frame);
        if (clip < 0) DestinationFrame = -1;
    }
    return clip;
}

void ClipPlayResultCB(void (*function)(), int argument) {
    if (ClipHooks.playDestination) {
        ClipHooks.playDestination(function, argument);
        if (GraphicsInitFlag) GraphicsClearOverlay();
        return;
    }
    if (GraphicsInitFlag) GraphicsClearOverlay();
    if (function) function();
}

int ReelEraseFrontConfirm() {
    if (!FrontClipPtr) return 0;
    const int reel = FrontReel;
    if (!MenuCheckConfirm(nullptr)) return 0;
    ReelErase(reel);
    ReelReDraw = 1;
    return 1;
}

int ReelsEraseConfirm() {
    if (!MenuCheckConfirm(nullptr)) return 0;
    // The desktop is saved first, so that the clearing can be undone from it.
    if (ClipHooks.saveDesktop) ClipHooks.saveDesktop();
    ReelsClear();
    return 1;
}
