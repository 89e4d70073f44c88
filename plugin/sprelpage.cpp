// The plug-in's page: the slots with their plug-in files, the six kinds of control drawn,
// picked and edited, the viewer with the inputs and the result, the page modes (set-up, two
// control pages, animation with the channel editor), the timeline, and the rows that process,
// preview and leave. The engine (sprelhost, sprelprocess, sprelanim) does the work; this file
// is what the operator touches.
#include "plugin/sprelpage.h"
#include "base/error.h"
#include "base/library.h"
#include "base/message.h"
#include "base/resfile.h"
#include "chanedit/editor.h"
#include "channel/channel.h"
#include "display/graphics.h"
#include "display/pointer.h"
#include "edit/chvalue.h"
#include "edit/effect.h"
#include "edit/keypad.h"
#include "edit/timeline.h"
#include "files/libraryproxy.h"
#include "frame/colordepth.h"
#include "frames/framesinit.h"
#include "menu/cursor.h"
#include "menu/keyboard.h"
#include "menu/menu.h"
#include "menu/menudrawgl.h"
#include "menu/viewing.h"
#include "plugin/sprel.h"

#include <GL/gl.h>

#include <cstdio>
#include <cstring>
#include <string>

// Null until SprelBuildEditor makes the editor, which it does only for a plug-in with channels.
// The code here tests the pointer before handing it to the editor's calls, so a page without
// channels still works.
ChannelEditorRecord* SprelEditor = nullptr;
int SprelEnable = 1;
int SprelAuxEnable = 0;
int SprelAutoUpdate = 1;
int SprelEditMode = 0;
extern int SprelDefaultInterp, SprelDefaultExtrap;

namespace {

// What the menu rows point to.
int PupValue = 0;
// One record serves all the integer rows, in the order value, minimum, maximum, increment. It
// holds the numbers of the control picked last, loaded by IntNotify, so it belongs to a row only
// while SprelCurrentControl names that row's control.
NumericRecord IntEdit = {0, 0, 0, 1.0f};
NumericFloatRecord FloatEdit = {0, 0, 0, 1.0f};
// The colour under edit, at the depth ClrGetBitPerChnl reports: ColourNotify fills it from the
// control's packed 8-bit colour through Widen, and ColourPhase narrows it again.
struct ColourHolder {
    uint16_t r, g, b, a;
} Colour = {0, 255, 255, 255};
int BoolHolder = 0;
char TextBuffer[SPREL_TEXT_SIZE];
NumericRecord AuxRecord = {0, 0, 0, 1.0f};
char FileName[LIBRARY_PATH_SIZE];
char PictureName[LIBRARY_PATH_SIZE];
char SetupName[LIBRARY_PATH_SIZE];
ViewingRecord* Viewer = nullptr;
bool EditorSetUp = false;

// What Phase remembers between two callbacks of one edit. Phase 0 opens an edit, 2 and 3 end it,
// and other numbers count as steps. DropEditing puts -1 here, which stops the current row from
// drawing.
struct Tracker {
    int phase = 7;
    int result = 0; // the last callback gave a buffer
} IntTracker, FloatTracker;

// Saved item entries while a control's pop-up is open.
const char** SavedLabels = nullptr;
// These go with SavedLabels, which also marks that a pop-up is open: PupNotify restores the item
// only while SavedLabels is set, and clears it afterwards.
int16_t SavedCount = 0, SavedState = 0;
// The menu item points at this array while the pop-up is open, so it has to outlive PupNotify and
// cannot be a local.
const char* PupLabels[SPREL_PUP_ENTRIES];

bool Graphics() {
    return GraphicsInitFlag != 0;
}

// Many rows share one function record, and a row finds its control or slot by the item's own
// value. A null item, or one without the flag, counts as index 0.
int ItemIndex(const MenuItemRecord* item) {
    return item && (item->flags & MENU_ITEM_OWN_VALUE) ? item->ownValue : 0;
}

// The gate for the control rows. It gives null when the index is outside the table or the entry is
// of another kind, so a row laid out for an integer neither draws nor picks when the plug-in has a
// float at that index.
SprelControlState* ControlOf(int index, int kind) {
    if (index < 0 || index >= SPREL_MAX_CONTROLS) return nullptr;
    const SprelControlEntry& c = SprelControlTable[index];
    return c.kind == kind ? c.record : nullptr;
}

// With the current control at -1 no row's index can match it, so IntDraw and FloatDraw go back to
// showing the stored values and stop copying the shared records into a control.
void DropEditing() {
    IntTracker.phase = FloatTracker.phase = -1;
    SprelCurrentControl = -1;
}

// On the animation page the channel editor is drawn before the viewer. Without graphics or an
// opened viewer nothing happens, so callers need not check.
void RedrawViewer() {
    if (!Graphics() || !Viewer) return;
    if (SprelPageMode == 2 && SprelEditor) SprelDrawEditor();
    ViewingDraw(1);
}

void Busy(bool on) {
    CursorChange(on ? 0 : -3);
}

// ---- Controls ----------------------------------------------------------------------------------

void Title(char* out, const SprelControlState* r, int kind) {
    SprelFormatTitle(out, 400, r, kind);
}

void IntDraw() {
    const int i = ItemIndex(MenuItem);
    SprelControlState* r = ControlOf(i, SPREL_INT);
    if (!r) return;
    if (i == SprelCurrentControl) {
        // While SprelUpdating is set the phase counts as 3, whatever the tracker holds, so the
        // current row takes the value from the edit record.
        const int phase = SprelUpdating ? 3 : IntTracker.phase;
        if (phase == -1) return;
        // During a step the row stores the edited number in the control before making the title:
        // with IntEdit.value at 12 the control becomes 12 and the title shows 12. In phases 0 and
        // 2 the control's own value is left as it is.
        if (phase != 0 && phase != 2) r->value = IntEdit.value;
    }
    char title[100];
    Title(title, r, SPREL_INT);
    MenuDrawItemTitle(title);
}

// The same course as IntDraw, with the float record and tracker.
void FloatDraw() {
    const int i = ItemIndex(MenuItem);
    SprelControlState* r = ControlOf(i, SPREL_FLOAT);
    if (!r) return;
    if (i == SprelCurrentControl) {
        const int phase = SprelUpdating ? 3 : FloatTracker.phase;
        if (phase == -1) return;
        if (phase != 0 && phase != 2) r->fvalue = FloatEdit.value;
    }
    char title[100];
    Title(title, r, SPREL_FLOAT);
    MenuDrawItemTitle(title);
}

// One function per kind, since the menu table takes pick functions without arguments. A show-only
// integer, float or string cannot be picked; for the other three kinds that flag is not looked at.
template <int Kind>
void PickIf() {
    const int i = ItemIndex(PickItem);
    SprelControlState* r = ControlOf(i, Kind);
    if (!r) return;
    if ((Kind == SPREL_INT || Kind == SPREL_FLOAT || Kind == SPREL_STRING) &&
        (r->flags & SPREL_FLAG_SHOW_ONLY))
        return;
    MenuPickRect();
}

// Reason 1 loads the shared record from the picked control, together with its limits and step.
// Phase 0 is set last, which keeps IntDraw from writing the record back until Phase has reported a
// step.
int IntNotify(int reason) {
    if (reason != 1) return 0;
    const int i = ItemIndex(PickItem);
    SprelControlState* r = ControlOf(i, SPREL_INT);
    if (!r) return 0;
    SprelCurrentControl = i;
    IntEdit = {r->value, r->imin, r->imax, r->increment};
    IntTracker.phase = 0;
    return 0;
}

int FloatNotify(int reason) {
    if (reason != 1) return 0;
    const int i = ItemIndex(PickItem);
    SprelControlState* r = ControlOf(i, SPREL_FLOAT);
    if (!r) return 0;
    SprelCurrentControl = i;
    FloatEdit = {r->fvalue, r->fmin, r->fmax, r->increment};
    FloatTracker.phase = 0;
    return 0;
}

// The callbacks while a value is edited: 0 while it goes on, 1 once at the end, unless a step
// already gave a new result.
void Phase(Tracker& t, int phase, int kind) {
    // The control is found through SprelCurrentControl, which IntNotify or FloatNotify must have
    // set. After DropEditing it is -1 and the callback ends here.
    const int i = SprelCurrentControl;
    SprelControlState* r = ControlOf(i, kind);
    if (!r) return;
    // The edited value goes into the control before the plug-in is called, so that the callback
    // finds the new number there.
    if (kind == SPREL_INT)
        r->value = IntEdit.value;
    else
        r->fvalue = FloatEdit.value;
    SprelPending = 1;
    if (phase == 0) {
        t.result = 0;
    } else if (phase == 2 || phase == 3) {
        // An end phase reported twice in a row acts once. For the phases 0, 1, 1, 3 the plug-in is
        // called with 0 at both steps; at 3 it is called with 1 only if the last step gave no
        // result. The automatic key is set in either case, on the two control pages.
        if (phase != t.phase) {
            if (!t.result) t.result = SprelCallControl(i, 1);
            if (SprelPageMode == 1 || SprelPageMode == 3) SprelAutoKeyControl(i);
        }
        if (phase == 3) RedrawViewer();
    } else {
        // A step is drawn only when the plug-in gave a result, and t.result keeps that answer for
        // the end phase.
        t.result = SprelCallControl(i, 0);
        if (t.result) RedrawViewer();
    }
    t.phase = phase;
}

void IntPhase(int phase) {
    Phase(IntTracker, phase, SPREL_INT);
}
void FloatPhase(int phase) {
    Phase(FloatTracker, phase, SPREL_FLOAT);
}

void PupDraw() {
    SprelControlState* r = ControlOf(ItemIndex(MenuItem), SPREL_PUP);
    if (!r) return;
    // A value outside the list shows entry 0, and an empty list shows an empty title, so the index
    // never leaves the entries in use.
    const int v = r->value >= 0 && r->value < r->count ? r->value : 0;
    MenuDrawItemTitle(r->count > 0 ? r->entries[v] : "");
}

// Lends the plug-in's entries to the menu item while its pop-up is open. Reason 1 saves the item's
// labels, count and state and puts the control's in their place; reason 2 takes the choice and
// gives the item its own back.
int PupNotify(int reason) {
    const int i = ItemIndex(PickItem);
    SprelControlState* r = ControlOf(i, SPREL_PUP);
    if (!r || !PickItem) return 0;
    if (reason == 1) {
        SavedLabels = PickItem->labels;
        SavedCount = PickItem->stateCount;
        SavedState = PickItem->state;
        for (int e = 0; e < r->count; e++)
            PupLabels[e] = r->entries[e];
        PickItem->labels = PupLabels;
        // An empty list still counts as one state, so the item never has a count of zero.
        PickItem->stateCount = int16_t(r->count > 1 ? r->count : 1);
        PickItem->state = int16_t(r->value);
    } else if (reason == 2 && SavedLabels) {
        // The choice has to be read before the saved state goes back into the item, since both use
        // the same field.
        r->value = PickItem->state;
        PupValue = r->value;
        PickItem->labels = SavedLabels;
        PickItem->stateCount = SavedCount;
        PickItem->state = SavedState;
        SavedLabels = nullptr;
    }
    return 0;
}

// The new value reaches the control in PupNotify at reason 2; this function just tells the plug-in
// and redraws.
void PupAction() {
    const int i = ItemIndex(PickItem);
    if (!ControlOf(i, SPREL_PUP)) return;
    SprelCurrentControl = i;
    SprelPending = 1;
    SprelCallControl(i, 1);
    RedrawViewer();
}

// At 12 bits the top four bits are repeated below, so that full scale stays full scale: 255
// becomes 4080 + 15 = 4095, and 128 becomes 2048 + 8 = 2056. At other depths the byte is passed on
// unchanged.
uint16_t Widen(uint32_t byte) {
    return (ClrGetBitPerChnl() == 12) ? uint16_t((byte << 4) | (byte >> 4)) : uint16_t(byte);
}

void ColourDraw() {
    SprelControlState* r = ControlOf(ItemIndex(MenuItem), SPREL_COLOR);
    if (!r || !Graphics()) return;
    MenuDrawItemTitle("");
    // The packed colour has red in its top byte, then green, blue and alpha. Alpha is not shown:
    // the patch is drawn opaque.
    glColor4f(float((r->color >> 24) & 255) / 255.0f, float((r->color >> 16) & 255) / 255.0f,
              float((r->color >> 8) & 255) / 255.0f, 1.0f);
    // glRecti fills up to its right and top edges without the pixels beyond them, so one is added
    // to cover the last column and row of the canvas.
    glRecti(ButtonCanvasLeft, ButtonCanvasBottom, ButtonCanvasRight + 1, ButtonCanvasTop + 1);
}

int ColourNotify(int reason) {
    if (reason != 1) return 0;
    const int i = ItemIndex(PickItem);
    SprelControlState* r = ControlOf(i, SPREL_COLOR);
    if (!r) return 0;
    SprelCurrentControl = i;
    Colour = {Widen(r->color >> 24 & 255), Widen(r->color >> 16 & 255), Widen(r->color >> 8 & 255),
              Widen(r->color & 255)};
    return 0;
}

// Phase 0 changes nothing. Any later phase stores the colour and calls the plug-in with 1, so
// unlike Phase it makes no difference between a step and the end.
void ColourPhase(int phase, int) {
    if (phase == 0) return;
    SprelControlState* r = ControlOf(SprelCurrentControl, SPREL_COLOR);
    if (!r) return;
    // Undoes Widen: at 12 bits the low four bits are dropped, so 2056 gives 128 again and an
    // untouched colour comes back exactly as it was.
    const int shift = (ClrGetBitPerChnl() == 12) ? 4 : 0;
    auto narrow = [shift](uint16_t v) { return uint32_t(v >> shift) & 255; };
    r->color =
        narrow(Colour.r) << 24 | narrow(Colour.g) << 16 | narrow(Colour.b) << 8 | narrow(Colour.a);
    SprelPending = 1;
    SprelCallControl(SprelCurrentControl, 1);
    RedrawViewer();
}

void BoolDraw() {
    SprelControlState* r = ControlOf(ItemIndex(MenuItem), SPREL_BOOL);
    if (!r) return;
    // While SprelUpdating is set only the current control's row is drawn again; the others keep
    // what they show.
    if (SprelUpdating && ItemIndex(MenuItem) != SprelCurrentControl) return;
    MenuDrawItemTitleStatus(r->title, r->flag ? 1 : 0);
}

int BoolNotify(int reason) {
    if (reason != 1) return 0;
    SprelControlState* r = ControlOf(ItemIndex(PickItem), SPREL_BOOL);
    if (r) BoolHolder = r->flag ? 1 : 0;
    return 0;
}

void BoolAction() {
    const int i = ItemIndex(PickItem);
    SprelControlState* r = ControlOf(i, SPREL_BOOL);
    if (!r) return;
    SprelCurrentControl = i;
    // The control's own flag is what gets turned over, and BoolHolder, the value the menu row
    // points to, is then set to agree with it.
    r->flag = r->flag ? 0 : 1;
    BoolHolder = r->flag;
    SprelPending = 1;
    SprelCallControl(i, 1);
    RedrawViewer();
}

void TextDraw() {
    SprelControlState* r = ControlOf(ItemIndex(MenuItem), SPREL_STRING);
    if (!r) return;
    if (SprelUpdating && ItemIndex(MenuItem) != SprelCurrentControl) return;
    char title[400];
    Title(title, r, SPREL_STRING);
    MenuDrawItemTitle(title);
}

// Receives the typed text through TextRecord. It relies on TextAction having made the picked
// control current; if that is no longer a string control, the text is dropped.
void TextEntered(const char* text) {
    SprelControlState* r = ControlOf(SprelCurrentControl, SPREL_STRING);
    if (!r) return;
    std::snprintf(r->text, SPREL_TEXT_SIZE, "%s", text); // 199 characters at most
    SprelPending = 1;
    SprelCallControl(SprelCurrentControl, 1);
    RedrawViewer();
}
TextFieldRecord TextRecord = {TextBuffer, SPREL_TEXT_SIZE, 0, TextEntered};

// Runs before the typing: it notes which control the text is for and puts the present text into
// the shared buffer, so the operator starts from it.
void TextAction() {
    const int i = ItemIndex(PickItem);
    SprelControlState* r = ControlOf(i, SPREL_STRING);
    if (!r) return;
    SprelCurrentControl = i;
    std::snprintf(TextBuffer, sizeof TextBuffer, "%s", r->text);
}

// ---- Slots
// ---------------------------------------------------------------------------------------

void SelectDraw() {
    const int slot = ItemIndex(MenuItem);
    if (slot < 0 || slot >= SPREL_SLOTS) return;
    MenuDrawItemTitle(SprelLabels[slot]);
}
void SelectPick() {
    const int slot = ItemIndex(PickItem);
    if (slot >= 0 && slot < SPREL_SLOTS) MenuPickRect();
}
void SelectAction() {
    // The slots' page shows Same and Edit as the choice offers them, before the plug-in's own
    // page has ever been entered.
    SprelPage.menusRedraw = MenuDisplay;
    SprelChooseSlot(ItemIndex(PickItem));
}

// Choice state 1 offers Same and state 2 offers Edit, on the chosen slot's row alone. The draw and
// pick functions ask the same question, so a row that is not drawn cannot be picked.
bool CurrentSlotItem(const MenuItemRecord* item, int state) {
    return ItemIndex(item) == SprelSlot && SprelChoiceState == state;
}
void SameDraw() {
    if (CurrentSlotItem(MenuItem, 1)) MenuDrawItemTitle(MenuCurrentLabel(MenuItem));
}
void SamePick() {
    if (CurrentSlotItem(PickItem, 1)) MenuPickRect();
}
void SameAction() {
    SprelReadClipList();
}
void EditDraw() {
    if (CurrentSlotItem(MenuItem, 2))
        MenuDrawItemTitleStatus(MenuCurrentLabel(MenuItem), SprelInteractive);
}
void EditPick() {
    if (CurrentSlotItem(PickItem, 2)) MenuPickRect();
}

// The name goes to SprelSlot, which LoadAction has set from the picked row before the file name is
// asked for.
void LoadedFile(const char* name) {
    SprelSetSlot(SprelSlot, name);
}
LibraryFileRecord FileRecord = {FileName,   LIBRARY_PATH_SIZE, 0,
                                LoadedFile, SprelDirectory,    SprelExtension};

// A slot is free when its path is empty. An index outside the slots is not free, which keeps the
// array access in range.
bool FreeSlot(const MenuItemRecord* item) {
    const int slot = ItemIndex(item);
    return slot >= 0 && slot < SPREL_SLOTS && !SprelPaths[slot][0];
}
void LoadDraw() {
    if (FreeSlot(MenuItem)) MenuDrawItemTitle(MenuCurrentLabel(MenuItem));
}
// A free slot can be picked directly. One that holds a plug-in needs the key with bit 4 held down,
// so it is not replaced by a stray press.
void LoadPick() {
    if (FreeSlot(PickItem) || (KeyboardCheckStatus() & 4)) MenuPickRect();
}
void LoadAction() {
    SprelSlot = ItemIndex(PickItem);
    LibraryFileInit();
}

// Writes the present result under the typed name in the plug-in directory. Without a result buffer
// nothing is written.
void PictureSaved(const char* name) {
    char path[LIBRARY_PATH_SIZE];
    LibraryMakePath(SprelDirectory, "", name, path);
    if (SprelResultBuffer) LibrarySaveProxy(path, SprelResultBuffer);
}
LibraryFileRecord PictureRecord = {PictureName,  LIBRARY_PATH_SIZE, 0,
                                   PictureSaved, SprelDirectory,    ""};
// Saving a picture needs a slot that holds a plug-in and the key with bit 1 held down.
void SavePick() {
    const int slot = ItemIndex(PickItem);
    if (slot >= 0 && slot < SPREL_SLOTS && SprelPaths[slot][0] && (KeyboardCheckStatus() & 1))
        MenuPickRect();
}
void SaveAction() {
    SprelSlot = ItemIndex(PickItem);
    LibraryFileInit();
}

// ---- Setup files -------------------------------------------------------------------------------

char SetupsDir[LIBRARY_PATH_SIZE];
char SetupExtension[SPREL_LABEL_SIZE];

void SetupLoaded(const char* name) {
    char path[LIBRARY_PATH_SIZE];
    LibraryMakePath(SetupsDir, SetupExtension, name, path);
    char text[LIBRARY_PATH_SIZE + 32];
    std::snprintf(text, sizeof text, "Sprel loading file:  %s\n", path);
    MessageDisplay(MSG_SPREL, SprelLabels[SprelSlot], text);
    SprelSetupRead(path, 1);
    // The values just read change the picture, so a new result is marked as due and made before
    // the viewer is drawn.
    SprelPending = 1;
    SprelPreview();
    RedrawViewer();
}
void SetupSaved(const char* name) {
    char path[LIBRARY_PATH_SIZE];
    LibraryMakePath(SetupsDir, SetupExtension, name, path);
    char text[LIBRARY_PATH_SIZE + 32];
    std::snprintf(text, sizeof text, "Sprel saving file:  %s\n", path);
    MessageDisplay(MSG_SPREL, SprelLabels[SprelSlot], text);
    SprelSetupWrite(path);
}
// A set-up may have its channels in a second file, the same path with ".channel" added; both are
// removed together.
void SetupRemoved(const char* name) {
    char path[LIBRARY_PATH_SIZE];
    LibraryMakePath(SetupsDir, SetupExtension, name, path);
    LibraryRemoveAll(path);
    LibraryRemoveFile((std::string(path) + ".channel").c_str());
}
// This record and the next two point at the shared SetupsDir and SetupExtension buffers and hold
// no copy of them, so filling those buffers once serves loading, saving and removing.
LibraryFileRecord LoadSetRecord = {SetupName,   LIBRARY_PATH_SIZE, 0,
                                   SetupLoaded, SetupsDir,         SetupExtension};
LibraryFileRecord SaveSetRecord = {SetupName,  LIBRARY_PATH_SIZE, 0,
                                   SetupSaved, SetupsDir,         SetupExtension};
LibraryFileRecord RemoveSetRecord = {SetupName,    LIBRARY_PATH_SIZE, 0,
                                     SetupRemoved, SetupsDir,         SetupExtension};

// The directory and extension must be filled before the file entry starts, because they depend on
// the slot: the extension is the slot's label, which gives each plug-in its own set-ups.
void SetupAction() {
    SprelSetupsDirectory(SetupsDir);
    std::snprintf(SetupExtension, sizeof SetupExtension, "%s", SprelLabels[SprelSlot]);
    LibraryFileInit();
}

// ---- Views, modes and the viewer
// -----------------------------------------------------------------

int ViewClips(const MenuItemRecord* item) {
    // The clips a view needs are its match value plus one: the front, 0, needs one clip, and the
    // matte, 2, needs three. Rows for clips the plug-in does not have are neither drawn nor
    // picked.
    return item ? item->function->matchValue + 1 : 0;
}
void ViewPick() {
    if (SprelClipCount >= ViewClips(PickItem)) MenuPickRect();
}
void ViewDraw() {
    if (SprelClipCount >= ViewClips(MenuItem))
        MenuDrawItemTitleStatus(MenuCurrentLabel(MenuItem),
                                SprelView == MenuItem->function->matchValue);
}
// A change of view ends any value edit first, so that the shared records are not written into a
// control by a later redraw.
void ViewChanged() {
    DropEditing();
    RedrawViewer();
}
void ResultView() {
    Busy(true);
    SprelPending = 1;
    SprelPreview();
    Busy(false);
    RedrawViewer();
}
void AuxDraw() {
    if (SprelAuxEnable) MenuDrawItemTitleStatus(MenuCurrentLabel(MenuItem), SprelView == 3);
}
void AuxNumberDraw() {
    char buffer[200];
    if (SprelAuxEnable)
        MenuDrawItemTitle(MenuFormatInt(buffer, MenuCurrentLabel(MenuItem), AuxRecord.value));
}
void AuxPick() {
    if (SprelAuxEnable) MenuPickRect();
}
// Another auxiliary number changes the picture only while the auxiliary view is the one shown.
void AuxChanged() {
    if (SprelView == 3) RedrawViewer();
}

// Draws the picture for the viewer, set as its display function. Views 0 to 2 show an input, 3 an
// auxiliary input and 4 the result. With nothing to show it returns and leaves the background.
void Display() {
    // The viewer has cleared its area to the menu background.
    if (SprelView == 4 && !SprelResultBuffer) return;
    void* shown = SprelResultBuffer;
    if (SprelView >= 0 && SprelView <= 2) shown = SprelBuffer(SprelView);
    // The auxiliary inputs follow the first three buffers, so number 0 is buffer 3 and number 2 is
    // buffer 5.
    if (SprelView == 3) shown = SprelBuffer(3 + AuxRecord.value);
    if (!shown) return;
    // Alpha is kept out of the writes while the picture and the plug-in's overlay are drawn. The
    // mask is GL state that later drawing would inherit, so it is restored on the normal path and
    // also when the overlay throws.
    glColorMask(1, 1, 1, 0);
    ViewingRectWriteBuffer(shown, 3);
    try {
        SprelCallOverlay(ViewingGetZoom());
    } catch (...) {
        glColorMask(1, 1, 1, 1);
        throw;
    }
    glColorMask(1, 1, 1, 1);
}

void Interact() {
    if (!Viewer) return;
    CursorChange(SprelViewerCursor);
    const int x = PointerX, y = PointerY;
    float ix = 0, iy = 0;
    ViewingWindowToImage(x, y, &ix, &iy);
    // The plug-in gets the pressure divided by 50, so a reading of 25 arrives as 0.5. Without a
    // pen reader it is 0.
    const int pressure = MenuDevice.penRead ? MenuDevice.penRead() : 0;
    void* p = SprelCallInteract(x, y, float(pressure) / 50.0f, ix, iy, ViewingGetZoom());
    // The answer has three meanings: null means nothing to do, -1 means redraw with the same
    // result, and any other pointer becomes the new result buffer. The -1 must be sorted out here,
    // or Display would take it for a picture.
    if (p && p != reinterpret_cast<void*>(-1)) SprelResultBuffer = p;
    if (p) RedrawViewer();
}

void ModeChange();

// Indexed by SprelPageMode: 0 is the set-up page, 1 the first control page, 2 the animation page
// and 3 the second control page.
const char* const ModePages[4] = {"SprelSetup", "SprelModule", "SprelAnimation", "SprelModule2"};

void ModeChange() {
    SprelMaster.pageMode = uint8_t(SprelPageMode);
    // The keys choose editor modes on the animation page alone; on the other pages the idle
    // function is taken away.
    IdleFunction = SprelPageMode == 2 ? SprelKeyboardModes : nullptr;
    if (SprelPageMode == 2) SprelCopyValues();
    const char* want = ModePages[SprelPageMode & 3];
    // The menus are changed only when the wanted page is not already the current one, so picking
    // the same mode again pushes nothing.
    if (MenuList && MenuCurrent >= 0 && MenuList[MenuCurrent].name &&
        std::strcmp(MenuList[MenuCurrent].name, want) != 0) {
        PushMenu(-1);
        PushMenuByName(want);
    }
}

void Ctrl1Draw() {
    // Up to a highest index of 34 everything fits on one control page, so that row is simply
    // called "Control" and the second row stays undrawn and cannot be picked. From 35 on both rows
    // appear under their own labels.
    MenuDrawItemTitleStatus(SprelHighest <= 34 ? "Control" : MenuCurrentLabel(MenuItem),
                            SprelPageMode == 1);
}
void Ctrl2Draw() {
    if (SprelHighest > 34) MenuDrawItemTitleStatus(MenuCurrentLabel(MenuItem), SprelPageMode == 3);
}
void Ctrl2Pick() {
    if (SprelHighest > 34) MenuPickRect();
}
void AnimDraw() {
    if (SprelChannelCount > 0)
        MenuDrawItemTitleStatus(MenuCurrentLabel(MenuItem), SprelPageMode == 2);
}
void AnimPick() {
    if (SprelChannelCount > 0) MenuPickRect();
}

void ProcessAction() {
    SprelProcessClips();
    RedrawViewer();
}
void PreviewAction() {
    Busy(true);
    SprelPending = 1;
    SprelPreview();
    Busy(false);
    RedrawViewer();
}
// Takes back what SprelShowPage and ModeChange set up: the timeline callbacks, the idle function
// and the editor's display state. The editor itself is kept, and it sets up its display anew when
// it is next drawn.
void ExitAction() {
    TimeLineClearCallback();
    CursorChange(1);
    EditorSetUp = false;
    IdleFunction = nullptr;
    SprelChoiceState = 0;
    SprelMaster.interactive = 0;
}

// ---- Animation rows
// ------------------------------------------------------------------------------

Channel* CurrentChannel() {
    // Gives null when no channel is current, the index is out of range or the control has no
    // channel, so the callers need one test.
    return SprelCurrentChannel >= 0 && SprelCurrentChannel < SPREL_MAX_CONTROLS
               ? SprelChannels[SprelCurrentChannel]
               : nullptr;
}
// Turns the position in the mode row into the editor's own mode number. They differ from the
// fourth position on: position 3 is mode 4, and position 7 is mode 6.
const int EditorModes[11] = {0, 1, 2, 4, 5, 7, 8, 6, 9, 10, 11};

void EditorAction() {
    if (SprelEditor) CeHandlePointerPress(SprelEditor);
    RedrawViewer();
}
int EditorNotify(int) {
    if (!SprelEditor || !Graphics()) return 0;
    static const int cursors[12] = {20, 18, 19, -1, -1, -1, -1, -1, -1, 14, 15, -1};
    // The cursor list goes by the editor's number, not the row's position: position 8 is editor
    // mode 9, which has cursor 14, the same one SprelKeyboardModes sets. An entry of -1 leaves the
    // cursor alone.
    const int m = CeGetEditMode(SprelEditor);
    const int c = m >= 0 && m < 12 ? cursors[m] : -1;
    if (c >= 0) CursorChange(c);
    return 0;
}
void EditorDraw() {
    if (!SprelEditor || !Graphics()) return;
    // Done at the first drawing after the page is shown and not at each redraw, so the operator's
    // framing of the curves is kept.
    if (!EditorSetUp) {
        CeInitTrackDisplay(SprelEditor, 20, MenuCurrentFontHeight > 0 ? MenuCurrentFontHeight : 15);
        CeFrameCanvas(SprelEditor, 1);
        EditorSetUp = true;
    }
    CeInitHierarchyDisplay(SprelEditor, 200, 15);
    // The row draws no title of its own: its rectangle is the editor's.
    const MenuItemRecord* item = MenuItem;
    // The viewport takes the last pixel inside the row, hence the minus one: a row at x 100 with
    // width 50 runs from 100 to 149.
    CeSetViewport(SprelEditor, item->x, item->x + item->width - 1, item->y,
                  item->y + item->height - 1);
    SprelDrawEditor();
}
// The menu has already put the chosen type into SprelDefaultInterp, to which this row points; here
// it is applied to the current channel as well, if there is one.
void InterpAction() {
    if (Channel* c = CurrentChannel()) ChSetInterpType(c, SprelDefaultInterp);
    SprelModified = 1;
}
void ExtrapAction() {
    if (Channel* c = CurrentChannel()) ChSetExtrapType(c, SprelDefaultExtrap);
    SprelModified = 1;
}
void EditModeAction() {
    if (SprelEditor) CeSetEditMode(SprelEditor, EditorModes[SprelEditMode % 11]);
}
void UndoAction() {
    SprelModified = 1;
    if (SprelEditor) CeUndoChannel(SprelEditor);
    RedrawViewer();
}
void FrameAllAction() {
    if (SprelEditor) CeFrameCanvas(SprelEditor, 0);
}
void FrameSelAction() {
    if (SprelEditor) CeFrameCanvas(SprelEditor, 1);
}
// Left empty because ResetAction does the work itself once MenuCheckConfirm gives true; it is
// there to be handed over as the callback.
void ResetConfirmed() {}
void ResetAction() {
    MessageDisplay(MSG_SPREL, SprelLabels[SprelSlot], "Sprel Confirm Reset ?");
    if (!MenuCheckConfirm(ResetConfirmed)) Error(10);
    // The channels are reset first, then the editor is pointed at them again, and last the result
    // is made from the new values.
    SprelResetChannels();
    SprelEditorAfterReset();
    SprelPending = 1;
    ResultView();
}
void ResetSelAction() {
    if (SprelEditor) CeSelectedChannelReset(SprelEditor);
}
void SetKeyAction() {
    SprelSetKey();
    RedrawViewer();
}
void RemoveKeyAction() {
    if (SprelEditor) CeSelectedChannelRemoveKey(SprelEditor);
    RedrawViewer();
}
void ToggleViewsAction() {
    if (!SprelEditor) return;
    // Whichever canvas is current, the other one takes its place: the curves give way to the
    // tracks, and anything else to the curves.
    if (CeGetCurrentCanvas(SprelEditor) == CeGetSplineCanvas(SprelEditor))
        CeSetTrackCanvas(SprelEditor);
    else
        CeSetSplineCanvas(SprelEditor);
    RedrawViewer();
}
void CopyKeyAction() {
    if (SprelEditor) CeCopyChannel(SprelEditor);
}
void PasteKeyAction() {
    if (SprelEditor && !CePasteChannel(SprelEditor) && MenuDevice.bell) MenuDevice.bell();
    RedrawViewer();
}

// ---- The timeline ------------------------------------------------------------------------------

void FrameChanged() {
    // With the result in view the frame has to be processed. With an input in view it is enough to
    // read the inputs and evaluate the channels, which spares the plug-in's work.
    if (SprelView == 4) {
        SprelPending = 1;
        SprelPreview();
    } else {
        // The timeline counts from 1 and the inputs from 0, so frame 1 reads input 0. The channels
        // are evaluated at the timeline's own number.
        SprelReadInputs(SprelFrame.value - 1);
        SprelEvaluate(float(SprelFrame.value));
    }
    if (SprelEditor) CeSetCurrentFrame(SprelEditor, float(SprelFrame.value));
    RedrawViewer();
    if (SprelPageMode == 2) SprelCopyValues();
}
void BusyUpdate() {
    Busy(true);
    FrameChanged();
    Busy(false);
}
// While the pen is down in the result view, the front input stands in for the result so the
// picture can follow the pen. View 4 is put back right after, and a call with the pen up goes to
// BusyUpdate, which makes the result.
void Scrub() {
    const int pressed = MenuDevice.penRead ? MenuDevice.penRead() : 0;
    if (pressed > 0 && SprelView == 4) {
        SprelView = 0; // the front while the pen moves: nothing is processed
        FrameChanged();
        SprelView = 4;
        return;
    }
    BusyUpdate();
}
void Play(int direction) {
    Busy(true);
    // Both ends are played. Pen pressure stops the playing after the frame in hand, so at least
    // one frame is shown if the start lies in the range.
    while (direction > 0 ? SprelFrame.value <= SprelEndFrame.value : SprelFrame.value >= 1) {
        SprelPending = 1;
        FrameChanged();
        if (MenuDevice.penRead && MenuDevice.penRead() > 0) break;
        TimeLineUpdate();
        // The step is the number of frames used, and at least 1, because a step of zero would
        // never leave the loop.
        SprelFrame.value += direction * (SprelFramesUsed > 0 ? SprelFramesUsed : 1);
    }
    // The loop runs past the range before it stops: from 1 to 10 in steps of 3 it shows 1, 4, 7
    // and 10 and leaves the frame at 13, which is brought back to 10 here.
    SprelFrame.value = direction > 0 ? SprelEndFrame.value : 1;
    TimeLineUpdate();
    Busy(false);
}
void Forward() {
    Play(1);
}
void Backward() {
    Play(-1);
}
void KeyStep(bool next) {
    Channel* c = CurrentChannel();
    float key = 0;
    const bool found = c && (next ? ChNextKey(c, float(SprelFrame.value), &key)
                                  : ChPreviousKey(c, float(SprelFrame.value), &key));
    if (found) {
        // Frames are whole numbers, so a key between two frames loses its fraction: a key at 12.7
        // goes to frame 12.
        SprelFrame.value = int(key);
        SprelModified = 1;
    } else {
        // With no channel or no further key, the step goes to the end of the range, or to frame 1
        // when stepping back.
        SprelFrame.value = next ? SprelEndFrame.value : 1;
    }
    // A key may lie outside the range in use, so the frame is held between 1 and the end frame
    // before anything is read for it.
    if (SprelFrame.value < 1) SprelFrame.value = 1;
    if (SprelFrame.value > SprelEndFrame.value) SprelFrame.value = SprelEndFrame.value;
    FrameChanged();
}
void PreviousKey() {
    KeyStep(false);
}
void NextKey() {
    KeyStep(true);
}

// The table has one type of action pointer, without arguments, while these callbacks take one or
// two integers. The inner static_cast makes the compiler check the real signature; the pointer
// must be turned back to that type before it is called.
#define PHASED(f) reinterpret_cast<void (*)()>(static_cast<void (*)(int)>(f))
#define COLOURED(f) reinterpret_cast<void (*)()>(static_cast<void (*)(int, int)>(f))

} // namespace

// ---- Shared with the engine -------------------------------------------------------------------

void SprelFormatTitle(char* out, size_t size, const SprelControlState* r, int kind) {
    // The plug-in's format is used only when it takes exactly one value of the control's type;
    // any other is not trusted with the value, and the bare value is shown.
    char buffer[200];
    std::string signature;
    // A title "Gain %d" has the signature "i", so an integer of 5 gives "Gain 5". With a plain
    // "Gain", or with "%s" on an integer, the signature does not match and the row shows just "5".
    const bool valid = ResFormatSignature(r->title, &signature);
    const char* text = r->title;
    switch (kind) {
    case SPREL_INT:
        text = MenuFormatInt(buffer, valid && signature == "i" ? r->title : "%d", r->value);
        break;
    case SPREL_FLOAT:
        text = MenuFormatDouble(buffer, valid && signature == "f" ? r->title : "%g",
                                double(r->fvalue));
        break;
    case SPREL_STRING:
        text = valid && signature == "s" ? MenuFormatText(buffer, r->title, r->text) : r->text;
        break;
    default:
        break;
    }
    // The finished text goes through "%s", so a percent sign in it is not read as a format again,
    // and it is cut to the caller's size.
    std::snprintf(out, size, "%s", text);
}

void SprelDrawEditor() {
    if (!SprelEditor || !Graphics()) return;
    CeSetCurrentFrame(SprelEditor, float(SprelFrame.value));
    ModuleUpdateChannelEditor(SprelEditor); // the effect pages' drawing, GL state kept
}

// Brings the editor back in line with freshly reset channels: frame 1, a new backup, a view of the
// whole length, and a current channel. SprelShowPage and ResetAction call it after the channels
// are in place.
void SprelEditorAfterReset() {
    if (!SprelEditor) return;
    CeSetCurrentFrame(SprelEditor, 1);
    CeBackupChannel(SprelEditor);
    const float end = float(SprelFrame.maximum > 0 ? SprelFrame.maximum : 1);
    // Leaves a margin round the curves: with 100 frames the view runs from -10 to 115 across and
    // from -15 to 115 upwards. A missing length counts as 1, since a width of zero could not be
    // shown.
    CeSetOrtho(SprelEditor, -0.1f * end, 1.15f * end, -15, 115);
    // The search begins at index 6 and stops at the first control that has a channel.
    // SprelCurrentChannel is set along with the editor's own choice, because CurrentChannel reads
    // it for the interpolation and key rows.
    for (int i = 6; i < SPREL_MAX_CONTROLS; i++)
        if (SprelChannels[i]) {
            CeSetCurrentChannel(SprelEditor, SprelChannels[i]);
            CeSelectChannel(SprelEditor, SprelChannels[i]);
            SprelCurrentChannel = i;
            break;
        }
}

void SprelKeyboardModes() {
    const int keys = KeyboardCheckStatus();
    struct Row {
        int keys, mode, cursor;
    };
    // Each row holds a key state, a position in EditorModes and a cursor, with -1 for no change of
    // cursor. Two key states lead to position 8.
    static const Row rows[] = {{8, 1, -1},     {16, 3, -1},    {64, 2, -1},
                               {1024, 0, -1},  {4096, 8, 14},  {2097152, 8, 14},
                               {8192, 10, -1}, {32768, 4, -1}, {1048576, 9, 15}};
    for (const Row& r : rows)
        if (keys == r.keys) {
            // As the idle function this runs again and again while a key is held. The mode is
            // applied just once, when it differs, while the cursor is set each time.
            if (SprelEditMode != r.mode) {
                SprelEditMode = r.mode;
                EditModeAction();
                MenuUpdate(&SprelEditMode, 1);
            }
            if (r.cursor >= 0) CursorChange(r.cursor);
            return;
        }
}

void SprelPageInit() {
    // The viewer is opened once; later calls end here. They also end here until graphics and a
    // frame size exist, so the call can be repeated when those are ready.
    if (!Graphics() || FrameWidth <= 0 || Viewer) return;
    Viewer = ViewingOpen(FrameWidth, FrameHeight, 0);
    ViewingSetDisplayFunction(Display);
    ViewingSetFrameBufferSilent(1);
    // Zooming or panning redraws the rows, so a value edit is dropped, except on the animation
    // page, where the controls are not on show.
    ViewingSetPreZoomFunction([] {
        if (SprelPageMode != 2) DropEditing();
    });
    ViewingSetPostPanFunction([] {
        if (SprelPageMode != 2) DropEditing();
    });
    ViewingSetFlag();
}

// The page's menus and viewer, when the program shows them.
void SprelShowPage() {
    SprelPageInit();
    if (!MenuList) return;
    PushMenuByName("SprelModule");
    MenuGhostFunction = [](int) {
        CursorChange(1);
        return 0;
    };
    if (Viewer) {
        // The buffer at index SprelMaxClips comes after those of the clips; SprelEnterPage makes
        // the same one the first result buffer.
        ViewingSetViewer(Viewer, SprelBuffer(SprelMaxClips), int(FrameByteSize));
        ViewingSetDisplayFunction(Display);
        ViewingSetGhostFunction([](int) { Interact(); });
    }
    // Clips from the fourth on are auxiliary, numbered from 0: with six clips the number runs from
    // 0 to 2, which Display turns into buffers 3 to 5. With exactly four the row is enabled, but 0
    // is its single value.
    AuxRecord = {0, 0, SprelClipCount > 4 ? SprelClipCount - 4 : 0, 1.0f};
    SprelAuxEnable = SprelClipCount >= 4;
    TimeLineSetCallback(BusyUpdate, PreviousKey, BusyUpdate, Backward, Forward, BusyUpdate, NextKey,
                        BusyUpdate, &SprelFrame, &SprelEndFrame, Scrub);
    // The editor must exist before SprelEditorAfterReset can frame it and choose a channel.
    // EditorSetUp is cleared so that the next drawing of the row fits the display to this page.
    SprelBuildEditor();
    EditorSetUp = false;
    SprelEditorAfterReset();
    // The engine reaches the page through these pointers, so it can ask for a redraw without
    // knowing the viewer or the menus.
    SprelPage.viewerDraw = RedrawViewer;
    SprelPage.menusRedraw = MenuDisplay;
    SprelPage.controlRedraw = [](int) { MenuDisplay(); };
    SprelPage.frameDisplay = [] { TimeLineUpdate(); };
    MenuDisplay();
}

void SprelBuildEditor() {
    // An editor that already exists is kept, and without channels or their tree none is made, so
    // this can be called each time the page is shown.
    if (SprelEditor || SprelChannelCount == 0 || !SprelChannelTree) return;
    SprelEditor = CeAllocate();
    if (!SprelEditor) return;
    CeSetPrefFlag(SprelEditor, CE_PREF_PAN_ON_MISS, 1);
    CeShowChannel(SprelEditor, SprelChannelTree);
    CeSetTopLevelChannel(SprelEditor, SprelChannelTree); // its rows: the plug-in, its channels
    CeSetEditMode(SprelEditor, EditorModes[SprelEditMode % 11]);
}

void SprelDisposeEditor() {
    CeDispose(&SprelEditor); // gives the channels' tree back to the host
}

// Ties the names used in the menus to values and functions; the row with the empty name ends it.
// Rows that share a value are told apart by the match value: the five view rows hold 0 to 4 for
// SprelView, and the page rows 0, 1, 3 and 2 for SprelPageMode, in step with ModePages. A changed
// match value must therefore also be changed where those numbers are tested.
MenuFunctionRecord SprelMenuFunctions[] = {
    {"SprelEnable", MENU_TYPE_BOOLEAN, 0x0, &SprelEnable, nullptr, nullptr, 1, nullptr,
     MenuPickRect, nullptr},
    {"SprelSelect", MENU_TYPE_BUTTON, 0x298 & ~MENU_FN_TITLE, nullptr, SelectAction, nullptr, 0,
     SelectDraw, SelectPick, nullptr},
    {"SprelSame", MENU_TYPE_BUTTON, 0x218, nullptr, SameAction, nullptr, 0, SameDraw, SamePick,
     nullptr},
    {"SprelEdit", MENU_TYPE_INT, 0x211, &SprelInteractive, nullptr, nullptr, 0, EditDraw, EditPick,
     nullptr},
    {"SprelFront", MENU_TYPE_INT, 0x211, &SprelView, ViewChanged, nullptr, 0, ViewDraw, ViewPick,
     nullptr},
    {"SprelBack", MENU_TYPE_INT, 0x211, &SprelView, ViewChanged, nullptr, 1, ViewDraw, ViewPick,
     nullptr},
    {"SprelMatte", MENU_TYPE_INT, 0x211, &SprelView, ViewChanged, nullptr, 2, ViewDraw, ViewPick,
     nullptr},
    {"SprelAux", MENU_TYPE_INT, 0x211, &SprelView, ViewChanged, nullptr, 3, AuxDraw, AuxPick,
     nullptr},
    {"SprelResult", MENU_TYPE_INT, 0x213, &SprelView, ResultView, nullptr, 4, nullptr, MenuPickRect,
     nullptr},
    {"SprelCanvas", MENU_TYPE_BUTTON, 0x0, nullptr, Interact, nullptr, 0, ViewingDisplay,
     ViewingMenuPickBuffer, ViewingGhost},
    {"SprelAuxEnable", MENU_TYPE_BOOLEAN, 0x0, &SprelAuxEnable, nullptr, nullptr, 1, nullptr,
     MenuPickRect, nullptr},
    {"SprelAuxNumber", MENU_TYPE_INT, 0x224, &AuxRecord, AuxChanged, nullptr, 0, AuxNumberDraw,
     AuxPick, nullptr},
    {"SprelPup", MENU_TYPE_INT, 0x211, &PupValue, PupAction, nullptr, 0, PupDraw, PickIf<SPREL_PUP>,
     PupNotify},
    {"SprelInt", MENU_TYPE_INT, 0x224, &IntEdit, PHASED(IntPhase), nullptr, 0, IntDraw,
     PickIf<SPREL_INT>, IntNotify},
    {"SprelFloat", MENU_TYPE_FLOAT, 0x224, &FloatEdit, PHASED(FloatPhase), nullptr, 0, FloatDraw,
     PickIf<SPREL_FLOAT>, FloatNotify},
    {"SprelColor", MENU_TYPE_COLOR, 0x204, &Colour, COLOURED(ColourPhase), nullptr, 0, ColourDraw,
     PickIf<SPREL_COLOR>, ColourNotify},
    {"SprelBoolean", MENU_TYPE_BOOLEAN, 0x210, &BoolHolder, BoolAction, nullptr, 1, BoolDraw,
     PickIf<SPREL_BOOL>, BoolNotify},
    {"SprelString", MENU_TYPE_TEXT, 0x294, &TextRecord, TextAction, nullptr, 0, TextDraw,
     PickIf<SPREL_STRING>, nullptr},
    {"SprelLoad", MENU_TYPE_TEXT, 0x28c, &FileRecord, LoadAction, nullptr, 0, LoadDraw, LoadPick,
     nullptr},
    {"SprelSave", MENU_TYPE_TEXT, 0x28c, &PictureRecord, SaveAction, nullptr, 0, nullptr, SavePick,
     nullptr},
    {"SprelLoadSet", MENU_TYPE_TEXT, 0x28e, &LoadSetRecord, SetupAction, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"SprelSaveSet", MENU_TYPE_TEXT, 0x28e, &SaveSetRecord, SetupAction, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"SprelRemoveSet", MENU_TYPE_TEXT, 0x28e, &RemoveSetRecord, SetupAction, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"SprelAutoUpdate", MENU_TYPE_BOOLEAN, 0x213, &SprelAutoUpdate, nullptr, nullptr, 1, nullptr,
     MenuPickRect, nullptr},
    {"SprelAutoKey", MENU_TYPE_BOOLEAN, 0x213, &SprelAutoKey, nullptr, nullptr, 1, nullptr,
     MenuPickRect, nullptr},
    {"SprelChannelEdit", MENU_TYPE_BUTTON, 0x29a & ~MENU_FN_TITLE, &SprelFrame, EditorAction,
     nullptr, 0, EditorDraw, MenuPickRect, EditorNotify},
    {"SprelChannelInterp", MENU_TYPE_INT, 0x213, &SprelDefaultInterp, InterpAction, nullptr, 0,
     nullptr, MenuPickRect, nullptr},
    {"SprelChannelExtrap", MENU_TYPE_INT, 0x213, &SprelDefaultExtrap, ExtrapAction, nullptr, 0,
     nullptr, MenuPickRect, nullptr},
    {"SprelChannelMode", MENU_TYPE_INT, 0x213, &SprelEditMode, EditModeAction, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"SprelChannelUndo", MENU_TYPE_BUTTON, 0x21a, nullptr, UndoAction, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"SprelChannelFrameAll", MENU_TYPE_BUTTON, 0x21a, nullptr, FrameAllAction, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"SprelChannelFrameSel", MENU_TYPE_BUTTON, 0x21a, nullptr, FrameSelAction, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"SprelChannelReset", MENU_TYPE_BUTTON, 0x21a, nullptr, ResetAction, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"SprelChannelResetSel", MENU_TYPE_BUTTON, 0x21a, nullptr, ResetSelAction, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"SprelSetKey", MENU_TYPE_BUTTON, 0x21a, nullptr, SetKeyAction, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"SprelRemoveKey", MENU_TYPE_BUTTON, 0x21a, nullptr, RemoveKeyAction, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"SprelToggleViews", MENU_TYPE_BUTTON, 0x21a, nullptr, ToggleViewsAction, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"SprelCopyKey", MENU_TYPE_BUTTON, 0x21a, nullptr, CopyKeyAction, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"SprelPasteKey", MENU_TYPE_BUTTON, 0x21a, nullptr, PasteKeyAction, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"SprelExit", MENU_TYPE_BUTTON, 0x1a, nullptr, ExitAction, nullptr, 0, nullptr, MenuPickRect,
     nullptr},
    {"SprelSetup", MENU_TYPE_INT, 0x213, &SprelPageMode, ModeChange, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"SprelCtrl1", MENU_TYPE_INT, 0x211, &SprelPageMode, ModeChange, nullptr, 1, Ctrl1Draw,
     MenuPickRect, nullptr},
    {"SprelCtrl2", MENU_TYPE_INT, 0x211, &SprelPageMode, ModeChange, nullptr, 3, Ctrl2Draw,
     Ctrl2Pick, nullptr},
    {"SprelAnim", MENU_TYPE_INT, 0x211, &SprelPageMode, ModeChange, nullptr, 2, AnimDraw, AnimPick,
     nullptr},
    {"SprelProcess", MENU_TYPE_BUTTON, 0x21a, nullptr, ProcessAction, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"SprelPreview", MENU_TYPE_BUTTON, 0x21a, nullptr, PreviewAction, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"", MENU_TYPE_END, 0, nullptr, nullptr, nullptr, 0, nullptr, nullptr, nullptr},
};

void SprelEnterPage() {
    SprelPageMode = 1;
    SprelMaster.pageMode = 1;
    SprelFrame.maximum = SprelLongest;
    SprelEndFrame.value = SprelLongest;
    SprelMaster.frames = SprelLongest;
    // The lower limit is applied last, so with no clips and a length of 0 the frame still ends up
    // at 1.
    if (SprelFrame.value > SprelLongest) SprelFrame.value = SprelLongest;
    if (SprelFrame.value < 1) SprelFrame.value = 1;
    SprelAuxNumber = 0;
    SprelResultBuffer = SprelBuffer(SprelMaxClips);
    SprelPending = 1;
    // Noted before SprelBuildChannels changes the count. The channels are reset only when there
    // were none before, so animation made earlier survives entering the page again.
    const bool built = SprelChannelCount == 0;
    SprelBuildChannels();
    if (built) SprelResetChannels();
    // The page is shown before the first preview, so the viewer, the editor and the redraw hooks
    // are in place when the plug-in runs.
    SprelShowPage();
    Busy(true);
    SprelPreview();
    Busy(false);
    RedrawViewer();
}

#undef PHASED
#undef COLOURED
