// Light nodes: set-up, attributes, binding to a GL light, moving, parts of the motion path,
// scaling of the animation, copies, disposal and the "Specifics" of the scene file, and the
// symbol drawn and picked in the 3D views: rays, a cone for a spot light, a sphere in its colour.
#include "coLight.h"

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
#include <GL/glu.h>

#include <algorithm>
#include <cmath>

#include <cstdio>
#include <new>

namespace {

// Keeps a light's values in animated channels under its node and reaches them through slots in the
// node's method table. SetUpLight builds the channels, the motion path and the slots; after that
// each frame update enters LightUpdate, which moves the channels and, in motion path mode,
// replaces the position with a point on the path. Drawing, picking and binding then read the
// current values. The node is stored as client data on the channels, which is how code holding
// just the light data finds its way back to the node. Colour, intensity and falloff are
// percentages, and angles are in degrees.
constexpr float kLightDegrees = float(3.14159265358979323846 / 180.0);

Channel* Scalar(Channel* group, const char* name, float value, float lo, float hi) {
    Channel* c = ChAllocate(name);
    ChSetFather(c, group);
    ChSetValueClipping(c, 1, lo, hi);
    ChSetDefaultValue(c, value);
    ChSetValue(c, value);
    return c;
}

// Sets no clipping, so positions and rotations may take values of any size.
Channel* Vector(Channel* group, const char* name, const float v[3]) {
    Channel* c = ChVectorAllocate(name);
    ChSetFather(c, group);
    ChVectorSetDefaultValue(c, v);
    ChVectorSetValue(c, v);
    ChSetCollapsedRec(c, 1);
    return c;
}

Channel* Component(Channel* vector, int i) {
    return i == 0 ? ChVectorGetX(vector) : i == 1 ? ChVectorGetY(vector) : ChVectorGetZ(vector);
}

// Maps the public attribute numbers to leaf channels: 8 gives Component(colour, 1), the green one.
// The enable channel has no number and is set through CoLightSetActive.
Channel* LightAttributeChannel(CoLightData* l, int attribute) {
    if (attribute >= 0 && attribute <= 2) return Component(l->position, attribute);
    if (attribute >= 3 && attribute <= 5) return Component(l->rotation, attribute - 3);
    if (attribute == 6) return l->intensity;
    if (attribute >= 7 && attribute <= 9) return Component(l->colour, attribute - 7);
    if (attribute == 10) return l->spread;
    if (attribute == 11) return l->falloff;
    return nullptr;
}

// Works only once SetUpLight has installed the update callback, since that call stores the node as
// client data.
CoNode* NodeOf(CoLightData* l) {
    return static_cast<CoNode*>(ChGetClientData(l->position));
}

// Runs for each channel of the light. In motion path mode an update of any direct child of the
// position, the speed channel included, evaluates the path and overwrites x, y and z, so values
// from their own curves do not last in that mode.
int LightUpdate(Channel* channel, float frame) {
    if (ChIsGroup(channel)) return 0;
    ChUpdateMotion(channel, frame);
    CoLightData* l = CoLightGet(static_cast<CoNode*>(ChGetClientData(channel)));
    if (l && CoNodeGetMotionPathMode(NodeOf(l)) && ChGetFather(channel) == l->position) {
        float p[3];
        ChPathEvaluate(l->path, frame, p);
        ChVectorSetValue(l->position, p);
    }
    return 0;
}

void LightKeyVector(Channel* vector, float frame) {
    for (int i = 0; i < 3; ++i)
        ChKey(Component(vector, i), frame, 1);
}

// Gives the identity for a node without light data. The position goes into elements 12 to 14, the
// translation of a column-major GL matrix, and the three rotations are then applied in the order
// x, y, z; changing that order changes the orientation.
void LightGetMatrixSlot(CoNode* node, float m[16]) {
    MathMatrixIdentity(m);
    CoLightData* l = CoLightGet(node);
    if (!l) return;
    float p[3], r[3], step[16];
    ChVectorGetCurrentValue(l->position, p);
    ChVectorGetCurrentValue(l->rotation, r);
    m[12] = p[0];
    m[13] = p[1];
    m[14] = p[2];
    const float axes[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    for (int i = 0; i < 3; ++i) {
        MathMatrixRotation(axes[i], r[i] * kLightDegrees, step);
        MathMatrixMult(step, m, m);
    }
}

// A fan of ten rays 20 to 30 units out, turned 36 degrees about (ax, ay, az) before each.
void Rays(float x, float y, float ax, float ay, float az) {
    glPushMatrix();
    for (int i = 0; i < 10; ++i) {
        // Ten turns of 36 degrees make a full circle.
        glRotatef(36, ax, ay, az);
        ChDrawLine3f(x * 20, y * 20, 0, x * 30, y * 30, 0);
    }
    glPopMatrix();
}

void Symbol(CoLightData* l) {
    glLineWidth(2);
    // Three fans, turned about z, x and y, give rays in the xy, yz and xz planes.
    Rays(0, 1, 0, 0, 1);
    Rays(0, 1, 1, 0, 0);
    Rays(1, 0, 0, 1, 0);
    glLineWidth(1);
    const float spread = CoLightGetSpreadAngle(l);
    // CoLightGetSpreadAngle gives either at most 90 or exactly 180, so the cone appears for spot
    // lights only.
    if (spread <= 90) {
        ChDrawLine3f(0, 0, 0, 0, 0, -100);
        // The cone has edges of length 100 and opens along -z, the direction CoLightBind gives the
        // GL light. A spread of 30 gives r = 50 and d = 86.6, so the closing circle has radius 50
        // and lies at z = -86.6.
        const double a = spread / 180.0 * 3.14159265358979323846;
        const float r = float(100 * std::sin(a)), d = float(100 * std::cos(a));
        glPushMatrix();
        for (int i = 0; i < 6; ++i) {
            glRotatef(60, 0, 0, 1);
            ChDrawLine3f(0, 0, 0, 0, r, -d);
        }
        glPopMatrix();
        glPushMatrix();
        glTranslatef(0, 0, -d);
        ChDrawCircleXY(int(r), 40);
        glPopMatrix();
    }
    float rgb[3];
    CoLightGetColour(l, rgb);
    const float i = CoLightGetIntensity(l) * 0.01f;
    GLubyte c[3];
    for (int k = 0; k < 3; ++k)
        c[k] = GLubyte(std::min(rgb[k] * 2.55f * i, 255.0f) + 0.5f);
    // Set after the lines, which therefore keep the caller's colour; only the sphere shows the
    // light's own.
    glColor3ub(c[0], c[1], c[2]);
    static GLUquadric* quadric = gluNewQuadric(); // kept for the program's life
    if (quadric) gluSphere(quadric, 8, 12, 12);
}

// The symbol at the light's place under the parent's matrix (already on the GL stack).
void PlacedSymbol(CoNode* node) {
    float local[16];
    CoNodeGetMatrix(node, local);
    glPushMatrix();
    glMultMatrixf(local);
    Symbol(CoLightGet(node));
    glPopMatrix();
}

// An inactive light draws nothing, not even its path, and returns 0.
int LightDrawSlot(ChCameraRecord* camera, CoNode* node, float matrix[16], int) {
    CoLightData* l = CoLightGet(node);
    if (!CoLightIsActive(l)) return 0;
    CoPathPartsSmooth(1);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glMultMatrixf(matrix);
    // The current node is tested first, so a node that is both current and selected shows yellow.
    if (CoNodeCompareFlag(node, CO_CURRENT))
        glColor4ub(255, 255, 0, 255);
    else if (CoNodeCompareFlag(node, CO_SELECTED))
        glColor4ub(255, 255, 255, 255);
    else
        glColor4ub(0, 0, 0, 255);
    PlacedSymbol(node);
    glPopMatrix();
    // Called after the pop because the path gets the parent's matrix as an argument; it must not
    // also be placed by the light's own matrix.
    CoPathPartsDrawPath(camera, node, l->path, matrix);
    CoPathPartsSmooth(0);
    return 1;
}

int LightPickSlot(ChCameraRecord* camera, CoNode* node, float matrix[16], int handles,
                  CoPickPart* part) {
    CoLightData* l = camera && node ? CoLightGet(node) : nullptr;
    if (!l || !part) return 0;
    // The path is tried before the symbol, so a path part wins where the two overlap.
    if (handles && CoNodeGetMotionPathMode(node) &&
        CoPathPartsPickPath(camera, l->path, matrix, part))
        return 1;
    if (!CoLightIsActive(l) || !CoPathPartsPickSymbol(camera, 6, matrix, PlacedSymbol, node))
        return 0;
    // Marks a hit on the symbol itself, with no path part in the other two words.
    part->word[0] = 0;
    part->word[1] = part->word[2] = -1;
    return 1;
}

// The position channel changes at once in either mode. A key goes to the path in motion path mode,
// where LightUpdate takes the position from, and otherwise to the x, y and z curves.
void LightSetPositionSlot(CoNode* node, float x, float y, float z, int setKey, float frame) {
    CoLightData* l = CoLightGet(node);
    if (!l) return;
    const float p[3] = {x, y, z};
    ChVectorSetValue(l->position, p);
    if (!setKey) return;
    if (CoNodeGetMotionPathMode(node))
        ChPathAddKey(l->path, frame, p);
    else
        LightKeyVector(l->position, frame);
}

void GetVector(Channel* vector, float* x, float* y, float* z) {
    float v[3];
    ChVectorGetCurrentValue(vector, v);
    *x = v[0];
    *y = v[1];
    *z = v[2];
}

// Without light data the outputs are left as they were, so callers should preset them.
void LightGetPositionSlot(CoNode* node, float* x, float* y, float* z) {
    if (CoLightData* l = CoLightGet(node)) GetVector(l->position, x, y, z);
}

void LightSetRotationSlot(CoNode* node, float x, float y, float z, int setKey, float frame) {
    CoLightData* l = CoLightGet(node);
    if (!l) return;
    const float r[3] = {x, y, z};
    ChVectorSetValue(l->rotation, r);
    if (setKey) LightKeyVector(l->rotation, frame);
}

void LightGetRotationSlot(CoNode* node, float* x, float* y, float* z) {
    if (CoLightData* l = CoLightGet(node)) GetVector(l->rotation, x, y, z);
}

// Updating the speed channel is enough to evaluate the path again, because it is a child of the
// position.
void LightUpdateSpeed(CoNode* node, float frame) {
    if (auto* l = CoLightGet(node)) LightUpdate(l->speed, frame);
}

// Hands the shared path code two callbacks: one to move the whole light, the other to evaluate the
// path afresh.
int LightSetPositionPartSlot(CoNode* node, float x, float y, float z, CoPickPart* part, int setKey,
                             float frame) {
    auto* l = CoLightGet(node);
    return l ? CoPathPartsSet(node, {l->position, l->path}, x, y, z, part, setKey, frame,
                              LightSetPositionSlot, LightUpdateSpeed)
             : 0;
}

int LightGetPositionPartSlot(CoNode* node, float* x, float* y, float* z, CoPickPart* part) {
    auto* l = CoLightGet(node);
    return l ? CoPathPartsGet({l->position, l->path}, x, y, z, part) : 0;
}

int LightDeletePartSlot(CoNode* node, CoPickPart* part) {
    auto* l = CoLightGet(node);
    return l ? CoPathPartsDelete({l->position, l->path}, part) : 0;
}

int LightGetMotionPathSlot(CoNode* node, CoPickPart* part, ChPathRecord** path, int* handle,
                           int* key) {
    auto* l = CoLightGet(node);
    return l ? CoPathPartsMotionPath(node, {l->position, l->path}, part, path, handle, key) : 0;
}

// Scales both the position curves and the path, so the two stay in proportion whichever mode is in
// use.
void LightScaleAnimationSlot(CoNode* node, float factors[3]) {
    CoLightData* l = CoLightGet(node);
    if (!l) return;
    for (int i = 0; i < 3; ++i)
        ChScaleValues(Component(l->position, i), 0, factors[i]);
    ChPathScale(l->path, factors);
}

void LightUpdateFunction(CoNode* node, float value) {
    ChCallUpdateCallback(node->channel, value);
}

// The path goes first, while the speed and position channels it was given still exist. Clearing
// typeData makes CoLightGet return null afterwards, so a second call does nothing.
void DisposeLight(CoNode* node) {
    CoLightData* l = CoLightGet(node);
    if (!l) return;
    ChPathDispose(&l->path);
    for (Channel* c :
         {l->enable, l->position, l->rotation, l->colour, l->intensity, l->spread, l->falloff}) {
        ChCutChildFromParent(c);
        ChDispose(&c);
    }
    delete l;
    node->typeData = nullptr;
}

int WriteLight(CoNode* node, FILE* file) {
    CoLightData* l = CoLightGet(node);
    if (!l || !file) return 0;
    if (!node->channel) return 1;
    return ChSaveGroupAscii(file, node->channel) && ChPathSaveOneAscii(file, l->path);
}

// Reads in the order WriteLight writes, channels and then path. A node without a channel has
// nothing stored and counts as success in both.
int ReadLight(CoNode* node, FILE* file) {
    CoLightData* l = CoLightGet(node);
    if (!l || !file) return 0;
    if (!node->channel) return 1;
    if (!ChReadGroupAscii(file, node->channel)) return 0;
    return ChPathReadOneAscii(file, l->path);
}

// Declared ahead because SetUpLight installs CopyLight, which itself calls SetUpLight.
void CopyLight(CoNode* source, CoNode* copy);

// Expects a node with a method table and no light data yet, since typeData is replaced without
// being freed.
bool SetUpLight(CoNode* node) {
    if (!node || !node->methods) return false;
    node->type = CO_LIGHT;
    auto* l = new (std::nothrow) CoLightData{};
    if (!l) return false;
    Channel* g = node->channel;
    l->enable = Scalar(g, "enable", 1, 0, 1);
    // Constant interpolation makes the light switch at a key instead of fading through values
    // between 0 and 1.
    l->enable->interpolation = CH_INTERP_CONSTANT;
    const float where[3] = {100, 0, 500}, zero[3] = {0, 0, 0};
    l->position = Vector(g, "position", where);
    l->speed = ChAllocate("speed");
    // The parent matters: LightUpdate recognises the speed channel by its father being the
    // position.
    ChSetFather(l->speed, l->position);
    l->rotation = Vector(g, "rotation", zero);
    l->colour = ChAllocate("colour");
    ChSetFather(l->colour, g);
    // Unlike the channels Vector makes, each component here is limited to 0..100.
    for (const char* n : {"r", "g", "b"})
        Scalar(l->colour, n, 100, 0, 100);
    ChSetCollapsedRec(l->colour, 1);
    l->intensity = Scalar(g, "intensity", 100, 0, 100);
    l->spread = Scalar(g, "spread", 180, 0, 180);
    l->falloff = Scalar(g, "falloff", 0, 0, 100);
    l->path = ChPathAllocate("position", 3, l->speed, &node->methods->motionPathMode);
    ChPathSetPositionChannels(l->path, ChVectorGetX(l->position), ChVectorGetY(l->position),
                              ChVectorGetZ(l->position));
    // Starts the path at the same place as the position channel.
    ChPathSetCurrentValue(l->path, where);
    // Must come before the callback is installed, as LightUpdate finds the light through the
    // node's typeData.
    node->typeData = l;
    ChSetCollapsedRec(g, 1);
    ChSetUpdateCallbackRec(g, LightUpdate, node);
    node->disposeFunction = DisposeLight;
    node->copyFunction = CopyLight;
    node->updateFunction = LightUpdateFunction;
    node->readFunction = ReadLight;
    node->writeFunction = WriteLight;
    CoNodeMethods* m = node->methods;
    m->getMatrix = LightGetMatrixSlot;
    m->draw = LightDrawSlot;
    m->pick = LightPickSlot;
    m->setPosition = LightSetPositionSlot;
    m->getPosition = LightGetPositionSlot;
    m->setRotation = LightSetRotationSlot;
    m->getRotation = LightGetRotationSlot;
    m->setPositionPart = LightSetPositionPartSlot;
    m->getPositionPart = LightGetPositionPartSlot;
    m->deletePart = LightDeletePartSlot;
    m->getMotionPath = LightGetMotionPathSlot;
    m->scaleAnimation = LightScaleAnimationSlot;
    return true;
}

// Gives the copy channels and a path of its own before filling them, so the copy must be a light
// node that has not been set up.
void CopyLight(CoNode* source, CoNode* copy) {
    CoLightData* s = CoLightGet(source);
    if (!s || !copy || copy->type != CO_LIGHT || !SetUpLight(copy)) return;
    CoLightData* l = CoLightGet(copy);
    ChCopyInnars(s->enable, l->enable);
    ChCopyInnars(s->position, l->position);
    ChCopyInnars(s->rotation, l->rotation);
    ChCopyInnars(s->colour, l->colour);
    ChCopyInnars(s->intensity, l->intensity);
    ChCopyInnars(s->spread, l->spread);
    ChCopyInnars(s->falloff, l->falloff);
    ChPathCopyInnards(s->path, l->path);
    // Ties the copied path to the copy's speed channel, so that the source's timing does not drive
    // it.
    ChPathSetTimingChannel(l->path, l->speed);
    // Makes sure the client data on all the copied channels names the copy, which NodeOf and
    // LightUpdate depend on.
    ChSetUpdateCallbackRec(copy->channel, LightUpdate, copy);
}

} // namespace

CoNode* CoLightAllocate(CoDatabase* database, const char* name) {
    CoNode* node = CoNodeAllocate(database, name, CO_LIGHT, 1);
    if (node) SetUpLight(node);
    return node;
}

// The gate to the light data: the type is checked before the cast, so null and nodes of other
// types give null, and the callers test for that.
CoLightData* CoLightGet(CoNode* node) {
    return node && node->type == CO_LIGHT ? static_cast<CoLightData*>(node->typeData) : nullptr;
}

void CoLightSetAttribute(CoLightData* l, int attribute, float value, int setKey, float frame) {
    Channel* c = l ? LightAttributeChannel(l, attribute) : nullptr;
    if (!c) return;
    CoNode* node = NodeOf(l);
    // In motion path mode a single coordinate goes through the node's position setter together
    // with the other two. Attribute 1 with value 5 on a light at (100, 0, 500) sets (100, 5, 500),
    // and a key lands on the path instead of on a curve that LightUpdate would override.
    if (attribute <= 2 && CoNodeGetMotionPathMode(node)) {
        float p[3];
        ChVectorGetCurrentValue(l->position, p);
        p[attribute] = value;
        CoNodeSetPosition(node, p[0], p[1], p[2], setKey, frame);
        return;
    }
    ChSetValue(c, value);
    if (setKey) ChKey(c, frame, 1);
}

float CoLightGetAttribute(CoLightData* l, int attribute) {
    Channel* c = l ? LightAttributeChannel(l, attribute) : nullptr;
    return c ? ChGetCurrentValue(c) : 0;
}

void CoLightSetActive(CoLightData* l, int on, int setKey, float frame) {
    if (!l) return;
    ChSetValue(l->enable, on ? 1.f : 0.f);
    if (setKey) ChKey(l->enable, frame, 1);
}

int CoLightIsActive(CoLightData* l) {
    return l && ChGetCurrentValue(l->enable) > 0;
}

// A null light leaves rgb untouched, unlike the scalar getters below, which return 0.
void CoLightGetColour(CoLightData* l, float rgb[3]) {
    if (l) ChVectorGetCurrentValue(l->colour, rgb);
}
void CoLightGetPosition(CoLightData* l, float xyz[3]) {
    if (l) ChVectorGetCurrentValue(l->position, xyz);
}
void CoLightGetRotation(CoLightData* l, float xyz[3]) {
    if (l) ChVectorGetCurrentValue(l->rotation, xyz);
}
float CoLightGetIntensity(CoLightData* l) {
    return l ? ChGetCurrentValue(l->intensity) : 0;
}

// GL accepts a spot cutoff of 0 to 90 or exactly 180, which means no cone. A channel value of 120
// therefore becomes 180, while 45 stays 45.
float CoLightGetSpreadAngle(CoLightData* l) {
    if (!l) return 0;
    float s = ChGetCurrentValue(l->spread);
    return s <= 90 ? s : 180;
}

// Falloff applies only to spot lights, so a spread above 90 gives 0 whatever the channel holds.
float CoLightGetFalloff(CoLightData* l) {
    if (!l || ChGetCurrentValue(l->spread) > 90) return 0;
    return ChGetCurrentValue(l->falloff);
}

// Numbers count from 1, so number 1 is GL_LIGHT0. An inactive light, or a number outside 1 to
// GL_MAX_LIGHTS, leaves the GL lights as they were, including any enabled earlier.
void CoLightBind(CoLightData* l, int number) {
    GLint lights = 8;
    glGetIntegerv(GL_MAX_LIGHTS, &lights);
    if (!CoLightIsActive(l) || number < 1 || number > lights) return;
    GLenum light = GLenum(GL_LIGHT0 + number - 1);
    float rgb[3];
    CoLightGetColour(l, rgb);
    float i = CoLightGetIntensity(l) * 0.01f;
    const float diffuse[4] = {rgb[0] * 0.01f * i, rgb[1] * 0.01f * i, rgb[2] * 0.01f * i, 1};
    // Both are in the light's own space. GL transforms them by the modelview matrix current at
    // this call, so the light's matrix has to be on the stack already. The final 1 makes it a
    // light at a point, not a directional one.
    const float position[4] = {0, 0, 0, 1}, direction[3] = {0, 0, -1};
    glLightfv(light, GL_DIFFUSE, diffuse);
    glLightfv(light, GL_POSITION, position);
    // Brings 0..100 to GL's exponent range 0..128.
    glLightf(light, GL_SPOT_EXPONENT, CoLightGetFalloff(l) * 1.28f);
    glLightf(light, GL_SPOT_CUTOFF, CoLightGetSpreadAngle(l));
    glLightfv(light, GL_SPOT_DIRECTION, direction);
    glEnable(light);
}
