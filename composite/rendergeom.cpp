// Layer geometry: the vertex grid (flat or a disc), the layer, shadow and image
// transformations, the viewer and tile cameras with jitter, the rectangle a tile draws, and the
// drawing state every pass begins and ends with.
#include "composite/render.h"

#include "chanedit/camera.h"
#include "channel/vmath.h"
#include "display/graphics.h"
#include "display/tiling.h"
#include "display/xgraphics.h"
#include "frames/framesinit.h"
#include "frames/memory.h"
#include "menu/viewing.h"

#include <GL/gl.h>
#include <algorithm>
#include <cmath>
#include <vector>

// Places the layer's grid of frame positions on the screen. RenderUpdatePolygons writes the grid
// into the shared FrameVertice buffer, three floats a vertex, row after row; the GL
// transformations carry it from pixel positions to the world, and the camera from there to the
// viewer or a tile. For a tile, RenderCameraSetup has to come before RenderGetDrawRect, which asks
// the camera where the tile's corners fall. renderToViewer chooses between viewer and tile and
// must keep its value from the start of a pass to RenderEndDrawing.
int renderToViewer = 0;

namespace {

constexpr float kPi = 3.14159265358979323846f;

float* Grid() {
    return static_cast<float*>(FrameVertice);
}

// The record holds the address of its owner's camera pointer, so either level may be null, and a
// camera the owner replaces is picked up at the next call.
ChCameraRecord* Camera(const RenderRecord* r) {
    return r && r->camera ? *r->camera : nullptr;
}

// Per-column and per-row sines and cosines, sized from the frame.
std::vector<float> ColSin, ColCos, RowSin, RowCos;

// Angles from 0 (or `start`) by the single-precision step pi / (b - a), one per index a..b.
void Angles(int a, int b, float start, std::vector<float>& s, std::vector<float>& c, int size) {
    s.assign(size_t(std::max(size, 1)), 0.0f);
    c.assign(size_t(std::max(size, 1)), 1.0f);
    // A range of one index gets step 0, and so just the start angle, instead of a division by
    // zero.
    const float step = b > a ? kPi / float(b - a) : 0.0f;
    float angle = start;
    for (int i = a; i <= b && i < size; ++i) {
        // An index below 0 stores nothing but still advances the angle, so the rest keep their
        // place in the whole range: from -10 to 10, index 0 gets pi / 2.
        if (i >= 0) {
            s[size_t(i)] = std::sin(angle);
            c[size_t(i)] = std::cos(angle);
        }
        angle += step;
    }
}

void DiscRect(const RenderRecord* r, int* x1, int* x2, int* y1, int* y2) {
    if (r->cropMode == 0) {
        *x1 = 0, *x2 = FrameWidth - 1, *y1 = 0, *y2 = FrameHeight - 1;
    } else {
        *x1 = r->cropX1, *x2 = r->cropX2, *y1 = r->cropY1, *y2 = r->cropY2;
    }
}

// vertical: chords are columns (shape 1), else rows (shape 2).
void ComputeCircle(RenderRecord* r, bool vertical) {
    float* v = Grid();
    if (!v) return;
    const int w = FrameWidth, h = FrameHeight;
    int x1, x2, y1, y2;
    DiscRect(r, &x1, &x2, &y1, &y2);
    const float t = r->shapeAmount * 0.01f;
    // The disc is centred on the frame even when the crop rectangle is not; the rectangle gives
    // the radius and the angles.
    const float cx = 0.5f * float(w), cy = 0.5f * float(h);
    Angles(x1, x2, 0.0f, ColSin, ColCos, w);
    // The row table of vertical chords stores sin(ay - pi/2), that is -cos ay.
    Angles(y1, y2, vertical ? -0.5f * kPi : 0.0f, RowSin, RowCos, h);
    const float rho = vertical ? float(x2 - x1 + 1) / 2 : float(y2 - y1 + 1) / 2;
    for (int j = 0; j < h; ++j) {
        for (int i = 0; i < w; ++i, v += 3) {
            float X = float(i), Y = float(j);
            // Outside the rectangle, or at an amount of 0 or less, a vertex keeps its exact index
            // as its position.
            if (t > 0 && i >= x1 && i <= x2 && j >= y1 && j <= y2) {
                float tx, ty;
                if (vertical) {
                    // On a 41 by 21 frame without a crop, rho is 20.5. Column 0 has angle 0, so
                    // every row lands on (0, 10.5); column 20 has angle pi / 2 and runs from 10.5
                    // - 20.5 = -10 down the rows to 31.
                    tx = cx - rho * ColCos[size_t(i)];
                    ty = cy - rho * ColSin[size_t(i)] * -RowSin[size_t(j)];
                } else {
                    // Here the row's angle sets the height and the width of the chord: the first
                    // and last rows have sine 0 and shrink to a point at cx.
                    tx = cx - rho * ColCos[size_t(i)] * RowSin[size_t(j)];
                    ty = cy - rho * RowCos[size_t(j)];
                }
                // Blends from flat to disc: at amount 50 a vertex stands half way between the two.
                X = float(i) + t * (tx - float(i));
                Y = float(j) + t * (ty - float(j));
            }
            // The third float of each vertex is left as it was.
            v[0] = X;
            v[1] = Y;
        }
    }
}

void Shear(float a, float b) {
    float m[16];
    MatrixGetShear(a, b, 0, m);
    glMultMatrixf(m);
}

// GL applies the last call to a vertex first: shear, scale, turn and move of the layer, then
// scale, turn and move of the parent. Changing the order changes the picture.
void AxisSteps(const RenderRecord* r) {
    glTranslatef(r->parentTranslateX, r->parentTranslateY, 0);
    glRotatef(r->parentRotate, 0, 0, 1);
    glScalef(r->parentScaleX, r->parentScaleY, 1);
    glTranslatef(r->translateX, r->translateY, 0);
    glRotatef(r->rotate, 0, 0, 1);
    glScalef(r->scaleX, r->scaleY, 1);
    if (r->shearX != 0 || r->shearY != 0) Shear(r->shearX, r->shearY);
}

} // namespace

float* RenderComputeSquare() {
    float* v = Grid();
    if (!v) return nullptr;
    for (int j = 0; j < FrameHeight; ++j)
        for (int i = 0; i < FrameWidth; ++i, v += 3) {
            v[0] = float(i);
            v[1] = float(j);
        }
    // v has advanced through the whole grid, so the result points just past the last vertex, not
    // at the first.
    return v;
}

void RenderComputeCircleX(RenderRecord* r) {
    if (r) ComputeCircle(r, true);
}

void RenderComputeCircleY(RenderRecord* r) {
    if (r) ComputeCircle(r, false);
}

void RenderUpdatePolygons(RenderRecord* r) {
    if (!r) return;
    if (r->polygonsDirty) {
        if (r->shape == 0)
            RenderComputeSquare();
        else if (r->shape == 1)
            RenderComputeCircleX(r);
        else if (r->shape == 2)
            RenderComputeCircleY(r);
    }
    // Cleared for a shape other than 0, 1 or 2 as well; the grid then stays as it was.
    r->polygonsDirty = 0;
}

void RenderAxisTransform(const RenderRecord* r) {
    if (r) AxisSteps(r);
}

void RenderLayerTransform(const RenderRecord* r) {
    if (!r) return;
    AxisSteps(r);
    // Being the last call, the offset reaches the vertices before any turn or scale, so the point
    // at minus the offset is the one the layer's own turn and scale leave in place.
    glTranslatef(r->axisOffsetX, r->axisOffsetY, 0);
}

// Multiplies onto the current matrix. After RenderLayerTransform, as in RenderGetDrawRect, the
// shadow's shift is therefore turned and scaled with the layer.
void RenderShadowTransform(const RenderRecord* r) {
    if (!r) return;
    glTranslatef(r->shadowTranslateX, r->shadowTranslateY, 0);
    glRotatef(r->shadowRotate, 0, 0, 1);
    glScalef(r->shadowScaleX, r->shadowScaleY, 1);
    if (r->shadowShearX != 0 || r->shadowShearY != 0) Shear(r->shadowShearX, r->shadowShearY);
}

void RenderImageTransform() {
    glScalef(GraphicsPixelAspectRatio, 1, 1);
    // Moves the frame's centre to the origin before the aspect scaling: on a 48 wide frame, column
    // 24 goes to 0 and column 0 to -24.
    glTranslatef(-0.5f * float(FrameWidth), -0.5f * float(FrameHeight), 0);
}

void RenderParentGetMatrix(const RenderRecord* r, float matrix[16]) {
    if (!r || !matrix) return;
    // Translate, rotate about z, scale, as GL would compose them, without needing a context.
    const double a = double(r->parentRotate) * M_PI / 180.0;
    const float c = float(std::cos(a)), s = float(std::sin(a));
    for (int i = 0; i < 16; ++i)
        matrix[i] = 0;
    // Stored by columns, as GL does. With a turn of 90 degrees and scales of 2, entry 1 is 2 and
    // entry 0 about 0, so (1, 0) goes to the parent's translation plus (0, 2).
    matrix[0] = c * r->parentScaleX;
    matrix[1] = s * r->parentScaleX;
    matrix[4] = -s * r->parentScaleY;
    matrix[5] = c * r->parentScaleY;
    matrix[10] = 1;
    matrix[12] = r->parentTranslateX;
    matrix[13] = r->parentTranslateY;
    matrix[15] = 1;
}

void RenderViewingCameraSetup(RenderRecord* r) {
    RenderCameraSetup(r, -1);
}

void RenderCameraSetup(RenderRecord* r, int tile) {
    ChCameraRecord* cam = Camera(r);
    float post[16];
    if (tile < 0) {
        const Rect vp = ViewingGetViewport();
        ViewingSetViewportExact(1);
        // The viewer's viewport is set even when the record has no camera.
        ViewingSetViewport();
        if (!cam) return;
        ChCameraSetViewport(cam, vp.x1, vp.x2, vp.y1, vp.y2);
        // Drawing keeps to the viewer's area, which stops under the pages' top on a tall screen.
        ChCameraSetScrMask(cam, 1, vp.x1, vp.x2, vp.y1, vp.y2);
        ViewingGetCorrection(post);
    } else {
        if (!cam) return;
        const Rect* vp = TileGetViewport(tile);
        ChCameraSetViewport(cam, vp->x1, vp->x2, vp->y1, vp->y2);
        ChCameraSetScrMask(cam, 1, vp->x1, vp->x2, vp->y1, vp->y2);
        TileGetTilePostMatrix(tile, post);
    }
    ChCameraSetPostMatrix(cam, post);
    ChCameraUsePostMatrix(cam, 1);
    ChCameraViewport(cam);
    ChCameraSetup(cam);
}

void RenderSetPassCamera(RenderRecord* r, int tile, float jitterX, float jitterY) {
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    if (renderToViewer) {
        ViewingSetGLViewport();
        ViewingGraphicsFrameMask();
    } else {
        TileSetViewport(tile);
        TileSetScrMask(tile);
    }
    if (ChCameraRecord* cam = Camera(r)) {
        ChCameraSetJitter(cam, jitterX, jitterY);
        ChCameraSetup(cam);
        // The layer transformations that follow multiply the current matrix, so modelview has to
        // be selected whatever mode ChCameraSetup ends in.
        glMatrixMode(GL_MODELVIEW);
    }
}

void RenderGetDrawRect(const RenderRecord* r, int withShadow, int tile, int* px1, int* px2,
                       int* py1, int* py2) {
    int x1, x2, y1, y2;
    RenderGetCropRect(r, &x1, &x2, &y1, &y2);
    *px1 = x1, *px2 = x2, *py1 = y1, *py2 = y2;
    // The crop rectangle stands as the answer in these cases. A disc is among them because its
    // vertices no longer lie at their own indices, so a tile's corners say nothing direct about
    // which indices it shows.
    if (!r || renderToViewer || !r->clipping || r->shape != 0 || !r->camera || !*r->camera ||
        tile < 0)
        return;
    // The composed transformation on the GL stack, read back, so it matches what is drawn.
    float m[16], inv[16];
    GLint mode;
    glGetIntegerv(GL_MATRIX_MODE, &mode);
    glMatrixMode(GL_MODELVIEW);
    // The pass's own matrix and the matrix mode are put back after the read, so the call may stand
    // between other drawing steps.
    glPushMatrix();
    glLoadIdentity();
    RenderLayerTransform(r);
    if (withShadow) RenderShadowTransform(r);
    // The half-frame shift of RenderImageTransform is left out here and added to the corners by
    // hand below.
    glScalef(GraphicsPixelAspectRatio, 1, 1);
    glGetFloatv(GL_MODELVIEW_MATRIX, m);
    glPopMatrix();
    glMatrixMode(GLenum(mode));
    if (MathMatrixIsIdentity(m))
        MathMatrixCopy(m, inv);
    else if (!MathMatrixInvert(m, inv))
        return; // singular: no clipping for this pass
    const Rect* vp = TileGetViewport(tile);
    const float corners[4][2] = {{float(vp->x1), float(vp->y1)},
                                 {float(vp->x2), float(vp->y1)},
                                 {float(vp->x2), float(vp->y2)},
                                 {float(vp->x1), float(vp->y2)}};
    float lo[2] = {1e30f, 1e30f}, hi[2] = {-1e30f, -1e30f};
    for (const auto& c : corners) {
        float world[3], p[3];
        ChCameraScreenToWorld(*r->camera, c[0], c[1], world);
        VctMultMatrix(inv, world, p);
        p[0] += 0.5f * float(FrameWidth);
        p[1] += 0.5f * float(FrameHeight);
        for (int k = 0; k < 2; ++k)
            lo[k] = std::min(lo[k], p[k]), hi[k] = std::max(hi[k], p[k]);
    }
    // Limits the value before the cast, which drops the fraction. With the margin of 3.5, a low
    // edge at 12.2 becomes 8 and a high edge at 30.2 becomes 33.
    auto clampTo16 = [](float v) { return int(int16_t(std::clamp(v, -32768.0f, 32767.0f))); };
    x1 = std::max(x1, clampTo16(lo[0] - 3.5f));
    x2 = std::min(x2, clampTo16(hi[0] + 3.5f));
    y1 = std::max(y1, clampTo16(lo[1] - 3.5f));
    y2 = std::min(y2, clampTo16(hi[1] + 3.5f));
    // Keeps the rectangle from turning inside out when the tile misses the layer. On a 48 wide
    // frame with a low edge of 100, x1 is 96 and x2 is 47; x2 rises to 96, then both clamp to 47,
    // leaving one column.
    x2 = std::max(x2, x1);
    y2 = std::max(y2, y1);
    x1 = std::clamp(x1, 0, FrameWidth - 1);
    x2 = std::clamp(x2, x1, FrameWidth - 1);
    y1 = std::clamp(y1, 0, FrameHeight - 1);
    y2 = std::clamp(y2, y1, FrameHeight - 1);
    *px1 = x1, *px2 = x2, *py1 = y1, *py2 = y2;
}

void RenderBeginDrawing() {
    glDisable(GL_DEPTH_TEST);
    // RenderOffscreenBegin redirects these two buffers, so it has to come after this call.
    glDrawBuffer(GraphicsRGB ? GL_BACK : GL_FRONT);
    glReadBuffer(GL_BACK);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glDisable(GL_BLEND);
    GraphicsScreen();
    ViewingGraphicsFrameMask();
}

void RenderEndDrawing() {
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glDisable(GL_BLEND);
    // Goes by the same flag the pass set at its start.
    if (renderToViewer)
        ViewingGraphicsScreen();
    else
        GraphicsScreen();
}
