// The surface grids of the 3D compositing page over the processor pool: the vertices of
// bilinear and bicubic patches, the normals of a vertex grid, and the displacement of a grid by
// a channel of a layer image along the axes or along the normals. The scene's surface drawing
// calls them through its callback slots (scene/coSurface.h); rows are handed out one at a time
// to whichever processor is free, and each row is written by one worker only, so the grids are
// the same bytes whatever the number of workers. Main process only: one job at a time.
#pragma once

struct CoPatchGrid;

// Normals of a columns x rows grid of x, y, z vertices: the unit cross product of each cell's
// two edges, the last column and row repeating their neighbours; flip reverses every normal. A
// cell of zero area takes the normal of the last cell before it in the row that has one (else of
// the first after it), else faces the viewer (0, 0, 1) (or away, flipped): never a NaN.
void ActionComputeNormals(int columns, int rows, const float* vertices, float* normals, int flip);

// The scene's evaluators: width x height vertices of the patch (at least two a side), and,
// when normals is not null, their normals.
void ActionBilinear(const CoPatchGrid* grid, int width, int height, float* vertices, float* normals,
                    int flip);
void ActionBicubic(const CoPatchGrid* grid, int width, int height, float* vertices, float* normals,
                   int flip);

// The scene's displacement: image is the layer's four-channel frame (FrameWidth x FrameHeight at
// the program depth), mode the channel (1 to 3 red, green, blue; 4 to 6 the Y, U, V of the
// image), direction 1 along the normals of a bilinear or bicubic surface, type the surface
// shape, params {x %, y %, z, z offset, softness in pixels}; the grid has columns x rows vertices
// one every step pixels.
void ActionDisplace(void* image, int matteFlag, int mode, int direction, int type,
                    const float params[5], int columns, int rows, int step, float* vertices,
                    float* normals, int normalsOn, int flip);

// Installs the three above as the surface module's evaluators and displacement.
void ActionInstallGridCallbacks();
