// Matrix and projection library: 4 x 4 homogeneous matrices of 16 floats in OpenGL element
// order (row r, column c at index 4c + r; 12, 13, 14 hold the translation), points and vectors
// as columns transformed as M times v. Builds the matrices the GL calls would build, combines,
// inverts and applies them on the host, and maps between viewport pixels and normalized
// coordinates. Every result goes to caller storage; the functions that combine or transform
// work through a temporary, so the output may be one of the inputs. Nothing is checked:
// degenerate arguments give non-finite elements.
//
// Viewport: 4 floats {left, right, bottom, top} in window pixels whose centres are at whole
// numbers. Angles are in degrees except for mh3d_gl_rotate and mh3d_gl_polarview (tenths).
#pragma once

void mh3d_gl_translate(float x, float y, float z, float m[16]);
void mh3d_gl_scale(float x, float y, float z, float m[16]);
// Rotation about the unit axis named by the low 8 bits of axis ('x', 'y', 'z', either case);
// any other axis gives the identity.
void mh3d_gl_rot(float angle, int axis, float m[16]);
void mh3d_gl_rotate(int tenths, int axis, float m[16]);

void mh3d_gl_ortho2(float left, float right, float bottom, float top, float m[16]);
void mh3d_gl_ortho(float left, float right, float bottom, float top, float near, float far,
                   float m[16]);
void mh3d_gl_perspective(float fovy, float aspect, float near, float far, float m[16]);
// The perspective frustum, as glFrustum.
void mh3d_gl_window(float left, float right, float bottom, float top, float near, float far,
                    float m[16]);

// A frustum for one eye of a stereo pair converging at distance `convergence`, followed by the
// eye's shift of -eyeOffset along x. stereo_perspective multiplies the current OpenGL matrix by
// it (main process only); mh3d_stereo_perspective builds it.
void stereo_perspective(float fovy, float aspect, float near, float far, float convergence,
                        float eyeOffset);
void mh3d_stereo_perspective(float fovy, float aspect, float near, float far, float convergence,
                             float eyeOffset, float m[16]);

// Zoom z and pan in normalized coordinates: a point p becomes z * (p + pan).
void mh3d_normalized_zoom_pan(float panX, float panY, float zoom, float m[16]);
// The window position (*outX, *outY) of (x, y) after panning by (panX, panY) and zooming by
// zoom about the viewport's centre, and the normalized matrix that does the same.
void mh3d_viewport_zoom_pan(float x, float y, float panX, float panY, float zoom,
                            const float viewport[4], int* outX, int* outY, float m[16]);

// The outer pixel edges of the viewport map to -1 and +1.
void viewport_to_normalized_v2d(float x, float y, const float viewport[4], float* nx, float* ny);
void v2d_normalized_to_viewport(float nx, float ny, const float viewport[4], float* x, float* y);
// Pixel centres: left and right themselves map to -1 and +1; depth from zNear..zFar likewise.
void viewport_to_normalized_vh3d(short x, short y, int z, const float viewport[4], int zNear,
                                 int zFar, float h[4]);
void vh3d_normalized_to_viewport(const float h[4], const float viewport[4], int zNear, int zFar,
                                 short* x, short* y, int* z);

// Viewing matrices. polarview: T(0, 0, -distance) Rz(-twist) Rx(-incidence) Rz(-azimuth), angles
// in tenths of a degree. lookat: from the viewpoint towards the reference point with y up, then
// twisted (degrees) about the line of sight.
void mh3d_gl_polarview(float distance, int azimuth, int incidence, int twist, float m[16]);
void mh3d_gl_lookat(float vx, float vy, float vz, float px, float py, float pz, float twist,
                    float m[16]);

void mh3d_add(float out[16], const float a[16], const float b[16]);
void mh3d_sub(float out[16], const float a[16], const float b[16]);
void mh3d_scale(float out[16], float factor, const float a[16]);
// out = b times a in the column-vector sense: the result applies a first, then b. So
// mh3d_mul(M, T, M) appends T as glMultMatrixf(T) would, mh3d_mul(M, M, T) puts T in front.
void mh3d_mul(float out[16], const float a[16], const float b[16]);
float mh3d_determinant(const float m[16]);
// Cofactor of the element at index 4i + j (column i, row j).
float mh3d_cofactor(const float m[16], int i, int j);
// Inverse of m given its determinant (from mh3d_determinant; not tested for 0).
void mh3d_invert(float out[16], float determinant, const float m[16]);
void mh3d_transpose(float out[16], const float m[16]);

// out = M times v.
void mh3d_transform_point_H3D(float out[4], const float m[16], const float v[4]);
// The upper-left 3 x 3 of M applied to x, y, z; w passes through unchanged.
void mh3d_transform_vector_H3D(float out[4], const float m[16], const float v[4]);
// The 3D forms extend v with w = 1, transform, and divide x, y, z by the resulting w.
void mh3d_transform_point_3D(float out[3], const float m[16], const float v[3]);
void mh3d_transform_vector_3D(float out[3], const float m[16], const float v[3]);
