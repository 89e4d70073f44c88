// The scene editor's pen operations: one per edit mode, each a modal drag that polls the pointer
// until the button is up. Node drags are relative (each pass applies the movement since the
// previous one); camera drags restore the camera at every pass and apply the whole movement
// from the press, so the result depends only on where the pointer is.
#include "coEditorPen.h"

#include "coDraw.h"
#include "coEditor.h"
#include "coEditorCommands.h"
#include "coNode.h"
#include "coSchematic.h"
#include "coSurface.h"

#include "chanedit/camera.h"
#include "chanedit/editor.h"
#include "chanedit/interact.h"
#include "chanedit/trackball.h"
#include "channel/channel.h"
#include "channel/path.h"
#include "channel/vmath.h"
#include "display/pointer.h"
#include "display/xgraphics.h"
#include "display/xgraphics_events.h"

#include <GL/gl.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <thread>

namespace {

// Key device numbers read during a press.
constexpr int kSpaceKey = 83;
constexpr int kLeftAltKey = 143;
constexpr int kRightAltKey = 144;

// The node and frame the trackball was last set up for, shared by every editor.
CoNode* trackballNode = nullptr;
float trackballFrame = -1.0f;

bool ShiftHeld() {
    return getbutton(LEFTSHIFTKEY) || getbutton(RIGHTSHIFTKEY);
}
bool AltHeld() {
    return getbutton(kLeftAltKey) || getbutton(kRightAltKey);
}

ChCameraRecord* Camera(CoEditor* e) {
    return e->cameras[e->currentCamera];
}

// The pointer on the current camera's working plane.
void PointerWorld(CoEditor* e, float out[3]) {
    out[0] = out[1] = out[2] = 0;
    ChCameraGetMouseWorld(Camera(e), out);
}

void PointerWorldSnapped(CoEditor* e, float out[3]) {
    PointerWorld(e, out);
    coEditorSnap(e, out);
}

// Where the pointer was at the last read of a drag, as the program's pointer sample, so that a
// pick after the release looks where the pen went up.
int lastX = 0, lastY = 0;

// The drag loop: one read, then while the button is held a pass on every movement (and at once
// with forceFirst). Whether a pass ran.
template <typename Pass>
bool Drag(CoEditor* e, bool forceFirst, Pass pass) {
    ChannelEditorRecord* ce = e->channelEditor;
    if (!ce) return false;
    CeGetPointer(ce, &lastX, &lastY);
    bool first = forceFirst, ran = false;
    while (CeGetPointerDown(ce)) {
        const int moved = CeGetPointer(ce, &lastX, &lastY);
        if (!moved && !first) {
            CeIdlePoll();
            continue;
        }
        first = false;
        pass();
        ran = true;
    }
    return ran;
}

void WaitRelease(CoEditor* e) {
    if (!e->channelEditor) return;
    while (CeGetPointerDown(e->channelEditor))
        CeIdlePoll();
}

// x' = M x for a column-order matrix.
void Transform(const float m[16], const float p[3], float out[3]) {
    float r[3];
    for (int k = 0; k < 3; ++k)
        r[k] = m[k] * p[0] + m[4 + k] * p[1] + m[8 + k] * p[2] + m[12 + k];
    std::memcpy(out, r, sizeof r);
}

void Inverse(const float m[16], float out[16]) {
    if (MathMatrixIsIdentity(m))
        std::memcpy(out, m, 16 * sizeof(float));
    else
        MathMatrixInvert(m, out);
}

// The world matrix of the current node's parent along the current path.
void ParentMatrix(CoDatabase* db, float m[16]) {
    CoSelectionPath* path = CoSelectionGetCurrentPath(db);
    const int size = path ? CoSelectionGetPathSize(path) : 0;
    if (size >= 2)
        CoNodeGetWorldMatrixIndex(db, path, size - 2, m);
    else
        MathMatrixIdentity(m);
}

// One pass of a node drag: the world position moves by the pointer's movement and snaps, then
// goes back into the parent's space.
void MovePoint(CoEditor* e, const float m[16], const float inverse[16], float p[3], float s[3]) {
    float c[3], w[3];
    PointerWorldSnapped(e, c);
    Transform(m, p, w);
    for (int k = 0; k < 3; ++k)
        w[k] += c[k] - s[k];
    coEditorSnap(e, w);
    Transform(inverse, w, p);
    std::memcpy(s, c, sizeof c);
}

bool Translate(CoEditor* e, CoNode* node) {
    float p[3];
    if (!CoNodeGetPosition(node, &p[0], &p[1], &p[2])) return false;
    coEditorBackupChannels(e);
    float m[16], inverse[16];
    ParentMatrix(e->database, m);
    Inverse(m, inverse);
    float at[3];
    CoNodeGetCurrentWorldPosition(e->database, at);
    ChCameraSetAutoWorkingPlane(Camera(e), at, e->cameraPlane);
    float s[3];
    PointerWorldSnapped(e, s);
    Drag(e, true, [&] {
        MovePoint(e, m, inverse, p, s);
        CoNodeSetPosition(node, p[0], p[1], p[2], e->autoKey, e->currentFrame);
        CoEditorCallExposeCallback(e, 1, 1);
    });
    CoEditorCallExposeCallback(e, 0, 1);
    return true;
}

bool MovePart(CoEditor* e, CoNode* node) {
    CoPickPart part;
    float p[3];
    if (!CoNodeGetLastPickedPart(node, &part) ||
        !CoNodeGetPositionPart(node, &p[0], &p[1], &p[2], &part))
        return false;
    coEditorBackupChannels(e);
    float m[16], inverse[16];
    ParentMatrix(e->database, m);
    if (CoSurfaceData* surface = CoSurfaceGet(node)) {
        float t[16];
        MathMatrixIdentity(t);
        t[12] = CoSurfaceGetAttribute(surface, 16);
        t[13] = CoSurfaceGetAttribute(surface, 17);
        MathMatrixMult(m, t, m);
    }
    Inverse(m, inverse);
    float at[3];
    Transform(m, p, at);
    ChCameraSetAutoWorkingPlane(Camera(e), at, e->cameraPlane);
    float s[3];
    PointerWorldSnapped(e, s);
    const bool ran = Drag(e, true, [&] {
        MovePoint(e, m, inverse, p, s);
        CoNodeSetPositionPart(node, p[0], p[1], p[2], &part, e->autoKey, e->currentFrame);
        CoEditorCallExposeCallback(e, 1, 1);
    });
    CoEditorCallExposeCallback(e, ran ? 0 : 1, 1);
    return true;
}

void SchematicDrag(CoEditor* e, CoNode* node, int withChildren, int onlySelected, CoNode* root,
                   bool startGiven, int x, int y) {
    float s[3] = {float(x), float(y), 0};
    if (!startGiven) PointerWorld(e, s);
    Drag(e, true, [&] {
        float c[3];
        PointerWorld(e, c);
        CoNodeUnFlagAll(e->database, CO_VISITED);
        int children = withChildren, selected = onlySelected;
        if (AltHeld()) {
            children = !children;
            if (root) selected = !selected;
        }
        CoNode* from = selected ? root : node;
        coEditorShiftSchematic(from, int(c[0] - s[0]), int(c[1] - s[1]), children, selected);
        CoNodeUnFlagAll(e->database, CO_VISITED);
        std::memcpy(s, c, sizeof c);
        CoEditorCallExposeCallback(e, 1, 1);
    });
}

// Move and translate: the picked node dragged in the schematic, or by drag3D in the other views
// (a redraw alone when the node cannot be dragged so).
void NodeDrag(CoEditor* e, int pickParts, bool (*drag3D)(CoEditor*, CoNode*)) {
    CoNode* node = coEditorPick(e, 1, pickParts);
    if (!node) return;
    if (e->currentCamera == CO_EDITOR_SCHEMATIC)
        SchematicDrag(e, node, 0, 0, nullptr, false, 0, 0);
    else if (!drag3D(e, node))
        CoEditorCallExposeCallback(e, 1, 1);
}

int16_t Clamp16(int v) {
    return int16_t(std::clamp(v, -32768, 32767));
}

// A parent-child link made or cut by a press on a node and a release on another, or a stroke
// from empty space across a link.
void Link(CoEditor* e, bool cut, bool fromPressed) {
    CoNode* a = coEditorPick(e, 0, 0);
    float s[3], c[3];
    if (a) CoEditorCallExposeCallback(e, 1, 1);
    PointerWorld(e, s);
    std::memcpy(c, s, sizeof s);
    Drag(e, true, [&] {
        PointerWorld(e, c);
        CoEditorCallExposeCallback(e, 1, 0);
        ChCameraViewport(Camera(e));
        ChCameraSetup(Camera(e));
        glColor4ub(255, 255, 255, 255);
        glBegin(GL_LINES);
        glVertex3fv(s);
        glVertex3fv(c);
        glEnd();
        swapbuffers();
    });
    PointerX = short(lastX);
    PointerY = short(lastY);
    if (a) {
        CoNode* b = coEditorPick(e, 0, 0);
        if (b && b != a) {
            CoNode* parent = fromPressed ? a : b;
            CoNode* child = fromPressed ? b : a;
            if (CoEditorCallHierarchyCallback(e, parent, child, cut)) {
                if (cut) {
                    const int k = CoNodeFindChild(parent, child);
                    if (k >= 0) CoNodeRemoveChild(parent, k);
                } else if (!CoNodeAddChild(parent, child)) {
                    ringbell();
                }
            }
        }
        CoEditorCallExposeCallback(e, 1, 1);
        return;
    }
    CoEditorCallExposeCallback(e, 1, 1);
    CoNode *parent, *child;
    CoSchematicParentIntersect(e->database, s, c, &parent, &child);
    if (parent && child && CoEditorCallHierarchyCallback(e, parent, child, 1)) {
        const int k = CoNodeFindChild(parent, child);
        if (k >= 0) CoNodeRemoveChild(parent, k);
        CoEditorCallExposeCallback(e, 1, 1);
    }
}

// The key that the picked part names on the node's motion path, with the path.
ChPathKeyRecord* PickedKey(CoEditor* e, CoNode** node, ChPathRecord** path) {
    *node = coEditorPick(e, 1, 1);
    CoPickPart part;
    int handle = 0, index = -1;
    *path = nullptr;
    if (!*node || !CoNodeGetLastPickedPart(*node, &part) ||
        !CoNodeGetMotionPath(*node, &part, path, &handle, &index) || !*path)
        return nullptr;
    return ChPathGetKeyByIndex(*path, index);
}

void TangentsDone(CoEditor* e, CoNode* node) {
    if (Channel* c = CoNodeGetChannel(node)) ChCallUpdateCallback(c, e->currentFrame);
    CoEditorCallExposeCallback(e, 1, 1);
    WaitRelease(e);
}

// A camera drag: the working plane through the point of interest, then at every movement the
// camera as it was at the press, the whole movement from the press applied to it, camera 0's
// channels written back and the view redrawn; a final redraw after the release.
template <typename Apply>
void CameraDrag(CoEditor* e, ChCameraRecord* c, Apply apply) {
    float eye[3], poi[3];
    std::memcpy(eye, c->eye, sizeof eye);
    std::memcpy(poi, c->poi, sizeof poi);
    const float window[4] = {c->winLeft, c->winRight, c->winBottom, c->winTop};
    ChCameraSetAutoWorkingPlane(c, poi, 0);
    float s[3];
    PointerWorld(e, s);
    Drag(e, false, [&] {
        ChCameraSetPosition(c, eye[0], eye[1], eye[2]);
        ChCameraSetPointOfInterest(c, poi[0], poi[1], poi[2]);
        c->winLeft = window[0], c->winRight = window[1];
        c->winBottom = window[2], c->winTop = window[3];
        float p[3];
        PointerWorld(e, p);
        apply(s, p);
        coEditorCameraToChannels(e, c);
        CoEditorCallExposeCallback(e, 1, 1);
    });
    CoEditorCallExposeCallback(e, 0, 1);
}

} // namespace

void coEditorShiftSchematic(CoNode* node, int dx, int dy, int withChildren, int onlySelected) {
    if (!node || (node->flags & CO_VISITED)) return;
    if (!onlySelected || (node->flags & CO_SELECTED)) {
        // Far drags stop at the edge of the position range rather than wrap to the other side.
        node->schematicX = Clamp16(node->schematicX + dx);
        node->schematicY = Clamp16(node->schematicY + dy);
    }
    node->flags |= CO_VISITED;
    if (!withChildren) return;
    for (int k = 0; k < CoNodeGetNumChildren(node); ++k)
        coEditorShiftSchematic(CoNodeGetChild(node, k), dx, dy, 1, onlySelected);
}

CoNode* coEditorPick(CoEditor* e, int select, int pickParts) {
    if (e->editMode == CO_EDIT_ROTATE && coEditorTrackballSetUp(e) &&
        ChTrackballHit(e->trackball, Camera(e)))
        return CoSelectionGetCurrentNode(e->database);
    const int keep = e->editMode != CO_EDIT_SELECT;
    CoNode* node = CoDrawPickAll(e->database, select, keep, ShiftHeld(), pickParts);
    if (select) coEditorShowNodeChannel(e, CoSelectionGetCurrentNode(e->database));
    return node;
}

bool coEditorTrackballSetUp(CoEditor* e) {
    if (!e || !e->trackball) return false;
    CoNode* node = CoSelectionGetCurrentNode(e->database);
    float r[3];
    if (!node || !CoNodeGetRotation(node, &r[0], &r[1], &r[2])) return false;
    float at[3];
    CoNodeGetCurrentWorldPosition(e->database, at);
    ChTrackballRecord* t = e->trackball;
    ChTrackballSetCentre(t, at[0], at[1], at[2]);
    ChTrackballSetRotation(t, r[0], r[1], r[2]);
    if (node != trackballNode || e->currentFrame != trackballFrame)
        ChTrackballSetPrevRotation(t, r[0], r[1], r[2]);
    ChTrackballSetRadius(t, 200);
    trackballNode = node;
    trackballFrame = e->currentFrame;
    float father[16];
    CoSelectionPath* path = CoSelectionGetCurrentPath(e->database);
    const int size = path ? CoSelectionGetPathSize(path) : 0;
    if (size >= 2)
        CoNodeGetWorldRotationIndex(e->database, path, size - 2, father);
    else
        MathMatrixIdentity(father);
    ChTrackballSetFatherRotation(t, father);
    return true;
}

void coEditorDrawTrackball(CoEditor* e) {
    if (e->currentCamera == CO_EDITOR_SCHEMATIC || e->editMode != CO_EDIT_ROTATE ||
        CoSelectionGetNum(e->database) == 0)
        return;
    if (coEditorTrackballSetUp(e)) ChTrackballDraw(e->trackball);
}

void coEditorTrackballExpose(ChTrackballRecord* t) {
    auto* e = static_cast<CoEditor*>(ChTrackballGetAppData(t));
    if (!e) return;
    if (CoNode* node = CoSelectionGetCurrentNode(e->database))
        CoNodeSetRotation(node, t->rotation[0], t->rotation[1], t->rotation[2], e->autoKey,
                          e->currentFrame);
    CoEditorCallExposeCallback(e, 1, 1);
}

void coEditorValueDrag(ChannelEditorRecord* ce) {
    Channel* channel = CeGetCurrentChannel(ce);
    auto* e = static_cast<CoEditor*>(CeGetClientData(ce));
    if (!channel || !e) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(250));
    const float frame = CeGetCurrentFrame(ce);
    float v = ChGetCurrentValue(channel);
    bool started = false;
    int previous = 0;
    Drag(e, true, [&] {
        if (!started) previous = lastX, started = true;
        v += float(lastX - previous);
        previous = lastX;
        ChSetValue(channel, v);
        if (e->autoKey)
            CeChannelSetKey(ce, channel);
        else
            ChCallUpdateCallback(channel, frame);
        CoEditorCallExposeCallback(e, 1, 1);
    });
}

void CoEditorHandlePointerPress(CoEditor* e) {
    if (!e) return;
    if (getbutton(kSpaceKey)) {
        CoEditorSelect(e);
        return;
    }
    switch (e->editMode) {
    case CO_EDIT_SELECT:
        CoEditorSelect(e);
        break;
    case CO_EDIT_MOVE:
        CoEditorMove(e);
        break;
    case CO_EDIT_DELETE_PART:
        CoEditorDelete(e);
        break;
    case CO_EDIT_TRANSLATE:
        CoEditorTranslate(e);
        break;
    case CO_EDIT_ROTATE:
        CoEditorRotate(e);
        break;
    case CO_EDIT_PARENT:
        CoEditorParent(e);
        break;
    case CO_EDIT_CHILD:
        CoEditorChild(e);
        break;
    case CO_EDIT_CUT:
        CoEditorCut(e);
        break;
    case CO_EDIT_PAN:
        CoEditorPanCamera(e);
        break;
    case CO_EDIT_ZOOM:
        CoEditorZoomCamera(e);
        break;
    case CO_EDIT_ORBIT:
        CoEditorOrbitCamera(e);
        break;
    case CO_EDIT_BREAK_TANGENTS:
        CoEditorBreak(e);
        break;
    case CO_EDIT_AUTO_TANGENTS:
        CoEditorAuto(e);
        break;
    default:
        break;
    }
}

void CoEditorSelect(CoEditor* e) {
    coEditorPick(e, 1, 1);
    CoEditorCallExposeCallback(e, 1, 1);
}

void CoEditorMove(CoEditor* e) {
    NodeDrag(e, 1, MovePart);
}
void CoEditorTranslate(CoEditor* e) {
    NodeDrag(e, 0, Translate);
}

void CoEditorMovePicked(CoEditor* e, CoNode* node, int withChildren, int onlySelected, CoNode* root,
                        int x, int y) {
    if (e->currentCamera == CO_EDITOR_SCHEMATIC)
        SchematicDrag(e, node, withChildren, onlySelected, root, true, x, y);
}

void CoEditorRotate(CoEditor* e) {
    CoNode* node = coEditorPick(e, 1, 0);
    if (!node || e->currentCamera == CO_EDITOR_SCHEMATIC) return;
    coEditorBackupChannels(e);
    if (coEditorTrackballSetUp(e))
        ChTrackballActivate(e->trackball, Camera(e));
    else
        CoEditorCallExposeCallback(e, 1, 1);
}

void CoEditorParent(CoEditor* e) {
    Link(e, false, true);
}
void CoEditorChild(CoEditor* e) {
    Link(e, false, false);
}
void CoEditorCut(CoEditor* e) {
    Link(e, true, true);
}

void CoEditorDelete(CoEditor* e) {
    CoNode* node = coEditorPick(e, 0, 1);
    if (!node) return;
    coEditorBackupChannels(e);
    CoPickPart part;
    if (CoNodeGetLastPickedPart(node, &part) && CoNodeDeletePart(node, &part))
        if (Channel* c = CoNodeGetChannel(node)) ChCallUpdateCallback(c, e->currentFrame);
    CoEditorCallExposeCallback(e, 1, 1);
}

int CoEditorBreak(CoEditor* e) {
    CoNode* node;
    ChPathRecord* path;
    ChPathKeyRecord* key = PickedKey(e, &node, &path);
    if (!key) return 0;
    coEditorBackupChannels(e);
    ChPathSetContinuity(path, key, key->continuity == 0 ? 1 : 0);
    TangentsDone(e, node);
    return 0;
}

int CoEditorAuto(CoEditor* e) {
    CoNode* node;
    ChPathRecord* path;
    ChPathKeyRecord* key = PickedKey(e, &node, &path);
    if (!key) return 0;
    coEditorBackupChannels(e);
    key->automaticTangent = 1;
    path->dirty = 1;
    TangentsDone(e, node);
    return 0;
}

void CoEditorZoomCamera(CoEditor* e) {
    ChCameraRecord* c = Camera(e);
    if (!c || e->currentCamera == CO_EDITOR_SCHEMATIC) return;
    if (c->projType == CH_CAMERA_PERSPECTIVE) {
        coEditorBackupChannels(e);
        float d[3];
        VctSub(c->poi, c->eye, d);
        if (VctLen(d) < 1e-4f) return; // no line of sight to dolly along
    }
    // A dolly moves the eye along the line of sight by the movement's x; an orthographic view
    // scales its window by the movement against the window's width.
    CameraDrag(e, c, [c](const float s[3], const float p[3]) {
        float delta[3];
        VctSub(p, s, delta);
        ChCameraDoily(c, delta);
    });
}

void CoEditorOrbitCamera(CoEditor* e) {
    ChCameraRecord* c = Camera(e);
    if (!c || c->projType == CH_CAMERA_ORTHO) return;
    if (e->currentCamera == 0) coEditorBackupChannels(e);
    CameraDrag(e, c, [c](const float s[3], const float p[3]) { ChCameraOrbit(c, s, p); });
}

void CoEditorPanCamera(CoEditor* e) {
    ChCameraRecord* c = Camera(e);
    if (!c) return;
    if (e->currentCamera == 0) coEditorBackupChannels(e);
    // Eye and point of interest move against the pen, so the scene follows it.
    CameraDrag(e, c, [c](const float s[3], const float p[3]) {
        float delta[3];
        VctSub(s, p, delta);
        ChCameraPan(c, delta);
    });
}
