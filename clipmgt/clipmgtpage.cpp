// The clip-management page's items.
#include "clipmgt/clipmgtpage.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "base/error.h"
#include "base/log.h"
#include "clip/timecode.h"
#include "clipmgt/archiveentry.h"
#include "clipmgt/cliplibraries.h"
#include "clipmgt/clipmgtactions.h"
#include "clipmgt/clipmgtinit.h"
#include "clipmgt/clipmgtmsg.h"
#include "clipmgt/collectionentry.h"
#include "clipmgt/desktop.h"
#include "clipmgt/displaymanager.h"
#include "edit/keypad.h"
#include "menu/keyboard.h"
#include "reels/clipselect.h"
#include "reels/reels.h"
#include "reels/roles.h"

int ClipMgtListFirst = 0;
int ClipMgtShowArchive = 0;

namespace {

constexpr uint32_t kPageButton = MENU_FN_WAIT_RELEASE | MENU_FN_TITLE | MENU_FN_REDRAW_PAGE;
constexpr uint32_t kText = MENU_FN_TITLE | MENU_FN_EDIT;
constexpr uint32_t kNumber = MENU_FN_WAIT_RELEASE | MENU_FN_FORMAT | MENU_FN_EDIT | MENU_FN_TITLE;

char FindText[256] = "";
NumericRecord AutoSaveRecord = {CLIPMGT_AUTO_SAVE_DEFAULT, 0, CLIPMGT_AUTO_SAVE_MAX, 1.0f};
std::string RowText;

// The archive the page shows and works on: the current library, or the file archive.
ClipMgtContext& Source() {
    return ClipMgtShowArchive ? ClipMgtArchiveContext : ClipMgtLibraryContext;
}

// The shown archive's catalogue, opened on demand and kept open while the page shows it.
CatalogEntry* Catalog() {
    ClipMgtContext& c = Source();
    // A file archive not formatted yet shows nothing (Format makes it).
    struct stat st = {};
    if (ClipMgtShowArchive && !c.manager &&
        (stat(ClipMgtFileDeviceName, &st) != 0 || st.st_size == 0))
        return nullptr;
    if (!c.manager || !c.manager->getCatalog()) {
        if (!ClipMgtShowArchive && ClipMgtLibraryCount == 0) clipMgtBuildLibraryTable();
        checkCatalog(c);
    }
    return c.manager ? c.manager->getCatalog() : nullptr;
}

DisplayManager* Display() {
    CatalogEntry* root = Catalog();
    if (!root) return nullptr;
    DisplayManager* d = root->getDisplay();
    d->refresh();
    return d;
}

int Row() {
    return MenuItem ? std::clamp(int(MenuItem->ownValue), 0, CLIPMGT_LIST_ROWS - 1) : 0;
}

void DrawRow() {
    MenuDrawItemTitle(clipMgtListRowText(Row()));
}

void CloseArchive() {
    resetDevice(ClipMgtArchiveContext);
    Log("ClipMgt : archive closed\n");
}

void Undo() {
    if (KeyboardCheckStatus() & 1) return; // Control held: nothing
    clipMgtUndoDesktop();
    ReelReDraw = 2;
    Log("ClipMgt : desktop undone\n");
}

void AutoSaveChanged(int phase) {
    if (phase == NUMERIC_STORED || phase == NUMERIC_UPDATED)
        clipMgtSetAutoSaveDelay(AutoSaveRecord.value);
    AutoSaveRecord.value = clipMgtGetAutoSaveDelay();
}

void DrawAutoSave() {
    AutoSaveRecord.value = clipMgtGetAutoSaveDelay();
    char text[32];
    std::snprintf(text, sizeof text, "Auto save %d s", AutoSaveRecord.value);
    MenuDrawItemTitle(text);
}

void Find(const char* text) {
    const std::string name = text ? text : "";
    FindText[0] = '\0';
    clipMgtFindByName(name.c_str());
    ReelReDraw = 2;
}

TextFieldRecord FindField = {FindText, sizeof FindText, 0, Find};

} // namespace

ClipMgtContext& clipMgtShownContext() {
    return Source();
}

CatalogEntry* clipMgtShownCatalog() {
    return Catalog();
}

ArchiveEntry* clipMgtRowEntry(int row) {
    if (row < 0 || row >= CLIPMGT_LIST_ROWS) return nullptr;
    DisplayManager* d = Display();
    const int line = ClipMgtListFirst + row + 1; // line 0 is the catalogue itself
    if (!d || line >= int(d->lines().size())) return nullptr;
    return d->lines()[size_t(line)].entry;
}

const char* clipMgtListRowText(int row) {
    RowText.clear();
    // Drawn from the menu walk, also while an error is being shown: an archive that cannot be
    // read shows an empty list (the error is reported once the row is drawn), never a jump out
    // of the drawing.
    DisplayManager* d = nullptr;
    try {
        d = Display();
    } catch (const ErrorJump&) {
        return RowText.c_str();
    }
    const int line = ClipMgtListFirst + row + 1;
    if (!d || line >= int(d->lines().size())) return RowText.c_str();
    const DisplayLine& l = d->lines()[size_t(line)];
    ArchiveEntry* e = l.entry;
    RowText = std::string(size_t(std::max(l.depth - 1, 0)) * 3, ' ');
    RowText += e->selected ? "* " : "  ";
    RowText += e->getDisplayClassName();
    RowText += " : ";
    RowText += e->getDisplayName() ? e->getDisplayName() : "";
    return RowText.c_str();
}

namespace {

MenuFunctionRecord PageFunctions[] = {
    {"ClipMgtRow", MENU_TYPE_BUTTON, kPageButton, nullptr, clipMgtEntryPress, nullptr, 0, DrawRow,
     MenuPickRect, nullptr},
    {"ClipMgtUndoDesktop", MENU_TYPE_BUTTON, kPageButton, nullptr, Undo, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"ClipMgtAutoSave", MENU_TYPE_INT, kNumber, &AutoSaveRecord,
     reinterpret_cast<void (*)()>(AutoSaveChanged), nullptr, 0, DrawAutoSave, MenuPickRect,
     nullptr},
    {"ClipMgtFind", MENU_TYPE_TEXT, kText, &FindField, nullptr, nullptr, 0, nullptr, MenuPickRect,
     nullptr},
    {"ClipMgtCloseArchive", MENU_TYPE_BUTTON, kPageButton, nullptr, CloseArchive, nullptr, 1,
     nullptr, MenuPickRect, nullptr},
    {"ClipMgtUndoEnabled", MENU_TYPE_BOOLEAN, 0, &ClipMgtUndoEnabled, nullptr, nullptr, 1, nullptr,
     nullptr, nullptr},
};

// The page's own rows followed by those of its operations, in one table.
MenuFunctionRecord* Joined() {
    static std::vector<MenuFunctionRecord> rows;
    rows.assign(std::begin(PageFunctions), std::end(PageFunctions));
    for (MenuFunctionRecord* r = clipMgtActionFunctions();; ++r) {
        rows.push_back(*r);
        if (r->type == MENU_TYPE_END) break;
    }
    return rows.data();
}

} // namespace

MenuFunctionRecord* ClipMgtMenuFunctions = Joined();
