// The menu editor (F9): buttons of the current page selected with the mouse into a group, moved,
// resized and their label text moved, snapping to the grid lines of layout 0. The changes last
// for the run; the "MenuSave" item writes them to the menu files.
#pragma once

#include <cstdint>

struct MenuItemRecord;
struct MenuFunctionRecord;

constexpr int MENU_EDIT_GROUP_SIZE = 200;

struct EditGroupEntry {
    MenuItemRecord* item;
    MenuFunctionRecord* function;
    int16_t x, y, width, height; // when it joined
};

extern int MenuGrid;         // grid shown and snapping on (initially 1)
extern int MenuLayoutNumber; // grid layout in use: 0
extern int MenuEditMode;     // 0: button editing
extern EditGroupEntry EditGroup[MENU_EDIT_GROUP_SIZE];
extern int16_t EditGroupPointer;
extern MenuItemRecord* EditItem;
extern MenuFunctionRecord* EditFunction;
extern int EditItemNo;
extern int EditGroupX, EditGroupY, EditGroupWidth, EditGroupHeight;

void MenuEdit();                   // runs until F9 again
void MenuEditQueueCheck();         // one event of the editor
void MenuEditDisplay();            // the page and, with MenuGrid, the grid lines
int MenuEditPickAny(int x, int y); // the editable item under (x, y): its index, or -1
int MenuEditPick(int x, int y);    // 1 the group, 2..9 its handles, 0 nothing
void EditGroupExtent();
void SnapToGrid(int* x, int* y);
// Adds an item to the group (unless it is a member) and makes it the current edit item.
void MenuEditGroupAdd(int itemIndex);
void MenuEditGroupClear();
// A click at (x, y): while the group holds items only a click with Control alone adds to it; a
// click on no item empties it.
void MenuEditButtonCheck(int x, int y);
// One drag step of the left button with the given pick, the tracking point having moved to
// (x, y) (body and corner handles) or the pointer being at (x, y) (edge handles).
void MenuEditDragTo(int pick, int x, int y);

// What the editor reaches above the menu engine (null: not there).
struct MenuEditHookTable {
    void (*reelReDraw)() = nullptr;  // the desktop's reels are redrawn
    void (*programExit)() = nullptr; // Insert: full shutdown and exit status 0
};
extern MenuEditHookTable MenuEditHooks;
