// The warp and morph page's renderer: textures from the sources, textured and patch-rendered
// warps, and the interactive pass.
#include "morph/morfrender.h"
#include "channel/channel.h"
#include "composite/render.h"
#include "composite/subpixel.h"
#include "display/glformats.h"
#include "display/graphics.h"
#include "display/kqgl.h"
#include "frame/colordepth.h"
#include "ip/ipinterlace.h"
#include "morph/meshdecimate.h"
#include "morph/meshdraw.h"
#include "morph/meshrender.h"
#include "morph/morfchannels.h"
#include "morph/morfsources.h"
#include "morph/morfview.h"

#include <GL/gl.h>
#include <GL/glx.h>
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

// The vertical texture offset: a field's texture holds its rows stretched over the used height,
// so the rows of its parity land on their texels' centres half a row up (parity 0) or down.
float OffsetY(const MorfTexParam& p, int parity) {
    return parity == 0 ? p.OffsetYParity0 : parity == 1 ? p.OffsetYParity1 : p.OffsetY;
}

// The texture matrix: image points to texture coordinates, then (a group of 0 or more) mesh
// points of the source group placed first.
void TextureMatrix(int srcGroup, const MorfTexParam& p, int parity, float out[16]) {
    float tex[16] = {};
    tex[0] = p.ScaleX;
    tex[5] = p.ScaleY;
    tex[10] = tex[15] = 1;
    tex[12] = p.OffsetX;
    tex[13] = OffsetY(p, parity);
    if (srcGroup < 0) {
        std::copy(tex, tex + 16, out);
        return;
    }
    float placement[16];
    MorfGroupMatrix(srcGroup, placement);
    MorfMultiplyMatrix(tex, placement, out);
}

bool HasPatches(MeshRecord* m) {
    return m && MeshNumberOfEntries(m, MeshTypePatch) > 0;
}

} // namespace

namespace {

// 12-bit words (the level x 16) spread to the full 16 bits, as GL reads them.
const std::vector<uint16_t>& FullWords() {
    static const std::vector<uint16_t> table = [] {
        std::vector<uint16_t> t(4096);
        for (int level = 0; level < 4096; ++level)
            t[size_t(level)] = uint16_t(level * 65535 / 4095);
        return t;
    }();
    return table;
}

// The texture's rows from the frame's: sourceRow[row] is the frame row of texture row row,
// offset[c] the first sample of column c's pixel within a frame row. Texels past the last
// column that differs from its neighbour repeat it, and rows that repeat the row before (the
// border and the rest below the used height) are copies of it: only the used area is converted.
template <typename T>
void BuildRows(const T* rgb, const T* matte, int width, const std::vector<int>& sourceRow,
               const std::vector<int>& offset, int texWidth, T top, const uint16_t* spread,
               T* out) {
    const size_t rowSamples = size_t(texWidth) * 4;
    int distinct = texWidth;
    while (distinct > 1 && offset[size_t(distinct - 1)] == offset[size_t(distinct - 2)])
        --distinct;
    auto convert = [spread](T v) { return spread ? T(spread[v >> 4]) : v; };
    // Where the texels take the frame's pixels one for one (zoom 1), from its first pixel on.
    int runStart = 0, run = 0;
    while (runStart + 1 < distinct && offset[size_t(runStart + 1)] == 0)
        ++runStart; // past the border, which repeats the first pixel
    while (runStart + run < distinct && run < width && offset[size_t(runStart + run)] == 3 * run)
        ++run;
    if (run < width) run = 0; // a reduced or enlarged row: texel by texel
    for (size_t row = 0; row < sourceRow.size(); ++row) {
        T* o = out + row * rowSamples;
        if (row > 0 && sourceRow[row] == sourceRow[row - 1]) {
            std::memcpy(o, o - rowSamples, rowSamples * sizeof(T));
            continue;
        }
        const T* in = rgb + size_t(sourceRow[row]) * size_t(width) * 3;
        const T* m = matte ? matte + size_t(sourceRow[row]) * size_t(width) * 3 : nullptr;
        int c = 0;
        if (run > 0 && !m && !spread) {
            // The frame's row at zoom 1, one pixel a texel: straight through, alpha opaque.
            for (; c < runStart; ++c) {
                T* t = o + size_t(c) * 4;
                const T* i = in + offset[size_t(c)];
                t[0] = i[0], t[1] = i[1], t[2] = i[2], t[3] = top;
            }
            const T* i = in;
            T* t = o + size_t(runStart) * 4;
            for (int k = 0; k < run; ++k, i += 3, t += 4)
                t[0] = i[0], t[1] = i[1], t[2] = i[2], t[3] = top;
            c = runStart + run;
        }
        for (; c < distinct; ++c) {
            const T* i = in + offset[size_t(c)];
            T* t = o + size_t(c) * 4;
            t[0] = convert(i[0]), t[1] = convert(i[1]), t[2] = convert(i[2]);
            t[3] = m ? convert(m[offset[size_t(c)]]) : top;
        }
        for (int c = distinct; c < texWidth; ++c)
            std::memcpy(o + size_t(c) * 4, o + size_t(distinct - 1) * 4, 4 * sizeof(T));
    }
}

} // namespace

void MorfBuildTextureImage(const void* rgb, const void* matte, int width, int height, int depth,
                           const MorfTexParam& p, void* out, int parity) {
    CheckDepth(depth, "MorfBuildTextureImage");
    if (!rgb || !out || width <= 0 || height <= 0 || p.TexWidth <= 0 || p.TexHeight <= 0) return;
    std::vector<int> offset(size_t(p.TexWidth)), sourceRow(size_t(p.TexHeight));
    for (int c = 0; c < p.TexWidth; ++c)
        offset[size_t(c)] = SourceIndex(c, p.BorderX, p.ZoomX, width) * 3;
    // One field: its rows (every other one from the parity) stretched over the used height.
    const int field = parity == 0 || parity == 1 ? parity : -1;
    const int fieldRows = field < 0 ? height : std::max((height - field + 1) / 2, 1);
    for (int row = 0; row < p.TexHeight; ++row)
        sourceRow[size_t(row)] =
            field < 0 ? SourceIndex(row, p.BorderY, p.ZoomY, height)
                      : std::min(2 * SourceIndex(row, p.BorderY, 2 * p.ZoomY, fieldRows) + field,
                                 height - 1);
    if (depth == 8)
        BuildRows(static_cast<const uint8_t*>(rgb), static_cast<const uint8_t*>(matte), width,
                  sourceRow, offset, p.TexWidth, uint8_t(255), nullptr, static_cast<uint8_t*>(out));
    else
        BuildRows(static_cast<const uint16_t*>(rgb), static_cast<const uint16_t*>(matte), width,
                  sourceRow, offset, p.TexWidth, uint16_t(65535), FullWords().data(),
                  static_cast<uint16_t*>(out));
}

int MorfTextureBuilds = 0, MorfTextureCacheLoads = 0;
int MorfTextureThroughWindow = 0, MorfTextureWindowBuilds = 0;

namespace {

void* CacheMemory = nullptr;
size_t CacheMemoryBytes = 0;
MorfTexParam CacheParam{};
int CacheDepth = 0; // 0: the cache is not laid out
int CacheParity = -1;

bool SameParam(const MorfTexParam& a, const MorfTexParam& b) {
    return a.TexWidth == b.TexWidth && a.TexHeight == b.TexHeight && a.BorderX == b.BorderX &&
           a.BorderY == b.BorderY && a.ZoomX == b.ZoomX && a.ZoomY == b.ZoomY;
}

size_t ImageBytes(const MorfTexParam& p, int depth) {
    return size_t(p.TexWidth) * size_t(p.TexHeight) * 4 * (depth == 8 ? 1 : 2);
}

int FieldOf(int parity) {
    return parity == 0 || parity == 1 ? parity : -1;
}

// Whether the drawable the GL draws into holds a texture of w x h.
bool WindowHolds(int w, int h) {
    Display* display = glXGetCurrentDisplay();
    const GLXDrawable drawable = glXGetCurrentDrawable();
    if (!display || !drawable) return false;
    unsigned dw = 0, dh = 0;
    glXQueryDrawable(display, drawable, GLX_WIDTH, &dw);
    glXQueryDrawable(display, drawable, GLX_HEIGHT, &dh);
    return int(dw) >= w && int(dh) >= h;
}

// The raster position at window pixel (x, y) while the projection is one unit a pixel over the
// viewport at the window's origin: exactly on the pixel's corner, so that a zoomed draw takes
// the pixels whose centres its zoomed pixels cover, as the build in memory does.
void RasterAt(int x, int y) {
    glRasterPos2f(float(x), float(y));
}

// One pixel copy at a window position with a zoom (edges stretched over the border).
void CopyZoomed(int x, int y, int w, int h, int toX, int toY, float zoomX, float zoomY) {
    if (w <= 0 || h <= 0 || zoomX <= 0 || zoomY <= 0) return;
    RasterAt(toX, toY);
    glPixelZoom(zoomX, zoomY);
    glCopyPixels(x, y, w, h, GL_COLOR);
}

// Builds the texture image in the window's lower left corner and copies it into the bound
// texture: the frame (one field's rows in field mode) drawn with the GL's pixel zoom into the
// used area, the matte first into alpha alone (its first channel routed there through the colour
// matrix), the edge texels repeated over the border and beyond the used area as the build in
// memory repeats them; into, when given (the cache's image), receives the texels too. 12-bit
// images are staged in the 16-bit off-screen buffer, 8-bit ones in the back buffer, whose pixels
// there are given back, so a picture being composed in the window survives. 0 when the window
// cannot stage it (too small, no alpha for a matte, no off-screen buffer at 12 bits).
int BuildThroughWindow(const void* rgb, const void* matte, int width, int height, int depth,
                       const MorfTexParam& p, int parity, void* into) {
    const int tw = p.TexWidth, th = p.TexHeight;
    if (!WindowHolds(tw, th)) return 0;
    GLint drawBuffer = GL_BACK, readBuffer = GL_BACK;
    glGetIntegerv(GL_DRAW_BUFFER, &drawBuffer);
    glGetIntegerv(GL_READ_BUFFER, &readBuffer);
    const int offscreen = depth == 12 && !RenderOffscreenBound() ? RenderOffscreenBegin() : 0;
    if (depth == 12 && !offscreen && !RenderOffscreenBound()) return 0;
    GLint alphaBits = 0;
    glGetIntegerv(GL_ALPHA_BITS, &alphaBits);
    if (matte && alphaBits == 0) {
        if (offscreen) RenderOffscreenEnd();
        return 0;
    }
    const GLenum type = depth == 8 ? GL_UNSIGNED_BYTE : GL_UNSIGNED_SHORT;
    glPushAttrib(GL_COLOR_BUFFER_BIT | GL_PIXEL_MODE_BIT | GL_VIEWPORT_BIT | GL_SCISSOR_BIT |
                 GL_ENABLE_BIT | GL_CURRENT_BIT);
    glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
    const bool window = !RenderOffscreenBound();
    if (window) glDrawBuffer(GL_BACK);
    glReadBuffer(window ? GLenum(GL_BACK) : RenderReadBuffer());
    glDisable(GL_BLEND);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_DITHER);
    glDisable(GL_SCISSOR_TEST);
    glViewport(0, 0, tw, th);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glOrtho(0, tw, 0, th, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    glPixelStorei(GL_PACK_SKIP_PIXELS, 0);
    glPixelStorei(GL_PACK_SKIP_ROWS, 0);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_SKIP_ROWS, 0);
    std::vector<uint16_t> kept;
    if (window) {
        kept.resize(size_t(tw) * size_t(th) * 4);
        glReadPixels(0, 0, tw, th, GL_RGBA, GL_UNSIGNED_SHORT, kept.data());
    }
    glColorMask(1, 1, 1, 1);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);

    const int field = FieldOf(parity);
    const int rows = field < 0 ? height : std::max((height - field + 1) / 2, 1);
    const int usedW = int(std::lround(p.ZoomX * float(width)));
    const int usedH = int(std::lround(p.ZoomY * float(height)));
    const int bx = p.BorderX, by = p.BorderY;
    glEnable(GL_SCISSOR_TEST);
    glScissor(bx, by, usedW, usedH);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, field < 0 ? 0 : 2 * width);
    glPixelStorei(GL_UNPACK_SKIP_PIXELS, field < 0 ? 0 : field * width);
    // 12-bit words hold the level x 16: scaled so that 4095 x 16 reads as full intensity.
    const float scale = depth == 8 ? 1.0f : 65535.0f / 65520.0f;
    for (GLenum c : {GL_RED_SCALE, GL_GREEN_SCALE, GL_BLUE_SCALE})
        kqPixelTransfer(c, scale);
    auto draw = [&](const void* pixels) {
        RasterAt(bx, by);
        glPixelZoom(p.ZoomX, field < 0 ? p.ZoomY : 2 * p.ZoomY);
        kqDrawRasterPixels(width, rows, GL_RGB, type, pixels);
    };
    if (matte) {
        glColorMask(0, 0, 0, 1);
        kqRewireChnls(1u << 3); // red into alpha
        draw(matte);
        kqUnwireChnls();
    }
    glColorMask(1, 1, 1, 0);
    draw(rgb);
    for (GLenum c : {GL_RED_SCALE, GL_GREEN_SCALE, GL_BLUE_SCALE})
        kqPixelTransfer(c, 1.0f);
    glDisable(GL_SCISSOR_TEST);
    glColorMask(1, 1, 1, 1);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glPixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
    // The edges repeated: columns first, then whole rows (the corners with them).
    CopyZoomed(bx, by, 1, usedH, 0, by, float(bx), 1);
    CopyZoomed(bx + usedW - 1, by, 1, usedH, bx + usedW, by, float(tw - bx - usedW), 1);
    CopyZoomed(0, by, tw, 1, 0, 0, 1, float(by));
    CopyZoomed(0, by + usedH - 1, tw, 1, 0, by + usedH, 1, float(th - by - usedH));
    glPixelZoom(1, 1);
    glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 0, 0, tw, th);
    if (into) glReadPixels(0, 0, tw, th, GL_RGBA, type, into);
    if (window) {
        RasterAt(0, 0);
        glDrawPixels(tw, th, GL_RGBA, GL_UNSIGNED_SHORT, kept.data());
    }
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    glPopClientAttrib();
    glPopAttrib();
    if (offscreen) RenderOffscreenEnd();
    glDrawBuffer(GLenum(drawBuffer));
    glReadBuffer(GLenum(readBuffer));
    return 1;
}

} // namespace

void MorfSetTextureCacheMemory(void* memory, size_t bytes) {
    CacheMemory = memory;
    CacheMemoryBytes = memory ? bytes : 0;
    CacheDepth = 0;
    MorfCacheInit(nullptr, 0, 0);
}

int MorfPrepareTextureCache(const MorfTexParam& p, int depth, int parity) {
    parity = FieldOf(parity);
    if (CacheDepth == depth && CacheParity == parity && SameParam(CacheParam, p)) return 0;
    MorfCacheInit(CacheMemory, CacheMemoryBytes, ImageBytes(p, depth));
    CacheParam = p;
    CacheDepth = depth;
    CacheParity = parity;
    // Images of another size are gone: what the buffers skipped for them must be read again.
    MorfForgetSources();
    return 1;
}

int MorfLoadTexture(MorfTexture* t, const MorfTexParam& p, int32_t key1, int32_t key2,
                    const void* rgb, const void* matte, int width, int height, int depth,
                    int fromCache, int parity) {
    CheckDepth(depth, "MorfLoadTexture");
    if (!t) return 0;
    parity = FieldOf(parity);
    const bool sameSize = SameParam(t->Param, p) && t->Depth == depth && t->Param.TexWidth > 0;
    if (t->Name && sameSize && t->Parity == parity && t->Key1 == key1 && t->Key2 == key2 &&
        key1 >= 0)
        return 0;
    const bool cached = fromCache && key1 >= 0 && key2 >= 0 && CacheDepth == depth &&
                        CacheParity == parity && SameParam(CacheParam, p);
    const void* image = cached ? MorfCacheFind(key1, key2) : nullptr;
    if (!image && !rgb) return 0;
    if (!t->Name) glGenTextures(1, &t->Name);
    glBindTexture(GL_TEXTURE_2D, t->Name);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glPixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
    glPixelStorei(GL_UNPACK_SKIP_ROWS, 0);
    const GLenum type = depth == 8 ? GL_UNSIGNED_BYTE : GL_UNSIGNED_SHORT;
    if (!sameSize)
        glTexImage2D(GL_TEXTURE_2D, 0, depth == 8 ? GL_RGBA8 : GL_RGBA16, p.TexWidth, p.TexHeight,
                     0, GL_RGBA, type, nullptr);
    if (image) {
        ++MorfTextureCacheLoads;
    } else {
        void* into = cached ? MorfCacheClaim(key1, key2) : nullptr;
        ++MorfTextureBuilds;
        if ((GraphicsILBuffers || MorfTextureThroughWindow) &&
            BuildThroughWindow(rgb, matte, width, height, depth, p, parity, into)) {
            ++MorfTextureWindowBuilds;
        } else {
            if (!into) {
                TextureScratch.resize(ImageBytes(p, depth));
                into = TextureScratch.data();
            }
            MorfBuildTextureImage(rgb, matte, width, height, depth, p, into, parity);
            image = into;
        }
    }
    if (image)
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, p.TexWidth, p.TexHeight, GL_RGBA, type, image);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glBindTexture(GL_TEXTURE_2D, 0);
    t->Param = p;
    t->Depth = depth;
    t->Parity = parity;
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
        TextureMatrix(identity ? -1 : srcGroup, texture.Param, texture.Parity, tex);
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
        const int parity = MorfFieldParity(r);
        MeshSetPatchRenderOperation(r->TextureRepeat ? 1 : 0, parity >= 0, std::max(parity, 0));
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
    bool matteOn, warpFront, warpBack, flatFront, flatBack, flatAny, matteAlone, matteUnderFlat;
};

PassLayers Layers(MorfRecord* r, const void* front, const void* back, const void* matte) {
    MorfClampRecord(r);
    const bool backOn = r->ClipSelect == 1 || r->ClipSelect == 3;
    PassLayers l;
    l.matteOn = (r->ClipSelect == 2 || r->ClipSelect == 3) && r->MatteLayerMode != 0 && matte;
    l.warpFront = front && r->FrontLayerMode == MorfLayerWarped;
    l.warpBack = backOn && back && r->BackLayerMode == MorfLayerWarped;
    l.flatFront = front && r->FrontLayerMode == MorfLayerFlat;
    l.flatBack = backOn && back && r->BackLayerMode == MorfLayerFlat;
    l.flatAny = l.flatFront || l.flatBack;
    // A flat front through the matte: the matte warped through the front's meshes.
    l.matteUnderFlat = l.matteOn && l.flatFront;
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
    const int parity = MorfFieldParity(r);
    if (l.warpFront)
        MorfLoadTexture(&MorfFrontTexture, p, MorfFrameFront,
                        l.matteOn ? MorfFrameMatte : MorfFrameFront, front,
                        l.matteOn ? matte : nullptr, width, height, depth, fromCache, parity);
    if (l.warpBack)
        MorfLoadTexture(&MorfBackTexture, p, MorfFrameBack, MorfFrameBack, back, nullptr, width,
                        height, depth, fromCache, parity);
    if (l.matteAlone || l.matteUnderFlat)
        MorfLoadTexture(&MorfMatteTexture, p, MorfFrameMatte, MorfFrameMatte, matte, nullptr, width,
                        height, depth, fromCache, parity);
}

// Image pixels (x1, y1) to (x1 + tw, y1 + th) of a frame written unwarped and unjittered with
// their lower left corner at window pixel (wx, wy) and a zoom; alpha, when not negative, given
// to every pixel through the pixel transfer (blending by it needs no blend-colour extension).
// 12-bit words hold the level x 16: scaled so that 4095 x 16 reads as full intensity.
void WriteImage(const void* image, int width, int x1, int y1, int tw, int th, int depth, float wx,
                float wy, float zoomX, float zoomY, float alpha = -1) {
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, width);
    glPixelStorei(GL_UNPACK_SKIP_PIXELS, x1);
    glPixelStorei(GL_UNPACK_SKIP_ROWS, y1);
    const float scale = depth == 8 ? 1.0f : 65535.0f / 65520.0f;
    for (GLenum c : {GL_RED_SCALE, GL_GREEN_SCALE, GL_BLUE_SCALE})
        glPixelTransferf(c, scale);
    if (alpha >= 0) {
        glPixelTransferf(GL_ALPHA_SCALE, 0);
        glPixelTransferf(GL_ALPHA_BIAS, alpha);
    }
    glPixelZoom(zoomX, zoomY);
    // The viewport's origin (the lower left corner of clip space under identity matrices), then
    // moved by a bitmap of no pixels, which may take it off the viewport.
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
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
    if (wx != float(viewport[0]) || wy != float(viewport[1]))
        glBitmap(0, 0, 0, 0, wx - float(viewport[0]), wy - float(viewport[1]), nullptr);
    glDrawPixels(tw, th, GL_RGB, depth == 8 ? GL_UNSIGNED_BYTE : GL_UNSIGNED_SHORT, image);
    for (GLenum c : {GL_RED_SCALE, GL_GREEN_SCALE, GL_BLUE_SCALE, GL_ALPHA_SCALE})
        glPixelTransferf(c, 1.0f);
    glPixelTransferf(GL_ALPHA_BIAS, 0);
    glPixelZoom(1, 1);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glPixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
    glPixelStorei(GL_UNPACK_SKIP_ROWS, 0);
}

// Where an image point lands in window pixels, under the view and the current projection.
void ImageToWindowPixels(const float view[16], float x, float y, float* wx, float* wy) {
    GLfloat projection[16];
    GLint viewport[4];
    glGetFloatv(GL_PROJECTION_MATRIX, projection);
    glGetIntegerv(GL_VIEWPORT, viewport);
    const float p[4] = {view[0] * x + view[4] * y + view[12], view[1] * x + view[5] * y + view[13],
                        view[2] * x + view[6] * y + view[14], view[3] * x + view[7] * y + view[15]};
    float c[4];
    for (int i = 0; i < 4; ++i)
        c[i] = projection[i] * p[0] + projection[4 + i] * p[1] + projection[8 + i] * p[2] +
               projection[12 + i] * p[3];
    const float w = c[3] != 0 ? c[3] : 1;
    *wx = float(viewport[0]) + (c[0] / w + 1) * 0.5f * float(viewport[2]);
    *wy = float(viewport[1]) + (c[1] / w + 1) * 0.5f * float(viewport[3]);
}

// Where the unwarped layers go: a tile of the output at the viewport's origin, or (tile width 0)
// the whole frame placed by the interactive view.
struct FlatPlace {
    int x1, y1, tw, th;
    const float* view;
};

void WriteFlat(const void* image, int width, int height, int depth, const FlatPlace& at,
               float alpha = -1) {
    if (at.tw > 0) {
        GLint viewport[4];
        glGetIntegerv(GL_VIEWPORT, viewport);
        WriteImage(image, width, at.x1, at.y1, at.tw, at.th, depth, float(viewport[0]),
                   float(viewport[1]), 1, 1, alpha);
        return;
    }
    float x0, y0, x1, y1;
    ImageToWindowPixels(at.view, -0.5f, -0.5f, &x0, &y0);
    ImageToWindowPixels(at.view, float(width) - 0.5f, float(height) - 0.5f, &x1, &y1);
    WriteImage(image, width, 0, 0, width, height, depth, x0, y0, (x1 - x0) / float(width),
               (y1 - y0) / float(height), alpha);
}

// A flat front through the matte, warped by the front's meshes: the matte picture (the warped
// matte by 1 - d over black), times the front written unwarped; then the flat back over it by d,
// its alpha given through the pixel transfer so that picture := d x back + (1 - d) x picture
// whether or not the GL has the blend-colour extension.
void DrawFlatThroughMatte(MorfRecord* r, const PassLayers& l, float d, const void* front,
                          const void* back, const void* matte, int width, int height, int depth,
                          const float view[16], int textured, const FlatPlace& at) {
    glDisable(GL_BLEND);
    if (at.tw == 0) { // the viewer's picture under the image, black
        glMatrixMode(GL_MODELVIEW);
        glPushMatrix();
        glLoadMatrixf(view);
        glColor4f(0, 0, 0, 1);
        glRectf(-0.5f, -0.5f, float(width) - 0.5f, float(height) - 0.5f);
        glPopMatrix();
    }
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glClear(GL_DEPTH_BUFFER_BIT);
    const float grey[4] = {1 - d, 1 - d, 1 - d, 1};
    MorfDrawWarp(r, r->MapFrontDst, r->MapFrontSrc, MorfMatteTexture, matte, nullptr, width, height,
                 view, grey, textured);
    glDisable(GL_DEPTH_TEST);
    glEnable(GL_BLEND);
    glBlendFunc(GL_DST_COLOR, GL_ZERO);
    WriteFlat(front, width, height, depth, at);
    if (l.flatBack) {
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        WriteFlat(back, width, height, depth, at, d);
    }
    glDisable(GL_BLEND);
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
        // Undissolved and without a matte the front is opaque and replaces what lies under it:
        // blending would give the same picture, the software GL reading every pixel it writes.
        if (d > 0 || l.matteOn) {
            glEnable(GL_BLEND);
            glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        } else {
            glDisable(GL_BLEND);
        }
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
    d = std::clamp(d, 0.0f, 1.0f);
    // The flat layers through a warped matte replace what the viewer was given of them.
    if (l.matteUnderFlat)
        DrawFlatThroughMatte(r, l, d, front, back, matte, width, height, depth, view,
                             r->TextureInteract, FlatPlace{0, 0, 0, 0, view});
    DrawWarpedLayers(r, l, d, front, back, matte, width, height, view, r->TextureInteract);
    LeavePlain();
}

MorfInterruptCheck MorfOutputInterrupted = nullptr;
int MorfProcessing = 0;
int MorfRenderField = -1;

int MorfFieldParity(const MorfRecord* r) {
    if (!r || !r->FieldMode) return -1;
    const int field = MorfRenderField >= 0 ? MorfRenderField : r->FieldInteract;
    return VideoFieldParity(field == 1 ? 2 : 1);
}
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

// 16-bit GL words to the frame's 12-bit words (the level x 16), rounded to the nearest level.
// 16-bit words of the GL (0..65535) in place as 12-bit levels x 16: (v x 4095 + 32767) / 65535,
// rounded as the float path rounds, with the division by 65535 done as (x + 1 + x / 65536) /
// 65536 (exact for every word) and the product as a shift: shifts and adds, which the compiler
// runs sixteen words at a time in blocks of a fixed count (three times the pace of the table
// lookup word by word this replaces).
inline uint16_t TwelveBitWord(uint32_t v) {
    const uint32_t x = (v << 12) - v + 32767;
    return uint16_t(((x + 1 + (x >> 16)) >> 16) << 4);
}
void TwelveBitWords(uint16_t* words, size_t n) {
    size_t i = 0;
    for (; i + 16 <= n; i += 16)
        for (size_t k = i; k < i + 16; ++k)
            words[k] = TwelveBitWord(words[k]);
    for (; i < n; ++i)
        words[i] = TwelveBitWord(words[i]);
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
    if (l.flatAny && !l.matteUnderFlat) {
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
    const bool direct = samples == 1 && (depth == 12 || !offscreen);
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
            if (!direct) {
                TileSum.assign(n, 0.0f);
                TileRead.resize(n);
            }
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
                if (l.matteUnderFlat)
                    DrawFlatThroughMatte(r, l, d, front, back, matte, width, height, depth,
                                         identity, textured, FlatPlace{x1, y1, tw, th, identity});
                else if (l.flatAny)
                    WriteFlat(FlatScratch.data(), width, height, depth,
                              FlatPlace{x1, y1, tw, th, identity});
                DrawWarpedLayers(r, l, d, front, back, matte, width, height, identity, textured);
                if (direct && depth == 8) {
                    // One sample of an 8-bit window: its bytes are the frame's, read straight
                    // into place (the float path gives the same bytes, rounding c / 255 back).
                    glPixelStorei(GL_PACK_ROW_LENGTH, width);
                    glReadPixels(0, 0, tw, th, GL_RGB, GL_UNSIGNED_BYTE,
                                 static_cast<uint8_t*>(out) +
                                     (size_t(y1) * size_t(width) + size_t(x1)) * 3);
                    glPixelStorei(GL_PACK_ROW_LENGTH, 0);
                } else if (direct) {
                    // One sample at 12 bits: 16-bit words read into place, each made the level
                    // x 16 (the rounding of the float path, without its floats).
                    uint16_t* at =
                        static_cast<uint16_t*>(out) + (size_t(y1) * size_t(width) + size_t(x1)) * 3;
                    glPixelStorei(GL_PACK_ROW_LENGTH, width);
                    glReadPixels(0, 0, tw, th, GL_RGB, GL_UNSIGNED_SHORT, at);
                    glPixelStorei(GL_PACK_ROW_LENGTH, 0);
                    for (int y = 0; y < th; ++y)
                        TwelveBitWords(at + size_t(y) * size_t(width) * 3, size_t(tw) * 3);
                } else if (samples < 2 || !hardware) {
                    glReadPixels(0, 0, tw, th, GL_RGB, GL_FLOAT, TileRead.data());
                    for (size_t i = 0; i < n; ++i)
                        TileSum[i] += TileRead[i];
                } else {
                    glAccum(k == 0 ? GL_LOAD : GL_ACCUM, 1.0f / float(samples));
                }
            }
            if (!complete) break;
            if (direct) {
                // in place already
            } else if (samples > 1 && hardware) {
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
    MorfRenderField = 0;
    int ok = MorfRenderFrame(r, MorfDissolveFraction(ChGetCurrentValue(r->Dissolve)), front, back,
                             matte, out, width, height, depth, tileWidth, tileHeight);
    if (ok && r->FieldMode == 1) {
        const size_t bytes = size_t(width) * size_t(height) * 3 * (depth == 8 ? 1 : 2);
        if (!second) {
            SecondScratch.resize(bytes);
            second = SecondScratch.data();
        }
        // The second field half a frame later, from the same sources.
        MorfRenderField = 1;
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
    MorfRenderField = -1;
    return ok;
}
