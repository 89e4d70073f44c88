// Matrix and projection library.
#include "display/matrix.h"

#include <GL/gl.h>

#include <cmath>
#include <cstring>

namespace {

constexpr double kDegToRad = 0.017453292519943295;

// Matrices are laid out as GL takes them, column by column: row r of column c is m[4 * c + r], so
// m[12], m[13] and m[14] hold the translation.
void makeIdentity(float m[16]) {
    std::memset(m, 0, 16 * sizeof(float));
    m[0] = m[5] = m[10] = m[15] = 1.0f;
}

void zero(float m[16]) {
    std::memset(m, 0, 16 * sizeof(float));
}

// Determinant of the 3 x 3 matrix whose rows are a b c, d e f and g h i. It works in double so
// that float elements lose little when products of similar size cancel.
double det3(double a, double b, double c, double d, double e, double f, double g, double h,
            double i) {
    return a * e * i + b * f * g + c * d * h - c * e * g - b * d * i - a * f * h;
}

// The edges of a stereo frustum for one eye.
struct StereoFrustum {
    float left, right, bottom, top;
};

// Near-plane edges for one eye. The horizontal half-extent is the tangent of half of fovy *
// aspect, so the aspect widens the angle itself: fovy 40 and aspect 1.5 span 60 degrees across.
StereoFrustum stereoFrustum(float fovy, float aspect, float near, float convergence,
                            float eyeOffset) {
    const float t = static_cast<float>(std::tan(fovy * 0.5 * M_PI / 180.0));
    const float h = static_cast<float>(std::tan(fovy * aspect * 0.5 * M_PI / 180.0));
    const double top = double(near) * t;
    // Moves the window against the eye so that both eyes' frustums coincide at the convergence
    // distance, which must not be zero. With near 10, convergence 100 and eyeOffset 3 the shift is
    // 0.3, which grows to 3 at distance 100 and cancels the eye's own offset there.
    const double shift = double(eyeOffset) / convergence * near;
    // Bottom below, top above: the frustum's vertical axis points up like every other
    // projection of the program.
    return {float(-h * double(near) - shift), float(h * double(near) - shift), float(-top),
            float(top)};
}

} // namespace

void mh3d_gl_translate(float x, float y, float z, float m[16]) {
    makeIdentity(m);
    m[12] = x;
    m[13] = y;
    m[14] = z;
}

void mh3d_gl_scale(float x, float y, float z, float m[16]) {
    zero(m);
    m[0] = x;
    m[5] = y;
    m[10] = z;
    m[15] = 1.0f;
}

// Rotation by an angle in degrees, counterclockwise seen from the positive end of the axis: 90
// about 'z' takes +x to +y. Only the low byte of axis is looked at, and any other letter leaves
// the identity.
void mh3d_gl_rot(float angle, int axis, float m[16]) {
    const float a = static_cast<float>(angle * kDegToRad);
    const float c = static_cast<float>(std::cos(double(a)));
    const float s = static_cast<float>(std::sin(double(a)));
    makeIdentity(m);
    switch (axis & 0xff) {
    case 'x':
    case 'X':
        m[5] = c;
        m[6] = s;
        m[9] = -s;
        m[10] = c;
        break;
    case 'y':
    case 'Y':
        m[0] = c;
        m[2] = -s;
        m[8] = s;
        m[10] = c;
        break;
    case 'z':
    case 'Z':
        m[0] = c;
        m[1] = s;
        m[4] = -s;
        m[5] = c;
        break;
    }
}

// Takes whole tenths of a degree, so 900 is a quarter turn.
void mh3d_gl_rotate(int tenths, int axis, float m[16]) {
    mh3d_gl_rot(tenths / 10.0f, axis, m);
}

void mh3d_gl_ortho2(float left, float right, float bottom, float top, float m[16]) {
    mh3d_gl_ortho(left, right, bottom, top, -1.0f, 1.0f, m);
}

// Maps the box to -1..1 on each axis, with z = -near going to -1 and z = -far to 1. Opposite
// limits must differ, since each difference is a divisor.
void mh3d_gl_ortho(float left, float right, float bottom, float top, float near, float far,
                   float m[16]) {
    const double w = double(right) - left, h = double(top) - bottom, d = double(far) - near;
    zero(m);
    m[0] = float(2.0 / w);
    m[5] = float(2.0 / h);
    m[10] = float(-2.0 / d);
    m[12] = float(-(double(right) + left) / w);
    m[13] = float(-(double(top) + bottom) / h);
    m[14] = float(-(double(far) + near) / d);
    m[15] = 1.0f;
}

// Symmetric frustum, with fovy the full vertical angle in degrees; fovy / 360 * pi is its half in
// radians.
void mh3d_gl_perspective(float fovy, float aspect, float near, float far, float m[16]) {
    const float t = static_cast<float>(std::tan(fovy / 360.0 * M_PI));
    const double k = 1.0 / t, d = double(far) - near;
    zero(m);
    m[0] = float(k / aspect);
    m[5] = float(k);
    m[10] = float(-(double(far) + near) / d);
    // Makes the output w equal to -z, so the later division shrinks things with distance. A point
    // at z = -near comes out at depth -1, one at z = -far at 1.
    m[11] = -1.0f;
    m[14] = float(-(2.0 * far * near) / d);
}

void mh3d_gl_window(float left, float right, float bottom, float top, float near, float far,
                    float m[16]) {
    const double w = double(right) - left, h = double(top) - bottom, d = double(far) - near;
    zero(m);
    m[0] = float(2.0 * near / w);
    m[5] = float(2.0 * near / h);
    // The off-centre terms: zero for a symmetric window, non-zero for the shifted one of a stereo
    // eye.
    m[8] = float((double(right) + left) / w);
    m[9] = float((double(top) + bottom) / h);
    m[10] = float(-(double(far) + near) / d);
    m[11] = -1.0f;
    m[14] = float(-(2.0 * far * near) / d);
}

// Multiplies onto GL's current matrix, so the caller selects the matrix mode and loads the
// starting matrix first. Vertices meet the eye translation before the frustum.
void stereo_perspective(float fovy, float aspect, float near, float far, float convergence,
                        float eyeOffset) {
    const StereoFrustum f = stereoFrustum(fovy, aspect, near, convergence, eyeOffset);
    glFrustum(f.left, f.right, f.bottom, f.top, near, far);
    glTranslatef(-eyeOffset, 0.0f, 0.0f);
}

void mh3d_stereo_perspective(float fovy, float aspect, float near, float far, float convergence,
                             float eyeOffset, float m[16]) {
    const StereoFrustum f = stereoFrustum(fovy, aspect, near, convergence, eyeOffset);
    mh3d_gl_window(f.left, f.right, f.bottom, f.top, near, far, m);
    float t[16];
    mh3d_gl_translate(-eyeOffset, 0.0f, 0.0f, t);
    // The translation stands first because mh3d_mul applies its first operand first; this is the
    // order glFrustum followed by glTranslatef gives.
    mh3d_mul(m, t, m);
}

// The pan is multiplied by the zoom, so a point p goes to zoom * (p + pan): with zoom 2 and panX
// 0.25, 0.1 goes to 0.7.
void mh3d_normalized_zoom_pan(float panX, float panY, float zoom, float m[16]) {
    zero(m);
    m[0] = zoom;
    m[5] = zoom;
    m[10] = 1.0f;
    m[15] = 1.0f;
    m[12] = panX * zoom;
    m[13] = panY * zoom;
}

// Pans and zooms about the viewport's centre, giving both the whole pixel where (x, y) lands and a
// matrix that agrees with it. The viewport is left, right, bottom, top, and zoom must not be zero.
void mh3d_viewport_zoom_pan(float x, float y, float panX, float panY, float zoom,
                            const float viewport[4], int* outX, int* outY, float m[16]) {
    const int cx = int((viewport[0] + viewport[1]) * 0.5f);
    const int cy = int((viewport[2] + viewport[3]) * 0.5f);
    // Truncation to a whole pixel happens here. With viewport 0..511, x 300, panX 10 and zoom 1.5,
    // cx is 255, 82.5 becomes 82 and outX is 337.
    const int ox = int((x + panX - cx) * zoom);
    const int oy = int((y + panY - cy) * zoom);
    float n0x, n0y, n1x, n1y;
    viewport_to_normalized_v2d(x, y, viewport, &n0x, &n0y);
    // Takes the truncated offset back through the zoom, so the matrix carries the pan that was
    // really applied: in the same example 82 / 1.5 + 255 is 309.67, a pan of 9.67 pixels instead
    // of 10.
    viewport_to_normalized_v2d(ox / zoom + cx, oy / zoom + cy, viewport, &n1x, &n1y);
    mh3d_normalized_zoom_pan(n1x - n0x, n1y - n0y, zoom, m);
    *outX = ox + cx;
    *outY = oy + cy;
}

// The viewport limits are inclusive pixel numbers, and -1 and 1 fall on the outer edges of the end
// pixels. For 0..511 the width is 512, -0.5 gives -1 and pixel 0, taken at its centre, gives about
// -0.998.
void viewport_to_normalized_v2d(float x, float y, const float viewport[4], float* nx, float* ny) {
    const double left = viewport[0], right = viewport[1], bottom = viewport[2], top = viewport[3];
    *nx = float((x - (left - 0.5)) / (right - left + 1.0) * 2.0 - 1.0);
    *ny = float((y - (bottom - 0.5)) / (top - bottom + 1.0) * 2.0 - 1.0);
}

// Exact inverse of the mapping above, left unrounded: 0 in a 0..511 viewport gives 255.5.
void v2d_normalized_to_viewport(float nx, float ny, const float viewport[4], float* x, float* y) {
    const double left = viewport[0], right = viewport[1], bottom = viewport[2], top = viewport[3];
    *x = float(left - 0.5 + (nx + 1.0) * 0.5 * (right - left + 1.0));
    *y = float(bottom - 0.5 + (ny + 1.0) * 0.5 * (top - bottom + 1.0));
}

// Here the end pixels themselves map to -1 and 1, without the half-pixel margin of the 2D pair, so
// the two conventions don't mix. Right and left, top and bottom, and zFar and zNear must differ.
void viewport_to_normalized_vh3d(short x, short y, int z, const float viewport[4], int zNear,
                                 int zFar, float h[4]) {
    const double left = viewport[0], right = viewport[1], bottom = viewport[2], top = viewport[3];
    h[0] = float((x - (left + right) * 0.5) / ((right - left) * 0.5));
    h[1] = float((y - (bottom + top) * 0.5) / ((top - bottom) * 0.5));
    h[2] = float((z - (double(zNear) + zFar) * 0.5) / ((double(zFar) - zNear) * 0.5));
    h[3] = 1.0f;
}

// Divides by h[3] first, so projected points can be passed as they are provided that w is not
// zero. The casts drop the fraction: the centre of 0..511, 255.5, becomes 255.
void vh3d_normalized_to_viewport(const float h[4], const float viewport[4], int zNear, int zFar,
                                 short* x, short* y, int* z) {
    const double left = viewport[0], right = viewport[1], bottom = viewport[2], top = viewport[3];
    const double w = h[3];
    *x = short((right + left) * 0.5 + (h[0] / w) * (right - left) * 0.5);
    *y = short((top + bottom) * 0.5 + (h[1] / w) * (top - bottom) * 0.5);
    *z = int((h[2] / w) * (double(zFar) - zNear) * 0.5 + (double(zNear) + zFar) * 0.5);
}

// Angles are in tenths of a degree. Points are turned by -azimuth about z, -incidence about x and
// -twist about z, and only then pushed back by distance; another order gives another view.
void mh3d_gl_polarview(float distance, int azimuth, int incidence, int twist, float m[16]) {
    float r[16];
    mh3d_gl_rotate(-azimuth, 'z', m);
    mh3d_gl_rotate(-incidence, 'x', r);
    mh3d_mul(m, m, r);
    mh3d_gl_rotate(-twist, 'z', r);
    mh3d_mul(m, m, r);
    mh3d_gl_translate(0.0f, 0.0f, -distance, r);
    mh3d_mul(m, m, r);
}

// Builds a view with (vx, vy, vz) at the origin and (px, py, pz) on the negative z axis; twist is
// in degrees, not tenths. An offset of (3, 12, -4) has o 5 and r 13 and ends at (0, 0, -13).
void mh3d_gl_lookat(float vx, float vy, float vz, float px, float py, float pz, float twist,
                    float m[16]) {
    const float dx = px - vx, dy = py - vy, dz = pz - vz;
    const float o = float(std::sqrt(double(dx) * dx + double(dz) * dz));
    const float r = float(std::sqrt(double(dx) * dx + double(dy) * dy + double(dz) * dz));
    float t[16];
    mh3d_gl_translate(-vx, -vy, -vz, m);
    // Turns about y until the line of sight has no x part. When it runs straight up or down o is
    // near zero, so the turn is skipped rather than divided by it, and the next step alone does
    // the tilt.
    if (o >= 0.0001f) {
        zero(t);
        t[0] = -dz / o;
        t[2] = -dx / o;
        t[5] = 1.0f;
        t[8] = dx / o;
        t[10] = -dz / o;
        t[15] = 1.0f;
        mh3d_mul(m, m, t);
    }
    // Tilts about x until the y part is gone too. When the two points coincide, both turns are
    // skipped and only the translation and twist remain.
    if (r >= 0.0001f) {
        zero(t);
        t[0] = 1.0f;
        t[5] = o / r;
        t[6] = -dy / r;
        t[9] = dy / r;
        t[10] = o / r;
        t[15] = 1.0f;
        mh3d_mul(m, m, t);
    }
    const float a = float(-twist / 180.0 * M_PI);
    const float c = float(std::cos(double(a))), s = float(std::sin(double(a)));
    zero(t);
    t[0] = c;
    t[1] = s;
    t[4] = -s;
    t[5] = c;
    t[10] = 1.0f;
    t[15] = 1.0f;
    mh3d_mul(m, m, t);
}

void mh3d_add(float out[16], const float a[16], const float b[16]) {
    for (int i = 0; i < 16; ++i)
        out[i] = a[i] + b[i];
}

void mh3d_sub(float out[16], const float a[16], const float b[16]) {
    for (int i = 0; i < 16; ++i)
        out[i] = a[i] - b[i];
}

// Scales all sixteen elements, m[15] included, unlike the geometric scaling of mh3d_gl_scale.
void mh3d_scale(float out[16], float factor, const float a[16]) {
    for (int i = 0; i < 16; ++i)
        out[i] = a[i] * factor;
}

// With this layout the result applies a first and b second, so in column-vector notation it is b x
// a. Later steps of a chain therefore go in as the second operand.
void mh3d_mul(float out[16], const float a[16], const float b[16]) {
    float t[16];
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            t[4 * i + j] = a[4 * i] * b[j] + a[4 * i + 1] * b[4 + j] + a[4 * i + 2] * b[8 + j] +
                           a[4 * i + 3] * b[12 + j];
    // The product is built aside and copied last, so out may be the same array as a or b, which
    // the view builders rely on.
    std::memcpy(out, t, sizeof t);
}

// Expands along the first four elements with alternating signs. A matrix and its transpose have
// the same determinant, so the storage order doesn't matter.
float mh3d_determinant(const float m[16]) {
    const double d0 = det3(m[5], m[6], m[7], m[9], m[10], m[11], m[13], m[14], m[15]);
    const double d1 = det3(m[4], m[6], m[7], m[8], m[10], m[11], m[12], m[14], m[15]);
    const double d2 = det3(m[4], m[5], m[7], m[8], m[9], m[11], m[12], m[13], m[15]);
    const double d3 = det3(m[4], m[5], m[6], m[8], m[9], m[10], m[12], m[13], m[14]);
    return float(m[0] * d0 - m[1] * d1 + m[2] * d2 - m[3] * d3);
}

// Here i is the group of four (k / 4) and j the place within it (k % 4). Both must be 0 to 3, so
// that exactly nine elements remain to fill e.
float mh3d_cofactor(const float m[16], int i, int j) {
    double e[9];
    int n = 0;
    for (int k = 0; k < 16; ++k)
        if (k / 4 != i && k % 4 != j) e[n++] = m[k];
    const double d = det3(e[0], e[1], e[2], e[3], e[4], e[5], e[6], e[7], e[8]);
    return float((i + j) % 2 ? -d : d);
}

// The caller supplies the determinant, normally from mh3d_determinant, and it must not be zero:
// nothing is checked here. For a uniform scale by 2 it is 8, the first cofactor is 4 and the first
// element becomes 0.5.
void mh3d_invert(float out[16], float determinant, const float m[16]) {
    const float inv = float(1.0 / determinant);
    float t[16];
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            t[4 * i + j] = mh3d_cofactor(m, j, i) * inv;
    std::memcpy(out, t, sizeof t);
}

void mh3d_transpose(float out[16], const float m[16]) {
    float t[16];
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            t[4 * j + i] = m[4 * i + j];
    std::memcpy(out, t, sizeof t);
}

// Computes m x v with the translation weighted by v[3]; the result is not divided by w. The
// temporary lets out and v be the same array.
void mh3d_transform_point_H3D(float out[4], const float m[16], const float v[4]) {
    float t[4];
    for (int r = 0; r < 4; ++r)
        t[r] = m[r] * v[0] + m[4 + r] * v[1] + m[8 + r] * v[2] + m[12 + r] * v[3];
    std::memcpy(out, t, sizeof t);
}

// Leaves out the translation column and passes w through: under a translation by 5 in x, (1, 0, 0,
// 1) stays as it is, while the point version gives x = 6.
void mh3d_transform_vector_H3D(float out[4], const float m[16], const float v[4]) {
    float t[4];
    for (int r = 0; r < 3; ++r)
        t[r] = m[r] * v[0] + m[4 + r] * v[1] + m[8 + r] * v[2];
    t[3] = v[3];
    std::memcpy(out, t, sizeof t);
}

namespace {

// Supplies w = 1, runs the chosen homogeneous transform and divides by the resulting w. For points
// under a perspective matrix that w is the distance in front of the eye, and a zero is not caught.
void transform3D(void (*h3d)(float*, const float*, const float*), float out[3], const float m[16],
                 const float v[3]) {
    const float in[4] = {v[0], v[1], v[2], 1.0f};
    float h[4];
    h3d(h, m, in);
    out[0] = h[0] / h[3];
    out[1] = h[1] / h[3];
    out[2] = h[2] / h[3];
}

} // namespace

void mh3d_transform_point_3D(float out[3], const float m[16], const float v[3]) {
    transform3D(mh3d_transform_point_H3D, out, m, v);
}

// The vector transform hands back the w of 1, so the division changes nothing and any perspective
// in m has no effect.
void mh3d_transform_vector_3D(float out[3], const float m[16], const float v[3]) {
    transform3D(mh3d_transform_vector_H3D, out, m, v);
}
