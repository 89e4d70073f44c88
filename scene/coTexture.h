// The program-wide texture manager: one table of texture slots, each an OpenGL texture object
// with the image region it holds, its size, its cost in texture memory and an age. Regions of
// frame buffers are loaded into slots (CoTextureLoadOne) that are reused while the image stays
// the same and released oldest first when texture memory runs short. The GL is measured once
// (extensions, the largest texture per component count and depth, memory banks) and every
// texture kept within those limits. Main process only, with the GL context current.
#pragma once

#include <GL/gl.h>

#include <cstdint>

struct CoTextureSlot {
    void* source; // the image the texture was loaded from, not owned
    int32_t depth;
    int32_t format;
    uint32_t loadFlags;
    int16_t components;
    int16_t x1, x2, y1, y2; // inclusive region loaded (x1 -2 forces a new region)
    int16_t rowStep;        // 1 for a frame, 2 for a field (set by the texture node)
    int16_t columns, rows;
    int16_t textureWidth, textureHeight;
    int16_t field; // -1 whole frame, else the parity of the first row
    int16_t zoomedWidth, zoomedHeight;
    // Texels that may hold something other than zero: the whole texture after a definition,
    // the loaded area after a load that cleared the rest (so an equal reload clears nothing).
    int16_t filledWidth, filledHeight;
    int64_t cost; // texture width x height x bytes per channel, in texel units
    int16_t pendingLoads;
    int16_t regionChanged;
    int16_t needsDefinition;
    int16_t needsEnvironment;
    int16_t used; // bound during the current image
    int32_t state;
    GLuint name;
    uint64_t age; // smaller is older
    int16_t zoom;
    float sOffset, tOffset;
    float zoomX, zoomY;
    float sPerPixel, tPerPixel;
    float sExtent, tExtent;
    int32_t axisMatrixPresent;
    float axisMatrix[16];
    int32_t textureMatrixPresent;
    float inverseWorld[16];
    float generation[16];
    float savedTextureMatrix[16];
    int32_t coordinateMode; // 0 plane, 1 reflection, 2 uv, 3 cylinder
};

enum CoTextureSlotState : int32_t {
    CO_TEXTURE_FREE = 0,
    CO_TEXTURE_ALLOCATED = 1,
    CO_TEXTURE_LOADED = 2,
    CO_TEXTURE_KEPT = 3,
};

// Load flags of CoTextureLoadOne.
enum CoTextureLoadFlags : uint32_t {
    CO_TEXTURE_FIELD = 2,          // every second row, from the region's first row
    CO_TEXTURE_INVERT_MATTE = 4,   // alpha = 1 - blue for a matte
    CO_TEXTURE_OPAQUE_BORDER = 8,  // opaque black border when clamping to the border
    CO_TEXTURE_REPEAT = 0x10,      // tiling: repeat, zoom to fill, no clearing
    CO_TEXTURE_SMOOTH_ZOOM = 0x20, // zoom with the cubic filter instead of point sampling
    CO_TEXTURE_KEEP_BACK = 0x40    // a load staged through the back buffer puts its pixels back
};

struct CoTextureTile {
    int32_t x1, y1, x2, y2;
    int16_t lastInRow, lastRow;
};

// What the GL offers, measured once (coTextureMeasure) or described by hand for a board under
// test. Sizes are {width, height}; row 0 of maxSize for 8-bit channels, row 1 for deeper ones.
struct CoTextureBoard {
    int board; // display layer board index (GRAPHICS_*), GRAPHICS_BOARDS when unknown
    int fastDefine;
    int clampToBorder, clampToEdge;
    int lookupTables;
    int maxSize[2][4][2];
    int banks;
    int lutSize;
};

// Switches read at initialisation: with CoTextureNoFastDefine set the sub-image path is not
// used even when the GL offers it (as on GLs without those extensions).
extern int CoTextureNoFastDefine;
extern int CoTextureLookupTablesSupported;
extern int CoTextureFastDefine;
extern float texture_offset;
extern int bindit, texture_pref_width, doClear, afterClear;
// Texels handed to the GL by definitions and sub-image loads since start (for tests and the
// benchmark: an unchanged reload adds nothing).
extern uint64_t CoTextureUploadedTexels;

// Measures the current GL into board.
void coTextureMeasure(CoTextureBoard* board);
void CoTextureInitialize(int imageWidth, int imageHeight, int frameBufferStaging);
// The set-up of CoTextureInitialize from a board description (tests describe their board).
void CoTextureInitializeBoard(const CoTextureBoard* board, int imageWidth, int imageHeight,
                              int frameBufferStaging);
// Releases every slot and the zero buffer; the next CoTextureInitialize measures again.
void CoTextureUnInitialize();

void CoTextureSetTmpBuffer(void* buffer);
int CoTextureCapabilities(int mask);
int CoTextureGetMaxSize(int components, int depth, int* width, int* height);
int CoTextureGetLUTSize();
int CoTextureClampToBorder();
int CoTextureClampToEdge();
int CoTextureMemoryBanks();
// Nonzero when loads are staged through the back buffer (drawn there, then copied).
int CoTextureFrameBufferStaging();
// Texture memory of one bank and of all, in texel units.
int64_t CoTextureBankMemory();
int64_t CoTextureTotalMemory();

// The texture size for a region of w x h pixels.
void coTextureFitSize(int w, int h, int components, int depth, int rowStep, int preferWidth,
                      int* tw, int* th);

CoTextureSlot* CoTextureLoadOne(void* image, int depth, int format, int components, int imageWidth,
                                int imageHeight, uint32_t flags, int x1, int y1, int x2, int y2,
                                int force);
void CoTextureGetCoords(const CoTextureSlot* slot, float* sOffset, float* sPerPixel, float* tOffset,
                        float* tPerPixel);
CoTextureSlot* CoTextureFindMatch(void* image, int depth, int components, uint32_t flags, int tw,
                                  int th, int field);
void CoTextureBind(CoTextureSlot* slot);
void CoTextureUnBind(CoTextureSlot* slot);
void CoTextureLoadMemory(CoTextureSlot* slot, GLenum format, GLenum type, const void* pixels);
void CoTextureGetMemory(CoTextureSlot* slot, GLenum format, GLenum type, void* pixels);
int64_t CoTextureRelease(CoTextureSlot* slot, int deleteTexture);
void CoTextureTouchDefinition();

// The slot table as it stands (tests and diagnostics).
int CoTextureSlotCount();
CoTextureSlot* CoTextureSlotAt(int index);

int CoTextureRectFits(int x1, int y1, int x2, int y2, int rowStep, int depth);
CoTextureTile* CoTextureGetSubdiv(int whole, int x1, int y1, int x2, int y2, int rowStep, int align,
                                  int depth, int* count);
void CoTextureDisposeSubdiv(CoTextureTile** tiles);

// Texture colour tables on the texel's alpha (depth 8: n bytes; 12: n 16-bit values), loaded
// once and enabled around the drawing they apply to.
void CoTextureColorTableLoad(int depth, int n, const void* values);
void CoTextureColorTableEnable(int on);
// Nonzero when the tables are emulated by a fragment program (no GL_SGI_color_table).
int coTextureLutEmulated();
void coTextureLutForget();

void CoTextureStartImage();
void CoTextureEndImage();
void CoTextureTouchImage();
void CoTextureStartTraversal();
void CoTextureEndTraversal();
