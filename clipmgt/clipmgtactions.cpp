// The clip-management page's operations beyond its list: saving under a name with the question
// when the name exists, save modes, loads, removal, renames, library pop-ups, device settings and
// the message lines.
#include "clipmgt/clipmgtactions.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <deque>
#include <string>
#include <unistd.h>
#include <vector>

#include "archive/vazedadudevice.h"
#include "base/error.h"
#include "base/library.h"
#include "base/log.h"
#include "base/message.h"
#include "clip/MoClip.h"
#include "clip/timecode.h"
#include "clipmgt/archiveentry.h"
#include "clipmgt/cliplibraries.h"
#include "clipmgt/clipmgtinit.h"
#include "clipmgt/clipmgtlist.h"
#include "clipmgt/clipmgtmsg.h"
#include "clipmgt/clipmgtpage.h"
#include "clipmgt/collectionentry.h"
#include "clipmgt/displaymanager.h"
#include "display/pointer.h"
#include "edit/keypad.h"
#include "frames/framesinit.h"
#include "menu/cursor.h"
#include "menu/keyboard.h"
#include "menu/menudrawgl.h"
#include "reels/clipnames.h"
#include "reels/clipselect.h"
#include "reels/reels.h"
#include "reels/roles.h"
#include "video/videosettings.h"
#include "video/vtr.h"

// Carries out the buttons and typed fields of the clip-management page through one static menu
// table, whose rows call the functions here. ClipMgtShowArchive says whether the archive or the
// library context is worked on, so handlers set the context before they touch a save mode or a
// catalogue. A save makes an entry, holds it as pending while the name is typed, then adds it and
// writes the catalogue. Loads, copies and removals work on the selection flags of the open
// catalogues, write the changed one back and then close the device. Errors leave by a thrown jump,
// so references, the cursor and static flags have to be put back on that path too.
int ClipMgtProjectSelectionMenuOn = 1;
int ClipMgtAddOrReplaceOn = 0;
int ClipMgtSaveOn = 0;
int ClipMgtRepositoryOn = 0;
int ClipMgtAddOption = 0;
int ClipMgtCopyFramesLocally = 0;
int ClipMgtSaveModeArchiving = CLIPMGT_SAVE_CLIP;
int ClipMgtSaveModeLibrary = CLIPMGT_SAVE_CLIP;

namespace {

constexpr int kNameSize = 128;
constexpr uint32_t kPageButton = MENU_FN_WAIT_RELEASE | MENU_FN_TITLE | MENU_FN_REDRAW_PAGE;
constexpr uint32_t kText = MENU_FN_TITLE | MENU_FN_EDIT;
constexpr uint32_t kNumber = MENU_FN_WAIT_RELEASE | MENU_FN_FORMAT | MENU_FN_EDIT | MENU_FN_TITLE;
constexpr uint32_t kPopup = MENU_FN_SET | MENU_FN_TITLE | MENU_FN_REDRAW_PAGE;
// What Save asks the operator to pick, in the words of the save mode: the clip, or a clip of the
// reel to save.
constexpr int MSG_PICK_TO_SAVE = 763, MSG_PICK_REEL_TO_SAVE = 764;

// The last clip or reel mode picked for each context. The larger modes are one-time requests,
// after which the visible mode goes back to these.
int RememberedArchiving = CLIPMGT_SAVE_CLIP, RememberedLibrary = CLIPMGT_SAVE_CLIP;
// Holds one reference, taken in clipMgtNameEntry and given back in clipMgtDropPending. It outlives
// the typing page, so a save can ask for another name and go on with the same entry.
ArchiveEntry* Pending = nullptr;
int PendingArchive = 0; // the context the pending entry goes to
char NameText[kNameSize] = "";
// Holds one reference from clipMgtStartRename until the text arrives in RenameEntered or another
// rename replaces it.
ArchiveEntry* Renamed = nullptr;
char RenameText[kNameSize] = "";
char NewLibraryText[kNameSize] = "";
char ArchiveNameText[kNameSize] = "";
char ArchiveCommentText[256] = "";
char FileDeviceText[CLIPMGT_NAME_SIZE] = "";
char TapeDeviceText[CLIPMGT_NAME_SIZE] = "";
// A reel of -1 means none is chosen yet, and LoadOnDesktopProcess then asks for one. A finished
// load sets it back to -1, so the next load does not reuse the old destination unnoticed.
int DestinationReelChosen = -1, DestinationPosition = -1;
// An index into DeviceKinds, not a device kind. With DeviceKinds holding file and tape, a choice
// of 1 means the tape.
int DeviceChoice = 0;
int DeviceKinds[4] = {CLIPMGT_DEVICE_FILE};
int DeviceCount = 0;
// The menu items whose pop-up was filled with library names, kept so that
// clipMgtClearLibraryPopups can empty them when the table changes.
std::vector<MenuItemRecord*> LibraryPopups;
// A deque leaves its strings where they are when another is appended, so the c_str() pointers
// given to MenuAddPopup stay valid. A vector could move them while the pop-up is still being
// filled.
std::deque<std::string> LibraryLabels;
NumericRecord CapacityOtherRecord = {100, 100, 350000, 100.0f};
NumericRecord VtrLengthRecord = {34, 6, 208, 1.0f};
NumericRecord RepositoryLengthRecord = {34, 6, 94, 1.0f};

ClipMgtContext& Shown() {
    return clipMgtShownContext();
}

// Returns a reference, so an assignment to SaveMode() changes the setting of the context shown at
// that moment. Call clipMgtSetContext first, or the other context's mode is changed.
int& SaveMode() {
    return ClipMgtShowArchive ? ClipMgtSaveModeArchiving : ClipMgtSaveModeLibrary;
}
int& Remembered() {
    return ClipMgtShowArchive ? RememberedArchiving : RememberedLibrary;
}

// The value attached to the picked menu item, which lets one function serve several buttons: the
// reel to load onto or save, or whether to clear before loading. The argument is the answer when
// nothing was picked or the item has no value of its own.
int Own(int otherwise) {
    return PickItem && (PickItem->flags & MENU_ITEM_OWN_VALUE) ? int(PickItem->ownValue)
                                                               : otherwise;
}

// The busy cursor for the length of an operation, the previous shape after it.
// Long work: the busy cursor, and the press that started the work let go first, so that only a
// new press interrupts it.
struct Busy {
    // Member initialisers run before the constructor body, so this records the shape from before
    // CursorBusy() changes it.
    int cursor = CursorCurrent;
    Busy() {
        if (MenuDevice.waitOff) MenuDevice.waitOff();
        CursorBusy();
    }
    // Runs on a thrown ErrorJump as well, so a failed operation does not leave the busy cursor
    // behind.
    ~Busy() { CursorChange(cursor); }
};

// "Clip", "Reel", "Desktop": the display class name with only its first letter in upper case.
std::string ClassWord(const ArchiveEntry* e) {
    // A null class name gives an empty word. The casts to unsigned char below are needed because
    // toupper and tolower are undefined for negative char values.
    std::string w = e->getDisplayClassName() ? e->getDisplayClassName() : "";
    for (size_t i = 0; i < w.size(); ++i)
        w[i] = char(i ? std::tolower(static_cast<unsigned char>(w[i]))
                      : std::toupper(static_cast<unsigned char>(w[i])));
    return w;
}

std::string Lower(std::string s) {
    for (char& c : s)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// "1 clip", "2 clips": a count as the operator reads it.
std::string Counted(int n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

std::string Why(const KqStatus& st) {
    return std::string((const char*)st.info());
}

// Writes a context's changed catalogue back; a failure closes the device fast and is the
// operator's error, so no success is logged for a change that did not reach the disk.
void CommitCatalog(ClipMgtContext& c) {
    const KqStatus st = c.manager->updateCatalog();
    if (st.ok()) return;
    const std::string why = Why(st);
    resetFastDevice(c);
    jumpError("%s", why.c_str());
}

bool Confirmed(const char* question) {
    displayMsg("%s", question);
    return MenuCheckConfirm(nullptr) != 0;
}

void Redraw() {
    MenuReDraw = 1;
}

// The shown catalogue, unselected, its root expanded, sorted when asked, from its first line.
void ShowCatalog(int sort) {
    CatalogEntry* root = clipMgtShownCatalog();
    if (!root) return;
    root->setSelectedFlag(0, 0);
    root->expanded = 1;
    if (sort) root->traverse(ArchiveEntry::TRAV_ALL, CollectionEntry::sort, nullptr, 0);
    ClipMgtListFirst = 0;
    ClipMgtProjectSelectionMenuOn = Shown().deviceKind == CLIPMGT_DEVICE_LIBRARY ||
                                    Shown().deviceKind == CLIPMGT_DEVICE_DESKTOP;
    Redraw();
}

// ---- Message lines --------------------------------------------------------------------------

void DrawMsgArea() {
    MenuDrawItemTitle(ClipMgtMsgArea[0] ? ClipMgtMsgArea : "");
}

void DrawAuxMsgArea() {
    MenuDrawItemTitle(ClipMgtAuxMsgArea);
}

// ---- Saving -----------------------------------------------------------------------------------

void NameEntered(const char* text);
TextFieldRecord NameField = {NameText, sizeof NameText, 0, NameEntered};

// A typed text arrived: back to the page the typing page was pushed from, which the end of the
// text entry must not leave a second time.
void LeaveTypingPage(const char* page) {
    // The page is popped only while it is still the current one. With no menu list or no current
    // page the name is null and nothing is popped.
    const char* name = MenuCurrent > 0 && MenuList ? MenuList[MenuCurrent].name : nullptr;
    if (name && std::strcmp(name, page) == 0) PushMenu(-1);
    LibraryOverwriteConfirmAborted = 1;
    Redraw();
}

void NameEntered(const char* text) {
    // The page is left before the save starts, because clipMgtSaveNamed can raise an error or push
    // the same page again for another name.
    LeaveTypingPage("ClipMgtSaveNameEdit");
    clipMgtSaveNamed(text);
}

int AskModal() {
    // The page drawn with its answers, the question on its message line.
    MenuDisplay();
    // Set before the modal loop, so a loop that ends without an answer counts as a cancel and
    // nothing is saved or replaced.
    ClipMgtAddOption = CLIPMGT_ANSWER_CANCEL;
    MenuCheckModal(&ClipMgtAddOption);
    return ClipMgtAddOption;
}

void Save(int archive) {
    clipMgtSetContext(archive);
    // The visible mode may still show a one-time mode such as the desktop. Going back to the
    // remembered one means this button saves a clip or a reel.
    SaveMode() = Remembered();
    const int prompt = SaveMode() == CLIPMGT_SAVE_REEL ? MSG_PICK_REEL_TO_SAVE : MSG_PICK_TO_SAVE;
    // The lines after this check use FrontClipPtr, so they rely on ErrorAbort not returning when
    // the operator picks nothing.
    if (!ClipSelectAsking(prompt, ROLE_FRONT, CLIP_SELECT_KEEP_CURSOR | CLIP_SELECT_CLEAR) ||
        !FrontClipPtr || !FrontClipPtr->SoftClip)
        ErrorAbort();
    // Both the clip and the reel are passed, and the mode decides which one is used: the clip for
    // a clip save, the front reel for a reel save.
    ArchiveEntry* e = clipMgtMakeEntry(SaveMode(), FrontClipPtr->SoftClip, FrontReel);
    if (!e) jumpError("NOTHING TO SAVE.");
    clipMgtNameEntry(e);
}

} // namespace

// Modes below CLIPMGT_SAVE_DESKTOP are just remembered for the next Save. The others build their
// entry at once, ask whether to save it and go on to the naming page. The test relies on the clip
// and reel constants being smaller than the desktop, library and partition ones.
void clipMgtSaveModePicked() {
    const int mode = SaveMode();
    if (mode < CLIPMGT_SAVE_DESKTOP) {
        Remembered() = mode;
        Redraw();
        return;
    }
    ArchiveEntry* e = nullptr;
    {
        // Scoped to the making of the entry, which for a library or a partition opens and restores
        // libraries. The previous cursor is back before the question is asked.
        Busy busy;
        e = clipMgtMakeEntry(mode, nullptr, -1);
    }
    // Put back before the null check, so the pop-up shows the remembered mode again even when no
    // entry could be made.
    SaveMode() = Remembered();
    if (!e) ErrorAbort();
    // Keeps the entry alive while the question is open. On a yes clipMgtNameEntry takes a
    // reference of its own, so the unref after it leaves the entry with the pending one; on any
    // other answer the unref gives up this function's hold.
    e->ref();
    ClipMgtSaveOn = 1;
    displayMsg("Save current %s?", Lower(e->getDisplayClassName()).c_str());
    Log("ClipMgt : save current %s?\n", Lower(e->getDisplayClassName()).c_str());
    const int answer = ClipMgtAsk();
    ClipMgtSaveOn = 0;
    if (answer == CLIPMGT_ANSWER_ADD) {
        clipMgtNameEntry(e);
        e->unref();
    } else {
        e->unref();
        MenuClearStatus();
        Redraw();
    }
    ErrorAbort();
}

namespace {

// ---- Loading ----------------------------------------------------------------------------------

// The entries selected in the shown catalogue, by id: a selection the operator made before
// asking for the load is the one the load takes, once the catalogue is shown afresh.
std::vector<PbUId> SelectedIds() {
    std::vector<PbUId> ids;
    ClipMgtContext& c = Shown();
    CatalogEntry* root = c.manager ? c.manager->getCatalog() : nullptr;
    if (!root) return ids;
    root->traverse(
        ArchiveEntry::TRAV_ALL,
        [](ArchiveEntry* e, void* user, int) {
            if (e->selected) static_cast<std::vector<PbUId>*>(user)->push_back(e->getId());
        },
        &ids, 0);
    return ids;
}

// With nothing to select it returns before asking for the catalogue. Ids that are no longer in the
// catalogue are passed over.
void Reselect(const std::vector<PbUId>& ids) {
    CatalogEntry* root = ids.empty() ? nullptr : clipMgtShownCatalog();
    if (!root) return;
    root->traverse(
        ArchiveEntry::TRAV_ALL,
        [](ArchiveEntry* e, void* user, int) {
            const auto& wanted = *static_cast<const std::vector<PbUId>*>(user);
            if (std::find(wanted.begin(), wanted.end(), e->getId()) != wanted.end())
                e->setSelectedFlag(1, 1);
        },
        const_cast<std::vector<PbUId>*>(&ids), 0);
}

void ChooseDestination(int archive) {
    // Compared before clipMgtSetContext changes ClipMgtShowArchive. A selection made in the other
    // context's catalogue is not carried over.
    const bool sameCatalog = ClipMgtShowArchive == archive;
    const std::vector<PbUId> selected = sameCatalog ? SelectedIds() : std::vector<PbUId>{};
    clipMgtSetContext(archive);
    const int own = Own(-1);
    // An archive load asks for the destination whatever the button holds. A library button may
    // carry its reel, and then no question is asked and the position is -1, meaning that no clip
    // of the reel was picked.
    if (archive || own == -1) {
        if (!ClipSelect(ROLE_DESTINATION, CLIP_SELECT_CLEAR | CLIP_SELECT_SAVE)) ErrorAbort();
        DestinationReelChosen = DestinationReel;
        DestinationPosition = DestinationClip;
    } else {
        DestinationReelChosen = own;
        DestinationPosition = -1;
    }
    Busy busy;
    // Selecting the current library again closes its context, which discards the selection flags.
    // That is why the ids were collected at the top.
    if (!archive) clipMgtSelectLibrary(ClipMgtLibraryIndex); // takes in its clip files
    // A tape whose catalogue could not be read when the page was drawn (its reading ended by a
    // press, a deck that did not answer) is read again now, and a failure said: the list would
    // otherwise stay empty and the load load nothing without a word.
    if (archive) ClipMgtArchiveContext.unreadable = 0;
    ShowCatalog(1);
    // Has to follow ShowCatalog, which clears the selection flags.
    Reselect(selected);
    // Reels count from 0 in the code and from 1 for the operator, so a chosen reel of 4 is logged
    // as reel 5.
    Log("ClipMgt : load onto reel %d\n", DestinationReelChosen + 1);
}

// Clears what a load replaces: the libraries saved inside the archive, the destination reel, or
// every reel for a desktop.
ArchiveManager* SelectLibraryByName(const char* name);

// Walks down from the root and stops at the first selected entry that decides what to clear. The
// top argument marks the root, itself a catalogue but not a library saved inside the archive, so
// it is passed through to its children. It clears without asking; the caller has confirmed and
// refused busy reels first.
void LoadClear(ArchiveEntry* e, int reel, bool top) {
    if (e->selected && e->isA(CM_CLASS_CATALOG_ENTRY) && !top) {
        const std::string name = e->getDisplayName() ? e->getDisplayName() : "";
        if (ArchiveManager* library = SelectLibraryByName(name.c_str())) {
            // Selects the library's whole content so that removeSelected empties it. The emptied
            // catalogue is written before the context closes, and the library stays in the table
            // for the load that follows.
            library->getCatalog()->setSelectedFlag(1, 0);
            library->removeSelected();
            CommitCatalog(ClipMgtLibraryContext);
            resetFastDevice(ClipMgtLibraryContext);
        }
        // Returns without going into the children, whose clips belong to the library and must not
        // erase the destination reel.
        return;
    }
    if (e->selected && (e->isA(CM_CLASS_CLIP_ENTRY) || e->isA(CM_CLASS_REEL_ENTRY))) {
        if (reel >= 0 && reel < REEL_DESKTOP_MAX) ReelErase(reel);
        return;
    }
    if (e->selected && e->isA(CM_CLASS_DESKTOP_ENTRY)) {
        ReelsClear();
        return;
    }
    // Entries without children end the walk here, and the check is also what makes the cast below
    // valid.
    if (!e->isA(CM_CLASS_COLLECTION_ENTRY)) return;
    auto* c = static_cast<CollectionEntry*>(e);
    for (int i = 0; i < c->getNbEntries(); ++i)
        LoadClear(c->childAt(i), reel, false);
}

// The library of that name made current and opened (a new one made when none has it).
ArchiveManager* SelectLibraryByName(const char* name) {
    int index = -1;
    for (int i = 0; i < ClipMgtLibraryCount && index < 0; ++i)
        if (std::strcmp(clipMgtLibraryName(i), name) == 0) index = i;
    // The context is closed while the index still names the library it was opened for. A library
    // that is already current stays open.
    if (index != ClipMgtLibraryIndex) resetDevice(ClipMgtLibraryContext);
    if (index < 0) {
        clipMgtNewLibrary(name);
        // The pop-ups still list the old table, so they are emptied and filled again at the next
        // drawing.
        clipMgtClearLibraryPopups();
    } else {
        ClipMgtLibraryIndex = index;
    }
    checkCatalog(ClipMgtLibraryContext);
    return ClipMgtLibraryContext.manager;
}

// Libraries saved inside the archive come back into the libraries of the same names.
void LoadIntoLibraries(ArchiveManager& from, ArchiveEntry* e, bool top) {
    if (e->selected && e->isA(CM_CLASS_CATALOG_ENTRY) && !top) {
        const std::string name = e->getDisplayName() ? e->getDisplayName() : "";
        if (ArchiveManager* to = SelectLibraryByName(name.c_str())) {
            // Takes the flag off the library entry alone, so that its selected children are copied
            // into the target and not the library entry itself nested in it.
            e->setSelectedFlag(0, 1);
            KqStatus st = from.copySelected(e, *to);
            if (!st.ok()) {
                const std::string why = Why(st);
                resetFastDevice(ClipMgtLibraryContext);
                jumpError("%s", why.c_str());
            }
            // Written and closed library by library, since one context serves them all. When a
            // later library fails, those before it are already on disk.
            CommitCatalog(ClipMgtLibraryContext);
            resetFastDevice(ClipMgtLibraryContext);
        }
        return;
    }
    if (!e->isA(CM_CLASS_COLLECTION_ENTRY)) return;
    auto* c = static_cast<CollectionEntry*>(e);
    for (int i = 0; i < c->getNbEntries(); ++i)
        LoadIntoLibraries(from, c->childAt(i), false);
}

// Tells what a load put on the reels, from the clips each reel holds now that it did not hold
// before: the clip by name when it is one, else how many and where. A load that put no clip on
// the reels says so rather than that it loaded.
void TellLoaded(const std::vector<ClipRecord*> (&before)[REEL_DESKTOP_MAX], int reel) {
    int loaded = 0, reels = 0, onto = -1;
    const ClipRecord* one = nullptr;
    for (int r = 0; r < REEL_DESKTOP_MAX; ++r) {
        int here = 0;
        // Compares record pointers reel by reel against the snapshot, so clips that stayed where
        // they were do not count.
        for (ClipRecord* c : Clip[r])
            if (std::find(before[r].begin(), before[r].end(), c) == before[r].end()) {
                one = c;
                ++here;
            }
        if (here) {
            loaded += here;
            ++reels;
            onto = r;
        }
    }
    // Two new clips on the first reel and one on the fourth give loaded 3 and reels 2, told as "3
    // clips loaded onto 2 reels." One new clip on the reel with index 4 is told by name "onto reel
    // 5".
    char text[300];
    if (loaded == 0)
        std::snprintf(text, sizeof text, "No clip loaded: the selection holds none.");
    else if (loaded == 1)
        std::snprintf(text, sizeof text, "Clip %s loaded onto reel %d.", one->name, onto + 1);
    else if (reels == 1)
        std::snprintf(text, sizeof text, "%d clips loaded onto reel %d.", loaded, onto + 1);
    else
        std::snprintf(text, sizeof text, "%d clips loaded onto %d reels.", loaded, reels);
    ClipProcessSay(CLIPMGT_MESSAGE, text);
    if (reel >= 0 && reel < REEL_MAX)
        Log("ClipMgt : loaded onto reel %d, which holds %s\n", reel + 1,
            Counted(int(Reel[reel].clips), "clip", "clips").c_str());
}

// Order matters here: check the selection, settle the destination, confirm and clear if asked,
// take the snapshot, restore, then copy nested libraries, and close the devices last. The entries
// come from the open catalogue, so closing it earlier would lose what is still to be read.
void LoadOnDesktopProcess() {
    CatalogEntry* root = clipMgtShownCatalog();
    if (!root) return;
    // 3: no entry below the root is selected.
    if (root->getChildrenSelectionState() == 3 && !root->selected) jumpError("NOTHING SELECTED.");
    if (DestinationReelChosen < 0) {
        if (!ClipSelect(ROLE_DESTINATION, CLIP_SELECT_CLEAR | CLIP_SELECT_SAVE)) ErrorAbort();
        DestinationReelChosen = DestinationReel;
        DestinationPosition = DestinationClip;
    }
    const int reel = DestinationReelChosen;
    // A nonzero value on the button is the variant that clears first. Declining the question
    // leaves the reels, the libraries and the chosen destination untouched.
    if (Own(0) != 0) {
        if (!Confirmed("Clear before loading?")) return;
        // Refused before anything is cleared: a library removed, then a reel refused, would
        // leave neither the old entries nor the loaded ones.
        ReelRefuseBusy(-1);
        Busy busy;
        // Passes the root as the top entry, so a selected root is not taken for a library to be
        // emptied.
        LoadClear(root, reel, true);
    }
    Busy busy;
    ClipMgtContext& c = Shown();
    // A clip loaded from a library or an archive that is on the reels already comes as a
    // second clip: the one on the reels stays where it is (an archive's clip read back has the
    // id of the clip it was saved from, which may still be on the reels).
    struct CopyLiveClips {
        explicit CopyLiveClips(bool on) : was(ClipEntry::copyLiveClips) {
            ClipEntry::copyLiveClips = on;
        }
        ~CopyLiveClips() { ClipEntry::copyLiveClips = was; }
        int was;
    } copying(&c == &ClipMgtLibraryContext || &c == &ClipMgtArchiveContext);
    // Taken after the clearing and before the restoring, so the difference found by TellLoaded is
    // what this load put on the reels.
    std::vector<ClipRecord*> before[REEL_DESKTOP_MAX];
    for (int r = 0; r < REEL_DESKTOP_MAX; ++r)
        before[r] = Clip[r];
    KqStatus st = c.manager->restoreSelected(reel, DestinationPosition, ClipMgtCopyFramesLocally);
    if (!st.ok()) {
        const std::string why = Why(st);
        resetFastDevice(c);
        // The clearing or a nested library may have used the library context even when the archive
        // is shown, so both are closed before the error is raised.
        resetFastDevice(ClipMgtLibraryContext);
        jumpError("%s", why.c_str());
    }
    // The shown context must still be open here, since the nested libraries are copied out of its
    // manager and found through its root entry.
    if (ClipMgtShowArchive) LoadIntoLibraries(*c.manager, root, true);
    resetFastDevice(c);
    resetFastDevice(ClipMgtLibraryContext);
    DestinationReelChosen = -1;
    ReelReDraw = 2;
    TellLoaded(before, reel);
}

// The selection of one archive copied into the other, which is written; both are closed when
// fast, and a failure is raised after that.
void CopySelection(ArchiveManager& from, ArchiveManager& to) {
    KqStatus st = from.copySelected(to);
    if (st.ok()) st = to.updateCatalog();
    const bool failed = !st.ok();
    const std::string why = failed ? Why(st) : "";
    resetFastDevice(ClipMgtArchiveContext);
    resetFastDevice(ClipMgtLibraryContext);
    if (failed) jumpError("%s", why.c_str());
}

// Copies the archive's selection into the current library. The question comes before the busy
// cursor and before either device is opened, so declining it costs nothing.
void LoadInLibraryProcess() {
    const int clear = Own(0);
    if (clear) {
        char q[300];
        std::snprintf(q, sizeof q, "Clear clip library %s before loading?",
                      clipMgtLibraryName(ClipMgtLibraryIndex));
        if (!Confirmed(q)) return;
    }
    Busy busy;
    if (MenuDevice.waitOff) MenuDevice.waitOff();
    checkCatalog(ClipMgtArchiveContext);
    checkCatalog(ClipMgtLibraryContext);
    // The managers are taken after checkCatalog has opened both contexts; before that the pointers
    // may be null or belong to a closed device.
    ArchiveManager& library = *ClipMgtLibraryContext.manager;
    ArchiveManager& archive = *ClipMgtArchiveContext.manager;
    if (clear) {
        // Selects and removes the library's whole content. No catalogue is written here:
        // CopySelection writes it together with the copied entries and skips the write when the
        // copy fails.
        library.getCatalog()->setSelectedFlag(1, 0);
        library.removeSelected();
    }
    // Only clips, reels and desktops go into a library; their children keep their flags.
    archive.getCatalog()->traverse(
        ArchiveEntry::TRAV_ALL,
        [](ArchiveEntry* e, void*, int) {
            if (!e->isA(CM_CLASS_CLIP_ENTRY) && !e->isA(CM_CLASS_REEL_ENTRY) &&
                !e->isA(CM_CLASS_DESKTOP_ENTRY))
                e->setSelectedFlag(0, 1);
        },
        nullptr, 0);
    CopySelection(archive, library);
    Log("ClipMgt : loaded into library %s\n", clipMgtLibraryName(ClipMgtLibraryIndex));
}

// The copy in the other direction: the library's selection goes into the archive, and the
// archive's catalogue is the one written.
void SaveFromLibraryProcess() {
    Busy busy;
    if (MenuDevice.waitOff) MenuDevice.waitOff();
    checkCatalog(ClipMgtArchiveContext);
    checkCatalog(ClipMgtLibraryContext);
    CopySelection(*ClipMgtLibraryContext.manager, *ClipMgtArchiveContext.manager);
    Log("ClipMgt : library selection saved in the archive\n");
}

// ---- Removing and keeping ---------------------------------------------------------------------

void RemoveProcess() {
    if (!Confirmed("Remove all selected entries?")) return;
    Busy busy;
    CatalogEntry* root = clipMgtShownCatalog();
    if (!root) return;
    // Read before the removal, because afterwards the flag can no longer tell whether the whole
    // library was selected or just its entries.
    const bool rootSelected = root->selected != 0;
    ClipMgtContext& c = Shown();
    c.manager->removeSelected();
    CommitCatalog(c);
    const int left = c.manager->getCatalog()->getNbEntries();
    // The library file is deleted when four things hold: the root itself was selected, a library
    // is shown, nothing is left in it, and it is not the default one at index 0. Otherwise the
    // emptied library stays in the table.
    if (rootSelected && !ClipMgtShowArchive && c.manager->getCatalog()->getNbEntries() == 0 &&
        ClipMgtLibraryIndex != 0) {
        // The whole library removed: its file and its place in the table go.
        const std::string path = clipMgtLibraryPath(ClipMgtLibraryIndex);
        const std::string name = clipMgtLibraryName(ClipMgtLibraryIndex);
        resetDevice(c);
        unlink(path.c_str());
        clipMgtBuildLibraryTable();
        clipMgtClearLibraryPopups();
        Log("ClipMgt : library %s deleted\n", name.c_str());
    } else {
        resetFastDevice(c);
        ShowCatalog(0);
    }
    Log("ClipMgt : removed, %s left\n", Counted(left, "entry", "entries").c_str());
}

// The counterpart of RemoveProcess, but it does not delete a library file, even when nothing is
// left. The counts are taken while the catalogue is open, for a log line such as "kept the
// selection, 2 of 5 entries".
void KeepProcess() {
    if (!Confirmed("Keep only selected entries?")) return;
    Busy busy;
    if (!clipMgtShownCatalog()) return;
    ClipMgtContext& c = Shown();
    const int before = c.manager->getCatalog()->getNbEntries();
    c.manager->keepSelected();
    CommitCatalog(c);
    const int after = c.manager->getCatalog()->getNbEntries();
    resetFastDevice(c);
    ShowCatalog(0);
    Log("ClipMgt : kept the selection, %d of %s\n", after,
        Counted(before, "entry", "entries").c_str());
}

// ---- Formatting and leaving -------------------------------------------------------------------

// The device the archive context formats: checked as chosen, and named.
const char* FormattedDevice() {
    if (ClipMgtArchiveContext.deviceKind == CLIPMGT_DEVICE_FILE && !ClipMgtFileDeviceName[0])
        jumpError("NO ARCHIVE FILE CHOSEN.");
    const bool tape = ClipMgtArchiveContext.deviceKind == CLIPMGT_DEVICE_TAPE;
    if (tape && !ClipMgtTapeDeviceName[0]) jumpError("NO TAPE DEVICE CHOSEN.");
    // The archive is titled with its name item, else the file's, the tape's, the VTR's or the
    // repository's.
    const char* vtr =
        ClipMgtArchiveContext.deviceKind == CLIPMGT_DEVICE_VTR ? VtrGetName() : nullptr;
    return tape                                                            ? ClipMgtTapeDeviceName
           : vtr                                                           ? vtr
           : ClipMgtArchiveContext.deviceKind == CLIPMGT_DEVICE_REPOSITORY ? ClipMgtRepositoryName
                                                                           : ClipMgtFileDeviceName;
}

void FormatArchive() {
    clipMgtSetContext(1);
    // Called for its checks alone, so a missing device name is reported before the operator is
    // asked to give up the data.
    FormattedDevice();
    if (!Confirmed("Warning! All data will be lost. Continue?")) return;
    clipMgtFormatArchive();
}

} // namespace

// Formats without asking; the question belongs to FormatArchive, and another caller has to ask for
// itself. On success the archive is closed again, so the next use opens the device afresh.
void clipMgtFormatArchive() {
    clipMgtSetContext(1);
    const char* device = FormattedDevice();
    Busy busy;
    // The device open before is closed first, rewinding its tape: the operator stopping that
    // wait (a drive that does not answer) stops the format as well.
    ArchivingDevice::setError(ERROR_NONE);
    resetDevice(ClipMgtArchiveContext);
    if (ArchivingDevice::error == ERROR_ABORTED)
        jumpError("FORMAT OF %s STOPPED BEFORE THE TAPE WAS WRITTEN.", device);
    const long size = clipMgtFormatSize();
    checkDevice(ClipMgtArchiveContext, 1, int(size));
    // A typed archive name wins, else the last part of the device name: "/data/show.arc" gives
    // "show.arc", and a name without a slash is used whole.
    const char* slash = std::strrchr(device, '/');
    const char* name = ArchiveNameText[0] ? ArchiveNameText : slash ? slash + 1 : device;
    KqStatus st = ClipMgtArchiveContext.manager->format(name, "Archive", ArchiveCommentText, size);
    // A format the operator stopped is told in the device's words, which say what became of
    // the tape; the archive is then closed, with no catalogue to show.
    const bool stopped = !st.ok() && ArchivingDevice::error == ERROR_ABORTED;
    if (st.ok()) st = ClipMgtArchiveContext.manager->updateCatalog();
    if (!st.ok()) {
        // The text is copied before the device is reset, because errorStr is shared by the
        // archiving devices and closing may change it.
        const std::string why = stopped ? std::string(ArchivingDevice::errorStr) : Why(st);
        resetDevice(ClipMgtArchiveContext);
        jumpError("%s", why.c_str());
    }
    resetDevice(ClipMgtArchiveContext);
    ClipMgtListFirst = 0;
    Log("ClipMgt : archive %s formatted\n", device);
}

namespace {

void Exit() {
    // The list keeps showing what it showed: the page opens again as it was left.
    ClipMgtContext& a = ClipMgtArchiveContext;
    if (a.manager && a.manager->getCatalog()) {
        char q[1200];
        std::snprintf(q, sizeof q, "Close %s and exit?", a.manager->getCatalog()->getDisplayName());
        if (!Confirmed(q)) return;
    }
    resetDevice(a);
    // An entry still waiting for its name is released here and is not saved.
    clipMgtDropPending();
    PushMenu(-1);
    Log("ClipMgt : page left\n");
}

// ---- Entries: press, rename, expand -----------------------------------------------------------

void RenameEntered(const char* text) {
    LeaveTypingPage("EditKeyboard");
    // The pointer is moved out of Renamed at once, so its reference is released exactly once in
    // this function, on return or in the catch block before the error goes on. A text that arrives
    // with no rename under way is ignored.
    ArchiveEntry* e = Renamed;
    Renamed = nullptr;
    if (!e) return;
    try {
        clipMgtRenameEntry(e, text);
    } catch (const ErrorJump&) {
        e->unref();
        throw;
    }
    e->unref();
}
TextFieldRecord RenameField = {RenameText, sizeof RenameText, 0, RenameEntered};

} // namespace

void clipMgtStartRename(ArchiveEntry* e) {
    if (!e) return;
    CatalogEntry* root = clipMgtShownCatalog();
    // The default library is index 0. The refusal covers its root only; the entries inside it can
    // be renamed.
    if (!ClipMgtShowArchive && e == root && ClipMgtLibraryIndex == 0)
        jumpError("CANNOT RENAME DEFAULT CLIP LIBRARY.");
    // A rename that was given up without a text still holds its reference, which is released here.
    if (Renamed) Renamed->unref();
    Renamed = e;
    e->ref();
    std::snprintf(RenameText, sizeof RenameText, "%s", e->getName() ? e->getName() : "");
    KeyboardEditInitNoClear(&RenameField, nullptr);
    PushMenuByName("EditKeyboard");
    Redraw();
    Log("ClipMgt : renaming %s\n", e->getDisplayName());
}

namespace {

// The callback for SetAllExpanded, where user points to the wanted state. Depth 0 is the root,
// which it skips. Clips are not expanded, but collapsing does apply to them.
void SetExpanded(ArchiveEntry* e, void* user, int depth) {
    const int expand = *static_cast<int*>(user);
    if (depth == 0) return;
    if (!expand)
        e->expanded = 0;
    else if (!e->isA(CM_CLASS_CLIP_ENTRY))
        e->expanded = 1;
}

// Every entry collapsed (collapsing shows the list from its top) or every entry that is not a
// clip expanded; the root stays open.
void SetAllExpanded(int expand) {
    CatalogEntry* root = clipMgtShownCatalog();
    if (!root) return;
    Busy busy;
    root->traverse(ArchiveEntry::TRAV_ALL, SetExpanded, &expand, 0);
    root->expanded = 1;
    if (!expand) ClipMgtListFirst = 0;
    Redraw();
}

void SelectAll(int selected) {
    if (CatalogEntry* root = clipMgtShownCatalog()) {
        root->setSelectedFlag(selected, 0);
        // The entries stay selected and the root does not. RemoveProcess takes a selected root as
        // a request to delete the library file, so a removal after this empties the library and
        // keeps it.
        if (selected) root->selected = 0;
    }
}

// ---- Libraries ----------------------------------------------------------------------------------

void NewLibraryEntered(const char* text) {
    LeaveTypingPage("EditKeyboardReels");
    char name[kNameSize];
    std::snprintf(name, sizeof name, "%s", text ? text : "");
    // Cleaned before the comparison, so that a name typed with outer blanks is still found among
    // the library names. A name that cleans to nothing ends the entry without a message.
    clipMgtCleanName(name);
    if (!name[0]) return;
    for (int i = 0; i < ClipMgtLibraryCount; ++i)
        if (std::strcmp(clipMgtLibraryName(i), name) == 0) {
            // The existing library becomes the current one before the error is raised, so the
            // operator ends up on the library whose name was typed.
            clipMgtSelectLibrary(i);
            jumpError("CLIP LIBRARY ALREADY EXISTS.");
        }
    clipMgtSetContext(0);
    clipMgtNewLibrary(name);
    clipMgtClearLibraryPopups();
    ClipMgtListFirst = 0;
    Log("ClipMgt : new library %s\n", clipMgtLibraryName(ClipMgtLibraryIndex));
}
TextFieldRecord NewLibraryField = {NewLibraryText, sizeof NewLibraryText, 0, NewLibraryEntered};

void DrawLibraryPopup(bool withNew) {
    if (!MenuItem) return;
    // One row for each library, plus one for "<new>" where it is offered and the table has room.
    // Three libraries want 4 rows with it and 3 without; a full table of 100 wants 100 in both
    // cases.
    const int wanted =
        ClipMgtLibraryCount + (withNew && ClipMgtLibraryCount < CLIPMGT_MAX_LIBRARIES);
    // A table changed behind the page's back is shown afresh.
    if ((MenuItem->flags & MENU_ITEM_POPUP_LIST) && MenuItem->stateCount != wanted)
        clipMgtClearLibraryPopups();
    if (!(MenuItem->flags & MENU_ITEM_POPUP_LIST)) {
        for (int i = 0; i < ClipMgtLibraryCount; ++i) {
            LibraryLabels.emplace_back(clipMgtLibraryName(i));
            MenuAddPopup(MenuItem, LibraryLabels.back().c_str());
        }
        if (withNew && ClipMgtLibraryCount < CLIPMGT_MAX_LIBRARIES) MenuAddPopup(MenuItem, "<new>");
        if (std::find(LibraryPopups.begin(), LibraryPopups.end(), MenuItem) == LibraryPopups.end())
            LibraryPopups.push_back(MenuItem);
    }
    // The row shown is the current library, held within the rows that exist.
    MenuItem->state = int16_t(std::clamp(ClipMgtLibraryIndex, 0, MenuItem->stateCount - 1));
    MenuItem->function->matchValue = MenuItem->state;
    MenuDrawItemTitle(MenuItem->labels[MenuItem->state]);
}

// Rows below ClipMgtLibraryCount are libraries and the row after them is "<new>": with three
// libraries, 0 to 2 select one and 3 opens the typing page. NewLibraryEntered then makes the
// library, so nothing has been created when this returns.
void LibraryPicked() {
    const int chosen = PickFunction ? PickFunction->matchValue : ClipMgtLibraryIndex;
    // Closes the library that is still current, before the index moves on or a new name is typed.
    resetFastDevice(ClipMgtLibraryContext);
    clipMgtSetContext(0);
    if (chosen >= ClipMgtLibraryCount) {
        NewLibraryText[0] = '\0';
        KeyboardEditInit(&NewLibraryField, nullptr);
        PushMenuByName("EditKeyboardReels");
        Redraw();
        Log("ClipMgt : naming a new library\n");
        return;
    }
    ClipMgtListFirst = 0;
    clipMgtSelectLibrary(chosen);
    ShowCatalog(0);
    Log("ClipMgt : library %s\n", clipMgtLibraryName(ClipMgtLibraryIndex));
}

// ---- Device settings ----------------------------------------------------------------------------

// The chosen device's own items are shown (the file's name, the tape's name and capacity, or
// the VTR's length), the other devices' hidden in their place. The device pop-up is drawn before
// them.
void ShowDeviceItems(int kind) {
    MenuWalk(
        MenuCurrent, true,
        [](MenuItemRecord* item, void* context) {
            const int k = *static_cast<int*>(context);
            const char* name = item->function ? item->function->name : "";
            const bool file = std::strcmp(name, "ClipMgtFileDeviceName") == 0;
            // Compares the first 17 characters, the length of "ClipMgtTapeDevice", so the tape's
            // name, its capacity and the other-capacity item match together. The last of these
            // needs the further capacity condition below to be shown.
            const bool tape = std::strncmp(name, "ClipMgtTapeDevice", 17) == 0;
            const bool vtr = std::strcmp(name, "ClipMgtVtrDeviceLength") == 0;
            if (!file && !tape && !vtr) return;
            const bool shown = file  ? k == CLIPMGT_DEVICE_FILE
                               : vtr ? k == CLIPMGT_DEVICE_VTR
                                     : k == CLIPMGT_DEVICE_TAPE;
            const bool other = std::strcmp(name, "ClipMgtTapeDeviceCapacityOther") == 0;
            if (shown && (!other || ClipMgtTapeDeviceCapacity >= 6))
                item->flags &= ~MENU_ITEM_HIDDEN;
            else
                item->flags |= MENU_ITEM_HIDDEN;
        },
        &kind);
}

void DrawDeviceIndex() {
    if (!MenuItem) return;
    // Indexed by device kind and not by pop-up row, so the order of the labels has to follow the
    // values of the device constants.
    static const char* const kLabels[] = {"Device : File", "Device : VTR", "Device : Tape",
                                          "Device : Vazedadu"};
    if (!(MenuItem->flags & MENU_ITEM_POPUP_LIST)) {
        // The offered devices are worked out when the pop-up is filled, not at each drawing. A
        // device that becomes available later appears once the pop-up has been emptied and is
        // filled again.
        DeviceCount = clipMgtOfferedDevices(DeviceKinds);
        for (int i = 0; i < DeviceCount; ++i)
            MenuAddPopup(MenuItem, kLabels[DeviceKinds[i]]);
        // A configured device that is not offered now is replaced by the first one offered. The
        // archive context is closed before it takes the new kind, so that an open device does not
        // stay under the wrong one.
        const int kind = clipMgtChosenDevice(ClipMgtArchiveContext.deviceKind);
        for (int i = 0; i < DeviceCount; ++i)
            if (DeviceKinds[i] == kind) DeviceChoice = i;
        if (ClipMgtArchiveContext.deviceKind != kind) resetDevice(ClipMgtArchiveContext);
        ClipMgtArchiveContext.deviceKind = ClipMgtDevice = kind;
    }
    // Drawn before the archive row: the row shows the repository's length while it is the device.
    ClipMgtRepositoryOn = ClipMgtArchiveContext.deviceKind == CLIPMGT_DEVICE_REPOSITORY;
    ShowDeviceItems(ClipMgtArchiveContext.deviceKind);
    MenuItem->state = int16_t(std::clamp(DeviceChoice, 0, MenuItem->stateCount - 1));
    MenuDrawItemTitle(MenuItem->labels[MenuItem->state]);
}

void DevicePicked() {
    if (DeviceCount <= 0) return;
    DeviceChoice = std::clamp(DeviceChoice, 0, DeviceCount - 1);
    // Closed while the context still has the kind it was opened with; the new kind is set after
    // that.
    resetDevice(ClipMgtArchiveContext);
    ClipMgtArchiveContext.deviceKind = ClipMgtDevice = DeviceKinds[DeviceChoice];
    ClipMgtRepositoryOn = ClipMgtDevice == CLIPMGT_DEVICE_REPOSITORY;
}

// A device name typed: a relative file name lies in the home directory, a tape in /dev.
void DeviceNameEntered(char* target, const char* directory, const char* text) {
    KeyboardClear();
    resetDevice(ClipMgtArchiveContext);
    if (text && text[0] != '/' && directory)
        std::snprintf(target, CLIPMGT_NAME_SIZE, "%s/%s", directory, text);
    else
        std::snprintf(target, CLIPMGT_NAME_SIZE, "%s", text ? text : "");
}

void FileDeviceEntered(const char* text) {
    DeviceNameEntered(ClipMgtFileDeviceName, std::getenv("HOME"), text);
    // Typing a file name also makes the file the archive device and shows the archive.
    // TapeDeviceEntered stores its name without changing the device kind.
    ClipMgtArchiveContext.deviceKind = ClipMgtDevice = CLIPMGT_DEVICE_FILE;
    ClipMgtRepositoryOn = 0;
    clipMgtSetContext(1);
    ClipMgtListFirst = 0;
    // The full name goes back into the edit field, so the page shows where the file lies. This
    // comes last because the typed text may be in this same buffer.
    std::snprintf(FileDeviceText, sizeof FileDeviceText, "%s", ClipMgtFileDeviceName);
    Log("ClipMgt : archive %s\n", ClipMgtFileDeviceName);
}

void TapeDeviceEntered(const char* text) {
    DeviceNameEntered(ClipMgtTapeDeviceName, "/dev", text);
    std::snprintf(TapeDeviceText, sizeof TapeDeviceText, "%s", ClipMgtTapeDeviceName);
    Log("ClipMgt : tape %s\n", ClipMgtTapeDeviceName);
}

TextFieldRecord FileDeviceField = {FileDeviceText, sizeof FileDeviceText, 0, FileDeviceEntered};
TextFieldRecord TapeDeviceField = {TapeDeviceText, sizeof TapeDeviceText, 0, TapeDeviceEntered};
TextFieldRecord ArchiveNameField = {ArchiveNameText, sizeof ArchiveNameText, 0, nullptr};
TextFieldRecord ArchiveCommentField = {ArchiveCommentText, sizeof ArchiveCommentText, 0, nullptr};

// A number item's record kept with the setting it shows.
template <int* Setting, NumericRecord* Record>
void NumberChanged(int phase) {
    if (phase == NUMERIC_STORED || phase == NUMERIC_UPDATED) *Setting = Record->value;
    Record->value = *Setting;
}
template <int* Setting, NumericRecord* Record>
void DrawNumber() {
    Record->value = *Setting;
    MenuDrawItemNumber(MenuItem, Record->value);
}

void CompatibilityPicked() {
    const auto mode = ClipMgtCompatibilityMode ? COMPATIBILITY_ON : COMPATIBILITY_OFF;
    // The default covers devices opened from now on. A device that is already open has its own
    // mode, so it is told separately.
    ArchivingDevice::defaultCMode = mode;
    if (ClipMgtArchiveContext.device) ClipMgtArchiveContext.device->setCompatibilityMode(mode);
}

using Phase = void (*)();
// The table's action slot takes a function without arguments, while number items expect their
// phase. The pointer has to be cast back to a function taking an int before it is called; calling
// it through the stored type is undefined.
template <void (*F)(int)>
Phase PhaseAction() {
    return reinterpret_cast<Phase>(F);
}

} // namespace

// Both questions of the save path go through this pointer, so a replacement has to return one of
// the CLIPMGT_ANSWER values. The callers turn on the flag for their buttons before the call and
// turn it off afterwards.
int (*ClipMgtAsk)() = AskModal;

// 0 shows the library and 1 the archive; another value keeps the context and refreshes what
// depends on it. The list goes back to its first line only when the context really changes, so
// setting the same one again keeps the scroll position.
void clipMgtSetContext(int word) {
    if (word == 0 || word == 1) {
        if (ClipMgtShowArchive != word) ClipMgtListFirst = 0;
        ClipMgtShowArchive = word;
    }
    ClipMgtProjectSelectionMenuOn = !ClipMgtShowArchive;
    if (ClipMgtContext& c = Shown(); c.listDisplay)
        ClipMgtDisplayMode = c.listDisplay->getDisplayMode();
}

ArchiveEntry* clipMgtPendingEntry() {
    return Pending;
}

// Clears the pointer after the release, so a second call does nothing.
void clipMgtDropPending() {
    if (Pending) Pending->unref();
    Pending = nullptr;
}

namespace {

// The library restored onto reel 18 so that its clips are live, and copied as a catalogue.
CatalogEntry* LibraryCatalog(int index) {
    // The context is closed before the index changes, and the index is left on the library asked
    // for, so a caller going through several has to restore it.
    resetDevice(ClipMgtLibraryContext);
    ClipMgtLibraryIndex = index;
    try {
        checkCatalog(ClipMgtLibraryContext);
    } catch (const ErrorJump&) {
        // A library that cannot be opened gives null instead of an error. A partition save then
        // goes on with the next one, while a save of that library alone is aborted.
        return nullptr;
    }
    CatalogEntry* root = ClipMgtLibraryContext.manager->getCatalog();
    root->setSelectedFlag(1, 0);
    ClipMgtLibraryContext.manager->restoreSelected(REEL_OFF_DESKTOP, -1, 0);
    // Copied deeply while the library is open, because the original belongs to the context that is
    // closed just below. The copy passes to the caller.
    auto* copy = static_cast<CatalogEntry*>(root->duplicate(ArchiveEntry::DUP_DEEP, 0));
    if (copy) copy->stampId();
    resetFastDevice(ClipMgtLibraryContext);
    return copy;
}

} // namespace

// Builds the entry for a save mode, or returns null when its input is missing: no clip, a reel
// outside the desktop, a library that does not open, or an unknown mode. The clip matters only for
// clip mode and the reel only for reel mode; other callers pass null and -1.
ArchiveEntry* clipMgtMakeEntry(int mode, MoClip* clip, int reel) {
    switch (mode) {
    case CLIPMGT_SAVE_CLIP:
        return clip ? ClipEntry::create(clip, nullptr) : nullptr;
    case CLIPMGT_SAVE_REEL:
        return reel >= 0 && reel < REEL_DESKTOP_MAX ? new ReelEntry(reel, nullptr) : nullptr;
    case CLIPMGT_SAVE_DESKTOP:
        return new DesktopEntry("");
    case CLIPMGT_SAVE_LIBRARY:
        return LibraryCatalog(ClipMgtLibraryIndex);
    case CLIPMGT_SAVE_PARTITION: {
        char host[65] = "";
        gethostname(host, 64);
        // gethostname need not end a name that it had to cut, so the last byte is set here.
        host[64] = '\0';
        // The last two components of the clip directory, such as "clips/Main".
        std::string dir = ClipDirectory;
        // For "/usr/clips/Main/" the end slash goes first, then the search finds the slash before
        // Main and the one before clips, leaving "clips/Main". "/Main" has its only slash at 0 and
        // gives "Main"; a path with a single inner slash is used whole.
        while (dir.size() > 1 && dir.back() == '/')
            dir.pop_back();
        size_t cut = dir.rfind('/');
        if (cut != std::string::npos && cut > 0) cut = dir.rfind('/', cut - 1);
        const std::string tail = cut == std::string::npos ? dir : dir.substr(cut + 1);
        char name[256];
        std::snprintf(name, sizeof name, "%s : %s", host, tail.c_str());
        auto* partition = new PartitionEntry(name, nullptr);
        // LibraryCatalog moves the current index to each library it reads. The context is reset
        // before the index is put back, so it does not stay open on the last library under the
        // first one's number.
        const int current = ClipMgtLibraryIndex;
        for (int i = 0; i < ClipMgtLibraryCount; ++i)
            if (CatalogEntry* library = LibraryCatalog(i)) partition->addLibrary(library);
        resetDevice(ClipMgtLibraryContext);
        ClipMgtLibraryIndex = current;
        return partition;
    }
    default:
        return nullptr;
    }
}

// Replaces an entry still waiting from before, then takes its own reference to the new one.
// Passing null drops the old entry and opens no page, so callers can hand over the result of
// clipMgtMakeEntry unchecked.
void clipMgtNameEntry(ArchiveEntry* entry) {
    clipMgtDropPending();
    if (!entry) return;
    Pending = entry;
    Pending->ref();
    // The context is noted now, so the entry goes where the save was started even if the page
    // shows the other context when the name arrives.
    PendingArchive = ClipMgtShowArchive;
    const char* name = entry->getName();
    // The edit starts with the entry's own name, else its default name, else an empty text.
    std::snprintf(NameText, sizeof NameText, "%s",
                  name && name[0]           ? name
                  : entry->getDefaultName() ? entry->getDefaultName()
                                            : "");
    KeyboardEditInitNoClear(&NameField, nullptr);
    PushMenuByName("ClipMgtSaveNameEdit");
    Redraw();
    Log("ClipMgt : naming %s %s\n", ClassWord(entry).c_str(), NameText);
}

void clipMgtSaveNamed(const char* text) {
    ArchiveEntry* e = Pending;
    if (!e) return;
    e->rename(text ? text : "", 1);
    clipMgtSetContext(PendingArchive);
    const std::string cls = ClassWord(e);
    ClipMgtContext& c = Shown();
    if (checkCatalog(c) != 0) {
        clipMgtDropPending();
        ErrorAbort();
    }
    CatalogEntry* root = c.manager->getCatalog();
    const char* name = e->getName();
    // The question is skipped when the catalogue already holds an entry with this id, or when the
    // name is empty. Entries count as the same when both their class and their name match, so a
    // reel and a clip may share a name.
    if (!root->getChild(e->getId()) && name && name[0]) {
        // The matches are collected before the question is asked and the iterator is deleted here.
        // Removing entries while still iterating over them would put the walk at risk.
        std::vector<ArchiveEntry*> same;
        if (ArchiveEntryIterator* it = root->getChildren(e->whatIs(), name)) {
            while (ArchiveEntry* x = it->getNext())
                same.push_back(x);
            delete it;
        }
        if (!same.empty()) {
            ClipMgtAddOrReplaceOn = 1;
            displayMsg("%s %s already exists.", cls.c_str(), e->getDisplayName());
            Log("ClipMgt : %s %s already exists.\n", cls.c_str(), e->getDisplayName());
            const int answer = ClipMgtAsk();
            ClipMgtAddOrReplaceOn = 0;
            Redraw();
            Log("ClipMgt : %s %s exists, answer %d\n", cls.c_str(), e->getDisplayName(), answer);
            if (answer == CLIPMGT_ANSWER_CANCEL) {
                clipMgtDropPending();
                resetFastDevice(c);
                return;
            }
            if (answer == CLIPMGT_ANSWER_REPLACE) {
                // The whole selection is cleared first, so that removeSelected takes the entries
                // of the same name and nothing the operator had marked. The new entry is then
                // added below.
                root->setSelectedFlag(0, 0);
                for (ArchiveEntry* x : same)
                    x->setSelectedFlag(1, 0);
                c.manager->removeSelected();
                Log("ClipMgt : %zu replaced\n", same.size());
            } else if (answer == CLIPMGT_ANSWER_RENAME) {
                // The pending entry is kept here, unlike in the other exits, so the next typed
                // name comes back to this function with the same entry. The catalogue is closed in
                // between and looked up afresh.
                resetFastDevice(c);
                PushMenuByName("ClipMgtSaveNameEdit");
                KeyboardEditInitNoClear(&NameField, nullptr);
                MenuDisplay();
                ErrorAbort();
            }
        }
    }
    KqStatus st;
    {
        Busy busy;
        // Reached directly when no name clashed, after a replacement, and for the answer that adds
        // a second entry beside the old one.
        st = c.manager->add(e);
        if (st.ok()) st = c.manager->updateCatalog();
    }
    if (!st.ok()) {
        const std::string why = Why(st);
        clipMgtDropPending();
        resetFastDevice(c);
        jumpError("%s", why.c_str());
    }
    char done[1200];
    // The text is made before the pending reference is dropped, since that may destroy the entry
    // whose name is shown.
    std::snprintf(done, sizeof done, "%s %s successfully saved.", cls.c_str(), e->getDisplayName());
    clipMgtDropPending();
    resetFastDevice(c);
    // Told on the message line and written to the logs once.
    ClipProcessSay(CLIPMGT_MESSAGE, done);
}

// Fills kinds from the front and returns how many were written. The file and the tape are offered
// without a condition, so there are at least two and at most four, which is the size callers must
// provide.
int clipMgtOfferedDevices(int kinds[4]) {
    // The Unix file, the tape drive, the data repository and the VTR, in the pop-up's order.
    int n = 0;
    kinds[n++] = CLIPMGT_DEVICE_FILE;
    kinds[n++] = CLIPMGT_DEVICE_TAPE;
    // The tape data repository, when one is configured and its card answers (asked only
    // while it is not the open device: the open device answers by being open).
    if (ClipMgtRepositoryConfigured &&
        ((ClipMgtArchiveContext.deviceKind == CLIPMGT_DEVICE_REPOSITORY &&
          ClipMgtArchiveContext.device) ||
         VazedaduDevice::isPresent()))
        kinds[n++] = CLIPMGT_DEVICE_REPOSITORY;
    // The tape in the current VTR holds frames as they are: only through board 0, with video
    // frames the size of the framestore's, of 8 bits.
    if (VideoDevice == VIDEO_BOARD_0 && VideoWidth == FrameWidth && VideoHeight == FrameHeight &&
        FrameDepth == 130)
        kinds[n++] = CLIPMGT_DEVICE_VTR;
    return n;
}

// A configured kind that is not offered falls back to the file, the first in the list: a
// configured VTR becomes the file while the video frame size differs from the framestore's.
int clipMgtChosenDevice(int configuredKind) {
    int kinds[4];
    const int n = clipMgtOfferedDevices(kinds);
    int chosen = kinds[0];
    for (int i = 0; i < n; ++i)
        if (kinds[i] == configuredKind) chosen = kinds[i];
    return chosen;
}

// The root of a shown library stands for the library, so renaming it moves the file and changes
// the table as well. Another entry, or the archive's root, just gets a new name in its catalogue,
// which is then written.
void clipMgtRenameEntry(ArchiveEntry* entry, const char* text) {
    if (!entry) return;
    CatalogEntry* root = clipMgtShownCatalog();
    if (!root) return;
    if (!ClipMgtShowArchive && entry == root) {
        char name[kNameSize];
        std::snprintf(name, sizeof name, "%s", text ? text : "");
        clipMgtCleanName(name);
        if (!name[0]) return;
        for (int i = 0; i < ClipMgtLibraryCount; ++i)
            if (std::strcmp(clipMgtLibraryName(i), name) == 0)
                jumpError("CLIP LIBRARY ALREADY EXISTS.");
        // Closing the library releases its catalogue, and entry is that catalogue. The reference
        // keeps it alive across the move.
        entry->ref();
        clipMgtRenameLibrary(ClipMgtLibraryIndex, name);
        clipMgtClearLibraryPopups();
        // The library was closed to move its file: the entry is its old catalogue.
        entry->unref();
        // The library is opened again under its new path, and the name kept inside its catalogue
        // is changed there, so that file name and catalogue name agree.
        checkCatalog(ClipMgtLibraryContext);
        ClipMgtLibraryContext.manager->getCatalog()->rename(name, 0);
        CommitCatalog(ClipMgtLibraryContext);
        resetFastDevice(ClipMgtLibraryContext);
        Log("ClipMgt : library renamed %s\n", name);
        return;
    }
    entry->rename(text ? text : "", 0);
    CommitCatalog(Shown());
    resetFastDevice(Shown());
    Log("ClipMgt : renamed %s\n", text ? text : "");
}

// The pop-ups are emptied before the labels that their rows were made from. The items stay in
// LibraryPopups, which is why DrawLibraryPopup checks for an item before adding it.
void clipMgtClearLibraryPopups() {
    for (MenuItemRecord* item : LibraryPopups)
        MenuClearPopup(item);
    LibraryLabels.clear();
}

MenuFunctionRecord* clipMgtActionFunctions() {
    // Static, so the rows live as long as the program and the returned pointer stays valid. The
    // row with the empty name and MENU_TYPE_END closes the table and has to stay last.
    static MenuFunctionRecord rows[] = {
        {"ClipMgtExit", MENU_TYPE_BUTTON, kPageButton, nullptr, Exit, nullptr, 1, nullptr,
         MenuPickRect, nullptr},
        {"ClipMgtEnter", MENU_TYPE_BUTTON, kPageButton, nullptr, [] { clipMgtSetContext(1); },
         nullptr, 1, nullptr, MenuPickRect, nullptr},
        {"ClipMgtAuxMsgArea", MENU_TYPE_BUTTON, 0, ClipMgtAuxMsgArea, nullptr, nullptr, 0,
         DrawAuxMsgArea, nullptr, nullptr},
        {"ClipMgtMsgArea", MENU_TYPE_BUTTON, 0, ClipMgtMsgArea, nullptr, nullptr, 0, DrawMsgArea,
         nullptr, nullptr},
        {"ClipMgtDeviceIndex", MENU_TYPE_INT, MENU_FN_SET | MENU_FN_REDRAW_PAGE, &DeviceChoice,
         DevicePicked, nullptr, 0, DrawDeviceIndex, MenuPickRect, nullptr},
        {"ClipMgtDevice", MENU_TYPE_INT, MENU_FN_FORMAT | MENU_FN_TITLE, &ClipMgtDevice, nullptr,
         nullptr, 0, nullptr, nullptr, nullptr},
        {"ClipMgtFileDeviceName", MENU_TYPE_TEXT, kText | MENU_FN_KEEP_TEXT, &FileDeviceField,
         nullptr, nullptr, 0, nullptr, MenuPickRect, nullptr},
        {"ClipMgtTapeDeviceName", MENU_TYPE_TEXT, kText | MENU_FN_KEEP_TEXT, &TapeDeviceField,
         nullptr, nullptr, 0, nullptr, MenuPickRect, nullptr},
        {"ClipMgtTapeDeviceCapacity", MENU_TYPE_INT, kPopup, &ClipMgtTapeDeviceCapacity, nullptr,
         nullptr, 0, nullptr, MenuPickRect, nullptr},
        {"ClipMgtTapeDeviceCapacityOther", MENU_TYPE_INT, kNumber, &CapacityOtherRecord,
         PhaseAction<NumberChanged<&ClipMgtTapeDeviceCapacityOther, &CapacityOtherRecord>>(),
         nullptr, 0, DrawNumber<&ClipMgtTapeDeviceCapacityOther, &CapacityOtherRecord>,
         MenuPickRect, nullptr},
        {"ClipMgtVtrDeviceLength", MENU_TYPE_INT, kNumber, &VtrLengthRecord,
         PhaseAction<NumberChanged<&ClipMgtVtrDeviceLength, &VtrLengthRecord>>(), nullptr, 0,
         DrawNumber<&ClipMgtVtrDeviceLength, &VtrLengthRecord>, MenuPickRect, nullptr},
        {"ClipMgtVazedaduDeviceLength", MENU_TYPE_INT, kNumber, &RepositoryLengthRecord,
         PhaseAction<NumberChanged<&ClipMgtRepositoryDeviceLength, &RepositoryLengthRecord>>(),
         nullptr, 0, DrawNumber<&ClipMgtRepositoryDeviceLength, &RepositoryLengthRecord>,
         MenuPickRect, nullptr},
        {"ClipMgtCompatibilityMode", MENU_TYPE_BOOLEAN, MENU_FN_SET | MENU_FN_TITLE,
         &ClipMgtCompatibilityMode, CompatibilityPicked, nullptr, 1, nullptr, MenuPickRect,
         nullptr},
        {"ClipMgtCopyFramesLocally", MENU_TYPE_BOOLEAN, MENU_FN_SET | MENU_FN_TITLE,
         &ClipMgtCopyFramesLocally, nullptr, nullptr, 1, nullptr, MenuPickRect, nullptr},
        {"ClipMgtProjectSelectionMenuOn", MENU_TYPE_BOOLEAN, 0, &ClipMgtProjectSelectionMenuOn,
         nullptr, nullptr, 1, nullptr, nullptr, nullptr},
        {"ClipMgtAddOrReplaceOn", MENU_TYPE_BOOLEAN, 0, &ClipMgtAddOrReplaceOn, nullptr, nullptr, 1,
         nullptr, nullptr, nullptr},
        {"ClipMgtRepositoryOn", MENU_TYPE_BOOLEAN, 0, &ClipMgtRepositoryOn, nullptr, nullptr, 1,
         nullptr, nullptr, nullptr},
        {"ClipMgtSaveOn", MENU_TYPE_BOOLEAN, 0, &ClipMgtSaveOn, nullptr, nullptr, 1, nullptr,
         nullptr, nullptr},
        {"ClipMgtAddOption", MENU_TYPE_INT, MENU_FN_SET | MENU_FN_TITLE | MENU_FN_WAIT_RELEASE,
         &ClipMgtAddOption, nullptr, nullptr, 0, nullptr, MenuPickRect, nullptr},
        {"ClipMgtSaveModeArchiving", MENU_TYPE_INT, kPopup, &ClipMgtSaveModeArchiving,
         [] {
             // Set before the call, because clipMgtSaveModePicked finds its mode through the shown
             // context. The library row below does the same with 0.
             clipMgtSetContext(1);
             clipMgtSaveModePicked();
         },
         nullptr, 1, nullptr, MenuPickRect, nullptr},
        {"ClipMgtSaveModeLibrary", MENU_TYPE_INT, kPopup, &ClipMgtSaveModeLibrary,
         [] {
             clipMgtSetContext(0);
             clipMgtSaveModePicked();
         },
         nullptr, 0, nullptr, MenuPickRect, nullptr},
        {"ClipMgtSaveToLibrary", MENU_TYPE_BUTTON, kPageButton, nullptr, [] { Save(0); }, nullptr,
         0, nullptr, MenuPickRect, nullptr},
        {"ClipMgtSaveNameAbort", MENU_TYPE_BUTTON, kPageButton, nullptr,
         [] {
             // Released before the typing ends, so an abandoned name leaves no entry waiting for a
             // save.
             clipMgtDropPending();
             KeyboardEditAbort();
         },
         nullptr, 0, nullptr, MenuPickRect, nullptr},
        {"ClipMgtSaveReelToLibrary", MENU_TYPE_BUTTON, kPageButton, nullptr,
         [] {
             clipMgtSetContext(0);
             // The reel number comes from the button, with the first reel when it has none. A
             // number outside the desktop reels gives a null entry, and then no naming page opens.
             clipMgtNameEntry(clipMgtMakeEntry(CLIPMGT_SAVE_REEL, nullptr, Own(0)));
         },
         nullptr, 0, nullptr, MenuPickRect, nullptr},
        {"ClipMgtSaveDesktopToLibrary", MENU_TYPE_BUTTON, kPageButton, nullptr,
         [] {
             clipMgtSetContext(0);
             clipMgtNameEntry(clipMgtMakeEntry(CLIPMGT_SAVE_DESKTOP, nullptr, -1));
         },
         nullptr, 0, nullptr, MenuPickRect, nullptr},
        {"ClipMgtSaveToArchive", MENU_TYPE_BUTTON, kPageButton, nullptr, [] { Save(1); }, nullptr,
         1, nullptr, MenuPickRect, nullptr},
        {"ClipMgtSaveFromLibrary", MENU_TYPE_BUTTON, kPageButton, nullptr,
         [] {
             // The context is set first because ShowCatalog works on the shown one. It also clears
             // the selection, so the page opens with nothing marked.
             clipMgtSetContext(0);
             ShowCatalog(1);
         },
         nullptr, 0, nullptr, MenuPickRect, nullptr},
        {"ClipMgtSaveFromLibraryExit", MENU_TYPE_BUTTON, kPageButton, nullptr,
         [] { resetFastDevice(Shown()); }, nullptr, 0, nullptr, MenuPickRect, nullptr},
        {"ClipMgtSaveFromLibraryProcess", MENU_TYPE_BUTTON, kPageButton, nullptr,
         SaveFromLibraryProcess, nullptr, 0, nullptr, MenuPickRect, nullptr},
        {"ClipMgtLoadFromLibrary", MENU_TYPE_BUTTON, kPageButton, nullptr,
         [] { ChooseDestination(0); }, nullptr, 0, nullptr, MenuPickRect, nullptr},
        {"ClipMgtLoadFromArchive", MENU_TYPE_BUTTON, kPageButton, nullptr,
         [] { ChooseDestination(1); }, nullptr, 1, nullptr, MenuPickRect, nullptr},
        {"ClipMgtLoadExit", MENU_TYPE_BUTTON, kPageButton, nullptr,
         [] { resetFastDevice(Shown()); }, nullptr, 0, nullptr, MenuPickRect, nullptr},
        {"ClipMgtLoadOnDesktopProcess", MENU_TYPE_BUTTON, kPageButton, nullptr,
         LoadOnDesktopProcess, nullptr, 0, nullptr, MenuPickRect, nullptr},
        {"ClipMgtLoadInLibraryProcess", MENU_TYPE_BUTTON, kPageButton, nullptr,
         LoadInLibraryProcess, nullptr, 0, nullptr, MenuPickRect, nullptr},
        {"ClipMgtRemoveFromLibrary", MENU_TYPE_BUTTON, kPageButton, nullptr,
         [] {
             clipMgtSetContext(0);
             ShowCatalog(1);
         },
         nullptr, 0, nullptr, MenuPickRect, nullptr},
        {"ClipMgtRemoveFromArchive", MENU_TYPE_BUTTON, kPageButton, nullptr,
         [] {
             clipMgtSetContext(1);
             ShowCatalog(1);
         },
         nullptr, 1, nullptr, MenuPickRect, nullptr},
        {"ClipMgtRemoveExit", MENU_TYPE_BUTTON, kPageButton, nullptr,
         [] { resetFastDevice(Shown()); }, nullptr, 0, nullptr, MenuPickRect, nullptr},
        {"ClipMgtRemoveProcess", MENU_TYPE_BUTTON, kPageButton, nullptr, RemoveProcess, nullptr, 0,
         nullptr, MenuPickRect, nullptr},
        {"ClipMgtKeepProcess", MENU_TYPE_BUTTON, kPageButton, nullptr, KeepProcess, nullptr, 0,
         nullptr, MenuPickRect, nullptr},
        {"ClipMgtFormatArchive", MENU_TYPE_BUTTON, kPageButton, nullptr, FormatArchive, nullptr, 1,
         nullptr, MenuPickRect, nullptr},
        {"ClipMgtArchiveName", MENU_TYPE_TEXT, kText | MENU_FN_KEEP_TEXT, &ArchiveNameField,
         nullptr, nullptr, 0, nullptr, MenuPickRect, nullptr},
        {"ClipMgtArchiveComment", MENU_TYPE_TEXT, kText | MENU_FN_KEEP_TEXT, &ArchiveCommentField,
         nullptr, nullptr, 0, nullptr, MenuPickRect, nullptr},
        {"ClipMgtDeviceOpen", MENU_TYPE_BOOLEAN, MENU_FN_TITLE, &ClipMgtArchiveContext.ready,
         nullptr, nullptr, 1, nullptr, nullptr, nullptr},
        {"ClipMgtCollapseAll", MENU_TYPE_BUTTON, kPageButton, nullptr, [] { SetAllExpanded(0); },
         nullptr, 0, nullptr, MenuPickRect, nullptr},
        {"ClipMgtExpandAll", MENU_TYPE_BUTTON, kPageButton, nullptr, [] { SetAllExpanded(1); },
         nullptr, 0, nullptr, MenuPickRect, nullptr},
        {"ClipMgtSelectAll", MENU_TYPE_BUTTON, kPageButton, nullptr, [] { SelectAll(1); }, nullptr,
         0, nullptr, MenuPickRect, nullptr},
        {"ClipMgtUnselectAll", MENU_TYPE_BUTTON, kPageButton, nullptr, [] { SelectAll(0); },
         nullptr, 0, nullptr, MenuPickRect, nullptr},
        {"ClipMgtProjectSelection", MENU_TYPE_INT, MENU_FN_REDRAW_PAGE, &ClipMgtLibraryIndex,
         LibraryPicked, nullptr, 0, [] { DrawLibraryPopup(false); }, MenuPickRect, nullptr},
        {"ClipMgtProjectSelectionWithNew", MENU_TYPE_INT, MENU_FN_REDRAW_PAGE, &ClipMgtLibraryIndex,
         LibraryPicked, nullptr, 0, [] { DrawLibraryPopup(true); }, MenuPickRect, nullptr},
        {"", MENU_TYPE_END, 0, nullptr, nullptr, nullptr, 0, nullptr, nullptr, nullptr},
    };
    return rows;
}
