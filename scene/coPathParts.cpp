// Pick parts, path drawing and symbol picking shared by the nodes placed by a position and a
// motion path.
#include "scene/coPathParts.h"

#include "chanedit/camera.h"
#include "chanedit/pathdraw.h"
#include "channel/vectorchannel.h"

#include <GL/gl.h>

namespace {

// A usable key part needs both words: -1 in either means that nothing was picked there.
bool HandleAndKey(const CoPickPart* part) {
    return part->word[1] != -1 && part->word[2] != -1;
}

} // namespace

// The result tells whether the part's kind was recognised, not whether anything moved. setKey
// matters only for the position; a path key is moved in place and then update runs, so that it
// sees the new path.
int CoPathPartsSet(CoNode* node, const CoPathParts& p, float x, float y, float z, CoPickPart* part,
                   int setKey, float frame,
                   void (*setPosition)(CoNode*, float, float, float, int, float),
                   void (*update)(CoNode*, float)) {
    if (!part) return 0;
    switch (part->word[0]) {
    case 0:
        setPosition(node, x, y, z, setKey, frame);
        return 1;
    case 1: {
        const float at[3] = {x, y, z};
        ChPathMoveByIndex(p.path, part->word[1], part->word[2], at);
        update(node, frame);
        return 1;
    }
    // The path as a whole is accepted as a part, but dragging it changes nothing.
    case 2:
        return 1;
    default:
        return 0;
    }
}

// The outputs are written only on success. The whole path has no position of its own and reports
// (0, 0, 0), the initial value of at.
int CoPathPartsGet(const CoPathParts& p, float* x, float* y, float* z, const CoPickPart* part) {
    if (!part) return 0;
    float at[3] = {0, 0, 0};
    if (part->word[0] == 0)
        ChVectorGetCurrentValue(p.position, at);
    else if (part->word[0] == 1 && HandleAndKey(part))
        ChPathKeyGetPosByIndex(p.path, part->word[1], part->word[2], at);
    else if (part->word[0] != 2)
        return 0;
    *x = at[0];
    *y = at[1];
    *z = at[2];
    return 1;
}

int CoPathPartsDelete(const CoPathParts& p, const CoPickPart* part) {
    if (!part || part->word[0] != 1 || !HandleAndKey(part)) return 0;
    // Only word 2, the key's index, is used to find it, yet a part without a handle has been
    // refused above.
    ChPathKeyRecord* key = ChPathGetKeyByIndex(p.path, part->word[2]);
    if (!key) return 0;
    ChPathRemoveKey(p.path, &key);
    return 1;
}

// On a 0 return the path, handle and key are left unset, so callers must test the result first.
// The whole path is reported with handle and key both -1.
int CoPathPartsMotionPath(CoNode* node, const CoPathParts& p, const CoPickPart* part,
                          ChPathRecord** path, int* handle, int* key) {
    if (!part || !CoNodeGetMotionPathMode(node)) return 0;
    if (part->word[0] == 2) {
        *path = p.path;
        *handle = *key = -1;
        return 1;
    }
    if (part->word[0] == 1 && HandleAndKey(part)) {
        *path = p.path;
        *handle = part->word[1];
        *key = part->word[2];
        return 1;
    }
    return 0;
}

// Switching off disables blending outright rather than restoring the earlier state, and the blend
// function stays set. A caller that had blending on must enable it again.
void CoPathPartsSmooth(int on) {
    if (on) {
        glEnable(GL_LINE_SMOOTH);
        glHint(GL_LINE_SMOOTH_HINT, GL_NICEST);
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    } else {
        glDisable(GL_BLEND);
        glDisable(GL_LINE_SMOOTH);
    }
}

void CoPathPartsDrawPath(ChCameraRecord* camera, CoNode* node, ChPathRecord* path,
                         const float parent[16]) {
    if (!path || !CoNodeGetMotionPathMode(node)) return;
    // Selection and transform are stored in the path itself, so they must be set before ChPathDraw
    // reads them.
    ChPathSetSelected(path, CoNodeCompareFlag(node, CO_SELECTED) ? 1 : 0);
    ChPathSetTransform(path, parent);
    CoPathPartsSmooth(1);
    ChPathDraw(path, camera, 1, CoNodeCompareFlag(node, CO_HANDLES) ? 1 : 0);
    CoPathPartsSmooth(0);
}

int CoPathPartsPickPath(ChCameraRecord* camera, ChPathRecord* path, const float parent[16],
                        CoPickPart* part) {
    if (!path || ChPathGetSize(path) < 1) return 0;
    ChPathSetTransform(path, parent);
    int kind = -1, index = -1;
    // Handles are tried before the curve, so where both lie under the pointer the handle wins. On
    // a miss the part is left untouched.
    if (ChPathHandlesPick(path, camera, 1, &kind, &index)) {
        part->word[0] = 1;
        part->word[1] = kind;
        part->word[2] = index;
        return 1;
    }
    if (ChPathPick(path, camera)) {
        part->word[0] = 2;
        part->word[1] = part->word[2] = -1;
        return 1;
    }
    return 0;
}

int CoPathPartsPickSymbol(ChCameraRecord* camera, int size, const float parent[16],
                          void (*draw)(CoNode*), CoNode* node) {
    // The transform bit includes the matrix mode, so the final glPopAttrib restores it along with
    // the viewport. The matrices themselves are not attributes, hence the separate pushes below.
    glPushAttrib(GL_VIEWPORT_BIT | GL_TRANSFORM_BIT);
    ChCameraViewport(camera);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    ChCameraSetupPicking(camera, size, size);
    GLuint buffer[200];
    // The buffer must be given to GL before selection mode is entered.
    glSelectBuffer(200, buffer);
    glRenderMode(GL_SELECT);
    glInitNames();
    // Puts one name on the stack, since glLoadName is an error on an empty one and draw may call
    // it.
    glPushName(1);
    glMultMatrixf(parent);
    draw(node);
    // Leaving selection mode is what returns the number of hits, so this must come after the
    // drawing and before the result is used.
    const int hits = glRenderMode(GL_RENDER);
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    glPopAttrib();
    return hits != 0; // -1: the buffer overflowed, so something was hit
}
