// The batch page's viewers and the pen on its schematic (see batchschematic.h). The page's scene
// editor draws and edits the batch graph's own database: the editor keeps the database it was
// made with aside (its cameras' channels hang under that one's root) and is pointed at the
// graph's, which a batch file may replace, each time it is used.
#include "batch/batchschematic.h"

#include "batch/batchbridges.h"
#include "batch/batcheval.h"
#include "batch/batchnode.h"
#include "batch/batchpagemenu.h"
#include "batch/batchparams.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <vector>

#include <unistd.h>

#include <GL/gl.h>

#include "base/clock.h"
#include "base/log.h"
#include "chanedit/camera.h"
#include "chanedit/editor.h"
#include "composite3d/icons.h"
#include "display/graphics.h"
#include "display/pointer.h"
#include "display/xgraphics.h"
#include "frame/colordepth.h"
#include "frames/frameio.h"
#include "frames/framesinit.h"
#include "frames/memory.h"
#include "menu/cursor.h"
#include "menu/menu.h"
#include "menu/viewing.h"
#include "scene/coEditor.h"
#include "scene/coEditorPen.h"
#include "scene/coNode.h"
#include "scene/coSchematic.h"

// Shows the batch graph as a schematic, or the output picture in its place, and turns pen presses
// and keys into selecting, linking, moving, opening and deleting nodes. A press comes in through
// the viewer's callback to BatchSchematicPress, which picks a node; BatchSelectNode then sets the
// selection and BatchCurrentNode, and BatchShowNode copies that node's state into the variables
// the menu displays. The editor and viewers are made on first use, once graphics are up, and code
// that needs the editor on the graph gets it from SchematicBound. In these settings, view type 0
// is the schematic and edit type 1 is linking.
int32_t BatchViewType = 0, BatchEditType = 0, BatchSelectType = 1, BatchMoveType = 0,
        BatchGridOn = 0;
// The first of each pair switches the double-click on; the type is a case number in
// BatchDoubleClick. As set here, a processing node opens its editor and a clip input opens clip
// selection for its owner.
int32_t Batch2ClickProcess = 1, Batch2ClickProcessType = 1, Batch2ClickClip = 1,
        Batch2ClickClipType = 2;
int32_t BatchAutoSelect = 0;
// Indexed by an input's kind less BATCH_FRONT_CLIP, and filled by BatchShowNode.
int32_t BatchClipHasInput[4] = {1, 1, 1, 1}, BatchClipsToLoad = 0;
char BatchNodeNameText[64] = "";

namespace {

// A tick is 10 ms, so each step of a double-click may take up to 300 ms.
constexpr int64_t kTickUsec = 10000, kDoubleClickTicks = 30;
// The codes from F1 to F4 are consecutive, which BatchSpecialKey uses to turn a key into a
// selection type from 0 to 3.
constexpr int kKeyF1 = 146, kKeyF4 = 149;

CoEditor* editor = nullptr;
CoDatabase* editorOwn = nullptr; // the database the editor was made with
// The first is for the schematic and the second for the output picture.
ViewingRecord* viewers[2] = {};
// -1 until a viewer has been set, so the first BatchSetView counts as a change of view.
int lastView = -1;
IconRecord* kindIcons[BATCH_PROCESSING_KINDS] = {};
bool iconsRead = false;

void SchematicPointer(int* x, int* y, int* pressure) {
    PointerGet(x, y, pressure);
}

void SchematicExpose(CoEditor*, int draw, int swap) {
    if (draw) {
        // A draw request redraws the whole viewer, which comes back to the editor through
        // BatchDrawViewer; the swap flag matters only without a draw.
        BatchViewerRedraw();
        return;
    }
    if (swap && GraphicsInitFlag) swapbuffers();
}

// The editor on the graph's database as it is now, through the schematic camera.
CoEditor* SchematicBound() {
    CoEditor* e = BatchPageEditor();
    if (!e) return nullptr;
    e->database = BatchDatabase();
    CoEditorSetCamera(e, CO_EDITOR_SCHEMATIC);
    return e;
}

void SchematicReadIcons() {
    if (iconsRead) return;
    // Set before the reading, so an icon that cannot be read is not tried again at every draw.
    // BatchSchematicUnInit clears it.
    iconsRead = true;
    for (int k = 0; k < BATCH_PROCESSING_KINDS; k++)
        kindIcons[k] = IconRead(BatchKindIconName(k));
}

// A processing node as its kind's icon with its name under it, at the viewer's zoom; outlined
// while selected, in yellow while it is the current node.
void DrawKindIcon(CoNode* node, int x, int y) {
    const BNode* b = BatchRecord(node);
    if (!b || b->kind < 0 || b->kind >= BATCH_PROCESSING_KINDS || !kindIcons[b->kind]) return;
    const bool current = node == BatchCurrentNode;
    const int label = b->state == BATCH_FAILED ? 2 : 0;
    IconDraw(kindIcons[b->kind], x, y, ViewingGetAppliedZoom(), 1,
             (node->flags & CO_SELECTED) || current, current, label, 0, CoNodeGetName(node));
}

// The pictures of the clip inputs, made from the frame each last fetched (remade when that
// changes), and the frame read for them.
std::map<const CoNode*, IconRecord*> clipIcons;
// Kept between calls so that its memory is reused from one picture to the next.
std::vector<unsigned char> iconFrame;

void DrawClipIcon(CoNode* node, int x, int y) {
    // Looked up with find, because indexing the map would add an empty entry for a node without a
    // picture.
    auto it = clipIcons.find(node);
    if (it == clipIcons.end() || !it->second) return;
    const bool current = node == BatchCurrentNode;
    IconDraw(it->second, x, y, ViewingGetAppliedZoom(), 1, (node->flags & CO_SELECTED) || current,
             current, 0, 0, CoNodeGetName(node));
}

// A clip input with a frame shows its picture; without one it keeps the schematic's disc.
void UpdateClipIcon(CoNode* n, BNode* b) {
    // A reference into the map, so making or disposing of the icon below updates the stored entry;
    // a node seen for the first time starts with a null one.
    IconRecord*& icon = clipIcons[n];
    if (b->frame < 0) {
        IconDispose(&icon);
        n->schematicFunction = nullptr;
        return;
    }
    if (!icon) icon = IconAllocate(CoNodeGetName(n));
    if (!icon) return;
    // The frame is read only when its picture is out of date, since this runs for each clip input
    // at every schematic draw.
    if (b->iconStale || icon->OutOfDate) {
        iconFrame.resize(size_t(FrameBufferSize));
        ReadFrame(b->frame, iconFrame.data());
        const int height = ICON_NODE_HEIGHT;
        // Keeps the frame's shape. Multiplying first matters in whole numbers: for 1920 by 1080 at
        // a height of 60 it gives 106, while dividing first would give 60. Without a frame height
        // the picture is square.
        const int width = FrameHeight > 0 ? height * FrameWidth / FrameHeight : height;
        IconMake(icon, iconFrame.data(), 3, width, height);
        icon->OutOfDate = 0;
        b->iconStale = 0;
    }
    n->schematicFunction = DrawClipIcon;
}

// Every processing node whose kind has an icon draws it, every clip input with a frame its
// picture; the others keep the schematic's disc. Pictures of nodes no longer in the graph go.
void SetDrawCallbacks(CoDatabase* db) {
    SchematicReadIcons();
    // Pictures of nodes still in the graph move over to this map, so what stays behind in
    // clipIcons belongs to nodes that are gone.
    std::map<const CoNode*, IconRecord*> kept;
    for (int i = 0; i < CoDatabaseGetSize(db); i++) {
        CoNode* n = CoDatabaseGetNode(db, i);
        BNode* b = BatchRecord(n);
        if (!b) continue;
        if (b->kind >= 0 && b->kind < BATCH_PROCESSING_KINDS && kindIcons[b->kind])
            n->schematicFunction = DrawKindIcon;
        if (!BatchIsClipInput(n)) continue;
        UpdateClipIcon(n, b);
        if (clipIcons.count(n)) {
            kept[n] = clipIcons[n];
            clipIcons.erase(n);
        }
    }
    // These nodes may already be freed, so their pointers serve only as keys and are not followed.
    for (auto& [node, icon] : clipIcons)
        IconDispose(&icon);
    clipIcons.swap(kept);
}

void SchematicOpenViewers() {
    // Returning here marks nothing as done, so a later call tries again once graphics are up and
    // the frame size is known.
    if (viewers[0] || !GraphicsInitFlag || FrameWidth <= 0) return;
    for (ViewingRecord*& v : viewers) {
        // The setters below name no viewer, so they must directly follow the opening of the one
        // they are meant for.
        v = ViewingOpen(FrameWidth, FrameHeight, 0);
        ViewingSetHomeZoom(1);
        ViewingSetDisplayFunction(BatchDrawViewer);
        ViewingSetPCFunction(BatchSchematicPress);
        ViewingSetGhostFunction(BatchViewerCursor);
        ViewingSetFrameBufferSilent(1);
    }
}

void SchematicCursor(int c) {
    if (GraphicsInitFlag) CursorChange(c);
}

int64_t SchematicTicks() {
    return UsecNow() / kTickUsec;
}

// Polls the pen until it is down (or up) or the double-click's time for the step has passed;
// the time it got there, or -1.
int64_t PenWithin(bool down, int64_t from) {
    for (;;) {
        // Without a pen reader the pen counts as up.
        const bool isDown = MenuDevice.penRead && MenuDevice.penRead() > 0;
        const int64_t now = SchematicTicks();
        // Tested before the time limit, so a pen already in the wanted state counts even when the
        // limit has passed; BatchIsDoubleClick checks the intervals again.
        if (isDown == down) return now;
        if (now - from > kDoubleClickTicks) return -1;
        usleep(1000);
    }
}

void SchematicWaitLift() {
    while (MenuDevice.penRead && MenuDevice.penRead() > 0)
        usleep(1000);
}

void SchematicSelectPath(CoNode* node) {
    // Skipping nodes already selected keeps one that a walk reaches by several routes from being
    // added twice.
    if (node && !(node->flags & CO_SELECTED)) CoSelectionAddNodePaths(node, 1);
}

void SchematicSelectBelow(CoNode* node) {
    SchematicSelectPath(node);
}

CoNode* GraphRoot() {
    return CoDatabaseGetRoot(BatchDatabase());
}

// What the pen lands on in the schematic, through the page's editor.
CoNode* PickAtPen() {
    CoEditor* e = SchematicBound();
    return e ? CoSchematicPick(e->database, 0, 0, 0) : nullptr;
}

// A colour-correction node opens the colour page on its setup, a Keyer the keyer page, an
// Action node the 3D page; the other kinds have no editor and ring.
void SchematicOpenEditor(CoNode* node) {
    const bool cc = BatchIsKind(node, BATCH_CC), keyer = BatchIsKind(node, BATCH_KEYER),
               action = BatchIsKind(node, BATCH_ACTION);
    if (!cc && !keyer && !action) {
        BatchBell();
        return;
    }
    SchematicCursor(0);
    // The pages opened below take no argument, so the node has to be made current first. A kind
    // without an editor leaves the current node as it was.
    BatchCurrentNode = node;
    if (cc)
        BatchCorrect();
    else if (keyer)
        BatchKeyer();
    else
        BatchAction();
    MenuReDraw = 1;
}

} // namespace

CoEditor* BatchPageEditor() {
    // Null until graphics are up; after that the editor is made once and returned by every call
    // until BatchSchematicUnInit.
    if (editor || !GraphicsInitFlag) return editor;
    CoDatabaseInit();
    CoEditorSetAspectRatio(GraphicsScreenAspectRatio > 0 ? GraphicsScreenAspectRatio : 1.0f);
    CoEditorSetDottedLineStyle(0x1111);
    editor = CoEditorAllocate();
    if (!editor) return nullptr;
    // Remembered before SchematicBound first points the editor at the graph's database.
    editorOwn = editor->database;
    SchematicOpenViewers();
    // Without a known frame size there is no viewer yet; BatchDrawViewer sets the camera's
    // viewport again at each draw.
    if (viewers[0]) {
        ViewingSetViewer(viewers[0], FrameB, int(FrameBufferSize));
        const Rect r = ViewingGetViewport();
        CoEditorSetViewport(editor, r.x1, r.x2, r.y1, r.y2);
    }
    CoEditorSetExposeCallback(editor, SchematicExpose, nullptr);
    CoEditorSetGrid(editor, BatchGridOn ? 1 : 0, 2000, 50);
    CoEditorSetEditMode(editor, CO_EDIT_MOVE);
    CoEditorSetHierarchyCallback(editor, BatchPageHierarchy);
    if (ChannelEditorRecord* ce = CoEditorGetChannelEditor(editor))
        CeSetPointerFunction(ce, SchematicPointer);
    BatchBell = [] {
        if (GraphicsInitFlag) ringbell();
    };
    CoEditorSetCamera(editor, CO_EDITOR_SCHEMATIC);
    return editor;
}

void BatchSchematicUnInit() {
    if (editor) {
        // The editor gets its own database back before it is disposed of, so that the graph's is
        // not taken for the editor's.
        editor->database = editorOwn;
        CoEditorDispose(&editor);
    }
    editorOwn = nullptr;
    for (IconRecord*& icon : kindIcons)
        IconDispose(&icon);
    for (auto& [node, icon] : clipIcons)
        IconDispose(&icon);
    clipIcons.clear();
    iconsRead = false;
}

int BatchPageHierarchy(CoEditor* e, CoNode* parent, CoNode* child, int cut) {
    // BatchHierarchy alone decides; this wrapper only logs allowed changes under a node that has
    // an owner.
    const int allowed = BatchHierarchy(e, parent, child, cut);
    CoNode* owner = nullptr;
    BNode* record = nullptr;
    if (allowed && BatchOwner(parent, &owner, &record))
        Log("BATCH : %s %s %s of %s\n", CoNodeGetName(child), cut ? "cut from" : "linked under",
            CoNodeGetName(parent), CoNodeGetName(owner));
    return allowed;
}

void BatchViewerRedraw() {
    // Callers may run while another page's viewer is current, and that one must not be redrawn
    // from here.
    if (GraphicsInitFlag && ViewingGetCurrentViewer() &&
        (ViewingGetCurrentViewer() == viewers[0] || ViewingGetCurrentViewer() == viewers[1]))
        ViewingDraw(1);
}

void BatchSetView() {
    SchematicOpenViewers();
    BatchPageEditor();
    // Any value but 1 shows the schematic.
    const int view = BatchViewType == 1 ? 1 : 0;
    if (view != lastView) SchematicCursor(0);
    if (viewers[view]) {
        ViewingSetViewer(viewers[view], FrameB, int(FrameBufferSize));
        ViewingSetDisplayFunction(BatchDrawViewer);
        ViewingSetPCFunction(BatchSchematicPress);
        ViewingSetGhostFunction(BatchViewerCursor);
        lastView = view;
    }
    SchematicCursor(1);
}

void BatchDrawViewer() {
    if (!GraphicsInitFlag) return;
    ViewingGraphicsScreen();
    ViewingGraphicsFrameMask();
    if (BatchViewType == 0) {
        if (CoEditor* e = SchematicBound()) {
            glReadBuffer(GL_BACK);
            ChCameraRecord* cam = CoEditorGetCurrentCamera(e);
            const Rect vp = ViewingGetViewport();
            // The camera takes the viewer's viewport at every draw, as it may have changed since
            // the last one.
            ChCameraSetViewport(cam, vp.x1, vp.x2, vp.y1, vp.y2);
            ChCameraSetScrMask(cam, 1, vp.x1, vp.x2, vp.y1, vp.y2);
            ChCameraUsePostMatrix(cam, 0);
            // Done just before drawing because nodes may have been added, read from a file or
            // given another frame since the last draw.
            SetDrawCallbacks(e->database);
            CoEditorDraw(e, 2, 0);
            glDisable(GL_BLEND);
        }
    } else if (void* out = BatchOutputBuffer()) {
        // Alpha is kept from being written while the picture is copied, then allowed again for
        // later drawing. Without an output buffer no picture is drawn.
        glColorMask(1, 1, 1, 0);
        ViewingRectWriteBuffer(out, CLR_FMT_RGB);
        glColorMask(1, 1, 1, 1);
    }
    ViewingGraphicsScreen();
    glDisable(GL_SCISSOR_TEST);
    // Set again with each draw, so the keys belong to this page whenever it was the last to draw.
    ViewingKeyboardSet(BatchKey, BatchSpecialKey);
}

void BatchViewerCursor(int) {
    if (!GraphicsInitFlag) return;
    if (BatchViewType == 1)
        CursorChange(1);
    else
        CursorChange(BatchEditType == 1 ? -1 : 20);
}

bool BatchIsDoubleClick(int64_t press, int64_t lift, int64_t press2, int64_t lift2) {
    // A time of -1 is a step that never came. Press 100, lift 110, press 135, lift 150 has gaps of
    // 10, 25 and 15 ticks and passes; a second press at 141 is 31 ticks after the lift and fails.
    return press >= 0 && lift >= 0 && press2 >= 0 && lift2 >= 0 &&
           lift - press <= kDoubleClickTicks && press2 - lift <= kDoubleClickTicks &&
           lift2 - press2 <= kDoubleClickTicks;
}

void BatchSchematicPress() {
    // Read before anything else, so that it is as near the real press as possible.
    const int64_t pressed = SchematicTicks();
    CoEditor* e = SchematicBound();
    if (!e || BatchViewType != 0) {
        // Waiting for the lift uses up the press, so holding the pen down is not handled as one
        // press after another.
        SchematicWaitLift();
        return;
    }
    if (BatchEditType == 1) {
        CoEditorSetEditMode(e, CO_EDIT_CHILD);
        CoEditorHandlePointerPress(e);
        // A link made or cut can change which inputs are fed, so the menu's view of the node is
        // refreshed.
        BatchShowNode();
        MenuReDraw = 1;
        SchematicWaitLift();
        return;
    }
    CoEditorSetEditMode(e, CO_EDIT_SELECT);
    CoNode* picked = CoSchematicPick(e->database, 0, 0, 0);
    float world[3] = {};
    // Taken before the selection and redraw, while the pen is still near where it landed; the move
    // below starts from this point.
    ChCameraGetMouseWorld(CoEditorGetCurrentCamera(e), world);
    CoNode* with = BatchSelectNode(picked, BatchSelectType);
    BatchViewerRedraw();
    BatchShowNode();
    if (picked) Log("BATCH : %s picked\n", CoNodeGetName(picked));
    bool twice = false;
    if (picked) {
        // The presses and lifts reach the program in order, each read once; the time the pick and
        // its redraw took (long on a loaded machine) does not count against the operator.
        const int64_t watched = std::max(pressed, SchematicTicks() - kDoubleClickTicks / 2);
        // The start is at most 15 ticks back. Pressed at 1000 and reaching here at 1100, the watch
        // starts at 1085 and leaves 15 ticks for the lift; reaching here at 1005 it starts at 1000
        // and leaves 25. A pen still held after that gives -1, and the press becomes a drag.
        const int64_t lift = PenWithin(false, watched);
        const int64_t again = lift < 0 ? -1 : PenWithin(true, lift);
        const int64_t lift2 = again < 0 ? -1 : PenWithin(false, again);
        // The second press must also land on the node picked by the first.
        twice = BatchIsDoubleClick(watched, lift, again, lift2) && PickAtPen() == picked;
    }
    MenuReDraw = 1;
    // A double-click that is switched off returns 0 and goes on as an ordinary move.
    if (twice && BatchDoubleClick(picked)) return;
    if (picked) {
        CoEditorSetEditMode(e, CO_EDIT_MOVE);
        // Move type 1 takes the whole selection along, type 0 the picked node.
        const int all = BatchMoveType == 1;
        CoEditorMovePicked(e, picked, all, all, with, int(world[0]), int(world[1]));
        MenuReDraw = 1;
    }
    // A double-click was recognised only after its second lift, so there is nothing left to wait
    // for.
    if (!twice) SchematicWaitLift();
}

// Returns 1 when the double-click is used up, even if its type has no action or the input has no
// owner, and 0 when it is switched off for this sort of node.
int BatchDoubleClick(CoNode* node) {
    CoNode* owner = nullptr;
    BNode* record = nullptr;
    const bool haveOwner = BatchOwner(node, &owner, &record);
    Log("BATCH : %s double-clicked\n", CoNodeGetName(node));
    auto preview = [] {
        SchematicCursor(0);
        // The press has just made the clicked node current, so that is the node previewed.
        if (BatchCurrentNode) BatchPreviewRow();
        BatchViewerRedraw();
        SchematicCursor(1);
    };
    if (BatchIsClipInput(node)) {
        if (!Batch2ClickClip) return 0;
        // Types 1 and 2 act on the node the input belongs to, type 3 on the input alone.
        switch (Batch2ClickClipType) {
        case 0:
            preview();
            break;
        case 1:
            if (haveOwner) SchematicOpenEditor(owner);
            break;
        case 2:
            if (haveOwner) BatchOpenClipSelect(owner);
            break;
        case 3:
            BatchOpenClipSelect(node);
            break;
        default:
            break;
        }
        return 1;
    }
    if (!Batch2ClickProcess) return 0;
    switch (Batch2ClickProcessType) {
    case 0:
        preview();
        break;
    case 1:
        SchematicOpenEditor(node);
        break;
    case 2:
        BatchOpenClipSelect(node);
        break;
    default:
        break;
    }
    return 1;
}

// Returns 0 for a key with no use here, without asking for a menu redraw.
int BatchKey(int c, int, int, int) {
    switch (c) {
    case 'C':
    case 'c':
        BatchMoveType = 0;
        break;
    case 'S':
    case 's':
        BatchMoveType = 1;
        break;
    case 'M':
    case 'm':
        BatchEditType = 0;
        // The type is kept even when there is no editor yet, since each press sets the editor's
        // mode from it.
        if (CoEditor* e = SchematicBound()) CoEditorSetEditMode(e, CO_EDIT_MOVE);
        break;
    case 'P':
    case 'p':
        BatchEditType = 1;
        if (CoEditor* e = SchematicBound()) CoEditorSetEditMode(e, CO_EDIT_CHILD);
        break;
    case '\\':
    case '`':
        BatchViewType = !BatchViewType;
        BatchSetView();
        break;
    default:
        return 0;
    }
    MenuReDraw = 1;
    return 1;
}

void BatchSpecialKey(int code) {
    if (code < kKeyF1 || code > kKeyF4) return;
    CoSelectionDeselectAll(BatchDatabase());
    // F2, for example, is 147 - 146 = 1. The old selection is dropped at once; types 0 to 2 take
    // effect at the next pick, and type 3 selects everything now.
    BatchSelectType = code - kKeyF1;
    if (BatchSelectType == 3) CoSelectionSelectAll(BatchDatabase());
    MenuReDraw = 1;
}

CoNode* BatchSelectNode(CoNode* p, int type) {
    CoDatabase* db = BatchDatabase();
    CoSelectionDeselectAll(db);
    CoNode* o = nullptr;
    BNode* record = nullptr;
    // A pick on empty space, or on a node without an owner, clears both the selection and the
    // current node.
    if (!p || !BatchOwner(p, &o, &record)) {
        BatchCurrentNode = nullptr;
        CoNodeUnFlagAll(db, CO_CURRENT);
        return nullptr;
    }
    // The returned node is handed to the editor's move: the owner, or the graph's root for type 2.
    CoNode* with = o;
    switch (type) {
    case 0:
        SchematicSelectPath(o);
        // A processing node's children are its inputs.
        for (int i = 0; i < CoNodeGetNumChildren(o); i++)
            SchematicSelectPath(CoNodeGetChild(o, i));
        break;
    case 1:
        BatchWalk(o, SchematicSelectBelow, 0);
        break;
    case 2:
        BatchWalk(o, SchematicSelectBelow, 1);
        with = GraphRoot();
        break;
    default:
        break;
    }
    // The node picked stays current, not its owner, so an input can be current while the selection
    // starts from the node it belongs to.
    BatchCurrentNode = p;
    CoNodeUnFlagAll(db, CO_CURRENT);
    CoNodeFlag(p, CO_CURRENT);
    return with;
}

namespace {

// With nothing selected, the current node's owner and its inputs are what a deletion takes.
void SelectOwnerWhenNothingIs() {
    CoDatabase* db = BatchDatabase();
    if (CoSelectionGetNum(db) > 0 || !BatchCurrentNode) return;
    // Copied because BatchSelectNode clears and sets BatchCurrentNode itself.
    CoNode* current = BatchCurrentNode;
    BatchSelectNode(current, 0);
}

bool SchematicHasKind(int kind) {
    CoDatabase* db = BatchDatabase();
    for (int i = 0; i < CoDatabaseGetSize(db); i++)
        if (BatchIsKind(CoDatabaseGetNode(db, i), kind)) return true;
    return false;
}

} // namespace

int BatchSelectedCount() {
    // Counting can therefore change the selection, and the result is 0 only when nothing is
    // selected and no current node leads to a selection.
    SelectOwnerWhenNothingIs();
    CoDatabase* db = BatchDatabase();
    int count = 0;
    for (int i = 0; i < CoDatabaseGetSize(db); i++)
        count += (CoDatabaseGetNode(db, i)->flags & CO_SELECTED) != 0;
    return count;
}

int BatchDeleteSelected() {
    // Must come before the current node is cleared, since an empty selection is filled from it.
    const int count = BatchSelectedCount();
    if (count == 0) return 0;
    CoDatabase* db = BatchDatabase();
    // It may be one of the nodes about to be freed, so no pointer to it is kept.
    BatchCurrentNode = nullptr;
    // What a deleted node fed must be made again.
    for (int i = 0; i < CoDatabaseGetSize(db); i++)
        if (CoDatabaseGetNode(db, i)->flags & CO_SELECTED)
            BatchMarkConsumers(CoDatabaseGetNode(db, i));
    // Each selected node alone, wherever it hangs: what it held and is not selected goes back
    // under the root.
    std::vector<CoNode*> doomed;
    // Collected first, because disposing of a node changes the database that this loop indexes.
    // Consumers were marked above while the links to them still existed.
    for (int i = 0; i < CoDatabaseGetSize(db); i++)
        if (CoDatabaseGetNode(db, i)->flags & CO_SELECTED)
            doomed.push_back(CoDatabaseGetNode(db, i));
    // Emptied before the nodes go, so the selection holds none that are freed.
    CoSelectionDeselectAll(db);
    for (CoNode* n : doomed)
        CoNodeDispose(&n);
    // Inputs that remain may have lost what fed them, so their pictures are made again at the next
    // draw.
    for (int i = 0; i < CoDatabaseGetSize(db); i++)
        if (BNode* b = BatchRecord(CoDatabaseGetNode(db, i))) b->iconStale = 1;
    // Only a kind with no node left starts its names over; with one remaining, a restarted name
    // could clash with it.
    for (int kind = 0; kind < BATCH_PROCESSING_KINDS; kind++)
        if (!SchematicHasKind(kind)) BatchRestartName(kind);
    return count;
}

void BatchRenameNode(const char* text) {
    CoNode* owner = nullptr;
    BNode* record = nullptr;
    if (!text || !text[0] || !BatchCurrentNode || !BatchOwner(BatchCurrentNode, &owner, &record))
        return;
    // Cut to 63 characters and an end mark, the size of the menu's text field.
    char name[sizeof BatchNodeNameText];
    std::snprintf(name, sizeof name, "%s", text);
    CoNodeSetName(owner, name, 0);
    // A setup name that follows the node's is renamed with it; a name of its own stays.
    if (record->setupNamed == 0)
        std::snprintf(record->setupName, sizeof record->setupName, "%s", CoNodeGetName(owner));
    Log("BATCH : node renamed %s\n", CoNodeGetName(owner));
    BatchShowNode();
    MenuReDraw = 1;
}

// Keeps the kind shown last when nothing is selected, because BatchShowNode then returns before
// setting it.
int32_t BatchNodeTypeShown = BATCH_OUTPUT;

void BatchShowNode() {
    // Cleared before the early return, so no request to load clips is left over from the node
    // shown before.
    BatchClipsToLoad = 0;
    CoNode* owner = nullptr;
    BNode* record = nullptr;
    if (!BatchCurrentNode || !BatchOwner(BatchCurrentNode, &owner, &record)) {
        BatchSelected = 0;
        BatchCurNodeText[0] = 0;
        BatchNodeNameText[0] = 0;
        return;
    }
    std::snprintf(BatchNodeNameText, sizeof BatchNodeNameText, "%s",
                  CoNodeGetName(owner) ? CoNodeGetName(owner) : "");
    BatchSelected = 1;
    std::snprintf(BatchCurNodeText, sizeof BatchCurNodeText, "%s",
                  BatchKindDisplayName(record->kind));
    for (int& has : BatchClipHasInput)
        has = 1;
    // Marks the roles for which the node has a visible input; the others are set to 0 after the
    // loop.
    bool present[4] = {};
    for (int i = 0; i < CoNodeGetNumChildren(owner); i++) {
        CoNode* c = CoNodeGetChild(owner, i);
        BNode* b = BatchRecord(c);
        if (!b || b->kind < BATCH_FRONT_CLIP || b->kind > BATCH_DISP_CLIP) continue;
        const int role = b->kind - BATCH_FRONT_CLIP;
        const bool hidden = c->flags & CO_SCHEMATIC_HIDDEN;
        present[role] = !hidden;
        // A hidden input counts as not fed even when linked. A visible input with nothing under it
        // gives 0 and sets BatchClipsToLoad, while a hidden one gives 0 and leaves that alone.
        BatchClipHasInput[role] = CoNodeGetNumChildren(c) > 0 && !hidden;
        if (!BatchClipHasInput[role] && !hidden) BatchClipsToLoad = 1;
    }
    // A role the node has no input of shows no node feeding it.
    for (int role = 0; role < 4; role++)
        if (!present[role]) BatchClipHasInput[role] = 0;
    BatchNodeType = BatchNodeTypeShown = record->kind;
    BatchShowParams(owner);
}
