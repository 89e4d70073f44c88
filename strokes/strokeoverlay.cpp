// The handles drawn over the current stroke while it is edited (control points, the transform
// centre, Bezier tangent handles, the gradient vector, the transform gizmo, the transformed box)
// in inverted colour, each under its own GL name while picking; and the wire frames of strokes
// in the border around a zoomed-out canvas.
#include "base/message.h"
#include "display/kqgl.h"
#include "paint/paintcanvas.h"
#include "paint/paintgl.h"
#include "paint/paintsurface.h"
#include "strokes/strokedraw.h"

#include <cmath>
#include <vector>

namespace {

// Draws editing handles at a fixed pixel size by taking stroke points through the stroke's matrix
// to window coordinates. The same routines serve display and picking, where each handle's name is
// loaded before its shape. With n control points, names 0 to n - 1 are the points, then come n
// left handles, n right handles, the centre at 3n and the gradient's ends at 3n + 1 and 3n + 2.
// For n = 4 the centre is 12. Code that decodes a pick has to use the same layout.
constexpr int kCentreName = 0; // 3n
// The transform gizmo's names are fixed and don't depend on the number of points.
constexpr int kScaleHandle = 5001, kRotationHandle = 5004, kRightHandle = 5005,
              kCentreHandle = 5006;

// An image point of the stroke through its matrix to window coordinates of the display.
void HandlePosition(const PaintMatrix* m, float x, float y, float* wx, float* wy) {
    // Changes x and y in place, so the next call sees the transformed point.
    p_transformPoint(m, &x, &y, 1);
    p_worldToScreen(TILE_DUMMY, x, y, wx, wy);
}

// Coordinates are cut to whole pixels first: (10.7, 20.2) gives the box from (6, 16) to (14, 24).
Rect BoxAround(float x, float y) {
    return Rect{int(x) - 4, int(y) - 4, int(x) + 4, int(y) + 4};
}

// Scissor to the display; outside picking the back buffer in invert mode.
void Begin(GLbitfield extra) {
    // Saved before anything changes, and left on the attribute stack: each caller ends with
    // glPopAttrib. The colour buffer bit covers the draw buffer, colour mask and logic op; extra
    // adds the groups that the caller itself changes.
    glPushAttrib(GL_SCISSOR_BIT | GL_COLOR_BUFFER_BIT | extra);
    Rect d = PaintGetDisplay();
    PaintScissor(&d);
    if (!paintGeometryPick) {
        PaintSetDrawBuffer(GL_BACK);
        // Alpha is masked off, so inverting touches only the colour channels.
        glColorMask(1, 1, 1, 0);
        EnterRGBInvert();
    }
}

// glLoadName is an error between glBegin and glEnd, so this has to be called before a shape is
// begun.
void Name(int name) {
    if (paintGeometryPick) glLoadName(GLuint(name));
}

// Handle arrays share the stroke's point stride; k is 0 for x and 1 for y.
float PointValue(const float* array, const PaintStroke* s, int i, int k) {
    return array[size_t(i) * s->dataPointsSize + k];
}

} // namespace

void PaintDrawStrokePoints(const PaintStroke* s, int centreOnly) {
    if (!s || !s->dataPoints || s->dataPointsType != 0) return;
    PaintMatrix m;
    p_genMatrix(s, &m);
    Begin(0);
    const int n = s->dataPointsCount;
    if (!centreOnly) {
        for (int i = 0; i < n; i++) {
            // For these paste types only the first control point gets a handle.
            if (s->type == STROKE_PASTE && (s->auxDrawType == 0 || s->auxDrawType == 3) && i > 0)
                break;
            float x, y;
            HandlePosition(&m, p_strokePoint(s, i)[0], p_strokePoint(s, i)[1], &x, &y);
            Name(i);
            Rect r = BoxAround(x, y);
            kqFillRectr(&r);
        }
    }
    // The centre keeps name 3n even with centreOnly, when no points are drawn, so a pick decodes
    // the same way.
    Name(3 * n + kCentreName);
    float cx, cy;
    p_getTransCXY(s, &cx, &cy);
    float x, y;
    HandlePosition(&m, cx, cy, &x, &y);
    glBegin(GL_LINES);
    glVertex2f(x, y - 4), glVertex2f(x, y + 4);
    glVertex2f(x - 4, y), glVertex2f(x + 4, y);
    glEnd();
    glPopAttrib();
}

void PaintDrawStrokeTangentPoints(const PaintStroke* s) {
    if (!s || s->type != STROKE_POLYGON || s->pointInterp != 3 || !s->dataPoints ||
        s->dataPointsType != 0 || !s->leftTangentDataPoints || !s->rightTangentDataPoints)
        return;
    const int n = s->dataPointsCount;
    PaintMatrix m;
    p_genMatrix(s, &m);
    // Window positions of the control points, computed once and used for both sides.
    std::vector<float> w(size_t(n) * 2);
    for (int i = 0; i < n; i++)
        HandlePosition(&m, p_strokePoint(s, i)[0], p_strokePoint(s, i)[1], &w[2 * i],
                       &w[2 * i + 1]);
    Begin(GL_LINE_BIT);
    for (int side = 0; side < 2; side++) {
        const float* handles = side == 0 ? s->leftTangentDataPoints : s->rightTangentDataPoints;
        for (int i = 0; i < n; i++) {
            // Left handles start at n and right ones at 2n: with n = 4, the right handle of point
            // 1 is 9.
            Name((side + 1) * n + i);
            float hx, hy;
            HandlePosition(&m, PointValue(handles, s, i, 0), PointValue(handles, s, i, 1), &hx,
                           &hy);
            kqOutRecti(int(hx) - 4, int(hy) - 4, int(hx) + 4, int(hy) + 4);
            // A stroke without the continuity array has no automatic handles; otherwise the first
            // component of each entry is the flag.
            const bool automatic =
                s->autoContinuityTangentDataPoints &&
                int(PointValue(s->autoContinuityTangentDataPoints, s, i, 0)) == 1;
            if (automatic) {
                glEnable(GL_LINE_STIPPLE);
                glLineStipple(1, 0x3333);
            } else {
                glDisable(GL_LINE_STIPPLE);
            }
            // Drawn under the handle's name, so while picking a hit on the line counts as a hit on
            // the handle.
            glBegin(GL_LINES);
            glVertex2f(w[2 * i], w[2 * i + 1]);
            glVertex2f(hx, hy);
            glEnd();
            // Switched off again so that the next handle's box gets a solid outline.
            glDisable(GL_LINE_STIPPLE);
        }
    }
    glPopAttrib();
}

void PaintDrawGradientVctPoints(const PaintStroke* s) {
    if (!s) return;
    // The colour and the logic op switch are changed below, hence the two extra groups.
    Begin(GL_CURRENT_BIT | GL_ENABLE_BIT);
    if (s->gradientType != 0) {
        const int n = s->dataPointsCount;
        PaintMatrix m;
        p_genMatrix(s, &m);
        float gx, gy, sx, sy, ex, ey;
        p_getGradientStart(s, &gx, &gy);
        HandlePosition(&m, gx, gy, &sx, &sy);
        p_getGradientEnd(s, &gx, &gy);
        HandlePosition(&m, gx, gy, &ex, &ey);
        // Left out while picking: no name has been loaded for it, so a hit would be reported under
        // whatever name came before.
        if (!paintGeometryPick) {
            glBegin(GL_LINES);
            glVertex2f(sx, sy), glVertex2f(ex, ey);
            glEnd();
        }
        for (int end = 0; end < 2; end++) {
            const float x = end ? ex : sx, y = end ? ey : sy;
            Name(3 * n + 1 + end);
            Rect r = BoxAround(x, y);
            // With the logic op off the box shows the gradient's real colour at that end; it goes
            // back on below for the outline.
            if (!paintGeometryPick) glDisable(GL_COLOR_LOGIC_OP);
            float c[4];
            if (end)
                p_getGradientColour2(s, c);
            else
                p_getGradientColour1(s, c);
            glColor4fv(c);
            kqFillRectr(&r);
            // One pixel larger on each side, so the inverted outline surrounds the coloured box
            // instead of covering its rim.
            Rect grown = {r.x1 - 1, r.y1 - 1, r.x2 + 1, r.y2 + 1};
            if (!paintGeometryPick) EnterRGBInvert();
            kqOutRectr(&grown);
        }
    }
    glPopAttrib();
}

void p_drawRotationHandle(float x, float y, float angle, float length, int line) {
    // The angle is in degrees: with length 100, 0 puts the disc at (x + 100, y) and 90 at (x, y +
    // 100).
    const double t = angle / 180.0 * M_PI;
    const float ex = x + float(std::cos(t) * length), ey = y + float(std::sin(t) * length);
    if (line) {
        glBegin(GL_LINES);
        glVertex2f(x, y), glVertex2f(ex, ey);
        glEnd();
    }
    PaintFilledCirc(ex, ey, 6);
}

void PaintDrawTransform(float x, float y, const PaintStroke* s) {
    if (!s) return;
    float sx, sy, sz, rx, ry, rz;
    p_getTransCurrentSXYZ(s, &sx, &sy, &sz);
    p_getTransCurrentRXYZ(s, &rx, &ry, &rz);
    // Doesn't go through Begin, because the reference square and axis are drawn in plain colour
    // before inversion starts.
    glPushAttrib(GL_SCISSOR_BIT | GL_COLOR_BUFFER_BIT | GL_LINE_BIT | GL_CURRENT_BIT |
                 GL_ENABLE_BIT);
    Rect d = PaintGetDisplay();
    PaintScissor(&d);
    if (!paintGeometryPick) {
        PaintSetDrawBuffer(GL_BACK);
        glColorMask(1, 1, 1, 0);
        glDisable(GL_BLEND);
        glDisable(GL_LINE_STIPPLE);
        glColor4f(1, 0, 1, 0);
        // The reference for a scale of 1 and a rotation of 0; the inverted shapes that follow show
        // the current values against it.
        glBegin(GL_LINE_LOOP);
        glVertex2f(x - 50, y - 50), glVertex2f(x + 50, y - 50);
        glVertex2f(x + 50, y + 50), glVertex2f(x - 50, y + 50);
        glEnd();
        glBegin(GL_LINES);
        glVertex2f(x, y), glVertex2f(x + 100, y);
        glEnd();
        glFlush();
        EnterRGBInvert();
    }
    // Half the side of the scaled box: a scale of 2 gives 100. A negative scale moves the scale
    // handle to the other side of the centre.
    const float hx = 50 * sx, hy = 50 * sy;
    if (!paintGeometryPick) {
        glBegin(GL_LINE_LOOP);
        glVertex2f(x - hx, y - hy), glVertex2f(x + hx, y - hy);
        glVertex2f(x + hx, y + hy), glVertex2f(x - hx, y + hy);
        glEnd();
    }
    Name(kScaleHandle);
    PaintFilledCirc(x + hx, y + hy, 6);
    Name(kCentreHandle);
    PaintFilledCirc(x, y, 6);
    Name(kRotationHandle);
    // The arm is dropped while picking, so only the disc at its end can be hit.
    p_drawRotationHandle(x, y, rz, 100, !paintGeometryPick);
    Name(kRightHandle);
    // Stays 50 pixels from the centre whatever the scale is.
    PaintFilledCirc(x + 50, y, 6);
    glPopAttrib();
}

void PaintDrawSelectedBox(const PaintStroke* s) {
    if (!s) return;
    glPushAttrib(GL_SCISSOR_BIT | GL_COLOR_BUFFER_BIT);
    Rect d = PaintGetDisplay();
    PaintScissor(&d);
    // Neither the draw buffer nor the colour mask is set here, so the box goes to whichever buffer
    // is current.
    EnterRGBInvert();
    PaintMatrix m;
    p_genMatrix(s, &m);
    float x1, y1, x2, y2;
    p_strokeBoxOnScreen(s, &m, TILE_DUMMY, &x1, &y1, &x2, &y2);
    kqOutRectf(x1, y1, x2, y2);
    glPopAttrib();
}

void PaintDrawBorderStrokeWireFrame(PaintStroke* list, int selectedOnly) {
    const Rect d = PaintGetDisplay();
    const Rect* canvas = PaintGetZPCanvas();
    if (!canvas) return;
    // The canvas must lie strictly inside the display on both sides of an axis; one such axis is
    // enough to have a border to draw in.
    const bool insideX = d.x1 < canvas->x1 && canvas->x2 < d.x2;
    const bool insideY = d.y1 < canvas->y1 && canvas->y2 < d.y2;
    if (!insideX && !insideY) return;
    glPushAttrib(GL_SCISSOR_BIT | GL_COLOR_BUFFER_BIT);
    PaintStrokeStrategy st{};
    PaintDefineStrokeStrategy(1, &st);
    PaintScissor(&d);
    PaintBuffer* saved = nullptr;
    bool stopped = false;
    // A copy, so the pixels are read and put back over the same rectangle even if the canvas
    // rectangle changes during drawing.
    const Rect area = *canvas;
    for (PaintStroke* s = list; s && !stopped; s = s->next) {
        if (s->hide || s->type == STROKE_FILL || (selectedOnly && !s->selected)) continue;
        const int frame = PaintFrameNumeric.value;
        // Both ends of the frame range are included.
        if (frame < s->startFrame || frame > s->endFrame) continue;
        // The canvas pixels are saved just before the first stroke that will be drawn, so a list
        // with nothing to show takes no buffer.
        if (!saved) {
            // Said once while the shortage lasts: the border is redrawn at every pen motion.
            static bool said = false;
            saved = PaintGetLockedBuffer(PAINT_BUF_WIDE);
            // Without the copy the wire frames couldn't be removed from the canvas, so none are
            // drawn.
            if (!saved) {
                if (!said)
                    MessageDisplay(0,
                                   "PAINT : no free wide buffer: no wire frames past the canvas");
                said = true;
                stopped = true;
                break;
            }
            said = false;
            PaintReadVerbatim(st.drawBuffer, saved, &area);
        }
        float a = 0, b = 0, c = 0, e = 0;
        PaintDrawStroke(s, TILE_DUMMY, &st, &a, &b, &c, &e, 0);
    }
    // Strokes were drawn across canvas and border alike; putting the saved pixels back leaves wire
    // frames only outside the canvas. The full colour mask lets alpha be restored too.
    if (saved) {
        glColorMask(1, 1, 1, 1);
        PaintDisplayVerbatim(saved, st.drawBuffer, &area);
        PaintReleaseBuffer(saved);
    }
    glPopAttrib();
}
