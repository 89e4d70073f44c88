// Textured surfaces: the crop region of a layer's image (or shadow matte) loaded as texture
// tiles through the texture manager and laid on the surface's quick mesh or pixel grid, one
// field parity's reload bit at a time, with the layer's matte curves applied through texture
// colour tables in two blend passes. The layer renderer calls it directly for its surface.
#include "coAssert.h"
#include "coSurface.h"
#include "coTexture.h"

#include "channel/channel.h"

#include <GL/gl.h>

#include <algorithm>
#include <vector>

// Resamples a layer curve to *n entries for the texture colour table. At depth 8 it lowers *n to
// 256 at most and writes that back; at depth 12 *n must be 256, 1024 or 4096, and the curve must
// hold 4096 entries.
std::vector<uint16_t> coSurfaceColourTable(const uint16_t* curve, int depth, int* n) {
    std::vector<uint16_t> t;
    if (depth == 8) {
        *n = std::min(*n, 256);
        t.resize(size_t(*n));
        for (int k = 0; k < *n; ++k)
            t[size_t(k)] = curve[k] & 0xff;
        return t;
    }
    CO_ASSERT(depth == 12, "coSurface.c");
    t.resize(size_t(*n));
    // The small second term stretches the stride so that the last entry reaches the end of the
    // curve: with 256 entries k = 255 reads 4080 + 15 = 4095, with 1024 entries k = 1023 reads
    // 4092 + 3 = 4095.
    for (int k = 0; k < *n; ++k) {
        int v;
        if (*n == 256)
            v = curve[k * 16 + k / 16];
        else if (*n == 1024)
            v = curve[k * 4 + k / 256];
        else if (*n == 4096)
            v = curve[k];
        else
            coAssertFail("0", "coSurface.c", __LINE__);
        // Widens 12 bits to the full 16: 4095 becomes 65520 + 15 = 65535, and 0 stays 0.
        t[size_t(k)] = uint16_t(v * 16 + v / 256);
    }
    return t;
}

namespace {

void LoadTable(const std::vector<uint16_t>& t, int depth) {
    if (depth == 8) {
        std::vector<uint8_t> bytes(t.begin(), t.end());
        CoTextureColorTableLoad(8, int(bytes.size()), bytes.data());
    } else {
        CoTextureColorTableLoad(12, int(t.size()), t.data());
    }
}

// Lays one tile on the surface with whatever texture, blending and colour table are current. An
// undisplaced square goes through the pixel grid, anything else through the quick mesh, and a
// surface without quick vertices then draws nothing.
void DrawTile(CoSurfaceData* d, const CoTextureTile& tile, const float coords[4], int shadow,
              const float colour[4]) {
    CoSurfaceSettings* s = CoSurfaceGetSettings();
    const int flip = CoSurfaceGetFlipNormals(d);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    Channel* offset = ChGetChild(d->channels[CO_SURF_OFFSET]);
    const float ox = ChGetCurrentValue(offset), oy = ChGetCurrentValue(ChGetBrother(offset));
    if (d->type == CO_SURFACE_SQUARE && d->displacementMode == CO_DISPL_OFF) {
        // The scale comes before the translations, so these count in image pixels and x is
        // stretched by the aspect afterwards. The mesh branch has no scale and multiplies ox by
        // the aspect itself.
        glScalef(s->pixelAspect, 1, 1);
        glTranslatef(-(float(s->width) - d->squareOffset[0]) / 2,
                     -(float(s->height) - d->squareOffset[1]) / 2, 0);
        glTranslatef(ox, oy, 0);
        CoPatchDrawSquareTextureNew(s->width, s->height, tile.x1, tile.y1, tile.x2, tile.y2,
                                    s->quickStep, coords[0], coords[1], coords[2], coords[3],
                                    d->rowStep, s->updateNormals && !shadow, flip, tile.lastInRow,
                                    tile.lastRow, colour[0], colour[1], colour[2], colour[3]);
    } else if (d->quickVertices) {
        glTranslatef(s->pixelAspect * ox, oy, 0);
        CoPatchDrawMeshTextureNew(d->quickVertices,
                                  s->updateNormals && !shadow ? d->quickNormals : nullptr, s->width,
                                  s->height, tile.x1, tile.y1, tile.x2, tile.y2, s->quickStep,
                                  coords[0], coords[1], coords[2], coords[3], d->rowStep,
                                  tile.lastInRow, tile.lastRow, colour[0], colour[1], colour[2],
                                  colour[3]);
    }
    glPopMatrix();
}

} // namespace

// Pass 0 draws in one go, pass 1 cuts the background by the matte and pass 2 adds the image; pass
// indexes the tables and must be 0 to 2. Mode 1 takes the colour as already multiplied by its
// matte, other modes multiply it here.
void coSurfaceBlending(int blendMode, int pass) {
    if (blendMode == 1) {
        static const GLenum f[3][2] = {
            {GL_ONE, GL_ONE_MINUS_SRC_ALPHA}, {GL_ZERO, GL_ONE_MINUS_SRC_ALPHA}, {GL_ONE, GL_ONE}};
        glBlendFunc(f[pass][0], f[pass][1]);
    } else {
        // Fragments with zero alpha are dropped, so they write no depth either. Mode 1 goes
        // without the test because its colour still adds where alpha is zero.
        glAlphaFunc(GL_NOTEQUAL, 0);
        glEnable(GL_ALPHA_TEST);
        static const GLenum f[3][2] = {{GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA},
                                       {GL_ZERO, GL_ONE_MINUS_SRC_ALPHA},
                                       {GL_SRC_ALPHA, GL_ONE}};
        glBlendFunc(f[pass][0], f[pass][1]);
    }
    glEnable(GL_BLEND);
}

void coSurfaceResetBlending() {
    glBlendFunc(GL_ONE, GL_ZERO);
    glDisable(GL_BLEND);
    glAlphaFunc(GL_ALWAYS, 0);
    glDisable(GL_ALPHA_TEST);
}

// The add pass redraws the geometry of the cut pass at equal depth, which GL_LESS would reject.
CoSurfaceEqualDepth::CoSurfaceEqualDepth() : previous(GL_LESS) {
    glGetIntegerv(GL_DEPTH_FUNC, &previous);
    glDepthFunc(GL_LEQUAL);
}

CoSurfaceEqualDepth::~CoSurfaceEqualDepth() {
    glDepthFunc(GLenum(previous));
}

// Returns 0 when the interrupt stopped the drawing, and 1 otherwise, also when there was nothing
// to draw.
int CoSurfaceDrawTextureExtern(CoSurfaceData* d, int whole, int align, int parity, int shadow,
                               void* image, int components, uint32_t* reloadMask, int layer,
                               int depth, int format, int blendMode, const uint16_t* addCurve,
                               const uint16_t* cutCurve, float red, float green, float blue,
                               float alpha, int, CoSurfaceInterruptFunction interrupt) {
    if (!image || !d || !CoSurfaceGetSettings()) return 1;
    int result = 1;
    const uint32_t flags = parity == -1 ? 0u : uint32_t(CO_TEXTURE_FIELD);
    int count = 0;
    CoTextureTile* tiles = CoTextureGetSubdiv(whole, d->crop[0], d->crop[1], d->crop[2],
                                              d->crop[3], d->rowStep, align, depth, &count);
    if (!tiles) return 1;
    const bool curves = addCurve || cutCurve;
    std::vector<uint16_t> addTable, cutTable;
    if (curves) {
        CO_ASSERT(depth == 8 || depth == 12, "coSurface.c");
        // Two counts, because building one table may lower its count and must not affect the
        // other.
        int n = CoTextureGetLUTSize(), m = n;
        if (addCurve) addTable = coSurfaceColourTable(addCurve, depth, &n);
        if (cutCurve) cutTable = coSurfaceColourTable(cutCurve, depth, &m);
    }
    const bool tables = curves && CoTextureLookupTablesSupported;
    const float colour[4] = {red, green, blue, alpha};
    CoSurfaceEqualDepth equalDepth;
    for (int i = 0; i < count; ++i) {
        // Polled before a tile is started, so an interruption leaves whole tiles on screen and
        // still reaches the disposal below.
        if (interrupt && interrupt()) {
            result = 0;
            break;
        }
        const CoTextureTile& tile = tiles[i];
        // Parity -1 (whole frame) uses bit 0, parity 0 bit 1 and parity 1 bit 2. Without a mask
        // the load is asked to reload.
        const uint32_t bit = 1u << (parity + 1);
        CoTextureSlot* slot =
            CoTextureLoadOne(image, depth, format, components, -1, -1, flags, tile.x1, tile.y1,
                             tile.x2, tile.y2, reloadMask ? int(*reloadMask & bit) : 1);
        if (slot) {
            if (reloadMask) *reloadMask &= ~bit;
            CoSurfaceLayerSetLoaded(layer, components == 1);
        }
        CoTextureBind(slot);
        glColor4ub(255, 255, 255, 255);
        float coords[4] = {0, 1, 0, 1};
        if (slot) CoTextureGetCoords(slot, &coords[0], &coords[1], &coords[2], &coords[3]);
        if (tables) {
            // Pass 1 cuts what lies behind through the cut curve, pass 2 adds through the add
            // curve; a pass without its curve uses the matte as it is.
            const struct {
                const uint16_t* curve;
                const std::vector<uint16_t>& table;
            } passes[2] = {{cutCurve, cutTable}, {addCurve, addTable}};
            // The cut has to come first: run after the add pass, it would also darken the light
            // just added.
            for (int p = 0; p < 2; ++p) {
                if (passes[p].curve) {
                    LoadTable(passes[p].table, depth);
                    CoTextureColorTableEnable(1);
                }
                coSurfaceBlending(blendMode, p + 1);
                DrawTile(d, tile, coords, shadow, colour);
                // Switched off after each pass, so that a following pass without a curve does not
                // inherit this table.
                CoTextureColorTableEnable(0);
            }
        } else {
            coSurfaceBlending(blendMode, 0);
            DrawTile(d, tile, coords, shadow, colour);
        }
        CoTextureUnBind(slot);
        coSurfaceResetBlending();
    }
    CoTextureDisposeSubdiv(&tiles);
    return result;
}
