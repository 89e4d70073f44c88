// The modal pick of clips by role on the reels, and the reel items' action.
#include "reels/clipselect.h"

#include "base/message.h"

#include "clip/cliphooks.h"
#include "display/pointer.h"
#include "menu/cursor.h"
#include "reels/reeldraw.h"

#include <unistd.h>

#include <cstdlib>

#include <algorithm>

namespace {

struct PendingPick {
    bool active = false; // a selection is running
    bool made = false;   // a reel was pressed
    int reel = -1, clip = -1, frame = -1;
} Pick;

ClipSetRecord Selection;

// The role's cursor while it is picked.
int RoleCursor(int bit) {
    switch (bit) {
    case ROLE_FRONT:
        return 2;
    case ROLE_BACK:
        return 3;
    case ROLE_MATTE:
        return 4;
    default:
        return 1;
    }
}

} // namespace

int ReelPickAt(int reel, int x, int y, int* clip, int* frame) {
    *clip = *frame = -1;
    if (reel < 0 || reel >= REEL_MAX) return -1;
    const ReelRecord& r = Reel[reel];
    if (x < r.x || x >= r.x + r.width || y < r.y || y >= r.y + r.height) return -1;
    const int step = ReelPictureStep(reel);
    // Frames run left to right on a horizontal reel, top to bottom on a vertical one.
    const int along = r.horizontal ? x - (r.x + r.width / 2) : (r.y + r.height / 2) - y;
    const long offset = along >= 0 ? (along + step / 2) / step : -((-along + step / 2) / step);
    return ReelClipAtSlot(reel, r.scroll + offset, clip, frame) ? 1 : 0;
}

int (*ReelDragPen)() = nullptr;

namespace {

constexpr int DRAG_THRESHOLD = 6; // pixels the pen moves before a press becomes a drag

// While the pen stays down after a press on a reel, a move along the reel scrolls it, the
// pictures following the pen. True when the press became a drag. The pen is read only while
// this press lasts: a release and the next press that both came before a read (a busy program,
// an operator picking two clips in a row) are a pick and the next press, not a drag to it.
bool DragScroll(int reel, int x0, int y0) {
    int (*pen)() = ReelDragPen ? ReelDragPen : MenuDevice.penHeld;
    if (!pen) return false;
    ReelRecord& r = Reel[reel];
    long slots = 0;
    for (const ClipRecord* c : Clip[reel])
        slots += ReelClipSlots(c);
    const long start = r.scroll;
    const int step = ReelPictureStep(reel);
    bool dragged = false;
    while (pen() > 0) {
        const int along = r.horizontal ? PointerX - x0 : y0 - PointerY;
        if (!dragged && std::abs(along) < DRAG_THRESHOLD) {
            usleep(5000);
            continue;
        }
        dragged = true;
        const long moved = along >= 0 ? (along + step / 2) / step : -((-along + step / 2) / step);
        const long to = std::clamp(start - moved, 0L, std::max(0L, slots - 1));
        if (to != r.scroll) {
            r.scroll = to;
            ReelUpdate(reel);
        }
        usleep(5000);
    }
    if (dragged) {
        int clip, frame;
        ReelClipAtSlot(reel, r.scroll, &clip, &frame);
        r.centreClip = int16_t(clip);
        r.centreFrame = frame;
    }
    return dragged;
}

} // namespace

void CheckReel() {
    const MenuItemRecord* item = PickItem;
    if (!item) return;
    const int reel = item->ownValue, x0 = PointerX, y0 = PointerY;
    int clip, frame;
    const int hit = ReelPickAt(reel, x0, y0, &clip, &frame);
    if (hit < 0) return;
    if (DragScroll(reel, x0, y0)) return;
    if (Pick.active) {
        Pick.made = true;
        Pick.reel = reel;
        Pick.clip = clip;
        Pick.frame = frame;
    } else if (hit == 1) {
        ReelCenterClip(reel, clip, frame);
        ReelUpdate(reel);
    }
}

namespace {

// The clip the operator presses for a reel command: the front role, picked on the reels.
ClipRecord* PickClip() {
    if (!ClipSelect(ROLE_FRONT, CLIP_SELECT_CLEAR)) return nullptr;
    return FrontClipPtr;
}

void EraseReel() {
    if (!PickClip()) return;
    ReelEraseFrontConfirm();
}

void EraseReels() {
    ReelsEraseConfirm();
}

// Locking; unlocking asks first, since a locked clip is one the operator chose to keep.
void LockClip() {
    ClipRecord* c = PickClip();
    if (!c) return;
    if (c->state == 1 && !MenuCheckConfirm(nullptr)) return;
    ReelClipToggleLock(c);
}

// The pressed frame becomes the one a collapsed clip shows.
void CollapseClip() {
    ClipRecord* c = PickClip();
    if (!c) return;
    if (!(c->flags & CLIP_COLLAPSED)) c->collapsedFrame = FrontFrame;
    ReelClipToggleCollapsed(c);
}

} // namespace

MenuFunctionRecord ReelMenuFunctions[] = {
    // The whole item is its pick area: a press anywhere on a reel reaches CheckReel.
    {"Reel", MENU_TYPE_BUTTON, MENU_FN_TITLE, nullptr, CheckReel, nullptr, 0, nullptr, MenuPickRect,
     nullptr},
    {"EraseReel", MENU_TYPE_BUTTON, MENU_FN_TITLE | MENU_FN_REDRAW_PAGE, nullptr, EraseReel,
     nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"EraseReels", MENU_TYPE_BUTTON, MENU_FN_TITLE | MENU_FN_REDRAW_PAGE, nullptr, EraseReels,
     nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"LockClip", MENU_TYPE_BUTTON, MENU_FN_TITLE | MENU_FN_REDRAW_PAGE, nullptr, LockClip, nullptr,
     0, nullptr, MenuPickRect, nullptr},
    {"CollapseClip", MENU_TYPE_BUTTON, MENU_FN_TITLE | MENU_FN_REDRAW_PAGE, nullptr, CollapseClip,
     nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"", MENU_TYPE_END, 0, nullptr, nullptr, nullptr, 0, nullptr, nullptr, nullptr},
};

namespace {

constexpr int MSG_PICK_ROLE = 595;

const char* RoleWord(int bit) {
    switch (bit) {
    case ROLE_FRONT:
        return "front clip";
    case ROLE_BACK:
        return "back clip";
    case ROLE_MATTE:
        return "matte clip";
    case ROLE_EFFECT:
        return "effect clip";
    case ROLE_VIEW:
        return "clip to view";
    default:
        return "destination";
    }
}

} // namespace

ClipSetRecord* ClipSelect(int roles, int options) {
    if (!(options & CLIP_SELECT_KEEP)) {
        for (int bit : {ROLE_FRONT, ROLE_BACK, ROLE_MATTE, ROLE_EFFECT, ROLE_VIEW})
            RoleClear(bit);
    }
    ClipSelectResetFlag = 0;
    const int cursor = CursorCurrent;
    ClipSetRecord* result = &Selection;
    struct End {
        int cursor, options;
        ~End() {
            Pick = PendingPick{};
            if (!(options & CLIP_SELECT_KEEP_CURSOR)) CursorChange(cursor);
        }
    } end{cursor, options};
    for (int bit : {ROLE_FRONT, ROLE_BACK, ROLE_MATTE, ROLE_EFFECT, ROLE_VIEW, ROLE_DESTINATION}) {
        const bool asked =
            (roles & bit) || (bit == ROLE_DESTINATION && (roles & ROLE_DESTINATION_PROMPT));
        if (!asked) continue;
        if (!(options & CLIP_SELECT_KEEP_CURSOR)) CursorChange(RoleCursor(bit));
        // The message line says which pick is awaited, as the cursor shows it.
        MessageDisplay(MSG_PICK_ROLE, RoleWord(bit));
        for (;;) {
            Pick = PendingPick{};
            Pick.active = true;
            if (MenuDevice.waitOn) MenuDevice.waitOn();
            const int r = MenuCheckOption();
            if (MenuDevice.waitOff) MenuDevice.waitOff();
            if (Pick.made) {
                const bool set =
                    bit == ROLE_DESTINATION
                        ? RoleSet(bit, Pick.reel, Pick.clip, 0)
                        : Pick.clip >= 0 && RoleSet(bit, Pick.reel, Pick.clip, Pick.frame);
                if (set) {
                    if (bit == ROLE_DESTINATION) ClipPlayResultDestination(true);
                    if (Pick.clip >= 0)
                        Clip[Pick.reel][size_t(Pick.clip)]->table[Pick.frame].flags |=
                            CLIP_FRAME_SELECTED;
                    ReelUpdate(Pick.reel);
                    break;
                }
                continue; // the empty part of a reel, or a reel that takes no destination
            }
            if (r == 0 || r == 2) return nullptr;
            if (ClipSelectResetFlag) return nullptr;
        }
    }
    if (options & CLIP_SELECT_CLEAR) {
        ClipClearSelectedFrames();
        ReelReDraw = 1;
    }
    if ((options & CLIP_SELECT_SAVE) && ClipHooks.saveDesktop) ClipHooks.saveDesktop();
    ClipSetSave(result);
    return result;
}

ClipSetRecord* ClipSelectInd(short* code, int options) {
    if (!code || *code == -1) return nullptr;
    for (;;) {
        const short asked = *code;
        ClipSetRecord* s = ClipSelect(asked, options);
        if (s || *code == asked || *code == -1 || !ClipSelectResetFlag) return s;
    }
}
