// The 3D view camera: record, GL set-up, pointer rays and projections, interactions (see
// camera.h).
#include "chanedit/camera.h"

#include "chanedit/chdraw.h"
#include "chanedit/glmath.h"
#include "channel/vmath.h"
#include "display/kqgl.h"
#include "display/xgraphics_events.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <numbers>

// Keeps a camera as a plain record and turns it into GL state on demand. The setters and the pan,
// orbit, zoom and dolly calls only change fields; ChCameraViewport() and ChCameraSetup() load them
// into GL, and the set-up also stores a matrix in the record for later projection of points.
// Pointer positions go the other way: a window point becomes a ray, and the ray is cut with the
// record's working plane. Picking draws another camera's icons in select mode through a view
// camera and reads back the name that was hit.
int ChPointerDebug = 0;

namespace {

constexpr double kDegToRad = std::numbers::pi / 180.0;

// The edges are inclusive pixels: 0 to 639 is 640 wide, and an empty viewport has right = left -
// 1.
int ViewportWidth(const ChCameraRecord* c) {
    return c->vpRight - c->vpLeft + 1;
}
int ViewportHeight(const ChCameraRecord* c) {
    return c->vpTop - c->vpBottom + 1;
}

// The jitter in window units of a projected window w x h; none for an empty viewport.
void JitterOffset(const ChCameraRecord* c, float w, float h, float* jx, float* jy) {
    *jx = *jy = 0;
    int vw = ViewportWidth(c), vh = ViewportHeight(c);
    // Jitter is in pixels. A jitter of 0.5 with a window 2 units wide on 200 pixels gives -0.005;
    // moving the window left shifts the picture half a pixel to the right.
    if (vw > 0) *jx = -c->jitter[0] * w / static_cast<float>(vw);
    if (vh > 0) *jy = -c->jitter[1] * h / static_cast<float>(vh);
}

bool Jittered(const ChCameraRecord* c) {
    return c->jitter[0] != 0 || c->jitter[1] != 0;
}

// The projection of the camera's kind multiplied into the current GL matrix. A degenerate
// window, aspect or depth range leaves the matrix as it is rather than loading infinities.
void Projection(const ChCameraRecord* c) {
    switch (c->projType) {
    case CH_CAMERA_ORTHO: {
        float l = c->winLeft, r = c->winRight, b = c->winBottom, t = c->winTop;
        if (l == r || b == t || c->near == c->far) return;
        float jx, jy;
        JitterOffset(c, r - l, t - b, &jx, &jy);
        glOrtho(l + jx, r + jx, b + jy, t + jy, c->near, c->far);
        break;
    }
    case CH_CAMERA_PERSPECTIVE: {
        // Half the window height at the near plane: a fov of 90 with near 1 gives 1, and an aspect
        // of 2 then makes the window run from -2 to 2.
        double e = c->near * std::tan(c->fov * kDegToRad / 2);
        if (c->aspect == 0 || e == 0 || c->near == c->far) return;
        // gluPerspective takes only a centred window, so a jittered view builds the same frustum
        // from its edges and shifts them.
        if (!Jittered(c)) {
            gluPerspective(c->fov, c->aspect, c->near, c->far);
            break;
        }
        double l = -c->aspect * e, r = c->aspect * e;
        float jx, jy;
        JitterOffset(c, static_cast<float>(r - l), static_cast<float>(2 * e), &jx, &jy);
        glFrustum(l + jx, r + jx, -e + jy, e + jy, c->near, c->far);
        break;
    }
    case CH_CAMERA_WINDOW: {
        float l = c->winLeft, r = c->winRight, b = c->winBottom, t = c->winTop;
        if (l == r || b == t || c->near == c->far) return;
        float jx, jy;
        JitterOffset(c, r - l, t - b, &jx, &jy);
        // The window edges are distances on the near plane, used as they stand, so the view may be
        // off centre; fov and aspect are not used.
        glFrustum(l + jx, r + jx, b + jy, t + jy, c->near, c->far);
        break;
    }
    default:
        break;
    }
}

// glLoadName outside select mode with an empty name stack is an error; the icons draw in
// either mode.
void LoadName(GLuint name) {
    GLint mode;
    glGetIntegerv(GL_RENDER_MODE, &mode);
    if (mode == GL_SELECT) glLoadName(name);
}

// First name of the first hit record, or -1.
// A full buffer (hits -1) still holds its first records.
int FirstHitName(int hits, const GLuint* buffer) {
    // A hit record is the name count, the least and greatest depth, then the names, which puts the
    // first name at index 3. Records come in drawing order, so the first hit is the one drawn
    // first, not the nearest.
    if (hits == 0 || buffer[0] == 0) return -1;
    return static_cast<int>(buffer[3]);
}

} // namespace

// Needs a current GL context for glGenLists. The eye starts at z 500 looking at the origin, with z
// = 0 as the working plane. The negative near suits a parallel view only; glFrustum demands
// positive distances, so near and far must be set before a perspective or window view is used. The
// window starts empty, and until it is set Projection() adds nothing for an ortho camera.
ChCameraRecord* ChCameraAllocate() {
    auto* c = static_cast<ChCameraRecord*>(std::calloc(1, sizeof(ChCameraRecord)));
    if (!c) return nullptr;
    c->fov = 45;
    c->aspect = 1;
    c->eye[2] = 500;
    c->near = -10000;
    c->far = 10000;
    c->plane[2] = 1;
    c->displayList = glGenLists(1);
    MathMatrixIdentity(c->matrix);
    MathMatrixIdentity(c->post);
    return c;
}

// Clears the caller's pointer too, so a second call with the same variable does nothing; other
// copies of the pointer are left dangling.
void ChCameraDispose(ChCameraRecord** camera) {
    if (!camera || !*camera) return;
    std::free(*camera);
    *camera = nullptr;
}

// The fields matrix, post, usePost and displayList are not copied. The target therefore needs its
// own ChCameraSetup() before ChCameraProjectPoint() gives positions for the new view.
void ChCameraCopy(const ChCameraRecord* src, ChCameraRecord* dst) {
    if (!src || !dst) return;
    dst->projType = src->projType;
    dst->orthoType = src->orthoType;
    dst->vpLeft = src->vpLeft;
    dst->vpRight = src->vpRight;
    dst->vpBottom = src->vpBottom;
    dst->vpTop = src->vpTop;
    dst->winLeft = src->winLeft;
    dst->winRight = src->winRight;
    dst->winBottom = src->winBottom;
    dst->winTop = src->winTop;
    dst->fov = src->fov;
    dst->aspect = src->aspect;
    VctCopy(src->eye, dst->eye);
    VctCopy(src->poi, dst->poi);
    dst->roll = src->roll;
    dst->near = src->near;
    dst->far = src->far;
    std::memcpy(dst->plane, src->plane, sizeof dst->plane);
    std::memcpy(dst->jitter, src->jitter, sizeof dst->jitter);
    dst->maskOn = src->maskOn;
    dst->maskLeft = src->maskLeft;
    dst->maskRight = src->maskRight;
    dst->maskBottom = src->maskBottom;
    dst->maskTop = src->maskTop;
}

// The float field of an attribute id, or null for an unlisted id.
static float* AttributeField(ChCameraRecord* c, int id) {
    if (id >= 0 && id <= 2) return &c->eye[id];
    if (id >= 3 && id <= 5) return &c->poi[id - 3];
    if (id >= 15 && id <= 18) return &c->plane[id - 15];
    if (id >= 19 && id <= 20) return &c->jitter[id - 19];
    switch (id) {
    case 6:
        return &c->roll;
    case 7:
        return &c->fov;
    case 8:
        return &c->aspect;
    case 9:
        return &c->near;
    case 10:
        return &c->far;
    case 11:
        return &c->winLeft;
    case 12:
        return &c->winRight;
    case 13:
        return &c->winBottom;
    case 14:
        return &c->winTop;
    default:
        return nullptr;
    }
}

// Values are stored unchecked and an unlisted id is ignored. Nothing reaches GL before the next
// set-up.
void ChCameraSetAttribute(ChCameraRecord* camera, int id, float value) {
    if (!camera) return;
    if (float* f = AttributeField(camera, id)) *f = value;
}

float ChCameraGetAttribute(const ChCameraRecord* camera, int id) {
    if (!camera) return 0;
    // The cast lets both directions share one lookup; the field is only read here. A result of 0
    // may mean a stored 0, an unlisted id or no camera.
    float* f = AttributeField(const_cast<ChCameraRecord*>(camera), id);
    return f ? *f : 0;
}

// Only the kind changes. The window, fov and aspect stay, but near and far are shared by the
// kinds, so a switch usually needs new ones.
void ChCameraSetProjType(ChCameraRecord* camera, int kind) {
    if (camera) camera->projType = kind;
}
int ChCameraGetProjType(const ChCameraRecord* camera) {
    return camera ? camera->projType : 0;
}
// This does not turn the camera: the projection ignores it, and the caller places the eye to
// match. It tells the automatic working plane and the dolly which axis is which: 0 keeps z
// constant, 1 keeps x and 2 keeps y.
void ChCameraSetOrthoType(ChCameraRecord* camera, int kind) {
    if (camera) camera->orthoType = kind;
}
int ChCameraGetOrthoType(const ChCameraRecord* camera) {
    return camera ? camera->orthoType : 0;
}

// Takes inclusive edges in the order left, right, bottom, top, not a corner and a size.
void ChCameraSetViewport(ChCameraRecord* camera, int left, int right, int bottom, int top) {
    if (!camera) return;
    camera->vpLeft = left;
    camera->vpRight = right;
    camera->vpBottom = bottom;
    camera->vpTop = top;
}

// Without a camera the four outputs are left as they were, so the caller should initialise them.
void ChCameraGetViewport(const ChCameraRecord* camera, int* left, int* right, int* bottom,
                         int* top) {
    if (!camera) return;
    *left = camera->vpLeft;
    *right = camera->vpRight;
    *bottom = camera->vpBottom;
    *top = camera->vpTop;
}

void ChCameraSetScrMask(ChCameraRecord* camera, int on, int left, int right, int bottom, int top) {
    if (!camera) return;
    camera->maskOn = on;
    camera->maskLeft = left;
    camera->maskRight = right;
    camera->maskBottom = bottom;
    camera->maskTop = top;
}

int ChCameraGetScrMask(const ChCameraRecord* camera, int* left, int* right, int* bottom, int* top) {
    if (!camera) return 0;
    *left = camera->maskLeft;
    *right = camera->maskRight;
    *bottom = camera->maskBottom;
    *top = camera->maskTop;
    return camera->maskOn;
}

void ChCameraSetOrtho(ChCameraRecord* camera, int orthoKind, float left, float right, float bottom,
                      float top, float near, float far) {
    if (!camera) return;
    camera->projType = CH_CAMERA_ORTHO;
    camera->orthoType = orthoKind;
    camera->winLeft = left;
    camera->winRight = right;
    camera->winBottom = bottom;
    camera->winTop = top;
    camera->near = near;
    camera->far = far;
}

// The edges hold at distance near, so near also affects the viewing angle: a window from -1 to 1
// spans 90 degrees at near 1 but about 53 at near 2.
void ChCameraSetWindow(ChCameraRecord* camera, float left, float right, float bottom, float top,
                       float near, float far) {
    if (!camera) return;
    camera->projType = CH_CAMERA_WINDOW;
    camera->winLeft = left;
    camera->winRight = right;
    camera->winBottom = bottom;
    camera->winTop = top;
    camera->near = near;
    camera->far = far;
}

// The fov is the full vertical angle in degrees and aspect is width over height; it is not derived
// from the viewport, so a resize needs a new value.
void ChCameraSetPerspective(ChCameraRecord* camera, float fov, float aspect, float near,
                            float far) {
    if (!camera) return;
    camera->projType = CH_CAMERA_PERSPECTIVE;
    camera->fov = fov;
    camera->aspect = aspect;
    camera->near = near;
    camera->far = far;
}

void ChCameraSetLookat(ChCameraRecord* camera, const float eye[3], const float poi[3], float roll) {
    if (!camera) return;
    VctCopy(eye, camera->eye);
    VctCopy(poi, camera->poi);
    camera->roll = roll;
}

void ChCameraSetPosition(ChCameraRecord* camera, float x, float y, float z) {
    if (camera) VctSet(camera->eye, x, y, z);
}
void ChCameraSetPointOfInterest(ChCameraRecord* camera, float x, float y, float z) {
    if (camera) VctSet(camera->poi, x, y, z);
}
void ChCameraSetFov(ChCameraRecord* camera, float fov) {
    if (camera) camera->fov = fov;
}
void ChCameraSetAspect(ChCameraRecord* camera, float aspect) {
    if (camera) camera->aspect = aspect;
}
void ChCameraSetRoll(ChCameraRecord* camera, float roll) {
    if (camera) camera->roll = roll;
}
void ChCameraSetNearFar(ChCameraRecord* camera, float near, float far) {
    if (!camera) return;
    camera->near = near;
    camera->far = far;
}
void ChCameraSetJitter(ChCameraRecord* camera, float x, float y) {
    if (!camera) return;
    camera->jitter[0] = x;
    camera->jitter[1] = y;
}
// Switches the stored matrix on or off without altering it; it can be set beforehand while the
// flag is 0.
void ChCameraUsePostMatrix(ChCameraRecord* camera, int flag) {
    if (camera) camera->usePost = flag;
}
void ChCameraSetPostMatrix(ChCameraRecord* camera, const float m[16]) {
    if (camera) MathMatrixCopy(m, camera->post);
}
// The plane is ax + by + cz + d = 0, so z = 5 is stored as 0, 0, 1, -5.
void ChCameraSetWorkingPlane(ChCameraRecord* camera, float a, float b, float c, float d) {
    if (!camera) return;
    camera->plane[0] = a;
    camera->plane[1] = b;
    camera->plane[2] = c;
    camera->plane[3] = d;
}
// This is the matrix saved by the last set-up, or the identity before the first; setters called
// since then do not show in it.
void ChCameraGetMatrix(const ChCameraRecord* camera, float out[16]) {
    if (camera) MathMatrixCopy(camera->matrix, out);
}

void ChCameraViewport(const ChCameraRecord* camera) {
    if (!camera) return;
    glViewport(camera->vpLeft, camera->vpBottom, ViewportWidth(camera), ViewportHeight(camera));
    ChCameraScrMask(camera);
}

void ChCameraScrMask(const ChCameraRecord* camera) {
    if (!camera) return;
    if (camera->maskOn)
        glScissor(camera->maskLeft, camera->maskBottom, camera->maskRight - camera->maskLeft + 1,
                  camera->maskTop - camera->maskBottom + 1);
    glEnable(GL_SCISSOR_TEST);
}

void ChCameraPickMatrix(float x, float y, float w, float h) {
    GLint vp[4];
    // The viewport is read from GL, not from a camera, so the right one must be applied before
    // this is called.
    glGetIntegerv(GL_VIEWPORT, vp);
    // The position (-1, -1) is a marker, sent by ChCameraSetupPicking(), that leaves the placing
    // of the box to XG_InitPickMatrix.
    if (std::fabs(x + 1) < MATH_EPSILON && std::fabs(y + 1) < MATH_EPSILON) {
        const int v[4] = {vp[0], vp[1], vp[2], vp[3]};
        XG_InitPickMatrix(w, h, v);
    } else {
        gluPickMatrix(x, y, w, h, vp);
    }
}

// Multiplies the viewing transform into the current matrix, so the caller loads the identity
// first. GL applies the last factor to a vertex first: move the eye to the origin, turn about y,
// tilt about x, then roll.
void ChCameraLookat(const ChCameraRecord* c) {
    glRotatef(-c->roll, 0, 0, 1);
    float d[3];
    VctSub(c->poi, c->eye, d);
    float h = std::sqrt(d[0] * d[0] + d[2] * d[2]);
    float r = VctLen(d);
    // An eye on the point of interest (r = 0) or looking straight up or down (h = 0) keeps the
    // unturned axes: cosine 1, sine 0.
    float rx[16], ry[16];
    MathMatrixIdentity(rx);
    MathMatrixIdentity(ry);
    // The two matrices bring the sight line onto -z. With the eye at (0, 3, 4) and the point of
    // interest at the origin, d is (0, -3, -4), h is 4 and r is 5; the tilt has cosine 0.8 and
    // rx[6] = 0.6, and the point of interest lands at (0, 0, -5).
    if (r > 0) {
        rx[5] = rx[10] = h / r;
        rx[6] = -d[1] / r;
        rx[9] = d[1] / r;
    }
    if (h > 0) {
        ry[0] = ry[10] = -d[2] / h;
        ry[2] = -d[0] / h;
        ry[8] = d[0] / h;
    }
    glMultMatrixf(rx);
    glMultMatrixf(ry);
    glTranslatef(-c->eye[0], -c->eye[1], -c->eye[2]);
}

void ChCameraDoSetup(ChCameraRecord* camera, int picking, float x, float y, float w, float h) {
    if (!camera) return;
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // The order fixes the product pick, post, projection. Vertices meet the projection first, so
    // post works on its result and the pick box enlarges the final picture; swapping the calls
    // would change both.
    if (picking) ChCameraPickMatrix(x, y, w, h);
    if (camera->usePost) glMultMatrixf(camera->post);
    Projection(camera);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    ChCameraLookat(camera);
    // Taken last, once both GL matrices are complete.
    MathMatrixGetCurrent(camera->matrix);
}

void ChCameraSetup(ChCameraRecord* camera) {
    ChCameraDoSetup(camera, 0, 0, 0, 0, 0);
}

// Sets up the camera so that only a box of w by h pixels fills the view, ready for drawing in
// select mode.
void ChCameraSetupPicking(ChCameraRecord* camera, int w, int h) {
    ChCameraDoSetup(camera, 1, -1, -1, static_cast<float>(w), static_cast<float>(h));
}

// Unprojects the window point at depths 0 and 1, the near and far planes, and takes the line
// between them. The viewport and modelview matrix are restored, but the projection stays that of
// this camera and camera->matrix is renewed. The ray starts on the near plane, not at the eye: an
// ortho camera with near -10000 and its eye at z 500, looking down -z, gives an origin at z 10500.
void ChCameraScreenRay(ChCameraRecord* camera, float x, float y, float origin[3], float dir[3]) {
    if (!camera) return;
    glPushAttrib(GL_VIEWPORT_BIT | GL_SCISSOR_BIT | GL_ENABLE_BIT);
    ChCameraViewport(camera);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    ChCameraSetup(camera);
    GLdouble mv[16], p[16];
    GLint vp[4];
    glGetDoublev(GL_MODELVIEW_MATRIX, mv);
    glGetDoublev(GL_PROJECTION_MATRIX, p);
    glGetIntegerv(GL_VIEWPORT, vp);
    // Zeroed so that a failed gluUnProject yields a zero direction, which is then left
    // unnormalised, instead of undefined values.
    GLdouble a[3] = {0, 0, 0}, b[3] = {0, 0, 0};
    gluUnProject(x, y, 0, mv, p, vp, &a[0], &a[1], &a[2]);
    gluUnProject(x, y, 1, mv, p, vp, &b[0], &b[1], &b[2]);
    for (int i = 0; i < 3; ++i) {
        origin[i] = static_cast<float>(a[i]);
        dir[i] = static_cast<float>(b[i] - a[i]);
    }
    if (VctLen(dir) > MATH_EPSILON) VctUnit(dir);
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    glPopAttrib();
    if (ChPointerDebug) {
        fprintf(stderr, "ChCameraScreenRay: pt x %7.4f y %7.4f z %7.4f\n", origin[0], origin[1],
                origin[2]);
        fprintf(stderr, "ChCameraScreenRay: dr x %7.4f y %7.4f z %7.4f\n", dir[0], dir[1], dir[2]);
    }
}

// Returns 0 without a camera; otherwise the answer is that of the plane intersection, which
// callers must test before using out.
int ChCameraScreenToWorld(ChCameraRecord* camera, float x, float y, float out[3]) {
    if (!camera) return 0;
    float o[3], d[3];
    ChCameraScreenRay(camera, x, y, o, d);
    const float* pl = camera->plane;
    if (ChPointerDebug)
        fprintf(stderr, "ChCameraScreenToWorld: pl a %7.4f b %7.4f c %7.4f d %7.4f\n", pl[0], pl[1],
                pl[2], pl[3]);
    return MathPlaneIntersection(o, d, pl[0], pl[1], pl[2], pl[3], out);
}

void ChCameraGetMouseScreen(int* x, int* y) {
    XG_QueryPointer(x, y);
    if (ChPointerDebug) fprintf(stderr, "ChCameraGetMouseScreen: x %4d y %4d\n", *x, *y);
}

void ChCameraGetMouseWorld(ChCameraRecord* camera, float out[3]) {
    if (!camera) return;
    int x, y;
    ChCameraGetMouseScreen(&x, &y);
    // A local result keeps out unchanged when the ray finds no point on the plane, so a dragged
    // object stays where it was.
    float p[3];
    if (!ChCameraScreenToWorld(camera, static_cast<float>(x), static_cast<float>(y), p)) return;
    VctCopy(p, out);
    if (ChPointerDebug)
        fprintf(stderr, "ChCameraGetMouseWorld: x %7.4f y %7.4f z %7.4f\n", out[0], out[1], out[2]);
}

// The point is both input and output: it fixes the depth of the plane and is then replaced by the
// place under the pointer. For ortho type 0 and a point at z 5 the result keeps z 5. The camera's
// working plane is overwritten on the way.
void ChCameraGetMouseWorldAuto(ChCameraRecord* camera, float point[3]) {
    if (!camera) return;
    ChCameraSetAutoWorkingPlane(camera, point, 0);
    ChCameraGetMouseWorld(camera, point);
}

void ChCameraSetAutoWorkingPlane(ChCameraRecord* camera, const float p[3], int kind) {
    if (!camera) return;
    // A parallel view takes the plane through p that is square to its axis and ignores kind. An
    // unlisted type leaves the plane as it was.
    if (camera->projType == CH_CAMERA_ORTHO) {
        switch (camera->orthoType) {
        case 0:
            ChCameraSetWorkingPlane(camera, 0, 0, 1, -p[2]);
            break;
        case 1:
            ChCameraSetWorkingPlane(camera, 1, 0, 0, -p[0]);
            break;
        case 2:
            ChCameraSetWorkingPlane(camera, 0, 1, 0, -p[1]);
            break;
        default:
            break;
        }
        return;
    }
    float n[3];
    // The normal points from the point of interest to the eye, so by default the plane faces the
    // viewer. Kinds 1, 2 and 3 keep only its z, y or x part, which gives a plane square to that
    // axis.
    VctSub(camera->eye, camera->poi, n);
    if (kind == 1) n[0] = n[1] = 0;
    if (kind == 2) n[0] = n[2] = 0;
    if (kind == 3) n[1] = n[2] = 0;
    float* pl = camera->plane;
    MathPlaneEquation(p, n, &pl[0], &pl[1], &pl[2], &pl[3]);
}

int ChCameraProjectPoint(const ChCameraRecord* camera, const float p[3], int* sx, int* sy) {
    if (!camera) return 0;
    float x, y;
    // Uses the matrix of the last set-up, so a camera moved since then must be set up again first.
    if (!ChProjectPoint(p, camera->matrix, &x, &y)) return 0;
    // Maps -1..1 onto the viewport, rounding to the nearest pixel: in a viewport from 0 to 639, x
    // = 0 gives 320 and x = 1 gives 640, one past the right edge. Points out of view are not
    // rejected here.
    float vw = static_cast<float>(ViewportWidth(camera));
    float vh = static_cast<float>(ViewportHeight(camera));
    *sx = camera->vpLeft + static_cast<int>(x * vw / 2 + vw / 2 + 0.5f);
    *sy = camera->vpBottom + static_cast<int>(y * vh / 2 + vh / 2 + 0.5f);
    return 1;
}

// Finds where the viewport's corners fall on the plane, anticlockwise from the bottom left, and
// leaves that plane as the working plane. If a corner has no intersection the call stops with the
// later outputs unset.
int ChCameraViewBox(ChCameraRecord* camera, float a, float b, float c, float d, float p0[3],
                    float p1[3], float p2[3], float p3[3]) {
    if (!camera) return 0;
    ChCameraSetWorkingPlane(camera, a, b, c, d);
    const float xs[4] = {static_cast<float>(camera->vpLeft), static_cast<float>(camera->vpRight),
                         static_cast<float>(camera->vpRight), static_cast<float>(camera->vpLeft)};
    const float ys[4] = {static_cast<float>(camera->vpBottom), static_cast<float>(camera->vpBottom),
                         static_cast<float>(camera->vpTop), static_cast<float>(camera->vpTop)};
    float* out[4] = {p0, p1, p2, p3};
    float n[3];
    VctSub(camera->poi, camera->eye, n);
    int ok = 1;
    for (int i = 0; i < 4; ++i) {
        if (!ChCameraScreenToWorld(camera, xs[i], ys[i], out[i])) return 0;
        // A corner can meet the plane behind the eye, as when a ground plane's horizon is in view.
        // The distance along the sight line is then negative; all four points are still filled in,
        // but the result is 0.
        if (MathPointPlaneDistance(out[i], camera->eye, n) < 0) ok = 0;
    }
    return ok;
}

// Draws only when all four corners lie in front of the eye; their order round the viewport makes a
// proper outline or polygon.
void ChCameraDrawPlane(ChCameraRecord* camera, float a, float b, float c, float d, int filled) {
    float p[4][3];
    if (!ChCameraViewBox(camera, a, b, c, d, p[0], p[1], p[2], p[3])) return;
    glBegin(filled ? GL_POLYGON : GL_LINE_LOOP);
    for (auto& v : p)
        glVertex3fv(v);
    glEnd();
}

// Moving both points by the same amount keeps the viewing direction and distance.
void ChCameraPan(ChCameraRecord* camera, const float delta[3]) {
    if (!camera) return;
    VctAdd(camera->eye, delta, camera->eye);
    VctAdd(camera->poi, delta, camera->poi);
}

// Swings the eye round the point of interest against the drag from p to q, then puts it back at
// its old distance R. With the eye at (0, 0, 10), the point of interest at the origin and a drag
// of 10 along x, v is (-10, 0, 10) and the eye goes to about (-7.07, 0, 7.07).
void ChCameraOrbit(ChCameraRecord* camera, const float p[3], const float q[3]) {
    if (!camera || camera->projType == CH_CAMERA_ORTHO) return;
    if (VctDst(p, q) < MATH_EPSILON) return;
    float e[3], v[3];
    VctSub(camera->eye, camera->poi, e);
    float R = VctLen(e);
    VctSub(p, q, v);
    VctAdd(v, e, v);
    if (VctLen(v) > MATH_EPSILON) VctUnit(v);
    VctAddScale(R, v, camera->poi, camera->eye);
}

void ChCameraZoom(ChCameraRecord* camera, float factor) {
    if (!camera) return;
    if (camera->projType == CH_CAMERA_ORTHO) {
        // The window is scaled about the sight line, not its own centre: edges 100 and 300 with
        // factor 0.5 become 50 and 150. Factors below 1 zoom in.
        camera->winLeft *= factor;
        camera->winRight *= factor;
        camera->winBottom *= factor;
        camera->winTop *= factor;
        // A negative factor would swap the edges, so the upper one is put just above the lower to
        // keep the window from being mirrored.
        if (camera->winBottom > camera->winTop) camera->winTop = camera->winBottom + MATH_EPSILON;
        if (camera->winLeft > camera->winRight) camera->winRight = camera->winLeft + MATH_EPSILON;
        return;
    }
    float e[3];
    VctSub(camera->eye, camera->poi, e);
    // Scales the distance from the point of interest, for a window camera as well as a perspective
    // one: 0.5 halves it.
    VctAddScale(factor, e, camera->poi, camera->eye);
}

void ChCameraDoily(ChCameraRecord* camera, const float delta[3]) {
    if (!camera) return;
    if (camera->projType == CH_CAMERA_ORTHO) {
        float w = camera->winRight - camera->winLeft;
        // An empty window has no scale to dolly by.
        if (w == 0) return;
        // In a parallel view moving the eye does not change the size, so the drag becomes a zoom
        // relative to the window width: 50 along x in a window 200 wide gives factor 0.75. For
        // type 1 the horizontal axis is z with the sign reversed, so -50 along z gives the same.
        if (camera->orthoType == 0 || camera->orthoType == 2)
            ChCameraZoom(camera, 1 - delta[0] / w);
        else if (camera->orthoType == 1)
            ChCameraZoom(camera, 1 + delta[2] / w);
        return;
    }
    float d[3];
    VctSub(camera->poi, camera->eye, d);
    if (VctLen(d) >= MATH_EPSILON) VctUnit(d);
    // Only the eye moves, by delta[0] world units along the sight line. The point of interest
    // stays, so going past it turns the view round.
    VctAddScale(delta[0], d, camera->eye, camera->eye);
}

// The reverse of the turns in ChCameraLookat(), in the opposite order, so a model built looking
// down -z points from the eye to the point of interest. With the eye at (5, 0, 0) and the point of
// interest at the origin, yaw is -90, and the turn of +90 about y takes -z to -x.
void ChCameraAlignWithEye(const ChCameraRecord* c) {
    float a = c->poi[0] - c->eye[0], cz = c->eye[2] - c->poi[2];
    double yaw = 0;
    // Looking straight up or down leaves no heading, so yaw stays 0, as ChCameraLookat() leaves
    // its y turn out.
    if (std::fabs(a) >= MATH_EPSILON || std::fabs(cz) >= MATH_EPSILON)
        yaw = std::atan2(a, cz) / kDegToRad;
    double pitch = std::atan2(c->eye[1] - c->poi[1], std::sqrt(a * a + cz * cz)) / kDegToRad;
    glRotatef(static_cast<float>(-yaw), 0, 1, 0);
    glRotatef(static_cast<float>(-pitch), 1, 0, 0);
    glRotatef(c->roll, 0, 0, 1);
}

// The larger box sits on +z, behind the eye, as the view is along -z. The moves stay in the
// current matrix, so the caller must push and pop it.
void ChCameraDrawEyeIcon(float s) {
    const float origin[3] = {0, 0, 0};
    ChDrawCross(origin, s);
    const float c1[3] = {0, 0, 0.5f * s}, s1[3] = {0.2f * s, 0.4f * s, 0.5f * s};
    ChDrawCube(c1, s1, 0);
    const float c2[3] = {0, 0, -0.1f * s}, s2[3] = {0.1f * s, 0.2f * s, 0.1f * s};
    ChDrawCube(c2, s2, 0);
    // Truncated to a whole number: a size below 2.5 gives radius 0.
    int radius = static_cast<int>(0.4f * s);
    glTranslatef(0, 0.8f * s, 0);
    ChDrawCircle(radius, 16, 'x');
    glTranslatef(0, 0, s);
    ChDrawCircle(radius, 16, 'x');
}

void ChCameraDrawPoiIcon(float s) {
    ChDrawCircleXY(static_cast<int>(0.5f * s), 40);
    // The circle is already drawn at full size; scaling comes after it so that the unit cross is
    // stretched to s across and 0.3 s deep. The scale is left for the caller to pop.
    glScalef(s, s, 0.3f * s);
    const float origin[3] = {0, 0, 0};
    ChDrawCross(origin, 1);
}

// Draws in eye coordinates, hence the negated near and far. With fov 90, aspect 2, near 1 and far
// 10, the near rectangle is 2 by 1 in half sizes and the far one 20 by 10. It takes fov and aspect
// whatever the projection kind.
void ChCameraDrawFustrumIcon(const ChCameraRecord* c) {
    float t = static_cast<float>(std::tan(c->fov * kDegToRad / 2));
    float hn = c->near * t, wn = c->aspect * hn, hf = c->far * t, wf = c->aspect * hf;
    float n = c->near, f = c->far;
    // Names are loaded ahead of glBegin because GL does not allow glLoadName inside a primitive.
    // Name 2 is the near rectangle and 3 the far one.
    LoadName(2);
    glBegin(GL_LINE_LOOP);
    glVertex3f(-wn, hn, -n);
    glVertex3f(wn, hn, -n);
    glVertex3f(wn, -hn, -n);
    glVertex3f(-wn, -hn, -n);
    glEnd();
    LoadName(3);
    glBegin(GL_LINE_LOOP);
    glVertex3f(-wf, hf, -f);
    glVertex3f(wf, hf, -f);
    glVertex3f(wf, -hf, -f);
    glVertex3f(-wf, -hf, -f);
    glEnd();
    // One name for each edge, so that a pick can tell them apart: 4 and 5 are top left and top
    // right, 6 and 7 bottom left and bottom right.
    const struct {
        GLuint name;
        float sx, sy;
    } edge[4] = {{4, -1, 1}, {5, 1, 1}, {7, 1, -1}, {6, -1, -1}};
    for (const auto& e : edge) {
        LoadName(e.name);
        ChDrawLine3f(e.sx * wn, e.sy * hn, -n, e.sx * wf, e.sy * hf, -f);
    }
}

// Pick name 0. The matrix is translated before it is turned, so the icon turns about the eye
// itself.
void ChCameraDrawEye(const ChCameraRecord* camera, float size) {
    LoadName(0);
    glPushMatrix();
    glTranslatef(camera->eye[0], camera->eye[1], camera->eye[2]);
    ChCameraAlignWithEye(camera);
    ChCameraDrawEyeIcon(size);
    glPopMatrix();
}

void ChCameraDrawPoi(const ChCameraRecord* camera, float size) {
    LoadName(1);
    glPushMatrix();
    glTranslatef(camera->poi[0], camera->poi[1], camera->poi[2]);
    // Turned like the eye icon, so that the circle faces along the sight line.
    ChCameraAlignWithEye(camera);
    ChCameraDrawPoiIcon(size);
    glPopMatrix();
}

void ChCameraDrawFustrum(const ChCameraRecord* camera) {
    glPushMatrix();
    glTranslatef(camera->eye[0], camera->eye[1], camera->eye[2]);
    ChCameraAlignWithEye(camera);
    ChCameraDrawFustrumIcon(camera);
    glPopMatrix();
}

// Returns through name which part of camera's icons lies under the pointer: 0 the eye, 1 the point
// of interest, 2 to 7 the frustum. Where parts overlap, the one drawn first wins. The view
// camera's matrices stay loaded afterwards; only the pushed attributes are restored.
int ChCameraPick(const ChCameraRecord* camera, float size, ChCameraRecord* viewCamera, int* name) {
    *name = -1;
    if (!camera || !viewCamera) return 0;
    // The pick box is placed in the view camera's viewport, so that is applied first.
    glPushAttrib(GL_VIEWPORT_BIT | GL_SCISSOR_BIT | GL_ENABLE_BIT);
    ChCameraViewport(viewCamera);
    ChCameraSetupPicking(viewCamera, 6, 6);
    GLuint buffer[512];
    // GL requires the buffer to be given before select mode is entered.
    glSelectBuffer(512, buffer);
    glRenderMode(GL_SELECT);
    glInitNames();
    // glLoadName replaces the top of the stack, so one entry has to exist. This placeholder reads
    // back as -1, which counts as no hit.
    glPushName(static_cast<GLuint>(-1));
    ChCameraDrawEye(camera, size);
    ChCameraDrawPoi(camera, size);
    ChCameraDrawFustrum(camera);
    // Leaving select mode is what returns the number of hits and completes the buffer, so it has
    // to come before the buffer is read.
    int hits = glRenderMode(GL_RENDER);
    *name = FirstHitName(hits, buffer);
    glPopAttrib();
    return *name != -1;
}
