// The soak's reading of the list the program writes of what its page offers to a press
// (ZINTH_DRAWN_ITEMS; see menu/menudrawn.h and reels/reeldrawn.h): the page, the engine's state,
// the message shown, the items with their areas and the titles drawn in them (and the titles of
// the items no press reaches), a pop-up list while one is up, the reels' strips with where each
// picture is picked, and every clip of the desktop with its name and frames. Coordinates are the
// program's (origin bottom left).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace soak {

struct DrawnItem {
    int index = -1; // in the program's item table
    std::string function, type, label;
    int x = 0, y = 0, width = 0, height = 0;
    bool shown = false; // drawn with a title or a draw function of its own
    int labels = 1;     // more than one: a pop-up list, or a label cycle
    int own = 0;        // the item's own value (a reel item's place, a keypad key's character)
    unsigned flags = 0; // the item's flags as the menu file set them
    // The title last drawn in it, whole, with its width in its font and the room the item gives
    // it (a width over the room: cut to fit); a width of -1 when no title was drawn.
    std::string title;
    int titleWidth = -1, titleRoom = 0;
    std::string logs;                             // what a press on it names in the log
    bool Cycles() const { return flags & 0x100; } // steps through its labels, no pop-up list
};

struct DrawnPopupRow {
    int item = -1, row = 0, x = 0, y = 0, width = 0, height = 0;
    std::string label;
};

struct DrawnReel {
    int reel = 0, x = 0, y = 0, width = 0, height = 0;
    bool horizontal = true;
    long scroll = 0;
};

struct DrawnPicture {
    int reel = 0, clip = 0, frame = 0, x = 0, y = 0, width = 0, height = 0;
};

struct DrawnClip {
    int reel = 0, index = 0, frames = 0, state = 0;
    std::string name;
    std::vector<int> frameNumbers; // the framestore frames of its entries, in order
};

struct DrawnList {
    bool complete = false; // the list's last line was read
    std::string page;
    int pageIndex = -1, stack = 0;
    bool confirm = false, keypad = false, text = false, picker = false, edit = false;
    bool swipeX = false, swipeY = false;
    long draws = 0;
    std::string message;
    std::vector<DrawnItem> items; // in the order of the page walk: later ones win a press
    // The items that show a title but that no press reaches (notes, value displays): their
    // areas as the page file places them, their titles, widths and rooms.
    std::vector<DrawnItem> shown;
    std::vector<DrawnPopupRow> popup;
    std::vector<DrawnReel> reels;
    std::vector<DrawnPicture> pictures;
    std::vector<DrawnClip> clips;

    const DrawnItem* Find(const std::string& function, const std::string& label = "") const;
    // Whether a press at (x, y) reaches item i: inside it and in no item met after it.
    bool Reaches(size_t i, int x, int y) const;
    const DrawnClip* ClipAt(int reel, int index) const;
    const DrawnReel* ReelShown(int reel) const; // null when no place of the page shows it
};

// False when the text is not a whole list (a file caught before its first write).
bool ParseDrawnList(const std::string& text, DrawnList* list);

} // namespace soak
