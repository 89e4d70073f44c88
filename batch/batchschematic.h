// The batch page's two viewers: the schematic of the node graph, edited with the pen through the
// page's scene editor (select and move, or link inputs), and the result frame; the keys the
// viewers answer, the selection types, double-clicks and the rows kept in step with the current
// node.
#pragma once

#include <cstdint>

struct CoEditor;
struct CoNode;

// Page rows: the view (0 schematic, 1 result), the pen mode (0 select and move, 1 link), what a
// pick selects (0 the node and its inputs, 1 everything below it, 2 its connected graph, 3
// everything), the move mode, the grid, the double-click actions and the automatic selection.
extern int32_t BatchViewType, BatchEditType, BatchSelectType, BatchMoveType, BatchGridOn;
extern int32_t Batch2ClickProcess, Batch2ClickProcessType, Batch2ClickClip, Batch2ClickClipType;
extern int32_t BatchAutoSelect;
// The current node's inputs as the clip rows show them: connected to a node, any input still
// to be given a clip.
extern int32_t BatchClipHasInput[4], BatchClipsToLoad;

// The page's scene editor, made on first use, working on the batch graph's database; null
// without graphics. Disposed at shutdown.
CoEditor* BatchPageEditor();
void BatchSchematicUnInit();

// Opens the viewers (once) and makes the one of the current view current with the page's
// picture buffer.
void BatchSetView();
// The display, pen, hover and keyboard functions of both viewers.
void BatchDrawViewer();
void BatchSchematicPress();
void BatchViewerCursor(int notify);
int BatchKey(int c, int, int, int);
void BatchSpecialKey(int code);
void BatchViewerRedraw();

// Selects by type from node p (see BatchSelectType); p becomes the page's current node. The
// node to move with: p's owner, the root for type 2, null without a node or an owner.
CoNode* BatchSelectNode(CoNode* p, int type);
// Deleting: what is selected goes (with nothing selected, the current node's owner and its
// inputs); nodes that fed a deleted input stay, under the root when nothing else holds them.
// The count a deletion would remove; the count removed. A kind of which no node is left starts
// its default names afresh.
int BatchSelectedCount();
int BatchDeleteSelected();
// The current node's name as its row shows it; the row's entry renames the current node's
// owner (an empty entry does nothing), whose setup name follows while no setup file is named.
extern char BatchNodeNameText[64];
void BatchRenameNode(const char* text);
// The current node's values into the page rows; the kind row and the kind it last showed take
// the node's kind.
void BatchShowNode();
extern int32_t BatchNodeTypeShown;
// A double-click's action on a node; 0 when double-clicks of its sort are off.
int BatchDoubleClick(CoNode* node);
// The times of a double-click (press, lift, press, lift), each step within 30 ticks of 10 ms
// of the one before.
bool BatchIsDoubleClick(int64_t press, int64_t lift, int64_t press2, int64_t lift2);

// The link rule as the page's editor asks it, noted in the log when a link is made or cut.
int BatchPageHierarchy(CoEditor* editor, CoNode* parent, CoNode* child, int cut);
