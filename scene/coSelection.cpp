// Selection paths and the selection of a database. A path names a node by the way down to it
// from the root, so a node with several parents can be selected under one parent and not under
// another. Paths that a graph edit broke are dropped by the validation after each edit.
#include "coNode.h"

#include <cstdio>
#include <cstdlib>

namespace {

// Keeps a database's list of selected paths, the current path among them, and the matching flags
// on the nodes. A path holds two parallel lists, the child index and the node at each step down;
// the root is left out, so an empty path stands for the root. Paths are built upward from a node,
// then handed to the selection, which owns and frees them. SelectPath and DeselectIndex change
// list, current path and flags together, and the public calls go through them or
// CoSelectionDeselectAll. The current path points into the list and is not a second owner.
CoSelection* Selection(const CoDatabase* db) { return db ? db->selection : nullptr; }

// Takes ownership of path in every case: it is either stored or disposed of.
void SelectPath(CoDatabase* db, CoSelectionPath* path) {
    CoSelection* sel = db->selection;
    int before = CoPointerListGetSize(sel->paths);
    CoPointerListAdd(sel->paths, path);
    // CoPointerListAdd returns nothing, so a failed add shows up just in the size.
    if (CoPointerListGetSize(sel->paths) != before + 1) {
        CoSelectionDisposePath(&path); // no room to keep it
        return;
    }
    sel->current = path;
    CoNode* last = CoSelectionGetLastNodeFromPath(path);
    CoNodeFlag(last, CO_SELECTED);
    // The flag is cleared on the whole database first, so that one node at most is current
    // afterwards.
    CoNodeUnFlagAll(db, CO_CURRENT);
    CoNodeFlag(last, CO_CURRENT);
}

void DeselectIndex(CoDatabase* db, int index) {
    CoSelection* sel = db->selection;
    auto* path = static_cast<CoSelectionPath*>(CoPointerListGet(sel->paths, index));
    if (!path)
        return;
    // The flags need the path's last node, so they are cleared before the path is freed.
    CoNodeUnFlag(CoSelectionGetLastNodeFromPath(path), CO_SELECTED | CO_CURRENT);
    // Without this, current would point at freed memory. No other path takes its place, so there
    // is no current node until one is chosen.
    if (sel->current == path)
        sel->current = nullptr;
    CoPointerListRemove(sel->paths, index);
    CoSelectionDisposePath(&path);
}

} // namespace

CoSelectionPath* CoSelectionAllocatePath() {
    // The zeroed memory leaves firstHighlighted at 0, which highlights a new path from its first
    // node.
    auto* path = static_cast<CoSelectionPath*>(std::calloc(1, sizeof(CoSelectionPath)));
    if (!path)
        return nullptr;
    path->indices = CoIntListAllocate(5);
    path->nodes = CoPointerListAllocate(5);
    // Disposing also sets path to null, so a half-built path is returned as null.
    if (!path->indices || !path->nodes)
        CoSelectionDisposePath(&path);
    return path;
}

void CoSelectionDisposePath(CoSelectionPath** path) {
    if (!path || !*path)
        return;
    CoIntListDispose(&(*path)->indices);
    CoPointerListDispose(&(*path)->nodes);
    std::free(*path);
    *path = nullptr;
}

int CoSelectionGetPathSize(const CoSelectionPath* path) {
    return path ? CoPointerListGetSize(path->nodes) : 0;
}

CoNode* CoSelectionGetNodeFromPath(const CoSelectionPath* path, int index) {
    return path ? static_cast<CoNode*>(CoPointerListGet(path->nodes, index)) : nullptr;
}

CoNode* CoSelectionGetLastNodeFromPath(const CoSelectionPath* path) {
    return CoSelectionGetNodeFromPath(path, CoSelectionGetPathSize(path) - 1);
}

void CoSelectionAddEdgeToPath(CoSelectionPath* path, CoNode* parent, CoNode* child, int append) {
    if (!path || !parent || !child)
        return;
    // The index is looked up now and stored; it goes stale if the parent's children are later
    // reordered.
    int index = CoNodeFindChild(parent, child);
    if (index < 0)
        return;
    int n = CoSelectionGetPathSize(path);
    if (append) {
        CoIntListAdd(path->indices, index);
        CoPointerListAdd(path->nodes, child);
    } else {
        CoIntListInsert(path->indices, index, 0);
        CoPointerListInsert(path->nodes, child, 0);
    }
    // Both lists grow together or not at all.
    if (CoIntListGetSize(path->indices) != CoPointerListGetSize(path->nodes)) {
        // The entry just added sits at n after an append and at 0 after an insert. If a path of 3
        // gets a fourth index but no fourth node, index entry 3 is removed again.
        if (CoIntListGetSize(path->indices) > n)
            CoIntListRemove(path->indices, append ? n : 0);
        if (CoPointerListGetSize(path->nodes) > n)
            CoPointerListRemove(path->nodes, append ? n : 0);
    }
}

int CoSelectionComparePaths(const CoSelectionPath* a, const CoSelectionPath* b) {
    if (!a || !b)
        return 0;
    // Both lists must match, so the same node reached through different parents counts as two
    // different paths.
    return CoIntListCompare(a->indices, b->indices) == 1 &&
           CoPointerListCompare(a->nodes, b->nodes) == 1;
}

CoSelectionPath* CoSelectionPathToNode(CoNode* node) {
    if (!node)
        return nullptr;
    CoSelectionPath* path = CoSelectionAllocatePath();
    if (!path)
        return nullptr;
    CoNode* root = node->database ? node->database->root : nullptr;
    CoNode* n = node;
    // The walk follows first parents and inserts at the front. For root > a > b > c it puts in c,
    // b, then a, giving a, b, c. The root itself, or a node without parents, gives an empty path,
    // which is distinct from the null returned on failure.
    while (n != root && CoNodeGetNumParents(n) > 0) {
        CoNode* parent = CoNodeGetParent(n, 0);
        int before = CoSelectionGetPathSize(path);
        CoSelectionAddEdgeToPath(path, parent, n, 0);
        // An unchanged size means the edge was not added; carrying on would leave a gap in the
        // path.
        if (CoSelectionGetPathSize(path) == before) {
            CoSelectionDisposePath(&path); // could not grow: no half path
            return nullptr;
        }
        n = parent;
    }
    return path;
}

int CoSelectionIsPathValid(const CoDatabase* database, const CoSelectionPath* path) {
    if (!database || !path)
        return 0;
    int n = CoSelectionGetPathSize(path);
    if (CoIntListGetSize(path->indices) != n)
        return 0;
    if (n == 0)
        return 1;
    const CoNode* at = database->root;
    for (int i = 0; i < n; ++i) {
        // Each stored index must still lead to the stored node. For indices 0, 1 and nodes a, c,
        // child 0 of the root must be a and child 1 of a must be c, so a reordering breaks a path
        // as surely as a removal.
        CoNode* next = CoNodeGetChild(at, CoIntListGet(path->indices, i));
        if (!next || next != CoSelectionGetNodeFromPath(path, i))
            return 0;
        at = next;
    }
    return 1;
}

void CoSelectionSetMode(CoDatabase* database, int mode) {
    if (Selection(database))
        database->selection->mode = mode;
}

// A non-empty path passes to the selection and must not be used by the caller afterwards, as it
// may already be freed. It must not be one the selection holds, because replacing the selection
// frees those first. A null or empty path stays with the caller and clears the selection, except
// in mode 2.
void CoSelectionAddPath(CoDatabase* database, CoSelectionPath* path, int toggle) {
    CoSelection* sel = Selection(database);
    if (!sel)
        return;
    if (!path || CoSelectionGetPathSize(path) == 0) {
        if (sel->mode != 2)
            CoSelectionDeselectAll(database);
        return;
    }
    // Mode 1 replaces the selection whatever toggle says, mode 0 replaces it without toggle, and
    // mode 2 replaces it with toggle. In the remaining cases the path is added, or removed if
    // already present.
    bool single = sel->mode == 1 || (sel->mode == 0 && !toggle) || (sel->mode == 2 && toggle);
    if (single) {
        CoSelectionDeselectAll(database);
        SelectPath(database, path);
        return;
    }
    for (int i = 0; i < CoPointerListGetSize(sel->paths); ++i) {
        auto* selected = static_cast<CoSelectionPath*>(CoPointerListGet(sel->paths, i));
        if (CoSelectionComparePaths(selected, path)) {
            DeselectIndex(database, i);
            // The selected copy was dropped, and the incoming duplicate is not stored, so it is
            // freed here.
            CoSelectionDisposePath(&path);
            return;
        }
    }
    SelectPath(database, path);
}

void CoSelectionAddNodePaths(CoNode* node, int toggle) {
    if (!node)
        return;
    CoSelectionPath* path = CoSelectionPathToNode(node);
    // This has to be read before CoSelectionAddPath, which may free the path.
    bool empty = CoSelectionGetPathSize(path) == 0;
    CoSelectionAddPath(node->database, path, toggle); // a non-empty path belongs to it now
    if (empty)
        CoSelectionDisposePath(&path); // an empty path stays with its maker
}

void CoSelectionSelectAll(CoDatabase* database) {
    if (!Selection(database))
        return;
    for (int i = 0; i < CoDatabaseGetSize(database); ++i) {
        CoSelectionPath* path = CoSelectionPathToNode(CoDatabaseGetNode(database, i));
        // SelectPath is called directly, so the mode plays no part, and each path added becomes
        // the current one in turn.
        if (path)
            SelectPath(database, path);
    }
}

void CoSelectionDeselectAll(CoDatabase* database) {
    CoSelection* sel = Selection(database);
    if (!sel)
        return;
    for (int i = CoPointerListGetSize(sel->paths) - 1; i >= 0; --i) {
        auto* path = static_cast<CoSelectionPath*>(CoPointerListGet(sel->paths, i));
        CoSelectionDisposePath(&path);
    }
    // The list still holds the freed pointers until this call, so nothing may read it between the
    // loop and here.
    CoPointerListClear(sel->paths);
    sel->current = nullptr;
    CoNodeUnFlagAll(database, CO_SELECTED | CO_CURRENT);
}

namespace {

void SelectOnly(CoDatabase* db, CoNode* node) {
    CoSelectionDeselectAll(db);
    CoSelectionPath* path = CoSelectionPathToNode(node);
    // If no path can be built, the selection stays empty, since the old one is already gone.
    if (path)
        SelectPath(db, path);
}

} // namespace

void CoSelectionPrevious(CoDatabase* database) {
    int size = CoDatabaseGetSize(database);
    if (!Selection(database) || size < 2)
        return;
    int at = CoDatabaseGetIndexFromNode(database, CoSelectionGetCurrentNode(database));
    // Index 0 is stepped over. With 5 nodes, 3 goes to 2, and 1 wraps to 4; an index below 1 also
    // goes to 4.
    int index = at <= 1 ? size - 1 : at - 1;
    SelectOnly(database, CoDatabaseGetNode(database, index));
}

void CoSelectionNext(CoDatabase* database) {
    int size = CoDatabaseGetSize(database);
    if (!Selection(database) || size < 2)
        return;
    int at = CoDatabaseGetIndexFromNode(database, CoSelectionGetCurrentNode(database));
    // The wrap mirrors the one above: with 5 nodes, 2 goes to 3, and 4 or an index below 1 goes to
    // 1.
    int index = at < 1 || at >= size - 1 ? 1 : at + 1;
    SelectOnly(database, CoDatabaseGetNode(database, index));
}

namespace {

// Moves a node of the current path one place among its siblings (by -1 or +1), the deepest
// node that can move first.
void MoveOnPath(CoDatabase* db, int by) {
    CoSelectionPath* path = CoSelectionGetCurrentPath(db);
    if (!path)
        return;
    for (int a = CoSelectionGetPathSize(path) - 1; a >= 0; --a) {
        CoNode* p = CoSelectionGetNodeFromPath(path, a);
        // The path leaves the root out, so the parent of its first node is the root.
        CoNode* q = a == 0 ? db->root : CoSelectionGetNodeFromPath(path, a - 1);
        int n = CoNodeGetNumChildren(q);
        int c = CoNodeFindChild(q, p);
        int to = c + by;
        if (n > 1 && c >= 0 && to >= 0 && to < n) {
            // The neighbour is read first, because the next line overwrites its slot. With
            // children x, y, z and y moved by -1, slot 0 gets y, slot 1 gets x, and the path's
            // index becomes 0 so that it still leads to y.
            CoNode* other = CoNodeGetChild(q, to);
            CoPointerListReplace(q->children, to, p);
            CoPointerListReplace(q->children, c, other);
            CoIntListReplace(path->indices, a, to);
            return;
        }
    }
}

} // namespace

void CoSelectionPush(CoDatabase* database) {
    if (database)
        MoveOnPath(database, -1);
}

void CoSelectionPop(CoDatabase* database) {
    if (database)
        MoveOnPath(database, 1);
}

int CoSelectionGetNum(const CoDatabase* database) {
    CoSelection* sel = Selection(database);
    return sel ? CoPointerListGetSize(sel->paths) : 0;
}

// The path returned still belongs to the selection and is gone once it is deselected.
CoSelectionPath* CoSelectionGetPath(const CoDatabase* database, int index) {
    CoSelection* sel = Selection(database);
    return sel ? static_cast<CoSelectionPath*>(CoPointerListGet(sel->paths, index)) : nullptr;
}

CoSelectionPath* CoSelectionGetCurrentPath(const CoDatabase* database) {
    CoSelection* sel = Selection(database);
    return sel ? sel->current : nullptr;
}

void CoSelectionSetCurrentNode(CoDatabase* database, CoNode* node) {
    CoSelection* sel = Selection(database);
    // Returning early for the node already current keeps its present path, which matters when
    // several selected paths end at that node. Otherwise the last match in the list wins, and
    // without a match nothing changes.
    if (!sel || !node || CoSelectionGetCurrentNode(database) == node)
        return;
    for (int i = 0; i < CoPointerListGetSize(sel->paths); ++i) {
        auto* path = static_cast<CoSelectionPath*>(CoPointerListGet(sel->paths, i));
        if (CoSelectionGetLastNodeFromPath(path) == node)
            sel->current = path;
    }
}

CoNode* CoSelectionGetCurrentNode(const CoDatabase* database) {
    if (CoDatabaseGetSize(database) == 0 || CoSelectionGetNum(database) == 0)
        return nullptr;
    return CoSelectionGetLastNodeFromPath(CoSelectionGetCurrentPath(database));
}

void CoSelectionValidate(CoDatabase* database) {
    CoSelection* sel = Selection(database);
    if (!sel)
        return;
    // Going backwards keeps the indices still to be visited right when DeselectIndex removes an
    // entry.
    for (int i = CoPointerListGetSize(sel->paths) - 1; i >= 0; --i) {
        auto* path = static_cast<CoSelectionPath*>(CoPointerListGet(sel->paths, i));
        if (!CoSelectionIsPathValid(database, path))
            DeselectIndex(database, i);
    }
}

void CoSelectionDump(const CoDatabase* database, int ignored) {
    (void)ignored;
    int n = CoSelectionGetNum(database);
    std::printf("CoSelectionDump ---------\n");
    std::printf(" Size: %d\n", n);
    for (int i = 0; i < n; ++i) {
        CoSelectionPath* path = CoSelectionGetPath(database, i);
        std::printf(" Path %d:\n", i);
        // Nodes are printed from just below the root down to the selected one.
        for (int k = 0; k < CoSelectionGetPathSize(path); ++k)
            std::printf("  node: %s\n", CoSelectionGetNodeFromPath(path, k)->name);
    }
    if (CoNode* current = CoSelectionGetCurrentNode(database))
        std::printf(" Current Node: %s\n", current->name);
    std::printf("\n");
}
