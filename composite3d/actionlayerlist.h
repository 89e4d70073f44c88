// The layer list of the 3D compositing page: eight rows of the layer table in one menu item,
// with numbers, clip names, markers and frame counts, the current layer highlighted; a press on
// a row makes it current, two buttons scroll by four. Main process only.
#pragma once

#include <string>

constexpr int ACTION_LIST_ROWS = 8;
extern int ActionLayerListOffset; // first layer shown when the table has more than 8

// The first layer shown and the baseline of row r in a canvas of height h.
int ActionLayerListFirst();
inline int ActionLayerListBaseline(int h, int r) {
    return h - 30 - 25 * r;
}
// The label of layer k after its number (empty for a slot without recorded clips); red when a
// recorded clip is missing from the reels.
std::string ActionLayerListLabel(int k, bool* red);
// The layer whose row lies under the point (x, y) of a canvas w by h, or -1.
int ActionLayerListRowAt(int x, int y, int w, int h);

void ActionLayerListDisplay();
int ActionLayerListPick();
void ActionLayerUp();
void ActionLayerDown();
void ActionLayerListAction(); // picks a row and makes its layer current
