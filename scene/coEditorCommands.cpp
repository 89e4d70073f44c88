// The scene editor's commands. Deleting commands and layer changes take the channel editor's
// undo backup after the change, copies before it.
#include "coEditorCommands.h"

#include "coEditor.h"
#include "coNode.h"

#include "chanedit/editor.h"
#include "channel/channel.h"

namespace {

// Runs editing commands against the editor's database while keeping the node selection, the
// channel editor and the drawn view in step. Commands without a node argument take the selection's
// current node from here, and a null editor simply gives no node. Selection commands pass the
// outcome on to the channel editor and ask for no redraw. Commands that change nodes or their
// flags finish through the expose callback, except that deleting everything redraws only on
// request.
CoNode* CurrentNode(CoEditor* e) {
    return e ? CoSelectionGetCurrentNode(e->database) : nullptr;
}

void BackupTwice(CoEditor* e) {
    coEditorBackupChannels(e);
    coEditorBackupChannels(e);
}

// Gives every node below node the hidden state of on, once per path that reaches it.
void HideBelow(CoNode* node, bool on) {
    // Setting the state rather than flipping it matters here: a node reached along two paths is
    // visited twice and still ends up right.
    for (int i = 0; i < CoNodeGetNumChildren(node); ++i) {
        CoNode* child = CoNodeGetChild(node, i);
        if (on)
            CoNodeFlag(child, CO_HIDDEN);
        else
            CoNodeUnFlag(child, CO_HIDDEN);
        HideBelow(child, on);
    }
}

} // namespace

void coEditorShowNodeChannel(CoEditor* e, CoNode* node) {
    if (!e || !e->channelEditor) return;
    // Clearing comes before the node check, so a null node or one without a channel still drops
    // the old mark; the current channel is then left as it was.
    ChSetSelected(e->channelEditor->root, 0);
    if (!node || !node->channel) return;
    ChSetSelected(node->channel, 1);
    CeSetCurrentChannel(e->channelEditor, node->channel);
}

void CoEditorDoSelectAll(CoEditor* e) {
    if (!e) return;
    CoSelectionSelectAll(e->database);
    if (!e->channelEditor) return;
    Channel* top = CeGetTopLevelChannel(e->channelEditor);
    ChSetSelected(top, 1);
    CeSetCurrentChannel(e->channelEditor, top);
}

void CoEditorDoDeselectAll(CoEditor* e) {
    if (!e) return;
    CoSelectionDeselectAll(e->database);
    if (!e->channelEditor) return;
    ChSetSelected(CeGetTopLevelChannel(e->channelEditor), 0);
    // Selecting all makes the top-level channel current, whereas this leaves the channel editor
    // with no current channel.
    CeSetCurrentChannel(e->channelEditor, nullptr);
}

void CoEditorDoSelectPrevious(CoEditor* e) {
    if (!e) return;
    CoSelectionPrevious(e->database);
    coEditorShowNodeChannel(e, CurrentNode(e));
}

void CoEditorDoSelectNext(CoEditor* e) {
    if (!e) return;
    CoSelectionNext(e->database);
    coEditorShowNodeChannel(e, CurrentNode(e));
}

static void SelectByType(CoEditor* e, int type, bool next) {
    // With no node of the type, this returns before the first step, so the selection stays put.
    if (!e || CoDatabaseCountNodes(e->database, type) < 1) return;
    // The count may be the root alone, which stepping never reaches: a full round is the limit.
    const int limit = CoDatabaseGetSize(e->database) + 1;
    // Five nodes give at most 6 steps. Each one is a full select command, so the channel editor
    // follows through the nodes in between, and a round without a match leaves the last node
    // stepped to current.
    for (int step = 0; step < limit; ++step) {
        if (next)
            CoEditorDoSelectNext(e);
        else
            CoEditorDoSelectPrevious(e);
        CoNode* n = CurrentNode(e);
        if (n && n->type == type) return;
    }
}

void CoEditorDoSelectPreviousType(CoEditor* e, int type) { SelectByType(e, type, false); }
void CoEditorDoSelectNextType(CoEditor* e, int type) { SelectByType(e, type, true); }

void CoEditorDoDelete(CoEditor* e, int branch) {
    CoNode* n = CurrentNode(e);
    // Without a current node nothing is disposed, yet the redraw and the backups below still run.
    if (n) {
        if (branch)
            CoNodeDisposeBranch(&n, 0);
        else
            CoNodeDispose(&n);
    }
    CoEditorCallExposeCallback(e, 1, 1);
    BackupTwice(e);
}

void CoEditorDoDeleteSelected(CoEditor* e, int wholeBranches) {
    const int n = CoSelectionGetNum(e->database);
    // One disposal can remove several selected paths, so the live count is tested as well as the
    // starting one: with 3 paths, if the first pass removes two, the loop ends after the second.
    for (int i = 0; i < n && CoSelectionGetNum(e->database) > 0; ++i) {
        // The last path is looked up afresh on each pass because the previous disposal may have
        // changed the list.
        CoSelectionPath* last = CoSelectionGetPath(e->database, CoSelectionGetNum(e->database) - 1);
        CoNode* node = CoSelectionGetLastNodeFromPath(last);
        if (!node) break;
        CoNodeDisposeBranch(&node, wholeBranches ? 0 : 1);
    }
    CoEditorCallExposeCallback(e, 1, 1);
    BackupTwice(e);
}

void CoEditorDoDeleteAll(CoEditor* e, int redraw) {
    CoNode* root = CoEditorGetRoot(e);
    // The address passed is that of a local copy, so a write through it does not reach the
    // editor's own state.
    CoNodeDisposeBranch(&root, 0);
    if (redraw) CoEditorCallExposeCallback(e, 1, 1);
    BackupTwice(e);
}

void CoEditorDoCopy(CoEditor* e, int branch) {
    CoNode* n = CurrentNode(e);
    if (!n) return;
    // Taken only once there is a node to copy, so a command that does nothing leaves no backup
    // behind.
    coEditorBackupChannels(e);
    if (branch)
        CoNodeCopyBranch(n, 0, 0);
    else
        CoNodeCopy(n);
    CoEditorCallExposeCallback(e, 1, 1);
}

void CoEditorDoSetLayers(CoEditor* e, int branch, int which, int count, int values[]) {
    CoNode* n = CurrentNode(e);
    if (!n) return;
    if (branch)
        CoNodeSetLayersBranch(n, which, count, values);
    else
        CoNodeSetLayers(n, which, count, values);
    CoEditorCallExposeCallback(e, 1, 1);
    BackupTwice(e);
}

void CoEditorDoCollapse(CoEditor* e) {
    CoNode* n = CurrentNode(e);
    if (!n) return;
    if (CoNodeCompareFlag(n, CO_COLLAPSED))
        CoNodeUnFlag(n, CO_COLLAPSED);
    else
        CoNodeFlag(n, CO_COLLAPSED);
    CoEditorCallExposeCallback(e, 1, 1);
}

void CoEditorToggleHide(CoEditor* e, CoNode* node, int branch) {
    if (!node) return;
    // Decided once from the node itself and then imposed on the branch: a visible node with a
    // hidden child hides both, and the next call shows both.
    const bool hide = !CoNodeCompareFlag(node, CO_HIDDEN);
    if (hide)
        CoNodeFlag(node, CO_HIDDEN);
    else
        CoNodeUnFlag(node, CO_HIDDEN);
    if (branch) HideBelow(node, hide);
    CoEditorCallExposeCallback(e, 0, 1);
}

void CoEditorDoShowParts(CoEditor* e) {
    CoNode* n = CurrentNode(e);
    if (!n) return;
    CoNodeUnFlagParts(n, CO_HIDDEN);
    CoEditorCallExposeCallback(e, 1, 1);
}

void CoEditorDoHideParts(CoEditor* e) {
    CoNode* n = CurrentNode(e);
    if (!n) return;
    CoNodeFlagParts(n, CO_HIDDEN);
    CoEditorCallExposeCallback(e, 1, 1);
}

void CoEditorDoPop(CoEditor* e) {
    if (CurrentNode(e)) CoSelectionPop(e->database);
}

void CoEditorDoPush(CoEditor* e) {
    if (CurrentNode(e)) CoSelectionPush(e->database);
}

void CoEditorDoReset(CoEditor* e) {
    CoNode* n = CurrentNode(e);
    // A node found implies a non-null editor, which is why e is not tested again before its
    // channel editor is read.
    if (n && e->channelEditor) CeChannelReset(e->channelEditor, n->channel);
}
