// Which reels the pages show. A page's reel items name places counted from the top (0, 1, 2 ...);
// the reels in them run in order from the first reel shown (ReelMenu, counted from 1; reel 1 at
// every start), alike on every page, so that the operator meets the same order everywhere
// and reaches all 20 reels from any page: the number tab at each reel's left end steps the reels
// one at a time, a swipe into the right edge of the screen shows the next page of them and one
// into the bottom edge the page before.
#include "base/log.h"
#include "base/message.h"
#include "menu/menu.h"
#include "reels/clipselect.h"
#include "reels/reels.h"

#include <algorithm>

namespace {

int Places = 0; // reel places on the page shown now

// An item that names reel 18 or 19 shows that reel wherever the others start.
bool Follows(const MenuItemRecord* item) {
    return item->ownValue >= 0 && item->ownValue < REEL_OFF_DESKTOP;
}

bool IsReelItem(const MenuItemRecord* item) {
    return item && item->function && item->function->action == CheckReel;
}

void Count(MenuItemRecord* item, void* context) {
    if (IsReelItem(item) && Follows(item))
        *static_cast<int*>(context) = std::max(*static_cast<int*>(context), item->ownValue + 1);
}

constexpr int MSG_REELS_SHOWN = 586;

// The engine draws the page again after a swipe; the message line then says what it shows.
void Swiped(int places) {
    if (ReelsStep(places) && !MenuPostDisplayFunction) MenuPostDisplayFunction = ReelsSayShown;
}

void SwipeNext() {
    Swiped(std::max(1, Places));
}

void SwipeBack() {
    Swiped(-std::max(1, Places));
}

} // namespace

void ReelsCountPlaces() {
    int n = 0;
    if (MenuList && MenuItems && MenuCurrent > 0) MenuWalk(MenuCurrent, true, Count, &n);
    Places = n;
}

int ReelsShownPlaces() {
    return Places;
}

int ReelsShownFirst() {
    const int last = std::max(0, REEL_MAX - std::max(1, Places));
    return std::clamp(ReelMenu - 1, 0, last);
}

bool ReelFollowsPlaces(int reel) {
    const int first = ReelsShownFirst();
    return Places > 0 && reel >= first && reel < first + Places;
}

int ReelOfItem(const MenuItemRecord* item) {
    if (!item) return -1;
    if (!Follows(item)) return item->ownValue;
    return std::min(REEL_MAX - 1, ReelsShownFirst() + item->ownValue);
}

bool ReelsStep(int places) {
    const int from = ReelsShownFirst();
    const int last = std::max(0, REEL_MAX - std::max(1, Places));
    const int to = std::clamp(from + places, 0, last);
    ReelMenu = to + 1;
    return to != from;
}

void ReelsSayShown() {
    const int first = ReelsShownFirst() + 1;
    const int last = std::min(REEL_MAX, first + std::max(1, Places) - 1);
    MessageDisplay(MSG_REELS_SHOWN, first, last);
    Log("REELS : reels %d to %d shown\n", first, last);
}

void ReelsArmSwipes(const MenuItemRecord* item) {
    if (!Follows(item)) return;
    // The page's own swipes (the play page's layouts) keep their functions.
    if (!MenuSwipeXFunction || MenuSwipeXFunction == SwipeNext) {
        MenuSwipeXFunction = SwipeNext;
        MenuSwipeXEnable = 1;
    }
    if (!MenuSwipeYFunction || MenuSwipeYFunction == SwipeBack) {
        MenuSwipeYFunction = SwipeBack;
        MenuSwipeYEnable = 1;
    }
}
