// Scene nodes: allocation and disposal, links between parents and children with the cycle test,
// flags and their recursive forms, accessors and the node dump.
#include "coNode.h"

#include "coNodeInternal.h"

#include "channel/channel.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <unordered_set>
#include <vector>

namespace {

// Keeps the scene graph, in which a node may have several parents and each link is stored twice,
// in the parent's children and in the child's parents. A new node starts under the database's
// root, and one that loses its last parent goes back there while the database has a root.
// CoNodeLink makes a link without asking about cycles; the public add, insert and replace calls
// run MakesCycle first and validate the selection afterwards. Disposal detaches a node from its
// neighbours, then runs its callbacks and frees the record.
char* CopyName(const char* name) {
    const char* n = name ? name : "";
    size_t len = std::strlen(n);
    auto* copy = static_cast<char*>(std::malloc(len + 1));
    if (copy)
        std::memcpy(copy, n, len + 1);
    return copy;
}

// Frees only the record and what it owns; links held by other nodes must be gone by now. A node
// whose allocation broke off early has no channel yet, hence the test.
void FreeNodeRecord(CoNode* node) {
    CoPointerListDispose(&node->parents);
    CoPointerListDispose(&node->children);
    if (node->channel)
        ChDispose(&node->channel);
    std::free(node->name);
    std::free(node->methods);
    std::free(node);
}

// Takes child out of parent's children and parent out of child's parents.
void Unlink(CoNode* parent, CoNode* child) {
    CoPointerListRemovePtr(parent->children, child);
    CoPointerListRemovePtr(child->parents, parent);
}

// The owner's index moves when the parents list changes; a part whose owner went is no part.
void FixPartOwner(CoNode* node, CoNode* owner) {
    // With parents {root, A} and owner A the index is 1; once root is taken out, A is found at 0.
    // The caller must fetch owner before it changes the parents list, since the old index may
    // point elsewhere afterwards.
    if (node->isPart)
        node->partOwnerIndex = CoPointerListFind(node->parents, owner);
    if (node->isPart && node->partOwnerIndex < 0) {
        node->isPart = 0;
        node->partOwnerIndex = -1;
    }
}

} // namespace

CoNode* CoNodeAllocate(CoDatabase* database, const char* name, int type, int withMethods) {
    if (!database)
        return nullptr;
    auto* node = static_cast<CoNode*>(std::calloc(1, sizeof(CoNode)));
    if (!node)
        return nullptr;
    node->name = CopyName(name);
    node->type = type;
    node->database = database;
    node->parents = CoPointerListAllocate(5);
    node->children = CoPointerListAllocate(5);
    // calloc left 0 here, which would mean the first parent.
    node->partOwnerIndex = -1;
    if (withMethods) {
        node->methods = static_cast<CoNodeMethods*>(std::calloc(1, sizeof(CoNodeMethods)));
        if (node->methods) {
            node->methods->motionPathMode = 1;
            for (int32_t& w : node->methods->lastPicked.word)
                w = -1;
        }
    }
    if (!node->name || !node->parents || !node->children || (withMethods && !node->methods)) {
        FreeNodeRecord(node);
        return nullptr;
    }
    node->channel = ChAllocate(node->name);
    CoNode* root = database->root;
    if (!root)
        return node; // the root itself, while its database is being made
    int size = CoPointerListGetSize(database->nodes);
    // Places the new node in the schematic straight below the last one in the list: a last Y of 0
    // gives -86.
    if (size >= 2) {
        auto* last = static_cast<CoNode*>(CoPointerListGet(database->nodes, size - 1));
        node->schematicX = last->schematicX;
        node->schematicY = int16_t(last->schematicY - 86);
    }
    CoPointerListAdd(database->nodes, node);
    if (CoPointerListGetSize(database->nodes) != size + 1 ||
        !CoNodeLink(database, root, node, 1, 0)) {
        CoPointerListRemovePtr(database->nodes, node);
        FreeNodeRecord(node);
        return nullptr;
    }
    ChSetFather(node->channel, root->channel);
    return node;
}

// Makes the link in both directions and returns 1, or returns 0 when it is refused. It does not
// look for cycles, so callers taking arbitrary nodes must run MakesCycle first. A negative index
// is refused even when append is set.
int CoNodeLink(CoDatabase* database, CoNode* parent, CoNode* child, int append, int index) {
    if (!parent || !child || parent == child || index == -1 || index < -1 ||
        CoPointerListFind(parent->children, child) >= 0)
        return 0;
    if (!database || !database->root)
        return 0;
    CoNode* root = database->root;
    // Read before the parents list changes, because the owner is stored as an index into it.
    CoNode* owner = CoNodeGetPartOwner(child);
    // A child that hangs under the root alone is moved, not shared: its parents go from {root} to
    // {root, parent} to {parent}.
    bool underRootOnly = CoPointerListGetSize(child->parents) == 1 &&
                         CoPointerListGet(child->parents, 0) == root && parent != root;
    // Grow both lists before taking anything away, so a failing allocation changes nothing.
    int childrenBefore = CoPointerListGetSize(parent->children);
    if (append || index >= childrenBefore)
        CoPointerListAdd(parent->children, child);
    else
        CoPointerListInsert(parent->children, child, index);
    // The insert can return 1 although the storage did not grow, so the count decides.
    if (CoPointerListGetSize(parent->children) != childrenBefore + 1)
        return 0;
    if (CoPointerListFind(child->parents, parent) < 0) {
        int parentsBefore = CoPointerListGetSize(child->parents);
        CoPointerListAdd(child->parents, parent);
        if (CoPointerListGetSize(child->parents) != parentsBefore + 1) {
            // Takes back the first half, or the parent would list a child that does not know it.
            CoPointerListRemovePtr(parent->children, child);
            return 0;
        }
    }
    if (underRootOnly)
        Unlink(root, child);
    FixPartOwner(child, owner);
    return 1;
}

namespace {

// Marks child and everything below it with the visit flag; says whether target got it.
bool MarksReach(CoNode* child, CoNode* target) {
    // CO_VISITED must be clear on the whole database before this runs, since a node already marked
    // is skipped and not followed further. The explicit stack keeps deep graphs from using up the
    // call stack.
    std::vector<CoNode*> stack{child};
    while (!stack.empty()) {
        CoNode* n = stack.back();
        stack.pop_back();
        if (n->flags & CO_VISITED)
            continue;
        n->flags |= CO_VISITED;
        for (int i = 0; i < CoPointerListGetSize(n->children); ++i)
            stack.push_back(static_cast<CoNode*>(CoPointerListGet(n->children, i)));
    }
    return target->flags & CO_VISITED;
}

// The child hangs under the root alone: move it to the end of the root's children, in place.
void MoveToEndOfRoot(CoNode* root, CoNode* child) {
    CoPointerList* kids = root->children;
    int at = CoPointerListFind(kids, child);
    if (at < 0)
        return;
    // Shifting in place needs no allocation and so cannot fail: moving A in {A, B, C} gives {B, C,
    // A}. The child's parents list needs no change.
    for (int i = at; i + 1 < kids->count; ++i)
        kids->items[i] = kids->items[i + 1];
    kids->items[kids->count - 1] = child;
}

bool OnlyUnderRoot(const CoNode* child) {
    CoNode* root = child->database ? child->database->root : nullptr;
    return root && CoPointerListGetSize(child->parents) == 1 &&
           CoPointerListGet(child->parents, 0) == root;
}

// Is parent below child? Linking would then close a cycle. As the link made for the test and
// taken away again would, a child that hung under the root alone ends as its last child.
bool MakesCycle(CoNode* parent, CoNode* child) {
    CoDatabase* db = parent->database;
    if (CoPointerListFind(parent->children, child) >= 0)
        return false; // no link to make: the link itself is refused
    if (OnlyUnderRoot(child) && parent != db->root)
        MoveToEndOfRoot(db->root, child);
    // Cleared before, so that old marks cannot cut the walk short and hide a cycle, and again
    // after, so that none are left for the next walk.
    CoNodeUnFlagAll(db, CO_VISITED);
    bool cycle = MarksReach(child, parent);
    CoNodeUnFlagAll(db, CO_VISITED);
    // With a cycle the caller returns at once, so the selection is validated here; otherwise the
    // caller does it after linking.
    if (cycle)
        CoSelectionValidate(db);
    return cycle;
}

} // namespace

int CoNodeAddChild(CoNode* parent, CoNode* child) {
    if (!parent || !child || parent == child || parent->database != child->database)
        return 0;
    // A cycle must be kept out, because CoNodeDump and CoNodeDisposeBranch recurse down the
    // children with no record of visited nodes.
    if (MakesCycle(parent, child))
        return 0;
    int result = CoNodeLink(parent->database, parent, child, 1, 0);
    CoSelectionValidate(parent->database);
    return result;
}

int CoNodeInsertChild(CoNode* parent, CoNode* child, int index) {
    if (!parent || !child || parent == child || index < 0 ||
        parent->database != child->database)
        return 0;
    if (MakesCycle(parent, child))
        return 0;
    int result = CoNodeLink(parent->database, parent, child, 0, index);
    CoSelectionValidate(parent->database);
    return result;
}

int CoNodeReplaceChild(CoNode* parent, int index, CoNode* child) {
    if (!parent || !child || parent == child || index < 0 ||
        index >= CoNodeGetNumChildren(parent) || parent->database != child->database)
        return 0;
    int at = CoNodeFindChild(parent, child);
    if (at >= 0 && at != index)
        return 0; // already a child elsewhere: one link only
    if (MakesCycle(parent, child))
        return 0;
    // The old child goes only after the cycle test, so a refused call leaves it in place. Under a
    // parent other than the root, {A, B, C} with D at 1 becomes {A, C} and then {A, D, C}.
    CoNodeRemoveChild(parent, index);
    int result = CoNodeLink(parent->database, parent, child, 0, index);
    CoSelectionValidate(parent->database);
    return result;
}

// Ends one link but never destroys the child. A child whose only parent this was goes to the end
// of the root's children, so for such a child of the root itself the count stays the same.
void CoNodeRemoveChild(CoNode* parent, int index) {
    if (!parent || index < 0 || index >= CoNodeGetNumChildren(parent))
        return;
    auto* child = static_cast<CoNode*>(CoPointerListGet(parent->children, index));
    CoDatabase* db = parent->database;
    CoNode* root = db ? db->root : nullptr;
    bool orphan = CoNodeGetNumParents(child) == 1 && root;
    if (orphan && parent == root) {
        MoveToEndOfRoot(root, child); // taken away and linked again as the root's last child
        CoSelectionValidate(db);
        return;
    }
    CoNode* owner = CoNodeGetPartOwner(child);
    if (orphan) {
        // Link under the root before the last link goes, so that no failing allocation can
        // leave the child without a parent; when it cannot be linked, nothing changes.
        int kids = CoPointerListGetSize(root->children);
        CoPointerListAdd(root->children, child);
        if (CoPointerListGetSize(root->children) != kids + 1)
            return;
        int parents = CoPointerListGetSize(child->parents);
        CoPointerListAdd(child->parents, root);
        if (CoPointerListGetSize(child->parents) != parents + 1) {
            // kids is the count before the add, which is the index of the entry just appended.
            CoPointerListRemove(root->children, kids);
            return;
        }
    }
    CoPointerListRemove(parent->children, index);
    CoPointerListRemovePtr(child->parents, parent);
    FixPartOwner(child, owner);
    CoSelectionValidate(db);
}

void CoNodeRemoveAllChildren(CoNode* parent) {
    if (!parent)
        return;
    // Counts down so that removals do not shift the entries still to come. Children that have only
    // the root as parent stay in its list: {A, B, C} ends as {C, B, A}, and a loop until empty
    // would not finish. An index of -1 makes the call do nothing.
    for (int i = CoNodeGetNumChildren(parent) - 1; i >= 0; --i)
        CoNodeRemoveChild(parent, i < CoNodeGetNumChildren(parent) ? i : -1);
}

CoNode* CoNodeGetChild(const CoNode* node, int index) {
    return node ? static_cast<CoNode*>(CoPointerListGet(node->children, index)) : nullptr;
}
int CoNodeFindChild(const CoNode* node, const CoNode* child) {
    return node ? CoPointerListFind(node->children, child) : -1;
}
int CoNodeGetNumChildren(const CoNode* node) {
    return node ? CoPointerListGetSize(node->children) : 0;
}
CoNode* CoNodeGetParent(const CoNode* node, int index) {
    return node ? static_cast<CoNode*>(CoPointerListGet(node->parents, index)) : nullptr;
}
int CoNodeFindParent(const CoNode* node, const CoNode* parent) {
    return node ? CoPointerListFind(node->parents, parent) : -1;
}
int CoNodeGetNumParents(const CoNode* node) {
    return node ? CoPointerListGetSize(node->parents) : 0;
}

// Makes part a part of node, which must already be one of its parents; otherwise, and for a null
// node, the part mark is cleared.
void CoNodeSetPart(CoNode* node, CoNode* part) {
    if (!part)
        return;
    int index = node ? CoPointerListFind(part->parents, node) : -1;
    part->isPart = index >= 0;
    part->partOwnerIndex = index;
}

CoNode* CoNodeGetPartOwner(const CoNode* node) {
    if (!node || !node->isPart)
        return nullptr;
    return CoNodeGetParent(node, node->partOwnerIndex);
}

void CoNodeDispose(CoNode** pointer) {
    if (!pointer || !*pointer)
        return;
    CoNode* node = *pointer;
    // A protected node stays, and the caller's pointer stays non-null to show it.
    if (node->flags & CO_PROTECTED)
        return;
    CoDatabase* db = node->database;
    if (db && db->root == node)
        db->root = nullptr; // the database is going: nothing is linked back under its root
    // Unless the root itself is going, children with no other parent move under the root here
    // rather than being disposed with the node.
    CoNodeRemoveAllChildren(node);
    if (CoNodeGetNumChildren(node) > 0 && db && db->root) {
        return; // a child could not be linked under the root: keep the node rather than lose it
    }
    for (int i = CoNodeGetNumParents(node) - 1; i >= 0; --i) {
        CoNode* parent = CoNodeGetParent(node, i);
        int k;
        // Removal can fail when the shrinking reallocation does; without the break this loop would
        // then never end.
        while ((k = CoPointerListFind(parent->children, node)) >= 0)
            if (!CoPointerListRemove(parent->children, k))
                break;
    }
    if (db)
        CoPointerListRemovePtr(db->nodes, node);
    if (node->channel)
        ChCutChildFromParent(node->channel);
    CoSelectionValidate(db);
    // Both callbacks get a record that still has its name and channel. They must not free the
    // node, which happens just below.
    if (node->disposeFunction)
        node->disposeFunction(node);
    if (node->appDataDisposeFunction)
        node->appDataDisposeFunction(node);
    FreeNodeRecord(node);
    *pointer = nullptr;
}

void CoNodeDisposeBranch(CoNode** pointer, int selectedOnly) {
    if (!pointer || !*pointer)
        return;
    CoNode* node = *pointer;
    // Children go before their parent. The given node is not tested for selection; with
    // selectedOnly an unselected child is passed over without looking below it, and ends up under
    // the root if it has no other parent.
    for (int i = CoNodeGetNumChildren(node) - 1; i >= 0; --i) {
        // Disposing one child can take others with it: if B at index 1 also holds A from index 0,
        // disposing B removes both.
        if (i >= CoNodeGetNumChildren(node))
            continue;
        CoNode* child = CoNodeGetChild(node, i);
        if (!selectedOnly || (child->flags & CO_SELECTED))
            CoNodeDisposeBranch(&child, selectedOnly);
    }
    CoNodeDispose(pointer);
}

CoDatabase* CoNodeGetDatabase(const CoNode* node) { return node ? node->database : nullptr; }
int CoNodeGetType(const CoNode* node) { return node ? node->type : 0; }
const char* CoNodeGetName(const CoNode* node) { return node ? node->name : nullptr; }
Channel* CoNodeGetChannel(const CoNode* node) { return node ? node->channel : nullptr; }
void* CoNodeGetAppData(const CoNode* node) { return node ? node->appData : nullptr; }
CoNodeMethods* CoNodeGetMotionPathPointer(const CoNode* node) {
    return node ? node->methods : nullptr;
}
void CoNodeSetMotionPathMode(CoNode* node, int mode) {
    if (node && node->methods)
        node->methods->motionPathMode = mode;
}
int CoNodeGetMotionPathMode(const CoNode* node) {
    return node && node->methods ? node->methods->motionPathMode : 0;
}

void CoNodeSetName(CoNode* node, char* name, int replaceBlanks) {
    if (!node || !name)
        return;
    // Writes into the caller's buffer, so name must not be a literal: "my light" becomes
    // "my_light".
    if (replaceBlanks)
        for (char* c = name; *c; ++c)
            if (std::isspace(static_cast<unsigned char>(*c)))
                *c = '_';
    // Copied before the old name is freed, so passing the node's own name works too.
    char* copy = CopyName(name);
    if (!copy)
        return; // keep the old name rather than none
    std::free(node->name);
    node->name = copy;
    if (node->channel)
        ChSetName(node->channel, copy);
}

void CoNodeSetAppData(CoNode* node, void* data, CoNodeCopyFunction copyFunction,
                      CoNodeDisposeFunction disposeFunction) {
    if (!node)
        return;
    // Only the new values are stored; a dispose function set earlier is not called for the data it
    // came with.
    node->appData = data;
    node->appDataCopyFunction = copyFunction;
    node->appDataDisposeFunction = disposeFunction;
}

void CoNodeSetDrawSchematicCallback(CoNode* node, CoNodeSchematicFunction function) {
    if (node)
        node->schematicFunction = function;
}

// Flags.
void CoNodeFlag(CoNode* node, uint32_t bits) {
    if (node)
        node->flags |= bits;
}
void CoNodeUnFlag(CoNode* node, uint32_t bits) {
    if (node)
        node->flags &= ~bits;
}
// Gives the shared bits themselves, not 1: flags 6 against 3 gives 2.
uint32_t CoNodeCompareFlag(const CoNode* node, uint32_t bits) {
    return node ? node->flags & bits : 0;
}
void CoNodeFlagAll(CoDatabase* database, uint32_t bits) {
    if (!database)
        return;
    for (int i = 0; i < CoPointerListGetSize(database->nodes); ++i)
        CoNodeFlag(static_cast<CoNode*>(CoPointerListGet(database->nodes, i)), bits);
}
void CoNodeUnFlagAll(CoDatabase* database, uint32_t bits) {
    if (!database)
        return;
    for (int i = 0; i < CoPointerListGetSize(database->nodes); ++i)
        CoNodeUnFlag(static_cast<CoNode*>(CoPointerListGet(database->nodes, i)), bits);
}

namespace {

enum class Walk { Children, Parts, Parents };

// Sets (or clears) the bits down or up the graph; a node that already has any of them (for
// clearing: already lacks any of them) stops the walk there.
void FlagWalk(CoNode* node, uint32_t bits, bool set, Walk walk) {
    if (!node || !bits)
        return;
    std::vector<CoNode*> stack{node};
    while (!stack.empty()) {
        CoNode* n = stack.back();
        stack.pop_back();
        // The bits themselves mark a node as done, so shared nodes are handled once. Setting 3 on
        // a node whose flags are 1 skips it and does not go on from it; clearing 3 there does the
        // same.
        if (set ? (n->flags & bits) != 0 : (n->flags & bits) != bits)
            continue;
        if (set)
            n->flags |= bits;
        else
            n->flags &= ~bits;
        CoPointerList* next = walk == Walk::Parents ? n->parents : n->children;
        for (int i = CoPointerListGetSize(next) - 1; i >= 0; --i) {
            auto* m = static_cast<CoNode*>(CoPointerListGet(next, i));
            // In a parts walk only the starting node may be a non-part; a child that is no part is
            // neither changed nor followed.
            if (walk != Walk::Parts || m->isPart)
                stack.push_back(m);
        }
    }
}

int CompareWalk(const CoNode* node, uint32_t bits, bool up) {
    if (!node)
        return 0;
    std::vector<const CoNode*> stack{node};
    // Visited nodes are remembered in a separate set, because the nodes are const and their flags
    // are what is being asked about. The starting node counts too, and any single bit in common
    // gives 1.
    std::unordered_set<const CoNode*> seen;
    while (!stack.empty()) {
        const CoNode* n = stack.back();
        stack.pop_back();
        if (!seen.insert(n).second)
            continue;
        if (n->flags & bits)
            return 1;
        CoPointerList* next = up ? n->parents : n->children;
        for (int i = 0; i < CoPointerListGetSize(next); ++i)
            stack.push_back(static_cast<const CoNode*>(CoPointerListGet(next, i)));
    }
    return 0;
}

} // namespace

void CoNodeFlagChildren(CoNode* node, uint32_t bits) { FlagWalk(node, bits, true, Walk::Children); }
void CoNodeFlagParts(CoNode* node, uint32_t bits) { FlagWalk(node, bits, true, Walk::Parts); }
void CoNodeFlagParents(CoNode* node, uint32_t bits) { FlagWalk(node, bits, true, Walk::Parents); }
void CoNodeUnFlagChildren(CoNode* node, uint32_t bits) {
    FlagWalk(node, bits, false, Walk::Children);
}
void CoNodeUnFlagParts(CoNode* node, uint32_t bits) { FlagWalk(node, bits, false, Walk::Parts); }
void CoNodeUnFlagParents(CoNode* node, uint32_t bits) {
    FlagWalk(node, bits, false, Walk::Parents);
}
int CoNodeCompareFlagChildren(const CoNode* node, uint32_t bits) {
    return CompareWalk(node, bits, false);
}
int CoNodeCompareFlagParents(const CoNode* node, uint32_t bits) {
    return CompareWalk(node, bits, true);
}

void CoNodeDump(const CoNode* node, int ignored) {
    if (!node)
        return;
    std::printf("Node: %s\n", node->name);
    std::printf("\tflags: %d\n", int(node->flags));
    if (CoNodeGetNumParents(node) > 0) {
        std::printf("  parents:");
        for (int i = 0; i < CoNodeGetNumParents(node); ++i)
            std::printf(" %s", CoNodeGetParent(node, i)->name);
        std::printf("\n");
    }
    if (CoNodeGetNumChildren(node) > 0) {
        std::printf("  kids:");
        for (int i = 0; i < CoNodeGetNumChildren(node); ++i)
            std::printf(" %s", CoNodeGetChild(node, i)->name);
        std::printf("\n");
    }
    std::printf("\n");
    // Recursion follows each link, so a shared node is printed again under each parent the walk
    // reaches. The second argument is only handed down.
    for (int i = 0; i < CoNodeGetNumChildren(node); ++i)
        CoNodeDump(CoNodeGetChild(node, i), ignored);
}
