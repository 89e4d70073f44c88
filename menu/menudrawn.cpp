// The list of what the page on the screen offers to a press (see menudrawn.h). The areas come
// from the items' own pick functions over the page walk the pick makes, so an item is listed
// where, and only while, a press can reach it (the Confirm button only while a confirmation
// waits), whatever its pick function draws. Nearly every item picks its own rectangle, which is
// taken as it stands; the few other picks run in GL feedback mode, which costs a page redraw's
// worth of work, too much for every value shown (a timecode counting). A change of values alone
// (titles) is written at most every kValueWritePeriod; whatever else changes (the page, its state,
// the message, the items and their areas, a pop-up, the reels) is written at once, and so is the
// rest at the main loop's next pass.
#include "menu/menudrawn.h"

#include "base/error.h"
#include "base/message.h"
#include "display/graphics.h"
#include "display/kqgl.h"
#include "display/xgraphics.h"
#include "menu/keyboard.h"
#include "menu/menu.h"
#include "menu/menudrawgl.h"

#include <GL/gl.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

void (*MenuDrawnExtra)(std::string* out) = nullptr;

// Named, not anonymous: the folder's sources are compiled in batches that share one namespace.
namespace drawnlist {

// The file named by the setting; null without it. Looked up at every call (a few hundred
// bytes of environment), so a test can set and clear it.
const char* Target() {
    const char* e = std::getenv("ZINTH_DRAWN_ITEMS");
    return e && *e ? e : nullptr;
}

bool Listing = false;    // the items' picks run for the list now
std::string Items;       // the item lines found at the last redraw
std::vector<int> Listed; // the items of those lines

// The last title drawn in each item: its text, its width in its font, the room the item gives it.
struct Title {
    std::string text;
    int width = 0, room = 0;
};
std::map<int, Title> Titles;
std::string Popup;   // the pop-up list's lines while it is shown
std::string Written; // what the file holds
std::string WrittenTo;
// What the file holds but its values: the page, its state, the message, the items, the pop-up
// and the lines of the modules above.
std::string WrittenFrame;
std::chrono::steady_clock::time_point WrittenAt;
long Redraws = 0;
// Each write replaces the file through a rename, over which a journalled disk (ext4) writes the
// new file's data out: a timecode counting through a transfer, redrawn once a monitor refresh,
// would rewrite the file as often, a few milliseconds each.
constexpr std::chrono::milliseconds kValueWritePeriod{100};

// A text on one line of the list: tabs and line ends would split its fields.
std::string Clean(const char* s) {
    std::string out = s ? s : "";
    for (char& c : out)
        if (c == '\t' || c == '\n' || c == '\r') c = ' ';
    return out;
}

const char* TypeName(uint32_t type) {
    switch (type) {
    case MENU_TYPE_CHANGE_MENU:
        return "changemenu";
    case MENU_TYPE_BUTTON:
        return "button";
    case MENU_TYPE_DISPLAY:
        return "display";
    case MENU_TYPE_TEXT:
        return "text";
    case MENU_TYPE_BITS:
        return "bits";
    case MENU_TYPE_BOOLEAN:
        return "boolean";
    case MENU_TYPE_INT:
        return "int";
    case MENU_TYPE_FLOAT:
        return "float";
    case MENU_TYPE_TIMECODE:
        return "timecode";
    case MENU_TYPE_COLOR:
        return "color";
    default:
        return "other";
    }
}

struct Area {
    int item;
    float x0, y0, x1, y1;
};

std::vector<Area> ReadAreas(const std::vector<GLfloat>& buffer, GLint values) {
    std::vector<Area> areas;
    Area* current = nullptr;
    auto add = [&](size_t at, int vertices) {
        for (int v = 0; v < vertices && current && at + 1 < size_t(values); ++v, at += 2) {
            current->x0 = std::min(current->x0, buffer[at]);
            current->y0 = std::min(current->y0, buffer[at + 1]);
            current->x1 = std::max(current->x1, buffer[at]);
            current->y1 = std::max(current->y1, buffer[at + 1]);
        }
    };
    for (size_t i = 0; i < size_t(values);) {
        const int token = int(buffer[i++]);
        if (token == GL_PASS_THROUGH_TOKEN) {
            areas.push_back({int(buffer[i++]), 1e9f, 1e9f, -1e9f, -1e9f});
            current = &areas.back();
        } else if (token == GL_POLYGON_TOKEN) {
            const int n = int(buffer[i++]);
            add(i, n);
            i += size_t(2 * n);
        } else if (token == GL_LINE_TOKEN || token == GL_LINE_RESET_TOKEN) {
            add(i, 2);
            i += 4;
        } else if (token == GL_POINT_TOKEN || token == GL_BITMAP_TOKEN ||
                   token == GL_DRAW_PIXEL_TOKEN || token == GL_COPY_PIXEL_TOKEN) {
            add(i, 1);
            i += 2;
        } else {
            break; // nothing else is ever fed back in 2D
        }
    }
    return areas;
}

// The plain pick functions draw their item's rectangle and nothing else: their area is the
// item's own, found without GL. Only the other picks are run in feedback mode.
bool PicksItsRectangle(const MenuFunctionRecord* f) {
    return f->pick == MenuPickRect || f->pick == MenuPickRectRestrict;
}

// The walk's visit for both passes: the same items are judged pickable in the same order (the
// judgement lights items, which steers the walk), so both passes walk the same page. The first
// notes every item a press may reach, the plain ones with their rectangles; the second runs the
// other picks in feedback mode, each announced by a pass-through token.
struct Visit {
    std::vector<Area>* areas = nullptr; // first pass: every pickable item, in walk order
    bool* others = nullptr;             // first pass: set when an item has a pick of its own
    bool feedback = false;              // second pass
};

void ListVisit(MenuItemRecord* item, void* context) {
    auto* v = static_cast<Visit*>(context);
    if (!item->function->pick || !MenuItemPickable(item)) return;
    const bool plain = PicksItsRectangle(item->function);
    if (v->feedback) {
        if (plain) return;
        PickItem = item;
        PickFunction = item->function;
        glPassThrough(GLfloat(MenuItemIndex(item)));
        item->function->pick();
        return;
    }
    Area a{MenuItemIndex(item), 1e9f, 1e9f, -1e9f, -1e9f};
    if (plain) {
        // As glRecti in pixel coordinates feeds it back: the corners in either order.
        const float x0 = item->x, y0 = item->y, x1 = x0 + item->width, y1 = y0 + item->height;
        a = {a.item, std::min(x0, x1), std::min(y0, y1), std::max(x0, x1), std::max(y0, y1)};
    } else {
        *v->others = true;
    }
    v->areas->push_back(a);
}

// The areas of the items a press may reach on the page, in the walk's order: the plain ones
// from their rectangles, the others from their picks run over the page in feedback mode, in
// window coordinates, which the pixel projection makes program coordinates (a quarter pixel and
// more off: rounded). False when GL is busy in another mode (a pick in progress).
bool FindAreas(std::vector<GLfloat>* buffer, std::vector<Area>* areas) {
    GLint mode = GL_RENDER;
    glGetIntegerv(GL_RENDER_MODE, &mode);
    if (mode != GL_RENDER) return false;
    bool others = false;
    Visit first;
    first.areas = areas;
    first.others = &others;
    MenuWalk(MenuCurrent, false, ListVisit, &first);
    if (!others) return true;
    MenuFunctionRecord* function = PickFunction;
    MenuItemRecord* picked = PickItem;
    kqPushPixelCoord();
    Listing = true;
    auto restore = [&] {
        Listing = false;
        kqPopPixelCoord();
        PickFunction = function;
        PickItem = picked;
    };
    // A buffer too small reports -1: grown and run again.
    GLint values = 0;
    Visit second;
    second.feedback = true;
    for (;;) {
        glFeedbackBuffer(GLsizei(buffer->size()), GL_2D, buffer->data());
        glRenderMode(GL_FEEDBACK);
        try {
            MenuWalk(MenuCurrent, false, ListVisit, &second);
        } catch (const ErrorJump&) {
            glRenderMode(GL_RENDER);
            restore();
            throw;
        }
        values = glRenderMode(GL_RENDER);
        if (values >= 0) break;
        buffer->resize(buffer->size() * 2);
    }
    restore();
    // The fed-back areas, in the walk's order, take the places the first pass kept for them.
    const std::vector<Area> found = ReadAreas(*buffer, values);
    size_t next = 0;
    for (Area& a : *areas) {
        if (PicksItsRectangle(MenuItems[a.item].function)) continue;
        if (next < found.size() && found[next].item == a.item) a = found[next++];
    }
    return true;
}

bool AppendItem(std::string* out, const Area& a) {
    const MenuItemRecord& item = MenuItems[a.item];
    const MenuFunctionRecord* f = item.function;
    const int x0 = std::max(0, int(std::lround(a.x0))), y0 = std::max(0, int(std::lround(a.y0)));
    const int x1 = std::min(GraphicsMaxX + 1, int(std::lround(a.x1)));
    const int y1 = std::min(GraphicsMaxY + 1, int(std::lround(a.y1)));
    if (x1 <= x0 || y1 <= y0) return false;
    const bool shown = (f->flags & MENU_FN_TITLE) || f->draw;
    char line[160];
    std::snprintf(line, sizeof line, "item\t%d\t%s\t%s\t%d\t%d\t%d\t%d\t%d\t%d\t%d\t%x\t", a.item,
                  Clean(f->name).c_str(), TypeName(f->type), x0, y0, x1 - x0, y1 - y0, shown,
                  int(item.stateCount), int(item.ownValue), unsigned(item.flags));
    *out += line + Clean(MenuCurrentLabel(&item)) + "\n";
    return true;
}

void WriteWhole(const std::string& text) {
    const std::string part = std::string(Target()) + ".part";
    const int fd = open(part.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return;
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n <= 0) break;
        done += size_t(n);
    }
    if (close(fd) == 0 && done == text.size() && rename(part.c_str(), Target()) == 0) {
        Written = text;
        WrittenTo = Target();
    } else {
        unlink(part.c_str());
    }
}

// The items of the page that show a title but that no press reaches (notes, value displays),
// with their titles: a walk of the pages checks that these fit too.
void AppendShown(std::string* out) {
    if (!MenuList || MenuCurrent <= 0 || MenuCurrent >= MENU_LIST_SIZE) return;
    std::vector<int> onPage;
    MenuWalk(
        MenuCurrent, false,
        [](MenuItemRecord* item, void* context) {
            static_cast<std::vector<int>*>(context)->push_back(MenuItemIndex(item));
        },
        &onPage);
    for (int item : onPage) {
        const auto t = Titles.find(item);
        if (t == Titles.end() || std::find(Listed.begin(), Listed.end(), item) != Listed.end())
            continue;
        const MenuItemRecord& record = MenuItems[item];
        char line[256];
        std::snprintf(line, sizeof line, "shown\t%d\t%s\t%d\t%d\t%d\t%d\t%d\t%d\t", item,
                      Clean(record.function->name).c_str(), int(record.x), int(record.y),
                      int(record.width), int(record.height), t->second.width, t->second.room);
        *out += line + Clean(t->second.text.c_str()) + "\n";
    }
}

// Rewrites the file when what it would hold changed: at once when more than the values changed or
// when `now`, else once the last write is kValueWritePeriod old.
void Write(bool now) {
    const bool page = MenuList && MenuCurrent > 0 && MenuCurrent < MENU_LIST_SIZE;
    char line[256];
    std::snprintf(line, sizeof line, "page\t%s\t%d\t%d\n",
                  page ? Clean(MenuList[MenuCurrent].name).c_str() : "", int(MenuCurrent),
                  int(MenuStackPointer));
    const std::string pageLine = line;
    const int keypad = MenuHooks.numericActive && MenuHooks.numericActive();
    const int picker = MenuHooks.colorPickerActive && MenuHooks.colorPickerActive();
    std::snprintf(line, sizeof line,
                  "state\tconfirm %d\tkeypad %d\ttext %d\tpicker %d\tedit %d\tswipe %d %d\t",
                  MenuConfirmFlag ? 1 : 0, keypad ? 1 : 0, KeyboardAddress ? 1 : 0, picker ? 1 : 0,
                  MenuEditFlag ? 1 : 0, MenuSwipeXEnable, MenuSwipeYEnable);
    const std::string state = line;
    const std::string message = "message\t" + Clean(MessageBuffer) + "\n";
    std::string extra;
    if (MenuDrawnExtra) MenuDrawnExtra(&extra);
    const std::string frame = pageLine + state + message + Items + Popup + extra;
    const auto at = std::chrono::steady_clock::now();
    const bool framed = frame == WrittenFrame && WrittenTo == Target();
    if (framed && !now && at - WrittenAt < kValueWritePeriod) return;
    std::string text = "zinth drawn items\n" + pageLine;
    text += state + "draws " + std::to_string(Redraws) + "\n";
    text += message;
    text += Items;
    for (int item : Listed) {
        char logged[200];
        const MenuItemRecord& record = MenuItems[item];
        text += "logs\t" + std::to_string(item) + "\t" +
                Clean(MenuLoggedTitle(&record, record.function, logged)) + "\n";
        const auto t = Titles.find(item);
        if (t == Titles.end()) continue;
        std::snprintf(line, sizeof line, "title\t%d\t%d\t%d\t", item, t->second.width,
                      t->second.room);
        text += line + Clean(t->second.text.c_str()) + "\n";
    }
    AppendShown(&text);
    text += Popup;
    text += extra;
    text += "end\n";
    if (text != Written || WrittenTo != Target()) {
        WriteWhole(text);
        if (Written == text) {
            WrittenFrame = frame;
            WrittenAt = at;
        }
    }
}

void Page() {
    if (!Target() || !GraphicsInitFlag || !MenuList || !MenuItems) return;
    static std::vector<GLfloat> buffer(16384);
    std::vector<Area> areas;
    if (!FindAreas(&buffer, &areas)) return;
    ++Redraws;
    Items.clear();
    Listed.clear();
    for (const Area& a : areas)
        if (AppendItem(&Items, a)) Listed.push_back(a.item);
    Write(false);
}

void ShowPopup(const MenuItemRecord* item, int lift) {
    if (!Target()) return;
    Popup.clear();
    for (int i = 0; item && i < item->stateCount; ++i) {
        char line[160];
        std::snprintf(line, sizeof line, "popup\t%d\t%d\t%d\t%d\t%d\t%d\t", MenuItemIndex(item), i,
                      int(item->x), item->y + item->height * (i - item->state) + lift,
                      int(item->width), int(item->height));
        Popup += line + Clean(item->labels[i]) + "\n";
    }
    Write(true);
}

} // namespace drawnlist

bool MenuDrawnListing() {
    return drawnlist::Listing;
}

void MenuDrawnPage() {
    drawnlist::Page();
}

void MenuDrawnRefresh() {
    if (drawnlist::Target()) drawnlist::Write(true);
}

void MenuDrawnTitle(const MenuItemRecord* item, const char* text, int width, int room) {
    if (!drawnlist::Target() || !item || !MenuItems) return;
    drawnlist::Titles[MenuItemIndex(item)] = {text ? text : "", width, room};
}

void MenuDrawnPopup(const MenuItemRecord* item, int lift) {
    drawnlist::ShowPopup(item, lift);
}
