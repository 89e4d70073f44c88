// Text transforms: the channel tree, the seven-step matrix and the position handle.
#include "text/txxfm.h"

#include "channel/channel.h"
#include "display/kqgl.h"
#include "fonts/gfdraw.h"

#include <GL/gl.h>
#include <cmath>
#include <cstring>

// Builds a tree of animation channels for each transform and turns their current values into one
// column-major 4x4 matrix. TxXfmInit makes the tree and must run before any call that reads or
// sets a channel; TxXfmEmpty takes it down. In between, setters and frame moves change only the
// channels, and TxXfmCalcMat reads them afresh at each call, so a change shows in the next matrix
// made. TxXfmSet keeps that matrix in the record and multiplies it onto GL's current one, while
// TxXfmDrawAxis places its handle with GL calls of its own.
int txChnGoFrame = 1;
const float txIdentMat[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// The product is gathered in r and copied out last, so out may be the same array as a or b; the
// helpers below rely on this when they pass m as both.
void TxMatMul(float out[16], const float a[16], const float b[16]) {
    float r[16];
    for (int c = 0; c < 4; ++c)
        for (int row = 0; row < 4; ++row) {
            float s = 0;
            for (int k = 0; k < 4; ++k)
                s += a[k * 4 + row] * b[c * 4 + k];
            r[c * 4 + row] = s;
        }
    std::memcpy(out, r, sizeof r);
}

// The bottom row is not read and nothing is divided by w, so m must be affine, as the matrices
// made here are.
void TxMatApply(const float m[16], float x, float y, float out[2]) {
    out[0] = m[0] * x + m[4] * y + m[12];
    out[1] = m[1] * x + m[5] * y + m[13];
}

namespace {

// Multiplies on the right, as rotate, scale and shearMat do: the new step acts on a point before
// the steps already in m.
void translate(float m[16], float x, float y) {
    float t[16];
    std::memcpy(t, txIdentMat, sizeof t);
    t[12] = x;
    t[13] = y;
    TxMatMul(m, m, t);
}

void rotate(float m[16], float degrees) {
    const double a = degrees * M_PI / 180.0;
    float r[16];
    std::memcpy(r, txIdentMat, sizeof r);
    // Positive angles turn x towards y: at 90 degrees r[1] is 1 and r[4] is -1, so (1, 0) goes to
    // (0, 1).
    r[0] = float(std::cos(a));
    r[1] = float(std::sin(a));
    r[4] = -r[1];
    r[5] = r[0];
    TxMatMul(m, m, r);
}

void scale(float m[16], float x, float y) {
    float s[16];
    std::memcpy(s, txIdentMat, sizeof s);
    s[0] = x;
    s[5] = y;
    TxMatMul(m, m, s);
}

// The same tangents as the glyph drawer's shear, so a slanted layer and a slanted font agree.
void shearMat(float m[16], float a, float b) {
    if (a == 0 && b == 0) return;
    float s[16];
    std::memcpy(s, txIdentMat, sizeof s);
    // 1 / tan(90 - a) is tan(a), so 45 moves x by about 1 for each unit of y. Zero is handled
    // apart because the rounded degree factor would leave a slant of about 0.00003.
    s[4] = a == 0 ? 0.0f : float(1.0 / std::tan((90.0 - a) * 0.017453));
    s[1] = b == 0 ? 0.0f : float(1.0 / std::tan((90.0 - b) * 0.017453));
    TxMatMul(m, m, s);
}

Channel* leaf(const char* name, Channel* father, float value) {
    Channel* c = ChAllocate(name);
    ChSetDefaultValue(c, value);
    ChSetValue(c, value);
    ChSetFather(c, father);
    return c;
}

// The order matters: the first call reaches the channels below the group, speed among them, and
// the second then takes the callback off speed again.
void bind(TxXfmRec* xfm) {
    ChSetUpdateCallbackRec(xfm->group, TxXfmUpdate, xfm);
    ChSetUpdateCallback(xfm->speed, nullptr, nullptr);
}

} // namespace

// The order of the ChSetFather calls gives the order of the channels in the tree. The offset
// fields are not set here, so the caller clears the record first or calls TxXfmSetOffset before a
// matrix is made.
void TxXfmInit(TxXfmRec* xfm, const char* name) {
    xfm->group = ChAllocate(name);
    xfm->rotation = leaf("rotation", xfm->group, 0);
    xfm->translation = ChAllocate("translation");
    ChSetFather(xfm->translation, xfm->group);
    xfm->transX = leaf("x", xfm->translation, 0);
    xfm->transY = leaf("y", xfm->translation, 0);
    xfm->speed = leaf("speed", xfm->translation, 0);
    ChSetHidden(xfm->speed, 1);
    xfm->scale = ChAllocate("scale");
    ChSetFather(xfm->scale, xfm->group);
    // Scale is held in percent: 100 leaves the size as it is, and TxXfmCalcMat divides by 100.
    xfm->scaleX = leaf("x", xfm->scale, 100);
    xfm->scaleY = leaf("y", xfm->scale, 100);
    xfm->shear = ChAllocate("shear");
    ChSetFather(xfm->shear, xfm->group);
    xfm->shearX = leaf("x", xfm->shear, 0);
    xfm->shearY = leaf("y", xfm->shear, 0);
    // Limits given to the group hold for the leaf below it: 80 put into shearX reads back as 60.
    // This also keeps the angle away from 90, where the tangent has no bound.
    ChSetValueClipping(xfm->shear, 1, -60, 60);
    ChSetCollapsed(xfm->group, 1);
    ChSetCollapsed(xfm->scale, 1);
    ChSetCollapsed(xfm->shear, 1);
    ChSetCollapsed(xfm->translation, 1);
    bind(xfm);
    xfm->centre[0] = xfm->centre[1] = xfm->centre[2] = 0;
    std::memcpy(xfm->matrix, txIdentMat, sizeof xfm->matrix);
}

void TxXfmSetDefPos(TxXfmRec* xfm, const float position[2]) {
    ChSetDefaultValue(xfm->transX, position[0]);
    ChSetDefaultValue(xfm->transY, position[1]);
}

void TxXfmSetPos(TxXfmRec* xfm, const float position[2]) {
    ChSetValue(xfm->transX, position[0]);
    ChSetValue(xfm->transY, position[1]);
}

// Each axis has its own factor, applied about zero: with a factor of 3 a still transY of 10
// becomes 30.
void TxXfmScaleTranslation(TxXfmRec* xfm, const float factors[2]) {
    ChScaleValues(xfm->transX, 0, factors[0]);
    ChScaleValues(xfm->transY, 0, factors[1]);
    // A channel without keys holds its value alone: that is scaled too, so a still layer moves
    // with the frame as an animated one does.
    if (xfm->transX && xfm->transX->keys.empty())
        ChSetValue(xfm->transX, xfm->transX->value * factors[0]);
    if (xfm->transY && xfm->transY->keys.empty())
        ChSetValue(xfm->transY, xfm->transY->value * factors[1]);
}

// Groups and null channels are passed over, and nothing moves while txChnGoFrame is 0; the answer
// is 1 in each case.
int TxXfmUpdate(Channel* channel, float frame) {
    if (txChnGoFrame && channel && !ChIsGroup(channel)) ChUpdateMotion(channel, frame);
    return 1;
}

void TxXfmGoFrame(TxXfmRec* xfm, float frame) {
    ChUpdateMotion(xfm->group, frame);
}

// The group is first unlinked from its father and brother, so that disposal cannot reach channels
// beside it. The other pointers led into the same tree and are cleared with it; the offset point
// belongs to someone else and is left alone.
void TxXfmEmpty(TxXfmRec* xfm) {
    if (!xfm->group) return;
    ChCutChildFromParent(xfm->group);
    xfm->group->brother = nullptr;
    ChDispose(&xfm->group);
    xfm->rotation = xfm->scale = xfm->scaleX = xfm->scaleY = nullptr;
    xfm->shear = xfm->shearX = xfm->shearY = nullptr;
    xfm->translation = xfm->transX = xfm->transY = xfm->speed = nullptr;
}

// Both records must have been through TxXfmInit. The offset point, its flag and the last matrix
// stay the destination's own.
void TxXfmCopy(TxXfmRec* destination, const TxXfmRec* source) {
    ChCopyInnars(source->group, destination->group);
    ChSetValue(destination->transX, ChGetCurrentValue(source->transX));
    ChSetValue(destination->transY, ChGetCurrentValue(source->transY));
    ChSetValue(destination->rotation, ChGetCurrentValue(source->rotation));
    ChSetValue(destination->scaleX, ChGetCurrentValue(source->scaleX));
    ChSetValue(destination->scaleY, ChGetCurrentValue(source->scaleY));
    ChSetValue(destination->shearX, ChGetCurrentValue(source->shearX));
    ChSetValue(destination->shearY, ChGetCurrentValue(source->shearY));
    // The callbacks must carry the destination's record, so they are set again after the channels
    // were copied.
    bind(destination);
    std::memcpy(destination->centre, source->centre, sizeof destination->centre);
}

void TxXfmSetCentre(TxXfmRec* xfm, const float centre[2]) {
    xfm->centre[0] = centre[0];
    xfm->centre[1] = centre[1];
    xfm->centre[2] = 0;
}

// Only the pointer is kept: the two floats must outlive its use, and a change to them shows in the
// next matrix. Null switches off both offset steps, whatever the flag.
void TxXfmSetOffset(TxXfmRec* xfm, const float* point, int flag) {
    xfm->offset = point;
    xfm->offsetOn = flag;
}

// A point meets the steps from the last to the first: shear acts before the centre is subtracted,
// rotation and scale act about the centre. With rotation 90 and centre (10, 0), the point (11, 0)
// becomes (1, 0), turns to (0, 1) and lands on (10, 1).
void TxXfmCalcMat(float out[16], TxXfmRec* xfm) {
    float m[16];
    std::memcpy(m, txIdentMat, sizeof m);
    const float tx = ChGetCurrentValue(xfm->transX), ty = ChGetCurrentValue(xfm->transY);
    translate(m, xfm->centre[0] + tx, xfm->centre[1] + ty);
    // The flag governs only this half of the pair. With it off, the last translate still applies,
    // and the result is measured from the offset point.
    if (xfm->offset && xfm->offsetOn) translate(m, xfm->offset[0], xfm->offset[1]);
    rotate(m, ChGetCurrentValue(xfm->rotation));
    scale(m, ChGetCurrentValue(xfm->scaleX) / 100.0f, ChGetCurrentValue(xfm->scaleY) / 100.0f);
    translate(m, -xfm->centre[0], -xfm->centre[1]);
    shearMat(m, ChGetCurrentValue(xfm->shearX), ChGetCurrentValue(xfm->shearY));
    if (xfm->offset) translate(m, -xfm->offset[0], -xfm->offset[1]);
    std::memcpy(out, m, sizeof m);
}

void TxXfmSet(TxXfmRec* xfm) {
    TxXfmCalcMat(xfm->matrix, xfm);
    glMultMatrixf(xfm->matrix);
}

// The shade model and matrix are put back on return, but blending and line smoothing are left off,
// and the line width and blend function stay as set here.
void TxXfmDrawAxis(TxXfmRec* xfm, float size, int style) {
    GLint shade = GL_SMOOTH;
    glGetIntegerv(GL_SHADE_MODEL, &shade);
    glShadeModel(GL_FLAT);
    glPushMatrix();
    glEnable(GL_LINE_SMOOTH);
    glHint(GL_LINE_SMOOTH_HINT, GL_NICEST);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glEnable(GL_BLEND);
    glLineWidth(1);
    if (xfm->offset && xfm->offsetOn) glTranslatef(xfm->offset[0], xfm->offset[1], 0);
    // The same placing as in TxXfmCalcMat without the step back by the centre, so the handle's
    // origin sits on the transformed centre. Shear is left out.
    glTranslatef(xfm->centre[0] + ChGetCurrentValue(xfm->transX),
                 xfm->centre[1] + ChGetCurrentValue(xfm->transY), 0);
    glRotatef(ChGetCurrentValue(xfm->rotation), 0, 0, 1);
    glScalef(ChGetCurrentValue(xfm->scaleX) * size / 100,
             ChGetCurrentValue(xfm->scaleY) * size / 100, size);
    if (style == 4) {
        // Names are changed only between glBegin and glEnd pairs, as GL requires. The square at
        // the origin goes under name 0, which tells it from the two axes when picking.
        glPushName(1);
        glColor4ub(255, 0, 0, 255);
        glBegin(GL_LINES);
        glVertex3f(0, 0, 0);
        glVertex3f(1, 0, 0);
        glEnd();
        kqPrintStringAt(nullptr, "X", 1.1f, 0);
        glLoadName(2);
        glColor4ub(0, 255, 0, 255);
        glBegin(GL_LINES);
        glVertex3f(0, 0, 0);
        glVertex3f(0, 1, 0);
        glEnd();
        kqPrintStringAt(nullptr, "Y", 0, 1.1f);
        glLoadName(0);
        glColor4ub(0, 0, 255, 255);
        glRectf(-0.05f, -0.05f, 0.05f, 0.05f);
        glPopName();
    } else if (style == 8 || style == 16) {
        if (style == 8)
            glColor4ub(0, 0, 255, 255);
        else
            glColor4ub(255, 0, 0, 255);
        kqOutRectf(-0.1f, -0.05f, 0.1f, 0.05f);
    }
    glDisable(GL_LINE_SMOOTH);
    glDisable(GL_BLEND);
    glShadeModel(GLenum(shade));
    glPopMatrix();
}
