// The trackball widget (see trackball.h).
#include "chanedit/trackball.h"

#include "chanedit/camera.h"
#include "chanedit/chdraw.h"
#include "channel/vmath.h"
#include "display/xgraphics.h"
#include "display/xgraphics_events.h"

#include <GL/gl.h>

#include <cmath>
#include <cstdlib>

namespace {

// Shows a ball of three rings and lets the pointer turn it. A press is cast as a ray onto the
// sphere, and the point found selects a ring or the free ball. ChTrackballActivate then polls the
// pointer until the button is up, turning each move between two sphere points into a small
// rotation that updates the matrix and the angles. The field active links hit test, drag and
// drawing: 0 is idle, 1 the whole ball, 2 to 4 the x, y and z rings. The pointer source is shared
// by all trackballs.
void (*pointerFunction)(int*, int*, int*) = nullptr;

constexpr int kTrackballMouse = 103;

// An installed function replaces both the position and the button, so a drag can be driven without
// a mouse.
void Pointer(int* x, int* y, int* button) {
    if (pointerFunction) {
        pointerFunction(x, y, button);
        return;
    }
    XG_QueryPointer(x, y);
    *button = getbutton(kTrackballMouse);
}

// The sphere point under the pointer; with closest, the point nearest the ray when it misses.
bool SpherePoint(ChTrackballRecord* t, ChCameraRecord* camera, int x, int y, bool closest,
                 float out[3]) {
    float o[3], d[3];
    ChCameraScreenRay(camera, static_cast<float>(x), static_cast<float>(y), o, d);
    // The nearest point is used during a drag, so the ball keeps turning when the pointer slides
    // off its edge; the hit test passes closest as false and so misses there.
    if (MathSphereIntersection(o, d, t->centre, t->radius, out)) return true;
    return closest && MathSphereClosest(o, d, t->centre, t->radius, out);
}

// v through the 3x3 rows of m: each component one row dotted with v.
void ByRows(const float m[16], const float v[3], float out[3]) {
    // The local copy lets out be the same array as v, as RingOf needs.
    float r[3];
    for (int i = 0; i < 3; ++i)
        r[i] = m[4 * i] * v[0] + m[4 * i + 1] * v[1] + m[4 * i + 2] * v[2];
    VctCopy(r, out);
}

// An expose callback has to present the frame itself, as swapbuffers is called only without one.
void RedrawTrackball(ChTrackballRecord* t) {
    if (t->expose)
        t->expose(t);
    else
        swapbuffers();
}

} // namespace

ChTrackballRecord* ChTrackballAllocate() {
    // Zeroed memory supplies the other defaults: centre at the origin, no rotation, no active
    // ring, no callback.
    auto* t = static_cast<ChTrackballRecord*>(std::calloc(1, sizeof(ChTrackballRecord)));
    if (!t) return nullptr;
    t->radius = 1;
    MathMatrixIdentity(t->father);
    MathMatrixIdentity(t->matrix);
    t->colour = ChPackColour(255, 255, 255, 255);
    return t;
}

// The application data is not freed; it stays with the caller.
void ChTrackballDispose(ChTrackballRecord** trackball) {
    if (!trackball || !*trackball) return;
    std::free(*trackball);
    *trackball = nullptr;
}

void ChTrackballSetCentre(ChTrackballRecord* t, float x, float y, float z) {
    if (t) VctSet(t->centre, x, y, z);
}
void ChTrackballSetRadius(ChTrackballRecord* t, float radius) {
    if (t) t->radius = radius;
}
void ChTrackballSetColour(ChTrackballRecord* t, uint32_t colour) {
    if (t) t->colour = colour;
}
void ChTrackballSetExposeCallback(ChTrackballRecord* t, void (*expose)(ChTrackballRecord*)) {
    if (t) t->expose = expose;
}
void ChTrackballSetAppData(ChTrackballRecord* t, void* data) {
    if (t) t->appData = data;
}
void* ChTrackballGetAppData(const ChTrackballRecord* t) {
    return t ? t->appData : nullptr;
}
void ChTrackballSetFatherRotation(ChTrackballRecord* t, const float m[16]) {
    if (t) MathMatrixCopy(m, t->father);
}

// Angles are in degrees. GL's matrix stack does the multiplication, so a current context is needed
// and the matrix mode is left at modelview. The product is X * Y * Z, so a point is turned about z
// first. prevRotation is not touched.
void ChTrackballSetRotation(ChTrackballRecord* t, float x, float y, float z) {
    if (!t) return;
    VctSet(t->rotation, x, y, z);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    glRotatef(x, 1, 0, 0);
    glRotatef(y, 0, 1, 0);
    glRotatef(z, 0, 0, 1);
    glGetFloatv(GL_MODELVIEW_MATRIX, t->matrix);
    glPopMatrix();
}

// These angles are handed to the angle extraction during a drag, which does not update them
// itself.
void ChTrackballSetPrevRotation(ChTrackballRecord* t, float x, float y, float z) {
    if (t) VctSet(t->prevRotation, x, y, z);
}

// Null goes back to the real pointer.
void ChTrackballSetPointer(void (*pointer)(int* x, int* y, int* button)) {
    pointerFunction = pointer;
}

void ChTrackballDraw(const ChTrackballRecord* t) {
    if (!t) return;
    const uint32_t highlight = ChPackColour(220, 220, 40, 255);
    glPushMatrix();
    glTranslatef(t->centre[0], t->centre[1], t->centre[2]);
    // GL applies the last matrix first: the ball's own turn, then the father's, then the move to
    // the centre. RingOf undoes them in the opposite order.
    glMultMatrixf(t->father);
    glMultMatrixf(t->matrix);
    const char axis[3] = {'x', 'y', 'z'};
    for (int i = 0; i < 3; ++i) {
        // With active 1 all three rings light up; with 3 only i = 1, the y ring.
        ChColour(t->active == 1 || t->active == i + 2 ? highlight : t->colour);
        ChDrawCircle(static_cast<int>(t->radius), 60, axis[i]);
    }
    glPopMatrix();
}

// The ring under a sphere point.
static int RingOf(const ChTrackballRecord* t, const float p[3]) {
    float d[3];
    VctSub(p, t->centre, d);
    // The rows of these arrays are the turned axes, so dotting with them undoes a rotation and
    // brings the point into the ball's own axes.
    ByRows(t->father, d, d);
    ByRows(t->matrix, d, d);
    // A ring lies in the plane where its axis coordinate is 0, so a coordinate under 3% of the
    // radius is on it. With radius 10 the limit is 0.3, and (0.1, 7, 7.1) gives ring 2. Where two
    // rings cross, the earlier test wins.
    float tol = 0.03f * t->radius;
    if (std::fabs(d[0]) < tol) return 2;
    if (std::fabs(d[1]) < tol) return 3;
    if (std::fabs(d[2]) < tol) return 4;
    return 1;
}

// The hit test, giving the sphere point it found.
static bool Hit(ChTrackballRecord* t, ChCameraRecord* camera, float p[3]) {
    // Cleared first, so that a miss also removes an old highlight. The button state is read but
    // not used.
    t->active = 0;
    int x, y, button;
    Pointer(&x, &y, &button);
    if (!SpherePoint(t, camera, x, y, false, p)) return false;
    t->active = RingOf(t, p);
    return true;
}

// Also sets t->active, so the next draw highlights what lies under the pointer.
bool ChTrackballHit(ChTrackballRecord* t, ChCameraRecord* camera) {
    if (!t || !camera) return false;
    float p[3];
    return Hit(t, camera, p);
}

void ChTrackballDragRotation(const float centre[3], const float p0[3], const float p1[3], int ring,
                             const float axes[16], float out[16]) {
    MathMatrixIdentity(out);
    // Equal points span no plane and would leave no axis to turn about, so the result stays the
    // identity.
    if (VctDst(p0, p1) < MATH_EPSILON) return;
    float a[3], b[3];
    VctSub(p0, centre, a);
    VctSub(p1, centre, b);
    float angle = -VctSignedAngle(a, b);
    float cp0[3], d[3], w[3];
    VctSub(centre, p0, cp0);
    VctSub(p1, p0, d);
    // This is the normal of the drag plane, pointing opposite to a x b: for a = (1,0,0) and b =
    // (0,1,0) it is (0,0,-1).
    VctCross(cp0, d, w);
    if (ring == 1) {
        MathMatrixRotation(w, angle, out);
    } else if (ring >= 2 && ring <= 4) {
        // Ring 3 takes axes[4] to axes[6], the ball's y axis.
        const float* row = &axes[4 * (ring - 2)];
        const float axis[3] = {row[0], row[1], row[2]};
        // A ring turns about its fixed axis whatever the drag plane. If the plane's normal points
        // away from that axis, the sign flips so that the ring still follows the pointer.
        if (VctAngle(w, axis) > static_cast<float>(M_PI / 2)) angle = -angle;
        MathMatrixRotation(axis, angle, out);
    }
}

// Blocks until the button is released. Returns 0 when the pointer is not on the ball, with nothing
// turned.
int ChTrackballActivate(ChTrackballRecord* t, ChCameraRecord* camera) {
    if (!t || !camera) return 0;
    float p0[3];
    if (!Hit(t, camera, p0)) return 0;
    RedrawTrackball(t);
    int x, y, button;
    bool fathered = !MathMatrixIsIdentity(t->father);
    // The sphere points include the father's turn, so the ring axes must too: frame holds father
    // and ball together. It and the inverse are taken once, so a father changed during the drag is
    // not seen. The inverse used requires father to be a pure rotation.
    float frame[16], fatherInverse[16];
    if (fathered) {
        glMatrixMode(GL_MODELVIEW);
        glPushMatrix();
        glLoadMatrixf(t->father);
        glMultMatrixf(t->matrix);
        glGetFloatv(GL_MODELVIEW_MATRIX, frame);
        glPopMatrix();
        MathMatrixInvertOrthoNormal(t->father, fatherInverse);
    }
    for (;;) {
        Pointer(&x, &y, &button);
        if (!button) break;
        float p1[3];
        if (!SpherePoint(t, camera, x, y, true, p1)) return 1;
        // A resting pointer causes no redraw. p0 stays where it was, so very slow moves add up
        // until they count.
        if (std::fabs(p1[0] - p0[0]) < MATH_EPSILON && std::fabs(p1[1] - p0[1]) < MATH_EPSILON &&
            std::fabs(p1[2] - p0[2]) < MATH_EPSILON)
            continue;
        float r[16];
        ChTrackballDragRotation(t->centre, p0, p1, t->active, fathered ? frame : t->matrix, r);
        if (fathered) {
            MathMatrixMult(r, frame, frame);
            MathMatrixMult(fatherInverse, frame, t->matrix);
        } else {
            MathMatrixMult(r, t->matrix, t->matrix);
        }
        MathMatrixExtractXYZRotation(t->matrix, t->prevRotation[0], t->prevRotation[1],
                                     t->prevRotation[2], &t->rotation[0], &t->rotation[1],
                                     &t->rotation[2]);
        // Each step starts from the last point, since the matrix already holds the turn up to
        // there.
        VctCopy(p1, p0);
        RedrawTrackball(t);
    }
    // Released: the final redraw shows the ball without a highlight.
    t->active = 0;
    RedrawTrackball(t);
    return 1;
}
