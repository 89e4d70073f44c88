// Scene walks: picking, visible layers, field parity and the traversal stack. The walks hand
// each node the matrix of its parent chain, computed with the channel library's matrix
// routines, so picking and layer walks need no GL state of their own.
#include "coDraw.h"
#include "coTexture.h"

#include "coIntList.h"
#include "coLight.h"
#include "coNode.h"
#include "coSchematic.h"

#include "chanedit/camera.h"
#include "channel/vmath.h"

#include <GL/gl.h>

#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// Shared by all walks in this file and empty between them; node methods read it through
// CoDrawGetTraverseStack.
std::vector<CoNode*> stack; // the nodes from the root down to the node being visited
int shadowMix = 0;
int boundTwoSided = 0;

// Pushes a node for as long as its visit lasts. The destructor pops it on each way out, so the
// early returns of a pick hit keep the stack balanced.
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

// Depth-first search for the first hit, a node before its children. Only nodes whose selected
// state equals wantSelected are tested, but the walk still descends through the others, and
// through hidden nodes too.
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
            // Edges are added while the recursion unwinds, deepest first: for a hit on N in root >
            // B > N, the edge B-N comes before root-B. A miss adds none.
            if (path)
                CoSelectionAddEdgeToPath(path, node, child, 0);
            return hit;
        }
    }
    return nullptr;
}

// A hidden node contributes no layers of its own, but its children are still visited.
void LayersWalk(CoNode* node, CoIntList* list) {
    StackEntry entry(node);
    if (!(node->flags & CO_HIDDEN)) {
        int layers[2], used = 0;
        CoNodeGetLayers(node, layers, &used);
        // Both slots are looked at and a negative one counts as empty, so {3, -1} adds only layer
        // 3.
        if (used)
            for (int layer : layers)
                if (layer >= 0)
                    CoIntListAddUnique(list, layer);
    }
    for (int i = 0; i < CoNodeGetNumChildren(node); ++i)
        LayersWalk(CoNodeGetChild(node, i), list);
}

// Does the pass draw this node? Hidden nodes are never drawn.
bool PassSelects(const CoNode* node, int pass) {
    if (node->flags & CO_HIDDEN)
        return false;
    bool solid = node->flags & CO_SOLID;
    // With shadow mix on, the shadow flag is ignored: shadow nodes go with the solid or the other
    // nodes, and pass 3 selects nothing.
    if (shadowMix)
        return pass == 0 || (pass == 1 && solid) || (pass == 2 && !solid);
    bool shadow = node->flags & CO_SHADOW_PASS;
    switch (pass) {
    case 0:
        return !shadow;
    case 1:
        return !shadow && solid;
    case 2:
        return !shadow && !solid;
    case 3:
        return shadow;
    default:
        return false;
    }
}

// The settings that stay the same for a whole walk. renderA and renderB matter only when render is
// set, level only when it is not.
struct DrawArgs {
    ChCameraRecord* camera;
    int render, level, pass, renderA, renderB;
};

void DrawOne(const DrawArgs& a, CoNode* node, float matrix[16]) {
    if (a.render)
        CoNodeRender(a.camera, node, matrix, a.renderA, a.renderB);
    else
        CoNodeDraw(a.camera, node, matrix, a.level);
}

// Draws a branch and tells whether the pass selected a node in it. Without shadow mix a node is
// drawn before its children, with it after them, so the order of blending differs between the two.
bool DrawWalk(const DrawArgs& a, CoNode* node, float matrix[16]) {
    StackEntry entry(node);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    bool drawn = false;
    if (!shadowMix) {
        ChCameraSetup(a.camera);
        if (PassSelects(node, a.pass)) {
            DrawOne(a, node, matrix);
            drawn = true; // even when the type has no such method
        }
    }
    int n = CoNodeGetNumChildren(node);
    if (n > 0) {
        float childMatrix[16];
        ChildMatrix(node, matrix, childMatrix);
        for (int i = 0; i < n; ++i)
            drawn = DrawWalk(a, CoNodeGetChild(node, i), childMatrix) || drawn;
    }
    if (shadowMix) {
        ChCameraSetup(a.camera);
        if (PassSelects(node, a.pass)) {
            DrawOne(a, node, matrix);
            drawn = true;
        }
    }
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    return drawn;
}

// Binds each active light at its place in the scene, numbering them from 1; a node's children
// are not visited once the count has passed the GL lights (tested before the children).
void BindWalk(CoNode* node, int& counter, int lights) {
    // Works on the current matrix stack, so the caller must have chosen GL_MODELVIEW. GL
    // transforms a light's position by the modelview matrix at the time it is set, hence the local
    // matrix is multiplied in before the bind.
    glPushMatrix();
    float local[16];
    CoNodeGetMatrix(node, local);
    glMultMatrixf(local);
    CoLightData* light = CoLightGet(node);
    if (light && CoLightIsActive(light))
        CoLightBind(light, counter++);
    if (counter <= lights)
        for (int i = 0; i < CoNodeGetNumChildren(node); ++i)
            BindWalk(CoNodeGetChild(node, i), counter, lights);
    glPopMatrix();
}

// Expects the camera's view to be set up already, since light positions are fixed in eye space
// here. It ends by flagging all nodes CO_LIT; UnbindLights takes the flag away.
void BindLights(CoDatabase* db, int twoSided) {
    glLightModeli(GL_LIGHT_MODEL_LOCAL_VIEWER, GL_TRUE);
    glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, twoSided ? GL_TRUE : GL_FALSE);
    // GL guarantees at least eight lights, which also serves if the query fails.
    GLint lights = 8;
    glGetIntegerv(GL_MAX_LIGHTS, &lights);
    int counter = 1;
    glMatrixMode(GL_MODELVIEW);
    if (db->root)
        BindWalk(db->root, counter, lights);
    // A counter still at 1 means that the walk found no active light. The default has w = 0, which
    // makes it directional, and a cutoff of 180, which means no spot cone.
    if (counter == 1) {
        const float white[4] = {1, 1, 1, 1}, position[4] = {0, 0, 1, 0};
        glLightfv(GL_LIGHT0, GL_DIFFUSE, white);
        glLightfv(GL_LIGHT0, GL_POSITION, position);
        glLightf(GL_LIGHT0, GL_SPOT_EXPONENT, 0);
        glLightf(GL_LIGHT0, GL_SPOT_CUTOFF, 180);
        glEnable(GL_LIGHT0);
    }
    CoNodeFlagAll(db, CO_LIT);
}

void UnbindLights(CoDatabase* db) {
    GLint lights = 8;
    glGetIntegerv(GL_MAX_LIGHTS, &lights);
    for (int i = 0; i < lights; ++i)
        glDisable(GLenum(GL_LIGHT0 + i));
    glDisable(GL_LIGHTING);
    glDisable(GL_COLOR_MATERIAL);
    CoNodeUnFlagAll(db, CO_LIT);
    // Lets the next request for two-sided lighting through the early return of
    // CoDrawTwoSidedLighting.
    boundTwoSided = 0;
}

// Does nothing without a camera or root. The GL matrices, viewport and matrix mode are saved at
// the start and restored at the end.
void Draw3D(CoDatabase* db, int render, int lighting, int level, int pass, int renderA,
            int renderB) {
    ChCameraRecord* camera = db->camera;
    CoNode* root = db->root;
    if (!camera || !root)
        return;
    glPushAttrib(GL_VIEWPORT_BIT | GL_TRANSFORM_BIT);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    ChCameraViewport(camera);
    ChCameraSetup(camera);
    // Must follow the camera setup, which the light positions depend on.
    if (lighting)
        BindLights(db, CoDrawTwoSided);
    // Pass 2 neither starts nor ends a texture traversal; CoEditorDraw runs it as the second half
    // of a view, after pass 1.
    if (pass != 2)
        CoTextureStartTraversal();
    float matrix[16];
    CoNodeGetMatrix(root, matrix);
    glColor4ub(0, 0, 0, 255);
    DrawArgs args{camera, render, level, pass, renderA, renderB};
    if (!shadowMix && (pass == 0 || pass == 1)) {
        DrawArgs shadows = args;
        shadows.pass = 3;
        // Clearing depth puts the shadows behind whatever follows, since no later node can fail
        // the depth test against them. The colour is set again because the shadow nodes may have
        // changed it.
        if (DrawWalk(shadows, root, matrix)) {
            glClear(GL_DEPTH_BUFFER_BIT);
            glColor4ub(0, 0, 0, 255);
        }
    }
    DrawWalk(args, root, matrix);
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    // Comes after the matrix pops because it brings back the caller's matrix mode.
    glPopAttrib();
    if (pass != 2)
        CoTextureEndTraversal();
    if (lighting)
        UnbindLights(db);
}

} // namespace

int CoDrawTwoSided = 0;

void CoDrawAll(CoDatabase* database, int render, int lighting, int level, int renderA,
               int renderB) {
    if (!database)
        return;
    if (database->schematic) {
        // The schematic draws no textures: the slots of the 3D view stay for its return.
        CoTextureTouchImage();
        CoSchematicDraw(database, render, lighting, level);
        return;
    }
    Draw3D(database, render, lighting, level, 0, renderA, renderB);
}

// Leaves schematic databases alone, as the passes apply only to the 3D view; CoDrawAll draws the
// schematic.
void CoDrawConditional(CoDatabase* database, int render, int lighting, int level, int pass) {
    if (!database || database->schematic)
        return;
    Draw3D(database, render, lighting, level, pass, 0, -1);
}

void CoDrawTwoSidedLighting(CoDatabase* database, int twoSided) {
    // Binding walks the whole scene, so a request for the mode already bound returns at once.
    // UnbindLights sets that mode back to 0.
    if (!database || twoSided == boundTwoSided)
        return;
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    if (database->camera)
        ChCameraSetup(database->camera);
    BindLights(database, twoSided);
    boundTwoSided = twoSided;
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
}

// Tries the selected nodes first and the unselected ones only after a miss, so a selected node
// wins even when an unselected one comes earlier in the scene. Without makePath the selection
// stays untouched.
CoNode* CoDrawPickAll(CoDatabase* database, int makePath, int keep, int toggle, int pickParts) {
    if (!database)
        return nullptr;
    if (database->schematic)
        return CoSchematicPick(database, makePath, keep, toggle);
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
        // The hit must be reached by the same path, not merely be the same node, because a
        // selection is a path.
        if (keep && (hit->flags & CO_SELECTED) &&
            CoSelectionComparePaths(path, CoSelectionGetCurrentPath(database))) {
            CoSelectionDisposePath(&path);
            return hit;
        }
        if (CoSelectionGetPathSize(path) == 0) {
            CoSelectionDisposePath(&path); // the root itself: nothing to select
            return hit;
        }
        // The path is handed over to the selection and therefore not disposed here.
        CoSelectionAddPath(database, path, toggle);
        return hit;
    }
    if (!keep)
        CoSelectionAddPath(database, nullptr, toggle);
    CoSelectionDisposePath(&path);
    return nullptr;
}

// Shrinks the range inward to lines of the field: parity 0 turns 10..20 into 11..19, parity 1
// turns 11..21 into 12..20, both with step 2.
void CoDrawApplyFieldParity(int parity, int* firstLine, int* lastLine, int* lineStep) {
    if (parity == 0 || parity == 1) {
        *lineStep = 2;
        int wrong = parity == 0 ? 0 : 1; // the remainder that does not belong to the field
        // In C++ the remainder of a negative odd number is -1, so both signs are compared.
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

// Hands out the walk's own storage, root first and the node being visited last. The pointer holds
// only until the next push, which may move the array, so callers must not keep or free it. Outside
// a walk the count is 0.
void CoDrawGetTraverseStack(int* count, CoNode*** out) {
    if (count)
        *count = int(stack.size());
    if (out)
        *out = stack.data();
}

void CoDrawGetVisibleLayersNode(CoNode* node, CoIntList* list) {
    if (!node || !list)
        return;
    // Earlier contents are dropped, but a null node returns before this and leaves the list as it
    // was.
    CoIntListResetSize(list);
    LayersWalk(node, list);
}

void CoDrawGetVisibleLayersAll(CoDatabase* database, CoIntList* list) {
    CoDrawGetVisibleLayersNode(CoDatabaseGetRoot(database), list);
}

// The switch is global to all databases and holds until it is set again.
void CoDrawSetShadowMix(int mix) { shadowMix = mix; }
int CoDrawGetShadowMix() { return shadowMix; }
