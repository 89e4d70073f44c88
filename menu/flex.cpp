// The menu definition reader: one pass over the menu files (includes nested up to four deep),
// line by line, each line a comment, a keyword of the current reading mode or, inside a menu
// block, an item naming a registered menu function. Every fault is a fatal numbered error that
// names the file, the line number and the line.
#include "menu/flex.h"

#include "base/config.h"
#include "base/error.h"
#include "base/eval.h"
#include "base/library.h"
#include "base/settings.h"
#include "display/xgraphics.h"
#include "menu/cursor.h"

#include "base/tools.h"

#include <strings.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <cerrno>
#include <deque>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>
#include <vector>

char FlexDefault[256] = "default"; // FLEX_START_SET until -f names another
// Second place to look for menu files, taken from the environment variable ZINTH_MENU at each
// FlexRead. Empty means there is no second place.
char FlexAltDirectory[1024] = "";
// The nesting level: index into FlexStreams, FlexFileName and FlexLine, with 0 for the outermost
// file.
int16_t FlexIncludeFileNumber = 0;
char FlexFileName[FLEX_INCLUDE_LEVELS][1024];
int32_t FlexLine[FLEX_INCLUDE_LEVELS];
char FlexString[FLEX_LINE_SIZE];
// Selects the keyword table: 0 top level, 1 inside a button, 2 inside a cursor, 3 inside a menu
// block. 4 means the final End was read and stops the loop in FlexRead.
int16_t FlexDefineMode = 0;
// Centres a layout made for a width of 1280: on a screen 1920 wide it is (1920 - 1280) / 2 = 320.
// It is negative on a narrower screen.
int FlexOffsetX = 0;
// Menus, references and icons count from 1 because 0 in an item means none. Items are counted from
// 0.
int16_t FlexMenuListCount = 1, FlexSubMenuListCount = 1, FlexMenuItemCount = 0, FlexIconCount = 1;
const char FlexNULLString[] = "";

namespace {

// Numbered errors of the reader.
enum {
    ERR_BUTTON_GROW = 51,
    ERR_TOP_LINE = 53,
    ERR_TITLES = 54,
    ERR_BUTTON_LINE = 55,
    ERR_CURSOR_LINE = 56,
    ERR_INCLUDE_DEPTH = 57,
    ERR_GRID_FULL = 58,
    ERR_FONT = 59,
    ERR_COLOR = 60,
    ERR_BUTTON = 61,
    ERR_BUTTON_TWICE = 62,
    ERR_SHAPE_COLOR = 63,
    ERR_CURSOR = 64,
    ERR_CURSOR_PIXEL = 65,
    ERR_CURSOR_ROWS = 66,
    ERR_GRID = 67,
    ERR_MENU_NAME = 68,
    ERR_DISPLAY_MISSING = 69,
    ERR_DISPLAY = 70,
    ERR_MENUS = 71,
    ERR_ITEMS = 72,
    ERR_REEL = 73,
    ERR_ICONS = 75,

};

FILE* FlexStreams[FLEX_INCLUDE_LEVELS];

// Item state taken over by the next item line.
const char* TitleStrings[MENU_TITLES];
// Titles, menu references, icon, help number and Bits are reset after every item. Looks, colours,
// text offset, position and size carry over from item to item until the next Menu line clears
// them.
int16_t TitleCount = 0;
int16_t TitleX = 0, TitleY = 0;
uint8_t InActiveButton = 0, ActiveButton = 0, InActiveColor = 0, ActiveColor = 0;
int16_t ScreenX = 0, ScreenY = 0, Width = 0, Height = 0;
uint16_t SubMenu = 0, SubMenuAux = 0, SubMenuPush = 0;
int16_t Icon = 0, HelpNo = 0;
uint32_t Bits = MENU_ITEM_UNTITLED;

// The button and cursor being defined.
int CurrentButton = 0;
// The shape being collected: each opcode followed directly by its parameters. ButtonEnd copies it
// into a block of its own.
std::vector<int16_t> ButtonList;
int CurrentCursorDefine = 0;
int CurrentCursorRow = 31;

// Lower-case names of the menus and references seen so far, for the one-pass lookups.
std::unordered_map<std::string, int>* ReferenceIndex = nullptr;

// The cast to unsigned char matters: tolower is undefined for negative values, which a plain char
// outside ASCII can have.
std::string Lower(const char* s) {
    std::string r = s;
    for (char& c : r)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return r;
}

// Every text the reader keeps (names, titles, file names) lives here until the next read.
std::deque<std::string> Strings;

// The returned pointer stays valid until ResetTables clears Strings, because a deque does not move
// its elements when it grows at the end. A vector would move them, and short strings hold their
// text inside the object.
const char* Copy(const char* s) {
    try {
        return Strings.emplace_back(s).c_str();
    } catch (const std::bad_alloc&) {
        ErrorFatal(50);
    }
}

// Cuts towards zero, so 2.9 gives 2 and -0.5 gives 0, which then passes a check for negative
// numbers.
int Truncated(int i) {
    return static_cast<int>(EvalFloat[i]);
}
// Tells an empty parameter from a written 0, so "Location , 200" can set y and leave x as it was.
bool Given(int i) {
    return EvalChar[i] && EvalChar[i][0];
}

int Level() {
    return FlexIncludeFileNumber;
}

// Raises a numbered error with the position: the current file, its line number and the line.
[[noreturn]] void FlexError(int number) {
    ErrorFatal(number, FlexFileName[Level()], int(FlexLine[Level()]), FlexString);
}

// Clearing each pointer makes a second call harmless. That happens when FlexOpen fails: it closes
// the files itself, then ReadScope does so again.
void CloseAll() {
    for (int l = 0; l < FLEX_INCLUDE_LEVELS; ++l) {
        if (FlexStreams[l]) std::fclose(FlexStreams[l]);
        FlexStreams[l] = nullptr;
    }
}

// Opens a menu file for reading; only a regular file is read (a directory, FIFO or device could
// block or never end). Refusals name the file and, for an include, the line that asked for it.
FILE* OpenRegular(const char* path) {
    // Without O_NONBLOCK, opening a FIFO that has no writer would hang before its type could be
    // checked. The flag is taken off again once the file is known to be regular.
    const int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return nullptr;
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        // fstat may have succeeded here and left no error code, so one is set for the caller to
        // report.
        errno = EINVAL;
        return nullptr;
    }
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    FILE* f = fdopen(fd, "r");
    // fdopen takes over the descriptor only when it succeeds.
    if (!f) close(fd);
    return f;
}

bool IsIrregular(const char* path) {
    struct stat st;
    return stat(path, &st) == 0 && !S_ISREG(st.st_mode);
}

// The caller sets the level first, because the path is built in that level's FlexFileName, where
// error messages look for it. The alternative directory is tried only if the first path is not an
// irregular file, and a failure then names the second path.
FILE* FlexOpen(const char* extension) {
    char* path = FlexFileName[Level()];
    LibraryMakePath(MenuDirectory, extension, FlexDefault, path);
    FILE* f = OpenRegular(path);
    if (!f && !IsIrregular(path) && FlexAltDirectory[0]) {
        LibraryMakePath(FlexAltDirectory, extension, FlexDefault, path);
        f = OpenRegular(path);
    }
    if (!f) {
        std::string failed = path;
        const bool irregular = IsIrregular(path);
        // Closing the files can change errno, so it is kept and set back just before the error is
        // raised.
        const int err = errno;
        if (FlexIncludeFileNumber > 0) --FlexIncludeFileNumber; // the place is the Include line
        CloseAll();
        if (irregular) ErrorFatal(296, failed.c_str());
        errno = err;
        ErrorUnixFatal("%s", failed.c_str());
    }
    FlexStreams[Level()] = f;
    FlexLine[Level()] = 0;
    return f;
}

// ---- Top level ----------------------------------------------------------------------------------

void DefineButton() {
    int n = Truncated(1);
    if (n < 0 || n >= MENU_BUTTONS) FlexError(ERR_BUTTON);
    // The shape is set only by ButtonEnd, so a number counts as taken once its definition is
    // complete.
    if (MenuButtons[n].shape) FlexError(ERR_BUTTON_TWICE);
    MenuButtons[n].name = Copy(EvalChar[1]);
    CurrentButton = n;
    ButtonList.clear();
    FlexDefineMode = 1;
}

void DefineColor() {
    int n = Truncated(1);
    if (n < 0 || n >= MENU_COLORS) FlexError(ERR_COLOR);
    // Packs red, green, blue and a full alpha from the top byte down: 255, 128, 0 becomes
    // 0xFF8000FF. Only the low eight bits of each part count, so 256 becomes 0.
    uint32_t rgba = (uint32_t(Truncated(2)) & 0xff) << 24 | (uint32_t(Truncated(3)) & 0xff) << 16 |
                    (uint32_t(Truncated(4)) & 0xff) << 8 | 0xff;
    MenuColors[n].name = Copy(EvalChar[1]);
    MenuColors[n].displayed = MenuColors[n].defined = rgba;
    // Colour 0 is displayed with alpha 0, while its defined value keeps the full alpha.
    if (n == 0) MenuColors[0].displayed &= ~0xffu;
}

void DefineCursor() {
    int n = Truncated(1);
    // Shape 0 is the built-in one, so a menu file cannot redefine it.
    if (n < 1 || n >= CURSOR_SHAPES) FlexError(ERR_CURSOR);
    CursorRecord& c = CursorData[n];
    c.name = Copy(EvalChar[1]);
    c.hotX = uint8_t(Truncated(2));
    c.hotY = uint8_t(Truncated(3));
    for (int i = 0; i < 3; ++i) {
        uint8_t v = uint8_t(Truncated(4 + i));
        c.requested[i] = v;
        const uint16_t* ramp = MenuHooks.gammaInverse[i];
        c.shown[i] = ramp ? uint8_t(ramp[v] & 0xff) : v;
    }
    CurrentCursorDefine = n;
    // Rows are given top first and stored bottom first, so CursorRow counts down from 31.
    CurrentCursorRow = 31;
    FlexDefineMode = 2;
}

void DefineFont() {
    int n = Truncated(1);
    if (n < 0 || n >= MENU_FONTS) FlexError(ERR_FONT);
    MenuFonts[n].name = Copy(EvalChar[2]);
}

// The x and y columns of a grid fill independently, each line taking the first slot that still
// holds -1. Only x is shifted: with an offset of 320, "GridX 0, 100" is stored as 420. An
// off-screen line takes no slot, so it cannot fill the grid.
void DefineGrid(bool x) {
    int g = Truncated(1);
    if (g < 0 || g >= MENU_GRIDS) FlexError(ERR_GRID);
    int v = Truncated(2) + (x ? FlexOffsetX : 0);
    if (v < 0 || v >= (x ? GraphicsWidth : GraphicsHeight)) return; // off screen: left free
    for (MenuGridLine& line : MenuGrids[g]) {
        int16_t& slot = x ? line.x : line.y;
        if (slot == -1) {
            slot = int16_t(v);
            return;
        }
    }
    FlexError(ERR_GRID_FULL);
}
void DefineGridX() {
    DefineGrid(true);
}
void DefineGridY() {
    DefineGrid(false);
}

void DefineMenu() {
    if (!Given(1)) FlexError(ERR_MENU_NAME);
    if (!Given(2)) FlexError(ERR_DISPLAY_MISSING);
    int display = -1;
    for (int d = 0; d < 4; ++d)
        if (!strcasecmp(EvalChar[2], DisplayList[d])) display = d;
    if (display < 0) FlexError(ERR_DISPLAY);
    FlexDefineMode = 3;
    // An entry of MenuList serves two unrelated purposes: menu number n uses its name, display and
    // items, and reference number n uses its ref fields. FlexResolveMenuNames connects the two.
    MenuRecord& m = MenuList[FlexMenuListCount];
    m.firstItem = FlexMenuItemCount;
    m.display = int16_t(display);
    m.name = Copy(EvalChar[1]);
    if (!strcasecmp(m.name, "Main")) MenuCurrent = FlexMenuListCount;
    // The count must stay below the table size even after the last menu, because includes read
    // before the next page are recorded in MenuList[FlexMenuListCount].
    if (++FlexMenuListCount >= MENU_LIST_SIZE) FlexError(ERR_MENUS);
    TitleX = TitleY = 0;
    InActiveButton = ActiveButton = InActiveColor = ActiveColor = 0;
    ScreenX = ScreenY = Width = Height = 0;
}

// The included files opened before each page (index: the next page's number), every one kept
// however many come in a row.
std::vector<std::vector<MenuIncludeRecord>> Includes;

void DefineInclude() {
    if (Level() + 1 >= FLEX_INCLUDE_LEVELS) FlexError(ERR_INCLUDE_DEPTH);
    // The name is the raw rest of the line after "Include ", not an evaluated parameter.
    const char* name = std::strlen(FlexString) > 8 ? FlexString + 8 : "";
    MenuRecord& m = MenuList[FlexMenuListCount];
    std::vector<MenuIncludeRecord>& list = Includes[size_t(FlexMenuListCount)];
    list.push_back({Copy(name), 0});
    // Set again after every push_back, which may move the list to a new block.
    m.includes = list.data();
    m.includeCount = int16_t(list.size());
    std::string extension = name; // FlexString is overwritten by the included file's lines
    // Raised before FlexOpen, which opens the file at the current level. FlexOpen lowers it again
    // on failure.
    ++FlexIncludeFileNumber;
    FlexOpen(extension.c_str());
}

void DefineEnd() {
    // Ends the whole read, also when the line stands in an included file; whatever follows is not
    // read.
    FlexDefineMode = 4;
}

const FlexCommand FlexCommands[] = {
    {"Button", 1, 0, DefineButton}, {"Color", 4, 0, DefineColor},
    {"Cursor", 6, 0, DefineCursor}, {"Font", 3, 0, DefineFont},
    {"GridX", 2, 0, DefineGridX},   {"GridY", 2, 0, DefineGridY},
    {"Menu", 2, 0, DefineMenu},     {"Include", 1, 0, DefineInclude},
    {"End", 0, 0, DefineEnd},       {nullptr, 0, 0, nullptr},
};

// ---- Button definitions -------------------------------------------------------------------------

void FlexAddToButtonList(int opcode, int count) {
    // "Rect 0, 0, 40, 20" adds five entries, the opcode and four numbers. No count is stored, so
    // code that walks the list has to know the length from the opcode.
    try {
        ButtonList.push_back(int16_t(opcode));
        for (int i = 1; i <= count; ++i)
            ButtonList.push_back(int16_t(Truncated(i)));
    } catch (const std::bad_alloc&) {
        FlexError(ERR_BUTTON_GROW);
    }
}

void ButtonActive() {
    FlexAddToButtonList(MENU_SHAPE_ACTIVE, 0);
}
void ButtonColor() {
    // The index is checked while the line is still known, so a bad colour is reported at its place
    // in the menu file.
    int c = Truncated(1);
    if (c < 0 || c >= MENU_COLORS) FlexError(ERR_SHAPE_COLOR);
    FlexAddToButtonList(MENU_SHAPE_COLOR, 1);
}
void ButtonRectf() {
    FlexAddToButtonList(MENU_SHAPE_RECTF, 4);
}
void ButtonRect() {
    FlexAddToButtonList(MENU_SHAPE_RECT, 4);
}
void ButtonCircf() {
    FlexAddToButtonList(MENU_SHAPE_CIRCF, 3);
}
void ButtonCirc() {
    FlexAddToButtonList(MENU_SHAPE_CIRC, 3);
}
void ButtonTrianglef() {
    FlexAddToButtonList(MENU_SHAPE_TRIANGLEF, 6);
}
void ButtonLine() {
    FlexAddToButtonList(MENU_SHAPE_LINE, 4);
}
void ButtonCanvas() {
    FlexAddToButtonList(MENU_SHAPE_CANVAS, 4);
}
void ButtonName() {
    FlexAddToButtonList(MENU_SHAPE_NAME, 0);
}
void ButtonNameAt() {
    FlexAddToButtonList(MENU_SHAPE_NAMEAT, 2);
}
void ButtonSelect() {
    FlexAddToButtonList(MENU_SHAPE_SELECT, 4);
}
void ButtonFont() {
    FlexAddToButtonList(MENU_SHAPE_FONT, 1);
}
void ButtonAFont() {
    FlexAddToButtonList(MENU_SHAPE_AFONT, 1);
}
void ButtonDither() {
    FlexAddToButtonList(MENU_SHAPE_DITHER, 1);
}
void ButtonAFontNO() {
    FlexAddToButtonList(MENU_SHAPE_AFONTNO, 1);
}
void ButtonPattern() {
    FlexAddToButtonList(MENU_SHAPE_PATTERN, 1);
}
// The end opcode is the only mark of where the shape stops, as no length is stored. The copy is
// made with malloc because ResetTables releases it with free.
void ButtonEnd() {
    FlexAddToButtonList(MENU_SHAPE_END, 0);
    auto* shape = static_cast<int16_t*>(std::malloc(ButtonList.size() * sizeof(int16_t)));
    if (!shape) FlexError(ERR_BUTTON_GROW);
    std::memcpy(shape, ButtonList.data(), ButtonList.size() * sizeof(int16_t));
    MenuButtons[CurrentButton].shape = shape;
    FlexDefineMode = 0;
}

const FlexCommand FlexButtonCommands[] = {
    {"Active", 0, 0, ButtonActive},
    {"Color", 1, 0, ButtonColor},
    {"Rectf", 4, 0, ButtonRectf},
    {"Rect", 4, 0, ButtonRect},
    {"Circf", 3, 0, ButtonCircf},
    {"Circ", 3, 0, ButtonCirc},
    {"Trianglef", 6, 0, ButtonTrianglef},
    {"Line", 4, 0, ButtonLine},
    {"Canvas", 4, 0, ButtonCanvas},
    {"Name", 0, 0, ButtonName},
    {"NameAt", 2, 0, ButtonNameAt},
    {"Select", 4, 0, ButtonSelect},
    {"Font", 1, 0, ButtonFont},
    {"AFont", 1, 0, ButtonAFont},
    {"Dither", 1, 0, ButtonDither},
    {"AFontNO", 1, 0, ButtonAFontNO},
    {"Pattern", 1, 0, ButtonPattern},
    {"End", 0, 0, ButtonEnd},
    {nullptr, 0, 0, nullptr},
};

// ---- Cursor definitions -------------------------------------------------------------------------

void CursorRow() {
    // A shape has 32 rows, 31 down to 0, so a 33rd is an error. With fewer rows the remaining
    // lower ones stay clear.
    if (CurrentCursorRow < 0) FlexError(ERR_CURSOR_ROWS);
    const char* row = EvalChar[1];
    // All 32 pixels are checked before one is drawn. A row that is too short fails at its
    // terminating zero, which is below '0', so nothing beyond it is read.
    for (int c = 0; c < 32; ++c)
        if (row[c] < '0' || row[c] > '3') FlexError(ERR_CURSOR_PIXEL);
    for (int c = 0; c < 32; ++c)
        CursorSetPixel(&CursorData[CurrentCursorDefine], CurrentCursorRow, c, row[c]);
    --CurrentCursorRow;
}
void CursorEnd() {
    FlexDefineMode = 0;
}

const FlexCommand FlexCursorCommands[] = {
    {"{", 4, 0, CursorRow},
    {"End", 0, 0, CursorEnd},
    {nullptr, 0, 0, nullptr},
};

// ---- Menu blocks --------------------------------------------------------------------------------

// The reference number of a menu name (a new one when the name is new).
uint16_t Reference(const char* name) {
    // A menu may be named before it is defined, so the item gets a reference number, not a page
    // number. Names differing only in case share one number, and the file and line of the first
    // mention are kept for the error about a missing menu.
    std::string key = Lower(name);
    auto it = ReferenceIndex->find(key);
    if (it != ReferenceIndex->end()) return uint16_t(it->second);
    int r = FlexSubMenuListCount;
    MenuRecord& m = MenuList[r];
    m.refName = Copy(name);
    m.refLine = FlexLine[Level()];
    m.refFile = Copy(FlexFileName[Level()]);
    ReferenceIndex->emplace(std::move(key), r);
    if (++FlexSubMenuListCount >= MENU_LIST_SIZE) FlexError(ERR_MENUS);
    return uint16_t(r);
}

void MenuTitle() {
    // A bare "Title" clears the untitled flag without adding a label. With text, each Title line
    // adds one more state to the item, taken raw after "Title " so that commas and formats
    // survive.
    Bits &= ~MENU_ITEM_UNTITLED;
    if (std::strlen(FlexString) > 6) {
        if (TitleCount >= MENU_TITLES) FlexError(ERR_TITLES);
        TitleStrings[TitleCount++] = Copy(FlexString + 6);
    }
}
void MenuButton() {
    InActiveButton = uint8_t(Truncated(1));
    // One parameter gives the same look to both states.
    ActiveButton = Given(2) ? uint8_t(Truncated(2)) : InActiveButton;
}
void MenuActive() {
    ActiveColor = uint8_t(Truncated(1));
}
void MenuInActive() {
    InActiveColor = uint8_t(Truncated(1));
}
void MenuLocation() {
    if (Given(1)) ScreenX = int16_t(Truncated(1) + FlexOffsetX);
    if (Given(2)) ScreenY = int16_t(Truncated(2));
}
// Unlike Location, x is not shifted by FlexOffsetX, so the item keeps its distance from the left
// edge on every screen width. An empty parameter leaves the earlier value in place.
void MenuAbsLocation() {
    if (Given(1)) ScreenX = int16_t(Truncated(1));
    if (Given(2)) ScreenY = int16_t(Truncated(2));
}
void MenuPopMenu() {
    Bits |= MENU_ITEM_POP;
}
void MenuPushMenu() {
    if (!Given(1)) FlexError(ERR_MENU_NAME);
    Bits |= MENU_ITEM_PUSH;
    SubMenuPush = Reference(EvalChar[1]);
}
void MenuSize() {
    if (Given(1)) Width = int16_t(Truncated(1));
    if (Given(2)) Height = int16_t(Truncated(2));
}
void MenuTextAt() {
    if (Given(1)) TitleX = int16_t(Truncated(1));
    if (Given(2)) TitleY = int16_t(Truncated(2));
}
void MenuIcon() {
    // An icon already loaded under this name, in any case, is used again, so its file is read only
    // once.
    const char* name = EvalChar[1];
    for (int i = 1; i < FlexIconCount; ++i) {
        if (MenuIcons[i].name && !strcasecmp(MenuIcons[i].name, name)) {
            Icon = int16_t(i);
            return;
        }
    }
    std::string directory = std::string(MenuDirectory) + "/icons";
    char path[LIBRARY_PATH_SIZE];
    LibraryMakePath(directory.c_str(), "sgi", name, path);
    uint16_t w = 0, h = 0;
    int format = 0;
    unsigned char* pixels = FlexLoadIcon(path, &w, &h, &format);
    if (!pixels) ErrorFatal(74, path, FlexFileName[Level()], int(FlexLine[Level()]), FlexString);
    if (FlexIconCount >= MENU_ICONS) {
        // No icon record owns the pixels yet and FlexError does not return, so they are released
        // first.
        std::free(pixels);
        FlexError(ERR_ICONS);
    }
    MenuIconRecord& icon = MenuIcons[FlexIconCount];
    icon.name = Copy(name);
    icon.width = w;
    icon.height = h;
    icon.format = format;
    icon.pixels = pixels;
    Icon = FlexIconCount++;
}
void MenuConditional() {
    Bits |= MENU_ITEM_CONDITIONAL;
}
void MenuTruncateLeft() {
    Bits |= MENU_ITEM_TRUNCATE_LEFT;
}
void MenuNoPopUp() {
    Bits |= MENU_ITEM_NO_POPUP;
}
void MenuHelp() {
    if (Given(1)) HelpNo = int16_t(Truncated(1));
}

const FlexCommand FlexMenuCommands[] = {
    {"Title", 0, 0, MenuTitle},
    {"Button", 2, 0, MenuButton},
    {"Active", 1, 0, MenuActive},
    {"Inactive", 1, 0, MenuInActive},
    {"Location", 2, 0, MenuLocation},
    {"AbsLocation", 2, 0, MenuAbsLocation},
    {"PopMenu", 0, 0, MenuPopMenu},
    {"PushMenu", 1, 0, MenuPushMenu},
    {"Size", 2, 0, MenuSize},
    {"TextAt", 2, 0, MenuTextAt},
    {"Icon", 1, 0, MenuIcon},
    {"Conditional", 0, 0, MenuConditional},
    {"TruncateLeft", 0, 0, MenuTruncateLeft},
    {"NoPopUp", 0, 0, MenuNoPopUp},
    {"Help", 1, 0, MenuHelp},
    {nullptr, 0, 0, nullptr},
};

void FlexMenuAddItem(MenuFunctionRecord* f) {
    // Line parameters are the menu for the on state, the item's own value, and the menu for the
    // off state. The rest comes from the state that earlier lines of the block left behind.
    if (f->flags & (MENU_FN_HIDDEN | MENU_FN_HIDDEN_ALT)) Bits |= MENU_ITEM_HIDDEN;
    if (Given(1)) SubMenu = Reference(EvalChar[1]);
    if (Given(3)) SubMenuAux = Reference(EvalChar[3]);

    MenuItemRecord& item = MenuItems[FlexMenuItemCount];
    item.function = f;
    int count = TitleCount > 0 ? TitleCount : 1;
    // Only the array belongs to the item; the texts live in Strings. An item without a title still
    // gets one empty label, so labels[0] can always be read.
    item.labels = static_cast<const char**>(std::malloc(sizeof(const char*) * size_t(count)));
    if (!item.labels) ErrorFatal(50);
    if (TitleCount == 0) item.labels[0] = FlexNULLString;
    for (int i = 0; i < TitleCount; ++i)
        item.labels[i] = TitleStrings[i];
    item.stateCount = int16_t(count);
    // Only an item with exactly one title gets the flag. The value itself is stored below in any
    // case.
    if (TitleCount == 1 && Given(2)) Bits |= MENU_ITEM_OWN_VALUE;
    item.state = 0;
    item.textX = TitleX;
    item.textY = TitleY;
    item.inactiveLook = InActiveButton;
    item.activeLook = ActiveButton;
    item.flags = Bits;
    item.lit = 0;
    item.subMenuOn = SubMenu;
    item.subMenuOff = SubMenuAux;
    item.pushMenu = SubMenuPush;
    item.inactiveColor = InActiveColor;
    item.activeColor = ActiveColor;
    item.x = ScreenX;
    item.y = ScreenY;
    item.width = Width;
    item.height = Height;
    item.icon = Icon;
    item.help = HelpNo;
    item.ownValue = Truncated(2);

    if (!strcasecmp(f->name, "Reel")) {
        if (item.ownValue >= 20) FlexError(ERR_REEL);
        // A reel wider than high spans the screen with 10 free at each side, so 1920 gives a width
        // of 1900. Otherwise it fills the height: with 1080 and y at 100 it gets 1080 - 100 - 33 =
        // 947. Width and Height keep the values from the file for the items that follow.
        if (Height < Width) {
            item.x = 10;
            item.width = int16_t(GraphicsWidth - 20);
        } else {
            item.height = int16_t(GraphicsHeight - item.y - 33);
        }
    }
    if (++FlexMenuItemCount >= MENU_ITEMS_SIZE) FlexError(ERR_ITEMS);
    // The End line has been added as an item like the others, so code walking the menu's items can
    // stop there. Only then does the reader return to the top level.
    if (!strcasecmp(f->name, "End")) FlexDefineMode = 0;

    TitleCount = 0;
    SubMenu = SubMenuAux = SubMenuPush = 0;
    Icon = HelpNo = 0;
    Bits = MENU_ITEM_UNTITLED;
}

void ItemLine() {
    // The name stops at the first space or comma; n then also marks where the parameters begin.
    size_t n = std::strcspn(FlexString, " ,");
    std::string name = Lower(std::string(FlexString, n).c_str());
    MenuFunctionRecord* f = FlexRegistryLookup(name.c_str());
    if (f) {
        // The parameters start right after the name: "Func, 5" and "Func , 5" both have an empty
        // first parameter (no menu) and the value 5.
        EvalParameters(FlexString + n, 3);
        FlexMenuAddItem(f);
        return;
    }
    f = FlexRegistryLookup("box");
    if (!f) {
        std::printf("menufunction: %s not found\n", FlexString);
        return;
    }
    // A function no module offers (yet) is placed as a plain box: no menu references and no value.
    for (int i = 1; i <= 3; ++i) {
        // The parameters of this line were never evaluated, so the arrays still hold those of an
        // earlier one and must be emptied.
        EvalChar[i] = EvalNULLString;
        EvalFloat[i] = 0.0f;
    }
    FlexMenuAddItem(f);
}

// A keyword matches in any case, but only as a whole word: "Rectf" does not match "Rect" because
// an f follows it. The order of rows in a table is therefore free, and the row without a handler
// ends it.
const FlexCommand* Match(const char* line, const FlexCommand* table) {
    for (const FlexCommand* row = table; row->handler; ++row) {
        size_t n = std::strlen(row->keyword);
        if (strncasecmp(line, row->keyword, n) == 0 &&
            (line[n] == '\0' || line[n] == ' ' || line[n] == ','))
            return row;
    }
    return nullptr;
}

// Runs once, after the last file, because a menu may be defined after the items that open it. It
// overwrites in place: an item holding reference 3 whose refPage is 7 ends up with 7. A second run
// would take that 7 for a reference number.
void FlexResolveMenuNames() {
    std::unordered_map<std::string, int> menus;
    for (int m = 1; m < FlexMenuListCount; ++m)
        if (MenuList[m].name) menus.emplace(Lower(MenuList[m].name), m); // the first one stays
    for (int r = 1; r < FlexSubMenuListCount; ++r) {
        MenuRecord& ref = MenuList[r];
        auto it = menus.find(Lower(ref.refName));
        if (it == menus.end())
            ErrorFatal(77, ref.refName, ref.refFile ? ref.refFile : "", int(ref.refLine));
        ref.refPage = int16_t(it->second);
    }
    for (int i = 0; i < FlexMenuItemCount; ++i) {
        MenuItemRecord& item = MenuItems[i];
        // 0 means the item opens no menu and is left alone.
        if (item.subMenuOn) item.subMenuOn = uint16_t(MenuList[item.subMenuOn].refPage);
        if (item.subMenuOff) item.subMenuOff = uint16_t(MenuList[item.subMenuOff].refPage);
        if (item.pushMenu) item.pushMenu = uint16_t(MenuList[item.pushMenu].refPage);
    }
}

// Forgets a previous read: every table the reader fills starts empty.
void ResetTables() {
    if (MenuItems) {
        // Goes over the whole table, not just the used part: calloc left the unused label pointers
        // null, and free ignores null.
        for (int i = 0; i < MENU_ITEMS_SIZE; ++i)
            std::free(MenuItems[i].labels);
        std::free(MenuItems);
        MenuItems = nullptr;
    }
    std::free(MenuList);
    MenuList = nullptr;
    // One list for each possible page, so FlexMenuListCount is always a valid index into it.
    Includes.assign(MENU_LIST_SIZE, {});
    for (MenuButtonRecord& b : MenuButtons) {
        std::free(b.shape);
        b = MenuButtonRecord{};
    }
    for (MenuColorRecord& c : MenuColors)
        c = MenuColorRecord{};
    for (int i = 1; i < MENU_ICONS; ++i) {
        std::free(MenuIcons[i].pixels);
        MenuIcons[i] = MenuIconRecord{};
    }
    for (MenuFontRecord& f : MenuFonts)
        f = MenuFontRecord{};
    // Starts at 1 to keep the built-in shape. The others must be emptied because cursor rows only
    // add bits to what is there.
    for (int i = 1; i < CURSOR_SHAPES; ++i)
        CursorData[i] = CursorRecord{};
    Strings.clear();
    // -1 marks a free slot, as 0 is a valid grid position.
    for (auto& grid : MenuGrids)
        for (MenuGridLine& line : grid)
            line = MenuGridLine{-1, -1};
    FlexMenuListCount = FlexSubMenuListCount = FlexIconCount = 1;
    FlexMenuItemCount = 0;
    FlexIncludeFileNumber = 0;
    FlexDefineMode = 0;
    TitleCount = 0;
    TitleX = TitleY = 0;
    InActiveButton = ActiveButton = InActiveColor = ActiveColor = 0;
    ScreenX = ScreenY = Width = Height = 0;
    SubMenu = SubMenuAux = SubMenuPush = 0;
    Icon = HelpNo = 0;
    Bits = MENU_ITEM_UNTITLED;
    // Stays -1 until a menu called Main is read, which FlexRead checks at the end.
    MenuCurrent = -1;
}

// Releases what lives only while the files are read, also when a numbered error leaves.
struct ReadScope {
    ReadScope() { ReferenceIndex = new std::unordered_map<std::string, int>(); }
    ~ReadScope() {
        CloseAll();
        delete ReferenceIndex;
        ReferenceIndex = nullptr;
        FlexRegistryRelease();
    }
};

void ReadLine(char* line);

} // namespace

void FlexRead(const char* extension) {
    ReadScope scope;
    FlexRegistryBuild();
    const char* alt = std::getenv("ZINTH_MENU");
    std::snprintf(FlexAltDirectory, sizeof FlexAltDirectory, "%s", alt ? alt : "");
    FlexOffsetX = (GraphicsWidth - 1280) / 2;
    ResetTables();
    FlexOpen(extension);
    // Allocated only after the first file is open, so a failed open leaves both tables null. The
    // zeroed memory is what makes unset menu references read as none.
    MenuList = static_cast<MenuRecord*>(std::calloc(MENU_LIST_SIZE, sizeof(MenuRecord)));
    MenuItems = static_cast<MenuItemRecord*>(std::calloc(MENU_ITEMS_SIZE, sizeof(MenuItemRecord)));
    if (!MenuList || !MenuItems) ErrorFatal(50);

    char line[FLEX_LINE_SIZE];
    for (;;) {
        FILE* f = FlexStreams[Level()];
        if (!std::fgets(line, sizeof line, f)) {
            // Running out of lines is normal for an included file, but the outermost one has to
            // finish with End.
            if (Level() == 0) ErrorFatal(52, FlexFileName[0], int(FlexLine[0]));
            std::fclose(f);
            FlexStreams[Level()] = nullptr;
            --FlexIncludeFileNumber;
            // The end follows the last include opened before the next page, if there is one.
            std::vector<MenuIncludeRecord>& list = Includes[size_t(FlexMenuListCount)];
            // The record of the next page counts an end that has no include listed there. For
            // example, an include opened before page 3 that defines page 3 ends before page 4, so
            // it is counted in page 4's includeEnded.
            if (list.empty())
                ++MenuList[FlexMenuListCount].includeEnded;
            else
                ++list.back().ended;
            continue;
        }
        ++FlexLine[Level()];
        try {
            ReadLine(line);
        } catch (const ErrorJump&) {
            // Adds the current file and line to the error on its way out, then passes the same
            // error on to the recovery point.
            ErrorAddPlace(FlexFileName[Level()], FlexLine[Level()]);
            throw;
        }
        if (FlexDefineMode == 4) break;
    }
    FlexResolveMenuNames();
    EvalCheckAssign();
    if (MenuCurrent == -1) ErrorFatal(76, FlexFileName[Level()]);
}

namespace {

void ReadLine(char* line) {
    ToolsStripBlank(line);
    ToolsStripNewLine(line);
    // Copies the full FLEX_LINE_SIZE bytes, so the caller's buffer must be at least that large.
    // The copy is what error messages quote.
    std::memcpy(FlexString, line, sizeof FlexString);
    if (FlexString[0] == '\0' || FlexString[0] == '#') return;

    const FlexCommand* table = FlexDefineMode == 0   ? FlexCommands
                               : FlexDefineMode == 1 ? FlexButtonCommands
                               : FlexDefineMode == 2 ? FlexCursorCommands
                                                     : FlexMenuCommands;
    const FlexCommand* row = Match(FlexString, table);
    if (row) {
        // Inside a menu block, keywords without parameters skip the evaluation, because the rest
        // of a Title line is free text and not an expression.
        if (FlexDefineMode != 3 || row->count > 0)
            EvalParameters(FlexString + std::strlen(row->keyword), row->count);
        row->handler();
    } else if (FlexDefineMode == 0) {
        // At the top level the only other kind of line is an assignment, recognised by its equals
        // sign.
        if (!std::strchr(FlexString, '=')) FlexError(ERR_TOP_LINE);
        EvalAssign(FlexString);
    } else if (FlexDefineMode == 1) {
        FlexError(ERR_BUTTON_LINE);
    } else if (FlexDefineMode == 2) {
        FlexError(ERR_CURSOR_LINE);
    } else {
        ItemLine();
    }
}

} // namespace

void FlexReadDefault() {
    // The directory below BaseDirectory is only a default; one that is already set is kept.
    if (!MenuDirectory[0]) {
        std::string directory = std::string(BaseDirectory) + "/menu";
        std::snprintf(MenuDirectory, sizeof MenuDirectory, "%s", directory.c_str());
    }
    char path[LIBRARY_PATH_SIZE];
    LibraryMakePath(MenuDirectory, MenuExtension, FlexDefault, path);
    std::snprintf(MenuFileName, sizeof MenuFileName, "%s", path);
    std::string directory = Library_Dir;
    // From here on the directory is the one LibraryMakePath found for the main file, so includes
    // and icons are looked up beside it.
    std::snprintf(MenuDirectory, sizeof MenuDirectory, "%s", directory.c_str());
    size_t n = std::strlen(MenuDirectory);
    // Strips trailing slashes but keeps a lone "/": "/menus//" becomes "/menus".
    while (n > 1 && MenuDirectory[n - 1] == '/')
        MenuDirectory[--n] = '\0';
    std::printf("MENU       : %s\n", MenuFileName);
    FlexRead(MenuExtension);
    // During the read this held the full path; afterwards it holds just the name of the set.
    std::snprintf(MenuFileName, sizeof MenuFileName, "%s", FlexDefault);
}
