// The warp and morph page's renderer: texture objects loaded from the page's sources (the front
// with the matte as its alpha), each warp drawn textured (the destination mesh's patches with the
// source mesh's points as texture coordinates, the nearer fold winning by depth) or through the
// patch render mode, and the interactive pass that composes the warped layers into the viewer.
#pragma once

#include "morph/morfrecord.h"
#include "morph/morftexture.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// One GL texture object of the page and what it holds.
struct MorfTexture {
    unsigned Name = 0;
    MorfTexParam Param{};
    int32_t Key1 = -1, Key2 = -1; // the framestore frames loaded (-1 none)
    int Depth = 0;
    int Parity = -1; // the line parity of the one field it holds, -1 the whole frame
};
// The front (with the matte as alpha), the back, and the matte alone (drawn with no front).
extern MorfTexture MorfFrontTexture, MorfBackTexture, MorfMatteTexture;
// 1 (the default): in field mode each layer keeps a texture for either field's rows, loaded once
// per source frame; 0 loads both fields into one texture in turn (the benchmark measures the
// difference).
extern int MorfTexturePerField;

// The memory the page lends the cache of prepared texture images (its spare frame buffers);
// none: every image is built in a scratch image of its own.
void MorfSetTextureCacheMemory(void* memory, size_t bytes);
// Lays the cache out for texture images of these parameters (and of one field's rows, parity 0
// or 1, or of whole frames, -1) unless it already is (the sources are then read again: images of
// another size are gone); 1 when it did.
int MorfPrepareTextureCache(const MorfTexParam& p, int depth, int parity = -1);
// Texture images built from a frame, and loaded ready from the cache (counted for tests).
extern int MorfTextureBuilds, MorfTextureCacheLoads;

// Builds a texture image in memory: the frame (three channels a pixel at the depth: bytes, or
// 16-bit words holding the level x 16) point-resized to the used size, placed inside the border,
// the border and the rest repeating the nearest edge pixel; alpha from the matte's first channel
// (opaque without one). Four bytes a texel at 8 bits, four 16-bit words at 12. With a parity of 0
// or 1 only the rows of that parity (one video field) are resized into the used height, so that
// a field's texture never mixes in the other field's rows.
void MorfBuildTextureImage(const void* rgb, const void* matte, int width, int height, int depth,
                           const MorfTexParam& p, void* out, int parity = -1);
// 1 builds texture images through the window (the GL's pixel zoom, the matte routed into alpha
// through the colour matrix, the texels copied into the texture) whenever the window is large
// enough, as on boards that stage images there (GraphicsILBuffers); 0, the default on a GL
// where they are built in memory. Builds through the window are counted.
extern int MorfTextureThroughWindow;
extern int MorfTextureWindowBuilds;
// Loads the frame into the texture object when the keys differ from what it holds; 1 when it
// loaded. With fromCache (interactive passes) the image is taken ready from the cache when it
// holds the keys, else built into the entry it claims for them; rgb may then be null for a
// frame that the cache stood in for.
// parity 0 or 1 builds the texture of one field's rows (field mode), -1 of the whole frame.
int MorfLoadTexture(MorfTexture* t, const MorfTexParam& p, int32_t key1, int32_t key2,
                    const void* rgb, const void* matte, int width, int height, int depth,
                    int fromCache = 0, int parity = -1);
// Forgets what the texture objects hold (entry, a new frame size).
void MorfForgetTextures();

// The texture size for a frame of the page, from the record's precision and repeat and the
// board's measured limits; returns whether two textures fit together.
int MorfPassTextureSize(const MorfRecord* r, int width, int height, int processing,
                        MorfTexParam* p);

// Draws one warp into the current GL context: view takes image points to the window (or clip)
// coordinates; the destination mesh of group dstGroup is drawn with the points of the source mesh
// of srcGroup; colour multiplies the picture. textured 1 draws through the texture, 0 through the
// patch render mode from the image in memory. A mesh without patches is drawn as the identity
// (the whole frame, unwarped). Nothing is drawn through a singular placement.
void MorfDrawWarp(MorfRecord* r, int dstGroup, int srcGroup, const MorfTexture& texture,
                  const void* rgb, const void* matte, int width, int height, const float view[16],
                  const float colour[4], int textured);

// The warped layers of the interactive pass over the flat ones already in the viewer
// (MorfComposeFlat), by the dissolve d (0..1) and the layers' textures keyed by MorfFrameFront,
// MorfFrameBack and MorfFrameMatte: a warped back over a flat front by d, else replacing it; a
// warped front through its warped matte m by e = 1 - d: e x m x front + (1 - e x m) x picture;
// with no front the warped matte added by 1 - d. A flat front through the matte is drawn here
// whole, over what the viewer was given: the matte warped through the front's meshes by 1 - d,
// times the front unwarped, the flat back over it by d. Textured when TextureInteract is on. GL
// is left with blending, depth test and texturing off and the colour mask on red, green and blue.
void MorfInteractivePass(MorfRecord* r, float d, const void* front, const void* back,
                         const void* matte, int width, int height, int depth, const float view[16]);

// 1 while the page's process runs: the viewer's result view shows the output frame.
extern int MorfProcessing;

// The video field an output frame is rendering: 0 the first (at the frame), 1 the second (half a
// frame later); -1 outside an output frame, where the record's FieldInteract says which field
// the viewer shows.
extern int MorfRenderField;
// The line parity of the rows the warps sample in field mode (FieldMode on): the first field's
// (VideoFieldParity of field 1) or the second's; -1 when whole frames are drawn.
int MorfFieldParity(const MorfRecord* r);

// Asked between samples and tiles of an output frame: nonzero ends it (a pen press).
using MorfInterruptCheck = int (*)();
extern MorfInterruptCheck MorfOutputInterrupted;

// Whether output frames of this size are textured: TextureRender on and the frame within the
// largest texture (a larger one would be drawn from a reduced image).
int MorfOutputTextured(const MorfRecord* r, int width, int height);
// How the last output frame accumulated its samples: 0 not at all (one sample), 1 in memory,
// 2 in the GL's accumulation buffer.
extern int MorfAccumulationUsed;
// 1 uses the GL's accumulation buffer on an sRGB-encoded window too (tests measure it there).
extern int MorfAccumulateEncoded;

// Renders the output frame of the record at the page's current pose into out (three channels at
// the depth), tile by tile in tiles of at most tileWidth x tileHeight pixels of the current
// drawable: the flat layers composed in memory and written unjittered, the warps textured
// (MorfOutputTextured) or patch-rendered, Samples jittered passes by the kernel width averaged
// in the GL's accumulation buffer when the visual has one (GraphicsAcbuf), the tiles are 8-bit
// and the window's codes linear, in memory otherwise; one sample is read directly. At 12 bits the
// tiles are drawn into the 16-bit off-screen buffer when there is one. Returns 1 when the frame is
// complete, 0 when an interrupt ended it (out then holds the tiles finished).
int MorfRenderFrame(MorfRecord* r, float d, const void* front, const void* back, const void* matte,
                    void* out, int width, int height, int depth, int tileWidth, int tileHeight);

// The output frame at a page frame: the page moved there (channels and meshes posed), the
// dissolve read from its channel, the frame rendered; with FieldMode 1 the second field
// rendered half a frame later from the same sources into second (a scratch frame when null) and
// interlaced into out, the dominant field's rows from the first. The page is left at frame.
int MorfRenderOutput(MorfRecord* r, float frame, const void* front, const void* back,
                     const void* matte, void* out, void* second, int width, int height, int depth,
                     int tileWidth, int tileHeight);
