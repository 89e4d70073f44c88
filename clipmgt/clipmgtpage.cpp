// The clip-management page's items.
#include "clipmgt/clipmgtpage.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "base/error.h"
#include "base/log.h"
#include "clip/timecode.h"
#include "clipmgt/archiveentry.h"
#include "clipmgt/cliplibraries.h"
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

namespace {

constexpr uint32_t kButton = MENU_FN_WAIT_RELEASE | MENU_FN_TITLE;
constexpr uint32_t kPageButton = MENU_FN_WAIT_RELEASE | MENU_FN_TITLE | MENU_FN_REDRAW_PAGE;
constexpr uint32_t kText = MENU_FN_TITLE | MENU_FN_EDIT;
constexpr uint32_t kNumber = MENU_FN_WAIT_RELEASE | MENU_FN_FORMAT | MENU_FN_EDIT | MENU_FN_TITLE;

char LibraryText[256] = "Default";
char NewLibraryText[256] = "";
char FindText[256] = "";
NumericRecord AutoSaveRecord = {CLIPMGT_AUTO_SAVE_DEFAULT, 0, CLIPMGT_AUTO_SAVE_MAX, 1.0f};
std::string RowText;

void ShowLibraryName() {
    std::snprintf(LibraryText, sizeof LibraryText, "%s", clipMgtLibraryName(ClipMgtLibraryIndex));
    MenuUpdate(LibraryText, 1);
}

// The current library's catalogue, opened on demand and kept open while the page shows it.
CatalogEntry* Catalog() {
    if (!ClipMgtLibraryContext.manager || !ClipMgtLibraryContext.manager->getCatalog()) {
        if (ClipMgtLibraryCount == 0) clipMgtBuildLibraryTable();
        checkCatalog(ClipMgtLibraryContext);
    }
    return ClipMgtLibraryContext.manager ? ClipMgtLibraryContext.manager->getCatalog() : nullptr;
}

DisplayManager* Display() {
    CatalogEntry* root = Catalog();
    if (!root) return nullptr;
    DisplayManager* d = root->getDisplay();
    d->refresh();
    return d;
}

// Writes the library back and closes it, so that the next draw reads it afresh.
void Commit() {
    resetFastDevice(ClipMgtLibraryContext);
    ShowLibraryName();
}

void Check(const KqStatus& st) {
    if (!st.ok()) {
        const std::string why = (const char*)st.info();
        resetDevice(ClipMgtLibraryContext);
        jumpError("%s", why.c_str());
    }
}

int Row() {
    return MenuItem ? std::clamp(int(MenuItem->ownValue), 0, CLIPMGT_LIST_ROWS - 1) : 0;
}

void DrawRow() {
    MenuDrawItemTitle(clipMgtListRowText(Row()));
}

// A row toggles its entry's selection.
void PickRow() {
    const int row = PickItem ? std::clamp(int(PickItem->ownValue), 0, CLIPMGT_LIST_ROWS - 1) : 0;
    DisplayManager* d = Display();
    const int line = ClipMgtListFirst + row + 1; // line 0 is the catalogue itself
    if (!d || line >= int(d->lines().size())) return;
    ArchiveEntry* e = d->lines()[size_t(line)].entry;
    e->setSelectedFlag(e->selected ? 0 : 1, 0);
    Log("ClipMgt : row %d %s %s\n", row + 1, e->selected ? "selected" : "cleared",
        e->getDisplayName());
}

void Scroll(int by) {
    DisplayManager* d = Display();
    const int lines = d ? int(d->lines().size()) - 1 : 0;
    const int first = ClipMgtListFirst + by;
    if (first < 0 || first >= std::max(lines, 1)) {
        if (MenuDevice.bell) MenuDevice.bell();
        return;
    }
    ClipMgtListFirst = first;
}

void Expand(int expanded) {
    if (CatalogEntry* root = Catalog())
        root->traverse(
            ArchiveEntry::TRAV_ALL,
            [](ArchiveEntry* e, void* user, int depth) {
                if (depth > 0) e->expanded = *static_cast<int*>(user);
            },
            &expanded, 0);
}

void SelectAll(int selected) {
    if (CatalogEntry* root = Catalog()) {
        root->setSelectedFlag(selected, 0);
        root->selected = 0;
    }
}

void PickLibrary() {
    const int next = (ClipMgtLibraryIndex + 1) % std::max(ClipMgtLibraryCount, 1);
    ClipMgtListFirst = 0;
    clipMgtSelectLibrary(next);
    ShowLibraryName();
    Log("ClipMgt : library %s\n", clipMgtLibraryName(ClipMgtLibraryIndex));
}

void NewLibrary(const char* text) {
    clipMgtNewLibrary(text);
    ClipMgtListFirst = 0;
    ShowLibraryName();
    NewLibraryText[0] = '\0';
    Log("ClipMgt : new library %s\n", clipMgtLibraryName(ClipMgtLibraryIndex));
}

void Add(ArchiveEntry* entry, const char* what) {
    if (!entry) jumpError("NOTHING TO SAVE.");
    entry->ref();
    CatalogEntry* root = nullptr;
    try {
        root = Catalog();
    } catch (const ErrorJump&) {
        entry->unref();
        throw;
    }
    KqStatus st = root ? ClipMgtLibraryContext.manager->add(entry) : KqStatus();
    entry->unref();
    Check(st);
    Check(ClipMgtLibraryContext.manager->updateCatalog());
    Commit();
    displayMsg("%s saved in library %s.", what, clipMgtLibraryName(ClipMgtLibraryIndex));
    Log("ClipMgt : %s saved in library %s\n", what, clipMgtLibraryName(ClipMgtLibraryIndex));
}

void SaveClip() {
    if (!ClipSelect(ROLE_FRONT, CLIP_SELECT_CLEAR) || !FrontClipPtr || !FrontClipPtr->SoftClip)
        ErrorAbort();
    MoClip* clip = FrontClipPtr->SoftClip;
    Add(ClipEntry::create(clip, nullptr), clip->getName(0));
}

void SaveReel() {
    if (!ClipSelect(ROLE_FRONT, CLIP_SELECT_CLEAR) || FrontReel < 0) ErrorAbort();
    char what[64];
    std::snprintf(what, sizeof what, "Reel %d", FrontReel + 1);
    Add(new ReelEntry(FrontReel, nullptr), what);
}

void SaveDesktop() {
    Add(new DesktopEntry(""), "Desktop");
}

void Load() {
    CatalogEntry* root = Catalog();
    if (!root) return;
    if (root->getChildrenSelectionState() == 0) jumpError("NOTHING SELECTED.");
    if (!ClipSelect(ROLE_DESTINATION, CLIP_SELECT_CLEAR)) ErrorAbort();
    const int reel = DestinationReel;
    Check(ClipMgtLibraryContext.manager->restoreSelected(reel, -1, 0));
    Commit();
    ReelReDraw = 2;
    Log("ClipMgt : loaded onto reel %d\n", reel + 1);
}

void Remove() {
    if (!Catalog()) return;
    Check(ClipMgtLibraryContext.manager->removeSelected());
    Check(ClipMgtLibraryContext.manager->updateCatalog());
    Commit();
    ClipMgtListFirst = 0;
    Log("ClipMgt : removed\n");
}

void Keep() {
    if (!Catalog()) return;
    Check(ClipMgtLibraryContext.manager->keepSelected());
    Check(ClipMgtLibraryContext.manager->updateCatalog());
    Commit();
    ClipMgtListFirst = 0;
    Log("ClipMgt : kept the selection\n");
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

TextFieldRecord LibraryField = {LibraryText, sizeof LibraryText, 0, nullptr};
TextFieldRecord NewLibraryField = {NewLibraryText, sizeof NewLibraryText, 0, NewLibrary};
TextFieldRecord FindField = {FindText, sizeof FindText, 0, Find};

} // namespace

const char* clipMgtListRowText(int row) {
    RowText.clear();
    DisplayManager* d = Display();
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

MenuFunctionRecord ClipMgtMenuFunctions[] = {
    {"ClipMgtLibrary", MENU_TYPE_TEXT, kPageButton, &LibraryField, PickLibrary, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"ClipMgtNewLibrary", MENU_TYPE_TEXT, kText, &NewLibraryField, nullptr, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"ClipMgtSaveClip", MENU_TYPE_BUTTON, kPageButton, nullptr, SaveClip, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"ClipMgtSaveReel", MENU_TYPE_BUTTON, kPageButton, nullptr, SaveReel, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"ClipMgtSaveDesktop", MENU_TYPE_BUTTON, kPageButton, nullptr, SaveDesktop, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"ClipMgtLoad", MENU_TYPE_BUTTON, kPageButton, nullptr, Load, nullptr, 0, nullptr, MenuPickRect,
     nullptr},
    {"ClipMgtRemove", MENU_TYPE_BUTTON, kPageButton, nullptr, Remove, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"ClipMgtKeep", MENU_TYPE_BUTTON, kPageButton, nullptr, Keep, nullptr, 0, nullptr, MenuPickRect,
     nullptr},
    {"ClipMgtSelectAll", MENU_TYPE_BUTTON, kPageButton, nullptr, [] { SelectAll(1); }, nullptr, 0,
     nullptr, MenuPickRect, nullptr},
    {"ClipMgtSelectNone", MENU_TYPE_BUTTON, kPageButton, nullptr, [] { SelectAll(0); }, nullptr, 0,
     nullptr, MenuPickRect, nullptr},
    {"ClipMgtExpand", MENU_TYPE_BUTTON, kPageButton, nullptr, [] { Expand(1); }, nullptr, 0,
     nullptr, MenuPickRect, nullptr},
    {"ClipMgtCollapse", MENU_TYPE_BUTTON, kPageButton, nullptr, [] { Expand(0); }, nullptr, 0,
     nullptr, MenuPickRect, nullptr},
    {"ClipMgtScrollUp", MENU_TYPE_BUTTON, kPageButton, nullptr, [] { Scroll(-CLIPMGT_LIST_ROWS); },
     nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"ClipMgtScrollDown", MENU_TYPE_BUTTON, kPageButton, nullptr, [] { Scroll(CLIPMGT_LIST_ROWS); },
     nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"ClipMgtRow", MENU_TYPE_BUTTON, kPageButton, nullptr, PickRow, nullptr, 0, DrawRow,
     MenuPickRect, nullptr},
    {"ClipMgtUndoDesktop", MENU_TYPE_BUTTON, kPageButton, nullptr, Undo, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"ClipMgtAutoSave", MENU_TYPE_INT, kNumber, &AutoSaveRecord,
     reinterpret_cast<void (*)()>(AutoSaveChanged), nullptr, 0, DrawAutoSave, MenuPickRect,
     nullptr},
    {"ClipMgtFind", MENU_TYPE_TEXT, kText, &FindField, nullptr, nullptr, 0, nullptr, MenuPickRect,
     nullptr},
    {"ClipMgtUndoEnabled", MENU_TYPE_BOOLEAN, 0, &ClipMgtUndoEnabled, nullptr, nullptr, 1, nullptr,
     nullptr, nullptr},
    {"", MENU_TYPE_END, 0, nullptr, nullptr, nullptr, 0, nullptr, nullptr, nullptr},
};
