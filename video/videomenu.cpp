// The video engineering page's functions: field dominance, the board's formats and syncs, and
// the dropped and displayed frame counts that capture and output keep (see videosettings.h).
#include "base/videostandard.h"
#include "menu/menu.h"
#include "reels/reels.h"
#include "video/videosettings.h"

#include <algorithm>

namespace {

constexpr uint32_t kEngChoice = MENU_FN_WAIT_RELEASE | MENU_FN_REDRAW_PAGE | MENU_FN_TITLE | MENU_FN_SET;
constexpr uint32_t kWordPopup = MENU_FN_SET | MENU_FN_TITLE | MENU_FN_REDRAW_PAGE;
constexpr uint32_t kEngCount = MENU_FN_TITLE | MENU_FN_FORMAT;

// A new dominance: the reels' pictures are made of the other field now.
void FieldDominanceChosen() {
    ReelReDraw = 1;
}

// A pop-up of a table's words, showing the bound value's.
void DrawWords(const char* const* words, int n, const int* value) {
    if (!MenuItem) return;
    if (!(MenuItem->flags & MENU_ITEM_POPUP_LIST))
        for (int i = 0; i < n; ++i)
            MenuAddPopup(MenuItem, words[i]);
    MenuItem->state = int16_t(std::clamp(*value, 0, MenuItem->stateCount - 1));
    MenuDrawItemTitle(MenuItem->labels[MenuItem->state]);
}
void DrawInFormat() {
    DrawWords(VideoFormats, VIDEO_FORMAT_COUNT, &VideoInputFormat);
}
void DrawOutFormat() {
    DrawWords(VideoFormats, VIDEO_FORMAT_COUNT, &VideoOutputFormat);
}
void DrawInSync() {
    DrawWords(VideoSyncs, VIDEO_SYNC_COUNT, &VideoInSync);
}
void DrawOutSync() {
    DrawWords(VideoSyncs, VIDEO_SYNC_COUNT, &VideoOutSync);
}

} // namespace

MenuFunctionRecord VideoMenuFunctions[] = {
    {"VideoDeviceSirius", MENU_TYPE_BOOLEAN, 0, &VideoDeviceSirius, nullptr, nullptr, 1, nullptr,
     nullptr, nullptr},
    {"FieldDominance", MENU_TYPE_INT, kEngChoice, &VideoFieldDominance, FieldDominanceChosen,
     nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"EngInFormat", MENU_TYPE_INT, kWordPopup, &VideoInputFormat, nullptr, nullptr, 0, DrawInFormat,
     MenuPickRect, nullptr},
    {"EngOutFormat", MENU_TYPE_INT, kWordPopup, &VideoOutputFormat, nullptr, nullptr, 0,
     DrawOutFormat, MenuPickRect, nullptr},
    {"EngInSync", MENU_TYPE_INT, kWordPopup, &VideoInSync, nullptr, nullptr, 0, DrawInSync,
     MenuPickRect, nullptr},
    {"EngOutSync", MENU_TYPE_INT, kWordPopup, &VideoOutSync, nullptr, nullptr, 0, DrawOutSync,
     MenuPickRect, nullptr},
    {"VideoDroppedFrame", MENU_TYPE_INT, kEngCount, &VideoDroppedFrame, nullptr, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"VideoDisplayedFrame", MENU_TYPE_INT, kEngCount, &VideoDisplayedFrame, nullptr, nullptr, 0,
     nullptr, MenuPickRect, nullptr},
    {"VideoBumpField", MENU_TYPE_BUTTON, MENU_FN_WAIT_RELEASE | MENU_FN_TITLE, nullptr,
     VideoGrabField, nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"", MENU_TYPE_END, 0, nullptr, nullptr, nullptr, 0, nullptr, nullptr, nullptr},
};
