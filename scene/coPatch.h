// Patch meshes and their drawing. A surface lays an image on a patch (square, bilinear or
// bicubic) and draws it as a mesh of one vertex per pixel, or one every step pixels in quick
// mode: the evaluators fill the vertex and normal arrays, the drawing functions give the
// image's pixels as vertex colours (or a shadow matte's values as alpha, or texture
// coordinates) over that mesh or over the flat pixel grid, and the editing aids draw the
// patch's outline, tangents, handles and normals. Drawing happens in the caller's GL context
// and matrices; only the transparency state is module-wide.
#pragma once

#include <cstdint>

struct ChCameraRecord;

// Control point (i, j) at index 4 i + j: i along the image's x (u), j along its y (v).
struct CoPatchGrid {
    float point[16][3];
};

// The last column and row of every mesh lie this fraction of the extent (or, on the pixel grid,
// this many pixels) beyond the patch's far edge.
extern const float last_poly_add;

// Vertex counts of an nx x ny image at a step: ceil((n - 1) / step) + 1, at least 2 (a mesh
// under two columns or rows is one interval spanning the extent); 0 for an empty image.
void CoPatchComputeSize(int nx, int ny, int step, int* countX, int* countY);
void CoPatchComputeXYSteps(float width, float height, int nx, int ny, int countX, int countY,
                           int remX, int remY, float* stepX, float* lastStepX, float* stepY,
                           float* lastStepY);
// Meshes: vertices (and normals when not null) of countX x countY entries of three floats, row
// after row; flip reverses the normals.
void CoPatchComputeSquare(const CoPatchGrid* grid, int nx, int ny, float* vertices, float* normals,
                          int flip);
void CoPatchComputeBilinear(const CoPatchGrid* grid, int nx, int ny, float* vertices,
                            float* normals, int flip);
void CoPatchComputeBicubic(const CoPatchGrid* grid, int nx, int ny, float* vertices, float* normals,
                           int flip);
void CoPatchComputeSquareQuick(const CoPatchGrid* grid, int nx, int ny, int step, float* vertices,
                               float* normals, int flip);
void CoPatchComputeBilinearQuick(const CoPatchGrid* grid, int nx, int ny, int step, float* vertices,
                                 float* normals, int flip);
void CoPatchComputeBicubicQuick(const CoPatchGrid* grid, int nx, int ny, int step, float* vertices,
                                float* normals, int flip);

// Range arithmetic shared with the drawing: an inclusive pixel range onto vertex columns (and
// rows as strips) of a step.
void coPatchColumnRange(int n, int first, int last, int step, int* start, int* count, int* rem,
                        int* total);
void coPatchRowRange(int n, int first, int last, int step, int exactRows, int* start, int* count,
                     int* rem);
void coPatchMeshCounts(int nx, int ny, int step, int* countX, int* countY, int* remX, int* remY);
void coPatchComputeNormals(int countX, int countY, const float* vertices, float* normals, int flip);

// Drawing state: transparency and its alpha table (8 bits: 256 bytes; 12 bits: 4096 16-bit
// values). Returns nonzero when something stays visible.
int CoPatchSetTransparency(float transparency, int depth, const uint16_t* curve);
extern float coPatchTransparency;
extern float coPatchOpacity;
extern int coPatchUseAlphaTable;
extern union CoPatchAlphaTable {
    uint8_t table8[256];
    uint16_t table12[4096];
} coPatchAlphaTable;

// An unlit image over every pixel of the flat grid (no quick step, no field rows) as one
// textured quad reaching half a pixel beyond the outer pixel centres: the strips' colours at the
// pixel centres, the crop's last column and row covered, far fewer vertices. False when it
// cannot be drawn so (lighting on, no texture of that size): the strips must draw it.
bool CoPatchDrawSquareQuad(int nx, int ny, int x0, int y0, int x1, int y1, const void* pixels,
                           int depth, int skipClear);
// Image, shadow and texture over the pixel grid and over a mesh. depth is 8 or 12.
void CoPatchDrawSquareNew(int nx, int ny, int x0, int y0, int x1, int y1, int xStep, int yStep,
                          int exactRows, const void* pixels, int depth, int skipClear, int lighting,
                          int flip);
void CoPatchDrawSquareShadowNew(int nx, int ny, int x0, int y0, int x1, int y1, int xStep,
                                int yStep, int exactRows, const void* shadow, int depth,
                                int channels, int skipClear, float red, float green, float blue,
                                float alpha);
void CoPatchDrawSquareTextureNew(int nx, int ny, int x0, int y0, int x1, int y1, int step, float s0,
                                 float ds, float t0, float dt, int rowStep, int lighting, int flip,
                                 int extendX, int extendY, float red, float green, float blue,
                                 float alpha);
void CoPatchDrawMeshNew(const float* vertices, const float* normals, int nx, int ny, int x0, int y0,
                        int x1, int y1, int xStep, int yStep, int exactRows, const void* pixels,
                        int depth, int skipClear);
void CoPatchDrawMeshShadowNew(const float* vertices, int nx, int ny, int x0, int y0, int x1, int y1,
                              int xStep, int yStep, int exactRows, const void* shadow, int depth,
                              int channels, int skipClear, float red, float green, float blue,
                              float alpha);
void CoPatchDrawMeshTextureNew(const float* vertices, const float* normals, int nx, int ny, int x0,
                               int y0, int x1, int y1, int step, float s0, float ds, float t0,
                               float dt, int rowStep, int extendX, int extendY, float red,
                               float green, float blue, float alpha);
// A whole quick mesh of ceil(nx / step) x ceil(ny / step) vertices, textured; colour is packed
// bytes R, G, B, A (white when null).
void CoPatchDrawMeshQuickTexture(const float* vertices, const float* normals, int nx, int ny,
                                 int step, float ignored1, float sMax, float ignored2, float tMax,
                                 const uint8_t* colour);

// Editing aids. Types: 2 bilinear outline, 4 bicubic tangents.
void CoPatchDrawWireFrame(const CoPatchGrid* grid, int type);
void CoPatchDrawWireFrameQuick(const float* vertices, int nx, int ny, int step, int outlineOnly);
// Handle -1: every handle, each under its pick name 4 j + i; 0 to 15: that point alone.
void CoPatchDrawHandles(const ChCameraRecord* camera, const float matrix[16],
                        const CoPatchGrid* grid, int type, int handle);
void CoPatchDrawNormals(const float* vertices, const float* normals, int nx, int ny, int step);
void CoPatchDrawBilinear(const CoPatchGrid* grid);
void CoPatchDrawBicubic(const CoPatchGrid* grid, int unused);
