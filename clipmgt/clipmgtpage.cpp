// The clip-management page's items.
#include "clipmgt/clipmgtpage.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "archive/vazedadudevice.h"
#include "base/error.h"
#include "base/log.h"
#include "clip/timecode.h"
#include "clipmgt/archiveentry.h"
#include "clipmgt/cliplibraries.h"
#include "clipmgt/clipmgtactions.h"
#include "clipmgt/clipmgtinit.h"
#include "clipmgt/clipmgtlist.h"
#include "clipmgt/clipmgtmsg.h"
#include "clipmgt/collectionentry.h"
#include "clipmgt/desktop.h"
#include "clipmgt/displaymanager.h"
#include "clipmgt/videotapedevice.h"
#include "edit/keypad.h"
#include "menu/keyboard.h"
#include "menu/menudrawn.h"
#include "reels/clipselect.h"
#include "reels/reels.h"
#include "reels/roles.h"

int ClipMgtShowArchive = 0;

namespace {

constexpr uint32_t kPageRedrawButton = MENU_FN_WAIT_RELEASE | MENU_FN_TITLE | MENU_FN_REDRAW_PAGE;
constexpr uint32_t kPageText = MENU_FN_TITLE | MENU_FN_EDIT;
constexpr uint32_t kListPress = MENU_FN_WAIT_RELEASE | MENU_FN_REDRAW_PAGE;
constexpr uint32_t kPageNumber =
    MENU_FN_WAIT_RELEASE | MENU_FN_FORMAT | MENU_FN_EDIT | MENU_FN_TITLE;

char FindText[256] = "";
NumericRecord AutoSaveRecord = {CLIPMGT_AUTO_SAVE_DEFAULT, 0, CLIPMGT_AUTO_SAVE_MAX, 1.0f};

// The archive the page shows and works on: the current library, or the file archive.
ClipMgtContext& Source() {
    return ClipMgtShowArchive ? ClipMgtArchiveContext : ClipMgtLibraryContext;
}

// The shown archive's catalogue, opened on demand and kept open while the page shows it.
CatalogEntry* Catalog() {
    ClipMgtContext& c = Source();
    // A file archive not formatted yet shows nothing (Format makes it).
    struct stat st = {};
    if (ClipMgtShowArchive && !c.manager && c.deviceKind == CLIPMGT_DEVICE_FILE &&
        (stat(ClipMgtFileDeviceName, &st) != 0 || st.st_size == 0))
        return nullptr;
    if (ClipMgtShowArchive && !c.manager && c.deviceKind == CLIPMGT_DEVICE_REPOSITORY &&
        !VazedaduDevice::volumeExists(c.getPath ? c.getPath(c, 0, 0) : nullptr))
        return nullptr;
    if (!c.manager || !c.manager->getCatalog()) {
        // Opening it is the page's work, not the list of drawn items' (which only watches): an
        // archive opened that early, before the desktop is saved for a load, loads nothing.
        if (MenuDrawnListing()) return nullptr;
        // A device that shows its own page while it reads (the VTR) has this page drawn again
        // before the open ends: that drawing shows nothing yet rather than opening the archive
        // a second time inside the first opening, and so on for every transfer.
        static bool opening = false;
        if (opening || c.unreadable) return nullptr;
        // Nor while the tape moves for another operation (a format, a save): the page drawn
        // as the VTR page is left in its midst would read the archive inside it.
        if (VideoTapeDevice::transferring()) return nullptr;
        // Nor while a destination is being picked on the reels for a load: the VTR page the
        // tape shows would come up inside the pick; the load reads it once the pick is made.
        if (c.deviceKind == CLIPMGT_DEVICE_VTR && ClipSelectWaiting()) return nullptr;
        struct Opening {
            Opening() { opening = true; }
            ~Opening() { opening = false; }
        } during;
        if (!ClipMgtShowArchive && ClipMgtLibraryCount == 0) clipMgtBuildLibraryTable();
        try {
            checkCatalog(c);
        } catch (const ErrorJump&) {
            if (ClipMgtShowArchive && c.deviceKind == CLIPMGT_DEVICE_VTR) c.unreadable = 1;
            throw;
        }
    }
    return c.manager ? c.manager->getCatalog() : nullptr;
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

namespace {

MenuFunctionRecord PageFunctions[] = {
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
    {"ClipMgtDisplayMode", MENU_TYPE_INT, kPageRedrawButton | MENU_FN_SET, &ClipMgtDisplayMode,
     clipMgtDisplayModeChanged, nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"ClipMgtChangePage", MENU_TYPE_BUTTON, kPageRedrawButton, nullptr, clipMgtChangePage, nullptr,
     0, nullptr, MenuPickRect, nullptr},
    {"ClipMgtScrollbar", MENU_TYPE_BUTTON, kPageRedrawButton, nullptr, clipMgtScrollbarPress,
     nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"ClipMgtScrollbarSlider", MENU_TYPE_BUTTON, MENU_FN_REDRAW_PAGE, nullptr, clipMgtSliderPress,
     nullptr, 0, clipMgtSliderDraw, clipMgtSliderPick, nullptr},
    {"ClipMgtUndoDesktop", MENU_TYPE_BUTTON, kPageRedrawButton, nullptr, Undo, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"ClipMgtAutoSave", MENU_TYPE_INT, kPageNumber, &AutoSaveRecord,
     reinterpret_cast<void (*)()>(AutoSaveChanged), nullptr, 0, DrawAutoSave, MenuPickRect,
     nullptr},
    {"ClipMgtFind", MENU_TYPE_TEXT, kPageText, &FindField, nullptr, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"ClipMgtCloseArchive", MENU_TYPE_BUTTON, kPageRedrawButton, nullptr, CloseArchive, nullptr, 1,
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
