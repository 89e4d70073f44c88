// Copies of one node and of whole branches. A branch copy copies a node reached through several
// parents once and gives its copy the same several parents; the pairs of source and copy of the
// copy under way are kept in one module-wide list.
#include "coNode.h"

#include "coNodeInternal.h"

#include <vector>

// Even entries hold a source, the entry after it its copy or notCopiedMark. A reference is
// returned so that CoNodeCopyBranch can store the list it allocates on first use; the list is then
// reused.
CoPointerList*& CoNodeCopyPairs() {
    static CoPointerList* pairs = nullptr;
    return pairs;
}

namespace {

// Stands for "reached, not copied" in the pair list, which stores no null pointer.
char notCopiedMark;

CoNode* CopyBranchFrom(CoNode* source, int selectedOnly) {
    CoPointerList* pairs = CoNodeCopyPairs();
    // A node already marked was reached earlier through another parent. With A over B and C, and
    // both over D, the second visit to D returns the first D copy, so it gets linked under both
    // parent copies.
    if (source->flags & CO_VISITED) {
        for (int i = 0; i + 1 < CoPointerListGetSize(pairs); i += 2)
            if (CoPointerListGet(pairs, i) == source) {
                void* copy = CoPointerListGet(pairs, i + 1);
                return copy == &notCopiedMark ? nullptr : static_cast<CoNode*>(copy);
            }
        return nullptr;
    }
    CoNode* copy = nullptr;
    if (!selectedOnly || (source->flags & CO_SELECTED))
        copy = CoNodeCopy(source);
    // Marked only after CoNodeCopy, which takes over the source's flags; marking earlier would
    // hand CO_VISITED to the copy as well.
    source->flags |= CO_VISITED;
    CoPointerListAdd(pairs, source);
    CoPointerListAdd(pairs, copy ? static_cast<void*>(copy) : &notCopiedMark);
    if (CoPointerListGetSize(pairs) % 2)
        CoPointerListRemove(pairs, CoPointerListGetSize(pairs) - 1); // keep the pairs whole
    // An uncopied node ends the descent here, so its children are copied only if another path
    // reaches them.
    if (!copy)
        return nullptr;
    std::vector<CoNode*> children;
    for (int i = 0; i < CoNodeGetNumChildren(source); ++i)
        children.push_back(CoNodeGetChild(source, i));
    for (CoNode* child : children) {
        CoNode* childCopy = CopyBranchFrom(child, selectedOnly);
        if (childCopy)
            CoNodeLink(source->database, copy, childCopy, 1, 0);
    }
    return copy;
}

} // namespace

CoNode* CoNodeCopy(CoNode* source) {
    if (!source)
        return nullptr;
    // Methods are requested exactly when the source has them, which is why the slot assignments
    // below use copy->methods without a test.
    CoNode* copy = CoNodeAllocate(source->database, source->name, source->type,
                                  source->methods != nullptr);
    if (!copy)
        return nullptr;
    copy->flags = source->flags;
    // The shift keeps the copy from covering its source in the schematic: a source at (100, 50)
    // gives a copy at (120, 30).
    copy->schematicX = int16_t(source->schematicX + 20);
    copy->schematicY = int16_t(source->schematicY - 20);
    copy->isPart = source->isPart;
    copy->partOwnerIndex = source->partOwnerIndex;
    copy->disposeFunction = source->disposeFunction;
    copy->copyFunction = source->copyFunction;
    copy->updateFunction = source->updateFunction;
    copy->readFunction = source->readFunction;
    copy->writeFunction = source->writeFunction;
    if (source->methods) {
        const CoNodeMethods* s = source->methods;
        CoNodeMethods* m = copy->methods;
        m->motionPathMode = s->motionPathMode;
        m->getMatrix = s->getMatrix;
        m->reserved = s->reserved;
        m->draw = s->draw;
        m->render = s->render;
        m->pick = s->pick;
        m->setPosition = s->setPosition;
        m->getPosition = s->getPosition;
        m->setRotation = s->setRotation;
        m->getRotation = s->getRotation;
        m->setPositionPart = s->setPositionPart;
        m->getPositionPart = s->getPositionPart;
        m->deletePart = s->deletePart;
        m->getMotionPath = s->getMotionPath;
        m->scaleAnimation = s->scaleAnimation;
    }
    // Called after the flags and callbacks are set, so the type's function receives a copy that
    // already has them.
    if (copy->copyFunction)
        copy->copyFunction(source, copy);
    if (copy->appDataCopyFunction)
        copy->appDataCopyFunction(source, copy);
    return copy;
}

CoNode* CoNodeCopyBranch(CoNode* node, int selectedOnly, int ignored) {
    (void)ignored;
    if (!node)
        return nullptr;
    CoPointerList*& pairs = CoNodeCopyPairs();
    if (!pairs)
        pairs = CoPointerListAllocate(5);
    if (!pairs)
        return nullptr;
    CoDatabase* db = node->database;
    // A mark left by an earlier walk would make CopyBranchFrom take the node for visited, find no
    // pair and return null.
    CoNodeUnFlagAll(db, CO_VISITED);
    CoPointerListClear(pairs);
    CoNode* result = nullptr;
    if (db && node == db->root) {
        // The root itself is never copied. Its children are listed beforehand because a newly made
        // node may be linked under the root, and walking the live list would then reach the copies
        // too.
        std::vector<CoNode*> children;
        for (int i = 0; i < CoNodeGetNumChildren(node); ++i)
            children.push_back(CoNodeGetChild(node, i));
        // All children are handled but only the last one's result is returned, which is null when
        // that child was not copied even if earlier ones were.
        for (CoNode* child : children)
            result = CopyBranchFrom(child, selectedOnly);
    } else {
        result = CopyBranchFrom(node, selectedOnly);
    }
    CoNodeUnFlagAll(db, CO_VISITED);
    CoPointerListClear(pairs);
    return result;
}
