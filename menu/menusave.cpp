// The menu-file writer. Every carried setting (location, size, text offset, looks, colours) is
// written only when it changed from the previous item of the page, as the reader carries them
// from item to item; names of colours and looks are written as the variables the reader
// evaluates them through.
#include "menu/menusave.h"

#include "base/error.h"
#include "base/eval.h"
#include "base/library.h"
#include "base/message.h"
#include "base/strpath.h"
#include "menu/cursor.h"
#include "menu/flex.h"
#include "menu/menu.h"

#include <dirent.h>
#include <strings.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

namespace {

// Null and empty names both give false, since the terminating zero is not a letter. The cast
// matters because isalpha is undefined for negative char values. WriteHead uses this to choose
// which names get a "name = index" assignment.
bool StartsWithLetter(const char* name) {
    return name && std::isalpha(static_cast<unsigned char>(name[0]));
}

// Stands in for a missing name, as passing null to a %s conversion is undefined.
const char* NameOr(const char* name) {
    return name ? name : "";
}

std::string Now() {
    char text[64];
    std::time_t t = std::time(nullptr);
    std::tm local{};
    localtime_r(&t, &local);
    std::strftime(text, sizeof text, "%H:%M %a %d %b %y", &local);
    return text;
}

// An open file of the set: its path for the error texts.
struct MenuFile {
    // Null once the file has been closed; Close and the OpenFiles destructor both rely on this to
    // avoid closing a stream twice.
    FILE* f = nullptr;
    std::string path;
};

// Opening with "w" empties an existing file at once, so any question about overwriting has to be
// settled before this call.
MenuFile Open(const char* path) {
    MenuFile m;
    m.path = path;
    m.f = std::fopen(path, "w+e");
    if (!m.f) ErrorUnix("%s", path);
    LibrarySetPermissions(path);
    return m;
}

// The pointer is cleared before fclose because the stream is gone even when fclose fails; if
// ErrorUnix then leaves by an exception, the OpenFiles destructor finds null and skips the entry.
// The result is checked because fclose flushes the last buffered text, and a full disk may show up
// only there.
void Close(MenuFile& m) {
    FILE* f = m.f;
    m.f = nullptr;
    if (f && std::fclose(f) != 0) ErrorUnix("%s", m.path.c_str());
}

// Closes whatever is still open when an error leaves the writer half-way.
struct OpenFiles {
    // The main file is at the bottom and the innermost open include on top; output goes to the top
    // one.
    std::vector<MenuFile> stack;
    ~OpenFiles() {
        for (MenuFile& m : stack)
            if (m.f) std::fclose(m.f);
    }
    FILE* current() { return stack.back().f; }
};

// Closes the include files that ended at this point of the set (never the main file).
void CloseEnded(OpenFiles& files, int count) {
    // The size test keeps the main file open even when count is too large: with the main file and
    // two includes open, a count of 5 closes the two includes and stops.
    for (; count > 0 && files.stack.size() > 1; --count) {
        Close(files.stack.back());
        files.stack.pop_back();
    }
}

// Walks a shape program, in which each instruction is a code followed by its parameters, and
// writes one line for each code that has a text form. The counts table is indexed by code, so a
// new code needs its entry there as well as a case here; a wrong count would make the walk take
// parameters for codes.
void SaveMenuButton(FILE* f, const int16_t* shape) {
    static const int counts[MENU_SHAPE_CODES] = {0, 1, 0, 4, 4, 3, 3, 6, 4,
                                                 4, 0, 2, 4, 1, 1, 1, 1, 1};
    // An instruction with four parameters moves p by five. The step looks up counts after the
    // switch has run, so the return in the default case also keeps an unknown code from indexing
    // the table.
    for (const int16_t* p = shape; *p != MENU_SHAPE_END; p += 1 + counts[*p]) {
        const int16_t* a = p + 1;
        switch (*p) {
        case MENU_SHAPE_COLOR:
            // The mask brings the parameter into 0 to 255 before it is used as an index; -1, for
            // example, becomes 255.
            std::fprintf(f, "\tColor %s\n", NameOr(MenuColors[a[0] & 0xff].name));
            break;
        case MENU_SHAPE_ACTIVE:
            std::fprintf(f, "\tActive\n");
            break;
        case MENU_SHAPE_RECT:
            std::fprintf(f, "\tRect %d, %d, %d, %d\n", a[0], a[1], a[2], a[3]);
            break;
        case MENU_SHAPE_RECTF:
            std::fprintf(f, "\tRectf %d, %d, %d, %d\n", a[0], a[1], a[2], a[3]);
            break;
        case MENU_SHAPE_CIRC:
            std::fprintf(f, "\tCirc %d, %d, %d\n", a[0], a[1], a[2]);
            break;
        case MENU_SHAPE_CIRCF:
            std::fprintf(f, "\tCircf %d, %d, %d\n", a[0], a[1], a[2]);
            break;
        case MENU_SHAPE_TRIANGLEF:
            std::fprintf(f, "\tTrianglef %d, %d, %d, %d, %d, %d\n", a[0], a[1], a[2], a[3], a[4],
                         a[5]);
            break;
        case MENU_SHAPE_LINE:
            std::fprintf(f, "\tLine %d, %d, %d, %d\n", a[0], a[1], a[2], a[3]);
            break;
        case MENU_SHAPE_CANVAS:
            std::fprintf(f, "\tCanvas %d, %d, %d, %d\n", a[0], a[1], a[2], a[3]);
            break;
        case MENU_SHAPE_NAME:
            std::fprintf(f, "\tName\n");
            break;
        case MENU_SHAPE_NAMEAT:
            std::fprintf(f, "\tNameAt %d, %d\n", a[0], a[1]);
            break;
        case MENU_SHAPE_SELECT:
            std::fprintf(f, "\tSelect %d, %d, %d, %d\n", a[0], a[1], a[2], a[3]);
            break;
        case MENU_SHAPE_FONT:
            std::fprintf(f, "\tFont %d\n", a[0]);
            break;
        case MENU_SHAPE_AFONT:
            std::fprintf(f, "\tAFont %d\n", a[0]);
            break;
        case MENU_SHAPE_AFONTNO:
            std::fprintf(f, "\tAFontNO %d\n", a[0]);
            break;
        case MENU_SHAPE_PATTERN:
            std::fprintf(f, "\tPattern %d\n", a[0]);
            break;
        case MENU_SHAPE_DITHER:
            break; // not written; its parameter is skipped
        default:
            return; // not a shape instruction: the rest cannot be read
        }
    }
    std::fprintf(f, "End\n\n");
}

// Page 0 stands for no page, and it gives an empty name just as an index outside the list or an
// unnamed page does.
const char* PageName(int page) {
    return page > 0 && page < MENU_LIST_SIZE ? NameOr(MenuList[page].name) : "";
}

// Writes the items of one page, from its first item up to the one whose function is "end". The
// locals hold the values last written and start at zero for each page, so a first item at 0, 0
// gets no Location line, and two neighbours of size 80 by 20 share one Size line. Whenever a
// carried line is written its local must be updated too, or the following items are compared with
// a stale value.
void SaveMenuMenu(FILE* f, int page) {
    int x = 0, y = 0, w = 0, h = 0, tx = 0, ty = 0;
    int inLook = 0, acLook = 0, inColor = 0, acColor = 0;
    for (int i = MenuList[page].firstItem; i >= 0 && i < MENU_ITEMS_SIZE; ++i) {
        const MenuItemRecord& item = MenuItems[i];
        if (!item.function) break;
        const char* fn = item.function->name;
        if (!strcasecmp(fn, "end")) {
            std::fprintf(f, "\tend\n\n");
            return;
        }
        // Items are held with the horizontal offset added, and the file takes positions without
        // it: with an offset of 100, an item at x 340 is written at 240.
        const int ix = item.x - FlexOffsetX;
        // An item that brings in another page has just a position and a page name. Its position
        // still updates x and y, because the next item carries on from it.
        if (!strcasecmp(fn, "menu")) {
            if (ix != x || item.y != y) {
                std::fprintf(f, "\tLocation %d, %d\n", ix, item.y);
                x = ix;
                y = item.y;
            }
            std::fprintf(f, "\tMenu %s\n\n", PageName(item.subMenuOn));
            continue;
        }
        // One Title line is written per state, and a missing label becomes an empty title so that
        // the labels after it keep their state numbers.
        if (!(item.flags & (MENU_ITEM_UNTITLED | MENU_ITEM_POPUP_LIST)))
            for (int l = 0; l < item.stateCount; ++l)
                std::fprintf(f, "\tTitle %s\n", item.labels[l] ? item.labels[l] : "");
        if (item.icon > 0 && item.icon < MENU_ICONS && MenuIcons[item.icon].name)
            std::fprintf(f, "\tIcon %s\n", MenuIcons[item.icon].name);
        // One Button line sets both looks, so a change in either rewrites the pair; a single name
        // stands for both when they are equal.
        if (item.inactiveLook != inLook || item.activeLook != acLook) {
            if (item.inactiveLook == item.activeLook)
                std::fprintf(f, "\tButton %s\n", NameOr(MenuButtons[item.inactiveLook].name));
            else
                std::fprintf(f, "\tButton %s, %s\n", NameOr(MenuButtons[item.inactiveLook].name),
                             NameOr(MenuButtons[item.activeLook].name));
            inLook = item.inactiveLook;
            acLook = item.activeLook;
        }
        if (item.inactiveColor != inColor) {
            std::fprintf(f, "\tInActive %s\n", NameOr(MenuColors[item.inactiveColor].name));
            inColor = item.inactiveColor;
        }
        if (item.activeColor != acColor) {
            std::fprintf(f, "\tActive %s\n", NameOr(MenuColors[item.activeColor].name));
            acColor = item.activeColor;
        }
        // The flags and the help number are not compared with the previous item: they are written
        // for each item that has them.
        if (item.flags & MENU_ITEM_NO_POPUP) std::fprintf(f, "\tNoPopUp\n");
        if (item.flags & MENU_ITEM_TRUNCATE_LEFT) std::fprintf(f, "\tTruncateLeft\n");
        if (item.width != w || item.height != h) {
            std::fprintf(f, "\tSize %d, %d\n", item.width, item.height);
            w = item.width;
            h = item.height;
        }
        if (ix != x || item.y != y) {
            std::fprintf(f, "\tLocation %d, %d\n", ix, item.y);
            x = ix;
            y = item.y;
        }
        if (item.textX != tx || item.textY != ty) {
            std::fprintf(f, "\tTextAt %d, %d\n", item.textX, item.textY);
            tx = item.textX;
            ty = item.textY;
        }
        if (item.help) std::fprintf(f, "\tHelp %d\n", item.help);
        if (item.flags & MENU_ITEM_CONDITIONAL) std::fprintf(f, "\tConditional\n");
        if (item.flags & MENU_ITEM_POP) std::fprintf(f, "\tPopMenu\n");
        if (item.flags & MENU_ITEM_PUSH)
            std::fprintf(f, "\tPushMenu %s\n", PageName(item.pushMenu));

        // Without a first menu a blank comes before the comma: the parameters then start with
        // an empty one whether or not a reader skips one separator after the name.
        std::fprintf(f, "\t%s", fn);
        // The parameters are told apart by position: first menu, value, second menu. With pages A
        // and B and the value 3, the results are "A, 3, B" for all three, " , 3" for the value
        // alone and "A" for the first menu alone.
        if (item.subMenuOn)
            std::fprintf(f, " %s", PageName(item.subMenuOn));
        else if (item.flags & MENU_ITEM_OWN_VALUE || item.subMenuOff)
            std::fprintf(f, " ");
        if (item.flags & MENU_ITEM_OWN_VALUE) {
            std::fprintf(f, ", %d", int(item.ownValue));
            if (item.subMenuOff) std::fprintf(f, ", %s", PageName(item.subMenuOff));
        } else if (item.subMenuOff) {
            // The empty middle parameter holds the place of the value, so that the second menu
            // stays third: "A, , B", or " , , B" without a first menu.
            std::fprintf(f, ", , %s", PageName(item.subMenuOff));
        }
        std::fprintf(f, "\n\n");
    }
}

// Writes the definitions that the pages refer to, so it must run before any page is written.
// Within the colours, looks and cursors, the "name = index" assignments come before the
// definitions that use those names. System variables of kind 1 are written whatever their value,
// the others unless they hold -1; the table ends at an entry with a null value pointer.
void WriteHead(FILE* f) {
    std::fprintf(f, "\n# Variables\n\n");
    // Every system variable the set assigns: the reader refuses a set without them, so those the
    // editor does not own are kept too.
    for (const EvalSystemVariable* v = EvalSystemVariables; v->value; ++v)
        if (v->kind == 1 || *v->value != -1) std::fprintf(f, "%s = %d\n", v->name, int(*v->value));

    std::fprintf(f, "\n# Fonts\n\n");
    // The slot number is written with each font, so gaps survive: fonts in slots 0 and 2 are
    // written as 0 and 2.
    for (int i = 0; i < MENU_FONTS; ++i)
        if (MenuFonts[i].name)
            std::fprintf(f, "Font %d, %s, %g\n", i, MenuFonts[i].name, double(MenuFonts[i].size));

    std::fprintf(f, "\n# Menu Colors\n\n");
    // A name that does not start with a letter gets no assignment here, but its Color line is
    // still written by the next loop.
    for (int i = 0; i < MENU_COLORS; ++i)
        if (StartsWithLetter(MenuColors[i].name))
            std::fprintf(f, "%s = %d\n", MenuColors[i].name, i);
    std::fprintf(f, "\n");
    for (int i = 0; i < MENU_COLORS; ++i) {
        if (!MenuColors[i].name) continue;
        // The three components sit in the upper three bytes and the lowest byte is not written:
        // 0xFF8000FF gives 255, 128, 0.
        uint32_t c = MenuColors[i].defined;
        std::fprintf(f, "Color %s, %3d, %3d, %3d\n", MenuColors[i].name, int(c >> 24 & 0xff),
                     int(c >> 16 & 0xff), int(c >> 8 & 0xff));
    }

    std::fprintf(f, "\n# Buttons\n\n");
    for (int i = 0; i < MENU_BUTTONS; ++i)
        if (MenuButtons[i].shape && StartsWithLetter(MenuButtons[i].name))
            std::fprintf(f, "%s = %d\n", MenuButtons[i].name, i);
    std::fprintf(f, "\n");
    for (int i = 0; i < MENU_BUTTONS; ++i) {
        if (!MenuButtons[i].shape) continue;
        std::fprintf(f, "Button %s\n", NameOr(MenuButtons[i].name));
        SaveMenuButton(f, MenuButtons[i].shape);
    }

    std::fprintf(f, "\n# Grid\n\n");
    // Lines at zero or below are left out. For x that is tested after the offset is removed, so
    // with an offset of 100 a line at 100 is skipped and one at 130 is written as 30; y has no
    // offset.
    for (int g = 0; g < MENU_GRIDS; ++g) {
        for (const MenuGridLine& line : MenuGrids[g])
            if (line.x - FlexOffsetX > 0)
                std::fprintf(f, "GridX %d, %d\n", g, line.x - FlexOffsetX);
        for (const MenuGridLine& line : MenuGrids[g])
            if (line.y > 0) std::fprintf(f, "GridY %d, %d\n", g, int(line.y));
        std::fprintf(f, "\n");
    }

    std::fprintf(f, "\n# Cursors\n\n");
    for (int i = 1; i < CURSOR_SHAPES; ++i)
        if (StartsWithLetter(CursorData[i].name))
            std::fprintf(f, "%s = %d\n", CursorData[i].name, i);
    std::fprintf(f, "\n");
    for (int i = 1; i < CURSOR_SHAPES; ++i) {
        const CursorRecord& c = CursorData[i];
        if (!c.name) continue;
        std::fprintf(f, "Cursor %s, %d, %d, %d, %d, %d\n", c.name, c.hotX, c.hotY, c.requested[0],
                     c.requested[1], c.requested[2]);
        // Rows are written from 31 down to 0, so the first text line is the highest row index.
        // Each digit joins the two planes: plane 0 adds 1 and plane 1 adds 2, giving 0 to 3.
        for (int row = 31; row >= 0; --row) {
            char digits[33];
            for (int col = 0; col < 32; ++col) {
                // Each row takes two 16-bit words, with the leftmost pixel in the highest bit. Row
                // 5, column 20 is word 11, bit 11 (0x0800).
                int word = row * 2 + col / 16;
                uint16_t bit = uint16_t(1u << (15 - col % 16));
                digits[col] = char('0' + ((c.planes[0][word] & bit) ? 1 : 0) +
                                   ((c.planes[1][word] & bit) ? 2 : 0));
            }
            digits[32] = '\0';
            std::fprintf(f, "{ %s }\n", digits);
        }
        std::fprintf(f, "end\n\n");
    }
}

// The base name of a set: without directory and extension.
std::string BaseName(const char* name) {
    // The returned text is released with free, so it is copied into a string first; a null result
    // becomes an empty name.
    char* base = StrBaseName(name ? name : "");
    std::string s = base ? base : "";
    std::free(base);
    return s;
}

} // namespace

// Writes the main file and, as the pages call for them, its include files, all sharing one base
// name. The head goes entirely into the main file; each page goes into whichever file is on top of
// the stack when its turn comes.
void MenuSave(const char* name) {
    char path[LIBRARY_PATH_SIZE];
    LibraryMakePath(MenuDirectory, MenuExtension, name, path);
    // Copied at once, since the later library calls for the include paths could change this shared
    // value while the base name is still needed.
    const std::string base = Library_File;
    if (!MenuList || !MenuItems) return; // no set was read: nothing to write
    // Must come before Open, which would already have emptied the old file.
    if (!LibraryCheckOverwrite(path)) return;
    MessageDoing(111, path);

    OpenFiles files;
    files.stack.push_back(Open(path));
    std::fprintf(files.current(), "# Menu : %s\n", base.c_str());
    std::fprintf(files.current(), "# Date : %s\n", Now().c_str());
    WriteHead(files.current());

    std::fprintf(files.current(), "\n# Menus\n\n");
    for (int page = 1; page < MENU_LIST_SIZE; ++page) {
        const MenuRecord& m = MenuList[page];
        // Files that ended before this page are closed first, so that a following Include line or
        // page lands in the parent. If page 1 was in an include and page 2 has includeEnded 1,
        // page 2 goes back to the main file.
        CloseEnded(files, m.includeEnded);
        for (int i = 0; i < m.includeCount; ++i) {
            const MenuIncludeRecord& include = m.includes[i];
            // Written before the new file is pushed, so the line stands in the file that includes
            // it; from the push on, output goes to the include.
            std::fprintf(files.current(), "Include %s\n\n", include.name);
            char includePath[LIBRARY_PATH_SIZE];
            // The include's name serves as the extension: base "studio" with include "main" gives
            // studio.main in the menu directory.
            LibraryMakePath(MenuDirectory, include.name, base.c_str(), includePath);
            files.stack.push_back(Open(includePath));
            std::fprintf(files.current(), "# Menu : %s.%s\n", base.c_str(), include.name);
            std::fprintf(files.current(), "# Date : %s\n\n", Now().c_str());
            // An include that held no page (variables, colours or looks only, which the main
            // file now holds) ends here, before the next one or the page.
            CloseEnded(files, include.ended);
        }
        // An unnamed page writes nothing itself, but its include records have already been handled
        // above, which keeps the stack in step.
        if (m.name) {
            std::fprintf(files.current(), "Menu %s, %s\n", m.name, DisplayList[m.display & 3]);
            SaveMenuMenu(files.current(), page);
        }
    }
    // Includes that last to the end of the set are closed here, so that the final "end" goes into
    // the main file.
    while (files.stack.size() > 1) {
        Close(files.stack.back());
        files.stack.pop_back();
    }
    std::fprintf(files.current(), "end\n");
    // Closed explicitly rather than left to the destructor, which ignores the result of fclose and
    // would hide a failed write.
    Close(files.stack.back());
}

// Removes a set by its base name, so "default.main" and "./default" both mean the set default. The
// refusals rely on Error leaving the function; nothing has been touched by then.
void MenuRemove(const char* name) {
    const std::string base = BaseName(name);
    // An empty base would take every file of the menu directory whose name starts with a dot.
    if (base.empty()) Error(113);
    // The set read at this start and the set a start reads by default are needed by the next
    // start: removing either (or its include files, which share its base name) would leave a
    // home that cannot start. Refused before the confirmation is asked.
    if (base == FlexDefault || base == FLEX_START_SET) Error(116, base.c_str());
    char path[LIBRARY_PATH_SIZE];
    LibraryMakePath(MenuDirectory, MenuExtension, name, path);
    LibraryRemoveAll(path);

    DIR* d = opendir(MenuDirectory);
    if (!d) ErrorUnix("%s", MenuDirectory);
    // The names are gathered first and unlinked after the scan, because whether readdir still
    // returns entries removed during a scan is unspecified.
    std::vector<std::string> doomed;
    while (dirent* e = readdir(d)) {
        const char* n = e->d_name;
        // The dot must follow the base name directly and have something after it: for "copy",
        // copy.vars matches while copy2.menu and "copy." do not. The order of the tests keeps the
        // indexing within the name, since a matching prefix proves that it is at least as long as
        // the base.
        if (std::strncmp(n, base.c_str(), base.size()) == 0 && n[base.size()] == '.' &&
            n[base.size() + 1] != '\0')
            doomed.push_back(std::string(MenuDirectory) + "/" + n);
    }
    closedir(d);
    for (const std::string& p : doomed)
        unlink(p.c_str());
}

void MenuLoad(const char*) {}
