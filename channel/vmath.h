// Vector and matrix math of the 3D pages, the camera and the motion paths: 3-vectors, planes,
// spheres, 4x4 matrices in the memory order the GL matrix calls take (points are row vectors,
// the translation in elements 12 to 14), Euler angles, cubic bases and a linear-system solver.
// One tolerance, 0.0001, for zero lengths and equality. Angles are radians unless noted.
// (The functions that read the GL matrix stack belong to the display side.)
#pragma once

constexpr float MATH_EPSILON = 0.0001f;

int IntLimit(int v, int lo, int hi);
float FloatLimit(float v, float lo, float hi);
void VctZero(float v[3]);
void VctOne(float v[3]);
void VctSet(float v[3], float x, float y, float z);
void VctCopy(const float src[3], float dst[3]);
void VctAdd(const float a[3], const float b[3], float out[3]);
void VctSub(const float a[3], const float b[3], float out[3]);
void VctMult(const float a[3], const float b[3], float out[3]);
void VctDiv(const float a[3], const float b[3], float out[3]);
void VctScale(float s, const float v[3], float out[3]);
void VctAddScale(float s, const float a[3], const float b[3], float out[3]);
void VctComb(float s, const float a[3], float t, const float b[3], float out[3]);
float VctLen(const float v[3]);
float VctDst(const float a[3], const float b[3]);
float VctDot(const float a[3], const float b[3]);
float VctUnit(float v[3]);
void VctCross(const float a[3], const float b[3], float out[3]);
int int_lerp(int a, int b, float t);
float float_lerp(float a, float b, float t);
void vct_lerp(const float a[3], const float b[3], float t, float out[3]);
float flerp4(float c00, float c10, float c01, float c11, float u, float v);
void vct_lerp4(const float a[3], const float b[3], const float c[3], const float d[3], float u,
               float v, float out[3]);
void VctPrint(const float v[3]);
void VctSpecular(const float i[3], const float n[3], float out[3]);
int VctTransmission(float ior1, float ior2, const float i[3], const float n[3], float out[3]);
int VctTriNormal(const float p0[3], const float p1[3], const float p2[3], float out[3], float eps);
float VctAngle(const float a[3], const float b[3]);
float VctSignedAngle(const float a[3], const float b[3]);

float MathPointLineDistance(const float p[3], const float q[3], const float d[3]);
float MathPlaneEquation(const float p[3], const float n[3], float* a, float* b, float* c, float* d);
float MathPointPlaneDistance(const float p[3], const float q[3], const float n[3]);
int MathPlaneIntersection(const float o[3], const float dir[3], float a, float b, float c, float d,
                          float out[3]);
int MathSphereIntersection(const float o[3], const float dir[3], const float centre[3], float r,
                           float out[3]);
int MathSphereClosest(const float o[3], const float dir[3], const float centre[3], float r,
                      float out[3]);
void VctMultMatrix(const float m[16], const float v[3], float out[3]);

void MathMatrixIdentity(float m[16]);
void MathMatrixLoadIdentity();
void MathMatrixCopy(const float src[16], float dst[16]);
void MathMatrixTranspose(const float src[16], float dst[16]);
int MathMatrixIsEqual(const float a[16], const float b[16]);
int MathMatrixIsIdentity(const float m[16]);
int MathMatrixIsOrthogonal(const float m[16]);
int MathMatrixIsOrthoNormal(const float m[16]);
void MathMatrixMult(const float a[16], const float b[16], float out[16]);
int MathMatrixInvert(const float m[16], float out[16]);
void MathMatrixInvertOrthoNormal(const float m[16], float out[16]);
void MathMatrixRotation(const float axis[3], float angle, float out[16]);
// Euler angles in degrees of a matrix Rz.Ry.Rx, nearest to the references, each unwrapped
// against the value its output holds on entry.
void MathMatrixExtractXYZRotation(const float m[16], float rx, float ry, float rz, float* x,
                                  float* y, float* z);
void MatrixGetShear(float a, float b, float c, float out[16]);
void MathMatrixDump(const float m[16]);

int MathBezierCubicCoeff(int n, const float* p0, const float* p1, const float* p2, const float* p3,
                         float* a, float* b, float* c, float* d);
int MathBsplineCubicCoeff(int n, const float* p0, const float* p1, const float* p2, const float* p3,
                          float* a, float* b, float* c, float* d);
int MathCardinalCubicCoeff(int n, float t, const float* p0, const float* p1, const float* p2,
                           const float* p3, float* a, float* b, float* c, float* d);
void MathEvaluateCubic(int n, float t, const float* a, const float* b, const float* c,
                       const float* d, float* out);
int MathCatmullRomTangent(int dim, const float a[3], const float b[3], float out[3]);
void MathBezierAutoTangents(int dim, int mode, int first, int last, const float prev[3],
                            const float cur[3], const float next[3], float left[3], float right[3]);
// Solves A.X = B in place (a: n rows of n, b: n rows of m); A becomes its inverse. 0: singular.
int MathMatrixSolveLinearSystem(float** a, int n, float** b, int m);
