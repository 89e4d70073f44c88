// The warp and morph page's renderer: textures from the sources, textured and patch-rendered
// warps, and the interactive pass.
#include "morph/morfrender.h"
#include "channel/channel.h"
#include "composite/render.h"
#include "composite/subpixel.h"
#include "display/glformats.h"
#include "display/graphics.h"
#include "ip/ipinterlace.h"
#include "morph/meshdecimate.h"
#include "morph/meshdraw.h"
#include "morph/meshrender.h"
#include "morph/morfchannels.h"
#include "morph/morfsources.h"
#include "morph/morfview.h"

#include <GL/gl.h>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#ifndef GL_CLAMP_TO_EDGE
#define GL_CLAMP_TO_EDGE 0x812F
#endif

MorfTexture MorfFrontTexture, MorfBackTexture, MorfMatteTexture;

namespace {

std::vector<uint8_t> TextureScratch; // the texture image being built

void CheckDepth(int depth, const char* who) {
    if (depth == 8 || depth == 12) return;
    std::fprintf(stderr, "%s: depth %d is neither 8 nor 12 bits\n", who, depth);
    std::abort();
}

// The source column of texel c of n used texels over a frame of size pixels, the border
// and the texels beyond the used ones repeating the nearest edge.
int SourceIndex(int c, int border, float zoom, int size) {
    const float at = (float(c - border) + 0.5f) / std::max(zoom, 1e-6f);
    return std::clamp(int(std::floor(at)), 0, std::max(size - 1, 0));
}

// The texture matrix: mesh points of the source group to texture coordinates.
void TextureMatrix(int srcGroup, const MorfTexParam& p, float out[16]) {
    float placement[16];
    MorfGroupMatrix(srcGroup, placement);
    float tex[16] = {};
    tex[0] = p.ScaleX;
    tex[5] = p.ScaleY;
    tex[10] = tex[15] = 1;
    tex[12] = p.OffsetX;
    tex[13] = p.OffsetY;
    MorfMultiplyMatrix(tex, placement, out);
}

bool HasPatches(MeshRecord* m) {
    return m && MeshNumberOfEntries(m, MeshTypePatch) > 0;
}

} // namespace

void MorfBuildTextureImage(const void* rgb, const void* matte, int width, int height, int depth,
                           const MorfTexParam& p, void* out) {
    CheckDepth(depth, "MorfBuildTextureImage");
    if (!rgb || !out || width <= 0 || height <= 0 || p.TexWidth <= 0 || p.TexHeight <= 0) return;
    std::vector<int> columns(size_t(p.TexWidth));
    for (int c = 0; c < p.TexWidth; ++c)
        columns[size_t(c)] = SourceIndex(c, p.BorderX, p.ZoomX, width);
    for (int row = 0; row < p.TexHeight; ++row) {
        const size_t y = size_t(SourceIndex(row, p.BorderY, p.ZoomY, height));
        for (int c = 0; c < p.TexWidth; ++c) {
            const size_t from = (y * size_t(width) + size_t(columns[size_t(c)])) * 3;
            const size_t to = (size_t(row) * size_t(p.TexWidth) + size_t(c)) * 4;
            if (depth == 8) {
                auto* o = static_cast<uint8_t*>(out) + to;
                const auto* i = static_cast<const uint8_t*>(rgb) + from;
                o[0] = i[0], o[1] = i[1], o[2] = i[2];
                o[3] = matte ? static_cast<const uint8_t*>(matte)[from] : 255;
            } else {
                auto* o = static_cast<uint16_t*>(out) + to;
                const auto* i = static_cast<const uint16_t*>(rgb) + from;
                // Words hold the level x 16; spread to the full 16 bits as GL reads them.
                auto full = [](uint16_t w) { return uint16_t((w >> 4) * 65535 / 4095); };
                o[0] = full(i[0]), o[1] = full(i[1]), o[2] = full(i[2]);
                o[3] = matte ? full(static_cast<const uint16_t*>(matte)[from]) : 65535;
            }
        }
    }
}

int MorfTextureBuilds = 0, MorfTextureCacheLoads = 0;

namespace {

void* CacheMemory = nullptr;
size_t CacheMemoryBytes = 0;
MorfTexParam CacheParam{};
int CacheDepth = 0; // 0: the cache is not laid out

bool SameParam(const MorfTexParam& a, const MorfTexParam& b) {
    return a.TexWidth == b.TexWidth && a.TexHeight == b.TexHeight && a.BorderX == b.BorderX &&
           a.BorderY == b.BorderY && a.ZoomX == b.ZoomX && a.ZoomY == b.ZoomY;
}

size_t ImageBytes(const MorfTexParam& p, int depth) {
    return size_t(p.TexWidth) * size_t(p.TexHeight) * 4 * (depth == 8 ? 1 : 2);
}

} // namespace

void MorfSetTextureCacheMemory(void* memory, size_t bytes) {
    CacheMemory = memory;
    CacheMemoryBytes = memory ? bytes : 0;
    CacheDepth = 0;
    MorfCacheInit(nullptr, 0, 0);
}

int MorfPrepareTextureCache(const MorfTexParam& p, int depth) {
    if (CacheDepth == depth && SameParam(CacheParam, p)) return 0;
    MorfCacheInit(CacheMemory, CacheMemoryBytes, ImageBytes(p, depth));
    CacheParam = p;
    CacheDepth = depth;
    // Images of another size are gone: what the buffers skipped for them must be read again.
    MorfForgetSources();
    return 1;
}

int MorfLoadTexture(MorfTexture* t, const MorfTexParam& p, int32_t key1, int32_t key2,
                    const void* rgb, const void* matte, int width, int height, int depth,
                    int fromCache) {
    CheckDepth(depth, "MorfLoadTexture");
    if (!t) return 0;
    const bool sameSize = SameParam(t->Param, p);
    if (t->Name && sameSize && t->Key1 == key1 && t->Key2 == key2 && key1 >= 0) return 0;
    const bool cached =
        fromCache && key1 >= 0 && key2 >= 0 && CacheDepth == depth && SameParam(CacheParam, p);
    const void* image = cached ? MorfCacheFind(key1, key2) : nullptr;
    if (image) {
        ++MorfTextureCacheLoads;
    } else {
        if (!rgb) return 0;
        void* into = cached ? MorfCacheClaim(key1, key2) : nullptr;
        if (!into) {
            TextureScratch.resize(ImageBytes(p, depth));
            into = TextureScratch.data();
        }
        MorfBuildTextureImage(rgb, matte, width, height, depth, p, into);
        ++MorfTextureBuilds;
        image = into;
    }
    if (!t->Name) glGenTextures(1, &t->Name);
    glBindTexture(GL_TEXTURE_2D, t->Name);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glPixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
    glPixelStorei(GL_UNPACK_SKIP_ROWS, 0);
    const GLenum type = depth == 8 ? GL_UNSIGNED_BYTE : GL_UNSIGNED_SHORT;
    if (t->Name && sameSize && t->Param.TexWidth > 0 && t->Depth == depth)
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, p.TexWidth, p.TexHeight, GL_RGBA, type, image);
    else
        glTexImage2D(GL_TEXTURE_2D, 0, depth == 8 ? GL_RGBA8 : GL_RGBA16, p.TexWidth, p.TexHeight,
                     0, GL_RGBA, type, image);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glBindTexture(GL_TEXTURE_2D, 0);
    t->Param = p;
    t->Depth = depth;
    t->Key1 = key1;
    t->Key2 = key2;
    return 1;
}

void MorfForgetTextures() {
    for (MorfTexture* t : {&MorfFrontTexture, &MorfBackTexture, &MorfMatteTexture})
        t->Key1 = t->Key2 = -1;
}

void MorfDrawWarp(MorfRecord* r, int dstGroup, int srcGroup, const MorfTexture& texture,
                  const void* rgb, const void* matte, int width, int height, const float view[16],
                  const float colour[4], int textured) {
    if (!r || dstGroup < 0 || dstGroup >= MorfMeshCount || srcGroup < 0 ||
        srcGroup >= MorfMeshCount)
        return;
    float placement[16], inverse[16], model[16];
    MorfGroupMatrix(dstGroup, placement);
    if (!MorfInvertMatrix(placement, inverse)) return;
    MorfGroupMatrix(srcGroup, placement);
    if (!MorfInvertMatrix(placement, inverse)) return;
    MeshRecord* dst = r->Meshes[dstGroup];
    MeshRecord* src = r->Meshes[srcGroup];
    // textured 2 draws the whole frame unwarped (the flat layers of an output frame).
    const bool identity = textured == 2 || !HasPatches(dst) || !HasPatches(src);
    // Without the texture (none loaded) the patch render mode samples the image itself.
    if (!texture.Name || !textured) textured = identity ? 1 : 0;
    if (textured && !texture.Name) return;

    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    if (identity) {
        glLoadMatrixf(view);
    } else {
        MorfGroupMatrix(dstGroup, placement);
        MorfMultiplyMatrix(view, placement, model);
        glLoadMatrixf(model);
    }
    if (textured) {
        float tex[16];
        if (identity) {
            const MorfTexParam& p = texture.Param;
            const float plain[16] = {p.ScaleX, 0, 0, 0, 0,         p.ScaleY,  0, 0,
                                     0,        0, 1, 0, p.OffsetX, p.OffsetY, 0, 1};
            std::copy(plain, plain + 16, tex);
        } else {
            TextureMatrix(srcGroup, texture.Param, tex);
        }
        glMatrixMode(GL_TEXTURE);
        glPushMatrix();
        glLoadMatrixf(tex);
        glBindTexture(GL_TEXTURE_2D, texture.Name);
        const GLint wrap = r->TextureRepeat ? GL_REPEAT : GL_CLAMP_TO_EDGE;
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
        glEnable(GL_TEXTURE_2D);
        glColor4fv(colour);
        if (identity) {
            const float x0 = -0.5f, y0 = -0.5f, x1 = float(width) - 0.5f, y1 = float(height) - 0.5f;
            glBegin(GL_QUADS);
            glTexCoord2f(x0, y0), glVertex2f(x0, y0);
            glTexCoord2f(x1, y0), glVertex2f(x1, y0);
            glTexCoord2f(x1, y1), glVertex2f(x1, y1);
            glTexCoord2f(x0, y1), glVertex2f(x0, y1);
            glEnd();
        } else {
            MeshSetDrawSink(nullptr);
            MeshDrawAllPatches(dst, MeshDrawEvery | MeshDrawTexture, src);
        }
        glDisable(GL_TEXTURE_2D);
        glBindTexture(GL_TEXTURE_2D, 0);
        glPopMatrix();
        glMatrixMode(GL_MODELVIEW);
    } else {
        float source[16], destination[16];
        MorfGroupMatrix(srcGroup, source);
        std::copy(model, model + 16, destination);
        MeshSetPatchRenderMode(colour[3], colour[0], rgb, matte, width, height, source,
                               destination);
        MeshSetPatchRenderOperation(r->TextureRepeat ? 1 : 0, 0, 0);
        MeshSetDrawSink(nullptr);
        MeshDrawAllPatches(dst, MeshDrawEvery | MeshDrawRender, src);
    }
    glPopMatrix();
}

int MorfPassTextureSize(const MorfRecord* r, int width, int height, int processing,
                        MorfTexParam* p) {
    MorfTextureLimits l{};
    l.maxWidth = MorfMaxTextureWidth > 0 ? MorfMaxTextureWidth : 2048;
    l.maxHeight = MorfMaxTextureHeight > 0 ? MorfMaxTextureHeight : 2048;
    l.clampToBorder = MorfClampToBorder;
    l.banks = 1;
    l.repeat = r && r->TextureRepeat;
    l.processing = processing;
    l.frameWidth = width;
    l.frameHeight = height;
    const float precision = r && r->TexturePrecision > 0 ? r->TexturePrecision : 1.0f;
    return MorfTextureSize(int(float(width) * precision), int(float(height) * precision), l, p);
}

namespace {

// Which layers a pass draws, as the record's clip mode and layer modes say. A matte layer mode
// without a matte in the clip selection is the matte off.
struct PassLayers {
    bool matteOn, warpFront, warpBack, flatFront, flatAny, matteAlone;
};

PassLayers Layers(MorfRecord* r, const void* front, const void* back, const void* matte) {
    MorfClampRecord(r);
    const bool backOn = r->ClipSelect == 1 || r->ClipSelect == 3;
    PassLayers l;
    l.matteOn = (r->ClipSelect == 2 || r->ClipSelect == 3) && r->MatteLayerMode != 0 && matte;
    l.warpFront = front && r->FrontLayerMode == MorfLayerWarped;
    l.warpBack = backOn && back && r->BackLayerMode == MorfLayerWarped;
    l.flatFront = front && r->FrontLayerMode == MorfLayerFlat;
    l.flatAny = l.flatFront || (backOn && back && r->BackLayerMode == MorfLayerFlat);
    // No front: the warped matte is added by 1 - d.
    l.matteAlone = l.matteOn && !(front && r->FrontLayerMode != MorfLayerOff);
    return l;
}

// The grids of the meshes the layers draw brought up to date (edits mark the patches they
// change), and the auto mesh's.
void Tessellate(MorfRecord* r, const PassLayers& l) {
    auto decimate = [r](int i) {
        if (r->Meshes[i]) MeshDecimateAllPatches(r->Meshes[i]);
    };
    if (l.warpFront || l.matteOn) decimate(r->MapFrontDst), decimate(r->MapFrontSrc);
    if (l.warpBack) decimate(r->MapBackDst), decimate(r->MapBackSrc);
    decimate(MorfAuto);
}

// The textures of the warped layers, the front with the matte as its alpha; keyed by the
// frames they are made of, (front, matte) for the front with its matte, (n, n) otherwise.
void LoadWarpedLayers(MorfRecord* r, const PassLayers& l, int processing, const void* front,
                      const void* back, const void* matte, int width, int height, int depth) {
    MorfTexParam p{};
    MorfPassTextureSize(r, width, height, processing, &p);
    const int fromCache = processing ? 0 : 1;
    if (l.warpFront)
        MorfLoadTexture(&MorfFrontTexture, p, MorfFrameFront,
                        l.matteOn ? MorfFrameMatte : MorfFrameFront, front,
                        l.matteOn ? matte : nullptr, width, height, depth, fromCache);
    if (l.warpBack)
        MorfLoadTexture(&MorfBackTexture, p, MorfFrameBack, MorfFrameBack, back, nullptr, width,
                        height, depth, fromCache);
    if (l.matteAlone)
        MorfLoadTexture(&MorfMatteTexture, p, MorfFrameMatte, MorfFrameMatte, matte, nullptr, width,
                        height, depth, fromCache);
}

// The warped layers over the picture the tile holds (the flat layers, black without them),
// each with its own depth so that the nearer fold of a mesh wins:
// - the warped back: over a flat front by d, else replacing what lies under it;
// - the warped front with e = 1 - d and m the warped matte (1 without one): picture :=
//   e x m x front + (1 - e x m) x picture;
// - with no front, the warped matte added by 1 - d.
void DrawWarpedLayers(MorfRecord* r, const PassLayers& l, float d, const void* front,
                      const void* back, const void* matte, int width, int height,
                      const float view[16], int textured) {
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    if (l.warpBack) {
        glClear(GL_DEPTH_BUFFER_BIT);
        if (l.flatFront) {
            glEnable(GL_BLEND);
            glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        } else {
            glDisable(GL_BLEND);
        }
        const float c[4] = {1, 1, 1, l.flatFront ? d : 1.0f};
        MorfDrawWarp(r, r->MapBackDst, r->MapBackSrc, MorfBackTexture, back, nullptr, width, height,
                     view, c, textured);
    }
    if (l.warpFront) {
        glClear(GL_DEPTH_BUFFER_BIT);
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        const float c[4] = {1, 1, 1, 1 - d};
        MorfDrawWarp(r, r->MapFrontDst, r->MapFrontSrc, MorfFrontTexture, front,
                     l.matteOn ? matte : nullptr, width, height, view, c, textured);
    }
    if (l.matteAlone) {
        glClear(GL_DEPTH_BUFFER_BIT);
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE);
        const float c[4] = {1, 1, 1, 1 - d};
        MorfDrawWarp(r, r->MapFrontDst, r->MapFrontSrc, MorfMatteTexture, matte, nullptr, width,
                     height, view, c, textured);
    }
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
}

// GL as every pass leaves it: blending, depth test and texturing off, red, green and blue
// written.
void LeavePlain() {
    glDisable(GL_BLEND);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_TEXTURE_2D);
    glColorMask(1, 1, 1, 0);
}

} // namespace

void MorfInteractivePass(MorfRecord* r, float d, const void* front, const void* back,
                         const void* matte, int width, int height, int depth,
                         const float view[16]) {
    CheckDepth(depth, "MorfInteractivePass");
    if (!r) return;
    const PassLayers l = Layers(r, front, back, matte);
    Tessellate(r, l);
    LoadWarpedLayers(r, l, 0, front, back, matte, width, height, depth);
    glColorMask(1, 1, 1, 0);
    DrawWarpedLayers(r, l, std::clamp(d, 0.0f, 1.0f), front, back, matte, width, height, view,
                     r->TextureInteract);
    LeavePlain();
}

MorfInterruptCheck MorfOutputInterrupted = nullptr;
int MorfProcessing = 0;
int MorfAccumulationUsed = 0;
int MorfAccumulateEncoded = 0;

int MorfOutputTextured(const MorfRecord* r, int width, int height) {
    if (!r || !r->TextureRender) return 0;
    // A frame beyond the largest texture would be drawn from a reduced image: patch-rendered.
    return (MorfMaxTextureWidth <= 0 || width <= MorfMaxTextureWidth) &&
           (MorfMaxTextureHeight <= 0 || height <= MorfMaxTextureHeight);
}

namespace {

std::vector<uint8_t> FlatScratch;
std::vector<float> TileSum, TileRead;

bool Interrupted() {
    return MorfOutputInterrupted && MorfOutputInterrupted();
}

// The flat layers of tile (x1, y1) written unwarped and unjittered at the viewport's origin.
// 12-bit words hold the level x 16: scaled so that 4095 x 16 reads as full intensity.
void WriteFlatTile(const void* flat, int width, int x1, int y1, int tw, int th, int depth) {
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, width);
    glPixelStorei(GL_UNPACK_SKIP_PIXELS, x1);
    glPixelStorei(GL_UNPACK_SKIP_ROWS, y1);
    const float scale = depth == 8 ? 1.0f : 65535.0f / 65520.0f;
    for (GLenum c : {GL_RED_SCALE, GL_GREEN_SCALE, GL_BLUE_SCALE})
        glPixelTransferf(c, scale);
    glPixelZoom(1, 1); // the viewer may have left its zoom
    // The window's origin: the lower left corner of clip space under identity matrices.
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    glRasterPos2f(-1, -1);
    glPopMatrix();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glDrawPixels(tw, th, GL_RGB, depth == 8 ? GL_UNSIGNED_BYTE : GL_UNSIGNED_SHORT, flat);
    for (GLenum c : {GL_RED_SCALE, GL_GREEN_SCALE, GL_BLUE_SCALE})
        glPixelTransferf(c, 1.0f);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glPixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
    glPixelStorei(GL_UNPACK_SKIP_ROWS, 0);
}

// Tile values (0..1, three a pixel) into the frame at the depth.
void StoreTile(const float* sum, float scale, void* out, int width, int x1, int y1, int tw, int th,
               int depth) {
    const float top = depth == 8 ? 255.0f : 4095.0f;
    for (int y = 0; y < th; ++y)
        for (int x = 0; x < tw * 3; ++x) {
            const float v = std::clamp(
                std::floor(sum[size_t(y) * size_t(tw) * 3 + size_t(x)] * scale * top + 0.5f), 0.0f,
                top);
            const size_t at = (size_t(y1 + y) * size_t(width) + size_t(x1)) * 3 + size_t(x);
            if (depth == 8)
                static_cast<uint8_t*>(out)[at] = uint8_t(v);
            else
                static_cast<uint16_t*>(out)[at] = uint16_t(int(v) << 4);
        }
}

} // namespace

int MorfRenderFrame(MorfRecord* r, float d, const void* front, const void* back, const void* matte,
                    void* out, int width, int height, int depth, int tileWidth, int tileHeight) {
    CheckDepth(depth, "MorfRenderFrame");
    if (!r || !out || width <= 0 || height <= 0 || tileWidth <= 0 || tileHeight <= 0) return 0;
    const PassLayers l = Layers(r, front, back, matte);
    Tessellate(r, l);
    d = std::clamp(d, 0.0f, 1.0f);
    const int samples = std::clamp(int(r->Samples), 1, 15);
    const int textured = MorfOutputTextured(r, width, height);
    // Loaded for the patch-rendered path too: a mesh without patches is drawn through it.
    LoadWarpedLayers(r, l, 1, front, back, matte, width, height, depth);
    if (l.flatAny) {
        const size_t bytes = size_t(width) * size_t(height) * 3 * (depth == 8 ? 1 : 2);
        FlatScratch.resize(bytes);
        MorfComposeFlat(r, d, front, back, matte, FlatScratch.data(), width * height, depth);
    }

    const int offscreen = depth == 12 ? RenderOffscreenBegin() : 0;
    // The GL's accumulation buffer belongs to the window: only 8-bit tiles drawn there use it,
    // and only where the window's codes are linear. On an sRGB-encoded buffer (Mesa's) the
    // accumulation averages in linear light, which brightens jittered edges by tens of levels.
    GLint accumBits = 0;
    if (!offscreen && depth == 8 && GraphicsAcbuf && samples > 1 &&
        (MorfAccumulateEncoded || !ColourBufferIsSrgb()))
        glGetIntegerv(GL_ACCUM_RED_BITS, &accumBits);
    const bool hardware = accumBits > 0;
    MorfAccumulationUsed = samples < 2 ? 0 : hardware ? 2 : 1;
    // Tiles are read back from where they are drawn.
    GLint drawn = GL_BACK;
    glGetIntegerv(GL_DRAW_BUFFER, &drawn);
    glReadBuffer(offscreen ? RenderReadBuffer() : GLenum(drawn));
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    glPushAttrib(GL_VIEWPORT_BIT | GL_SCISSOR_BIT); // the caller's, given back at the end
    glColorMask(1, 1, 1, 1);
    glDisable(GL_BLEND);
    glDisable(GL_DEPTH_TEST);
    glEnable(GL_SCISSOR_TEST);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    int complete = 1;
    for (int y1 = 0; y1 < height && complete; y1 += tileHeight) {
        for (int x1 = 0; x1 < width && complete; x1 += tileWidth) {
            const int tw = std::min(tileWidth, width - x1), th = std::min(tileHeight, height - y1);
            const size_t n = size_t(tw) * size_t(th) * 3;
            TileSum.assign(n, 0.0f);
            TileRead.resize(n);
            glViewport(0, 0, tw, th);
            glScissor(0, 0, tw, th);
            for (int k = 0; k < samples; ++k) {
                if (Interrupted()) {
                    complete = 0;
                    break;
                }
                float o[4];
                MorfTileOrtho(float(x1), float(y1), float(x1 + tw - 1), float(y1 + th - 1),
                              samples == 1 ? 0 : samples, k, r->KernelWidth, o);
                glMatrixMode(GL_PROJECTION);
                glLoadIdentity();
                glOrtho(o[0], o[1], o[2], o[3], -1e4, 1e4);
                glMatrixMode(GL_MODELVIEW);
                glColorMask(1, 1, 1, 1);
                glClearColor(0, 0, 0, 0);
                glClear(GL_COLOR_BUFFER_BIT);
                glColorMask(1, 1, 1, 0);
                if (l.flatAny) WriteFlatTile(FlatScratch.data(), width, x1, y1, tw, th, depth);
                DrawWarpedLayers(r, l, d, front, back, matte, width, height, identity, textured);
                if (samples < 2 || !hardware) {
                    glReadPixels(0, 0, tw, th, GL_RGB, GL_FLOAT, TileRead.data());
                    for (size_t i = 0; i < n; ++i)
                        TileSum[i] += TileRead[i];
                } else {
                    glAccum(k == 0 ? GL_LOAD : GL_ACCUM, 1.0f / float(samples));
                }
            }
            if (!complete) break;
            if (samples > 1 && hardware) {
                glColorMask(1, 1, 1, 1);
                glAccum(GL_RETURN, 1.0f);
                glReadPixels(0, 0, tw, th, GL_RGB, GL_FLOAT, TileSum.data());
                StoreTile(TileSum.data(), 1.0f, out, width, x1, y1, tw, th, depth);
            } else {
                StoreTile(TileSum.data(), 1.0f / float(samples), out, width, x1, y1, tw, th, depth);
            }
        }
    }
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    glPopAttrib();
    if (offscreen) RenderOffscreenEnd();
    LeavePlain();
    return complete;
}

namespace {

std::vector<uint8_t> SecondScratch;

} // namespace

int MorfRenderOutput(MorfRecord* r, float frame, const void* front, const void* back,
                     const void* matte, void* out, void* second, int width, int height, int depth,
                     int tileWidth, int tileHeight) {
    CheckDepth(depth, "MorfRenderOutput");
    if (!r) return 0;
    MorfCurrent = r;
    MorfSetFrame(frame);
    int ok = MorfRenderFrame(r, MorfDissolveFraction(ChGetCurrentValue(r->Dissolve)), front, back,
                             matte, out, width, height, depth, tileWidth, tileHeight);
    if (ok && r->FieldMode == 1) {
        const size_t bytes = size_t(width) * size_t(height) * 3 * (depth == 8 ? 1 : 2);
        if (!second) {
            SecondScratch.resize(bytes);
            second = SecondScratch.data();
        }
        // The second field half a frame later, from the same sources.
        MorfSetFrame(frame + 0.5f);
        ok = MorfRenderFrame(r, MorfDissolveFraction(ChGetCurrentValue(r->Dissolve)), front, back,
                             matte, second, width, height, depth, tileWidth, tileHeight);
        if (ok) {
            // The dominant field's rows from the first field, the others from the second; field
            // 1 holds the last row.
            const int dominant = IP_DominantField();
            const size_t row = bytes / size_t(height);
            for (int y = 0; y < height; ++y) {
                const int field = (height - 1 - y) % 2 == 0 ? 1 : 2;
                if (field != dominant)
                    std::memcpy(static_cast<uint8_t*>(out) + size_t(y) * row,
                                static_cast<const uint8_t*>(second) + size_t(y) * row, row);
            }
        }
        MorfSetFrame(frame);
    }
    return ok;
}
