// The grid record, its line positions and snapping, and the drawing of grid and guides.
#include "paint/paintgrid.h"

#include "display/xgraphics.h"
#include "frames/framesinit.h"
#include "menu/viewing.h"
#include "paint/paintcanvas.h"
#include "paint/paintgl.h"
#include "paint/paintmem.h"
#include "paint/paintraster.h"
#include "paint/painttransform.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

// Keeps one grid for the program and turns it, and the guides, into screen line segments. Setting
// a resolution allocates the record, fills in the line positions in frame pixels and installs the
// pen's snapping hook. Snapping and drawing convert those positions to screen points at each call,
// so they follow the viewer, but a new frame size counts only once the resolution is set again.
// Building segments is kept apart from drawing them, so the geometry can be worked out without GL.
PaintGrid* p_gridRecord = nullptr;
int p_guideDisplayType = 0;

PaintGrid* AllocGrid(int x, int y) {
    if (x <= 0 || y <= 0) return nullptr;
    // The lines inside the frame plus its two outer edges: 20 x 10 gives 22 entries. Both axes
    // share the array, so the longer one sets its size.
    const int count = std::max(x, y) + 2;
    auto* g = static_cast<PaintGrid*>(p_calloc(1, sizeof(PaintGrid)));
    if (!g) return nullptr;
    g->points = static_cast<PaintGridPoint*>(p_calloc(size_t(count), sizeof(PaintGridPoint)));
    if (!g->points) {
        p_free(&g);
        return nullptr;
    }
    g->x_res = x, g->y_res = y, g->count = count;
    return g;
}

void ComputeGridPoints(PaintGrid* g, int x, int y) {
    if (!g || !g->points || g->x_res != x || g->y_res != y) return;
    // x inner lines split the width into x + 1 gaps: 720 / 21 is about 34.29, which puts lines at
    // 34, 68 and 102. The sum runs in floating point and is cut to whole pixels only when stored,
    // so the lost fractions don't add up.
    const float sx = float(FrameWidth / (x + 1.0)), sy = float(FrameHeight / (y + 1.0));
    g->points[0] = {0, 0};
    float cx = sx, cy = sy;
    int nx = x, ny = y;
    for (int k = 1; k < g->count; k++) {
        g->points[k] = {int16_t(cx), int16_t(cy)};
        // Each axis stops advancing at its outer edge, and the shorter one repeats that edge in
        // the remaining entries. With 10 lines on 486 rows, entry 11 is 486 and so are entries 12
        // to 21.
        if (nx > 0) nx--, cx += sx;
        if (ny > 0) ny--, cy += sy;
    }
}

bool GridUsable(const PaintGrid* g) {
    return g && g->points && g->x_res > 0 && g->y_res > 0 && g->on;
}

void ToScreen(float x, float y, float* sx, float* sy) {
    p_worldToScreen(TILE_DUMMY, x, y, sx, sy);
}

// Compares in the pen's units: v counts 1 / s pixels, so the screen position is scaled up by s.
// With s = 4, a pen at 175 is 39 away from a line at 34. The fraction is dropped.
int Distance(int v, float screen, int s) {
    return std::abs(int(float(v) - screen * float(s)));
}

float ClampTo(float v, int lo, int hi) {
    return std::min(std::max(v, float(lo)), float(hi));
}

// Emits the rectangle between fractions a and b of the frame: two horizontal sides, then two
// vertical ones. A side is dropped when its own position lies outside the display or on its x2 or
// y2 edge; otherwise its ends are clamped to the display. n goes on counting when out is full, so
// callers must cap it.
void EmitSafeFrame(float a, float b, const Rect& d, PaintSegment* out, int max, int* n) {
    const float W = FrameWidth, H = FrameHeight;
    float xa, ya, xb, yb;
    ToScreen(W * a, H * a, &xa, &ya);
    ToScreen(W * b, H * b, &xb, &yb);
    auto put = [&](float x1, float y1, float x2, float y2) {
        if (*n < max) out[*n] = {x1, y1, x2, y2};
        ++*n;
    };
    if (d.y1 <= ya && ya < d.y2) put(ClampTo(xa, d.x1, d.x2), ya, ClampTo(xb, d.x1, d.x2), ya);
    if (d.y1 <= yb && yb < d.y2) put(ClampTo(xa, d.x1, d.x2), yb, ClampTo(xb, d.x1, d.x2), yb);
    if (d.x1 <= xa && xa < d.x2) put(xa, ClampTo(ya, d.y1, d.y2), xa, ClampTo(yb, d.y1, d.y2));
    if (d.x1 <= xb && xb < d.x2) put(xb, ClampTo(ya, d.y1, d.y2), xb, ClampTo(yb, d.y1, d.y2));
}

// Unlike the safe frame, a centre lying exactly on the display's far edge still counts. The arm is
// in screen pixels.
void EmitCross(float arm, const Rect& d, PaintSegment* out, int max, int* n) {
    float cx, cy;
    ToScreen(FrameWidth * 0.5f, FrameHeight * 0.5f, &cx, &cy);
    auto put = [&](float x1, float y1, float x2, float y2) {
        if (*n < max) out[*n] = {x1, y1, x2, y2};
        ++*n;
    };
    if (d.y1 <= cy && cy <= d.y2)
        put(ClampTo(cx - arm, d.x1, d.x2), cy, ClampTo(cx + arm, d.x1, d.x2), cy);
    if (d.x1 <= cx && cx <= d.x2)
        put(cx, ClampTo(cy - arm, d.y1, d.y2), cx, ClampTo(cy + arm, d.y1, d.y2));
}

void DrawSegments(const PaintSegment* s, int n) {
    glBegin(GL_LINES);
    for (int i = 0; i < n; i++) {
        glVertex2f(s[i].x1, s[i].y1);
        glVertex2f(s[i].x2, s[i].y2);
    }
    glEnd();
}

// The pen flow snaps through the engine's hook.
void GridPointHook(int* x, int* y, int scale) {
    // Snapping works on 16-bit values, so the engine's coordinates pass through copies and must
    // fit that range.
    int16_t sx = int16_t(*x), sy = int16_t(*y);
    PaintGetGridPoint(&sx, &sy, scale);
    *x = sx, *y = sy;
}

// Erasing means drawing the same lines with index 0. The grid, its on flag and the view must
// therefore be unchanged since it was drawn, or old lines stay in the overlay.
void OverlayGrid(int index) {
    glPushAttrib(GL_SCISSOR_BIT);
    PaintScissorCanvas(TILE_DUMMY, 1);
    EnterOverlay();
    XG_OverlayIndex(index);
    if (p_gridRecord) PaintDisplayGrid();
    ExitOverlay();
    glPopAttrib();
}

} // namespace

void PaintSetGridXYRes(int xRes, int yRes) {
    int on = 0, lock = 0;
    // Taken out before the old record is freed, to be put into the new one.
    if (p_gridRecord) {
        on = p_gridRecord->on, lock = p_gridRecord->lock_type;
        if (p_gridRecord->x_res != xRes || p_gridRecord->y_res != yRes) {
            PaintFreeGrid();
            p_gridRecord = AllocGrid(xRes, yRes);
        }
    } else {
        p_gridRecord = AllocGrid(xRes, yRes);
    }
    // With a refused resolution the kept on flag and lock type are gone too; the next grid starts
    // with both at 0.
    if (!p_gridRecord) return;
    PaintEngineHook.gridPoint = GridPointHook;
    // Runs even when the resolution is unchanged and the record is reused, because the frame size
    // may be different.
    ComputeGridPoints(p_gridRecord, xRes, yRes);
    p_gridRecord->on = on, p_gridRecord->lock_type = lock;
}

void PaintSetGridOn(int on) {
    if (!p_gridRecord) PaintSetGridXYRes(20, 10);
    if (p_gridRecord) p_gridRecord->on = on;
}

int PaintGetGridOn() {
    return p_gridRecord ? p_gridRecord->on : 0;
}

void PaintSetGridLockType(int lock) {
    if (!p_gridRecord) PaintSetGridXYRes(20, 10);
    if (p_gridRecord) p_gridRecord->lock_type = lock;
}

const PaintGrid* PaintGetGrid() {
    return p_gridRecord;
}

void PaintFreeGrid() {
    if (!p_gridRecord) return;
    // The points are reached through the record, so they have to go first.
    p_free(&p_gridRecord->points);
    p_free(&p_gridRecord);
}

void PaintSnapToGrid(int16_t* x, int16_t* y, int s, const Rect& display) {
    const PaintGrid* g = p_gridRecord;
    if (!GridUsable(g)) return;
    // The reach, in the pen's units. The gap is a whole-number division: a display 2100 wide with
    // 20 lines gives 100, and 15 % of it at scale 1 is 15. Reach is tested with "less than", so a
    // pen 15 away stays.
    int tx = int(std::abs(getRectWidth(&display) / (g->x_res + 1)) * 0.15 * s);
    if (tx < 10) tx = 10 * s;
    int ty = int(std::abs(getRectHeight(&display) / (g->y_res + 1)) * 0.15 * s);
    if (ty < 10) ty = 10 * s;
    auto screen = [&](int k, float* X, float* Y) {
        ToScreen(g->points[k].x, g->points[k].y, X, Y);
    };
    float X, Y;
    switch (g->lock_type) {
    // Ignores the reach, so the point goes to a line however far off. Ties keep the earlier entry:
    // 17 lies midway between 0 and 34 and goes to 0.
    case PAINT_GRID_LOCK_NEAREST: {
        int bx = 0, by = 0, dx = 1 << 30, dy = 1 << 30;
        for (int k = 0; k < g->count; k++) {
            screen(k, &X, &Y);
            const int ex = Distance(*x, X, s), ey = Distance(*y, Y, s);
            if (ex < dx) dx = ex, bx = k;
            if (ey < dy) dy = ey, by = k;
        }
        screen(bx, &X, &Y);
        *x = int16_t(float(s) * X);
        screen(by, &X, &Y);
        *y = int16_t(float(s) * Y);
        break;
    }
    // The axes are judged separately: with lines at 34 and 44, the point (36, 22) becomes (34,
    // 22).
    case PAINT_GRID_LOCK_AXIS:
        for (int k = 0; k < g->count; k++) {
            screen(k, &X, &Y);
            if (Distance(*x, X, s) < tx) *x = int16_t(float(s) * X);
            if (Distance(*y, Y, s) < ty) *y = int16_t(float(s) * Y);
        }
        break;
    // Nothing is written until a line is found on both axes, so a point near only one line keeps
    // both coordinates. The first line within reach is taken, not the closest.
    case PAINT_GRID_LOCK_INTERSECTION: {
        int kx = -1, ky = -1;
        for (int k = 0; k < g->count && kx < 0; k++) {
            screen(k, &X, &Y);
            if (Distance(*x, X, s) < tx) kx = k;
        }
        if (kx < 0) break;
        for (int k = 0; k < g->count && ky < 0; k++) {
            screen(k, &X, &Y);
            if (Distance(*y, Y, s) < ty) ky = k;
        }
        if (ky < 0) break;
        screen(kx, &X, &Y);
        *x = int16_t(float(s) * X);
        screen(ky, &X, &Y);
        *y = int16_t(float(s) * Y);
        break;
    }
    default:
        break;
    }
}

void PaintGetGridPoint(int16_t* x, int16_t* y, int scale) {
    PaintSnapToGrid(x, y, scale, PaintGetDisplay());
}

int PaintGridSegments(const Rect& d, const Rect& canvas, PaintSegment* out, int max) {
    const PaintGrid* g = p_gridRecord;
    if (!GridUsable(g) || g->count <= 0) return 0;
    int n = 0;
    for (int k = 0; k < g->count; k++) {
        float X, Y;
        ToScreen(g->points[k].x, g->points[k].y, &X, &Y);
        // Only the line's position is tested against the display; its length spans the whole
        // canvas.
        if (d.x1 <= X && X <= d.x2) {
            if (n < max)
                out[n] = {float(int(X)), float(canvas.y2), float(int(X)), float(canvas.y1)};
            n++;
        }
        if (d.y1 <= Y && Y <= d.y2) {
            if (n < max)
                out[n] = {float(canvas.x1), float(int(Y)), float(canvas.x2), float(int(Y))};
            n++;
        }
    }
    return std::min(n, max);
}

int PaintGuideSegments(int type, const Rect& d, float zoom, PaintSegment* out, int max) {
    int n = 0;
    // Types 1 to 3 are the 10 % frame, the 5 % frame and both; 4 and 6 are the short and long
    // cross alone; 5 and 7 add that cross to both frames. Other values give no segments.
    const bool frames10 = type == 1 || type == 3 || type == 5 || type == 7;
    const bool frames5 = type == 2 || type == 3 || type == 5 || type == 7;
    if (frames10) EmitSafeFrame(0.1f, 0.9f, d, out, max, &n);
    if (frames5) EmitSafeFrame(0.05f, 0.95f, d, out, max, &n);
    if (type == 4 || type == 5) EmitCross(zoom * 20.0f, d, out, max, &n);
    // The arm is far longer than a display, so clamping makes the cross run from edge to edge.
    if (type == 6 || type == 7) EmitCross(zoom * 100000.0f, d, out, max, &n);
    return std::min(n, max);
}

void PaintDisplayGrid() {
    const PaintGrid* g = p_gridRecord;
    if (!GridUsable(g)) return;
    // Each entry can yield one vertical and one horizontal line, hence two segments per entry.
    auto* segs = static_cast<PaintSegment*>(p_malloc(sizeof(PaintSegment) * 2 * size_t(g->count)));
    if (!segs) return;
    const Rect display = PaintGetDisplay();
    const int n = PaintGridSegments(display, *PaintGetZPCanvas(), segs, 2 * g->count);
    DrawSegments(segs, n);
    p_free(&segs);
}

void PaintDrawGrid() {
    OverlayGrid(3);
}

void PaintUndrawGrid() {
    OverlayGrid(0);
}

void PaintSetGuideType(int type) {
    p_guideDisplayType = type;
}

int PaintGetGuideType() {
    return p_guideDisplayType;
}

void PaintDisplayGuide() {
    // The fullest types, 5 and 7, need 4 + 4 + 2 = 10 segments.
    PaintSegment segs[12];
    const float zoom = ViewingGetCurrentViewer() ? ViewingGetAppliedZoom() : 1.0f;
    const int n = PaintGuideSegments(p_guideDisplayType, PaintGetDisplay(), zoom, segs, 12);
    DrawSegments(segs, n);
}
