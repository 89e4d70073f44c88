// The clip-management page's items.
#include "clipmgt/clipmgtpage.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>

#include "base/error.h"
#include "base/log.h"
#include "clip/timecode.h"
#include "clipmgt/archiveentry.h"
#include "clipmgt/cliplibraries.h"
#include "clipmgt/clipmgtinit.h"
#include "clipmgt/clipmgtlist.h"
#include "clipmgt/clipmgtmsg.h"
#include "clipmgt/collectionentry.h"
#include "clipmgt/desktop.h"
#include "clipmgt/displaymanager.h"
#include "edit/keypad.h"
#include "menu/keyboard.h"
#include "reels/clipselect.h"
#include "reels/reels.h"
#include "reels/roles.h"

int ClipMgtShowArchive = 0;

namespace {

constexpr uint32_t kButton = MENU_FN_WAIT_RELEASE | MENU_FN_TITLE;
constexpr uint32_t kPageButton = MENU_FN_WAIT_RELEASE | MENU_FN_TITLE | MENU_FN_REDRAW_PAGE;
constexpr uint32_t kText = MENU_FN_TITLE | MENU_FN_EDIT;
constexpr uint32_t kListPress = MENU_FN_WAIT_RELEASE | MENU_FN_REDRAW_PAGE;
constexpr uint32_t kNumber = MENU_FN_WAIT_RELEASE | MENU_FN_FORMAT | MENU_FN_EDIT | MENU_FN_TITLE;

char LibraryText[256] = "Default";
char NewLibraryText[256] = "";
char FindText[256] = "";
char ArchiveText[CLIPMGT_NAME_SIZE] = "";
NumericRecord AutoSaveRecord = {CLIPMGT_AUTO_SAVE_DEFAULT, 0, CLIPMGT_AUTO_SAVE_MAX, 1.0f};

void ShowLibraryName() {
    std::snprintf(LibraryText, sizeof LibraryText, "%s", clipMgtLibraryName(ClipMgtLibraryIndex));
    MenuUpdate(LibraryText, 1);
}

// The archive the page shows and works on: the current library, or the file archive.
ClipMgtContext& Source() {
    return ClipMgtShowArchive ? ClipMgtArchiveContext : ClipMgtLibraryContext;
}

const char* SourceName() {
    return ClipMgtShowArchive ? ClipMgtFileDeviceName : clipMgtLibraryName(ClipMgtLibraryIndex);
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

// A library is written back and closed, so that the next draw reads it afresh; a file archive
// stays open.
void Commit() {
    resetFastDevice(Source());
    ShowLibraryName();
}

void Check(const KqStatus& st) {
    if (!st.ok()) {
        const std::string why = (const char*)st.info();
        resetDevice(Source());
        jumpError("%s", why.c_str());
    }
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

// The file archive: its name typed (a relative name lies in the home directory), formatted,
// closed; the list shows it until a library is picked.
void ArchiveName(const char* text) {
    resetDevice(ClipMgtArchiveContext);
    const char* home = std::getenv("HOME");
    if (text && text[0] != '/' && home)
        std::snprintf(ClipMgtFileDeviceName, sizeof ClipMgtFileDeviceName, "%s/%s", home, text);
    else
        std::snprintf(ClipMgtFileDeviceName, sizeof ClipMgtFileDeviceName, "%s", text ? text : "");
    ClipMgtArchiveContext.deviceKind = CLIPMGT_DEVICE_FILE;
    ClipMgtShowArchive = 1;
    ClipMgtListFirst = 0;
    std::snprintf(ArchiveText, sizeof ArchiveText, "%s", ClipMgtFileDeviceName);
    Log("ClipMgt : archive %s\n", ClipMgtFileDeviceName);
}

void FormatArchive() {
    if (!ClipMgtFileDeviceName[0]) jumpError("NO ARCHIVE FILE CHOSEN.");
    resetDevice(ClipMgtArchiveContext);
    ClipMgtShowArchive = 1;
    checkDevice(ClipMgtArchiveContext, 1, 0);
    const char* slash = std::strrchr(ClipMgtFileDeviceName, '/');
    Check(ClipMgtArchiveContext.manager->format(slash ? slash + 1 : ClipMgtFileDeviceName,
                                                "Archive", "", clipMgtFormatSize(25)));
    Check(ClipMgtArchiveContext.manager->updateCatalog());
    ClipMgtListFirst = 0;
    Log("ClipMgt : archive %s formatted\n", ClipMgtFileDeviceName);
}

void CloseArchive() {
    resetDevice(ClipMgtArchiveContext);
    Log("ClipMgt : archive closed\n");
}

void PickLibrary() {
    ClipMgtShowArchive = 0;
    const int next = (ClipMgtLibraryIndex + 1) % std::max(ClipMgtLibraryCount, 1);
    ClipMgtListFirst = 0;
    clipMgtSelectLibrary(next);
    ShowLibraryName();
    Log("ClipMgt : library %s\n", clipMgtLibraryName(ClipMgtLibraryIndex));
}

void NewLibrary(const char* text) {
    ClipMgtShowArchive = 0;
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
    if (!root) {
        entry->unref();
        jumpError("NO ARCHIVE FILE CHOSEN.");
    }
    KqStatus st = Source().manager->add(entry);
    entry->unref();
    Check(st);
    Check(Source().manager->updateCatalog());
    const std::string where =
        std::string(ClipMgtShowArchive ? "archive " : "library ") + SourceName();
    Commit();
    displayMsg("%s saved in %s.", what, where.c_str());
    Log("ClipMgt : %s saved in %s\n", what, where.c_str());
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
    Check(Source().manager->restoreSelected(reel, -1, 0));
    Commit();
    ReelReDraw = 2;
    Log("ClipMgt : loaded onto reel %d\n", reel + 1);
}

void Remove() {
    if (!Catalog()) return;
    Check(Source().manager->removeSelected());
    Check(Source().manager->updateCatalog());
    Commit();
    ClipMgtListFirst = 0;
    Log("ClipMgt : removed\n");
}

void Keep() {
    if (!Catalog()) return;
    Check(Source().manager->keepSelected());
    Check(Source().manager->updateCatalog());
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
TextFieldRecord ArchiveField = {ArchiveText, sizeof ArchiveText, 0, ArchiveName};

} // namespace

CatalogEntry* clipMgtShownCatalog() {
    return Catalog();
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
    // The list (clipmgtlist.cpp): its area, the cells of its slots bound to their columns, the
    // modes and the scrolling.
    {"ClipMgtListArea", MENU_TYPE_BUTTON, 0, nullptr, nullptr, nullptr, 0, clipMgtListAreaDraw,
     nullptr, nullptr},
    {"ClipMgtEntryBackground", MENU_TYPE_BUTTON, 0, &ClipMgtColumns[0], nullptr, nullptr, 0,
     clipMgtEntryDraw, nullptr, nullptr},
    {"ClipMgtEntryOutline", MENU_TYPE_BUTTON, 0, &ClipMgtColumns[8], nullptr, nullptr, 0,
     clipMgtEntryDraw, nullptr, nullptr},
    {"ClipMgtEntrySelectedFlag", MENU_TYPE_BUTTON, kListPress, &ClipMgtColumns[1],
     clipMgtEntryPress, nullptr, 0, clipMgtEntryDraw, clipMgtEntryPick, nullptr},
    {"ClipMgtEntrySlate", MENU_TYPE_BUTTON, MENU_FN_REDRAW_PAGE, &ClipMgtColumns[2],
     clipMgtEntrySlate, nullptr, 0, clipMgtEntryDraw, clipMgtEntryPick, nullptr},
    {"ClipMgtEntryInfo", MENU_TYPE_BUTTON, kListPress, &ClipMgtColumns[3], clipMgtEntryPress,
     nullptr, 0, clipMgtEntryDraw, clipMgtEntryPick, nullptr},
    {"ClipMgtEntryName", MENU_TYPE_BUTTON, kListPress, &ClipMgtColumns[4], clipMgtEntryPress,
     nullptr, 0, clipMgtEntryDraw, clipMgtEntryPick, nullptr},
    {"ClipMgtEntryDescription", MENU_TYPE_BUTTON, kListPress, &ClipMgtColumns[5], clipMgtEntryPress,
     nullptr, 0, clipMgtEntryDraw, clipMgtEntryPick, nullptr},
    {"ClipMgtEntryCreationDate", MENU_TYPE_BUTTON, kListPress, &ClipMgtColumns[6],
     clipMgtEntryPress, nullptr, 0, clipMgtEntryDraw, clipMgtEntryPick, nullptr},
    {"ClipMgtEntryPop", MENU_TYPE_BUTTON, kListPress, &ClipMgtColumns[7], clipMgtEntryPop, nullptr,
     0, clipMgtEntryDraw, clipMgtEntryPick, nullptr},
    {"ClipMgtDisplayMode", MENU_TYPE_INT, kPageButton | MENU_FN_SET, &ClipMgtDisplayMode,
     clipMgtDisplayModeChanged, nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"ClipMgtChangePage", MENU_TYPE_BUTTON, kPageButton, nullptr, clipMgtChangePage, nullptr, 0,
     nullptr, MenuPickRect, nullptr},
    {"ClipMgtScrollbar", MENU_TYPE_BUTTON, kPageButton, nullptr, clipMgtScrollbarPress, nullptr, 0,
     nullptr, MenuPickRect, nullptr},
    {"ClipMgtScrollbarSlider", MENU_TYPE_BUTTON, MENU_FN_REDRAW_PAGE, nullptr, clipMgtSliderPress,
     nullptr, 0, clipMgtSliderDraw, clipMgtSliderPick, nullptr},
    {"ClipMgtUndoDesktop", MENU_TYPE_BUTTON, kPageButton, nullptr, Undo, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"ClipMgtAutoSave", MENU_TYPE_INT, kNumber, &AutoSaveRecord,
     reinterpret_cast<void (*)()>(AutoSaveChanged), nullptr, 0, DrawAutoSave, MenuPickRect,
     nullptr},
    {"ClipMgtFind", MENU_TYPE_TEXT, kText, &FindField, nullptr, nullptr, 0, nullptr, MenuPickRect,
     nullptr},
    {"ClipMgtArchiveFile", MENU_TYPE_TEXT, kText | MENU_FN_KEEP_TEXT, &ArchiveField, nullptr,
     nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"ClipMgtFormat", MENU_TYPE_BUTTON, kPageButton, nullptr, FormatArchive, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"ClipMgtCloseArchive", MENU_TYPE_BUTTON, kPageButton, nullptr, CloseArchive, nullptr, 0,
     nullptr, MenuPickRect, nullptr},
    {"ClipMgtUndoEnabled", MENU_TYPE_BOOLEAN, 0, &ClipMgtUndoEnabled, nullptr, nullptr, 1, nullptr,
     nullptr, nullptr},
    {"", MENU_TYPE_END, 0, nullptr, nullptr, nullptr, 0, nullptr, nullptr, nullptr},
};
