/*
 * Checks the routines of channel/vmath.h with GoogleTest against values small enough to work out
 * by hand. A matrix here is a flat array of 16 floats with the translation in elements 12 to 14,
 * and the two helpers below build and compare such arrays. The tests share no state, but within a
 * test the output of one call often feeds the next, so the order of the lines matters.
 */
#include "channel/vmath.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

// Uses EXPECT rather than ASSERT, so one run reports all the elements that differ, each with its
// index. The tolerance is absolute, not relative to the element's size.
void ExpectMatrixNear(const float* a, const float* b, float tolerance = 1e-5f) {
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(a[i], b[i], tolerance) << "element " << i;
}

// Rz(z).Ry(y).Rx(x) in this library's order (points turn about z first), as GL builds it when
// the rotations about x, y and z are multiplied in in that order. Degrees.
void EulerMatrix(float x, float y, float z, float out[16]) {
    const float ax[3] = {1, 0, 0}, ay[3] = {0, 1, 0}, az[3] = {0, 0, 1};
    float rx[16], ry[16], rz[16], t[16];
    // MathMatrixRotation takes radians, hence the conversion from degrees.
    MathMatrixRotation(ax, x * static_cast<float>(M_PI) / 180, rx);
    MathMatrixRotation(ay, y * static_cast<float>(M_PI) / 180, ry);
    MathMatrixRotation(az, z * static_cast<float>(M_PI) / 180, rz);
    // The product goes through t so that no call writes over one of its own inputs.
    MathMatrixMult(rz, ry, t);
    MathMatrixMult(t, rx, out);
}

TEST(Math, ScalarsAndVectors) {
    EXPECT_EQ(IntLimit(5, 0, 3), 3);
    EXPECT_EQ(IntLimit(-1, 0, 3), 0);
    EXPECT_EQ(FloatLimit(0.5f, 0, 1), 0.5f);
    // 9.9 becomes 9: the result is truncated, not rounded.
    EXPECT_EQ(int_lerp(0, 10, 0.99f), 9);
    EXPECT_EQ(int_lerp(0, -10, 0.99f), -9); // toward zero
    EXPECT_FLOAT_EQ(flerp4(0, 1, 2, 3, 0.5f, 0.5f), 1.5f);
    float zero[3] = {0, 0, 0};
    // A zero vector has no direction, so the length comes back as 0 and the vector stays zero
    // instead of turning into NaN.
    EXPECT_EQ(VctUnit(zero), 0);
    EXPECT_EQ(zero[0], 0);
    float v[3] = {3, 0, 4};
    // The result is the length before scaling, sqrt(9 + 16) = 5, and the vector is scaled in
    // place, so v[2] becomes 4 / 5.
    EXPECT_EQ(VctUnit(v), 5);
    EXPECT_FLOAT_EQ(v[2], 0.8f);
    const float a[3] = {1, 0, 0}, b[3] = {0, 1, 0};
    float c[3];
    VctCross(a, b, c);
    EXPECT_EQ(c[2], 1);
    VctCross(a, b, const_cast<float*>(a) == c ? c : c); // out may alias
    EXPECT_FLOAT_EQ(VctSignedAngle(a, b), static_cast<float>(M_PI / 2));
    const float tri0[3] = {0, 0, 0}, tri1[3] = {1, 0, 0}, tri2[3] = {0, 1, 0};
    float n[3];
    EXPECT_EQ(VctTriNormal(tri0, tri1, tri2, n, 1e-6f), 1);
    EXPECT_FLOAT_EQ(n[2], 1);
    // Two equal corners span no area, so there is no normal and the answer is 0.
    EXPECT_EQ(VctTriNormal(tri0, tri0, tri1, n, 1e-6f), 0);
    EXPECT_EQ(n[0], 0);
    const float in[3] = {0.6f, -0.8f, 0}, up[3] = {0, 1, 0};
    float r[3];
    EXPECT_EQ(VctTransmission(1, 1, in, up, r), 1); // equal media: straight through
    EXPECT_NEAR(r[0], 0.6f, 1e-6);
    EXPECT_NEAR(r[1], -0.8f, 1e-6);
    // Going from index 1.5 to 1, the sine of the refracted angle would be 1.5 * 0.99 = 1.485,
    // which no angle has.
    const float grazing[3] = {0.99f, -0.141067f, 0};
    EXPECT_EQ(VctTransmission(1.5f, 1, grazing, up, r), 0); // total internal reflection
}

TEST(Math, RaysPlanesAndSpheres) {
    const float o[3] = {0, 0, -10}, dir[3] = {0, 0, 1}, centre[3] = {0, 0, 0};
    float hit[3];
    // The line crosses the sphere at z = -2 and z = 2; the nearer crossing must be reported.
    EXPECT_EQ(MathSphereIntersection(o, dir, centre, 2, hit), 1);
    EXPECT_FLOAT_EQ(hit[2], -2);
    const float inside[3] = {0, 0, 1};
    // A ray that starts inside the sphere counts as no hit, although it leaves through the
    // surface.
    EXPECT_EQ(MathSphereIntersection(inside, dir, centre, 2, hit), 0);
    const float back[3] = {0, 0, -1};
    EXPECT_EQ(MathSphereIntersection(o, back, centre, 2, hit), 0);
    const float miss[3] = {5, 0, -10};
    EXPECT_EQ(MathSphereIntersection(miss, dir, centre, 2, hit), 0);
    // The same ray passes 5 from the centre and misses, but here the answer is the point of the
    // sphere nearest to it, at x = 2.
    EXPECT_EQ(MathSphereClosest(miss, dir, centre, 2, hit), 1);
    EXPECT_FLOAT_EQ(hit[0], 2);
    float a, b, c, d;
    const float p[3] = {0, 0, 3}, normal[3] = {0, 0, 2};
    // Returns the length of the normal, 2, and scales the equation to a unit normal: d is -3 for
    // the plane z = 3, not -6.
    EXPECT_EQ(MathPlaneEquation(p, normal, &a, &b, &c, &d), 2);
    EXPECT_EQ(d, -3);
    EXPECT_EQ(MathPlaneIntersection(o, dir, a, b, c, d, hit), 1);
    EXPECT_FLOAT_EQ(hit[2], 3);
    const float along[3] = {1, 0, 0};
    EXPECT_EQ(MathPlaneIntersection(o, along, a, b, c, d, hit), 0);
    // The distance is signed and in real units: -10 - 3 = -13, although the normal is 2 long.
    EXPECT_FLOAT_EQ(MathPointPlaneDistance(o, p, normal), -13);
    const float q[3] = {0, 3, 0};
    // Here normal serves as the direction of a line through centre, the z axis.
    EXPECT_FLOAT_EQ(MathPointLineDistance(q, centre, normal), 3);
}

TEST(Math, MatrixTests) {
    float id[16], m[16];
    MathMatrixIdentity(id);
    MathMatrixCopy(id, m);
    // An element off by exactly MATH_EPSILON fails the identity test yet passes the equality test,
    // so the two treat the bound differently.
    m[1] = MATH_EPSILON;
    EXPECT_FALSE(MathMatrixIsIdentity(m));
    EXPECT_TRUE(MathMatrixIsEqual(m, id));
    m[1] = 0.00009f;
    EXPECT_TRUE(MathMatrixIsIdentity(m));
    // The axis is deliberately not of unit length; the rotation must still come out orthonormal.
    const float axis[3] = {1, 2, 3};
    float r[16], inv[16], product[16];
    MathMatrixRotation(axis, 0.7f, r);
    EXPECT_TRUE(MathMatrixIsOrthoNormal(r));
    // With a translation added, both inverses must also turn and negate the offset, not just
    // transpose the rotation.
    r[12] = 5;
    r[14] = -2;
    ASSERT_EQ(MathMatrixInvert(r, inv), 1);
    MathMatrixMult(r, inv, product);
    ExpectMatrixNear(product, id);
    MathMatrixInvertOrthoNormal(r, product);
    ExpectMatrixNear(product, inv);
    float mirrored[16];
    MathMatrixCopy(r, mirrored);
    // Negating one row keeps the rows perpendicular and of unit length but flips the determinant
    // to -1.
    for (int i = 8; i < 11; ++i)
        mirrored[i] = -mirrored[i];
    EXPECT_FALSE(MathMatrixIsOrthogonal(mirrored)); // left-handed
    float zeroRow[16];
    MathMatrixCopy(r, zeroRow);
    for (int i = 4; i < 8; ++i)
        zeroRow[i] = 0;
    // A singular matrix answers 0 and sets the output to the identity, replacing the inverse left
    // there earlier.
    EXPECT_EQ(MathMatrixInvert(zeroRow, inv), 0);
    ExpectMatrixNear(inv, id);
    // Zeros on the diagonal force an elimination to swap rows before it can divide by a pivot.
    const float perm[16] = {0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 0, 1, 0, 0, 1, 0};
    ASSERT_EQ(MathMatrixInvert(perm, inv), 1);
    MathMatrixMult(perm, inv, product);
    ExpectMatrixNear(product, id);
    float pt[3] = {1, 0, 0};
    float t[16];
    MathMatrixIdentity(t);
    t[12] = 2;
    // Input and output are the same array, so the routine must not read a component it has already
    // overwritten.
    VctMultMatrix(t, pt, pt);
    EXPECT_EQ(pt[0], 3);
}

TEST(Math, EulerExtraction) {
    float m[16];
    EulerMatrix(20, 30, 40, m);
    EXPECT_NEAR(m[8], std::sin(30 * M_PI / 180), 1e-6);
    float x = 0, y = 0, z = 0;
    MathMatrixExtractXYZRotation(m, 0, 0, 0, &x, &y, &z);
    EXPECT_NEAR(x, 20, 1e-3);
    EXPECT_NEAR(y, 30, 1e-3);
    EXPECT_NEAR(z, 40, 1e-3);
    // At y = 90 the x and z turns share one axis and only their combination can be recovered: x
    // stays 0 and z carries it all.
    EulerMatrix(0, 90, 25, m);
    x = y = z = 0;
    MathMatrixExtractXYZRotation(m, 0, 0, 0, &x, &y, &z);
    EXPECT_NEAR(y, 90, 1e-2);
    EXPECT_EQ(x, 0);
    EXPECT_NEAR(z, std::atan2(m[1], m[5]) * 180 / M_PI, 1e-3);
    // -175 and 185 degrees give the same matrix. The expected 185 lies 15 from the 170 that x
    // holds on entry, where -175 would be a jump of 345.
    EulerMatrix(-175, 10, 0, m);
    x = 170, y = 0, z = 0;
    MathMatrixExtractXYZRotation(m, 185, 10, 0, &x, &y, &z); // reference wraps to -175
    EXPECT_NEAR(x, 185, 1e-2);                               // keeps counting across 180
}

TEST(Math, CubicBasesAndTangents) {
    const float p0[2] = {0, 0}, p1[2] = {1, 0}, p2[2] = {2, 1}, p3[2] = {3, 1};
    float a[2], b[2], c[2], d[2], out[2];
    // Returns the dimension. For y the terms are a = -p0 + 3 p1 - 3 p2 + p3 = -2 and b = 3 p0 - 6
    // p1 + 3 p2 = 3.
    EXPECT_EQ(MathBezierCubicCoeff(2, p0, p1, p2, p3, a, b, c, d), 2);
    EXPECT_EQ(a[1], -2);
    EXPECT_EQ(b[1], 3);
    EXPECT_EQ(c[0], 3);
    MathEvaluateCubic(2, 1, a, b, c, d, out);
    EXPECT_EQ(out[0], 3);
    EXPECT_EQ(out[1], 1);
    EXPECT_EQ(MathBezierCubicCoeff(0, p0, p1, p2, p3, a, b, c, d), 0);
    MathBsplineCubicCoeff(2, p0, p1, p2, p3, a, b, c, d);
    MathEvaluateCubic(2, 0, a, b, c, d, out);
    EXPECT_NEAR(out[0], 1, 1e-6); // (p0 + 4 p1 + p2) / 6
    MathCardinalCubicCoeff(2, 0.5f, p0, p1, p2, p3, a, b, c, d);
    MathEvaluateCubic(2, 1, a, b, c, d, out);
    EXPECT_NEAR(out[0], 2, 1e-6); // runs from p1 to p2
    const float prev[3] = {-4, 0, 0}, cur[3] = {0, 0, 0}, next[3] = {8, 0, 0};
    float left[3], right[3];
    // The neighbours lie 4 and 8 away. With 2 as second argument both handles are 1 long; with 1
    // the right handle is 2 long, a quarter of its own side.
    MathBezierAutoTangents(3, 2, 0, 0, prev, cur, next, left, right);
    EXPECT_FLOAT_EQ(left[0], -1);
    EXPECT_FLOAT_EQ(right[0], 1);
    MathBezierAutoTangents(3, 1, 0, 0, prev, cur, next, left, right);
    EXPECT_FLOAT_EQ(right[0], 2);
    MathBezierAutoTangents(3, 1, 1, 0, prev, cur, next, left, right);
    EXPECT_FLOAT_EQ(left[0], 0);
    EXPECT_FLOAT_EQ(right[0], 2);
    float t[3] = {7, 7, 7};
    // Equal points give no tangent and the answer 0; with dimension 2 the third component must
    // stay untouched.
    EXPECT_EQ(MathCatmullRomTangent(2, cur, cur, t), 0);
    EXPECT_EQ(t[2], 7);
}

TEST(Math, LinearSystem) {
    std::vector<float> rows = {2, 1, 1, 3};
    std::vector<float> rhs = {3, 5};
    // The solver takes arrays of row pointers and works in place, so the solution lands in rhs and
    // the inverse in rows.
    float* a[2] = {&rows[0], &rows[2]};
    float* b[2] = {&rhs[0], &rhs[1]};
    ASSERT_EQ(MathMatrixSolveLinearSystem(a, 2, b, 1), 1);
    // 2x + y = 3 and x + 3y = 5 give x = 0.8 and y = 1.4; the determinant is 5, so the inverse
    // starts with 3 / 5.
    EXPECT_NEAR(rhs[0], 0.8f, 1e-6);
    EXPECT_NEAR(rhs[1], 1.4f, 1e-6);
    EXPECT_NEAR(rows[0], 0.6f, 1e-6); // the inverse
    std::vector<float> zero(4, 0);
    float* z[2] = {&zero[0], &zero[2]};
    EXPECT_EQ(MathMatrixSolveLinearSystem(z, 2, b, 0), 0);
}

} // namespace
