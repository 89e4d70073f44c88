// Dispatch to the method slots of a node's type, with the neutral result of an empty slot, and
// world matrices along selection paths.
#include "coNode.h"

#include "channel/vmath.h"

#include <GL/gl.h>

#include <cstring>

namespace {

// A null node and a node without a method table look the same to callers, so one null test covers
// both.
CoNodeMethods* Methods(CoNode* node) {
    return node ? node->methods : nullptr;
}

// Called only once the slot is known to exist, so node is not null here and a node that draws
// nothing leaves the depth buffer alone.
void ClearDepthIfAsked(CoNode* node) {
    if (node->flags & CO_CLEAR_DEPTH) glClear(GL_DEPTH_BUFFER_BIT);
}

// Each pointer is tested on its own, so a caller that passes only some of them still gets zeros in
// those.
void Zero3(float* x, float* y, float* z) {
    if (x) *x = 0;
    if (y) *y = 0;
    if (z) *z = 0;
}

} // namespace

// No read function counts as success, unlike the drawing calls below, where 0 stands for an empty
// slot. A type without specifics must not make a file operation fail.
int CoNodeRead(CoNode* node, FILE* file) {
    return node && node->readFunction ? node->readFunction(node, file) : 1;
}

int CoNodeWrite(CoNode* node, FILE* file) {
    return node && node->writeFunction ? node->writeFunction(node, file) : 1;
}

int CoNodeGetLayers(CoNode* node, int layers[2], int* used) {
    // The neutral values are set before any early return, so a caller that ignores the result
    // still finds -1, -1 and 0.
    if (layers) layers[0] = layers[1] = -1;
    if (used) *used = 0;
    CoNodeMethods* m = Methods(node);
    if (!m || !m->getLayers || !layers) return 0;
    // The flag stays unasked when the caller passes none: a texture answers its layer only then.
    return m->getLayers(node, layers, used);
}

void CoNodeSetLayers(CoNode* node, int which, int count, int values[]) {
    CoNodeMethods* m = Methods(node);
    if (m && m->setLayers) m->setLayers(node, which, count, values);
}

// Goes down to the children first, then sets the node itself. No visit mark is kept, so a node
// reached through two parents in the branch is set twice with the same values.
void CoNodeSetLayersBranch(CoNode* node, int which, int count, int values[]) {
    if (!node) return;
    for (int i = CoNodeGetNumChildren(node) - 1; i >= 0; --i)
        CoNodeSetLayersBranch(CoNodeGetChild(node, i), which, count, values);
    CoNodeSetLayers(node, which, count, values);
}

void CoNodeSetImages(CoNode* node, int first, int count, void* images[], int depths[],
                     int formats[], int matteFlags[]) {
    CoNodeMethods* m = Methods(node);
    if (m && m->setImages) m->setImages(node, first, count, images, depths, formats, matteFlags);
}

// The identity leaves a product unchanged, so nodes without a matrix can stand in a path without
// special handling. The matrix pointer itself is not tested.
void CoNodeGetMatrix(CoNode* node, float matrix[16]) {
    CoNodeMethods* m = Methods(node);
    if (m && m->getMatrix)
        m->getMatrix(node, matrix);
    else
        MathMatrixIdentity(matrix);
}

int CoNodeDraw(ChCameraRecord* camera, CoNode* node, float matrix[16], int level) {
    CoNodeMethods* m = Methods(node);
    if (!m || !m->draw) return 0;
    // The clear has to come before the slot runs; after it, the depth values the node had just
    // written would be lost.
    ClearDepthIfAsked(node);
    return m->draw(camera, node, matrix, level);
}

int CoNodeRender(ChCameraRecord* camera, CoNode* node, float matrix[16], int a, int b) {
    CoNodeMethods* m = Methods(node);
    if (!m || !m->render) return 0;
    ClearDepthIfAsked(node);
    return m->render(camera, node, matrix, a, b);
}

int CoNodeDrawShadow(ChCameraRecord* camera, CoNode* node, float matrix[16], int a, void* shadow) {
    CoNodeMethods* m = Methods(node);
    if (!m || !m->drawShadow) return 0;
    ClearDepthIfAsked(node);
    return m->drawShadow(camera, node, matrix, a, shadow);
}

int CoNodeRenderShadow(ChCameraRecord* camera, CoNode* node, float matrix[16], int a, int b,
                       void* shadow) {
    CoNodeMethods* m = Methods(node);
    if (!m || !m->renderShadow) return 0;
    ClearDepthIfAsked(node);
    return m->renderShadow(camera, node, matrix, a, b, shadow);
}

int CoNodePick(ChCameraRecord* camera, CoNode* node, float matrix[16], int pickParts,
               CoPickPart* part) {
    CoNodeMethods* m = Methods(node);
    if (!m || !m->pick) return 0;
    // All words start at -1, so words the slot does not fill have a defined value: a slot that
    // sets only word 0 to 2 yields 2, -1 and so on.
    CoPickPart hit;
    for (int32_t& w : hit.word)
        w = -1;
    int result = m->pick(camera, node, matrix, pickParts, &hit);
    // Only a hit replaces the remembered part. After a miss the previous pick still stands and the
    // caller's part is left as it was.
    if (result) {
        m->lastPicked = hit;
        if (part) *part = hit;
    }
    return result;
}

int CoNodeGetLastPickedPart(CoNode* node, CoPickPart* part) {
    CoNodeMethods* m = Methods(node);
    // -1 in the first word means that nothing has been picked, so a pick function must put some
    // other value there for its hit to be found later.
    if (!m || m->lastPicked.word[0] == -1) return 0;
    if (part) *part = m->lastPicked;
    return 1;
}

// The slot returns nothing; 1 says only that the type has a setter and that it was called.
int CoNodeSetPosition(CoNode* node, float x, float y, float z, int setKey, float frame) {
    CoNodeMethods* m = Methods(node);
    if (!m || !m->setPosition) return 0;
    m->setPosition(node, x, y, z, setKey, frame);
    return 1;
}

int CoNodeGetPosition(CoNode* node, float* x, float* y, float* z) {
    Zero3(x, y, z);
    CoNodeMethods* m = Methods(node);
    // The slot is called only with all three pointers, since a type's function may write through
    // them unchecked. With z null, for instance, x and y become 0 and the result is 0.
    if (!m || !m->getPosition || !x || !y || !z) return 0;
    m->getPosition(node, x, y, z);
    return 1;
}

int CoNodeSetRotation(CoNode* node, float x, float y, float z, int setKey, float frame) {
    CoNodeMethods* m = Methods(node);
    if (!m || !m->setRotation) return 0;
    m->setRotation(node, x, y, z, setKey, frame);
    return 1;
}

int CoNodeGetRotation(CoNode* node, float* x, float* y, float* z) {
    // CoNodeGetWorldRotationIndex ignores the result and relies on these zeros for nodes that have
    // no rotation.
    Zero3(x, y, z);
    CoNodeMethods* m = Methods(node);
    if (!m || !m->getRotation || !x || !y || !z) return 0;
    m->getRotation(node, x, y, z);
    return 1;
}

int CoNodeSetPositionPart(CoNode* node, float x, float y, float z, CoPickPart* part, int setKey,
                          float frame) {
    CoNodeMethods* m = Methods(node);
    // Unlike the whole-node setter, this passes on the slot's own result, so 0 can also mean that
    // the type refused the part.
    return m && m->setPositionPart ? m->setPositionPart(node, x, y, z, part, setKey, frame) : 0;
}

int CoNodeGetPositionPart(CoNode* node, float* x, float* y, float* z, CoPickPart* part) {
    Zero3(x, y, z);
    CoNodeMethods* m = Methods(node);
    return m && m->getPositionPart && x && y && z ? m->getPositionPart(node, x, y, z, part) : 0;
}

int CoNodeDeletePart(CoNode* node, CoPickPart* part) {
    CoNodeMethods* m = Methods(node);
    return m && m->deletePart ? m->deletePart(node, part) : 0;
}

// On an empty slot path, a and b are not written, so the caller must not read them after a 0.
int CoNodeGetMotionPath(CoNode* node, CoPickPart* part, ChPathRecord** path, int* a, int* b) {
    CoNodeMethods* m = Methods(node);
    return m && m->getMotionPath ? m->getMotionPath(node, part, path, a, b) : 0;
}

void CoNodeScaleAnimation(CoNode* node, float factors[3]) {
    CoNodeMethods* m = Methods(node);
    if (m && m->scaleAnimation) m->scaleAnimation(node, factors);
}

// World matrices. MathMatrixMult(a, b, out) gives b x a in column-major terms, so "acc x M"
// (what glMultMatrix does to the current matrix) is MathMatrixMult(M, acc, acc).
namespace {

void NodePostMultiply(float acc[16], const float m[16]) {
    // acc is both an operand and the output, so this depends on MathMatrixMult allowing the two to
    // be the same array.
    MathMatrixMult(m, acc, acc);
}

// Angles are kept in degrees while MathMatrixRotation is given radians: 90 becomes about 1.5708.
void PostRotate(float acc[16], float degrees, float x, float y, float z) {
    const float axis[3] = {x, y, z};
    float r[16];
    MathMatrixRotation(axis, degrees * float(3.14159265358979323846 / 180.0), r);
    NodePostMultiply(acc, r);
}

} // namespace

void CoNodeGetWorldMatrixIndex(CoDatabase* database, CoSelectionPath* path, int k,
                               float matrix[16]) {
    MathMatrixIdentity(matrix);
    // Valid indexes run from 0 to size - 1 and k is inclusive. Anything else returns the identity
    // set above.
    if (!database || !path || k < 0 || k >= CoSelectionGetPathSize(path)) return;
    float acc[16], m[16];
    // The path starts below the root, so the root's matrix goes in first. Each later matrix is
    // multiplied on the right, which means that a point passes through the deepest node's matrix
    // first and the root's last.
    CoNodeGetMatrix(database->root, acc);
    for (int i = 0; i <= k; ++i) {
        CoNodeGetMatrix(CoSelectionGetNodeFromPath(path, i), m);
        NodePostMultiply(acc, m);
    }
    std::memcpy(matrix, acc, sizeof acc);
}

void CoNodeGetWorldRotationIndex(CoDatabase* database, CoSelectionPath* path, int k,
                                 float matrix[16]) {
    MathMatrixIdentity(matrix);
    if (!database || !path || k < 0 || k >= CoSelectionGetPathSize(path)) return;
    // Only the angles of the path's nodes count here; the root's rotation is not included, unlike
    // in the world matrix.
    for (int i = 0; i <= k; ++i) {
        float x, y, z;
        CoNodeGetRotation(CoSelectionGetNodeFromPath(path, i), &x, &y, &z);
        // The order X, Y, Z is part of the result. Because each factor goes on the right, a point
        // is turned about Z first and about X last.
        PostRotate(matrix, x, 1, 0, 0);
        PostRotate(matrix, y, 0, 1, 0);
        PostRotate(matrix, z, 0, 0, 1);
    }
}

void CoNodeGetWorldMatrix(CoDatabase* database, CoSelectionPath* path, float matrix[16]) {
    // An empty path gives k = -1, which the index version answers with the identity.
    CoNodeGetWorldMatrixIndex(database, path, CoSelectionGetPathSize(path) - 1, matrix);
}

void CoNodeGetCurrentWorldMatrix(CoDatabase* database, float matrix[16]) {
    CoNodeGetWorldMatrix(database, CoSelectionGetCurrentPath(database), matrix);
}

void CoNodeGetCurrentWorldPosition(CoDatabase* database, float xyz[3]) {
    float m[16];
    CoNodeGetCurrentWorldMatrix(database, m);
    // The translation of a column-major matrix is in elements 12 to 14. When there is no usable
    // current path the matrix is the identity and the position comes out as 0, 0, 0.
    xyz[0] = m[12];
    xyz[1] = m[13];
    xyz[2] = m[14];
}

void CoNodeEmptyMethods(CoNode* node) {
    CoNodeMethods* m = Methods(node);
    if (!m) return;
    // These two are state, not functions, but they live in the same struct as the slots. Without
    // the copies, the reset below would forget the last pick and put the motion path mode back to
    // its default.
    const CoPickPart last = m->lastPicked;
    const int32_t mode = m->motionPathMode;
    *m = CoNodeMethods{};
    m->lastPicked = last;
    m->motionPathMode = mode;
}
