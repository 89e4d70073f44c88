// Axis nodes: set-up, the cached matrix and inverse, attributes, moving, parts of the motion
// path, scaling of the animation, copies, disposal and the "Specifics" of the scene file.
// Drawing and picking: an icon of three lines 80 units long (yellow when current, white when
// selected, else red, green and blue) and the motion path in the parent's space.
#include "coAxis.h"

#include "coNode.h"
#include "scene/coPathParts.h"

#include "chanedit/chdraw.h"
#include "channel/channel.h"
#include "channel/channelfile.h"
#include "channel/path.h"
#include "channel/pathfile.h"
#include "channel/vectorchannel.h"
#include "channel/vmath.h"

#include <GL/gl.h>

#include <cmath>
#include <cstring>

namespace {

// Rotation channels hold degrees, while MathMatrixRotation is given radians: 90 becomes about
// 1.5708.
constexpr float kDegrees = float(3.14159265358979323846 / 180.0);

// Maps an attribute number to one component channel: the quotient by 3 picks the vector, the
// remainder x, y or z. Attribute 7 gives 7 / 3 = 2 and 7 % 3 = 1, the y of scaling. The array
// order must match CoAxisAttribute, and the number is not checked here, so callers pass 0 to 11
// only.
Channel* Leaf(CoAxisData* a, int attribute) {
    Channel* vectors[4] = {a->position, a->rotation, a->scaling, a->shearing};
    Channel* v = vectors[attribute / 3];
    int c = attribute % 3;
    return c == 0 ? ChVectorGetX(v) : c == 1 ? ChVectorGetY(v) : ChVectorGetZ(v);
}

void Current(Channel* vector, float v[3]) {
    ChVectorGetCurrentValue(vector, v);
}

// Sets the vector unless it holds exactly these values already (no change bit then).
void SetIfChanged(Channel* vector, float x, float y, float z) {
    float now[3];
    Current(vector, now);
    // The comparison is exact, with no tolerance, so even the smallest move gets through and makes
    // the matrix rebuild.
    if (now[0] == x && now[1] == y && now[2] == z) return;
    const float v[3] = {x, y, z};
    ChVectorSetValue(vector, v);
}

// Turns acc into acc.m, so the matrix added last acts first on a point. acc is input and output at
// once, which MathMatrixMult has to allow.
void PostMultiply(float acc[16], const float m[16]) {
    MathMatrixMult(m, acc, acc);
}

// Recomputes the cached matrix only when a channel under the group has changed; otherwise the
// cache stays as it is. CoAxisGetMatrix, CoAxisGetInverse and CoAxisMultMatrix call it before they
// use the cache.
void Rebuild(CoAxisData* a) {
    if (!ChCheckChanged(a->group, 1)) return;
    float t[3], r[3], s[3], sh[3];
    Current(a->position, t);
    Current(a->rotation, r);
    Current(a->scaling, s);
    Current(a->shearing, sh);
    float m[16], step[16];
    MathMatrixIdentity(m);
    // The layout is OpenGL's column-major one, so elements 12 to 14 are the translation. Starting
    // with it makes it the last step applied to a point.
    m[12] = t[0];
    m[13] = t[1];
    m[14] = t[2];
    const float axes[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    // Adding X, then Y, then Z gives Rx.Ry.Rz: a point turns about Z first. Another order gives
    // another matrix as soon as two angles are non-zero.
    for (int i = 0; i < 3; ++i) {
        MathMatrixRotation(axes[i], r[i] * kDegrees, step);
        PostMultiply(m, step);
    }
    // step still holds the Z rotation; without this reset its off-diagonal terms would leak into
    // the scaling.
    MathMatrixIdentity(step);
    for (int i = 0; i < 3; ++i) {
        float f = s[i] * 0.01f;
        // Index 5 * i walks the diagonal (0, 5, 10). A scale near zero is raised to 0.0001 so that
        // it cannot make the matrix singular. The sign is lost there: -0.005 % is -0.00005 and
        // becomes +0.0001, whereas -100 % stays -1.
        step[5 * i] = std::fabs(f) < 0.0001f ? 0.0001f : f;
    }
    PostMultiply(m, step);
    float f[3] = {sh[0] * 0.01f, sh[1] * 0.01f, sh[2] * 0.01f};
    // One component at the threshold is enough to apply all three. A shear of 0.005 % (0.00005) is
    // skipped, 0.02 % (0.0002) is applied.
    if (std::fabs(f[0]) >= 0.0001f || std::fabs(f[1]) >= 0.0001f || std::fabs(f[2]) >= 0.0001f) {
        MatrixGetShear(f[0], f[1], f[2], step);
        PostMultiply(m, step);
    }
    std::memcpy(a->matrix, m, sizeof m);
    // The inverse is only marked here and computed on demand in CoAxisGetInverse, so drawing alone
    // costs no inversion.
    a->inverseOutOfDate = 1;
}

int MotionPathOn(CoAxisData* a) {
    return CoNodeGetMotionPathMode(a->node);
}

// Update callback of the channels under the group; groups themselves are skipped. x, y, z and
// speed all have position as father, so updating any of them in motion path mode evaluates the
// path again and replaces the position with the path's point. Leaves of the other three vectors
// only follow their own motion.
int AxisUpdate(Channel* channel, float frame) {
    if (ChIsGroup(channel)) return 0;
    ChUpdateMotion(channel, frame);
    auto* node = static_cast<CoNode*>(ChGetClientData(channel));
    CoAxisData* a = CoAxisGet(node);
    if (a && MotionPathOn(a) && ChGetFather(channel) == a->position) {
        float p[3];
        ChPathEvaluate(a->path, frame, p);
        // Passes through SetIfChanged, so a path that stands still does not invalidate the matrix.
        CoAxisSetPosition(a, p[0], p[1], p[2]);
    }
    return 0;
}

// ChKey gets a frame but no value, so the vector must be set before this is called, as the
// position and rotation slots do.
void KeyVector(Channel* vector, float frame) {
    for (Channel* c : {ChVectorGetX(vector), ChVectorGetY(vector), ChVectorGetZ(vector)})
        ChKey(c, frame, 1);
}

// Method slots.
void GetMatrixSlot(CoNode* node, float m[16]) {
    CoAxisGetMatrix(CoAxisGet(node), m);
}

// The position channels are set in both modes; the mode only decides where a key goes: into the
// path as one whole point, or into x, y and z separately. Without setKey neither gets a key.
void SetPositionSlot(CoNode* node, float x, float y, float z, int setKey, float frame) {
    CoAxisData* a = CoAxisGet(node);
    if (!a) return;
    CoAxisSetPosition(a, x, y, z);
    if (!setKey) return;
    if (MotionPathOn(a)) {
        const float p[3] = {x, y, z};
        ChPathAddKey(a->path, frame, p);
    } else {
        KeyVector(a->position, frame);
    }
}

void GetPositionSlot(CoNode* node, float* x, float* y, float* z) {
    CoAxisData* a = CoAxisGet(node);
    // A node that is not an axis reads as 0, 0, 0, so the outputs are written in every case.
    float v[3] = {0, 0, 0};
    if (a) Current(a->position, v);
    *x = v[0];
    *y = v[1];
    *z = v[2];
}

void SetRotationSlot(CoNode* node, float x, float y, float z, int setKey, float frame) {
    CoAxisData* a = CoAxisGet(node);
    if (!a) return;
    CoAxisSetRotation(a, x, y, z);
    if (setKey) KeyVector(a->rotation, frame);
}

void GetRotationSlot(CoNode* node, float* x, float* y, float* z) {
    CoAxisData* a = CoAxisGet(node);
    float v[3] = {0, 0, 0};
    if (a) Current(a->rotation, v);
    *x = v[0];
    *y = v[1];
    *z = v[2];
}

// Since speed is a child of position, this also moves the axis to the path's point for the frame
// when motion path mode is on. SetPositionPartSlot hands it to the shared path code together with
// SetPositionSlot.
void UpdateSpeed(CoNode* node, float frame) {
    if (auto* a = CoAxisGet(node)) AxisUpdate(a->speed, frame);
}

int SetPositionPartSlot(CoNode* node, float x, float y, float z, CoPickPart* part, int setKey,
                        float frame) {
    auto* a = CoAxisGet(node);
    return a ? CoPathPartsSet(node, {a->position, a->path}, x, y, z, part, setKey, frame,
                              SetPositionSlot, UpdateSpeed)
             : 0;
}

int GetPositionPartSlot(CoNode* node, float* x, float* y, float* z, CoPickPart* part) {
    auto* a = CoAxisGet(node);
    return a ? CoPathPartsGet({a->position, a->path}, x, y, z, part) : 0;
}

int DeletePartSlot(CoNode* node, CoPickPart* part) {
    auto* a = CoAxisGet(node);
    return a ? CoPathPartsDelete({a->position, a->path}, part) : 0;
}

int GetMotionPathSlot(CoNode* node, CoPickPart* part, ChPathRecord** path, int* handle, int* key) {
    auto* a = CoAxisGet(node);
    return a ? CoPathPartsMotionPath(node, {a->position, a->path}, part, path, handle, key) : 0;
}

// Scales lengths and shears per axis, and leaves rotation and scaling alone. With a factor of 2 a
// position key of 4 becomes 8 and a shearing key of 10 becomes 20, while a rotation key of 30
// stays.
void ScaleAnimationSlot(CoNode* node, float factors[3]) {
    CoAxisData* a = CoAxisGet(node);
    if (!a) return;
    for (int i = 0; i < 3; ++i) {
        ChScaleValues(Leaf(a, CO_AXIS_POSITION_X + i), 0, factors[i]);
        ChScaleValues(Leaf(a, CO_AXIS_SHEARING_X + i), 0, factors[i]);
    }
    // The path has keys of its own; left out, the axis would follow the old, unscaled route in
    // motion path mode.
    ChPathScale(a->path, factors);
}

// The icon through the parent's matrix (already on the GL stack) and the axis matrix.
void Icon(CoNode* node) {
    glPushMatrix();
    CoAxisMultMatrix(CoAxisGet(node));
    // This comes after the axis matrix, so the icon shows the axis's own scaling: at 50 % a line
    // is 40 units long.
    glScalef(80, 80, 80);
    // Tested before CO_SELECTED, so a node with both flags is drawn yellow.
    if (CoNodeCompareFlag(node, CO_CURRENT)) {
        const uint32_t yellow = ChPackColour(255, 255, 0, 255);
        ChDrawAxisIcon(yellow, yellow, yellow);
    } else if (CoNodeCompareFlag(node, CO_SELECTED)) {
        const uint32_t white = ChPackColour(255, 255, 255, 255);
        ChDrawAxisIcon(white, white, white);
    } else {
        ChDrawAxis();
    }
    glPopMatrix();
}

int DrawSlot(ChCameraRecord* camera, CoNode* node, float matrix[16], int) {
    CoAxisData* a = CoAxisGet(node);
    if (!a) return 0;
    CoPathPartsSmooth(1);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glMultMatrixf(matrix);
    Icon(node);
    // The parent's matrix is popped before the path is drawn, because CoPathPartsDrawPath gets it
    // as an argument. Path keys are positions of the axis, so the axis matrix must not act on
    // them.
    glPopMatrix();
    CoPathPartsSmooth(0);
    CoPathPartsDrawPath(camera, node, a->path, matrix);
    return 1;
}

int PickSlot(ChCameraRecord* camera, CoNode* node, float matrix[16], int pathFlag,
             CoPickPart* part) {
    CoAxisData* a = camera && node ? CoAxisGet(node) : nullptr;
    if (!a || !part) return 0;
    // The path is tried before the icon, so a key lying under the icon can still be picked. On a
    // hit, part keeps what CoPathPartsPickPath put there.
    if (pathFlag && CoNodeGetMotionPathMode(node) &&
        CoPathPartsPickPath(camera, a->path, matrix, part))
        return 1;
    // Picks with the same Icon function that draws, so the two shapes cannot drift apart.
    if (!CoPathPartsPickSymbol(camera, 10, matrix, Icon, node)) return 0;
    part->word[0] = 0;
    // An icon has no handle or key index; -1 clears whatever an earlier pick left in these words.
    part->word[1] = part->word[2] = -1;
    return 1;
}

void UpdateFunction(CoNode* node, float value) {
    ChCallUpdateCallback(node->channel, value);
}

// Releases the path first, while the channels linked to it still exist. Speed is not listed
// because it hangs under position.
void DisposeAxis(CoNode* node) {
    CoAxisData* a = CoAxisGet(node);
    if (!a) return;
    ChPathDispose(&a->path);
    for (Channel* v : {a->position, a->rotation, a->scaling, a->shearing}) {
        // Cutting the vector from the group first keeps the group, which outlives this call, from
        // holding a disposed child.
        ChCutChildFromParent(v);
        ChDispose(&v);
    }
    delete a;
    // From here on CoAxisGet returns null for this node, so a second disposal does nothing.
    node->typeData = nullptr;
}

int WriteAxis(CoNode* node, FILE* file) {
    CoAxisData* a = CoAxisGet(node);
    if (!a || !file) return 0;
    // A node without a channel has nothing to store, which counts as success; ReadAxis treats it
    // the same way.
    if (!node->channel) return 1;
    return ChSaveGroupAscii(file, node->channel) && ChPathSaveOneAscii(file, a->path);
}

int ReadAxis(CoNode* node, FILE* file) {
    CoAxisData* a = CoAxisGet(node);
    if (!a || !file) return 0;
    if (!node->channel) return 1;
    // The order, channels and then path, must match WriteAxis. If the channels fail, the path is
    // not read.
    int ok = ChReadGroupAscii(file, node->channel) && ChPathReadOneAscii(file, a->path);
    // Done even after a failed read, since some values may have been replaced by then.
    ChVectorGetX(a->position)->changeBits |= 1; // the next matrix request rebuilds
    return ok;
}

// Declared early because SetUp stores this function and the function itself calls SetUp.
void CopyAxis(CoNode* source, CoNode* copy);

// Turns a node into an axis, for CoAxisAllocate and CopyAxis alike. The order in which channels
// are hung under their fathers is also their order in the scene file, so moving these calls
// changes the format.
bool SetUp(CoNode* node) {
    if (!node || !node->methods) return false;
    node->type = CO_AXIS;
    auto* a = new (std::nothrow) CoAxisData{};
    if (!a) return false;
    a->node = node;
    a->group = node->channel;
    a->position = ChVectorAllocate("position");
    ChSetFather(a->position, a->group);
    a->speed = ChAllocate("speed");
    // AxisUpdate depends on this father to recognise the speed channel as part of the position.
    ChSetFather(a->speed, a->position);
    // The path receives the address of the node's mode flag, not its value at this moment.
    a->path = ChPathAllocate("position", 3, a->speed, &node->methods->motionPathMode);
    ChPathSetPositionChannels(a->path, ChVectorGetX(a->position), ChVectorGetY(a->position),
                              ChVectorGetZ(a->position));
    a->rotation = ChVectorAllocate("rotation");
    ChSetFather(a->rotation, a->group);
    a->scaling = ChVectorAllocate("scaling");
    ChSetFather(a->scaling, a->group);
    const float hundred[3] = {100, 100, 100};
    // Scaling is in percent, so both the default and the present value must be 100; at 0 the axis
    // would shrink to the 0.0001 minimum.
    ChVectorSetDefaultValue(a->scaling, hundred);
    ChVectorSetValue(a->scaling, hundred);
    a->shearing = ChVectorAllocate("shearing");
    ChSetFather(a->shearing, a->group);
    MathMatrixIdentity(a->matrix);
    MathMatrixIdentity(a->inverse);
    a->inverseOutOfDate = 0;
    node->typeData = a;
    ChSetCollapsedRec(a->group, 1);
    // Has to follow the creation of all channels so that the recursive call reaches them. The node
    // passed here is what AxisUpdate and CoAxisSetAttribute fetch as client data.
    ChSetUpdateCallbackRec(a->group, AxisUpdate, node);
    node->disposeFunction = DisposeAxis;
    node->copyFunction = CopyAxis;
    node->updateFunction = UpdateFunction;
    node->readFunction = ReadAxis;
    node->writeFunction = WriteAxis;
    CoNodeMethods* m = node->methods;
    m->getMatrix = GetMatrixSlot;
    m->draw = DrawSlot;
    m->pick = PickSlot;
    m->setPosition = SetPositionSlot;
    m->getPosition = GetPositionSlot;
    m->setRotation = SetRotationSlot;
    m->getRotation = GetRotationSlot;
    m->setPositionPart = SetPositionPartSlot;
    m->getPositionPart = GetPositionPartSlot;
    m->deletePart = DeletePartSlot;
    m->getMotionPath = GetMotionPathSlot;
    m->scaleAnimation = ScaleAnimationSlot;
    return true;
}

// Builds a full set of channels for the copy and then fills them, so source and copy share none.
void CopyAxis(CoNode* source, CoNode* copy) {
    CoAxisData* s = CoAxisGet(source);
    if (!s || !copy || copy->type != CO_AXIS) return;
    if (!SetUp(copy)) return;
    CoAxisData* a = CoAxisGet(copy);
    ChCopyInnars(s->position, a->position);
    ChCopyInnars(s->rotation, a->rotation);
    ChCopyInnars(s->scaling, a->scaling);
    ChCopyInnars(s->shearing, a->shearing);
    ChPathCopyInnards(s->path, a->path);
    // Ties the path to the copy's own speed channel; otherwise the source's speed would time both.
    ChPathSetTimingChannel(a->path, a->speed);
    // Registered again after the contents were copied, so that the client data is surely the copy.
    // With the source there, AxisUpdate would move the wrong node.
    ChSetUpdateCallbackRec(a->group, AxisUpdate, copy);
    std::memcpy(a->matrix, s->matrix, sizeof a->matrix);
    std::memcpy(a->inverse, s->inverse, sizeof a->inverse);
    // The flag travels with the matrices: an inverse that is stale in the source is just as stale
    // here.
    a->inverseOutOfDate = s->inverseOutOfDate;
}

} // namespace

CoNode* CoAxisAllocate(CoDatabase* database, const char* name) {
    CoNode* node = CoNodeAllocate(database, name, CO_AXIS, 1);
    if (node) SetUp(node);
    return node;
}

// Returns null for a null node, another type or a disposed axis. The setters and getters below
// accept a null axis, so the result can be passed straight on.
CoAxisData* CoAxisGet(CoNode* node) {
    return node && node->type == CO_AXIS ? static_cast<CoAxisData*>(node->typeData) : nullptr;
}

void CoAxisSetDefaultPosition(CoNode* node, float x, float y, float z) {
    CoAxisData* a = CoAxisGet(node);
    if (!a) return;
    const float p[3] = {x, y, z};
    ChVectorSetValue(a->position, p);
    // Keeps the path's current value equal to the channels, which were set directly and without
    // the test for equal values.
    ChPathSetCurrentValue(a->path, p);
}

void CoAxisSetAttribute(CoAxisData* a, int attribute, float value, int setKey, float frame) {
    if (!a || attribute < 0 || attribute > 11) return;
    auto* node = static_cast<CoNode*>(ChGetClientData(a->position));
    // A path key holds a whole point, so one component cannot be keyed alone. The other two come
    // from the present position: at (0, 7, 8), setting attribute 0 to 5 keys (5, 7, 8). The return
    // keeps the x channel from getting a key as well.
    if (attribute <= 2 && CoNodeGetMotionPathMode(node)) {
        float p[3];
        Current(a->position, p);
        p[attribute] = value;
        CoNodeSetPosition(node, p[0], p[1], p[2], setKey, frame);
        return;
    }
    Channel* leaf = Leaf(a, attribute);
    ChSetValue(leaf, value);
    if (setKey) ChKey(leaf, frame, 1);
}

float CoAxisGetAttribute(CoAxisData* a, int attribute) {
    if (!a || attribute < 0 || attribute > 11) return 0;
    return ChGetCurrentValue(Leaf(a, attribute));
}

void CoAxisSetPosition(CoAxisData* a, float x, float y, float z) {
    if (a) SetIfChanged(a->position, x, y, z);
}
void CoAxisSetRotation(CoAxisData* a, float x, float y, float z) {
    if (a) SetIfChanged(a->rotation, x, y, z);
}
void CoAxisSetScaling(CoAxisData* a, float x, float y, float z) {
    if (a) SetIfChanged(a->scaling, x, y, z);
}
void CoAxisSetShearing(CoAxisData* a, float x, float y, float z) {
    if (a) SetIfChanged(a->shearing, x, y, z);
}

void CoAxisGetMatrix(CoAxisData* a, float matrix[16]) {
    if (!a) {
        MathMatrixIdentity(matrix);
        return;
    }
    Rebuild(a);
    std::memcpy(matrix, a->matrix, sizeof a->matrix);
}

void CoAxisGetInverse(CoAxisData* a, float matrix[16]) {
    if (!a) {
        MathMatrixIdentity(matrix);
        return;
    }
    // Must come before the flag is tested, because a rebuild is what sets it.
    Rebuild(a);
    if (a->inverseOutOfDate) {
        // A matrix that cannot be inverted gets the identity. Shears of 100, 100 and 0 % do this,
        // as x and y both become x + y. The flag is cleared in that case too, so the inversion is
        // not tried again until a channel changes.
        if (MathMatrixIsIdentity(a->matrix) || !MathMatrixInvert(a->matrix, a->inverse))
            MathMatrixIdentity(a->inverse);
        a->inverseOutOfDate = 0;
    }
    std::memcpy(matrix, a->inverse, sizeof a->inverse);
}

void CoAxisMultMatrix(CoAxisData* a) {
    if (!a) return;
    Rebuild(a);
    glMultMatrixf(a->matrix);
}
