// Scene walks: picking, visible layers, field parity and the traversal stack. The walks hand
// each node the matrix of its parent chain, computed with the channel library's matrix
// routines, so picking and layer walks need no GL state of their own.
#include "coDraw.h"

#include "coIntList.h"
#include "coNode.h"

#include "channel/vmath.h"

#include <cstdio>
#include <cstring>
#include <vector>

namespace {

std::vector<CoNode*> stack; // the nodes from the root down to the node being visited
int shadowMix = 0;

struct StackEntry {
    explicit StackEntry(CoNode* node) { stack.push_back(node); }
    ~StackEntry() { stack.pop_back(); }
};

// The children's matrix: the parent chain's matrix times the node's local matrix.
void ChildMatrix(CoNode* node, const float parent[16], float out[16]) {
    float local[16];
    CoNodeGetMatrix(node, local);
    MathMatrixMult(local, parent, out);
}

CoNode* PickWalk(ChCameraRecord* camera, CoSelectionPath* path, CoNode* node,
                 float matrix[16], int wantSelected, int pickParts) {
    StackEntry entry(node);
    CoPickPart part;
    if (!(node->flags & CO_HIDDEN) && int((node->flags & CO_SELECTED) != 0) == wantSelected &&
        CoNodePick(camera, node, matrix, pickParts, &part))
        return node;
    int n = CoNodeGetNumChildren(node);
    if (n == 0)
        return nullptr;
    float childMatrix[16];
    ChildMatrix(node, matrix, childMatrix);
    for (int i = 0; i < n; ++i) {
        CoNode* child = CoNodeGetChild(node, i);
        CoNode* hit = PickWalk(camera, path, child, childMatrix, wantSelected, pickParts);
        if (hit) {
            if (path)
                CoSelectionAddEdgeToPath(path, node, child, 0);
            return hit;
        }
    }
    return nullptr;
}

void LayersWalk(CoNode* node, CoIntList* list) {
    StackEntry entry(node);
    if (!(node->flags & CO_HIDDEN)) {
        int layers[2], used = 0;
        CoNodeGetLayers(node, layers, &used);
        if (used)
            for (int layer : layers)
                if (layer >= 0)
                    CoIntListAddUnique(list, layer);
    }
    for (int i = 0; i < CoNodeGetNumChildren(node); ++i)
        LayersWalk(CoNodeGetChild(node, i), list);
}

} // namespace

CoNode* CoDrawPickAll(CoDatabase* database, int makePath, int keep, int toggle, int pickParts) {
    if (!database || database->schematic)
        return nullptr;
    ChCameraRecord* camera = database->camera;
    CoNode* root = database->root;
    if (!camera || !root)
        return nullptr;
    CoSelectionPath* path = makePath ? CoSelectionAllocatePath() : nullptr;
    float matrix[16];
    CoNodeGetMatrix(root, matrix);
    CoNode* hit = nullptr;
    if (CoSelectionGetNum(database) > 0)
        hit = PickWalk(camera, path, root, matrix, 1, pickParts);
    if (!hit) {
        CoSelectionDisposePath(&path);
        path = makePath ? CoSelectionAllocatePath() : nullptr;
        hit = PickWalk(camera, path, root, matrix, 0, pickParts);
    }
    if (!makePath)
        return hit;
    if (hit) {
        if (keep && (hit->flags & CO_SELECTED) &&
            CoSelectionComparePaths(path, CoSelectionGetCurrentPath(database))) {
            CoSelectionDisposePath(&path);
            return hit;
        }
        if (CoSelectionGetPathSize(path) == 0) {
            CoSelectionDisposePath(&path); // the root itself: nothing to select
            return hit;
        }
        CoSelectionAddPath(database, path, toggle);
        return hit;
    }
    if (!keep)
        CoSelectionAddPath(database, nullptr, toggle);
    CoSelectionDisposePath(&path);
    return nullptr;
}

void CoDrawApplyFieldParity(int parity, int* firstLine, int* lastLine, int* lineStep) {
    if (parity == 0 || parity == 1) {
        *lineStep = 2;
        int wrong = parity == 0 ? 0 : 1; // the remainder that does not belong to the field
        if (*firstLine % 2 == wrong || *firstLine % 2 == -wrong)
            ++*firstLine;
        if (*lastLine % 2 == wrong || *lastLine % 2 == -wrong)
            --*lastLine;
        return;
    }
    if (parity != -1)
        std::fprintf(stderr, "CoDrawApplyFieldParity: unknown parity %d\n", parity);
    *lineStep = 1;
}

void CoDrawGetTraverseStack(int* count, CoNode*** out) {
    if (count)
        *count = int(stack.size());
    if (out)
        *out = stack.data();
}

void CoDrawGetVisibleLayersNode(CoNode* node, CoIntList* list) {
    if (!node || !list)
        return;
    CoIntListResetSize(list);
    LayersWalk(node, list);
}

void CoDrawGetVisibleLayersAll(CoDatabase* database, CoIntList* list) {
    CoDrawGetVisibleLayersNode(CoDatabaseGetRoot(database), list);
}

void CoDrawSetShadowMix(int mix) { shadowMix = mix; }
int CoDrawGetShadowMix() { return shadowMix; }
