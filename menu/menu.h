// The menu engine: the records that make up every page of the user interface (named functions
// offered by the page modules, the items the menu files place, the pages), the tables they live
// in, the engine's shared state, and the operations that draw, pick, dispatch and navigate.
//
// The engine is procedural: one current page, one item being drawn (MenuItem/MenuFunction), one
// being pressed (PickItem/PickFunction). Everything runs in the main thread.
#pragma once

#include <cstdint>

// ---- Function records -------------------------------------------------------------------------

// Function type codes: each a single bit, but an item's behaviour is chosen by exact value.
constexpr uint32_t MENU_TYPE_END = 1;
constexpr uint32_t MENU_TYPE_MENU = 2;
constexpr uint32_t MENU_TYPE_CHANGE_MENU = 4;
constexpr uint32_t MENU_TYPE_VIDEO = 8;
constexpr uint32_t MENU_TYPE_BUTTON = 16;
constexpr uint32_t MENU_TYPE_DISPLAY = 32;
constexpr uint32_t MENU_TYPE_TEXT = 64;
constexpr uint32_t MENU_TYPE_BITS = 128;
constexpr uint32_t MENU_TYPE_BOOLEAN = 256;
constexpr uint32_t MENU_TYPE_INT = 512;
constexpr uint32_t MENU_TYPE_FLOAT = 1024;
constexpr uint32_t MENU_TYPE_TIMECODE = 2048;
constexpr uint32_t MENU_TYPE_COLOR = 4096;

// Function flag bits.
constexpr uint32_t MENU_FN_SET = 0x1;
constexpr uint32_t MENU_FN_TITLE = 0x2;
constexpr uint32_t MENU_FN_EDIT = 0x4;
constexpr uint32_t MENU_FN_REDRAW_ITEM = 0x8;
constexpr uint32_t MENU_FN_REDRAW_PAGE = 0x10;
constexpr uint32_t MENU_FN_FORMAT = 0x20;
constexpr uint32_t MENU_FN_UPDATE_BOUND = 0x40;
constexpr uint32_t MENU_FN_CLEAR = 0x80;
constexpr uint32_t MENU_FN_LIT_ONLY = 0x100;
constexpr uint32_t MENU_FN_WAIT_RELEASE = 0x200;
constexpr uint32_t MENU_FN_KEEP_TEXT = 0x400;
// A stepper: held on, its press repeats, first once the pen has been down on it for
// MENU_REPEAT_DELAY_USEC, then every MENU_REPEAT_PERIOD_USEC, by the clock whatever the speed of
// the main loop (buttons and plain int, float and timecode items; never a toggle, a choice of
// labels, an editor or a navigation). Every other item acts once a press (menupick.cpp).
constexpr uint32_t MENU_FN_REPEAT = 0x800;
constexpr uint32_t MENU_FN_HIDDEN = 0x1000;
constexpr uint32_t MENU_FN_HIDDEN_ALT = 0x2000;
constexpr uint32_t MENU_FN_SPARE = 0x4000; // present in tables; nothing tests it

// A named operation a page module offers. Tables end with a row whose name is "" (type 1).
struct MenuFunctionRecord {
    const char* name;
    uint32_t type;
    uint32_t flags;
    void* value; // the bound program variable (kind by type)
    void (*action)();
    void (*postAction)(); // int/float/timecode items with MENU_FN_EDIT: a limits record instead
    int32_t matchValue;   // the only field the engine writes at run time
    void (*draw)();
    void (*pick)();
    int (*notify)(int reason); // 1 pressed, 2 state changed by a cycle or pop-up list, 0 hover
};

// The text-field descriptor: the value of every text item (a LibraryFileRecord starts with it).
struct TextFieldRecord {
    char* text;
    int16_t size; // capacity in bytes: at most size - 1 characters
    int16_t reserved;
    void (*handler)(const char* text);
};

// ---- Items --------------------------------------------------------------------------------------

constexpr uint32_t MENU_ITEM_PUSH = 0x1;
constexpr uint32_t MENU_ITEM_POP = 0x2;
constexpr uint32_t MENU_ITEM_CONDITIONAL = 0x4;
constexpr uint32_t MENU_ITEM_OWN_VALUE = 0x8;
constexpr uint32_t MENU_ITEM_POPUP_LIST = 0x10;
constexpr uint32_t MENU_ITEM_UNTITLED = 0x20;
constexpr uint32_t MENU_ITEM_HIDDEN = 0x40;
constexpr uint32_t MENU_ITEM_TRUNCATE_LEFT = 0x80;
constexpr uint32_t MENU_ITEM_NO_POPUP = 0x100;

struct MenuItemRecord {
    MenuFunctionRecord* function;
    int16_t stateCount; // labels, at least 1
    int16_t state;      // label shown now
    const char** labels;
    int16_t textX, textY;
    uint8_t inactiveLook, activeLook; // MenuButtons
    uint32_t flags;
    uint16_t subMenuOn, subMenuOff, pushMenu; // MenuList pages; 0 none
    uint8_t inactiveColor, activeColor;       // MenuColors
    int16_t x, y, width, height;              // origin bottom left
    int16_t icon;                             // MenuIcons; 0 none
    int16_t help;
    int32_t lit;
    int32_t ownValue;
};

// ---- Pages --------------------------------------------------------------------------------------

// An included file opened before a page, and how many included files ended right after it
// (before the next include or the page): the whole nesting, so the writer recreates every file.
struct MenuIncludeRecord {
    const char* name;
    int32_t ended;
};

// One MenuList entry serves two numberings side by side: pages and menu-reference slots.
struct MenuRecord {
    int16_t firstItem;
    int16_t display; // DisplayList row: 0 Current, 1 Initial, 2 Blank, 3 Reels
    const char* name;
    const char* refName;               // reference slot: the page name referred to
    int32_t refLine;                   // reference slot: line of the first use
    int16_t refPage;                   // reference slot: resolved page
    int32_t includeEnded;              // included files that ended before the page's first include
    const char* refFile;               // reference slot: file of the first use (for error 77)
    const MenuIncludeRecord* includes; // included files opened before the page, in order
    int16_t includeCount;
};

// ---- Tables -------------------------------------------------------------------------------------

constexpr int MENU_LIST_SIZE = 900;
constexpr int MENU_ITEMS_SIZE = 10000;
constexpr int MENU_BUTTONS = 100;
constexpr int MENU_COLORS = 256;
constexpr int MENU_ICONS = 100;
constexpr int MENU_FONTS = 10;
constexpr int MENU_GRIDS = 13;
constexpr int MENU_GRID_LINES = 50;
constexpr int MENU_TITLES = 50;     // title lines of one item
constexpr int MENU_STACK_SIZE = 20; // entries 1..19 hold saved pages
constexpr int MENU_NEST_LEVELS = 20;

struct MenuButtonRecord {
    const char* name;
    int16_t* shape; // instructions ended by code 0; null: not defined
};

struct MenuColorRecord {
    const char* name;
    uint32_t displayed; // red << 24 | green << 16 | blue << 8 | alpha
    uint32_t defined;
};

struct MenuIconRecord {
    const char* name;
    uint16_t width, height;
    int32_t format;        // GL format code of the file's channels
    unsigned char* pixels; // RGBA, 4 bytes a pixel, bottom row first
};

struct MenuFontRecord {
    const char* name; // X font name
    int16_t height;   // ascent plus descent, filled when graphics start
    float size;
    unsigned int font; // GL display-list base of the loaded X font (0: not loaded)
};

struct MenuGridLine {
    int16_t x, y; // -1: no line
};

// Button-look instruction codes.
enum MenuShapeCode : int16_t {
    MENU_SHAPE_END = 0,
    MENU_SHAPE_COLOR,
    MENU_SHAPE_ACTIVE,
    MENU_SHAPE_RECT,
    MENU_SHAPE_RECTF,
    MENU_SHAPE_CIRC,
    MENU_SHAPE_CIRCF,
    MENU_SHAPE_TRIANGLEF,
    MENU_SHAPE_LINE,
    MENU_SHAPE_CANVAS,
    MENU_SHAPE_NAME,
    MENU_SHAPE_NAMEAT,
    MENU_SHAPE_SELECT,
    MENU_SHAPE_FONT,
    MENU_SHAPE_AFONT,
    MENU_SHAPE_DITHER,
    MENU_SHAPE_AFONTNO,
    MENU_SHAPE_PATTERN,
    MENU_SHAPE_CODES
};

extern MenuRecord* MenuList;      // MENU_LIST_SIZE entries once a menu set was read
extern MenuItemRecord* MenuItems; // MENU_ITEMS_SIZE entries
extern MenuButtonRecord MenuButtons[MENU_BUTTONS];
extern MenuColorRecord MenuColors[MENU_COLORS];
extern MenuIconRecord MenuIcons[MENU_ICONS];
extern MenuFontRecord MenuFonts[MENU_FONTS];
extern MenuGridLine MenuGrids[MENU_GRIDS][MENU_GRID_LINES];

extern const char* const DisplayList[4]; // "Current", "Initial", "Blank", "Reels"

// ---- Engine state -------------------------------------------------------------------------------

extern int16_t MenuCurrent;
extern MenuFunctionRecord* MenuFunction; // item being drawn
extern MenuItemRecord* MenuItem;
extern MenuFunctionRecord* PickFunction; // item being picked or pressed
extern MenuItemRecord* PickItem;
extern MenuFunctionRecord* GhostFunction; // item under the pointer at the last hover step
extern MenuItemRecord* GhostItem;
extern int MenuReDraw;
extern int16_t MenuReprocessItem; // dispatched on the next pass without a press; 0 none
extern int16_t MenuLastItem;
extern int MenuDoublePick;
extern int MenuConditionalFlag;

// Hooks the page modules set after entering their page.
extern void (*MenuPreDisplayFunction)();
extern void (
    *MenuPostDisplayFunction)();      // one-shot: the next drawing operation calls and clears it
extern int (*MenuGhostFunction)(int); // the page's hover handler
extern void (*MenuSwipeXFunction)();
extern void (*MenuSwipeYFunction)();
extern void (*IdleFunction)();

// Confirmations.
extern int32_t MenuConfirmFlag;
extern void (*MenuConfirmFunction)();
extern int MenuConfirmPressedFlag;

// Swipes.
extern int32_t MenuSwipeX, MenuSwipeY;
extern int MenuSwipeXEnable, MenuSwipeYEnable;

// Text drawing state.
extern unsigned int MenuCurrentFont;
extern int16_t MenuCurrentFontHeight;
extern int16_t useAFont, useAFontNo, inAFontMode;
using MenuAltStringDrawer = void (*)(int x, int y, const char* text, int mode);
extern MenuAltStringDrawer AltStrPtrFunc;
extern int16_t ButtonCanvasLeft, ButtonCanvasRight, ButtonCanvasBottom, ButtonCanvasTop;

// Configuration ("Menu directory, extension").
extern char MenuDirectory[1024];
extern char MenuFileName[1024];
extern char MenuExtension[20];

// The page stack.
struct MenuStackRecord {
    int16_t page;
    void (*keyEvent)(int device);                // KeyboardEventFunction
    int (*keyInput)(int c, int a, int b, int d); // KeyboardInputFunction
    void (*idle)();                              // IdleFunction
    int (*ghost)(int);                           // MenuGhostFunction
};
extern MenuStackRecord MenuStack[MENU_STACK_SIZE];
extern int16_t MenuStackPointer;
extern int16_t CurrentVideolaProxy;

extern int MenuEditFlag; // the menu editor runs: every item can be picked

// ---- What the engine reaches in modules above it ------------------------------------------------

// Start-up fills these in; a hook left null is a module that does not exist yet, and its step is
// skipped.
struct MenuHookTable {
    // Numeric editor: value, kind (512, 1024, 2048), activity flag, check function, limits
    // record, last argument (the item's subMenuOn).
    void (*numericInit)(void* value, int kind, int32_t* active, void (*check)(), void* limits,
                        int last);
    void (*numericEnd)();
    void (*numericUpdate)();
    void (*numericAbort)();
    int (*numericActive)();
    // Colour picker: colour, activity flag, callback.
    void (*colorPickerInit)(void* color, int32_t* active, void (*callback)());
    void (*colorPickerEnd)();
    void (*colorPickerUpdate)();
    void (*colorPickerAbort)();
    int (*colorPickerActive)();
    // Reels: the CheckReel action that marks a reel item, the reset before the first and the
    // geometry set-up of each.
    void (*checkReel)();
    void (*reelReset)();
    void (*reelDisplayInit)();
    void (*displayScreen)(int layout); // DisplayScreen of the page's layout
    void (*videoOutput)(int on);
    void (*clipMgtClearMsgArea)();
    void (*clipClearSelectedFrames)();
    int* libraryActive; // the file browser's active flag
    // Soft-edit background render: due time and work.
    int (*softEditDue)(uint32_t now);
    void (*softEditProcess)();
    // Idle checks of the device modules.
    void (*tapeCheckIdle)();
    void (*ethernetIdleCheck)();
    void (*scsiIdleCheck)();
    void (*gioIdleCheck)();
    // 1 when a timecode item's numeric record is in 30 drop-frame mode (its title gets ";").
    int (*timecodeDropFrame)(const void* value);
    // Inverse display gamma ramps to correct colours, cursors and icons through (256 entries
    // each); null: drawn as defined, which the program does, the display's map applying its ramps
    // to the whole picture.
    const uint16_t* gammaInverse[3];
};
extern MenuHookTable MenuHooks;

// The pen and the pick, as the engine sees them. They default to the pointer layer and to GL
// selection; the hover, help and dispatch logic reads them only through this table.
struct MenuDeviceTable {
    int (*penRead)();   // PointerRead: pressure, > 0 pressed
    void (*waitOff)();  // PointerWaitOff
    void (*waitOn)();   // PointerWaitOn
    int (*pick)();      // MenuPick: item index or -1
    void (*bell)();     // ringbell
    int (*keyStatus)(); // KeyboardCheckStatus
    // PointerReadHeld: the pen while a press lasts, for loops that follow it until it lifts
    // (0 from the lift on; a press made since waits for penRead).
    int (*penHeld)();
    // PointerPressSerial: a count of the presses the pen's reads have reported, which tells a
    // press held on from a new one. Null: a press is new when the step before found the pen up.
    unsigned (*pressSerial)();
    // UsecNow: the monotonic clock in microseconds, which times a held stepper's repeats.
    int64_t (*usecNow)();
};
extern MenuDeviceTable MenuDevice;
// Whether the pen down now is the press the engine last acted on, held on (no press made since):
// long work that a press stops takes only a new press for one.
bool MenuPressStillHeld();
// The press count now (0 without one), taken when a run starts; MenuNewPressSince(count) then
// tells whether the pen is down on a press made since. A press acts when it goes down, and the
// press that started a run may still be held while the run's first steps are done, also inside
// a pick's wait, where the engine follows no press: held on, it is not a press that stops it.
// Without a press count, any press is new.
unsigned MenuPressCount();
bool MenuNewPressSince(unsigned count);

// How a stepper (MENU_FN_REPEAT) repeats while held.
constexpr int64_t MENU_REPEAT_DELAY_USEC = 400000;
constexpr int64_t MENU_REPEAT_PERIOD_USEC = 100000;

// Drawing and GL picking happen only once graphics have started (GraphicsInitFlag of the
// graphics layer); before that, and in tests without a display, every operation keeps its
// bookkeeping (walks, lit and state) and draws nothing.

// ---- Operations ---------------------------------------------------------------------------------

// Records (menutables.cpp).
extern MenuFunctionRecord MenuMenuFunctions[];
int MenuConfig(const char* line);
void MenuPath();
void MenuInit();
void MenuUnInit();
void MenuComputeGammaCorrColors();
// The displayed colour of a colour entry (0 outside 0-255), and how the graphics layer puts its
// background grey there (displayHooks.menuColor and setMenuColor); the defined colour, which
// the menu writer saves, stays as the menu file gave it.
uint32_t MenuColorDisplayed(int index);
void MenuSetColorDisplayed(int index, uint32_t rgba);
// The lit rule and state mirror for one item; returns the recomputed lit value.
int MenuComputeLit(MenuItemRecord* item);
void MenuMirrorState(MenuItemRecord* item);
// The bound variable of a text item's descriptor, or of a display item.
const char* MenuItemText(const MenuItemRecord* item);
// Index of an item in MenuItems.
inline int MenuItemIndex(const MenuItemRecord* item) {
    return int(item - MenuItems);
}

// The menu side of messages, help and the setup-file library (menumessage.cpp).
extern MenuFunctionRecord MessageMenuFunctions[];
extern MenuFunctionRecord HelpMenuFunctions[];
void MessageDisplayInit();
void HelpDisplayInit();
void LibraryFileInit(); // action of Load, Save and Remove items
// Whether the page drawn since the last call placed a message area (its "Message" item was
// drawn); the call starts the count again.
bool MenuMessageAreaPlaced();

// The menu fonts for graphics start-up (displayHooks.menuFonts): fills a slot per named font.
struct MenuFontSlot;
int MenuFontSlots(MenuFontSlot slots[10]);

// Drawing (menudraw.cpp).
void MenuDisplay();
void MenuDisplayReelCheck();
void MenuAdd(uint16_t page);
void MenuUpdate(const void* variable, int mode);
void MenuUpdateItem(MenuItemRecord* item, int mode);
// Redraws the first item of the page shown whose function has the name given, when the page has
// one: a picture that clears past its own item (a viewer clears up to the window's top) puts the
// page's title line back over what it cleared.
void MenuUpdateItemNamed(const char* function);
// The first item of the page shown whose function has the name given, or null.
MenuItemRecord* MenuFindItemNamed(const char* function);
void MenuClearStatus();
void MenuDrawItem(int look, int icon, int x, int y, int width, int height, const char* text,
                  int textX, int textY, int textColor, uint32_t itemFlags);
void MenuDrawItemTitle(const char* text);
void MenuDrawItemTitleActive(const char* text, int textColor);
void MenuDrawItemTitleStatus(const char* text, int state);
void MenuDrawItemSize(int x, int y, int width, int height, const char* text);
void MenuDrawItemRestrict();
void MenuPrintAt(unsigned int font, int x, int y, const char* format, ...)
    __attribute__((format(printf, 4, 5)));
MenuAltStringDrawer SetAltStrPrtFunc(MenuAltStringDrawer drawer);
void setAlternateFontMode(int mode);
void MenuDrawColor();

// Walking a page (menuwalk.cpp): calls visit for every item met, in the drawing order, with the
// hidden items and their sub-menus skipped unless withHidden; after the visit, a lit item's
// subMenuOn or an unlit item's subMenuOff is descended. Deeper than 19 levels is error 350.
using MenuVisit = void (*)(MenuItemRecord* item, void* context);
void MenuWalk(int page, bool withHidden, MenuVisit visit, void* context);

// Picking and dispatch (menupick.cpp).
void MenuCheck();
int MenuCheckOption();
int MenuPick();
// Whether the pick walk calls the item's pick function (the lit flag recomputed where the type
// has one); error 354 for a type outside the list.
bool MenuItemPickable(MenuItemRecord* item);
void MenuPickRect();
void MenuPickRectRestrict();
int MenuCheckCommon(int option);
// The modal copy of the dispatcher: only items bound to variable are answered.
int MenuModalDispatch(int option, const void* variable);

// Page stack and pop-up lists (menustack.cpp).
void PushMenu(int16_t page);
void PushMenuByName(const char* name);
void MenuPopUp();
void MenuAddPopup(MenuItemRecord* item, const char* text);
void MenuClearPopup(MenuItemRecord* item);
// The overlay planes back to transparent over the whole screen, as a player or a pop-up left
// them.
void MenuClearOverlay();
void MenuErrorReset(int flag);

// Confirmations (menuconfirm.cpp).
int MenuCheckConfirm(void (*function)());
int MenuCheckConfirmOnly(void (*function)());
void MenuCheckModal(const void* variable);
void MenuCallConfirm();
void MenuClearConfirm();
void MenuPickConfirm();

// Hover, help, swipes and idle (menuidle.cpp).
int MenuCheckGhost();
void MenuCheckHelp();
void MenuSwipeXDisplay();
void MenuSwipeYDisplay();
void QueueCheck();
void IdleCheck();
void IdleSetFunction(void (*function)());
void IdleGetFunction(void (**slot)());

// Pick log (menulog.cpp).
void MenuLog();
void MenuLogReset(); // forgets the page logged last
