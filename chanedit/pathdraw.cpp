// Motion-path drawing and picking (see pathdraw.h).
#include "chanedit/pathdraw.h"

#include "chanedit/camera.h"
#include "chanedit/chdraw.h"
#include "channel/channel.h"
#include "channel/path.h"
#include "channel/vmath.h"
#include "display/kqgl.h"
#include "display/xgraphics_events.h"

#include <cstdint>

namespace {

// Draws motion paths with fixed-function GL and picks them by running the same drawing code in
// GL_SELECT mode, so a pick tests the geometry that drawing makes. ChPathDraw lays the curve and
// tangents under the camera and the path's matrix, then switches to a -1..1 view for the handles,
// whose size must not follow the zoom. The picks load a key or path index as the GL name, end
// select mode and read the name back from the hit buffer. The stipple patterns are shared by all
// paths and must be set before tangents show.
uint16_t smoothStipple = 0;
uint16_t cornerStipple = 0;
const uint32_t selectedKeyColour = ChPackColour(200, 200, 50, 255);
const uint32_t keyColour = ChPackColour(255, 255, 255, 255);
const uint32_t oddColour = ChPackColour(94, 142, 194, 255);
const uint32_t evenSelectedColour = ChPackColour(220, 60, 60, 255);
const uint32_t evenColour = ChPackColour(0, 76, 37, 255);

void PathVertex(const ChPathRecord* path, const float p[3]) {
    if (path->dimension == 2)
        glVertex2f(p[0], p[1]);
    else
        glVertex3fv(p);
}

// Neighbouring vertices differ in colour, so the length of a band shows the distance covered in
// one step. Selection changes the even bands alone: vertex 3 is blue either way, vertex 4 turns
// from green to red.
void SampleColour(const ChPathRecord* path, int k) {
    ChColour(k % 2 ? oddColour : ChPathGetSelected(path) ? evenSelectedColour : evenColour);
}

// Keys drawn and picked: in a closed path the last lies on the first.
int KeysShown(const ChPathRecord* path) {
    int n = ChPathGetSize(path);
    return ChPathGetClosed(path) ? n - 1 : n;
}

// The first name of the first hit record, or -1. A full buffer (hits -1) still holds its first
// records: a crowded pick is a hit, not a miss.
int FirstName(int hits, const GLuint* buffer) {
    // A hit record is laid out as name count, nearest depth, farthest depth, then the names, so
    // with one name on the stack it sits in buffer[3]. Records come in drawing order, not by
    // depth: where handles overlap, the lower index wins. The placeholder name pushed by the picks
    // casts back to -1 and so reads as no hit.
    if (hits == 0 || buffer[0] == 0) return -1;
    return static_cast<int>(buffer[3]);
}

// Must be paired with Restore, or the attribute and modelview stacks fill up. The projection
// matrix is not saved here.
void SaveAndApplyViewport(ChCameraRecord* camera) {
    glPushAttrib(GL_VIEWPORT_BIT | GL_SCISSOR_BIT | GL_ENABLE_BIT);
    ChCameraViewport(camera);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
}

// The matrix mode is set again because drawing may have left another stack current, and
// glPopMatrix pops whichever is.
void Restore() {
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    glPopAttrib();
}

} // namespace

void ChPathDisplaySetLineStyles(unsigned smooth, unsigned corner) {
    // GL stipple patterns have 16 bits, so higher bits are dropped; 0xFFFF gives a solid line.
    smoothStipple = static_cast<uint16_t>(smooth);
    cornerStipple = static_cast<uint16_t>(corner);
}

void ChPathDrawSpline(ChPathRecord* path, int byFrames) {
    if (!path || ChPathGetSize(path) < 2) return;
    // Samples are rebuilt lazily, on the first draw after a change.
    if (path->dirty) ChPathUpdateCurve(path);
    Channel* timing = ChPathGetTimingChannel(path);
    // Without a timing channel of at least two keys there is no frame range to walk, and the
    // stored samples are drawn instead.
    if (byFrames && timing && ChGetSize(timing) > 1) {
        float first = ChGetKeyFromIndex(timing, 0)->frame;
        float last = ChGetKeyFromIndex(timing, ChGetSize(timing) - 1)->frame;
        glBegin(GL_LINE_STRIP);
        int k = 0;
        // One vertex a frame with both ends included: keys from 0 to 20 give 21 vertices and 20
        // segments.
        for (float frame = first; frame <= last; frame += 1, ++k) {
            float p[3] = {0, 0, 0};
            ChPathEvaluate(path, frame, p);
            SampleColour(path, k);
            PathVertex(path, p);
        }
        glEnd();
        return;
    }
    glBegin(GL_LINE_STRIP);
    float p[3] = {0, 0, 0};
    // The samples do not repeat the first key's position, so the strip starts there and has
    // sampleCount segments.
    ChPathKeyGetPos(path, ChPathGetFirstKey(path), p);
    PathVertex(path, p);
    for (int i = 0; i < path->sampleCount; ++i) {
        // Only a path of dimension 2 gets alternating colours here; others keep the colour current
        // at the call.
        if (path->dimension == 2) SampleColour(path, i);
        PathVertex(path, path->samples[i]);
    }
    glEnd();
}

void ChPathDrawTangents(ChPathRecord* path) {
    if (!path || ChPathGetSize(path) < 2) return;
    bool closed = ChPathGetClosed(path);
    int shown = KeysShown(path);
    glEnable(GL_LINE_STIPPLE);
    ChPathKeyRecord* key = ChPathGetFirstKey(path);
    for (int i = 0; i < shown && key; ++i, key = ChPathGetNextKey(key)) {
        // GL does not allow glLineStipple between glBegin and glEnd, hence a separate batch of
        // lines for each key.
        glLineStipple(1, key->continuity ? smoothStipple : cornerStipple);
        ChColour(ChPathKeyGetSelected(key) ? selectedKeyColour : keyColour);
        float p[3] = {0, 0, 0}, t[3] = {0, 0, 0};
        ChPathKeyGetPos(path, key, p);
        glBegin(GL_LINES);
        // The first key of an open path has no left tangent and the last no right one. In a closed
        // path of 4 keys the loop stops before the last, so keys 0 to 2 get both.
        if (closed || i > 0) {
            ChPathKeyGetLeftTangent(path, key, t);
            PathVertex(path, p);
            PathVertex(path, t);
        }
        if (key != ChPathGetLastKey(path)) {
            ChPathKeyGetRightTangent(path, key, t);
            PathVertex(path, p);
            PathVertex(path, t);
        }
        glEnd();
    }
    glDisable(GL_LINE_STIPPLE);
}

// Expects a -1..1 orthographic projection and an identity modelview, as ChPathDraw and
// ChPathHandlesPick set up: m alone carries the points to the screen.
void ChPathDrawHandles(ChPathRecord* path, ChCameraRecord* camera, int kind) {
    if (!path || !camera || ChPathGetSize(path) == 0) return;
    float m[16];
    ChCameraGetMatrix(camera, m);
    if (!MathMatrixIsIdentity(path->matrix)) MathMatrixMult(path->matrix, m, m);
    // An empty viewport gets no handle rather than a division by zero.
    int w = camera->vpRight - camera->vpLeft, h = camera->vpTop - camera->vpBottom;
    if (w <= 0 || h <= 0) return;
    // The -1..1 view is 2 units wide, so 5 / w comes to 2.5 pixels at any viewport size: for w =
    // 200 it is 0.025 units of 100 pixels each.
    float hx = 5.0f / static_cast<float>(w), hy = 5.0f / static_cast<float>(h);
    bool closed = ChPathGetClosed(path);
    int shown = KeysShown(path);
    GLint mode;
    glGetIntegerv(GL_RENDER_MODE, &mode);
    ChPathKeyRecord* key = ChPathGetFirstKey(path);
    for (int i = 0; i < shown && key; ++i, key = ChPathGetNextKey(key)) {
        ChColour(ChPathKeyGetSelected(key) ? selectedKeyColour : keyColour);
        // Names are loaded for single kinds only, since a key index could not tell a position from
        // its tangents. glLoadName replaces the top name, so the picker must have pushed one
        // before.
        if (kind != 0 && mode == GL_SELECT) glLoadName(static_cast<GLuint>(i));
        float p[3] = {0, 0, 0};
        if (kind == 0 || kind == 1) {
            ChPathKeyGetPos(path, key, p);
            ChDrawHandle(p, hx, hy, m, key->locked);
        }
        if ((kind == 0 || kind == 2) && (closed || i > 0)) {
            ChPathKeyGetLeftTangent(path, key, p);
            ChDrawHandle(p, hx, hy, m, !key->automaticTangent);
        }
        if ((kind == 0 || kind == 3) && key != ChPathGetLastKey(path)) {
            ChPathKeyGetRightTangent(path, key, p);
            ChDrawHandle(p, hx, hy, m, !key->automaticTangent);
        }
    }
}

void ChPathDraw(ChPathRecord* path, ChCameraRecord* camera, int byFrames, int showTangents) {
    if (!path || !camera) return;
    SaveAndApplyViewport(camera);
    ChCameraSetup(camera);
    glMultMatrixf(path->matrix);
    ChPathDrawSpline(path, byFrames);
    if (showTangents) ChPathDrawTangents(path);
    // The camera's projection is kept on the stack while the handles use the screen view. The
    // modelview can simply be overwritten, because SaveAndApplyViewport pushed it and Restore
    // brings it back.
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glOrtho(-1, 1, -1, 1, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    ChPathDrawHandles(path, camera, showTangents ? 0 : 1);
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    Restore();
}

// Both kind and index are written before the null checks, so they must be valid pointers; they
// stay -1 on a miss.
int ChPathHandlesPick(ChPathRecord* path, ChCameraRecord* camera, int withTangents, int* kind,
                      int* index) {
    *kind = *index = -1;
    if (!path || !camera) return 0;
    SaveAndApplyViewport(camera);
    ChCameraSetup(camera);
    GLint vp[4];
    glGetIntegerv(GL_VIEWPORT, vp);
    const int viewport[4] = {vp[0], vp[1], vp[2], vp[3]};
    // Tangents are tried before positions, so a tangent handle lying on its own key can still be
    // grabbed. Without tangents the loop starts at pass 2, which is kind 1, the keys.
    const int passes[3] = {2, 3, 1};
    int first = withTangents ? 0 : 2;
    int found = 0;
    for (int pass = first; pass < 3 && !found; ++pass) {
        glFlush();
        GLuint buffer[512];
        // The buffer has to be given before select mode starts, and the name calls have no effect
        // outside that mode. A record with one name takes 4 entries, so 128 hits fit.
        glSelectBuffer(512, buffer);
        glRenderMode(GL_SELECT);
        glInitNames();
        glPushName(static_cast<GLuint>(-1));
        glMatrixMode(GL_MODELVIEW);
        glPushMatrix();
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        // The pick matrix goes in ahead of glOrtho, so that it narrows the finished view to the 6
        // x 6 box.
        XG_InitPickMatrix(6, 6, viewport);
        glOrtho(-1, 1, -1, 1, -1, 1);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        ChPathDrawHandles(path, camera, passes[pass]);
        glPopMatrix();
        // Leaving select mode is what returns the hit count and completes the records, so it comes
        // before the buffer is read.
        int name = FirstName(glRenderMode(GL_RENDER), buffer);
        if (name != -1) {
            *kind = passes[pass];
            *index = name;
            found = 1;
        }
    }
    Restore();
    return found;
}

// Curve picks: the camera set up for a 6 x 6 box about the pointer, select mode into buffer
// with the name stack holding name.
static void BeginCurvePick(ChCameraRecord* camera, GLuint buffer[128], GLuint name) {
    // The caller ends the pick with glRenderMode(GL_RENDER) and then Restore; buffer must live
    // until then.
    SaveAndApplyViewport(camera);
    ChCameraSetupPicking(camera, 6, 6);
    glFlush();
    glSelectBuffer(128, buffer);
    glRenderMode(GL_SELECT);
    glInitNames();
    glPushName(name);
}

int ChPathPick(ChPathRecord* path, ChCameraRecord* camera) {
    if (!path || !camera) return 0;
    GLuint buffer[128];
    BeginCurvePick(camera, buffer, 1);
    glMultMatrixf(path->matrix);
    ChPathDrawSpline(path, 1);
    int hits = glRenderMode(GL_RENDER);
    Restore();
    // An overflowed buffer returns -1 and still counts as a hit. The name 1 itself is not read.
    return hits != 0;
}

int ChPathArrayPick(ChPathRecord** paths, int count, ChCameraRecord* camera, int* index) {
    *index = -1;
    if (!paths || !camera || count <= 0) return 0;
    GLuint buffer[128];
    BeginCurvePick(camera, buffer, static_cast<GLuint>(-1));
    for (int i = 0; i < count; ++i) {
        // A null entry is skipped but keeps its place, so the reported index always refers to the
        // caller's array. Where curves cross, the path earlier in the array wins.
        if (!paths[i]) continue;
        glLoadName(static_cast<GLuint>(i));
        glPushMatrix();
        glMultMatrixf(paths[i]->matrix);
        ChPathDrawSpline(paths[i], 1);
        glPopMatrix();
    }
    int hits = glRenderMode(GL_RENDER);
    Restore();
    *index = FirstName(hits, buffer);
    return *index != -1;
}
