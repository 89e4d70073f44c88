// Centring the reels on their last or centred clip, stepping between transitions, erasing reels
// after a confirmation, and the hand-over of a page's result clip to the play page.
#include "clip/cliphooks.h"
#include "display/graphics.h"
#include "menu/menu.h"
#include "reels/reeldraw.h"
#include "reels/reels.h"
#include "reels/roles.h"

#include <cstddef>
#include <vector>

// Moves a reel's centre to a chosen clip and frame, and puts confirmations and hooks round erasing
// and playing. ReelCenterLastClip, ReelScrollByClip and ReelNavigateTransition only choose a
// target and leave the move to ReelCenterClip, while ReelFindCenterClip goes the other way and
// reads the clip and frame from the scroll. The scroll counts slots along the whole reel, but
// targets are a clip and a frame within it.
void ReelCenterLastClip(int reel) {
    if (reel < 0 || reel >= REEL_MAX) return;
    if (!Clip[reel].empty() && Clip[reel].back()->Frames == 0)
        ClipDelete(reel, int(Clip[reel].size()) - 1);
    // The size is read again here because the deletion above may have shortened the reel.
    ReelCenterClip(reel, int(Clip[reel].size()) - 1, 0);
}

bool ReelScrollByClip(int reel, int direction) {
    if (reel < 0 || reel >= REEL_MAX || Clip[reel].empty()) return false;
    const long slots = ReelKeepScrollOnClips(reel), at = Reel[reel].scroll;
    int clip = -1, frame = -1;
    ReelClipAtSlot(reel, at, &clip, &frame);
    long start = 0; // the place of the centred clip's first frame
    for (int i = 0; i < clip; ++i)
        start += ReelClipSlots(Clip[reel][std::size_t(i)]);
    const int last = int(Clip[reel].size()) - 1;
    if (direction < 0) {
        // Going back stops at the start of the current clip first. With clips of 3 and 4 slots and
        // the scroll at 5, start is 3, so the first step goes to slot 3 and the next to clip 0.
        const int to = at > start ? clip : clip - 1;
        if (to < 0) return false;
        ReelCenterClip(reel, to, 0);
    } else if (clip < last) {
        ReelCenterClip(reel, clip + 1, 0);
    } else {
        if (at >= slots - 1) return false;
        ReelCenterClip(reel, last, Clip[reel].back()->Frames - 1);
    }
    return true;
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
    // Noted before the question, so the reel erased is the one that was in front when it was
    // asked.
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

bool ReelNavigateTransition(int reel, int forwards) {
    if (reel < 0 || reel >= REEL_MAX || Clip[reel].empty()) return false;
    // Every transition's first frame along the reel, and where the centre is now.
    struct Place {
        int clip, frame;
    };
    std::vector<Place> starts;
    const int atClip = Reel[reel].centreClip < 0 ? 0 : Reel[reel].centreClip;
    const int atFrame = Reel[reel].centreFrame < 0 ? 0 : Reel[reel].centreFrame;
    for (int k = 0; k < int(Clip[reel].size()); ++k) {
        const ClipRecord* c = Clip[reel][std::size_t(k)];
        for (int i = 0; i < c->Frames; ++i)
            if ((c->table[i].flags & CLIP_FRAME_DISSOLVE) && c->table[i].dissolve == 0)
                starts.push_back({k, i});
    }
    auto before = [](const Place& a, int clip, int frame) {
        return a.clip < clip || (a.clip == clip && a.frame < frame);
    };
    const Place* to = nullptr;
    for (const Place& p : starts) {
        // "Not before the next frame" means strictly after the centre, so a transition already
        // centred is passed over. With starts at frames 4 and 10 of one clip and the centre on 4,
        // forwards finds 10 and backwards finds none.
        if (forwards && !before(p, atClip, atFrame + 1)) {
            to = &p;
            break;
        }
        // No break here: starts are in reel order, so the last match is the nearest one behind.
        if (!forwards && before(p, atClip, atFrame)) to = &p;
    }
    if (!to) return false;
    ReelCenterClip(reel, to->clip, to->frame);
    return true;
}
