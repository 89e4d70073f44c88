// The list of what the page on the screen offers to a press, for a program that walks the pages
// from outside (a random-press soak): with ZINTH_DRAWN_ITEMS=<file> in the environment, every
// full redraw, bound update, pop-up list and message rewrites <file> with the page's name, the
// engine's state (confirmation, keypad, text entry, colour picker, swipe zones), the message
// shown, and each drawn item a press can reach with its area in program coordinates (origin
// bottom left), as the pick itself finds it, then the titles of the items no press reaches. The
// file is replaced whole through a temporary and a rename, so a reader never sees half a list;
// an update that changes only values (titles) replaces it at most every tenth of a second, and
// the main loop's next pass writes what is left.
// Without the setting nothing of this runs.
#pragma once

#include <string>

struct MenuItemRecord;

// Rewrites the list after a redraw of the page (the areas are found again).
void MenuDrawnPage();
// Rewrites the list with the areas found last and the rest as it is now (a message shown, reels
// scrolled): nothing is picked again.
void MenuDrawnRefresh();
// The pop-up list of an item shown (its labels' column lifted by lift), or gone (null).
void MenuDrawnPopup(const MenuItemRecord* item, int lift);
// The text an item's title was last drawn with (whole, before any cut to fit), its width in the
// font it was drawn in and the width the item leaves for it: listed with the item, so that a
// walk of the pages finds every title that does not fit.
void MenuDrawnTitle(const MenuItemRecord* item, const char* text, int width, int room);

// True while the list runs the items' pick functions to find their areas. The list only
// watches: a pick function whose work would open, load or change anything (a catalogue read
// from its file) gives no area while this holds, so that a page does what it does with or
// without the list.
bool MenuDrawnListing();

// Lines a module above the menus adds to the list (the reels' strips and the desktop's clips);
// start-up fills it in. Each line ends with a newline.
extern void (*MenuDrawnExtra)(std::string* out);
