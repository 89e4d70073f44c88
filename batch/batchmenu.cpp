// The batch page's rows: entry with the destination pick and the page buffers, exit, the viewer
// and its modes, adding a node of the chosen kind, copying and deleting the current node's branch
// (a deletion after a confirmation), library clips picked for the current node's inputs, the
// frame rows, preview and the processing run.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "base/error.h"
#include "base/library.h"
#include "base/log.h"
#include "base/message.h"
#include "batch/batchbridges.h"
#include "batch/batcheval.h"
#include "batch/batchframes.h"
#include "batch/batchnode.h"
#include "batch/batchpage.h"
#include "batch/batchpagemenu.h"
#include "batch/batchparams.h"
#include "batch/batchschematic.h"
#include "batch/batchsetups.h"
#include "clip/softclip.h"
#include "clip/timecode.h"
#include "edit/keypad.h"
#include "frames/memory.h"
#include "menu/menu.h"
#include "menu/viewing.h"
#include "reels/clipnames.h"
#include "reels/clipselect.h"
#include "reels/reels.h"
#include "reels/roles.h"
#include "scene/coEditor.h"
#include "scene/coEditorPen.h"
#include "scene/coNode.h"
#include "scene/coSchematic.h"

// Connects the batch page's menu rows to the node graph: the table at the end gives each row its
// name, value and action, and the actions above it work on globals shared with the other batch
// modules, chiefly BatchCurrentNode, BatchFrame and BatchFrames. A typical action changes the
// graph or a setting, calls BatchShowNode to bring the rows into line with the current node, and
// then redraws with MenuDisplay or asks for a redraw through MenuReDraw. BatchEnterPage comes
// first, since it picks the destination, binds the frame buffers and allocates the work frame;
// BatchEndPage leaves the page again. Clip picks go through LoadClipInto, which fills the input's
// record and marks its consumers.
int32_t BatchNodeType = BATCH_OUTPUT, BatchSelected = 0;
char BatchCurNodeText[64] = "";

namespace {

// This field has no callback and its row lacks MENU_FN_EDIT, so it shows text without taking any.
// The name field below is the editable one and hands its entry to BatchRenameNode.
TextFieldRecord batchCurNodeField = {BatchCurNodeText, sizeof BatchCurNodeText, 0, nullptr};
TextFieldRecord batchNodeNameField = {BatchNodeNameText, sizeof BatchNodeNameText, 0,
                                      BatchRenameNode};

// What a press did, on the message line (and again at the next idle step, and once in the log),
// not only in the log.
void Say(const std::string& text) {
    ClipProcessSay(0, text.c_str());
}

// The node the operator works on: its owner when an input is current.
CoNode* BatchPageOwner() {
    // Null covers both no current node and a current node for which BatchOwner finds no owner, so
    // callers need one test. The record is fetched because BatchOwner fills both, but it is not
    // used here.
    CoNode* owner = nullptr;
    BNode* record = nullptr;
    if (!BatchCurrentNode || !BatchOwner(BatchCurrentNode, &owner, &record)) return nullptr;
    return owner;
}

} // namespace

void BatchEnterPage() {
    // The page is up (its reels drawn) while the destination is picked; a cancelled pick leaves
    // it again.
    RolesClear();
    ClipClearSelectedFrames();
    PushMenuByName("Batch");
    MenuDisplay();
    // A cancel returns before the destination variables and the buffer binding are touched, so
    // they keep their earlier values; the roles and the selected frames have been cleared by then.
    // The pop undoes the push above and has to stay paired with it.
    if (!ClipSelect(ROLE_DESTINATION, CLIP_SELECT_CLEAR)) {
        MenuPopUp();
        return;
    }
    BatchDestReel = DestinationReel;
    BatchDestPosition = DestinationClip;
    // Output in A, the viewers' picture in B, the work buffers W1 to W15 in C to Q.
    void* const work[16] = {nullptr, FrameC, FrameD, FrameE, FrameF, FrameG, FrameH, FrameI,
                            FrameJ,  FrameK, FrameL, FrameM, FrameN, FrameO, FrameP, FrameQ};
    // The table is indexed by work buffer number, which is why slot 0 is null: work[1] is FrameC
    // and work[15] is FrameQ. FrameC is tested on behalf of the whole set, and when it is null no
    // table is passed at all.
    BatchBindBuffers(FrameA, FrameC ? work : nullptr);
    // Pictures left in A and B by earlier use would otherwise show until something new is drawn.
    // Either buffer may be null and is then passed over.
    for (void* b : {FrameA, FrameB})
        if (b) std::memset(b, 0, FrameBufferSize);
    BatchSetView();
    BatchMakeDirectory();
    CoSchematicSetArrowsDown(0);
    BatchAllocWorkFrame();
    // The rows are filled from the current node before the page is drawn, so the first full
    // drawing already shows its values.
    BatchShowNode();
    MenuDisplay();
    // Reels are numbered from 1 on the screen.
    Say("BATCH : page entered, destination reel " + std::to_string(BatchDestReel + 1));
}

void BatchEndPage() {
    // Asks for the reels to be redrawn, as BatchProcessRow does after a run.
    ReelReDraw = 1;
    BatchLeave();
}

void BatchAddNodeRow() {
    // A new node goes to the first place clear of the others, its inputs with it.
    CoNode* node = BatchAddNode(BatchNodeType, -240, 200);
    if (!node) return;
    // The position given to BatchAddNode is a starting point; the node is moved and its hidden
    // inputs applied before it is selected, so that BatchShowNode below works on its final form.
    BatchPlaceClear(node);
    BatchApplyHiddenRows(node);
    BatchSelectNode(node, 0);
    // With auto-select on, an added node switches the select and move types to 2 and 1, exactly as
    // a copied one does in BatchCopyNodeRow. AutoSelectRow puts them to 1 and 0 when the switch
    // goes off.
    if (BatchAutoSelect) {
        BatchSelectType = 2;
        BatchMoveType = 1;
    }
    BatchShowNode();
    MenuDisplay();
    Say(std::string("BATCH : node ") + node->name + " added");
}

void BatchDelNodeRow() {
    // The owner is just a guard here: without one there is no question and no deletion. The count
    // in the message and the deletion itself both concern the selection, which can hold more than
    // the current node.
    if (!BatchPageOwner()) return;
    const int count = BatchSelectedCount();
    MessageDisplay(663, count);
    // A refusal returns with the graph and the selection untouched.
    if (!MenuCheckConfirm(nullptr)) return;
    BatchDeleteSelected();
    BatchShowNode();
    MenuDisplay();
}

namespace {

// Indexed by a record's kind minus BATCH_FRONT_CLIP, so the order here must match the numbering of
// the clip kinds, which must be consecutive. A kind of BATCH_FRONT_CLIP + 1, for example, picks in
// ROLE_BACK.
const int kInputRoles[4] = {ROLE_FRONT, ROLE_BACK, ROLE_MATTE, ROLE_EFFECT};

// Returns the pointer the reels currently hold for a role, so it is read after ClipSelect has
// succeeded. Any role without a case of its own yields the effect clip; a further role therefore
// needs a case as well as a place in kInputRoles.
ClipRecord* RoleClip(int role) {
    switch (role) {
    case ROLE_FRONT:
        return FrontClipPtr;
    case ROLE_BACK:
        return BackClipPtr;
    case ROLE_MATTE:
        return MatteClipPtr;
    default:
        return EffectClipPtr;
    }
}

// A clip input without a node under it takes the clip picked on the reels in its role; false
// when the pick is cancelled or gives no clip of the library.
bool LoadClipInto(CoNode* input) {
    BNode* b = BatchRecord(input);
    // The clip-kind test has to come before the table lookup below, as another kind would index
    // outside kInputRoles. An input with a child is fed by that node and takes no clip.
    if (!b || !BatchIsClipInput(input) || CoNodeGetNumChildren(input) > 0) return false;
    const int role = kInputRoles[b->kind - BATCH_FRONT_CLIP];
    // RoleClip is evaluated only after a completed pick, so a cancel cannot take over a clip left
    // in that role from before.
    ClipRecord* clip = ClipSelect(role, CLIP_SELECT_KEEP) ? RoleClip(role) : nullptr;
    int32_t id[3] = {};
    // The last test before the record is written: every false return, here or above, leaves the
    // node with the clip it had.
    if (!clip || !clip->SoftClip || !SoftClipGetID(clip->SoftClip, id)) return false;
    // The node keeps the clip's three-number ID and a copy of its name, not the ClipRecord
    // pointer, so it does not depend on that record staying where it is.
    std::memcpy(b->u.clip.clipId, id, sizeof id);
    std::snprintf(b->u.clip.clipName, sizeof b->u.clip.clipName, "%s", clip->name);
    // An offset set for the previous clip must not shift the new one.
    b->clipOffset = 0;
    b->clipLoaded = 1;
    // The input and the nodes that use it are marked once the new ID is in place, so that results
    // made from the former clip are not taken as current. The refresh after that reads the
    // finished record.
    b->state = BATCH_STALE;
    b->iconStale = 1;
    BatchMarkConsumers(input);
    BatchRefreshClipFrames(input, BatchFrame, 1); // its picture on the schematic
    Log("BATCH : clip %s loaded\n", b->u.clip.clipName);
    return true;
}

// The kind is a template argument because a button's action takes no parameters; each row gets its
// own instance.
template <int KIND>
void LoadClipRow() {
    CoNode* owner = BatchPageOwner();
    CoNode* input = nullptr;
    BNode* b = nullptr;
    // The result is ignored on purpose of the flow: a missing input, a cancelled pick and a loaded
    // clip all end in the same refresh below.
    if (owner && BatchFindInput(owner, KIND, &input, &b)) LoadClipInto(input);
    BatchShowNode();
    MenuDisplay();
}

// Every input of the current node that no node feeds, each in its role, until a pick is
// cancelled.
void LoadClipAllRow() {
    CoNode* owner = BatchPageOwner();
    // A null owner ends the loop before the child count is asked for.
    for (int i = 0; owner && i < CoNodeGetNumChildren(owner); i++) {
        CoNode* c = CoNodeGetChild(owner, i);
        // The order of the tests matters: inputs fed by a node fail the second one and are skipped
        // without ending the series, while LoadClipInto is reached only for free inputs. With
        // inputs fed, free, free, the first pick is for the second input. A pick that gives no
        // library clip also returns false and stops the series, just as a cancel does.
        if (BatchIsClipInput(c) && CoNodeGetNumChildren(c) == 0 && !LoadClipInto(c)) break;
    }
    BatchShowNode();
    MenuDisplay();
}

} // namespace

// LoadClipRow sits in the unnamed namespace, so this wrapper makes the front pick callable from
// other modules; the BatchLoadClip1 row uses it too.
void BatchLoadClipRow() {
    LoadClipRow<BATCH_FRONT_CLIP>();
}

// Decides what opening a node's clip pick means: a free clip input gets one pick, a processing
// node with clips still to load gets a pick for each free input, and anything else rings the bell.
void BatchOpenClipSelect(CoNode* node) {
    if (BatchIsClipInput(node) && CoNodeGetNumChildren(node) == 0) {
        // Drawn before the pick, because LoadClipInto does not return until ClipSelect has its
        // answer, and drawn again afterwards with the result.
        MenuDisplay();
        LoadClipInto(node);
        BatchShowNode();
        MenuDisplay();
        return;
    }
    BatchShowNode();
    if (BatchIsProcessing(node) && BatchClipsToLoad) {
        MenuDisplay();
        // LoadClipAllRow works on the owner of the current node and not on the node passed in, so
        // the caller must have made that node current first.
        LoadClipAllRow();
        return;
    }
    BatchBell();
}

// A copy of the branch from the highest selected node above the current one (the whole graph
// when the climb reaches the root), a little aside from the original.
void BatchCopyNodeRow() {
    if (!BatchCurrentNode) return;
    CoNode* root = CoDatabaseGetRoot(BatchDatabase());
    CoNode* from = BatchCurrentNode;
    // Follows the first parent alone and stops below the root or below the first parent that is
    // not selected. With A over B over C, C current and B and C selected, the copy starts at B. A
    // current node that is not itself selected is copied from where it stands, without a climb.
    while (CoNodeGetNumParents(from) > 0 && (from->flags & CO_SELECTED)) {
        CoNode* up = CoNodeGetParent(from, 0);
        if (up == root || !(up->flags & CO_SELECTED)) break;
        from = up;
    }
    CoNode* copy = CoNodeCopyBranch(from, 0, 0);
    if (!copy) return;
    // Cleared on both sides of the shift, so that it starts with no node marked as visited and
    // leaves no marks behind for a later walk over the graph.
    CoNodeUnFlagAll(BatchDatabase(), CO_VISITED);
    coEditorShiftSchematic(copy, 60, -60, 1, 0);
    CoNodeUnFlagAll(BatchDatabase(), CO_VISITED);
    BatchSelectNode(copy, 2);
    if (BatchAutoSelect) {
        BatchSelectType = 2;
        BatchMoveType = 1;
    }
    BatchShowNode();
    Log("BATCH : node %s copied as %s\n", CoNodeGetName(from), CoNodeGetName(copy));
    MenuDisplay();
}

void BatchPreviewRow() {
    BatchPreview();
    Log("BATCH : %s previewed at frame %d\n", CoNodeGetName(BatchCurrentNode), int(BatchFrame));
    MenuDisplay();
}

void BatchProcessRow() {
    // Pressed while an input's pick (or the page's destination) waits on the reels: the graph's
    // clips are not all given yet.
    constexpr int kErrorPickWaiting = 480;
    if (ClipSelectWaiting()) Error(kErrorPickWaiting, "BATCH");
    // The press on Process is not the press that stops the run.
    if (MenuDevice.waitOff) MenuDevice.waitOff();
    BatchProcess();
    // The run may have put new clips on the reels, so they are redrawn along with the menu.
    ReelReDraw = 1;
    MenuDisplay();
    // Which clips the run made, by the names the reels show them under.
    const int made = BatchMadeClipCount();
    // Two clips named A and B give "BATCH : 2 clips made: A, B", one gives "BATCH : 1 clip made:
    // A", and a run without clips ends after "0 clips made".
    std::string said =
        "BATCH : " + std::to_string(made) + (made == 1 ? " clip made" : " clips made");
    for (int i = 0; i < made; ++i)
        if (const ClipRecord* clip = BatchMadeClip(i))
            said += (i == 0 ? ": " : ", ") + std::string(clip->name);
    Say(said);
}

// These are the keypad's own copies. An entry reaches BatchFrame or BatchFrames through FrameRow,
// where it is brought into range, and BatchFrameEntriesShow copies the page's values back.
NumericRecord BatchFrameEntry = {1, 1, 100, 1}, BatchFramesEntry = {100, 1, 1000000, 1};

void BatchFrameEntriesShow() {
    BatchFrameEntry.value = BatchFrame;
    // The highest frame that can be entered follows the frame count, but stays at 1 for a count of
    // 0 so that it never falls below the first frame.
    BatchFrameEntry.maximum = std::max(int(BatchFrames), 1);
    BatchFramesEntry.value = BatchFrames;
}

namespace {

constexpr uint32_t kBatchButton = MENU_FN_REDRAW_ITEM | MENU_FN_REDRAW_PAGE | MENU_FN_TITLE;
constexpr uint32_t kBatchChoice =
    MENU_FN_WAIT_RELEASE | MENU_FN_REDRAW_PAGE | MENU_FN_TITLE | MENU_FN_SET;
// The inner cast makes the compiler check that f really takes one int, and also picks the right
// template instance; the outer one fits it into the table's plain action type. A function must be
// called through its true type, so this is only for rows whose menu type passes the phase.
#define PHASED(f) reinterpret_cast<void (*)()>(static_cast<void (*)(int)>(f))
constexpr uint32_t kBatchNumber =
    MENU_FN_WAIT_RELEASE | MENU_FN_FORMAT | MENU_FN_EDIT | MENU_FN_TITLE | MENU_FN_REDRAW_PAGE;

// Batch files in the library of the configuration's "Batch" line.
char batchFileName[LIBRARY_PATH_SIZE] = "";

void BatchFileLoad(const char* name) {
    std::string why;
    // When reading fails, the reason goes into the message and the refresh below is skipped.
    if (!BatchLoadFile(name, &why)) {
        MessageDisplay(660, ("Cannot read " + why).c_str());
        return;
    }
    // The loaded graph may have a different current node or none, so the rows and the viewer are
    // brought up to date before the menu is redrawn.
    BatchShowNode();
    BatchViewerRedraw();
    MessageDisplay(660, (std::string("Batch file ") + name + " loaded").c_str());
    Log("BATCH : batch file %s loaded\n", name);
    MenuReDraw = 1;
}

void BatchFileSave(const char* name) {
    // The overwrite question is handed over as a callback, so it must be set before BatchSaveFile
    // is called. It returns the operator's answer and stays installed after the save.
    BatchConfirmOverwrite = [](const char* existing) {
        MessageDisplay(621, existing);
        return MenuCheckConfirm(nullptr);
    };
    if (BatchSaveFile(name))
        Log("BATCH : batch file %s saved\n", name);
    else
        Log("BATCH : batch file %s not saved\n", name);
    MenuReDraw = 1;
}

// The load, save and remove records share one name buffer, so a name left by one of them is also
// what the others start from. They differ only in the function called with the name.
LibraryFileRecord batchLoadRecord = {batchFileName, LIBRARY_PATH_SIZE, 0,
                                     BatchFileLoad, BatchDirectory,    BatchExtension};
LibraryFileRecord batchSaveRecord = {batchFileName, LIBRARY_PATH_SIZE, 0,
                                     BatchFileSave, BatchDirectory,    BatchExtension};
LibraryFileRecord batchRemoveRecord = {batchFileName,    LIBRARY_PATH_SIZE, 0,
                                       LibraryRemoveAll, BatchDirectory,    BatchExtension};
constexpr uint32_t kBatchFile =
    MENU_FN_WAIT_RELEASE | MENU_FN_CLEAR | MENU_FN_EDIT | MENU_FN_REDRAW_ITEM | MENU_FN_TITLE;

// The page's own viewer, also when another page's was current before; the frame rows follow
// the page's frame (a run moves it).
void DisplayDraw() {
    BatchFrameEntriesShow();
    BatchSetView();
    ViewingDisplay();
}

// Three rows, BatchSchematic, BatchResult and BatchViewingType, write the same BatchViewType and
// share this action, which applies the value and redraws.
void ViewRow() {
    BatchSetView();
    BatchViewerRedraw();
}

void GridRow() {
    // Without an editor the switch still keeps its new value; just the call is left out.
    if (CoEditor* e = BatchPageEditor()) CoEditorSetGrid(e, BatchGridOn ? 1 : 0, 2000, 50);
    MenuReDraw = 1;
}

// Type 1 links nodes; any other value falls back to selecting and moving them.
void EditTypeRow() {
    if (CoEditor* e = BatchPageEditor())
        CoEditorSetEditMode(e, BatchEditType == 1 ? CO_EDIT_CHILD : CO_EDIT_MOVE);
    Log("BATCH : pen mode %s\n", BatchEditType == 1 ? "link" : "select");
}

// A kind chosen for Add: the selection and the current node go, so that the rows show that
// kind's values and no node's.
void NodeTypeRow() {
    // Choosing the kind already shown must not throw away the selection, so it does nothing.
    if (BatchNodeType == BatchNodeTypeShown) return;
    BatchNodeTypeShown = BatchNodeType;
    CoSelectionDeselectAll(BatchDatabase());
    // This has to be null before BatchShowNode runs, or the rows would go on showing the old node.
    BatchCurrentNode = nullptr;
    BatchViewerRedraw();
    BatchShowNode();
    Log("BATCH : kind %s chosen, nothing selected\n", BatchKindDisplayName(BatchNodeType));
    MenuReDraw = 1;
}

// The Coloured Frame's colour: the current node takes it when the pick ends.
void ColourRow(int phase, int) {
    // The other phases are passed over, so a colour still being tried out does not reach the node.
    if (phase != 1) return;
    BatchParamsChanged();
    Log("BATCH : colour %d %d %d\n", BatchColour[0], BatchColour[1], BatchColour[2]);
    MenuReDraw = 1;
}

void SelectTypeRow() {
    // Each change of select type starts from an empty selection, and type 3 then selects
    // everything. The current node is left as it is.
    CoSelectionDeselectAll(BatchDatabase());
    if (BatchSelectType == 3) CoSelectionSelectAll(BatchDatabase());
    BatchViewerRedraw();
}

// A parameter row changed (a choice, or a number entered or dragged on the keypad).
void ParamsChoiceRow() {
    BatchParamsChanged();
    MenuReDraw = 1;
}
void ParamsEnteredRow(int phase) {
    // Opening the keypad changes no value and is skipped. Drag steps do pass, unlike in FrameRow
    // and ClipOffsetRow, so a node's parameter follows the pen while it is dragged.
    if (phase != NUMERIC_OPENED) BatchParamsChanged();
}

void AutoSelectRow() {
    // Turning the switch on changes nothing by itself; it takes effect at the next added or copied
    // node.
    if (BatchAutoSelect) return;
    BatchSelectType = 1;
    BatchMoveType = 0;
}

// The frame stays within 1 and the frame count; the clip inputs' frames follow it.
template <bool COUNT>
void FrameRow(int phase) {
    // Neither opening the keypad nor a drag step moves the page's frame; the clip inputs are
    // refreshed once, when the value is settled.
    if (phase == NUMERIC_OPENED || phase == NUMERIC_DRAG_STEP) {
        BatchFrameEntriesShow();
        return;
    }
    // COUNT tells the two rows apart. The count is kept at 1 or more because std::clamp below
    // needs an upper bound no lower than its lower one.
    if (COUNT)
        BatchFrames = std::max(BatchFramesEntry.value, 1);
    else
        BatchFrame = BatchFrameEntry.value;
    // Shortening the range can pull the frame back: at frame 80 of 100, entering a count of 50
    // leaves frame 50 of 50. The entries are shown again afterwards so that they hold the clamped
    // values.
    BatchFrame = std::clamp(int(BatchFrame), 1, int(BatchFrames));
    BatchFrameEntriesShow();
    BatchFrameChanged();
    Log("BATCH : frame %d of %d\n", int(BatchFrame), int(BatchFrames));
    BatchViewerRedraw();
}

// The frame rows' steps: to the first frame, one back, one on, to the last, each within the
// page's range; the key rows (the page has no keys) keep the frame. Each refreshes the inputs'
// frames at the frame reached.
enum FrameStep { TO_FIRST, STEP_BACK, STAY, STEP_ON, TO_LAST };
// The step is a template argument, so each button's action needs no parameters.
template <FrameStep STEP>
void FrameStepRow() {
    int frame = BatchFrame;
    switch (STEP) {
    case TO_FIRST:
        frame = 1;
        break;
    case STEP_BACK:
        frame--;
        break;
    case STAY:
        break;
    case STEP_ON:
        frame++;
        break;
    case TO_LAST:
        frame = BatchFrames;
        break;
    }
    // The steps above may overshoot, and this line brings them back: stepping back from frame 1
    // gives 0 and becomes 1, stepping on from 100 of 100 gives 101 and becomes 100. The inner
    // maximum keeps the bounds in order for a count of 0.
    BatchFrame = std::clamp(frame, 1, std::max(int(BatchFrames), 1));
    BatchFrameEntriesShow();
    BatchFrameChanged();
    Log("BATCH : frame %d of %d\n", int(BatchFrame), int(BatchFrames));
    BatchViewerRedraw();
}

// The selected nodes back to their defaults, after a confirmation.
void ResetNodeRow() {
    // The current node is merely the condition for asking; the reset applies to the selection.
    if (!BatchCurrentNode) return;
    MessageDisplay(660, "Reset the selected nodes? Confirm");
    if (!MenuCheckConfirm(nullptr)) return;
    BatchResetSelected();
}

template <int ROLE>
void ClipResetRow() {
    BatchClipReset(ROLE);
}

// ROLE counts from 1, like the row names, while the value arrays count from 0: the
// BatchClip3Offset row edits BatchClipOffset[2] and reports role 3.
template <int ROLE>
void ClipOffsetRow(int phase) {
    // The offset is passed on once, when it is settled, and not at each drag step.
    if (phase == NUMERIC_OPENED || phase == NUMERIC_DRAG_STEP) return;
    BatchClipOffsetChanged(ROLE);
    MenuReDraw = 1;
}

// These have no callback, and their rows lack MENU_FN_EDIT, so clip names are shown here but not
// typed.
TextFieldRecord clipNameField[4] = {{BatchClipName[0], BATCH_ROW_TEXT_SIZE, 0, nullptr},
                                    {BatchClipName[1], BATCH_ROW_TEXT_SIZE, 0, nullptr},
                                    {BatchClipName[2], BATCH_ROW_TEXT_SIZE, 0, nullptr},
                                    {BatchClipName[3], BATCH_ROW_TEXT_SIZE, 0, nullptr}};

// Fills in what ordinary rows have in common, notably picking by rectangle and no drawing
// function. Rows that draw or pick in their own way, such as BatchDisplay, BatchColour and
// BatchTimeLine, are written out in full instead.
MenuFunctionRecord BatchRow(const char* name, uint32_t type, uint32_t flags, void* value,
                            void (*action)()) {
    // A switch is lit while it is on.
    const int32_t match = type == MENU_TYPE_BOOLEAN ? 1 : 0;
    return MenuFunctionRecord{name,    type,  flags,   value,        action,
                              nullptr, match, nullptr, MenuPickRect, nullptr};
}

} // namespace

// The row with the empty name closes the table, so new rows go above it. An action that takes the
// keypad's phase must be wrapped in PHASED, and one that needs a fixed argument is wrapped in a
// lambda without captures, which converts to a plain function pointer. The two ToggleHide rows
// show the same switches as the IsHidden rows but lack MENU_FN_SET, leaving the change to
// BatchToggleHide. The previous and next key rows share the STAY step.
MenuFunctionRecord BatchMenuFunctions[] = {
    BatchRow("Batch", MENU_TYPE_BUTTON, kBatchButton, nullptr, BatchEnterPage),
    {"BatchDisplay", MENU_TYPE_BUTTON, 0, nullptr, ViewingPC, nullptr, 0, DisplayDraw,
     ViewingMenuPickBuffer, ViewingGhost},
    BatchRow("BatchEnd", MENU_TYPE_BUTTON, kBatchButton, nullptr, BatchEndPage),
    BatchRow("BatchLoad", MENU_TYPE_TEXT, kBatchFile, &batchLoadRecord, LibraryFileInit),
    BatchRow("BatchSave", MENU_TYPE_TEXT, kBatchFile, &batchSaveRecord, LibraryFileInit),
    BatchRow("BatchRemove", MENU_TYPE_TEXT, kBatchFile, &batchRemoveRecord, LibraryFileInit),
    BatchRow("BatchSchematic", MENU_TYPE_INT, kBatchChoice, &BatchViewType, ViewRow),
    BatchRow("BatchResult", MENU_TYPE_INT, kBatchChoice, &BatchViewType, ViewRow),
    BatchRow("BatchViewingType", MENU_TYPE_INT, kBatchChoice, &BatchViewType, ViewRow),
    BatchRow("BatchGrid", MENU_TYPE_BOOLEAN, kBatchChoice, &BatchGridOn, GridRow),
    BatchRow("Batch2ClickProcess", MENU_TYPE_BOOLEAN, kBatchChoice, &Batch2ClickProcess, nullptr),
    BatchRow("Batch2ClickProcessType", MENU_TYPE_INT, kBatchChoice, &Batch2ClickProcessType,
             nullptr),
    BatchRow("Batch2ClickClip", MENU_TYPE_BOOLEAN, kBatchChoice, &Batch2ClickClip, nullptr),
    BatchRow("Batch2ClickClipType", MENU_TYPE_INT, kBatchChoice, &Batch2ClickClipType, nullptr),
    BatchRow("BatchAutoSelect", MENU_TYPE_BOOLEAN, kBatchChoice, &BatchAutoSelect, AutoSelectRow),
    BatchRow("BatchEditType", MENU_TYPE_INT, kBatchChoice, &BatchEditType, EditTypeRow),
    BatchRow("BatchSelectType", MENU_TYPE_INT, kBatchChoice, &BatchSelectType, SelectTypeRow),
    BatchRow("BatchMoveType", MENU_TYPE_INT, kBatchChoice, &BatchMoveType, nullptr),
    BatchRow("BatchNodeType", MENU_TYPE_INT, kBatchChoice, &BatchNodeType, NodeTypeRow),
    BatchRow("BatchAddNode", MENU_TYPE_BUTTON, kBatchButton, nullptr, BatchAddNodeRow),
    BatchRow("BatchDelNode", MENU_TYPE_BUTTON, kBatchButton, nullptr, BatchDelNodeRow),
    BatchRow("BatchCopyNode", MENU_TYPE_BUTTON, kBatchButton, nullptr, BatchCopyNodeRow),
    BatchRow("BatchLoadClip1", MENU_TYPE_BUTTON, kBatchButton, nullptr, BatchLoadClipRow),
    BatchRow("BatchLoadClip2", MENU_TYPE_BUTTON, kBatchButton, nullptr,
             LoadClipRow<BATCH_BACK_CLIP>),
    BatchRow("BatchLoadClip3", MENU_TYPE_BUTTON, kBatchButton, nullptr,
             LoadClipRow<BATCH_MATTE_CLIP>),
    BatchRow("BatchLoadClip4", MENU_TYPE_BUTTON, kBatchButton, nullptr,
             LoadClipRow<BATCH_DISP_CLIP>),
    BatchRow("BatchLoadClipAll", MENU_TYPE_BUTTON, kBatchButton, nullptr, LoadClipAllRow),
    BatchRow("BatchClipsToLoad", MENU_TYPE_BOOLEAN, MENU_FN_TITLE, &BatchClipsToLoad, nullptr),
    BatchRow("BatchQCompFront", MENU_TYPE_FLOAT, kBatchNumber, &BatchQCompFront,
             PHASED(ParamsEnteredRow)),
    BatchRow("BatchQCompBack", MENU_TYPE_FLOAT, kBatchNumber, &BatchQCompBack,
             PHASED(ParamsEnteredRow)),
    BatchRow("BatchQCompInvert", MENU_TYPE_BOOLEAN, kBatchChoice, &BatchQCompInvert,
             ParamsChoiceRow),
    BatchRow("BatchQCompType", MENU_TYPE_INT, kBatchChoice, &BatchQCompType, ParamsChoiceRow),
    BatchRow("BatchPostType", MENU_TYPE_INT, kBatchChoice, &BatchPostType, ParamsChoiceRow),
    BatchRow("BatchPostLevel", MENU_TYPE_INT, kBatchNumber, &BatchPostLevel,
             PHASED(ParamsEnteredRow)),
    BatchRow("BatchOutputLocal", MENU_TYPE_BOOLEAN, kBatchChoice, &BatchOutputLocal,
             ParamsChoiceRow),
    BatchRow("BatchOutputStart", MENU_TYPE_INT, kBatchNumber, &BatchOutputStart,
             PHASED(ParamsEnteredRow)),
    BatchRow("BatchOutputEnd", MENU_TYPE_INT, kBatchNumber, &BatchOutputEnd,
             PHASED(ParamsEnteredRow)),
    BatchRow("BatchLogicOpType", MENU_TYPE_INT, kBatchChoice, &BatchLogicOpType, ParamsChoiceRow),
    BatchRow("BatchKeyType", MENU_TYPE_INT, kBatchChoice, &BatchKeyType, ParamsChoiceRow),
    BatchRow("BatchFlipType", MENU_TYPE_INT, kBatchChoice, &BatchFlipType, ParamsChoiceRow),
    BatchRow("BatchColourType", MENU_TYPE_INT, kBatchChoice, &BatchColourType, ParamsChoiceRow),
    {"BatchColour", MENU_TYPE_COLOR, 0x206, BatchColour,
     reinterpret_cast<void (*)()>(static_cast<void (*)(int, int)>(ColourRow)), nullptr, 0,
     MenuDrawColor, MenuPickRect, nullptr},
    BatchRow("BatchAutoMin", MENU_TYPE_FLOAT, kBatchNumber, &BatchAutoMin,
             PHASED(ParamsEnteredRow)),
    BatchRow("BatchAutoMax", MENU_TYPE_FLOAT, kBatchNumber, &BatchAutoMax,
             PHASED(ParamsEnteredRow)),
    BatchRow("BatchAutoGain", MENU_TYPE_FLOAT, kBatchNumber, &BatchAutoGain,
             PHASED(ParamsEnteredRow)),
    BatchRow("BatchCorrect", MENU_TYPE_BUTTON, kBatchButton, nullptr, [] { BatchCorrect(); }),
    BatchRow("BatchKeyer", MENU_TYPE_BUTTON, kBatchButton, nullptr, [] { BatchKeyer(); }),
    BatchRow("BatchAction", MENU_TYPE_BUTTON, kBatchButton, nullptr, [] { BatchAction(); }),
    BatchRow("BatchPlay", MENU_TYPE_BUTTON, kBatchButton, nullptr, BatchPlay),
    BatchRow("BatchFirst", MENU_TYPE_BUTTON, kBatchButton, nullptr, FrameStepRow<TO_FIRST>),
    BatchRow("BatchPreviousKey", MENU_TYPE_BUTTON, kBatchButton, nullptr, FrameStepRow<STAY>),
    BatchRow("BatchStepBackward", MENU_TYPE_BUTTON, kBatchButton, nullptr, FrameStepRow<STEP_BACK>),
    BatchRow("BatchStepForward", MENU_TYPE_BUTTON, kBatchButton, nullptr, FrameStepRow<STEP_ON>),
    BatchRow("BatchNextKey", MENU_TYPE_BUTTON, kBatchButton, nullptr, FrameStepRow<STAY>),
    BatchRow("BatchLast", MENU_TYPE_BUTTON, kBatchButton, nullptr, FrameStepRow<TO_LAST>),
    BatchRow("BatchFrame", MENU_TYPE_INT, kBatchNumber, &BatchFrameEntry, PHASED(FrameRow<false>)),
    BatchRow("BatchFrames", MENU_TYPE_INT, kBatchNumber, &BatchFramesEntry, PHASED(FrameRow<true>)),
    BatchRow("BatchPreview", MENU_TYPE_BUTTON, kBatchButton, nullptr, BatchPreviewRow),
    BatchRow("BatchProcess", MENU_TYPE_BUTTON, kBatchButton, nullptr, BatchProcessRow),
    BatchRow("BatchSelected", MENU_TYPE_INT, MENU_FN_TITLE, &BatchSelected, nullptr),
    BatchRow("BatchChangeNodeName", MENU_TYPE_TEXT,
             MENU_FN_TITLE | MENU_FN_EDIT | MENU_FN_REDRAW_PAGE | MENU_FN_CLEAR |
                 MENU_FN_WAIT_RELEASE,
             &batchNodeNameField, nullptr),
    BatchRow("BatchCurNode", MENU_TYPE_TEXT, MENU_FN_TITLE | MENU_FN_FORMAT, &batchCurNodeField,
             nullptr),
    BatchRow("BatchCCSetupLoad", MENU_TYPE_TEXT, kBatchFile, &BatchSetupLoadRecord[0],
             BatchSetupBrowse),
    BatchRow("BatchKeyerSetupLoad", MENU_TYPE_TEXT, kBatchFile, &BatchSetupLoadRecord[1],
             BatchSetupBrowse),
    BatchRow("BatchFilterSetupLoad", MENU_TYPE_TEXT, kBatchFile, &BatchSetupLoadRecord[2],
             BatchSetupBrowse),
    BatchRow("BatchActionSetupLoad", MENU_TYPE_TEXT, kBatchFile, &BatchSetupLoadRecord[3],
             BatchSetupBrowse),
    BatchRow("BatchCCSetupSaveAs", MENU_TYPE_TEXT, kBatchFile, &BatchSetupSaveAsRecord[0],
             BatchSetupSaveAsBrowse),
    BatchRow("BatchKeyerSetupSaveAs", MENU_TYPE_TEXT, kBatchFile, &BatchSetupSaveAsRecord[1],
             BatchSetupSaveAsBrowse),
    BatchRow("BatchFilterSetupSaveAs", MENU_TYPE_TEXT, kBatchFile, &BatchSetupSaveAsRecord[2],
             BatchSetupSaveAsBrowse),
    BatchRow("BatchActionSetupSaveAs", MENU_TYPE_TEXT, kBatchFile, &BatchSetupSaveAsRecord[3],
             BatchSetupSaveAsBrowse),
    BatchRow("BatchCCSetupReset", MENU_TYPE_BUTTON, kBatchButton, nullptr, BatchSetupReset),
    BatchRow("BatchKeyerSetupReset", MENU_TYPE_BUTTON, kBatchButton, nullptr, BatchSetupReset),
    BatchRow("BatchFilterSetupReset", MENU_TYPE_BUTTON, kBatchButton, nullptr, BatchSetupReset),
    BatchRow("BatchActionSetupReset", MENU_TYPE_BUTTON, kBatchButton, nullptr, BatchSetupReset),
    BatchRow("BatchResetNode", MENU_TYPE_BUTTON, kBatchButton, nullptr, ResetNodeRow),
    BatchRow("BatchClip1Reset", MENU_TYPE_BUTTON, kBatchButton, nullptr, ClipResetRow<1>),
    BatchRow("BatchClip2Reset", MENU_TYPE_BUTTON, kBatchButton, nullptr, ClipResetRow<2>),
    BatchRow("BatchClip3Reset", MENU_TYPE_BUTTON, kBatchButton, nullptr, ClipResetRow<3>),
    BatchRow("BatchClip4Reset", MENU_TYPE_BUTTON, kBatchButton, nullptr, ClipResetRow<4>),
    BatchRow("BatchClip1Name", MENU_TYPE_TEXT, MENU_FN_TITLE | MENU_FN_FORMAT, &clipNameField[0],
             nullptr),
    BatchRow("BatchClip2Name", MENU_TYPE_TEXT, MENU_FN_TITLE | MENU_FN_FORMAT, &clipNameField[1],
             nullptr),
    BatchRow("BatchClip3Name", MENU_TYPE_TEXT, MENU_FN_TITLE | MENU_FN_FORMAT, &clipNameField[2],
             nullptr),
    BatchRow("BatchClip4Name", MENU_TYPE_TEXT, MENU_FN_TITLE | MENU_FN_FORMAT, &clipNameField[3],
             nullptr),
    BatchRow("BatchClip1Offset", MENU_TYPE_INT, kBatchNumber, &BatchClipOffset[0],
             PHASED(ClipOffsetRow<1>)),
    BatchRow("BatchClip2Offset", MENU_TYPE_INT, kBatchNumber, &BatchClipOffset[1],
             PHASED(ClipOffsetRow<2>)),
    BatchRow("BatchClip3Offset", MENU_TYPE_INT, kBatchNumber, &BatchClipOffset[2],
             PHASED(ClipOffsetRow<3>)),
    BatchRow("BatchClip4Offset", MENU_TYPE_INT, kBatchNumber, &BatchClipOffset[3],
             PHASED(ClipOffsetRow<4>)),
    BatchRow("BatchClip1HasInput", MENU_TYPE_BOOLEAN, MENU_FN_TITLE, &BatchClipHasInput[0],
             nullptr),
    BatchRow("BatchClip2HasInput", MENU_TYPE_BOOLEAN, MENU_FN_TITLE, &BatchClipHasInput[1],
             nullptr),
    BatchRow("BatchClip3HasInput", MENU_TYPE_BOOLEAN, MENU_FN_TITLE, &BatchClipHasInput[2],
             nullptr),
    BatchRow("BatchClip4HasInput", MENU_TYPE_BOOLEAN, MENU_FN_TITLE, &BatchClipHasInput[3],
             nullptr),
    BatchRow("BatchClip2IsHidden", MENU_TYPE_BOOLEAN, MENU_FN_TITLE, &BatchClip2IsHidden, nullptr),
    BatchRow("BatchClip3IsHidden", MENU_TYPE_BOOLEAN, MENU_FN_TITLE, &BatchClip3IsHidden, nullptr),
    BatchRow("BatchClip2ToggleHide", MENU_TYPE_BOOLEAN, kBatchButton, &BatchClip2IsHidden,
             [] { BatchToggleHide(BATCH_BACK_CLIP); }),
    BatchRow("BatchClip3ToggleHide", MENU_TYPE_BOOLEAN, kBatchButton, &BatchClip3IsHidden,
             [] { BatchToggleHide(BATCH_MATTE_CLIP); }),
    BatchRow("BatchBackward", MENU_TYPE_BUTTON, kBatchButton, nullptr, [] { BatchPlayFrames(-1); }),
    BatchRow("BatchForward", MENU_TYPE_BUTTON, kBatchButton, nullptr, [] { BatchPlayFrames(1); }),
    {"BatchTimeLine", MENU_TYPE_BUTTON, MENU_FN_TITLE, nullptr, BatchDragTimeLine, nullptr, 0,
     BatchDrawTimeLine, MenuPickRect, nullptr},
    BatchRow("", 0, 0, nullptr, nullptr),
};

#undef PHASED
