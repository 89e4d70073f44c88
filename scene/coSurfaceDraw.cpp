// Surface drawing: the draw, render, draw-shadow, render-shadow and pick methods of the surface
// node, material and lighting, the blend passes through which a layer's matte curves cut and
// add, the untextured image and shadow over the pixel grid or the mesh, the editing aids
// (outline, mesh lines, tangents, handles), and the visibility crop that restricts drawing to
// what the camera's side planes let through.
#include "coAssert.h"
#include "coDraw.h"
#include "coNode.h"
#include "coShadow.h"
#include "coSurface.h"
#include "coTexture.h"

#include "chanedit/camera.h"
#include "channel/channel.h"
#include "channel/vmath.h"
#include "display/kqgl.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

struct Colour {
    uint8_t r, g, b, a;
};

// The current flag is tested first, so a node that is both current and selected is drawn in
// yellow, not white.
Colour OutlineColour(const CoNode* node) {
    if (node->flags & CO_CURRENT) return {255, 255, 0, 255};
    if (node->flags & CO_SELECTED) return {255, 255, 255, 255};
    return {0, 0, 0, 255};
}

// The channel holds a percentage, so 25 becomes 0.25; callers treat a result of 1 or more as fully
// transparent.
float Transparency(CoSurfaceData* d) {
    return ChGetCurrentValue(d->channels[CO_SURF_TRANSPARENCY]) * 0.01f;
}

// Reads at most three child channels as percentages. With fewer children the remaining entries
// keep what the caller put there, and a fourth entry is never touched, so callers preset colour
// and alpha beforehand.
void Rgb(Channel* group, float* out) {
    int k = 0;
    for (Channel* c = ChGetChild(group); c && k < 3; c = ChGetBrother(c))
        out[k++] = ChGetCurrentValue(c) * 0.01f;
}

void Offset(CoSurfaceData* d, float* x, float* y) {
    Channel* c = ChGetChild(d->channels[CO_SURF_OFFSET]);
    *x = ChGetCurrentValue(c);
    *y = ChGetCurrentValue(ChGetBrother(c));
}

// The offset channels are in pixels. k converts x only: mesh drawings pass the pixel aspect, while
// SquarePlacement passes 1 because its own scale already applies the aspect.
void OffsetPlacement(CoSurfaceData* d, float k) {
    float x, y;
    Offset(d, &x, &y);
    glTranslatef(k * x, y, 0);
}

float PixelAspect() { return CoSurfaceGetSettings()->pixelAspect; }

// Puts the pixel grid's centre on the origin. Points are translated first and scaled afterwards,
// so all shifts are in whole image pixels: width 720 with no square offset moves pixel 0 to -360
// before the aspect is applied.
void SquarePlacement(CoSurfaceData* d) {
    CoSurfaceSettings* s = CoSurfaceGetSettings();
    glScalef(s->pixelAspect, 1, 1);
    glTranslatef(-(float(s->width) - d->squareOffset[0]) / 2,
                 -(float(s->height) - d->squareOffset[1]) / 2, 0);
    OffsetPlacement(d, 1);
}

void MeshPlacement(CoSurfaceData* d) {
    CoSurfaceSettings* s = CoSurfaceGetSettings();
    const float a = s->screenAspect, h = float(s->height);
    // The screen aspect cancels out, so x and y shrink by the same factor (h - 1) / h; a height of
    // 576 gives 575/576. The offset applied next is shrunk with the mesh.
    glScalef((a * (h - 1)) / (a * h), (h - 1) / h, 1);
    OffsetPlacement(d, s->pixelAspect);
}

// Also decides through CoSurfaceUpdateNormals whether the drawing code passes normals on, so it
// has to run before the surface is drawn. Lighting enabled here stays on until EndState.
void LightingSetUp(CoNode* node, CoSurfaceData* d) {
    if (!(node->flags & CO_LIT)) {
        CoSurfaceUpdateNormals(0);
        glDisable(GL_COLOR_MATERIAL);
        return;
    }
    CoSurfaceDefineMaterial(d);
    CoSurfaceUpdateNormals(1);
    // The tracking mode is chosen before GL_COLOR_MATERIAL is enabled, because enabling it copies
    // the current colour at once into the tracked material. Modes 0 and 2 let the colour drive
    // ambient and diffuse; modes 1 and 3 leave the ambient set by CoSurfaceDefineMaterial in
    // force.
    if (d->shadingMode == 0 || d->shadingMode == 2)
        glColorMaterial(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE);
    else if (d->shadingMode == 1 || d->shadingMode == 3)
        glColorMaterial(GL_FRONT_AND_BACK, GL_DIFFUSE);
    glEnable(GL_COLOR_MATERIAL);
    // The placement matrices contain scales, which would change the length of the normals and so
    // the brightness.
    glEnable(GL_NORMALIZE);
    glEnable(GL_LIGHTING);
}

// Counterpart of BeginState and LightingSetUp. The draw methods also call it before their outlines
// and handles, so that these are neither lit nor hidden by the depth test.
void EndState() {
    glShadeModel(GL_FLAT);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_LIGHTING);
    glDisable(GL_COLOR_MATERIAL);
}

void BeginState() {
    glShadeModel(GL_SMOOTH);
    glEnable(GL_DEPTH_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
}

// Resets the crop rectangle from the layer's image (shadow 0) or shadow matte (shadow 1).
void CropFromLayer(CoSurfaceData* d, int layer, int shadow, int load) {
    // Starts from the present rectangle, so any side the crop callback leaves alone keeps its
    // value.
    int r[4] = {d->crop[0], d->crop[1], d->crop[2], d->crop[3]};
    // A nonzero answer sets every bit of the matching reload mask, which Textured later hands to
    // the layer drawing. Image and shadow have separate masks, so reloading one does not
    // invalidate the other.
    if (CoSurfaceGetCropLayer(layer, shadow, load, &r[0], &r[1], &r[2], &r[3])) {
        if (shadow)
            d->shadowReloadMask = ~0u;
        else
            d->imageReloadMask = ~0u;
    }
    std::memcpy(d->crop, r, sizeof r);
}

struct ShadowColour {
    float r, g, b, a;
};

// The image (or, with a shadow colour, the shadow matte) over the pixel grid or the mesh.
void DrawUntextured(CoSurfaceData* d, int quick, int skip, const ShadowColour* shadow) {
    CoSurfaceSettings* s = CoSurfaceGetSettings();
    const int* c = d->crop;
    const int flip = CoSurfaceGetFlipNormals(d);
    const int step = s->quickStep;
    void* matte = nullptr;
    int mDepth = 8, mChannels = 1;
    if (shadow) {
        // A missing shadow matte ends the drawing here, before the matrix is pushed, so the stack
        // stays balanced.
        matte = CoSurfaceGetShadowBuffer(d->shadowLayer, &mDepth, &mChannels);
        if (!matte) return;
    }
    // A flat surface with displacement switched on is no longer flat and takes the mesh path.
    const bool square = d->type == CO_SURFACE_SQUARE && d->displacementMode == CO_DISPL_OFF;
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    if (square) {
        SquarePlacement(d);
        const int xStep = quick ? step : 1;
        // The coarse step replaces the row step, except at step 1, where the field's row step
        // still counts: quick step 4 gives 4 by 4, while quick step 1 with row step 2 gives 1 by
        // 2.
        const int yStep = quick ? (step == 1 ? d->rowStep : step) : d->rowStep;
        const int exact = quick ? 0 : 1;
        // For the image, the single-quad drawing is tried first, but only at full quality with
        // every row wanted. When it returns 0, the grid drawing does the work instead.
        if (shadow)
            CoPatchDrawSquareShadowNew(s->width, s->height, c[0], c[1], c[2], c[3], xStep, yStep,
                                       exact, matte, mDepth, mChannels, skip, shadow->r,
                                       shadow->g, shadow->b, shadow->a);
        else if (d->image && (quick || d->rowStep != 1 ||
                              !CoPatchDrawSquareQuad(s->width, s->height, c[0], c[1], c[2], c[3],
                                                     d->image, d->depth, skip)))
            CoPatchDrawSquareNew(s->width, s->height, c[0], c[1], c[2], c[3], xStep, yStep, exact,
                                 d->image, d->depth, skip, s->updateNormals, flip);
    } else if (quick) {
        // The quick mesh is not computed here; the caller must have run
        // coSurfaceComputeQuickVertices. Without quick vertices nothing is drawn.
        MeshPlacement(d);
        if (d->quickVertices) {
            if (shadow)
                CoPatchDrawMeshShadowNew(d->quickVertices, s->width, s->height, c[0], c[1], c[2],
                                         c[3], step, step, 0, matte, mDepth, mChannels, skip,
                                         shadow->r, shadow->g, shadow->b, shadow->a);
            else if (d->image)
                CoPatchDrawMeshNew(d->quickVertices, s->updateNormals ? d->quickNormals : nullptr,
                                   s->width, s->height, c[0], c[1], c[2], c[3], step, step, 0,
                                   d->image, d->depth, skip);
        }
    } else {
        // The full-quality arrays are shared by all surfaces, so they are brought up to date for
        // this one just before use.
        coSurfaceComputeVertices(d);
        MeshPlacement(d);
        // Draws only if the shared arrays really hold this surface; otherwise another surface's
        // shape would appear with this image.
        if (s->vertices && s->cachedSurface == d) {
            if (shadow)
                CoPatchDrawMeshShadowNew(s->vertices, s->width, s->height, c[0], c[1], c[2], c[3],
                                         1, d->rowStep, 1, matte, mDepth, mChannels, skip,
                                         shadow->r, shadow->g, shadow->b, shadow->a);
            else if (d->image)
                CoPatchDrawMeshNew(s->vertices, s->updateNormals ? s->normals : nullptr, s->width,
                                   s->height, c[0], c[1], c[2], c[3], 1, d->rowStep, 1, d->image,
                                   d->depth, skip);
        }
    }
    glPopMatrix();
}

// A null curve counts as leaving zero alone. ImageWithMatteCurves passes skip on only under this
// condition, since a curve that lifts 0 to some other value gives zero matte pixels an effect of
// their own.
bool MapsZeroToZero(const uint16_t* curve) { return !curve || curve[0] == 0; }

// With at least one curve the image is drawn twice, first cutting the background and then adding
// the picture. The order matters: cutting second would also attenuate the picture just added.
// Without curves one ordinary blend pass is enough.
void ImageWithMatteCurves(CoSurfaceData* d, int quick, int skip, float t) {
    uint16_t *add = nullptr, *cut = nullptr;
    CoSurfaceGetLayerMatteCurves(d->layer, &add, &cut, t);
    // Has to live through both passes: the second has exactly the depths of the first and would
    // otherwise fail the depth test.
    CoSurfaceEqualDepth equalDepth;
    // One curve is enough to need both passes; the missing one is passed on as null.
    if (add || cut) {
        coSurfaceBlending(d->blendMode, 1);
        CoPatchSetTransparency(t, d->depth, cut);
        DrawUntextured(d, quick, skip && MapsZeroToZero(cut), nullptr);
        coSurfaceBlending(d->blendMode, 2);
        CoPatchSetTransparency(t, d->depth, add);
        DrawUntextured(d, quick, skip && MapsZeroToZero(add), nullptr);
    } else {
        coSurfaceBlending(d->blendMode, 0);
        CoPatchSetTransparency(t, d->depth, nullptr);
        DrawUntextured(d, quick, skip, nullptr);
    }
    coSurfaceResetBlending();
}

// A shadow is a single ordinary blend pass without matte curves, even when the layer has some.
void ShadowInColour(CoSurfaceData* d, int quick, int skip, const ShadowColour& colour, float t) {
    coSurfaceBlending(d->blendMode, 0);
    CoPatchSetTransparency(t, d->depth, nullptr);
    DrawUntextured(d, quick, skip, &colour);
    coSurfaceResetBlending();
}

// Gathers the image or the shadow matte into one set of arguments for CoSurfaceDrawTextureExtern.
// A shadow has one component, no matte curves, and its channel count travels in the format
// argument.
void Textured(CoSurfaceData* d, int whole, int parity, int shadow, const ShadowColour& colour,
              float t) {
    void* source;
    int components, depth, format, layer;
    uint32_t* mask;
    uint16_t *add = nullptr, *cut = nullptr;
    if (!shadow) {
        source = d->image;
        components = 4;
        mask = &d->imageReloadMask;
        layer = d->layer;
        depth = d->depth;
        format = d->format;
        // The curves are requested with transparency 0 here; the real transparency is set through
        // CoPatchSetTransparency below.
        CoSurfaceGetLayerMatteCurves(d->layer, &add, &cut, 0);
    } else {
        int channels = 1;
        depth = 8;
        source = CoSurfaceGetShadowBuffer(d->shadowLayer, &depth, &channels);
        components = 1;
        mask = &d->shadowReloadMask;
        layer = d->shadowLayer;
        format = channels;
    }
    if (!source) return;
    CoPatchSetTransparency(t, d->depth, nullptr);
    CoSurfaceDrawTextureExtern(d, whole, CoSurfaceGetSettings()->quickStep, parity, shadow, source,
                               components, mask, layer, depth, format, d->blendMode, add, cut,
                               colour.r, colour.g, colour.b, colour.a, 1, nullptr);
}

// Visibility.

struct Plane {
    float a, b, c, d;
};

// Sets bit m when the point lies outside plane m, so 0 means inside all four. The 0.1 tolerance
// keeps borderline points: a value of -0.05 sets nothing, while -0.3 against planes 0 and 2 gives
// code 5.
int OutCode(const Plane planes[4], const float p[3]) {
    int code = 0;
    for (int m = 0; m < 4; ++m)
        if (planes[m].a * p[0] + planes[m].b * p[1] + planes[m].c * p[2] + planes[m].d < -0.1f)
            code |= 1 << m;
    return code;
}

// A control net of degree deg (1 or 3): point [i][j], i along x, j along y.
struct Net {
    int deg;
    // Degree 1 uses only indices 0 and 1 of each dimension; the rest is unused space.
    float p[4][4][3];
};

// Halves the patch along y when rows is true, otherwise along x. Both results are again control
// nets of the same degree, so they can be split further.
void SplitNet(const Net& n, bool rows, Net* lo, Net* hi) {
    *lo = *hi = n;
    const int k = n.deg;
    for (int a = 0; a <= k; ++a) {
        float q[4][3];
        for (int b = 0; b <= k; ++b)
            std::memcpy(q[b], rows ? n.p[a][b] : n.p[b][a], sizeof q[b]);
        float left[4][3], right[4][3];
        // de Casteljau at 1/2.
        for (int level = 0; level <= k; ++level) {
            // At each level the first remaining point belongs to the left half and the last to the
            // right half. The cubic 0, 0, 8, 8 splits into 0, 0, 2, 4 and 4, 6, 8, 8, sharing the
            // middle point 4.
            std::memcpy(left[level], q[0], sizeof q[0]);
            std::memcpy(right[k - level], q[k - level], sizeof q[0]);
            for (int b = 0; b < k - level; ++b)
                for (int x = 0; x < 3; ++x)
                    q[b][x] = (q[b][x] + q[b + 1][x]) * 0.5f;
        }
        for (int b = 0; b <= k; ++b) {
            float* l = rows ? lo->p[a][b] : lo->p[b][a];
            float* r = rows ? hi->p[a][b] : hi->p[b][a];
            std::memcpy(l, left[b], sizeof left[b]);
            std::memcpy(r, right[b], sizeof right[b]);
        }
    }
}

// 0 invisible; else 1 with the visible rectangle in out.
int NetTest(const Net& n, const Plane planes[4], const int rect[4], int depth, bool rows,
            int out[4]) {
    // The arrays hold four points per direction, so a higher degree would run past them.
    CO_ASSERT(n.deg <= 3, "coSurface.c");
    const int k = n.deg;
    // "all" keeps only the bits common to every point, so it stays nonzero only if one single
    // plane excludes the whole net.
    int inside = 0, insideCorners = 0, all = ~0;
    for (int i = 0; i <= k; ++i)
        for (int j = 0; j <= k; ++j) {
            const int code = OutCode(planes, n.p[i][j]);
            all &= code;
            if (code) continue;
            ++inside;
            if ((i == 0 || i == k) && (j == 0 || j == k)) ++insideCorners;
        }
    // A Bezier patch lies within the convex hull of its control points, so a net wholly outside
    // one plane is invisible. Points outside different planes prove nothing, as the patch may
    // still cross the view, and it is split further.
    if (inside == 0 && all != 0) return 0;
    // When the depth is used up or at least three corners are visible, the whole rectangle is
    // accepted. The result may therefore be larger than the visible part.
    if (depth < 1 || insideCorners > 2) {
        std::memcpy(out, rect, sizeof(int) * 4);
        return 1;
    }
    Net lo, hi;
    SplitNet(n, rows, &lo, &hi);
    int rl[4], rh[4];
    std::memcpy(rl, rect, sizeof rl);
    std::memcpy(rh, rect, sizeof rh);
    // Picks the pair of rectangle entries to halve: y1 and y2 for rows, x1 and x2 otherwise.
    const int a = rows ? 1 : 0, b = rows ? 3 : 2;
    // The halves overlap so that rounding loses no pixel: 0 to 719 becomes 0 to 360 and 359 to
    // 719, and 0 to 10 becomes 0 to 5 and 5 to 10.
    rl[b] = (rect[a] + rect[b] + 1) / 2;
    rh[a] = (rect[a] + rect[b]) / 2;
    int ol[4], oh[4];
    // The split direction alternates with each level, so a depth of 4 halves each direction at
    // most twice.
    const int vl = NetTest(lo, planes, rl, depth - 1, !rows, ol);
    const int vh = NetTest(hi, planes, rh, depth - 1, !rows, oh);
    if (!vl && !vh) return 0;
    // The answer is a single rectangle, so two visible parts are joined into their bounding box,
    // including any hidden gap between them.
    if (vl && vh) {
        out[0] = std::min(ol[0], oh[0]);
        out[1] = std::min(ol[1], oh[1]);
        out[2] = std::max(ol[2], oh[2]);
        out[3] = std::max(ol[3], oh[3]);
    } else {
        std::memcpy(out, vl ? ol : oh, sizeof(int) * 4);
    }
    return 1;
}

// Builds the four side planes in eye space from rays through the viewport corners, for perspective
// and parallel cameras alike. Returns false when a corner can't be unprojected; VisiblePart then
// leaves the crop as it was.
bool SidePlanes(ChCameraRecord* camera, Plane planes[4]) {
    GLint vp[4];
    glGetIntegerv(GL_VIEWPORT, vp);
    int l = vp[0], r = vp[0] + vp[2] - 1, b = vp[1], t = vp[1] + vp[3] - 1;
    if (camera) ChCameraGetViewport(camera, &l, &r, &b, &t);
    // One pixel of margin on every side keeps rounding from cutting off the border.
    l -= 1, r += 1, b -= 1, t += 1;
    // An identity model matrix makes gluUnProject stop at eye space, the space into which
    // VisiblePart transforms the control points.
    GLdouble identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}, projection[16];
    glGetDoublev(GL_PROJECTION_MATRIX, projection);
    // The corners go round the viewport in order: lower left, lower right, upper right, upper
    // left. The direction of the plane normals, and so the sign test in OutCode, depends on this
    // order.
    const int corners[4][2] = {{l, b}, {r, b}, {r, t}, {l, t}};
    float origin[4][3], dir[4][3];
    int ok[4][2];
    bool failed = false;
    for (int k = 0; k < 4; ++k) {
        GLdouble p0[3], p1[3];
        ok[k][0] = gluUnProject(corners[k][0], corners[k][1], 0, identity, projection, vp, &p0[0],
                                &p0[1], &p0[2]);
        // A second point slightly behind the near plane gives the direction of the ray through the
        // corner.
        ok[k][1] = gluUnProject(corners[k][0], corners[k][1], 0.001, identity, projection, vp,
                                &p1[0], &p1[1], &p1[2]);
        failed = failed || !ok[k][0] || !ok[k][1];
        double len = 0;
        for (int x = 0; x < 3; ++x) {
            origin[k][x] = float(p0[x]);
            dir[k][x] = float(p1[x] - p0[x]);
            len += double(dir[k][x]) * dir[k][x];
        }
        len = std::sqrt(len);
        // A direction of almost no length is left as it is, to avoid dividing by zero.
        if (len > 1e-7)
            for (float& x : dir[k])
                x = float(x / len);
    }
    if (failed) {
        std::fprintf(stderr, "ll %d %d lr %d %d ul %d %d ur %d %d\n", ok[0][0], ok[0][1], ok[1][0],
                     ok[1][1], ok[3][0], ok[3][1], ok[2][0], ok[2][1]);
        return false;
    }
    for (int k = 0; k < 4; ++k) {
        // Plane k passes through corner k and the one before it: k = 0 joins lower left and upper
        // left, giving the left side, followed by bottom, right and top.
        const int p = (k + 3) % 4;
        bool differ = false;
        for (int x = 0; x < 3; ++x)
            differ = differ || std::fabs(dir[k][x] - dir[p][x]) >= 1e-4f;
        float point[3], normal[3];
        // Diverging rays, as in a perspective view, span the plane themselves. Parallel rays have
        // no usable cross product, so the other branch crosses the edge between the two corners
        // with the ray direction.
        if (differ) {
            for (int x = 0; x < 3; ++x)
                point[x] = (origin[k][x] + origin[p][x]) * 0.5f;
            VctCross(dir[k], dir[p], normal);
        } else {
            float e[3];
            for (int x = 0; x < 3; ++x) {
                point[x] = origin[k][x];
                e[x] = origin[k][x] - origin[p][x];
            }
            VctCross(e, dir[k], normal);
        }
        MathPlaneEquation(point, normal, &planes[k].a, &planes[k].b, &planes[k].c, &planes[k].d);
    }
    return true;
}

// Narrows crop to what the side planes let through; false when nothing is visible.
bool VisiblePart(CoSurfaceData* d, ChCameraRecord* camera, int crop[4]) {
    Plane planes[4];
    if (!SidePlanes(camera, planes)) return true;
    CoSurfaceSettings* s = CoSurfaceGetSettings();
    CoPatchGrid grid;
    coSurfaceWorkingGrid(d, &grid);
    float mv[16];
    // The current modelview matrix must already contain the node matrix and the surface offset;
    // coSurfaceVisibleCrop sees to the offset and the render methods to the rest.
    glGetFloatv(GL_MODELVIEW_MATRIX, mv);
    Net net{};
    net.deg = d->type == CO_SURFACE_BICUBIC ? 3 : 1;
    for (int i = 0; i <= net.deg; ++i)
        for (int j = 0; j <= net.deg; ++j) {
            // A flat or bilinear surface is described by the corners of the 4 by 4 grid alone,
            // which are points 0, 3, 12 and 15.
            const int gi = net.deg == 1 ? 3 * i : i, gj = net.deg == 1 ? 3 * j : j;
            VctMultMatrix(mv, grid.point[4 * gi + gj], net.p[i][j]);
        }
    const int rect[4] = {0, 0, s->width - 1, s->height - 1};
    int found[4];
    if (!NetTest(net, planes, rect, s->subdivisionDepth, true, found)) {
        // An empty rectangle is written as an end one less than its start, since both ends are
        // inclusive.
        crop[2] = crop[0] - 1;
        crop[3] = crop[1] - 1;
        return false;
    }
    crop[0] = std::max(crop[0], found[0]);
    crop[1] = std::max(crop[1], found[1]);
    crop[2] = std::min(crop[2], found[2]);
    crop[3] = std::min(crop[3], found[3]);
    // The found part may miss the old crop entirely. The sides are then set to the same empty
    // form, but the method still returns true, so the caller has to test the rectangle itself.
    if (crop[2] < crop[0]) crop[2] = crop[0] - 1;
    if (crop[3] < crop[1]) crop[3] = crop[1] - 1;
    return true;
}

// Editing aids.

void Outline(CoSurfaceData* d) {
    CoSurfaceSettings* s = CoSurfaceGetSettings();
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    if (d->type == CO_SURFACE_SQUARE) {
        SquarePlacement(d);
        // Gives the flat outline the pick name 0. OpenGL ignores this call outside selection mode,
        // so ordinary drawing is unaffected.
        glLoadName(0);
        kqOutRects(0, 0, s->width - 1, s->height - 1);
    } else if (d->type == CO_SURFACE_BILINEAR) {
        OffsetPlacement(d, s->pixelAspect);
        CoPatchDrawWireFrame(&d->shapeSet.current.grid, 2);
    } else {
        OffsetPlacement(d, s->pixelAspect);
        // A bicubic outline follows the curved edge through the quick vertices, whereas a bilinear
        // one has straight edges and needs only its control grid.
        CoPatchDrawWireFrameQuick(d->quickVertices, s->width, s->height, s->quickStep, 1);
    }
    glPopMatrix();
}

void SmoothLines(bool on) {
    if (on) {
        glEnable(GL_LINE_SMOOTH);
        glHint(GL_LINE_SMOOTH_HINT, GL_NICEST);
        // Line smoothing puts the pixel coverage into alpha, so it shows only with blending
        // enabled.
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glEnable(GL_BLEND);
    } else {
        glDisable(GL_BLEND);
        glDisable(GL_LINE_SMOOTH);
    }
}

void MeshLines(CoSurfaceData* d, Colour c) {
    CoSurfaceSettings* s = CoSurfaceGetSettings();
    glDisable(GL_LIGHTING);
    SmoothLines(true);
    glColor4ub(c.r, c.g, c.b, c.a);
    if (d->type == CO_SURFACE_SQUARE) {
        Outline(d);
    } else {
        glMatrixMode(GL_MODELVIEW);
        glPushMatrix();
        OffsetPlacement(d, s->pixelAspect);
        CoPatchDrawWireFrameQuick(d->quickVertices, s->width, s->height, s->quickStep, 0);
        glPopMatrix();
    }
    SmoothLines(false);
}

void TangentLines(CoSurfaceData* d) {
    if (d->type != CO_SURFACE_BICUBIC) return;
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    OffsetPlacement(d, PixelAspect());
    CoPatchDrawWireFrame(&d->shapeSet.current.grid, 4);
    glPopMatrix();
}

// Draws the control points in a plain -1 to 1 square with both matrices replaced. The surface's
// true placement is first built on the modelview stack and read back, then handed over with the
// camera.
void Handles(ChCameraRecord* camera, CoSurfaceData* d, const float* nodeMatrix, int selected,
             bool pick) {
    if (d->type != CO_SURFACE_BILINEAR && d->type != CO_SURFACE_BICUBIC) return;
    float handleMatrix[16];
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    glMultMatrixf(nodeMatrix);
    OffsetPlacement(d, PixelAspect());
    glGetFloatv(GL_MODELVIEW_MATRIX, handleMatrix);
    glLoadIdentity();
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    // The pick matrix has to be multiplied before the orthographic projection, so that it acts on
    // already projected coordinates.
    if (pick) ChCameraPickMatrix(-1, -1, 10, 10);
    gluOrtho2D(-1, 1, -1, 1);
    const int type = d->type == CO_SURFACE_BILINEAR ? 2 : 4;
    CoPatchDrawHandles(camera, handleMatrix, &d->shapeSet.current.grid, type, -1);
    // The selected handle is drawn a second time in red over the full set; -1 means none is
    // selected.
    if (selected >= 0) {
        glColor4ub(255, 0, 0, 255);
        CoPatchDrawHandles(camera, handleMatrix, &d->shapeSet.current.grid, type, selected);
    }
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
}

// Leaves one matrix pushed, which the caller must pop. The extra matrix is multiplied last and so
// acts on the surface before the node matrix does.
void MultNodeMatrix(CoSurfaceData* d, const float* matrix, bool extra) {
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    if (matrix) glMultMatrixf(matrix);
    if (extra && d->extraMatrixOn) glMultMatrixf(d->extraMatrix);
}

} // namespace

void CoSurfaceDefineMaterial(CoSurfaceData* d) {
    if (!d) return;
    // Maps 0 to 100 percent onto OpenGL's exponent range of 0 to 128; 50 gives 64.
    const float s = ChGetCurrentValue(d->channels[CO_SURF_SHININESS]) * 1.28f;
    float specular[4] = {0, 0, 0, 0}, ambient[4] = {0, 0, 0, 1};
    // With exponent 0 the specular term would be at full strength over every lit part, so zero
    // shininess turns the specular colour black instead.
    if (std::fabs(s) >= 1e-4f) {
        Rgb(d->channels[CO_SURF_SPECULAR], specular);
        specular[3] = 1;
    }
    Rgb(d->channels[CO_SURF_AMBIENT], ambient);
    glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, specular);
    glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, s);
    glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, ambient);
}

int coSurfaceVisibleCrop(CoSurfaceData* d, ChCameraRecord* camera, int textured) {
    CoSurfaceSettings* s = CoSurfaceGetSettings();
    if (!d || !s) return 0;
    // Without optimisation the camera is not considered; only an already empty crop counts as
    // invisible.
    if (!s->optimisation) return d->crop[2] >= d->crop[0] && d->crop[3] >= d->crop[1];
    int crop[4] = {d->crop[0], d->crop[1], d->crop[2], d->crop[3]};
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    OffsetPlacement(d, s->pixelAspect);
    // Displacement moves points away from the control net, so the net no longer bounds the surface
    // and the test is left out.
    if (d->displacementMode == CO_DISPL_OFF) VisiblePart(d, camera, crop);
    glPopMatrix();
    if (crop[2] < crop[0] || crop[3] < crop[1]) {
        std::memcpy(d->crop, crop, sizeof crop);
        return 0;
    }
    // A textured surface whose full crop fits keeps it unnarrowed, so the rectangle does not
    // change as the camera moves.
    if (textured && CoTextureRectFits(d->crop[0], d->crop[1], d->crop[2], d->crop[3], d->rowStep,
                                      d->depth))
        return 1;
    std::memcpy(d->crop, crop, sizeof crop);
    return 1;
}

int coSurfaceDrawSlot(ChCameraRecord* camera, CoNode* node, float matrix[16], int level) {
    CoSurfaceData* d = CoSurfaceGet(node);
    CoSurfaceSettings* s = CoSurfaceGetSettings();
    if (!d || !s) return 0;
    const Colour outline = OutlineColour(node);
    int selected = -1;
    CoPickPart part;
    // This is the name coSurfacePickSlot stored in word 0; Handles uses it to mark the handle in
    // red.
    if ((node->flags & (CO_CURRENT | CO_SELECTED)) && CoNodeGetLastPickedPart(node, &part))
        selected = part.word[0];
    BeginState();
    const float t = Transparency(d);
    // Blend mode 1 is drawn even at full transparency. The result also tells CropFromLayer whether
    // to ask for the layer to be loaded.
    const bool visible = t < 1 || d->blendMode == 1;
    CropFromLayer(d, d->layer, 0, visible);
    // A field render may have left a row step other than 1 in the shared surface data.
    d->rowStep = 1;
    LightingSetUp(node, d);
    // Comes after LightingSetUp, which decides whether normals are wanted, and before the mesh
    // lines, outline and quick image, which read the quick vertices.
    coSurfaceComputeQuickVertices(d);
    MultNodeMatrix(d, matrix, false);
    if (level == 1 || !d->image) {
        glDisable(GL_LIGHTING);
        MeshLines(d, outline);
    } else if (visible) {
        if (node->flags & CO_DISPLAY_OPTION) {
            ShadowColour c{1, 1, 1, 1};
            // Writes through the address of r into r, g and b, so these three must stay adjacent
            // and in this order; alpha keeps its 1.
            Rgb(d->channels[CO_SURF_DIFFUSE], &c.r);
            Textured(d, (level & 2) != 0, -1, 0, c, t);
        } else {
            ImageWithMatteCurves(d, 1, (node->flags & CO_LAYER_PROPERTY) && d->blendMode != 1, t);
        }
    }
    EndState();
    // At level 1 the mesh lines are already there, so only handles can add anything; the outline
    // is drawn at the other levels.
    if (!(node->flags & CO_ICONS_OFF) && (level != 1 || (node->flags & CO_HANDLES))) {
        SmoothLines(true);
        glColor4ub(outline.r, outline.g, outline.b, outline.a);
        if (level != 1) Outline(d);
        if (node->flags & CO_HANDLES) TangentLines(d);
        SmoothLines(false);
        if (node->flags & CO_HANDLES) Handles(camera, d, matrix, selected, false);
    }
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    return 1;
}

int coSurfaceRenderSlot(ChCameraRecord* camera, CoNode* node, float matrix[16], int quick,
                        int parity) {
    CoSurfaceData* d = CoSurfaceGet(node);
    if (!d || !CoSurfaceGetSettings()) return 0;
    const float t = Transparency(d);
    // Leaves before any GL state or matrix has been changed, so nothing needs to be restored.
    if (t >= 1 && d->blendMode != 1) return 0;
    BeginState();
    CropFromLayer(d, d->layer, 0, 1);
    LightingSetUp(node, d);
    MultNodeMatrix(d, matrix, true);
    // A single-field render, where parity is not -1, also needs texture capability 1; otherwise
    // the surface is drawn untextured.
    const bool textured = (node->flags & CO_DISPLAY_OPTION) &&
                          (parity == -1 || CoTextureCapabilities(1));
    // Has to follow MultNodeMatrix, because the visibility test reads the current modelview
    // matrix.
    if (coSurfaceVisibleCrop(d, camera, textured)) {
        int rowStep = 1;
        CoDrawApplyFieldParity(parity, &d->crop[1], &d->crop[3], &rowStep);
        d->rowStep = rowStep;
        // At full quality without texture the quick mesh is not needed; DrawUntextured computes
        // the full one itself.
        if (quick || (node->flags & CO_DISPLAY_OPTION)) coSurfaceComputeQuickVertices(d);
        if (textured) {
            ShadowColour c{1, 1, 1, 1};
            Rgb(d->channels[CO_SURF_DIFFUSE], &c.r);
            Textured(d, quick, parity, 0, c, t);
        } else {
            ImageWithMatteCurves(d, quick, (node->flags & CO_LAYER_PROPERTY) && d->blendMode != 1,
                                 t);
        }
    }
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    EndState();
    return 1;
}

int coSurfaceDrawShadowSlot(ChCameraRecord*, CoNode* node, float matrix[16], int level,
                            void* params) {
    CoSurfaceData* d = CoSurfaceGet(node);
    auto* p = static_cast<CoShadowParams*>(params);
    if (!d || !p || !CoSurfaceGetSettings()) return 0;
    const bool visible = p->transparency < 1 || d->blendMode == 1;
    // A layer of -1 stands for the surface's own layer. It must be settled before the crop is
    // fetched, since the crop comes from this layer's matte.
    d->shadowLayer = p->layer != -1 ? p->layer : d->layer;
    BeginState();
    CropFromLayer(d, d->shadowLayer, 1, visible);
    d->rowStep = 1;
    coSurfaceComputeQuickVertices(d);
    MultNodeMatrix(d, matrix, false);
    const Colour outline{p->outline[0], p->outline[1], p->outline[2], p->outline[3]};
    const ShadowColour colour{p->red, p->green, p->blue, p->opacity};
    const int skip = (node->flags & CO_LAYER_PROPERTY) && d->blendMode != 1;
    if (level == 1 || !d->image) {
        MeshLines(d, outline);
    } else if (visible) {
        if ((node->flags & CO_DISPLAY_OPTION) && CoTextureCapabilities(2))
            Textured(d, (level & 2) != 0, -1, 1, colour, p->transparency);
        else
            ShadowInColour(d, 1, skip, colour, p->transparency);
    }
    EndState();
    if (!(node->flags & CO_ICONS_OFF)) {
        // At level 1 this call also turns blending and smoothing off, so the outline is drawn with
        // plain lines.
        SmoothLines(level != 1);
        glColor4ub(outline.r, outline.g, outline.b, outline.a);
        Outline(d);
        SmoothLines(false);
    }
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    return 1;
}

int coSurfaceRenderShadowSlot(ChCameraRecord* camera, CoNode* node, float matrix[16], int quick,
                              int parity, void* params) {
    CoSurfaceData* d = CoSurfaceGet(node);
    auto* p = static_cast<CoShadowParams*>(params);
    if (!d || !p || !CoSurfaceGetSettings()) return 0;
    // The shadow's own transparency decides here, not that of the surface, so a transparent
    // surface can still cast one.
    if (p->transparency >= 1 && d->blendMode != 1) return 0;
    d->shadowLayer = p->layer != -1 ? p->layer : d->layer;
    BeginState();
    CropFromLayer(d, d->shadowLayer, 1, 1);
    if (quick || (node->flags & CO_DISPLAY_OPTION)) coSurfaceComputeQuickVertices(d);
    MultNodeMatrix(d, matrix, true);
    const bool textured = (node->flags & CO_DISPLAY_OPTION) && CoTextureCapabilities(2);
    const ShadowColour colour{p->red, p->green, p->blue, p->opacity};
    // The crop now comes from the shadow matte, so the visible part is worked out separately from
    // that of the image.
    if (coSurfaceVisibleCrop(d, camera, textured)) {
        int rowStep = 1;
        CoDrawApplyFieldParity(parity, &d->crop[1], &d->crop[3], &rowStep);
        d->rowStep = rowStep;
        if (textured)
            Textured(d, quick, parity, 1, colour, p->transparency);
        else
            ShadowInColour(d, quick, (node->flags & CO_LAYER_PROPERTY) && d->blendMode != 1,
                           colour, p->transparency);
    }
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    EndState();
    return 1;
}

int coSurfacePickSlot(ChCameraRecord* camera, CoNode* node, float matrix[16], int pickHandles,
                      CoPickPart* part) {
    CoSurfaceData* d = CoSurfaceGet(node);
    if (!camera || !d || !CoSurfaceGetSettings()) return 0;
    // Saves the viewport, scissor and enable flags changed by the camera set-up; they are restored
    // at the end together with the matrix.
    glPushAttrib(GL_VIEWPORT_BIT | GL_SCISSOR_BIT | GL_ENABLE_BIT);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    ChCameraViewport(camera);
    ChCameraSetup(camera);
    GLuint buffer[200];
    int hit = 0;
    GLuint name = 0;
    // Runs one drawing in selection mode. The buffer must be set before the mode is entered. A hit
    // record holds the name count, the nearest and farthest depth and then the names, so buffer[3]
    // is the first name. Only the first record is read, which need not be the nearest.
    auto select = [&](auto draw) {
        glSelectBuffer(200, buffer);
        glRenderMode(GL_SELECT);
        glInitNames();
        // Puts one name on the stack for glLoadName to replace; anything drawn without loading its
        // own name reports 1.
        glPushName(1);
        draw();
        const GLint records = glRenderMode(GL_RENDER);
        if (records > 0 && buffer[0] > 0) {
            hit = 1;
            name = buffer[3];
        } else if (records < 0) {
            hit = 1; // overflow: something was hit
            name = buffer[3];
        }
    };
    // Handles go first and win over the outline, which is tried only when no handle was hit.
    if (pickHandles) select([&] { Handles(camera, d, matrix, -1, true); });
    if (!hit) {
        glMatrixMode(GL_PROJECTION);
        glPushMatrix();
        ChCameraSetupPicking(camera, 10, 10);
        select([&] {
            glMatrixMode(GL_MODELVIEW);
            glPushMatrix();
            if (matrix) glMultMatrixf(matrix);
            Outline(d);
            if (node->flags & CO_HANDLES) TangentLines(d);
            glPopMatrix();
        });
        glMatrixMode(GL_PROJECTION);
        glPopMatrix();
    }
    if (hit && part) {
        // The part is written only on a hit; after a miss the caller's old contents remain. Word 0
        // carries the name and the others are marked unused with -1.
        part->word[0] = int32_t(name);
        for (int k = 1; k < 5; ++k)
            part->word[k] = -1;
    }
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    glPopAttrib();
    return hit;
}
