// The placement matrices of the warp and morph page's meshes, their inverses, the point
// conversions, handle sizes, the tile projection's rectangle and the markers.
#include "morph/morfview.h"

#include "channel/channel.h"
#include "composite/subpixel.h"
#include "display/graphics.h"
#include "frames/framesinit.h"

#include <algorithm>
#include <cmath>
#include <cstring>

// Turns the channel values of a mesh group into a placement, the placement into a 4 x 4 matrix
// stored by columns, and that matrix or its inverse into converted points. The group functions
// rebuild the matrix on each call from MorfCurrent, the frame size and the pixel aspect, so they
// follow a change of these at once. The markers are separate shared state that the matrix code
// does not touch.
MorfMarker MorfMarkers[MorfMarkerCount] = {};

namespace {

void Identity(float m[16]) {
    std::memset(m, 0, 16 * sizeof(float));
    m[0] = m[5] = m[10] = m[15] = 1;
}

// m := m x factor, so that factors listed left to right apply right to left to a point.
void Then(float m[16], const float factor[16]) {
    float out[16];
    MorfMultiplyMatrix(m, factor, out);
    std::memcpy(m, out, sizeof out);
}

void Translate(float m[16], float x, float y) {
    float t[16];
    Identity(t);
    t[12] = x;
    t[13] = y;
    Then(m, t);
}

void Scale(float m[16], float x, float y) {
    float s[16];
    Identity(s);
    s[0] = x;
    s[5] = y;
    Then(m, s);
}

// A positive angle turns the x axis towards the y axis: 90 degrees takes (1, 0) to (0, 1).
void Rotate(float m[16], float degrees) {
    const double a = double(degrees) * M_PI / 180.0;
    float r[16];
    Identity(r);
    r[0] = float(std::cos(a));
    r[1] = float(std::sin(a));
    r[4] = -r[1];
    r[5] = r[0];
    Then(m, r);
}

float Value(const Channel* c, float fallback) {
    return c ? ChGetCurrentValue(c) : fallback;
}

} // namespace

// The output must not overlap either input, because elements are written while later ones still
// read a and b; Then goes through a temporary for this reason.
void MorfMultiplyMatrix(const float a[16], const float b[16], float out[16]) {
    for (int col = 0; col < 4; ++col)
        for (int row = 0; row < 4; ++row) {
            double s = 0;
            for (int k = 0; k < 4; ++k)
                s += double(a[k * 4 + row]) * double(b[col * 4 + k]);
            out[col * 4 + row] = float(s);
        }
}

// Treats the point as having z = 0. A w of 0 skips the division and returns the undivided values.
void MorfTransformPoint(const float m[16], float x, float y, float* ox, float* oy) {
    const double w = double(m[3]) * x + double(m[7]) * y + double(m[15]);
    const double px = double(m[0]) * x + double(m[4]) * y + double(m[12]);
    const double py = double(m[1]) * x + double(m[5]) * y + double(m[13]);
    *ox = float(w != 0 ? px / w : px);
    *oy = float(w != 0 ? py / w : py);
}

// A point meets these steps from the last to the first: it is widened by the aspect, so that the
// rotation works in square pixels, then scaled, rotated and moved about the axis, then narrowed
// again. With aspect 1, centre 360, axis 0 and scale 200, x = 370 is 10 from the centre and lands
// at 380.
void MorfPlacementMatrix(const MorfPlacement& p, float cx, float cy, float aspect, float m[16]) {
    // The matrix divides by the aspect, so zero, negative, NaN and infinite values are replaced by
    // 1.
    const float a = aspect > 0 && std::isfinite(aspect) ? aspect : 1.0f;
    Identity(m);
    Translate(m, cx, cy);
    Scale(m, 1.0f / a, 1);
    Translate(m, -cx, -cy);
    Translate(m, p.axis[0] + cx, p.axis[1] + cy);
    Translate(m, p.translate[0], p.translate[1]);
    Rotate(m, p.rotation);
    Scale(m, p.scale[0] / 100.0f, p.scale[1] / 100.0f);
    Translate(m, -cx - p.axis[0], -cy - p.axis[1]);
    Translate(m, cx, cy);
    Scale(m, a, 1);
    Translate(m, -cx, -cy);
}

MorfPlacement MorfGroupPlacement(const MorfRecord* r, int group) {
    // The neutral placement, with scales in percent. It is what a null record or a group out of
    // range gets, and its matrix leaves points where they are.
    MorfPlacement p{0, {0, 0}, {100, 100}, {0, 0}};
    if (!r || group < 0 || group >= MorfMeshCount) return p;
    const MorfGroup& g = r->Groups[group];
    p.rotation = Value(g.rotation, 0);
    p.translate[0] = Value(g.translateX, 0);
    p.translate[1] = Value(g.translateY, 0);
    p.scale[0] = Value(g.scaleX, 100);
    p.scale[1] = Value(g.scaleY, 100);
    p.axis[0] = Value(g.axisX, 0);
    p.axis[1] = Value(g.axisY, 0);
    return p;
}

void MorfGroupMatrix(int group, float m[16]) {
    MorfPlacementMatrix(MorfGroupPlacement(MorfCurrent, group), float(FrameWidth) * 0.5f,
                        float(FrameHeight) * 0.5f, GraphicsPixelAspectRatio, m);
}

int MorfInvertMatrix(const float m[16], float inverse[16]) {
    // Gauss-Jordan in double with partial pivoting; a pivot this small means a singular map.
    double a[4][8];
    for (int row = 0; row < 4; ++row)
        for (int col = 0; col < 4; ++col) {
            // The left half takes the matrix by rows, the right half starts as the identity and
            // ends up as the inverse.
            a[row][col] = m[col * 4 + row];
            a[row][col + 4] = row == col ? 1 : 0;
        }
    for (int col = 0; col < 4; ++col) {
        int pivot = col;
        for (int row = col + 1; row < 4; ++row)
            if (std::fabs(a[row][col]) > std::fabs(a[pivot][col])) pivot = row;
        // Written as a negated comparison so that a NaN pivot is refused too. A scale of 0 percent
        // ends here, and the caller gets the identity and 0.
        if (!(std::fabs(a[pivot][col]) > 1e-9)) {
            Identity(inverse);
            return 0;
        }
        if (pivot != col)
            for (int k = 0; k < 8; ++k)
                std::swap(a[col][k], a[pivot][k]);
        const double d = a[col][col];
        for (int k = 0; k < 8; ++k)
            a[col][k] /= d;
        // Clears the column above the pivot as well as below it, so no back substitution is
        // needed.
        for (int row = 0; row < 4; ++row) {
            if (row == col) continue;
            const double f = a[row][col];
            for (int k = 0; k < 8; ++k)
                a[row][k] -= f * a[col][k];
        }
    }
    for (int row = 0; row < 4; ++row)
        for (int col = 0; col < 4; ++col)
            inverse[col * 4 + row] = float(a[row][col + 4]);
    return 1;
}

int MorfGroupInverse(int group, float m[16]) {
    float forward[16];
    MorfGroupMatrix(group, forward);
    return MorfInvertMatrix(forward, m);
}

int MorfMeshToImage(int group, float x, float y, float* ix, float* iy) {
    float m[16];
    MorfGroupMatrix(group, m);
    float inverse[16];
    // The inverse serves only as a test. A group that cannot be inverted leaves the point as it is
    // in both directions, so this agrees with MorfImageToMesh.
    if (!MorfInvertMatrix(m, inverse)) {
        *ix = x;
        *iy = y;
        return 0;
    }
    MorfTransformPoint(m, x, y, ix, iy);
    return 1;
}

int MorfImageToMesh(int group, float x, float y, float* mx, float* my) {
    float inverse[16];
    if (!MorfGroupInverse(group, inverse)) {
        *mx = x;
        *my = y;
        return 0;
    }
    MorfTransformPoint(inverse, x, y, mx, my);
    return 1;
}

// Divides out the view zoom and the mesh scale so the handle keeps its size on screen: at zoom 2
// and scale 50 the half scale cancels the zoom, and 2.5 / 2 / 0.5 is 2.5.
void MorfHandleSizeFor(float zoom, const MorfPlacement& p, float* hx, float* hy) {
    auto size = [zoom](float scale) {
        float s = std::fabs(scale) / 100.0f;
        // Also catches NaN, and keeps a scale of 0 from dividing by zero.
        if (!(s >= 0.0001f)) s = 0.0001f;
        const float z = zoom > 0 && std::isfinite(zoom) ? zoom : 1.0f;
        return 2.5f / z / s;
    };
    *hx = size(p.scale[0]);
    *hy = size(p.scale[1]);
}

void MorfTileOrtho(float x1, float y1, float x2, float y2, int n, int k, float kernelWidth,
                   float out[4]) {
    float jx = 0, jy = 0;
    // Without a sample table for n the offsets stay 0 and the rectangle is not shifted.
    if (n >= 1 && n <= SubPixelMaxSamples && SampleArray[n]) {
        const int i = std::clamp(k, 0, n - 1);
        jx = SampleArray[n][i].x * kernelWidth;
        jy = SampleArray[n][i].y * kernelWidth;
    }
    // The edges lie half a pixel outside the outer pixel centres: 0 to 719 gives -0.5 to 719.5.
    // The same offset comes off both sides, so the size stays. The order is both x edges, then
    // both y edges.
    out[0] = x1 - 0.5f - jx;
    out[1] = x2 + 0.5f - jx;
    out[2] = y1 - 0.5f - jy;
    out[3] = y2 + 0.5f - jy;
}

void MorfSetMarker(int n, const uint8_t colour[4], const float point[2]) {
    // An index out of range is ignored, so nothing outside the array is written.
    if (n < 0 || n >= MorfMarkerCount) return;
    MorfMarkers[n].on = 1;
    std::memcpy(MorfMarkers[n].colour, colour, 4);
    MorfMarkers[n].x = point[0];
    MorfMarkers[n].y = point[1];
}

// Only the flags are cleared; colours and positions stay until the next MorfSetMarker.
void MorfClearMarkers() {
    for (MorfMarker& m : MorfMarkers)
        m.on = 0;
}
