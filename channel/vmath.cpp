// Vector and matrix math.
#include "channel/vmath.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <utility>
#include <vector>

namespace {
// Computes on plain float arrays that the caller owns, and keeps no state between calls. The
// 3-vector helpers write through VctSet, and the geometry tests, matrix code and tangents are
// built on them. Directions and normals are mostly copied and made unit length locally, so the
// caller's arrays stay as they were. Cubic curves take two steps: a coefficient function turns
// four control points into a, b, c and d, then MathEvaluateCubic gives the point for a parameter.
// Functions that can fail return an int, with 0 for no result.
constexpr double DEGREES = 180.0 / M_PI;
}

int IntLimit(int v, int lo, int hi) {
    return v < lo ? lo : v > hi ? hi : v;
}
// A NaN fails both comparisons and comes back unchanged.
float FloatLimit(float v, float lo, float hi) {
    return v < lo ? lo : v > hi ? hi : v;
}
void VctZero(float v[3]) {
    v[0] = v[1] = v[2] = 0;
}
void VctOne(float v[3]) {
    v[0] = v[1] = v[2] = 1;
}
// The components arrive by value, so a caller's whole result is worked out before v is written.
// That is what lets VctAdd, VctCross and the others take the same array as input and output.
void VctSet(float v[3], float x, float y, float z) {
    v[0] = x;
    v[1] = y;
    v[2] = z;
}
void VctCopy(const float src[3], float dst[3]) {
    VctSet(dst, src[0], src[1], src[2]);
}
void VctAdd(const float a[3], const float b[3], float out[3]) {
    VctSet(out, a[0] + b[0], a[1] + b[1], a[2] + b[2]);
}
void VctSub(const float a[3], const float b[3], float out[3]) {
    VctSet(out, a[0] - b[0], a[1] - b[1], a[2] - b[2]);
}
void VctMult(const float a[3], const float b[3], float out[3]) {
    VctSet(out, a[0] * b[0], a[1] * b[1], a[2] * b[2]);
}
void VctDiv(const float a[3], const float b[3], float out[3]) {
    VctSet(out, a[0] / b[0], a[1] / b[1], a[2] / b[2]);
}
void VctScale(float s, const float v[3], float out[3]) {
    VctSet(out, s * v[0], s * v[1], s * v[2]);
}
// The factor applies to a, and b is the base point: out = b + s * a. Ray code therefore passes the
// direction first and the origin second.
void VctAddScale(float s, const float a[3], const float b[3], float out[3]) {
    VctSet(out, b[0] + s * a[0], b[1] + s * a[1], b[2] + s * a[2]);
}
void VctComb(float s, const float a[3], float t, const float b[3], float out[3]) {
    VctSet(out, s * a[0] + t * b[0], s * a[1] + t * b[1], s * a[2] + t * b[2]);
}
float VctLen(const float v[3]) {
    return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
}
float VctDst(const float a[3], const float b[3]) {
    float d[3];
    VctSub(a, b, d);
    return VctLen(d);
}
float VctDot(const float a[3], const float b[3]) {
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}
// Returns the length from before the scaling. A vector no longer than the tolerance is left as it
// is, which avoids dividing by almost zero, so the result is not unit length in that case.
float VctUnit(float v[3]) {
    float len = VctLen(v);
    if (len > MATH_EPSILON) VctScale(1 / len, v, v);
    return len;
}
void VctCross(const float a[3], const float b[3], float out[3]) {
    VctSet(out, a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]);
}
// The cast cuts toward zero and does not round: 0 to 10 at 0.59 gives 5, and 0 to -3 at 0.5 gives
// -1.
int int_lerp(int a, int b, float t) {
    return static_cast<int>(static_cast<float>(a) + t * static_cast<float>(b - a));
}
float float_lerp(float a, float b, float t) {
    return a + t * (b - a);
}
void vct_lerp(const float a[3], const float b[3], float t, float out[3]) {
    VctSet(out, float_lerp(a[0], b[0], t), float_lerp(a[1], b[1], t), float_lerp(a[2], b[2], t));
}
// Bilinear blend in which the first digit of a corner's name goes with u and the second with v. At
// u = 0.25, v = 0.5 the weights of c00, c10, c01 and c11 are 0.375, 0.125, 0.375 and 0.125, which
// add up to 1.
float flerp4(float c00, float c10, float c01, float c11, float u, float v) {
    double du = u, dv = v;
    return static_cast<float>((1 - du) * (1 - dv) * c00 + du * (1 - dv) * c10 +
                              (1 - du) * dv * c01 + du * dv * c11);
}
void vct_lerp4(const float a[3], const float b[3], const float c[3], const float d[3], float u,
               float v, float out[3]) {
    // The blend is gathered here first, so out may be one of the four corners.
    float r[3];
    for (int i = 0; i < 3; ++i)
        r[i] = flerp4(a[i], b[i], c[i], d[i], u, v);
    VctCopy(r, out);
}
void VctPrint(const float v[3]) {
    printf("x: %f y: %f z: %f\n", static_cast<double>(v[0]), static_cast<double>(v[1]),
           static_cast<double>(v[2]));
}
// Mirrors i at the plane with normal n, which must have unit length. For i = (1, -1, 0) and n =
// (0, 1, 0), s is -2 and the result is (1, 1, 0).
void VctSpecular(const float i[3], const float n[3], float out[3]) {
    float s = 2 * VctDot(i, n);
    VctSet(out, i[0] - s * n[0], i[1] - s * n[1], i[2] - s * n[2]);
}
// Refracts i by Snell's law. Both i and n must be unit length, with n pointing against i so that
// c1 is positive. An ior2 of zero counts as equal indices, and the ray then goes straight on.
int VctTransmission(float ior1, float ior2, const float i[3], const float n[3], float out[3]) {
    float eta = ior2 == 0 ? 1 : ior1 / ior2;
    float c1 = -VctDot(i, n);
    double k = 1.0 - static_cast<double>(eta) * eta * (1.0 - static_cast<double>(c1) * c1);
    // A negative k means total internal reflection: no refracted ray exists, and out is left
    // untouched.
    if (k < 0) return 0;
    float s = eta * c1 - static_cast<float>(std::sqrt(k));
    VctSet(out, eta * i[0] + s * n[0], eta * i[1] + s * n[1], eta * i[2] + s * n[2]);
    return 1;
}
int VctTriNormal(const float p0[3], const float p1[3], const float p2[3], float out[3], float eps) {
    // The last corner is repeated in front, so three steps cover the edges p2-p0, p0-p1 and p1-p2.
    const float* cycle[4] = {p2, p0, p1, p2};
    double n[3] = {0, 0, 0};
    for (int e = 0; e < 3; ++e) {
        const float* u = cycle[e];
        const float* v = cycle[e + 1];
        // Newell's method: each edge adds its projected area to each axis, in double to limit
        // cancellation. For (0,0,0), (1,0,0), (0,1,0) only the edge p1-p2 adds to z, (1 - 0) * (0
        // + 1) = 1, so counterclockwise corners give a normal toward the viewer.
        n[0] += (static_cast<double>(u[1]) - v[1]) * (static_cast<double>(u[2]) + v[2]);
        n[1] += (static_cast<double>(u[2]) - v[2]) * (static_cast<double>(u[0]) + v[0]);
        n[2] += (static_cast<double>(u[0]) - v[0]) * (static_cast<double>(u[1]) + v[1]);
    }
    double len = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    // The length is twice the triangle's area, so eps is a limit on area and not on edge length.
    if (len < eps) {
        VctZero(out);
        return 0;
    }
    VctSet(out, static_cast<float>(n[0] / len), static_cast<float>(n[1] / len),
           static_cast<float>(n[2] / len));
    return 1;
}
float VctAngle(const float a[3], const float b[3]) {
    float ua[3], ub[3];
    VctCopy(a, ua);
    VctCopy(b, ub);
    VctUnit(ua);
    VctUnit(ub);
    return std::acos(VctDot(ua, ub));
}
// The length of the cross product is never negative, so the result lies between 0 and pi and is
// the same with a and b exchanged. Dividing both arguments by l leaves the angle as it is.
float VctSignedAngle(const float a[3], const float b[3]) {
    float c[3];
    VctCross(a, b, c);
    float l = VctLen(a) * VctLen(b);
    return std::atan2(VctLen(c) / l, VctDot(a, b) / l);
}

// The line runs through q along d. With u at unit length, the cross product's length is the part
// of p - q at right angles to the line.
float MathPointLineDistance(const float p[3], const float q[3], const float d[3]) {
    float u[3], pq[3], c[3];
    VctCopy(d, u);
    VctUnit(u);
    VctSub(p, q, pq);
    VctCross(u, pq, c);
    return VctLen(c);
}
// Gives a, b, c, d with a*x + b*y + c*z + d = 0 on the plane through p. The normal is made unit
// length, and its former length is returned so that the caller can detect a degenerate one.
float MathPlaneEquation(const float p[3], const float n[3], float* a, float* b, float* c,
                        float* d) {
    float u[3];
    VctCopy(n, u);
    float len = VctUnit(u);
    *a = u[0];
    *b = u[1];
    *c = u[2];
    *d = -(u[0] * p[0] + u[1] * p[1] + u[2] * p[2]);
    return len;
}
// The distance is signed: positive on the side n points to, negative behind the plane.
float MathPointPlaneDistance(const float p[3], const float q[3], const float n[3]) {
    float u[3], pq[3];
    VctCopy(n, u);
    VctUnit(u);
    VctSub(p, q, pq);
    return VctDot(u, pq);
}
int MathPlaneIntersection(const float o[3], const float dir[3], float a, float b, float c, float d,
                          float out[3]) {
    float n[3] = {a, b, c};
    // Only the normal is rescaled, so d must already belong to a unit normal, as MathPlaneEquation
    // delivers it.
    VctUnit(n);
    float den = VctDot(n, dir);
    if (std::fabs(den) < MATH_EPSILON) return 0;
    // For the plane z = 2, given as (0, 0, 1, -2), a ray from the origin along z has den = 1 and s
    // = 2. A negative s is accepted too, so the point may lie behind o.
    float s = -(VctDot(n, o) + d) / den;
    VctAddScale(s, dir, o, out);
    return 1;
}
namespace {
// The rejections shared by the two sphere tests; tc is the ray parameter nearest the centre.
bool sphereRay(const float o[3], const float dir[3], const float centre[3], float r, float* tc,
               float* l2) {
    float L[3];
    VctSub(centre, o, L);
    *l2 = VctDot(L, L);
    // An origin inside the sphere is rejected, and below so is a centre behind the origin. dir
    // must be unit length, because tc is used as a distance along the ray.
    if (*l2 < r * r) return false;
    *tc = VctDot(dir, L);
    return *tc >= 0;
}
} // namespace
int MathSphereIntersection(const float o[3], const float dir[3], const float centre[3], float r,
                           float out[3]) {
    float tc, l2;
    if (!sphereRay(o, dir, centre, r, &tc, &l2)) return 0;
    // h is the square of half the chord, r² minus the squared distance from centre to ray. With
    // the centre 5 ahead and r = 1, h = 1 - 25 + 25 = 1, so the near hit is at 5 - 1 = 4. A
    // negative h is a miss.
    float h = r * r - l2 + tc * tc;
    if (h < 0) return 0;
    VctAddScale(tc - std::sqrt(h), dir, o, out);
    return 1;
}
int MathSphereClosest(const float o[3], const float dir[3], const float centre[3], float r,
                      float out[3]) {
    float tc, l2;
    if (!sphereRay(o, dir, centre, r, &tc, &l2)) return 0;
    float q[3], u[3];
    // q is the ray's point nearest the centre. Pushing it from the centre to radius r gives a
    // point on the surface even for a ray that misses the sphere.
    VctAddScale(tc, dir, o, q);
    VctSub(q, centre, u);
    VctUnit(u);
    VctAddScale(r, u, centre, out);
    return 1;
}
// Treats v as a point with w = 1, so the translation is added. The resulting w is not computed and
// there is no perspective division.
void VctMultMatrix(const float m[16], const float v[3], float out[3]) {
    float x = v[0], y = v[1], z = v[2];
    VctSet(out, x * m[0] + y * m[4] + z * m[8] + m[12], x * m[1] + y * m[5] + z * m[9] + m[13],
           x * m[2] + y * m[6] + z * m[10] + m[14]);
}

void MathMatrixIdentity(float m[16]) {
    // The diagonal elements are 0, 5, 10 and 15, the multiples of 5.
    for (int i = 0; i < 16; ++i)
        m[i] = i % 5 == 0 ? 1.0f : 0.0f;
}
void MathMatrixLoadIdentity() {}
void MathMatrixCopy(const float src[16], float dst[16]) {
    memmove(dst, src, 16 * sizeof(float));
}
// src and dst must be different arrays, since elements are written while others are still to be
// read.
void MathMatrixTranspose(const float src[16], float dst[16]) {
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            dst[4 * i + j] = src[4 * j + i];
}
int MathMatrixIsEqual(const float a[16], const float b[16]) {
    for (int k = 0; k < 16; ++k)
        if (!(std::fabs(a[k] - b[k]) <= MATH_EPSILON)) return 0;
    return 1;
}
int MathMatrixIsIdentity(const float m[16]) {
    for (int k = 0; k < 16; ++k)
        if (!(std::fabs(m[k] - (k % 5 == 0 ? 1.0f : 0.0f)) < MATH_EPSILON)) return 0;
    return 1;
}
namespace {
bool frameTest(const float m[16], bool unitRows) {
    // The last column is compared exactly, without tolerance, so any projective part fails at
    // once.
    if (m[3] != 0 || m[7] != 0 || m[11] != 0 || m[15] != 1) return false;
    float r[3][3];
    for (int k = 0; k < 3; ++k) {
        VctSet(r[k], m[4 * k], m[4 * k + 1], m[4 * k + 2]);
        float len = VctUnit(r[k]);
        if (unitRows && !(std::fabs(len - 1) < MATH_EPSILON)) return false;
    }
    float c[3];
    // The cross product of two unit rows equals the third only if all are perpendicular and
    // right-handed. A mirror such as diag(-1, 1, 1) fails: the cross product gives z = -1 against
    // 1.
    VctCross(r[0], r[1], c);
    for (int i = 0; i < 3; ++i)
        if (!(std::fabs(c[i] - r[2][i]) < MATH_EPSILON)) return false;
    return true;
}
} // namespace
// Rows may have different lengths, so a scaled rotation passes here but not in
// MathMatrixIsOrthoNormal.
int MathMatrixIsOrthogonal(const float m[16]) {
    return frameTest(m, false);
}
int MathMatrixIsOrthoNormal(const float m[16]) {
    return frameTest(m, true);
}
// Since points are rows, the product applies a first and then b. The sum is built in t, so out may
// be a or b.
void MathMatrixMult(const float a[16], const float b[16], float out[16]) {
    float t[16];
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            float s = 0;
            for (int k = 0; k < 4; ++k)
                s += a[4 * i + k] * b[4 * k + j];
            t[4 * i + j] = s;
        }
    MathMatrixCopy(t, out);
}
int MathMatrixInvert(const float m[16], float out[16]) {
    // A singular matrix therefore leaves the identity in out. It is written before m is read, so
    // out must be a different array from m.
    MathMatrixIdentity(out);
    // The upper four rows hold m and the lower four the identity. Column operations that turn the
    // upper half into the identity turn the lower half into the inverse.
    double w[8][4];
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            w[i][j] = m[4 * i + j];
            w[4 + i][j] = i == j ? 1 : 0;
        }
    for (int j = 0; j < 4; ++j) {
        // Takes the first nonzero entry at or right of the diagonal as the pivot and swaps its
        // column in. If the row has none, the matrix is singular.
        int k = j;
        while (k < 4 && w[j][k] == 0)
            ++k;
        if (k == 4) return 0;
        if (k != j)
            for (auto& row : w)
                std::swap(row[j], row[k]);
        // The pivot is copied first because the loop overwrites w[j][j] on its way through the
        // rows.
        double p = w[j][j];
        for (auto& row : w)
            row[j] /= p;
        for (int l = 0; l < 4; ++l) {
            if (l == j) continue;
            double f = w[j][l];
            for (auto& row : w)
                row[l] -= row[j] * f;
        }
    }
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            out[4 * i + j] = static_cast<float>(w[4 + i][j]);
    return 1;
}
// Transposes the rotation instead of eliminating, which is only right when the three rows are unit
// length and perpendicular.
void MathMatrixInvertOrthoNormal(const float m[16], float out[16]) {
    if (MathMatrixIsIdentity(m)) {
        MathMatrixCopy(m, out);
        return;
    }
    float t[16];
    MathMatrixIdentity(t);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            t[4 * i + j] = m[4 * j + i];
    const float tr[3] = {m[12], m[13], m[14]};
    for (int k = 0; k < 3; ++k) {
        const float row[3] = {m[4 * k], m[4 * k + 1], m[4 * k + 2]};
        // The translation must be undone in the turned frame. With rows (0,1,0), (-1,0,0), (0,0,1)
        // and translation (5,0,0), the new translation is (0,5,0).
        t[12 + k] = -VctDot(tr, row);
    }
    MathMatrixCopy(t, out);
}
// Builds the axis-angle matrix for row vectors. A quarter turn about z sets out[1] = 1 and out[4]
// = -1, which takes (1,0,0) to (0,1,0).
void MathMatrixRotation(const float axis[3], float angle, float out[16]) {
    float a[3];
    VctCopy(axis, a);
    VctUnit(a);
    float x = a[0], y = a[1], z = a[2];
    float c = std::cos(angle), s = std::sin(angle), u = 1 - c;
    MathMatrixIdentity(out);
    out[0] = x * x * u + c;
    out[1] = x * y * u + z * s;
    out[2] = x * z * u - y * s;
    out[4] = x * y * u - z * s;
    out[5] = y * y * u + c;
    out[6] = y * z * u + x * s;
    out[8] = x * z * u + y * s;
    out[9] = y * z * u - x * s;
    out[10] = z * z * u + c;
}
namespace {
// The result lies in (-180, 180]: 190 becomes -170, and -180 becomes 180.
float wrap180(float a) {
    while (a > 180)
        a -= 360;
    while (a <= -180)
        a += 360;
    return a;
}
// Shifts by whole turns into [held - 180, held + 180].
float unwrap(float angle, float held) {
    if (!std::isfinite(angle) || !std::isfinite(held)) return angle;
    // For angle -170 and held 350, 520 / 360 rounds to 1 turn, giving 190. The two tests after
    // this catch a rounding that lands just outside the range.
    float turns = std::round((held - angle) / 360.0f);
    angle += turns * 360.0f;
    if (angle < held - 180) angle += 360;
    if (angle > held + 180) angle -= 360;
    return angle;
}
} // namespace
void MathMatrixExtractXYZRotation(const float m[16], float rx, float ry, float rz, float* x,
                                  float* y, float* z) {
    auto deg = [](double r) { return static_cast<float>(r * DEGREES); };
    float s = std::sqrt(m[10] * m[10] + m[9] * m[9]);
    // m[8] is the sine of the y angle and s the size of its cosine. Either sign of the cosine
    // fits, so there are two solutions: x = 10, y = 30, z = 20 is the same rotation as -170, 150,
    // -160.
    float y1 = deg(std::atan2(m[8], s)), y2 = deg(std::atan2(m[8], -s));
    float x1, x2, z1, z2;
    // At y = 90 the x and z turns share one axis and only their sum can be found, so x is set to 0
    // and z takes it all.
    if (std::fabs(y1 - 90) < MATH_EPSILON) {
        x1 = x2 = 0;
        y1 = y2 = 90;
        z1 = z2 = deg(std::atan2(m[1], m[5]));
    } else if (std::fabs(y1 + 90) < MATH_EPSILON) {
        x1 = x2 = 0;
        y1 = y2 = -90;
        z1 = z2 = -deg(std::atan2(m[1], m[5]));
    } else {
        x1 = deg(std::atan2(-m[9], m[10]));
        x2 = deg(std::atan2(m[9], -m[10]));
        z1 = deg(std::atan2(-m[4], m[0]));
        z2 = deg(std::atan2(m[4], -m[0]));
    }
    // The candidates come from atan2 and lie within half a turn of zero, so the references are
    // brought into the same range before distances are compared.
    rx = wrap180(rx);
    ry = wrap180(ry);
    rz = wrap180(rz);
    auto dist = [&](float a, float b, float c) {
        return std::sqrt((a - rx) * (a - rx) + (b - ry) * (b - ry) + (c - rz) * (c - rz));
    };
    bool first = dist(x1, y1, z1) < dist(x2, y2, z2);
    *x = unwrap(first ? x1 : x2, *x);
    *y = unwrap(first ? y1 : y2, *y);
    *z = unwrap(first ? z1 : z2, *z);
}
// Applied to a row vector this gives x + a*y, y + b*x and z + c*(x + y).
void MatrixGetShear(float a, float b, float c, float out[16]) {
    MathMatrixIdentity(out);
    out[4] = a;
    out[1] = b;
    out[2] = out[6] = c;
}
void MathMatrixDump(const float m[16]) {
    for (int i = 0; i < 4; ++i)
        printf("\t%10.4f \t%10.4f \t%10.4f \t%10.4f\n", static_cast<double>(m[4 * i]),
               static_cast<double>(m[4 * i + 1]), static_cast<double>(m[4 * i + 2]),
               static_cast<double>(m[4 * i + 3]));
    printf("\n");
}

// Coefficients run from the cube down to the constant, one set per dimension. Points 0, 0, 1, 1
// give a = -2, b = 3, c = 0, d = 0, which is 0.5 at t = 0.5.
int MathBezierCubicCoeff(int n, const float* p0, const float* p1, const float* p2, const float* p3,
                         float* a, float* b, float* c, float* d) {
    if (n <= 0) return 0;
    for (int i = 0; i < n; ++i) {
        float q0 = p0[i], q1 = p1[i], q2 = p2[i], q3 = p3[i];
        a[i] = -q0 + 3 * q1 - 3 * q2 + q3;
        b[i] = 3 * q0 - 6 * q1 + 3 * q2;
        c[i] = -3 * q0 + 3 * q1;
        d[i] = q0;
    }
    return n;
}
// The curve approaches its control points without having to meet them: 0, 6, 0, 0 starts at d = 2
// * 6 / 3 = 4.
int MathBsplineCubicCoeff(int n, const float* p0, const float* p1, const float* p2, const float* p3,
                          float* a, float* b, float* c, float* d) {
    if (n <= 0) return 0;
    for (int i = 0; i < n; ++i) {
        double q0 = p0[i], q1 = p1[i], q2 = p2[i], q3 = p3[i];
        a[i] = static_cast<float>((-q0 + 3 * q1 - 3 * q2 + q3) / 6);
        b[i] = static_cast<float>(q0 / 2 - q1 + q2 / 2);
        c[i] = static_cast<float>((q2 - q0) / 2);
        d[i] = static_cast<float>(q0 / 6 + 2 * q1 / 3 + q2 / 6);
    }
    return n;
}
// The segment runs from p1 at parameter 0 to p2 at 1, while p0 and p3 only shape the ends. Here t
// is the tension that scales the end tangents, and 0.5 gives Catmull-Rom.
int MathCardinalCubicCoeff(int n, float t, const float* p0, const float* p1, const float* p2,
                           const float* p3, float* a, float* b, float* c, float* d) {
    if (n <= 0) return 0;
    for (int i = 0; i < n; ++i) {
        float q0 = p0[i], q1 = p1[i], q2 = p2[i], q3 = p3[i];
        a[i] = -t * q0 + (2 - t) * q1 + (t - 2) * q2 + t * q3;
        b[i] = 2 * t * q0 + (t - 3) * q1 + (3 - 2 * t) * q2 - t * q3;
        c[i] = t * (q2 - q0);
        d[i] = q1;
    }
    return n;
}
void MathEvaluateCubic(int n, float t, const float* a, const float* b, const float* c,
                       const float* d, float* out) {
    // Horner's scheme takes three multiplications per dimension and no powers.
    for (int i = 0; i < n; ++i)
        out[i] = ((a[i] * t + b[i]) * t + c[i]) * t + d[i];
}
int MathCatmullRomTangent(int dim, const float a[3], const float b[3], float out[3]) {
    if (dim != 2 && dim != 3) return 1;
    float d[3] = {b[0] - a[0], b[1] - a[1], dim == 3 ? b[2] - a[2] : 0.0f};
    float len = VctLen(d);
    if (len >= MATH_EPSILON) VctScale(1 / len, d, d);
    out[0] = d[0];
    out[1] = d[1];
    if (dim == 3) out[2] = d[2];
    // Coinciding points give 0, and out then holds the tiny unscaled difference.
    return len >= MATH_EPSILON;
}
void MathBezierAutoTangents(int dim, int mode, int first, int last, const float prev[3],
                            const float cur[3], const float next[3], float left[3],
                            float right[3]) {
    // Only n components are written at the end, but the work above reads three from each point it
    // uses, even in two dimensions.
    int n = dim == 2 ? 2 : 3;
    float l[3], r[3];
    auto quarter = [&](const float* p, float* out) {
        for (int i = 0; i < 3; ++i)
            out[i] = cur[i] + (p[i] - cur[i]) * 0.25f;
    };
    // An end point has no neighbour on one side, so that handle collapses onto the point and the
    // missing neighbour is not read.
    if (first && last) {
        VctCopy(cur, l);
        VctCopy(cur, r);
    } else if (first) {
        VctCopy(cur, l);
        quarter(next, r);
    } else if (last) {
        quarter(prev, l);
        VctCopy(cur, r);
    } else if (mode == 0) {
        quarter(prev, l);
        quarter(next, r);
    } else {
        float t[3] = {0, 0, 0};
        if (!MathCatmullRomTangent(dim == 2 ? 2 : 3, prev, next, t)) {
            VctCopy(cur, l);
            VctCopy(cur, r);
        } else {
            float dp = VctDst(prev, cur), dn = VctDst(cur, next);
            if (dim == 2) {
                // The lengths are measured again without z, which must not stretch handles in the
                // plane.
                dp = std::hypot(prev[0] - cur[0], prev[1] - cur[1]);
                dn = std::hypot(cur[0] - next[0], cur[1] - next[1]);
            }
            // Mode 2 gives both handles the shorter length. With prev, cur and next at x = 0, 4
            // and 12, the handles are at 3 and 6 otherwise, and at 3 and 5 here.
            if (mode == 2) dp = dn = std::fmin(dp, dn);
            for (int i = 0; i < 3; ++i) {
                l[i] = cur[i] - t[i] * dp * 0.25f;
                r[i] = cur[i] + t[i] * dn * 0.25f;
            }
        }
    }
    for (int i = 0; i < n; ++i) {
        left[i] = l[i];
        right[i] = r[i];
    }
}
// Gauss-Jordan elimination with full pivoting. Both a and b are changed as it runs, so after a
// return of 0 they may hold half-finished values. With m = 0, b is never accessed and only the
// inverse is made.
int MathMatrixSolveLinearSystem(float** a, int n, float** b, int m) {
    if (n <= 0 || !a) return 0;
    std::vector<int> rows(static_cast<size_t>(n)), cols(static_cast<size_t>(n)),
        used(static_cast<size_t>(n), 0);
    for (int step = 0; step < n; ++step) {
        float big = 0;
        int prow = -1, pcol = -1;
        for (int j = 0; j < n; ++j) {
            if (used[j] == 1) continue;
            for (int k = 0; k < n; ++k) {
                if (used[k] > 1) return 0;
                if (used[k] != 0) continue;
                // Looks for the largest entry among rows and columns not yet used, which keeps
                // rounding errors small.
                if (std::fabs(a[j][k]) >= big) {
                    big = std::fabs(a[j][k]);
                    prow = j;
                    pcol = k;
                }
            }
        }
        if (prow < 0) return 0;
        ++used[pcol];
        // The row swap brings the pivot onto the diagonal. For a = [[0,2],[4,0]] and b = (2,8) the
        // pivot 4 moves up, b becomes (8,2), and the solution ends as (2,1).
        if (prow != pcol) {
            for (int l = 0; l < n; ++l)
                std::swap(a[prow][l], a[pcol][l]);
            for (int l = 0; l < m; ++l)
                std::swap(b[prow][l], b[pcol][l]);
        }
        rows[step] = prow;
        cols[step] = pcol;
        if (a[pcol][pcol] == 0) return 0;
        float inv = static_cast<float>(1.0 / static_cast<double>(a[pcol][pcol]));
        // The cleared pivot column is reused to store the inverse, so 1 goes in before the
        // scaling, and 0 goes into the other rows before their subtraction.
        a[pcol][pcol] = 1;
        for (int l = 0; l < n; ++l)
            a[pcol][l] *= inv;
        for (int l = 0; l < m; ++l)
            b[pcol][l] *= inv;
        for (int r = 0; r < n; ++r) {
            if (r == pcol) continue;
            float f = a[r][pcol];
            a[r][pcol] = 0;
            for (int l = 0; l < n; ++l)
                a[r][l] -= a[pcol][l] * f;
            for (int l = 0; l < m; ++l)
                b[r][l] -= b[pcol][l] * f;
        }
    }
    // Row swaps in a appear as column swaps in its inverse, and they must be undone in reverse
    // order. b needs no such step, as its rows already match the unknowns.
    for (int step = n - 1; step >= 0; --step)
        if (rows[step] != cols[step])
            for (int r = 0; r < n; ++r)
                std::swap(a[r][rows[step]], a[r][cols[step]]);
    return 1;
}
