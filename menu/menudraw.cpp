// Drawing the menus: the full redraw of the current page (back buffer, swap, front copied back),
// sub-menus drawn into the visible picture, partial redraws of the items bound to one variable or
// of one item, and the button-look interpreter that turns an item into pixels.
#include "base/error.h"
#include "base/message.h"
#include "base/resfile.h"
#include "display/graphics.h"
#include "display/kqgl.h"
#include "display/xgraphics.h"
#include "frame/colordepth.h"
#include "menu/menu.h"
#include "menu/menudrawgl.h"
#include "menu/menudrawn.h"
#include "menu/menumessagedraw.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unordered_map>

// Draws menu items by walking a page and handing each item to DrawVisit, which refreshes its
// state, draws its title through TypeStep and then runs its own draw function. Titles end in
// MenuDrawItem, which interprets the shape codes of the item's look and leaves the font, the
// alternate-font switches and the button canvas in globals for the text and colour code that runs
// next. The passes differ in which items they draw, which GL buffer they draw to and how the
// result reaches the front. Draw functions find their item through MenuItem and MenuFunction, so
// these are set before each call and restored when a pass ends.
unsigned int MenuCurrentFont = 0;
int16_t MenuCurrentFontHeight = 0;
int16_t useAFont = 0, useAFontNo = 0, inAFontMode = 0;
MenuAltStringDrawer AltStrPtrFunc = nullptr;
int16_t ButtonCanvasLeft = 0, ButtonCanvasRight = 0, ButtonCanvasBottom = 0, ButtonCanvasTop = 0;

// ---- GL state -----------------------------------------------------------------------------------

void MenuGLScreenMask() {
    if (GraphicsInitFlag) GraphicsScreenMask();
}
void MenuGLDrawBack() {
    if (!GraphicsInitFlag) return;
    glDrawBuffer(GL_BACK);
    glReadBuffer(GL_BACK);
}
void MenuGLDrawFront() {
    if (GraphicsInitFlag) glDrawBuffer(GL_FRONT);
}
void MenuGLDrawBoth() {
    if (GraphicsInitFlag) glDrawBuffer(GL_FRONT_AND_BACK);
}
void MenuGLAllChannels() {
    if (GraphicsInitFlag) glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
}
void MenuGLNoAlpha() {
    if (GraphicsInitFlag) glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_FALSE);
}
// The source rectangle is in window pixels, while the raster position goes through the current
// matrices, so the two agree only under a projection of one unit per pixel. The back buffer is
// left selected for drawing, and the flush is needed because no swap follows to push out
// front-buffer work.
void MenuGLCopyToFront(int x, int y, int width, int height) {
    if (!GraphicsInitFlag || width <= 0 || height <= 0) return;
    glDrawBuffer(GL_FRONT);
    glReadBuffer(GL_BACK);
    glRasterPos2i(x, y);
    glCopyPixels(x, y, width, height, GL_COLOR);
    glDrawBuffer(GL_BACK);
    glFlush();
}

// ---- Formatted labels ---------------------------------------------------------------------------

// A label used as a printf format takes exactly one argument of the variable's kind ('i', 'f'
// or 's'); any other label is shown as it stands, so a menu file can never make the formatting
// read arguments that are not there.
static bool FormatTakes(const char* label, char kind) {
    std::string signature;
    if (!ResFormatSignature(label, &signature)) return false;
    // A label that takes no argument passes too and still goes through snprintf, which prints %%
    // as a single percent sign.
    return signature.empty() || (signature.size() == 1 && signature[0] == kind);
}

// The buffer must hold 200 bytes; longer text is cut. Callers must use the returned pointer and
// not the buffer, which stays unwritten when the label itself is returned.
const char* MenuFormatInt(char* buffer, const char* label, int32_t v) {
    if (!FormatTakes(label, 'i')) return label;
    std::snprintf(buffer, 200, label, v);
    return buffer;
}
const char* MenuFormatDouble(char* buffer, const char* label, double v) {
    if (!FormatTakes(label, 'f')) return label;
    std::snprintf(buffer, 200, label, v);
    return buffer;
}
const char* MenuFormatText(char* buffer, const char* label, const char* v) {
    if (!FormatTakes(label, 's')) return label;
    std::snprintf(buffer, 200, label, v ? v : "");
    return buffer;
}

namespace {

void SetColor(int index) {
    // Colours are packed with red in the top byte and alpha in the lowest: 0x40807040 gives red
    // 64, green 128, blue 112, alpha 64.
    uint32_t c = MenuColors[index & 0xff].displayed;
    glColor4ub(GLubyte(c >> 24), GLubyte(c >> 16), GLubyte(c >> 8), GLubyte(c));
}

// The reset after a draw function: screen mask, back buffer, all channels writable.
void ResetAfterDraw() {
    MenuGLScreenMask();
    MenuGLDrawBack();
    MenuGLAllChannels();
}

[[noreturn]] void ShapeAssert(int code) {
    std::fprintf(stderr, "Assertion failed: shape code %d in 0..17, file menu\n", code);
    std::abort();
}

constexpr int TitleMargin = 4;

// The title each item was last drawn with, by its index in the item table.
std::unordered_map<int, std::string> ShownTitles;

int TextWidth(const char* text) {
    return kqGetStrWidth(&MenuCurrentFont, text);
}

void DrawLabel(const char* text, int x, int y, int width, int textX, int textY, int labelX,
               int labelY, uint32_t flags) {
    if (!text) return;
    // An empty title forgets the one recorded for the item, while a null title, handled above,
    // leaves that record as it was.
    if (!*text) {
        if (MenuItem && MenuItems) ShownTitles[MenuItemIndex(MenuItem)].clear();
        return;
    }
    // A title keeps a margin at the right as it does at the left (up to TitleMargin): one that
    // reaches the item's right edge runs past its border.
    const int offset = textX + labelX;
    // With width 100, an offset of 10 leaves 100 - 10 - 4 = 86 pixels and an offset of 2 leaves
    // 96. A negative offset adds no margin.
    int available = width - offset - std::clamp(offset, 0, TitleMargin);
    int px = x + textX + labelX, py = y + textY + labelY;
    const int whole = TextWidth(text);
    // The whole title is recorded, even when only a shortened form is drawn below.
    if (MenuItem && MenuItems) ShownTitles[MenuItemIndex(MenuItem)] = text;
    MenuDrawnTitle(MenuItem, text, whole, available);
    if (whole <= available) {
        MenuPrintAt(MenuCurrentFont, px, py, "%s", text);
        return;
    }
    std::string s = text;
    // Keeps the end of the text: characters go from the front until the rest fits together with
    // its leading dots. If nothing fits, the dots are drawn alone.
    if (flags & MENU_ITEM_TRUNCATE_LEFT) {
        while (!s.empty()) {
            s.erase(0, 1);
            if (TextWidth(("..." + s).c_str()) <= available) break;
        }
        MenuPrintAt(MenuCurrentFont, px, py, "...%s", s.c_str());
    } else {
        // Keeps the start of the text and adds no dots. When not even one character fits, nothing
        // is drawn.
        while (!s.empty()) {
            s.pop_back();
            if (!s.empty() && TextWidth(s.c_str()) <= available) break;
        }
        if (!s.empty()) MenuPrintAt(MenuCurrentFont, px, py, "%s", s.c_str());
    }
}

} // namespace

// The pointer belongs to the title table and holds only until that item's title is recorded again.
// An item not drawn yet, a null item or a missing item table gives an empty string.
const char* MenuShownTitle(const MenuItemRecord* item) {
    const auto t = item && MenuItems ? ShownTitles.find(MenuItemIndex(item)) : ShownTitles.end();
    return t == ShownTitles.end() ? "" : t->second.c_str();
}

const char* MenuCurrentLabel(const MenuItemRecord* item) {
    if (!item->labels || item->stateCount <= 0) return "";
    // A state outside the labels falls back to the first one: with three labels, state 3 or -1
    // shows labels[0].
    int s = item->state < 0 || item->state >= item->stateCount ? 0 : item->state;
    return item->labels[s] ? item->labels[s] : "";
}

const char* MenuFormatNumber(char* buffer, const char* label, int v) {
    std::string signature;
    // Unlike MenuFormatInt, a label that does not take exactly one integer is replaced by a plain
    // %d, so the number is shown in any case.
    if (!label || !ResFormatSignature(label, &signature) || signature != "i") label = "%d";
    std::snprintf(buffer, 200, label, v);
    return buffer;
}

void MenuDrawItemNumber(const MenuItemRecord* item, int v) {
    char buffer[200];
    MenuDrawItemTitle(MenuFormatNumber(buffer, item ? MenuCurrentLabel(item) : "", v));
}

namespace {

// Full is the page redraw, Add a sub-menu drawn over it, Bound the items of one variable, Item a
// single item, and PrePass the walk that updates state without drawing.
enum class Pass { Full, Add, Bound, Item, PrePass };

struct DrawContext {
    Pass pass;
    const void* variable = nullptr; // Bound: the variable whose items are drawn
    // Read only in the Bound pass: 1 copies each drawn item to the front, 2 leaves the GL state as
    // the item's draw function left it.
    int mode = 1;
    // Set when the walk meets a video item; MenuDisplay reads it afterwards to switch the video
    // output.
    bool video = false;
    bool reelSeen = false;
};

// The type step: lit and state bookkeeping, and the title when the pass draws this item.
void TypeStep(MenuItemRecord* item, DrawContext* c, bool drawTitle) {
    MenuFunctionRecord* f = item->function;
    MenuItem = item;
    MenuFunction = f;
    // Only the drawing depends on this. The state and lit updates below also run for items that
    // are not drawn and when graphics are not open.
    bool title = drawTitle && (f->flags & MENU_FN_TITLE) && GraphicsInitFlag;
    char buffer[200];
    const char* label = MenuCurrentLabel(item);
    switch (f->type) {
    case MENU_TYPE_END:
    case MENU_TYPE_MENU:
        break;
    case MENU_TYPE_CHANGE_MENU:
        if (title) {
            // A page-changing item shows as active when its page is the current one; its lit field
            // is not consulted.
            bool on = item->subMenuOn == MenuCurrent;
            MenuDrawItem(on ? item->activeLook : item->inactiveLook, item->icon, item->x, item->y,
                         item->width, item->height, label, item->textX, item->textY,
                         on ? item->activeColor : item->inactiveColor, item->flags);
        }
        break;
    case MENU_TYPE_VIDEO:
        c->video = true;
        break;
    case MENU_TYPE_BUTTON:
    case MENU_TYPE_COLOR:
        if (title) MenuDrawItemTitle(label);
        break;
    case MENU_TYPE_DISPLAY:
    case MENU_TYPE_TEXT:
        if (title) {
            const char* text = MenuItemText(item);
            // With an empty label the text is shown directly; otherwise the label serves as its
            // format.
            MenuDrawItemTitle(*label ? MenuFormatText(buffer, label, text) : (text ? text : ""));
        }
        break;
    case MENU_TYPE_BITS:
    case MENU_TYPE_BOOLEAN:
        MenuMirrorState(item);
        MenuComputeLit(item);
        // Fetched again because MenuMirrorState may have changed the state that selects the label.
        label = MenuCurrentLabel(item);
        // The untitled flag suppresses the title of a boolean item only; a bits item is still
        // titled.
        if (f->type == MENU_TYPE_BOOLEAN && (item->flags & MENU_ITEM_UNTITLED)) break;
        if (title && (item->lit || !(f->flags & MENU_FN_LIT_ONLY))) MenuDrawItemTitle(label);
        break;
    case MENU_TYPE_INT:
    case MENU_TYPE_TIMECODE:
    case MENU_TYPE_FLOAT: {
        MenuMirrorState(item);
        MenuComputeLit(item);
        label = MenuCurrentLabel(item);
        if (item->flags & MENU_ITEM_UNTITLED) break;
        if (!item->lit && (f->flags & MENU_FN_LIT_ONLY)) break;
        if (!title) break;
        // Without the format flag or a variable to read, the label is drawn as plain text.
        if (!(f->flags & MENU_FN_FORMAT) || !f->value) {
            MenuDrawItemTitle(label);
        } else if (f->type == MENU_TYPE_FLOAT) {
            MenuDrawItemTitle(
                MenuFormatDouble(buffer, label, *static_cast<const float*>(f->value)));
        } else {
            const char* text = MenuFormatInt(buffer, label, *static_cast<const int32_t*>(f->value));
            // The trailing semicolon for drop-frame timecode is added only in the full page
            // redraw; the other passes draw the bare number.
            if (c->pass == Pass::Full && f->type == MENU_TYPE_TIMECODE &&
                MenuHooks.timecodeDropFrame && MenuHooks.timecodeDropFrame(f->value)) {
                std::string s = std::string(text) + ";";
                MenuDrawItemTitle(s.c_str());
            } else {
                MenuDrawItemTitle(text);
            }
        }
        break;
    }
    default:
        Error(352);
    }
}

void DrawVisit(MenuItemRecord* item, void* context) {
    auto* c = static_cast<DrawContext*>(context);
    MenuFunctionRecord* f = item->function;
    // Passes other than Bound accept each item they visit. In a Bound pass an item matches by the
    // address of its variable, not by its value.
    bool bound = c->pass != Pass::Bound || (c->variable && f->value == c->variable);
    // Runs for unmatched items as well, so a partial update refreshes the lit state of the other
    // items it visits without redrawing them.
    TypeStep(item, c, bound);
    if (!bound) return;
    if (f->draw) {
        // Set again because drawing the title may have run code that moved these globals, and the
        // draw function relies on them.
        MenuItem = item;
        MenuFunction = f;
        f->draw();
        if (c->pass == Pass::Add) {
            MenuGLScreenMask();
            MenuGLDrawBack();
            MenuGLAllChannels();
        } else if (!(c->pass == Pass::Bound && c->mode == 2)) {
            ResetAfterDraw();
        }
    }
    // The copy is made item by item, so only the rectangles of matching items change on the
    // visible picture.
    if (c->pass == Pass::Bound && c->mode == 1)
        MenuGLCopyToFront(item->x, item->y, item->width, item->height);
}

void PrePassVisit(MenuItemRecord* item, void* context) {
    auto* c = static_cast<DrawContext*>(context);
    MenuItem = item;
    MenuFunction = item->function;
    MenuMirrorState(item);
    MenuComputeLit(item);
    if (item->function->type == MENU_TYPE_VIDEO) c->video = true;
    // Reel items are recognised by their action. The reset hook runs once, at the first such item
    // of the walk, and the init hook runs for each of them.
    if (MenuHooks.checkReel && item->function->action == MenuHooks.checkReel) {
        if (!c->reelSeen && MenuHooks.reelReset) MenuHooks.reelReset();
        c->reelSeen = true;
        if (MenuHooks.reelDisplayInit) MenuHooks.reelDisplayInit();
    }
}

void CallPostDisplay() {
    if (MenuPostDisplayFunction) {
        void (*post)() = MenuPostDisplayFunction;
        // Cleared before the call, so the function runs once and may register a successor that is
        // not wiped when it returns.
        MenuPostDisplayFunction = nullptr;
        post();
    }
}

// Takes the two globals when constructed and puts them back on leaving the scope, early returns
// included. A pass can therefore be started from inside an item's own draw function without losing
// that item.
struct ItemSave {
    MenuFunctionRecord* function = MenuFunction;
    MenuItemRecord* item = MenuItem;
    ~ItemSave() {
        MenuFunction = function;
        MenuItem = item;
    }
};

} // namespace

// ---- Passes -------------------------------------------------------------------------------------

void MenuDisplayReelCheck() {
    DrawContext c{Pass::PrePass};
    MenuWalk(MenuCurrent, true, PrePassVisit, &c);
}

void MenuDisplay() {
    if (MenuHooks.libraryActive) *MenuHooks.libraryActive = 0;
    MenuSwipeXEnable = MenuSwipeYEnable = 0;
    ItemSave save;
    if (MenuPreDisplayFunction) MenuPreDisplayFunction();
    // Runs ahead of the drawing walk, so that states, lit flags and the reel are up to date before
    // the first item is drawn.
    MenuDisplayReelCheck();
    if (MenuHooks.displayScreen && MenuList && MenuCurrent > 0)
        MenuHooks.displayScreen(MenuList[MenuCurrent].display);
    MenuGLScreenMask();
    MenuGLDrawBack();
    MenuGLAllChannels();
    DrawContext c{Pass::Full};
    MenuMessageAreaPlaced();
    MenuWalk(MenuCurrent, false, DrawVisit, &c);
    // The message line is part of the page: what was said on it last is drawn with the page, so
    // that drawing the page again (an expose, a redraw) never loses it from the screen.
    if (MenuMessageAreaPlaced() && GraphicsInitFlag) MenuMessageDrawInPage();
    HelpDisplay(0);
    // Video output is switched off before the new page becomes visible, and on only near the end,
    // once the page and any post-display drawing are done.
    if (!c.video && MenuHooks.videoOutput) MenuHooks.videoOutput(0);
    if (GraphicsInitFlag) {
        // The finished page goes to the front before the swap, so that both buffers hold it
        // whether the swap exchanges or copies them; reading the front back after a swap is not
        // reliable on every GL (Mesa's software front keeps the old picture).
        MenuGLCopyToFront(0, 0, GraphicsMaxX + 1, GraphicsMaxY + 1);
        swapbuffers();
    }
    if (MenuPostDisplayFunction) {
        // The swap is already over, so post-display drawing goes to both buffers to stay on the
        // screen and in the next back buffer.
        MenuGLDrawBoth();
        CallPostDisplay();
    }
    if (c.video && MenuHooks.videoOutput) MenuHooks.videoOutput(1);
    MenuReDraw = 0;
    if (GraphicsInitFlag) GraphicsClearOverlay();
    MenuDrawnPage();
}

void MenuAdd(uint16_t page) {
    ItemSave save;
    MenuGLScreenMask();
    MenuGLDrawBoth();
    if (GraphicsInitFlag) glReadBuffer(GL_BACK);
    DrawContext c{Pass::Add};
    MenuWalk(page, false, DrawVisit, &c);
    if (MenuPostDisplayFunction) {
        if (GraphicsInitFlag) glDrawBuffer(GL_FRONT_AND_BACK);
        CallPostDisplay();
    }
}

void MenuUpdate(const void* variable, int mode) {
    if (!variable) return;
    ItemSave save;
    MenuGLScreenMask();
    // In mode 2 the draw buffer chosen by the caller is kept, so the caller decides where the
    // items appear.
    if (mode != 2) MenuGLDrawBack();
    // With alpha writes masked, the update changes the colours and leaves the stored alpha as it
    // was.
    MenuGLNoAlpha();
    DrawContext c{Pass::Bound, variable, mode};
    MenuWalk(MenuCurrent, false, DrawVisit, &c);
    CallPostDisplay();
    MenuDrawnPage();
}

void MenuUpdateItem(MenuItemRecord* item, int mode) {
    if (!item || !item->function) return;
    ItemSave save;
    MenuGLScreenMask();
    MenuGLDrawBack();
    MenuGLNoAlpha();
    if (item->flags & MENU_ITEM_HIDDEN) return;
    DrawContext c{Pass::Item};
    // Drawn as if bound: the title appears whatever variable the item has.
    TypeStep(item, &c, true);
    if (item->function->draw) {
        MenuItem = item;
        MenuFunction = item->function;
        item->function->draw();
        ResetAfterDraw();
    }
    if (mode == 1) {
        // Repeated because ResetAfterDraw has opened all channels, and the copy to the front obeys
        // the colour mask.
        MenuGLNoAlpha();
        MenuGLCopyToFront(item->x, item->y, item->width, item->height);
    }
    if (MenuPostDisplayFunction) {
        if (GraphicsInitFlag) glDrawBuffer(GL_FRONT_AND_BACK);
        CallPostDisplay();
    }
}

MenuItemRecord* MenuFindItemNamed(const char* function) {
    if (!function || MenuCurrent < 0) return nullptr;
    struct Found {
        const char* name;
        MenuItemRecord* item;
    } found{function, nullptr};
    MenuWalk(
        MenuCurrent, false,
        [](MenuItemRecord* item, void* context) {
            auto* f = static_cast<Found*>(context);
            // The visitor has no way to stop the walk, so the test on the item keeps the first
            // match when several items share a function name.
            if (!f->item && std::strcmp(item->function->name, f->name) == 0) f->item = item;
        },
        &found);
    return found.item;
}

void MenuUpdateItemNamed(const char* function) {
    MenuItemRecord* item = MenuFindItemNamed(function);
    if (!item) return;
    // Drawn in the middle of the picture's own drawing, which goes on with its GL state after it.
    if (GraphicsInitFlag) glPushAttrib(GL_ALL_ATTRIB_BITS);
    // Mode 0 draws to the back buffer without a copy to the front; the picture's own swap is left
    // to show it.
    MenuUpdateItem(item, 0);
    if (GraphicsInitFlag) glPopAttrib();
}

void MenuClearStatus() {
    // Asked before the abort hooks run, since afterwards there may be nothing active to report and
    // the redraw would be missed.
    bool numeric = MenuHooks.numericActive && MenuHooks.numericActive();
    bool picker = MenuHooks.colorPickerActive && MenuHooks.colorPickerActive();
    if (numeric || picker) MenuReDraw = 1;
    if (MenuHooks.numericAbort) MenuHooks.numericAbort();
    if (MenuHooks.colorPickerAbort) MenuHooks.colorPickerAbort();
    if (MenuItems)
        for (int i = 0; i < MENU_ITEMS_SIZE; ++i)
            MenuItems[i].lit = 0;
}

// ---- Items --------------------------------------------------------------------------------------

void MenuDrawItem(int look, int icon, int x, int y, int width, int height, const char* text,
                  int textX, int textY, int textColor, uint32_t itemFlags) {
    if (!GraphicsInitFlag || look < 0 || look >= MENU_BUTTONS) return;
    const int16_t* p = MenuButtons[look].shape;
    // The default canvas is the whole item with inclusive edges: x 10 and width 20 give 10 to 29.
    // It is set before the check for a missing shape, so MenuDrawColor has a valid rectangle even
    // for a look without one.
    ButtonCanvasLeft = int16_t(x);
    ButtonCanvasRight = int16_t(x + width - 1);
    ButtonCanvasBottom = int16_t(y);
    ButtonCanvasTop = int16_t(y + height - 1);
    glDisable(GL_POLYGON_STIPPLE);
    useAFont = 0;
    if (!p) return;
    int labelX = 0, labelY = 0;
    // Negative shape coordinates count from the far edge, which lets one look fit items of
    // different sizes. With x 10 and width 20, 3 becomes 13 and -1 becomes 29, the last pixel.
    auto X = [&](int v) { return v >= 0 ? x + v : x + width + v; };
    auto Y = [&](int v) { return v >= 0 ? y + v : y + height + v; };
    // The shape is a stream of codes, each followed by its operands. Each case must advance p by
    // exactly its operand count, or the next operand would be read as a code. Only the end code
    // stops the loop normally.
    for (;;) {
        int code = *p++;
        switch (code) {
        case MENU_SHAPE_END:
            glDisable(GL_POLYGON_STIPPLE);
            useAFont = useAFontNo = 0;
            return;
        case MENU_SHAPE_COLOR:
            SetColor(*p++);
            break;
        case MENU_SHAPE_ACTIVE:
            // Takes the colour passed by the caller, so one look can serve items with different
            // text colours.
            SetColor(textColor);
            break;
        case MENU_SHAPE_RECT: {
            int x1 = X(p[0]), y1 = Y(p[1]), x2 = X(p[2]), y2 = Y(p[3]);
            p += 4;
            kqOutRects(x1, y1, x2, y2);
            break;
        }
        case MENU_SHAPE_RECTF:
            // Shape corners are inclusive, but glRecti leaves out the right and top edges, hence
            // the added 1.
            glRecti(X(p[0]), Y(p[1]), X(p[2]) + 1, Y(p[3]) + 1);
            p += 4;
            break;
        case MENU_SHAPE_CIRC:
        case MENU_SHAPE_CIRCF:
            kqCircle(float(X(p[0])), float(Y(p[1])), float(p[2]), code == MENU_SHAPE_CIRCF);
            p += 3;
            break;
        case MENU_SHAPE_TRIANGLEF:
            glBegin(GL_POLYGON);
            for (int i = 0; i < 3; ++i)
                glVertex2i(X(p[2 * i]), Y(p[2 * i + 1]));
            glEnd();
            p += 6;
            break;
        case MENU_SHAPE_LINE: {
            int x1 = X(p[0]), y1 = Y(p[1]), x2 = X(p[2]), y2 = Y(p[3]);
            p += 4;
            glBegin(GL_LINES);
            glVertex2f(x1 + 0.5f, y1 + 0.5f);
            glVertex2f(x2 + 0.5f, y2 + 0.5f);
            glEnd();
            // GL does not draw the last pixel of a line, so the end point is set separately. The
            // half-pixel offsets aim at pixel centres.
            glBegin(GL_POINTS);
            glVertex2f(x2 + 0.5f, y2 + 0.5f);
            glEnd();
            break;
        }
        case MENU_SHAPE_CANVAS: {
            ButtonCanvasLeft = int16_t(X(p[0]));
            ButtonCanvasBottom = int16_t(Y(p[1]));
            ButtonCanvasRight = int16_t(X(p[2]));
            ButtonCanvasTop = int16_t(Y(p[3]));
            p += 4;
            // Icon 0 or an index outside the table means no icon; the canvas is still moved.
            const MenuIconRecord* ic = icon > 0 && icon < MENU_ICONS ? &MenuIcons[icon] : nullptr;
            if (ic && ic->pixels && ic->width && ic->height) {
                // Stretches the icon over the canvas, each axis on its own: a canvas of 40 pixels
                // and an icon 20 wide give a zoom of 2.
                float zx = float(ButtonCanvasRight - ButtonCanvasLeft + 1) / ic->width;
                float zy = float(ButtonCanvasTop - ButtonCanvasBottom + 1) / ic->height;
                glPixelZoom(zx, zy);
                glRasterPos2i(ButtonCanvasLeft, ButtonCanvasBottom);
                glEnable(GL_BLEND);
                glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
                glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
                glDrawPixels(ic->width, ic->height, GL_RGBA, GL_UNSIGNED_BYTE, ic->pixels);
                glDisable(GL_BLEND);
                // Pixel zoom also scales glCopyPixels, so leaving it set would distort the next
                // copy to the front.
                glPixelZoom(1.0f, 1.0f);
            }
            break;
        }
        case MENU_SHAPE_NAMEAT:
            // Only stores the offset for name codes that follow. In an item 80 wide, -20 places
            // the label at 60.
            labelX = p[0] < 0 ? width + p[0] : p[0];
            labelY = p[1] < 0 ? height + p[1] : p[1];
            p += 2;
            break;
        case MENU_SHAPE_NAME:
            DrawLabel(text, x, y, width, textX, textY, labelX, labelY, itemFlags);
            break;
        case MENU_SHAPE_SELECT: {
            GLboolean mask[4];
            // The mask is read back and not assumed, because partial updates run with alpha
            // masked. The rectangle itself changes no colours.
            glGetBooleanv(GL_COLOR_WRITEMASK, mask);
            glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
            glRecti(X(p[0]), Y(p[1]), X(p[2]), Y(p[3]));
            glColorMask(mask[0], mask[1], mask[2], mask[3]);
            p += 4;
            break;
        }
        case MENU_SHAPE_FONT: {
            int n = *p++;
            // An index outside the font table keeps the current font. The chosen font stays
            // current after the item, so a look without a font code inherits it.
            if (n >= 0 && n < MENU_FONTS) {
                MenuCurrentFont = MenuFonts[n].font;
                MenuCurrentFontHeight = MenuFonts[n].height;
                kqSetCurrentFont(MenuCurrentFont);
            }
            break;
        }
        case MENU_SHAPE_AFONT:
            useAFont = *p++;
            break;
        case MENU_SHAPE_AFONTNO:
            useAFontNo = *p++;
            break;
        case MENU_SHAPE_DITHER:
        case MENU_SHAPE_PATTERN:
            // Has no effect here, but its operand must still be skipped.
            ++p;
            break;
        default:
            // The operand count of an unknown code is unknown too, so the stream cannot be
            // followed any further.
            ShapeAssert(code);
        }
    }
}

void MenuDrawItemTitleStatus(const char* text, int state) {
    const MenuItemRecord* i = MenuItem;
    if (!i) return;
    MenuDrawItem(state ? i->activeLook : i->inactiveLook, i->icon, i->x, i->y, i->width, i->height,
                 text, i->textX, i->textY, state ? i->activeColor : i->inactiveColor, i->flags);
}

void MenuDrawItemTitle(const char* text) {
    if (MenuItem) MenuDrawItemTitleStatus(text, MenuItem->lit);
}

void MenuDrawItemTitleActive(const char* text, int textColor) {
    const MenuItemRecord* i = MenuItem;
    if (!i) return;
    MenuDrawItem(i->activeLook, i->icon, i->x, i->y, i->width, i->height, text, i->textX, i->textY,
                 textColor, i->flags);
}

// Uses the current item's look, icon and colours in a rectangle given by the caller, without
// changing the item.
void MenuDrawItemSize(int x, int y, int width, int height, const char* text) {
    const MenuItemRecord* i = MenuItem;
    if (!i) return;
    MenuDrawItem(i->lit ? i->activeLook : i->inactiveLook, i->icon, x, y, width, height, text,
                 i->textX, i->textY, i->lit ? i->activeColor : i->inactiveColor, i->flags);
}

void MenuDrawItemRestrict() {
    if (MenuItem) MenuDrawItemTitle(MenuCurrentLabel(MenuItem));
}

void MenuPrintAt(unsigned int font, int x, int y, const char* format, ...) {
    char text[1028];
    va_list ap;
    va_start(ap, format);
    // Text beyond 1027 characters is cut off.
    std::vsnprintf(text, sizeof text, format, ap);
    va_end(ap);
    // The first alternate switch counts only while the alternate font mode is on, the second
    // regardless of it. The last argument tells the drawer which case applied. The drawer is
    // called even when graphics are not open.
    if (useAFont && inAFontMode && AltStrPtrFunc) {
        AltStrPtrFunc(x, y, text, 1);
    } else if (useAFontNo && AltStrPtrFunc) {
        AltStrPtrFunc(x, y, text, 0);
    } else if (GraphicsInitFlag) {
        kqPrintStringAt(&font, text, float(x), float(y));
    }
}

MenuAltStringDrawer SetAltStrPrtFunc(MenuAltStringDrawer drawer) {
    // The old drawer is returned so that a caller can put it back later.
    MenuAltStringDrawer previous = AltStrPtrFunc;
    AltStrPtrFunc = drawer;
    return previous;
}

void setAlternateFontMode(int mode) {
    inAFontMode = int16_t(mode);
}

void MenuDrawColor() {
    if (!MenuFunction || !MenuFunction->value || !GraphicsInitFlag) return;
    // The variable must point to at least three 16-bit channels, in red, green, blue order.
    const uint16_t* c = static_cast<const uint16_t*>(MenuFunction->value);
    auto conv = [](uint16_t v) {
        int bits = ClrGetBitPerChnl();
        // The mask keeps the table index in range for the current depth: at 8 bits, 0x1FF reads
        // entry 0xFF.
        if (bits == 8) return _Clr8toFloat[v & 0xff];
        if (bits == 12) return _Clr12toFloat[v & 0xfff];
        return _Clr16toFloat[v];
    };
    glColor4f(conv(c[0]), conv(c[1]), conv(c[2]), 1.0f);
    // Fills the canvas left by the latest MenuDrawItem call, so the item's look must be drawn
    // first. The edges are inclusive, hence the added 1.
    glRecti(ButtonCanvasLeft, ButtonCanvasBottom, ButtonCanvasRight + 1, ButtonCanvasTop + 1);
}
