// The modal pick of clips by role on the reels, and the reel items' action.
#include "reels/clipselect.h"

#include "base/message.h"

#include "clip/cliphooks.h"
#include "display/displayhooks.h"
#include "display/pointer.h"
#include "menu/cursor.h"
#include "reels/reeldraw.h"

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>

#include <algorithm>

namespace {

struct PendingPick {
    bool active = false; // a selection is running
    bool made = false;   // a reel was pressed
    int reel = -1, clip = -1, frame = -1;
} Pick;

ClipSetRecord Selection;

constexpr int MSG_PICK_ROLE = 589, MSG_NO_DESTINATION_REEL = 639;
constexpr int MSG_PICK_TO_ERASE = 587, MSG_PICK_TO_LOCK = 588, MSG_PICK_TO_COLLAPSE = 569;
const char* Prompt = nullptr; // the role word of the pick awaited
int PromptMessage = 0;        // a command's own words for its front pick, instead of the role's
bool PromptFront = false;     // the front role is the one picked now

// The message line says which pick is awaited, as the cursor shows it; said again after the page
// was drawn anew (other reels shown) while the pick waits.
char PromptShown[MESSAGE_BUFFER_SIZE] = "";  // the prompt as the message line last said it
char PickedPrompt[MESSAGE_BUFFER_SIZE] = ""; // the prompt of the pick made last

void SayPrompt() {
    if (!Pick.active || !Prompt) return;
    // Said while the pick waits: the press that asked for the pick takes it back at its end when
    // nothing was said since (MessageDone), so a pick made leaves no prompt on the pages after.
    if (PromptMessage && PromptFront)
        MessageDoing(PromptMessage);
    else
        MessageDoing(MSG_PICK_ROLE, Prompt);
    std::memcpy(PromptShown, MessageBuffer, sizeof PromptShown);
}

// A pick given up (a press on nothing, a command that clears it, an error raised meanwhile)
// leaves no prompt on the message line for a pick no longer waiting: the line is emptied at the
// page's next drawing. Words said since (an error's) stay.
void TakeBackPrompt() {
    if (PromptShown[0] && std::strcmp(MessageBuffer, PromptShown) == 0) {
        MessageBuffer[0] = '\0';
        MenuReDraw = 1;
    }
    PromptShown[0] = '\0';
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

namespace {

// A reel's control acts once on the press and again while the pen stays down: after 400 ms, then
// ten times a second, however fast the program runs. The press is spent on it (it picks nothing).
void WhileHeld(const std::function<bool()>& act) {
    using clock = std::chrono::steady_clock;
    act();
    int (*pen)() = ReelDragPen ? ReelDragPen : MenuDevice.penHeld;
    if (!pen) return;
    auto next = clock::now() + std::chrono::milliseconds(400);
    while (pen() > 0) {
        if (clock::now() >= next) {
            act();
            next += std::chrono::milliseconds(100);
        }
        usleep(5000);
    }
}

// The reels shown step by one on every page; the page is drawn again with them.
bool StepReels(int places) {
    if (!ReelsStep(places)) return false;
    if (MenuList) MenuDisplay();
    ReelsSayShown();
    SayPrompt();
    return true;
}

bool ScrollReel(int reel, int direction) {
    if (!ReelScrollByClip(reel, direction)) return false;
    ReelUpdate(reel);
    return true;
}

} // namespace

void CheckReel() {
    const MenuItemRecord* item = PickItem;
    if (!item) return;
    const int reel = ReelOfItem(item), x0 = PointerX, y0 = PointerY;
    switch (ReelPartAt(reel, x0, y0)) {
    case REEL_PART_OUTSIDE:
        return;
    case REEL_PART_EARLIER:
    case REEL_PART_LATER:
        // A reel of its own (the soft-edit reel) stays where it is.
        if (ReelFollowsPlaces(reel))
            WhileHeld([later = ReelPartAt(reel, x0, y0) == REEL_PART_LATER] {
                return StepReels(later ? 1 : -1);
            });
        return;
    case REEL_PART_BACK:
        return WhileHeld([reel] { return ScrollReel(reel, -1); });
    case REEL_PART_ON:
        return WhileHeld([reel] { return ScrollReel(reel, 1); });
    case REEL_PART_PICTURES:
        break;
    }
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
        if (reel < REEL_OFF_DESKTOP) ReelPressed = reel;
    }
}

namespace {

// The clip the operator presses for a reel command: the front role, picked on the reels, asked
// for in the command's own words (what the press does, not the role it fills).
ClipRecord* PickClip(int message) {
    return ClipSelectAsking(message, ROLE_FRONT, CLIP_SELECT_CLEAR) ? FrontClipPtr : nullptr;
}

void EraseReel() {
    if (!PickClip(MSG_PICK_TO_ERASE)) return;
    ReelEraseFrontConfirm();
}

void EraseReels() {
    ReelsEraseConfirm();
}

// Locking; unlocking asks first, since a locked clip is one the operator chose to keep.
void LockClip() {
    ClipRecord* c = PickClip(MSG_PICK_TO_LOCK);
    if (!c) return;
    if (c->state == 1 && !MenuCheckConfirm(nullptr)) return;
    ReelClipToggleLock(c);
}

// The pressed frame becomes the one a collapsed clip shows.
void CollapseClip() {
    ClipRecord* c = PickClip(MSG_PICK_TO_COLLAPSE);
    if (!c) return;
    if (!(c->flags & CLIP_COLLAPSED)) c->collapsedFrame = FrontFrame;
    ReelClipToggleCollapsed(c);
}

} // namespace

MenuFunctionRecord ReelMenuFunctions[] = {
    // The whole item is its pick area: a press anywhere on a reel reaches CheckReel.
    {"Reel", MENU_TYPE_BUTTON, MENU_FN_TITLE, nullptr, CheckReel, nullptr, 0, ReelItemDraw,
     MenuPickRect, nullptr},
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

// A press the pick let through (a value whose keypad opened, a label chosen) or a key typed into
// the keypad asks for the page to be drawn: drawn now, while the pick waits, with the prompt said
// again, as the main loop would between two presses.
void RedrawAsked() {
    if (!MenuReDraw) return;
    MenuDisplay();
    SayPrompt();
}

// While a pick waits for the pen, the hover step runs as it does between the main loop's polls
// (a swipe into the screen's edge shows other reels to pick from, the words a press left for
// the idle step are said), the keys typed meanwhile go
// where the main loop sends them (the keypad a value press opened), reels whose clips changed
// are drawn, and the wait rests between its reads of the pen instead of taking a whole
// processor. It rides on the pen's read hook, which it hands on to whatever was installed there.
struct WaitingHover {
    static inline void (*saved)() = nullptr;
    static inline bool busy = false;
    void (*was)();
    WaitingHover() : was(displayHooks.cursorFunction) {
        saved = was;
        displayHooks.cursorFunction = Read;
    }
    ~WaitingHover() {
        displayHooks.cursorFunction = was;
        saved = nullptr;
    }
    static void Read() {
        if (saved) saved();
        if (busy || PointerPressure > 0) return;
        busy = true;
        struct Release {
            ~Release() { busy = false; }
        } release; // a key's action that raises an error ends the pick, not the hover for good
        const int shown = ReelsShownFirst();
        MenuCheckGhost();
        if (ReelsShownFirst() != shown) SayPrompt();
        QueueCheck();
        RedrawAsked();
        // The words of what a press ran meanwhile (a process's end) come back on the line, as
        // the main loop's idle step brings them back once the page is drawn again.
        MessageCheck();
        ReelsRedrawPending();
        usleep(2000);
    }
};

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
        bool picked = false;
        ~End() {
            Pick = PendingPick{};
            Prompt = nullptr;
            if (!picked) TakeBackPrompt();
            if (picked)
                std::memcpy(PickedPrompt, PromptShown, sizeof PickedPrompt);
            else
                PickedPrompt[0] = '\0';
            PromptShown[0] = '\0';
            if (!(options & CLIP_SELECT_KEEP_CURSOR)) CursorChange(cursor);
        }
    } end{cursor, options};
    for (int bit : {ROLE_FRONT, ROLE_BACK, ROLE_MATTE, ROLE_EFFECT, ROLE_VIEW, ROLE_DESTINATION}) {
        const bool asked =
            (roles & bit) || (bit == ROLE_DESTINATION && (roles & ROLE_DESTINATION_PROMPT));
        if (!asked) continue;
        if (!(options & CLIP_SELECT_KEEP_CURSOR)) CursorChange(RoleCursor(bit));
        Prompt = RoleWord(bit);
        PromptFront = bit == ROLE_FRONT;
        Pick.active = true;
        SayPrompt();
        for (;;) {
            Pick = PendingPick{};
            Pick.active = true;
            // Reels whose clips changed (the process that ran just before the pick, a press
            // that scrolled them) are drawn before the wait, so that the pick sees them.
            ReelsRedrawPending();
            {
                WaitingHover hover;
                if (MenuDevice.waitOn) MenuDevice.waitOn();
            }
            const int16_t page = MenuCurrent, depth = MenuStackPointer;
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
                // The empty part of a reel picks nothing; reels 19 and 20 (the soft-edit and
                // working reels) take no new clip, and the operator is told so, the prompt kept.
                if (bit == ROLE_DESTINATION && Pick.reel >= REEL_OFF_DESKTOP)
                    MessageDisplay(MSG_NO_DESTINATION_REEL);
                continue;
            }
            if (r == 0 || r == 2) return nullptr;
            if (ClipSelectResetFlag) return nullptr;
            // A press that opened or left a page (a node's editor, Back) gives the pick up: its
            // prompt and its roles belong to the page it was asked on.
            if (MenuCurrent != page || MenuStackPointer != depth) return nullptr;
            RedrawAsked();
        }
    }
    end.picked = true;
    if (options & CLIP_SELECT_CLEAR) {
        ClipClearSelectedFrames();
        ReelReDraw = 1;
    }
    if ((options & CLIP_SELECT_SAVE) && ClipHooks.saveDesktop) ClipHooks.saveDesktop();
    ClipSetSave(result);
    return result;
}

void ClipSelectTakeBackPrompt() {
    if (PickedPrompt[0] && std::strcmp(MessageBuffer, PickedPrompt) == 0) {
        MessageBuffer[0] = '\0';
        MenuReDraw = 1;
    }
    PickedPrompt[0] = '\0';
}

bool ClipSelectWaiting() {
    return Pick.active;
}

ClipSetRecord* ClipSelectAsking(int prompt, int roles, int options) {
    PromptMessage = prompt;
    struct Done {
        ~Done() { PromptMessage = 0; }
    } done;
    return ClipSelect(roles, options);
}

ClipSetRecord* ClipSelectInd(short* code, int options) {
    if (!code || *code == -1) return nullptr;
    for (;;) {
        const short asked = *code;
        ClipSetRecord* s = ClipSelect(asked, options);
        if (s || *code == asked || *code == -1 || !ClipSelectResetFlag) return s;
    }
}
