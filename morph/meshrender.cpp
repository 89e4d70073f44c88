// The patch render mode: recursive crack-free tessellation of grid cells, sampling of the
// source image, culling by the limit quadrilateral, and z interpolation.
#include "morph/meshrender.h"

#include "morph/meshdraw.h"
#include "morph/meshedit.h"

#include "frame/colordepth.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <vector>

// Turns one grid cell at a time into triangle fans sent to the current draw sink. The setters fill
// one shared settings record, and the image has to be set before cells are drawn for them to take
// its colours. For a cell, the limit test comes first, then the corners are projected, a segment
// count is chosen for each side, and the cell is split until a fan can close it. Every vertex is
// coloured by the same sampling function that is open to callers. Z interpolation stands apart: it
// re-poses the vertices of a mesh and draws nothing.
int MeshZInterpolation = 1;

namespace {

struct RenderSettings {
    // The image and matte are held as bare pointers, so the caller's pixels must outlive the
    // drawing that reads them.
    const void* image = nullptr;
    const void* matte = nullptr;
    int width = 720, height = 486;
    float colourScale = 1, alphaScale = 1;
    std::vector<float> colourTable, alphaTable;
    float outside[4] = {0, 0, 0, 1};
    float source[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    float destination[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    int wrap = 0;
    // 0 samples even rows, 1 odd rows, and 2 every row.
    int field = 2;
    float precision = 0.3f;
    float limit[4][2] = {};
    float box[4] = {}; // min x, min y, max x, max y
    bool set = false;
    bool limitOn = false;
};

RenderSettings render;

// Reads only x and y of the point, so z has no effect on the result. The matrix is column-major,
// and the division by w allows perspective.
void Project(const float m[16], const float* p, float out[2]) {
    float x = m[0] * p[0] + m[4] * p[1] + m[12];
    float y = m[1] * p[0] + m[5] * p[1] + m[13];
    float w = m[3] * p[0] + m[7] * p[1] + m[15];
    out[0] = x / w;
    out[1] = y / w;
}

// Gives a power of two, so that a side can be halved down to single segments. The clamp to 1 keeps
// the logarithm from going negative. At precision 0.3 a 70 pixel side gives l = 40, l2 = 12.7 and
// so 16 segments. The result depends on the two end points alone and not on their order, so two
// cells sharing a side agree on its count.
int SideCount(const float* a, const float* b) {
    float l = std::hypot(b[0] - a[0], b[1] - a[1]) / 1.75f;
    if (l < 1) l = 1;
    float l2 = render.precision * (l - 1) + 1;
    float e = std::ceil(std::log(l2) / std::log(2.0f));
    return static_cast<int>(std::pow(2.0f, e));
}

struct RenderPoint {
    float s[2]; // source pixel
    float d[3]; // destination, mesh coordinates
};

// Swapping a and b gives the same point, so cells walking a shared side in opposite directions
// produce identical vertices.
RenderPoint Mid(const RenderPoint& a, const RenderPoint& b) {
    return {{(a.s[0] + b.s[0]) / 2, (a.s[1] + b.s[1]) / 2},
            {(a.d[0] + b.d[0]) / 2, (a.d[1] + b.d[1]) / 2, (a.d[2] + b.d[2]) / 2}};
}

void Emit(const RenderPoint& p) {
    float rgba[4];
    MeshRenderSample(p.s[0], p.s[1], rgba);
    MeshDrawSink* sink = MeshCurrentDrawSink();
    sink->Colour(rgba);
    sink->Vertex(p.d[0], p.d[1], p.d[2]);
}

// The starts of the n segments of the side a-b, by halving, in order (b excluded).
void SideStarts(const RenderPoint& a, const RenderPoint& b, int n) {
    if (n <= 1) {
        Emit(a);
        return;
    }
    // Halves exactly as Quad does, so a side finished inside one fan still meets the points of a
    // neighbour that was split further.
    RenderPoint m = Mid(a, b);
    SideStarts(a, m, n / 2);
    SideStarts(m, b, n / 2);
}

// a, b, c and e are the segment counts of the sides p0-p1, p1-p2, p2-p3 and p3-p0.
void Quad(const RenderPoint& p0, const RenderPoint& p1, const RenderPoint& p2,
          const RenderPoint& p3, int a, int b, int c, int e) {
    RenderPoint m01 = Mid(p0, p1), m12 = Mid(p1, p2), m23 = Mid(p2, p3), m30 = Mid(p3, p0);
    RenderPoint centre = Mid(m12, m30);
    if (a != 1 && b != 1 && c != 1 && e != 1) {
        // The new inner edges take the larger of the halved opposite counts. Both children on an
        // inner edge receive the same h or v, otherwise they would crack apart. Counts 4, 2, 4, 2
        // give h = 2 and v = 1, hence four children of 2, 1, 2, 1.
        int h = std::max(c / 2, a / 2), v = std::max(e / 2, b / 2);
        Quad(p0, m01, centre, m30, a / 2, v, h, e / 2);
        Quad(m01, p1, m12, centre, a / 2, b / 2, h, v);
        Quad(centre, m12, p2, m23, h, b / 2, c / 2, v);
        Quad(m30, centre, m23, p3, h, v, c / 2, e / 2);
        return;
    }
    // One side is down to a single segment, so the rest is closed by a fan around the centre, each
    // side keeping its own count. Counts 2, 1, 2, 1 make six triangles.
    MeshDrawSink* sink = MeshCurrentDrawSink();
    sink->Begin(MeshPrimitive::TriangleFan);
    Emit(centre);
    SideStarts(p0, p1, a);
    SideStarts(p1, p2, b);
    SideStarts(p2, p3, c);
    SideStarts(p3, p0, e);
    // SideStarts leaves out each side's end, so the first rim point is repeated to close the fan.
    Emit(p0);
    sink->End();
}

// The point-in-quadrilateral test takes counter-clockwise corners; a cell whose corners run
// clockwise (or a limit turned over by a mirroring scale) is tested the other way round.
bool InsideEitherWinding(const float p[2], const float* q0, const float* q1, const float* q2,
                         const float* q3) {
    return MeshPointInQuad(p, q0, q1, q2, q3) || MeshPointInQuad(p, q3, q2, q1, q0);
}

// The remainder of a negative number is negative in C++, so n is added back: -1 with n = 720 gives
// 719.
int Wrapped(int v, int n) {
    int r = v % n;
    return r < 0 ? r + n : r;
}

} // namespace

void MeshSetPatchRenderMode(float alphaScale, float colourScale, const void* image,
                            const void* matte, int width, int height, const float source[16],
                            const float destination[16]) {
    int depth = ClrGetBitPerChnl();
    assert(depth == 8 || depth == 12);
    const int limit = ClrGetLmt();
    render.image = image;
    render.matte = matte;
    render.width = width;
    render.height = height;
    render.alphaScale = alphaScale;
    render.colourScale = colourScale;
    // One entry for each channel value from 0 to the limit, so sampling needs only a lookup. The
    // tables fit the bit depth current at this call; if the depth changes, the mode must be set
    // again before sampling.
    render.colourTable.resize(static_cast<size_t>(limit) + 1);
    render.alphaTable.resize(static_cast<size_t>(limit) + 1);
    const float unit = 1.0f / static_cast<float>(limit);
    for (int i = 0; i <= limit; i++) {
        render.colourTable[static_cast<size_t>(i)] = static_cast<float>(i) * unit * colourScale;
        render.alphaTable[static_cast<size_t>(i)] = static_cast<float>(i) * unit * alphaScale;
    }
    render.outside[0] = render.outside[1] = render.outside[2] = 0 * colourScale;
    render.outside[3] = 1 * alphaScale;
    std::copy(source, source + 16, render.source);
    std::copy(destination, destination + 16, render.destination);
    // A later call with a null image does not clear the flag; only MeshResetRenderSettings does.
    if (image) render.set = true;
}

void MeshSetPatchRenderOperation(int wrap, int interlaced, int parity) {
    render.wrap = wrap;
    render.field = interlaced ? parity : 2;
}

void MeshSetPatchRenderPrecision(float precision) {
    // At 0 every side counts as one segment, so a cell becomes a single fan of four triangles.
    render.precision = precision < 0 ? 0 : precision;
}

// The corners are in the same mesh coordinates as the destination points, before any matrix. When
// switching off they are not read.
void MeshSetPatchRenderLimit(int on, const float corners[4][2]) {
    if (!on) {
        render.limitOn = false;
        return;
    }
    for (int k = 0; k < 4; k++) {
        render.limit[k][0] = corners[k][0];
        render.limit[k][1] = corners[k][1];
    }
    // The bounding box lets MeshRenderCulled settle most distant cells without the quadrilateral
    // test.
    for (int axis = 0; axis < 2; axis++) {
        render.box[axis] =
            std::min({corners[0][axis], corners[1][axis], corners[2][axis], corners[3][axis]});
        render.box[axis + 2] =
            std::max({corners[0][axis], corners[1][axis], corners[2][axis], corners[3][axis]});
    }
    render.limitOn = true;
}

// Switching off changes only the flag and leaves the vertices as they are. Switching on also sets
// each vertex again at its present x and y with its keyed z.
void MeshSetZInterpolation(MeshRecord* m, int on) {
    MeshZInterpolation = on;
    if (!on || !m) return;
    for (MeshElement* e = m->vertices.first; e; e = e->next) {
        auto* v = static_cast<MeshVertexRecord*>(e);
        const float point[3] = {v->Point[0], v->Point[1], v->KeyedZ};
        // Recording is suspended just for this call, and is left at 1 afterwards whatever it was
        // before.
        MeshZRecording = 0;
        MeshSetVertex(v, point);
        MeshZRecording = 1;
    }
}

bool MeshRenderModeIsSet() {
    return render.set;
}

void MeshResetRenderSettings() {
    render = RenderSettings();
    MeshZInterpolation = 1;
}

void MeshRenderSample(float x, float y, float rgba[4]) {
    const int X = render.width - 1, Y = render.height - 1;
    int column = static_cast<int>(std::round(x));
    // With a single field, y is rounded to the nearest row of that parity: for even rows y = 5
    // gives round(2.5) = 3, hence row 6.
    int row = render.field == 0   ? 2 * static_cast<int>(std::round(y / 2))
              : render.field == 1 ? 2 * static_cast<int>(std::round((y - 1) / 2)) + 1
                                  : static_cast<int>(std::round(y));
    // The picture spans -0.5 to W - 0.5: a point on the outer half of an edge pixel takes that
    // pixel, so that a mesh covering the frame samples its edges rather than the outside colour
    // (rounding would send -0.5 to -1 and W - 0.5 to W).
    if (x >= -0.5f && x <= float(X) + 0.5f) column = std::clamp(column, 0, X);
    if (y >= -0.5f && y <= float(Y) + 0.5f) row = std::clamp(row, 0, Y);
    // Wrapping brings any row and column back into the frame, so the outside colour is used only
    // without it.
    if (render.wrap == 1) {
        column = Wrapped(column, X + 1);
        row = Wrapped(row, Y + 1);
    } else if (column < 0 || column > X || row < 0 || row > Y || !render.image) {
        std::copy(render.outside, render.outside + 4, rgba);
        return;
    }
    // Index of the pixel's first channel, counted in channels and not bytes; rows are packed
    // without padding.
    const size_t at = (static_cast<size_t>(row) * render.width + column) * 3;
    const int depth = ClrGetBitPerChnl();
    assert(depth == 8 || depth == 12);
    const bool twelve = depth == 12;
    auto value = [&](const void* pixels, size_t k) -> size_t {
        // A 12-bit value sits in the upper bits of its word, so dividing by 16 recovers the table
        // index: 65520 gives 4095.
        return twelve ? static_cast<const uint16_t*>(pixels)[k] / 16
                      : static_cast<const uint8_t*>(pixels)[k];
    };
    for (int c = 0; c < 3; c++)
        rgba[c] = render.colourTable[value(render.image, at + c)];
    // Alpha is read from the third matte channel at 12 bits and from the second at 8. Without a
    // matte the pixel is opaque, scaled by alphaScale.
    rgba[3] = render.matte ? render.alphaTable[value(render.matte, at + (twelve ? 2 : 1))]
                           : render.alphaScale;
}

bool MeshRenderCulled(const float* const d[4]) {
    if (!render.limitOn) return false;
    const float* box = render.box;
    float lo[2], hi[2];
    for (int axis = 0; axis < 2; axis++) {
        lo[axis] = std::min({d[0][axis], d[1][axis], d[2][axis], d[3][axis]});
        hi[axis] = std::max({d[0][axis], d[1][axis], d[2][axis], d[3][axis]});
    }
    // The comparisons are strict, so a cell that only touches the box goes on to the corner tests.
    if (hi[0] < box[0] || box[2] < lo[0] || hi[1] < box[1] || lo[1] > box[3]) return true;
    const float(*L)[2] = render.limit;
    for (int k = 0; k < 4; k++) {
        const float* p = d[k];
        if (p[0] >= box[0] && p[0] <= box[2] && p[1] >= box[1] && p[1] <= box[3] &&
            InsideEitherWinding(p, L[0], L[1], L[2], L[3]))
            return false;
    }
    // Needed when the limit lies wholly inside one large cell: no cell corner is within it, yet
    // the cell must be drawn.
    for (int k = 0; k < 4; k++)
        if (InsideEitherWinding(L[k], d[0], d[1], d[2], d[3])) return false;
    return true;
}

// Source corners become image pixels here, while destination corners go to the sink untransformed.
// Their projection into pd serves only to measure the sides on screen.
void MeshRenderCell(const float* const d[4], const float* const s[4]) {
    if (MeshRenderCulled(d)) return;
    RenderPoint p[4];
    float pd[4][2];
    for (int k = 0; k < 4; k++) {
        Project(render.source, s[k], p[k].s);
        std::copy(d[k], d[k] + 3, p[k].d);
        Project(render.destination, d[k], pd[k]);
    }
    int n[4];
    for (int k = 0; k < 4; k++)
        n[k] = SideCount(pd[k], pd[(k + 1) % 4]);
    Quad(p[0], p[1], p[2], p[3], n[0], n[1], n[2], n[3]);
}
