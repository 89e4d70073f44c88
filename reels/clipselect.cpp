// The modal pick of clips by role on the reels, and the reel items' action.
#include "reels/clipselect.h"

#include "clip/cliphooks.h"
#include "display/pointer.h"
#include "menu/cursor.h"

#include <algorithm>

namespace {

struct PendingPick {
    bool active = false; // a selection is running
    bool made = false;   // a reel was pressed
    int reel = -1, clip = -1, frame = -1;
} Pick;

ClipSetRecord Selection;

// The picture step along a reel and the picture's length.
int Step(const ReelRecord& r) {
    const int across = r.horizontal ? r.height : r.width;
    const int picture =
        r.horizontal ? std::max(8, across - 24) * 4 / 3 : std::max(8, across - 8) * 3 / 4;
    return picture + std::max<int>(0, r.spacing);
}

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
    const int step = Step(r);
    // Frames run left to right on a horizontal reel, top to bottom on a vertical one.
    const int along = r.horizontal ? x - (r.x + r.width / 2) : (r.y + r.height / 2) - y;
    const long offset = along >= 0 ? (along + step / 2) / step : -((-along + step / 2) / step);
    long g = r.scroll + offset;
    if (g < 0) return 0;
    for (size_t i = 0; i < Clip[reel].size(); ++i) {
        const int n = Clip[reel][i]->Frames;
        if (g < n) {
            *clip = int(i);
            *frame = int(g);
            return 1;
        }
        g -= n;
    }
    return 0;
}

void CheckReel() {
    const MenuItemRecord* item = PickItem;
    if (!item) return;
    int clip, frame;
    const int hit = ReelPickAt(item->ownValue, PointerX, PointerY, &clip, &frame);
    if (hit < 0) return;
    if (Pick.active) {
        Pick.made = true;
        Pick.reel = item->ownValue;
        Pick.clip = clip;
        Pick.frame = frame;
    } else if (hit == 1) {
        ReelCenterClip(item->ownValue, clip, frame);
    }
}

MenuFunctionRecord ReelMenuFunctions[] = {
    // The whole item is its pick area: a press anywhere on a reel reaches CheckReel.
    {"Reel", MENU_TYPE_BUTTON, MENU_FN_TITLE, nullptr, CheckReel, nullptr, 0, nullptr, MenuPickRect,
     nullptr},
    {"", MENU_TYPE_END, 0, nullptr, nullptr, nullptr, 0, nullptr, nullptr, nullptr},
};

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
                    if (Pick.clip >= 0)
                        Clip[Pick.reel][size_t(Pick.clip)]->table[Pick.frame].flags |=
                            CLIP_FRAME_SELECTED;
                    ReelReDraw = 1;
                    break;
                }
                continue; // the empty part of a reel, or a reel that takes no destination
            }
            if (r == 0 || r == 2) return nullptr;
            if (ClipSelectResetFlag) return nullptr;
        }
    }
    if (options & CLIP_SELECT_CLEAR) ClipClearSelectedFrames();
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
