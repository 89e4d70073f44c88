// Editing strokes with the pen: one press while a geometry world is shown and the edit type is
// not "add", handled until the pen is lifted. Strokes, control points, tangents, gradient points
// and transform handles are picked by GL selection of their own drawings; dragging polls the
// pen, changes the stroke and redraws the list over the destination after every movement. Also
// the control overlays drawn at the end of every list drawing.
#include "base/log.h"
#include "menu/cursor.h"
#include "menu/menu.h"
#include "menu/viewing.h"
#include "paint/paintcanvas.h"
#include "paint/paintgl.h"
#include "paint/paintgrid.h"
#include "paint/paintstate.h"
#include "paint/paintstrategy.h"
#include "paint/painttransform.h"
#include "strokes/geomedit.h"
#include "strokes/paste.h"
#include "strokes/strokedraw.h"
#include "strokes/strokeedit.h"
#include "strokes/strokeshape.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <cmath>
#include <cstdio>
#include <initializer_list>

namespace {

// Turns one pen press into one edit of the stroke list. p_modifyOneGeometry takes the press and
// acts by edit type; type 2 goes on to p_editGeometry, which tries the transform handles, then the
// points, then whole strokes. A pick draws the candidates in GL select mode and reads back a name,
// and the drag functions use that name to decide what the pen moves. Pen, keys and redraws go
// through the GeomIo hooks, each tested before use. currentPaintStroke and the currentTransform
// position carry the result from one press to the next and to the overlays.
constexpr int kEditCursor = 25;
// A hit record with one name takes four words, so the buffer holds five records.
constexpr int kSelectWords = 20;

struct Pen {
    float x = 0, y = 0;
    int down = 0;
};

// Without a pen hook the pen counts as up, so the drag loops end at once instead of running
// forever.
Pen Read() {
    Pen p;
    if (GeomIo.pen) p.down = GeomIo.pen(&p.x, &p.y) > 0;
    return p;
}

int Keys() {
    return GeomIo.keys ? GeomIo.keys() : 0;
}

// Polls until the pen is lifted, using up the rest of the press; returns at once if it is already
// up.
void WaitRelease() {
    while (Read().down) {
    }
}

void DrawList(PaintStroke* list, PaintBuffer* background) {
    if (GeomIo.drawList) GeomIo.drawList(list, background);
    if (GeomIo.swap) GeomIo.swap();
}

void Animation() {
    if (GeomIo.updateAnimation) GeomIo.updateAnimation();
}

void RedisplayPickMenus() {
    if (GeomIo.menuDisplay) GeomIo.menuDisplay();
}

// Always above 0, because the drags divide by it; a missing hook, zero or a negative zoom gives 1.
float PickZoom() {
    const float z = StrokeSettings.appliedZoom ? StrokeSettings.appliedZoom() : 1;
    return z > 0 ? z : 1;
}

// The pointer on the grid (when one is set), then in image coordinates.
void ToImage(float sx, float sy, float* x, float* y) {
    int16_t gx = int16_t(std::lround(sx)), gy = int16_t(std::lround(sy));
    PaintGetGridPoint(&gx, &gy, 1);
    p_screenToWorld(TILE_DUMMY, gx, gy, x, y);
}

// Stays in window coordinates, unlike ToImage, and rounds to whole pixels even where no grid moves
// the point.
void Snap(float* x, float* y) {
    int16_t gx = int16_t(std::lround(*x)), gy = int16_t(std::lround(*y));
    PaintGetGridPoint(&gx, &gy, 1);
    *x = gx, *y = gy;
}

// Must run before the first change of an edit, since it keeps what the stroke holds at that
// moment.
void SaveUndoState(PaintStroke* list, PaintStroke* stroke) {
    p_clearSaveStrokeState(list);
    p_saveStrokeState(stroke);
}

void AddShapeHere(PaintStroke* s) {
    p_addShape(s, float(PaintFrameNumeric.value));
}

// Takes the number from the stroke's place in the list, so call it after any reordering.
void MakeCurrent(PaintStroke* list, PaintStroke* s) {
    paintGeometrySelectionNumeric.value = p_getStrokeNumber(list, s, 0);
    p_setCurrentTransform(s);
}

// The redraw after an edit when the geometry is drawn in full or the mask is the target.
void ConditionalRedraw() {
    if ((paintGeometryRegen || MaskMode == PAINT_MASK_DRAW) && PaintStrokeHook.displayGeometry)
        PaintStrokeHook.displayGeometry(paintGeometryRegen ? 2 : paintGeometryDisplayType, -1, 1);
}

// GL selection around a window point: size x size pixels of the whole window's projection.
class Picking {
public:
    // Narrows the projection to a small square around the pen for as long as the object lives. The
    // viewport is read after PaintViewport has set it, so the pick square and the projection
    // agree.
    Picking(float x, float y, int size) {
        glGetIntegerv(GL_MATRIX_MODE, &mode_);
        glMatrixMode(GL_PROJECTION);
        glPushMatrix();
        PaintViewport();
        GLint v[4];
        glGetIntegerv(GL_VIEWPORT, v);
        glLoadIdentity();
        // The pick matrix has to be multiplied in before the projection, or the square would not
        // be cut out in window pixels.
        gluPickMatrix(x, y, size, size, v);
        gluOrtho2D(v[0], v[0] + v[2], v[1], v[1] + v[3]);
        glMatrixMode(GLenum(mode_));
        // Tells the drawing code that it draws for a pick; the destructor clears it again.
        paintGeometryPick = 1;
    }
    // The pop must happen in projection mode, the stack the constructor pushed, before the
    // caller's mode returns.
    ~Picking() {
        paintGeometryPick = 0;
        glMatrixMode(GL_PROJECTION);
        glPopMatrix();
        glMatrixMode(GLenum(mode_));
    }
    // Runs draw under select mode; whether anything was hit, and the first hit's first name.
    // More hit records than the buffer holds come back as -1: that is a hit too, and the first
    // record is complete (a point and its tangents drawn on one spot make four records each).
    template <class Draw>
    static bool Select(Draw draw, GLuint* firstName) {
        GLuint hits[kSelectWords] = {};
        glSelectBuffer(kSelectWords, hits);
        glRenderMode(GL_SELECT);
        glInitNames();
        // Loading a name needs an entry on the stack. This one also marks drawings that load none:
        // they come back as -1.
        glPushName(GLuint(-1));
        draw();
        glPopName();
        const int n = glRenderMode(GL_RENDER);
        // The first record holds its name count, two depths and then the names, hence index 3.
        // With a count of 0 the caller's name is left alone.
        if (n != 0 && hits[0] > 0) *firstName = hits[3];
        return n != 0;
    }

private:
    GLint mode_ = GL_MODELVIEW;
};

void ScissorDisplay() {
    const Rect d = PaintGetDisplay();
    PaintScissor(&d);
}

} // namespace

// ---- Picking ----

PaintStroke* p_pickStroke(PaintStroke* list, int* foundPoint, int* pickName, int, int pointsOnly) {
    // Returns the first hit in list order, or null. Only a points-only pick reports a name and
    // sets foundPoint.
    if (foundPoint) *foundPoint = 0;
    const Pen pen = Read();
    PaintStrokeStrategy quick{};
    PaintDefineStrokeStrategy(0, &quick);
    PaintStroke* hit = nullptr;
    glPushAttrib(GL_SCISSOR_BIT | GL_ENABLE_BIT);
    {
        Picking picking(pen.x, pen.y, 4);
        // Each stroke gets a select pass of its own, so the hit itself tells which stroke it was
        // and the name is free to tell which point. Where strokes overlap, the earlier one in the
        // list wins.
        for (PaintStroke* s = list; s && !hit; s = s->next) {
            if (s->hide) continue;
            GLuint name = GLuint(-1);
            const bool any = Picking::Select(
                [&] {
                    ScissorDisplay();
                    PaintDrawStrokePoints(s, 0);
                    PaintDrawStrokeTangentPoints(s);
                    PaintDrawGradientVctPoints(s);
                    // A fill stroke's body is not drawn here, so it is picked by its points alone.
                    if (s->type != STROKE_FILL && !pointsOnly) {
                        float a = 0, b = 0, c = 0, d = 0;
                        PaintDrawStroke(s, TILE_DUMMY, &quick, &a, &b, &c, &d, 0);
                    }
                },
                &name);
            if (!any) continue;
            hit = s;
            if (pointsOnly) {
                if (pickName) *pickName = int(name);
                if (foundPoint) *foundPoint = 1;
            }
        }
    }
    glPopAttrib();
    return hit;
}

int p_pickTransformHandle(float x, float y, PaintStroke* stroke, int* handleName) {
    if (!stroke) return 0;
    const Pen pen = Read();
    GLuint name = GLuint(-1);
    bool any = false;
    glPushAttrib(GL_SCISSOR_BIT | GL_ENABLE_BIT);
    {
        // The square is 12 pixels wide against 4 for strokes, which makes handles easier to catch.
        // x and y say where the transform is drawn; the square follows the pen.
        Picking picking(pen.x, pen.y, 12);
        any = Picking::Select([&] { PaintDrawTransform(x, y, stroke); }, &name);
        const Rect* canvas = PaintGetZPCanvas();
        if (canvas) PaintScissor(canvas);
    }
    glPopAttrib();
    // A name still at -1 means that something unnamed was hit, which is no handle.
    if (!any || name == GLuint(-1)) return 0;
    if (handleName) *handleName = int(name);
    return 1;
}

// ---- Dragging ----

void p_dragStroke(PaintStroke* list, PaintStroke* stroke) {
    if (!stroke) return;
    const float z = PickZoom();
    Pen last = Read();
    for (Pen p = last; p.down; p = Read()) {
        const float dx = p.x - last.x, dy = p.y - last.y;
        last = p;
        if (dx == 0 && dy == 0) continue;
        // The pen moves in window pixels and the stroke in image units: at zoom 2, 10 pixels move
        // it by 5.
        p_moveOneStroke(stroke, dx / z, dy / z);
        p_findOneStrokeCenter(stroke);
        DrawList(list, nullptr);
    }
    // The centre is kept up to date during the drag; the bounding box is found once, at the end.
    p_findOneStrokeBBox(stroke);
}

// The turn between two angles in degrees, corrected where atan2 jumps from 180 to -180. From 170
// to -170 gives -170 + 360 - 170 = 20, and the way back gives -20. Angles within 25 degrees of
// zero take the plain difference, so 10 to -10 is -20.
float p_rotationDelta(float previous, float a) {
    const bool prevUpper = previous >= 25 && previous <= 180,
               prevLower = previous >= -180 && previous <= -25;
    const bool aUpper = a >= 25 && a <= 180, aLower = a >= -180 && a <= -25;
    if (prevUpper && aLower) return a + 360 - previous;
    if (aUpper && prevLower) return a - (360 + previous);
    return a - previous;
}

// Moves the opposite tangent after one has been dragged. Kind 1 turns it to point the other way
// and keeps its length, kind 2 mirrors it exactly, and other kinds leave it. With the point at (0,
// 0), the dragged tangent at (3, 4) and the other 10 long, kind 1 gives (-6, -8) and kind 2 gives
// (-3, -4).
void p_followTangent(int kind, float px, float py, float tx, float ty, float* ox, float* oy) {
    if (kind == 1) {
        const float d = std::hypot(*ox - px, *oy - py);
        float ux = tx - px, uy = ty - py;
        const float len = std::hypot(ux, uy);
        // A tangent dragged onto its point has no direction; skipping the division avoids dividing
        // by zero.
        if (len > 0.0001f) ux /= len, uy /= len;
        *ox = px - ux * d, *oy = py - uy * d;
    } else if (kind == 2) {
        *ox = px - (tx - px), *oy = py - (ty - py);
    }
}

// The name says what is dragged: with n points, 0 to n - 1 are the points, the next n the left
// tangents, the next n the right ones, then the centre and the two gradient ends. With n = 4, name
// 5 is the left tangent of point 1, 9 its right tangent, 12 the centre, and 13 and 14 the gradient
// start and end.
void p_dragStrokePoint(PaintStroke* list, PaintStroke* s, int name) {
    if (!s) return;
    const int n = s->dataPointsCount;
    if (n < 1 || s->dataPointsType != 0 || !s->dataPoints) return;
    // The two gradient names count as valid only while the stroke has a gradient.
    const int highest = 3 * n + (s->gradientType != GRADIENT_OFF ? 2 : 0);
    if (name < 0 || name > highest) {
        std::printf("move index %d out of range (0,%d)\n", name, n - 1);
        return;
    }
    PaintBuffer* background = nullptr;
    PaintGetDestinationBuffer(&background);
    PaintMatrix m, inverse;
    p_genMatrix(s, &m);
    // Taken once, at the press, to bring the pen into the stroke's own coordinates. The centre
    // move, which can change the matrix, works from image coordinates instead.
    p_inverseMatrix(&m, &inverse);
    const int size = s->dataPointsSize;
    auto* points = static_cast<float*>(s->dataPoints);
    float* left = s->leftTangentDataPoints;
    float* right = s->rightTangentDataPoints;
    const float* continuity = s->autoContinuityTangentDataPoints;
    // The values at the press, for point moves.
    const int pi = name < n ? name : 0;
    // Tangents follow by the whole distance from the press, so rounding doesn't add up over many
    // small moves: a point going from 10 to 25 takes a tangent from 14 to 29.
    const float px0 = points[pi * size], py0 = points[pi * size + 1];
    const float lx0 = left ? left[pi * size] : 0, ly0 = left ? left[pi * size + 1] : 0;
    const float rx0 = right ? right[pi * size] : 0, ry0 = right ? right[pi * size + 1] : 0;
    float tx = 0, ty = 0, tz = 0;
    p_getTransTXYZ(s, &tx, &ty, &tz);

    Pen last = Read();
    for (Pen p = last; p.down; p = Read()) {
        if (p.x == last.x && p.y == last.y) continue;
        last = p;
        float wx, wy;
        ToImage(p.x, p.y, &wx, &wy);
        float lx = wx, ly = wy;
        p_transformPoint(&inverse, &lx, &ly, 0);
        if (name < n) {
            points[name * size] = lx, points[name * size + 1] = ly;
            if (left) left[name * size] = lx - px0 + lx0, left[name * size + 1] = ly - py0 + ly0;
            if (right) right[name * size] = lx - px0 + rx0, right[name * size + 1] = ly - py0 + ry0;
        } else if (name < 3 * n) {
            const bool isLeft = name < 2 * n;
            const int i = isLeft ? name - n : name - 2 * n;
            float* moved = isLeft ? left : right;
            float* other = isLeft ? right : left;
            if (moved) {
                moved[i * size] = lx, moved[i * size + 1] = ly;
                // The first value says whether the tangents are tied together, the second in which
                // way.
                if (other && continuity && continuity[i * size] == 1)
                    p_followTangent(int(continuity[i * size + 1]), points[i * size],
                                    points[i * size + 1], lx, ly, &other[i * size],
                                    &other[i * size + 1]);
            }
        } else if (name == 3 * n) {
            // The setting number selects which fields of the record p_setStrokeArgs applies; the
            // rest stay zero.
            StrokeArgsRecord a{};
            a.setting = 35;
            a.centreX = wx - tx, a.centreY = wy - ty;
            PaintMatrix before, after;
            p_genMatrix(s, &before);
            p_setStrokeArgs(s, &a);
            p_genMatrix(s, &after);
            // With non-square pixels a new centre changes where the matrix puts the points, so
            // they are shifted in x by an amount worked out from the matrices before and after.
            if (p_nonSquarePixelRatio() && s->type != STROKE_PASTE && s->type != STROKE_FILL)
                p_moveStrokePoints(s, p_calXRatioMove(&before, &after, points[0], points[1]), 0);
        } else {
            StrokeArgsRecord a{};
            if (name == 3 * n + 1)
                a.setting = 71, a.gradientStartX = lx, a.gradientStartY = ly;
            else
                a.setting = 72, a.gradientEndX = lx, a.gradientEndY = ly;
            p_setStrokeArgs(s, &a);
        }
        p_findOneStrokeBBox(s);
        DrawList(list, background);
    }
    p_findOneStrokeBBox(s);
    // The last drawing is made without the background buffer that the drag used.
    DrawList(list, nullptr);
}

// Applies the drag through p_updateStrokeArgs with the list, while the starting translation and
// the current rotation are read from s. The undo state is saved for s before anything moves.
void p_dragTransformHandle(PaintStroke* list, PaintStroke* s, int handle) {
    if (!s) return;
    SaveUndoState(list, s);
    PaintBuffer* background = nullptr;
    PaintGetDestinationBuffer(&background);
    Pen last = Read();
    float previous =
        float(std::atan2(last.y - currentTransformY, last.x - currentTransformX) * 180 / M_PI);
    float tx0 = 0, ty0 = 0, tz0 = 0;
    float startX = last.x, startY = last.y;
    float handleX = currentTransformX + 50, handleY = currentTransformY;
    if (handle == GEOM_HANDLE_MOVE) {
        p_getTransTXYZ(s, &tx0, &ty0, &tz0);
        // The start is snapped like every later sample; otherwise the first move would include the
        // distance to the grid.
        Snap(&startX, &startY);
        Snap(&handleX, &handleY);
    }
    for (Pen p = last; p.down; p = Read()) {
        if (p.x == last.x && p.y == last.y) continue;
        last = p;
        float x = p.x, y = p.y;
        Snap(&x, &y);
        StrokeArgsRecord a{};
        if (handle == GEOM_HANDLE_SCALE) {
            a.setting = 28;
            // 50 pixels from the transform's origin is scale 1, so 100 pixels to the right gives 2
            // and a pen left of the origin a negative scale. With the P key held, y takes the x
            // scale.
            a.scaleX = (x - currentTransformX) / 50;
            a.scaleY = Keys() == GEOM_KEY_P ? a.scaleX : (y - currentTransformY) / 50;
            p_updateStrokeArgs(1, list, &a);
        } else if (handle == GEOM_HANDLE_ROTATE) {
            const float angle =
                float(std::atan2(y - currentTransformY, x - currentTransformX) * 180 / M_PI);
            const float delta = p_rotationDelta(previous, angle);
            previous = angle;
            float rx, ry, rz;
            p_getTransCurrentRXYZ(s, &rx, &ry, &rz);
            a.setting = 23;
            // Adds each small turn to the current rotation, so the angle can run past a full turn
            // without jumping.
            a.rotateZ = rz + delta;
            p_updateStrokeArgs(1, list, &a);
        } else if (handle == GEOM_HANDLE_MOVE) {
            const float z = PickZoom();
            a.setting = 32;
            // Measured from the press and not from the last sample: at zoom 2, 30 pixels to the
            // right add 15 to the starting translation.
            a.translateX = (x - startX) / z + tx0;
            a.translateY = (y - startY) / z + ty0;
            p_updateStrokeArgs(1, list, &a);
            // The transform is drawn in window pixels, so its own position moves by the undivided
            // distance; the 50 takes back the offset added to handleX above.
            currentTransformX = x - startX + handleX - 50;
            currentTransformY = y - startY + handleY;
            float wx, wy;
            p_screenToWorld(TILE_DUMMY, currentTransformX, currentTransformY, &wx, &wy);
            if (currentPaintStroke) p_setOneStrokeTransformPosition(currentPaintStroke, wx, wy);
        } else if (handle == GEOM_HANDLE_RESET) {
            a.scaleX = a.scaleY = a.scaleZ = 1;
            // The one record serves each setting in turn, with scales of 1 and everything else
            // zero.
            for (int setting : {32, 31, 28, 27, 24}) {
                a.setting = setting;
                p_updateStrokeArgs(1, list, &a);
            }
            for (PaintStroke* t = list; t; t = t->next)
                if (t->selected == 1 && t->type == STROKE_PASTE) p_resetPasteOrigin(t);
            p_resetStrokeCenter(list, 1);
        }
        DrawList(list, background);
        p_paintUpdateMenu(s);
    }
    DrawList(list, nullptr);
}

// ---- Edit mode ----

namespace {
// The log keeps each pick the operator made, by the stroke's place in the list (from 1).
void LogPick(PaintStroke* list, PaintStroke* s, const char* what, int name) {
    int n = 1;
    for (PaintStroke* t = list; t && t != s; t = t->next)
        ++n;
    if (name < 0)
        Log("PAINT      : picked stroke %d\n", n);
    else
        Log("PAINT      : picked stroke %d, %s %d\n", n, what, name);
}
} // namespace

// Handles a press on a point or tangent, with the key held deciding between insert, tangent
// toggle, delete and plain drag. Each way saves the undo state first, changes the stroke, then
// records the result as a shape at the current frame.
void p_editStrokePoint(PaintStroke* list, PaintStroke* s, int name) {
    if (!s) return;
    const int keys = Keys();
    const int n = s->dataPointsCount;
    if (s->type == STROKE_POLYGON && name >= 0 && name < n &&
        (keys == GEOM_KEY_A || keys == GEOM_KEY_SHIFT_A)) {
        SaveUndoState(list, s);
        // The copy makes two points on one spot, and the key decides which of them moves: for
        // point 2, A drags the new index 3 and shift-A drags 2.
        p_copyStrokePoint(s, name);
        const bool after = keys == GEOM_KEY_A;
        p_dragStrokePoint(list, s, after ? name + 1 : name);
        // Inserts the point into the stroke's other shapes as well, so that their point counts
        // keep step; the delete below does the same in reverse.
        if (paintGeometryAutoPolyPoint) {
            p_addShapePointToAllShapes(s, name, after ? 1 : 0);
            p_findShapeOnePointTangent(s, after ? name + 1 : name);
        }
        AddShapeHere(s);
        return;
    }
    if (s->type == STROKE_POLYGON && keys == GEOM_KEY_B && s->pointInterp == 3 && name >= 0 &&
        name < 3 * n) {
        SaveUndoState(list, s);
        // Brings a tangent's name back to its point: with 4 points, name 9 gives point 1.
        const int i = name % n;
        p_toggleStrokeAutoTangent(s, i);
        p_findOnePointTangent(static_cast<const float*>(s->dataPoints), s->leftTangentDataPoints,
                              s->rightTangentDataPoints, s->autoContinuityTangentDataPoints, n,
                              s->dataPointsSize, i, s->auxDrawType == 2);
        AddShapeHere(s);
        DrawList(list, nullptr);
        return;
    }
    if (s->type == STROKE_POLYGON && keys == GEOM_KEY_D) {
        SaveUndoState(list, s);
        p_deleteStrokePoint(s, name);
        if (paintGeometryAutoPolyPoint) p_deleteShapePointFromAllShapes(s, name);
        AddShapeHere(s);
        DrawList(list, nullptr);
        // Nothing is dragged after a delete, so the rest of the press has to be waited out here.
        WaitRelease();
        return;
    }
    SaveUndoState(list, s);
    p_dragStrokePoint(list, s, name);
    AddShapeHere(s);
}

// The order of the tests decides what wins where things overlap: the transform handle, then a
// point or tangent, then a stroke's body. A press outside the display does nothing.
void p_editGeometry(PaintStroke* list) {
    const Pen pen = Read();
    const Rect d = PaintGetDisplay();
    if (pen.x < d.x1 || pen.x > d.x2 || pen.y < d.y1 || pen.y > d.y2) return;
    PaintStroke* current = currentPaintStroke;
    // With M held the press places the transform's origin at the pen and edits no points.
    if (current && Keys() == GEOM_KEY_M) {
        currentTransformX = pen.x, currentTransformY = pen.y;
        float wx, wy;
        p_screenToWorld(TILE_DUMMY, pen.x, pen.y, &wx, &wy);
        p_setOneStrokeTransformPosition(current, wx, wy);
        if (GeomIo.redrawCanvas) GeomIo.redrawCanvas();
        if (GeomIo.swap) GeomIo.swap();
        WaitRelease();
        RedisplayPickMenus();
        return;
    }
    int handle = 0;
    if (current && p_pickTransformHandle(currentTransformX, currentTransformY, current, &handle)) {
        LogPick(list, current, "handle", handle);
        p_dragTransformHandle(list, current, handle);
        Animation();
        ConditionalRedraw();
        RedisplayPickMenus();
        return;
    }
    int found = 0, name = -1;
    PaintStroke* s = p_pickStroke(list, &found, &name, 2, 1);
    if (s && found) {
        LogPick(list, s, "point", name);
        if (s != currentPaintStroke) p_paintUpdateMenu(s);
        if (Keys() == GEOM_KEY_SHIFT)
            s->selected = 1;
        else
            p_selectCurrentStroke(list, s);
        // Done before the drag, which then works on the stroke that the menus and the transform
        // already show.
        MakeCurrent(list, s);
        p_editStrokePoint(list, s, name);
        Animation();
        ConditionalRedraw();
        RedisplayPickMenus();
        return;
    }
    s = p_pickStroke(list, &found, &name, 2, 0);
    if (!s) return;
    LogPick(list, s, "", -1);
    if (paintGeometryAll) p_setGeometryAll(0, 1);
    // Pressing the body of the stroke that is already current changes no selection and only waits
    // for the pen to lift.
    if (s != currentPaintStroke) {
        if (Keys() == GEOM_KEY_SHIFT)
            s->selected = 1;
        else
            p_selectCurrentStroke(list, s);
        MakeCurrent(list, s);
        Animation();
        p_paintUpdateMenu(s);
        if (paintGeometryEditSubType == 0 || paintGeometryEditSubType == 1) {
            RedisplayPickMenus();
        } else {
            if (GeomIo.redrawCanvas) GeomIo.redrawCanvas();
            if (GeomIo.swap) GeomIo.swap();
        }
    }
    WaitRelease();
}

// Takes the address of the list because copying and reordering strokes can change its head. An
// empty list or a lifted pen ends the call without an edit.
void p_modifyOneGeometry(PaintStroke** list, int editType) {
    if (!list || !*list || !Read().down) {
        WaitRelease();
        return;
    }
    CursorChange(kEditCursor);
    if (editType == 2) {
        p_editGeometry(*list);
        return;
    }
    int found = 0, name = -1;
    PaintStroke* s = p_pickStroke(*list, &found, &name, 2, 0);
    if (!s) return;
    currentPaintStroke = s;
    switch (editType) {
    case 3: {
        s->selected = s->selected == 1 ? 0 : 1;
        // Switches the overlays to the boxes around selected strokes, the mode that shows the
        // result of this toggle.
        currentShowPoint = 4;
        PaintStroke* shown = s;
        if (s->selected == 1)
            paintGeometrySelectionNumeric.value = p_getStrokeNumber(*list, s, 0);
        else
            shown = p_getFirstSelectedStroke(*list, 0, 1);
        p_setCurrentTransform(shown);
        p_paintUpdateMenu(shown);
        if (GeomIo.redrawCanvas) GeomIo.redrawCanvas();
        if (GeomIo.swap) GeomIo.swap();
        Animation();
        WaitRelease();
        break;
    }
    case 8: {
        PaintStroke* copy = p_copyOneStroke(list, s);
        if (copy) {
            p_setStrokeCount();
            // The copy is dragged within the same press, so one movement both makes it and places
            // it.
            p_dragStroke(*list, copy);
            p_selectCurrentStroke(*list, copy);
            paintGeometrySelectionNumeric.value = p_getStrokeNumber(*list, copy, 0);
            float cx, cy;
            p_getTransCXY(copy, &cx, &cy);
            p_setOneStrokeTransformPosition(copy, cx, cy);
            p_setCurrentTransform(copy);
            p_paintUpdateMenu(copy);
            // The stroke list has grown, and the undo buffer from before the copy is dropped with
            // its valid flag.
            p_clearUndoBuffer();
            geometryUndoBufferValid = 0;
        }
        Animation();
        if (GeomIo.standardRedraw) GeomIo.standardRedraw();
        WaitRelease();
        break;
    }
    case 9:
    case 10:
        if (editType == 10)
            p_pushStroke(list, s);
        else
            p_popStroke(list, s);
        p_selectCurrentStroke(*list, s);
        // The stroke's place has changed, so its number has to be looked up again.
        MakeCurrent(*list, s);
        p_paintUpdateMenu(s);
        Animation();
        if (GeomIo.standardRedraw) GeomIo.standardRedraw();
        WaitRelease();
        break;
    default:
        break;
    }
}

// ---- Control overlays ----

void PaintUpdateStrokeControls(PaintStroke* list, int tile, int showPoints, int showTangents) {
    // The mode changes call it whether or not a canvas is shown.
    if (tile != -1 || !ViewingGetCurrentViewer()) return;
    auto visible = [](const PaintStroke* s) { return !s->hide && p_strokeIsDrawable(s, 0); };
    // Mode 1 shows the points of every visible stroke, 2 those of the current stroke, 3 those of
    // the selected strokes plus the transform, and 4 only boxes; other values draw nothing.
    switch (currentShowPoint) {
    case 1:
        // In this mode showPoints alone decides, for the tangents too.
        if (!showPoints) return;
        for (PaintStroke* s = list; s; s = s->next) {
            if (!visible(s)) continue;
            PaintDrawStrokePoints(s, 0);
            PaintDrawStrokeTangentPoints(s);
            PaintDrawGradientVctPoints(s);
        }
        break;
    case 2: {
        PaintStroke* s = currentPaintStroke;
        if (!s || !p_strokeIsDrawable(s, 0)) return;
        if (showPoints) PaintDrawStrokePoints(s, 0), PaintDrawGradientVctPoints(s);
        if (showTangents) PaintDrawStrokeTangentPoints(s);
        break;
    }
    case 3:
        // The transform drawn after the loop belongs to the current stroke, so without one this
        // mode draws nothing.
        if (!currentPaintStroke) return;
        for (PaintStroke* s = list; s; s = s->next) {
            if (!visible(s) || s->selected != 1) continue;
            if (showPoints) PaintDrawStrokePoints(s, 0), PaintDrawGradientVctPoints(s);
            if (showTangents) PaintDrawStrokeTangentPoints(s);
        }
        PaintDrawTransform(currentTransformX, currentTransformY, currentPaintStroke);
        break;
    case 4:
        for (PaintStroke* s = list; s; s = s->next)
            if (visible(s) && s->selected == 1) PaintDrawSelectedBox(s);
        break;
    default:
        break;
    }
}
