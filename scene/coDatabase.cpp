// The scene database: the node list with the protected root "scene" first, the camera and the
// schematic switch. The selection lives in coSelection.cpp.
#include "coNode.h"

#include "coNodeInternal.h"

#include <cstdio>
#include <cstdlib>

// The list pointer lives behind CoNodeCopyPairs and is taken by reference, so the first successful
// call fills it and later calls return that same list. After a failed allocation the pointer is
// still null and the next call tries again.
CoPointerList* CoDatabaseInit() {
    CoPointerList*& pairs = CoNodeCopyPairs();
    if (!pairs)
        pairs = CoPointerListAllocate(5);
    return pairs;
}

// Builds everything or returns null: the node list, the selection with its path list and the root
// node must all exist, otherwise the parts made so far are released again.
CoDatabase* CoDatabaseAllocate() {
    // The zeroed memory leaves the camera null and the schematic switch off until their setters
    // are called.
    auto* db = static_cast<CoDatabase*>(std::calloc(1, sizeof(CoDatabase)));
    if (!db)
        return nullptr;
    db->nodes = CoPointerListAllocate(5);
    db->selection = static_cast<CoSelection*>(std::calloc(1, sizeof(CoSelection)));
    if (db->selection)
        db->selection->paths = CoPointerListAllocate(5);
    CoNode* root = nullptr;
    if (db->nodes && db->selection && db->selection->paths)
        root = CoNodeAllocate(db, "scene", CO_GROUP, 0);
    if (root) {
        root->flags = CO_SCHEMATIC_HIDDEN | CO_PROTECTED;
        CoPointerListAdd(db->nodes, root);
    }
    // The size test also catches a root that was allocated but could not be added to the list.
    if (!root || CoPointerListGetSize(db->nodes) != 1) {
        if (root) {
            // Clears CO_PROTECTED before the root is disposed, as CoDatabaseDispose does for all
            // nodes.
            root->flags = 0;
            CoNodeDispose(&root);
        }
        if (db->selection)
            CoPointerListDispose(&db->selection->paths);
        std::free(db->selection);
        CoPointerListDispose(&db->nodes);
        std::free(db);
        return nullptr;
    }
    db->root = root;
    return db;
}

void CoDatabaseDispose(CoDatabase** pointer) {
    if (!pointer || !*pointer)
        return;
    CoDatabase* db = *pointer;
    // Protection has to go first, because the root carries it from allocation.
    CoNodeUnFlagAll(db, CO_PROTECTED);
    CoNode* root = db->root;
    CoNodeDisposeBranch(&root, 0);
    // Anything the walk did not reach (there should be nothing) goes as well.
    while (CoPointerListGetSize(db->nodes) > 0) {
        // If disposing a node does not shrink the list, the loop ends instead of trying the same
        // last node forever.
        int before = CoPointerListGetSize(db->nodes);
        auto* node = static_cast<CoNode*>(CoPointerListGet(db->nodes, before - 1));
        CoNodeDispose(&node);
        if (CoPointerListGetSize(db->nodes) == before)
            break;
    }
    // Needs the path list, so it runs before that list is disposed.
    CoSelectionDeselectAll(db);
    if (db->selection)
        CoPointerListDispose(&db->selection->paths);
    std::free(db->selection);
    CoPointerListDispose(&db->nodes);
    std::free(db);
    *pointer = nullptr;
}

CoNode* CoDatabaseGetRoot(const CoDatabase* database) {
    return database ? database->root : nullptr;
}
int CoDatabaseGetSize(const CoDatabase* database) {
    return database ? CoPointerListGetSize(database->nodes) : 0;
}
CoNode* CoDatabaseGetNode(const CoDatabase* database, int index) {
    return database ? static_cast<CoNode*>(CoPointerListGet(database->nodes, index)) : nullptr;
}
int CoDatabaseGetIndexFromNode(const CoDatabase* database, const CoNode* node) {
    return database ? CoPointerListFind(database->nodes, node) : -1;
}
int CoDatabaseCountNodes(const CoDatabase* database, int type) {
    int n = 0;
    for (int i = 0; i < CoDatabaseGetSize(database); ++i)
        n += CoDatabaseGetNode(database, i)->type == type;
    return n;
}
void CoDatabaseSetSchematic(CoDatabase* database, int on) {
    if (database)
        database->schematic = on;
}
// The database only borrows the camera: CoDatabaseDispose does not free it.
void CoDatabaseSetCamera(CoDatabase* database, ChCameraRecord* camera) {
    if (database)
        database->camera = camera;
}
ChCameraRecord* CoDatabaseGetCamera(const CoDatabase* database) {
    return database ? database->camera : nullptr;
}

void CoDatabaseDump(const CoDatabase* database, int ignored) {
    if (!database || !database->root)
        return;
    std::printf("--------------------------\n");
    CoNodeDump(database->root, ignored);
    std::printf("\n");
}
