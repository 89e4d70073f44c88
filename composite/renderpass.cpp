// The three passes: the quick preview into the viewer, the full interruptible image and the
// final anti-aliased frame or field, tile by tile, with the row renderer or the textured
// surface path.
#include "composite/render.h"

#include "composite/subpixel.h"
#include "display/graphics.h"
#include "display/pointer.h"
#include "display/tiling.h"
#include "frame/colordepth.h"
#include "frames/memory.h"
#include "ip/ipsoftacc.h"
#include "scene/coDraw.h"
#include "scene/coSurface.h"

#include <GL/gl.h>
#include <cassert>

namespace {

// With both off, the row passes stop after RenderClearPass.
bool LayerShown(const RenderRecord* r) {
    return r->frontOn || r->matteOn;
}

void ReadTile(void* output, int tile) {
    // Chosen at each read, because the drawing may be in the off-screen buffer or in the window.
    glReadBuffer(RenderReadBuffer());
    lrectreadTile(output, tile, CLR_FMT_RGB);
}

// The accumulation reads the buffer the passes draw into.
void Accumulate(float weight) {
    glReadBuffer(RenderReadBuffer());
    glAccum(GL_ACCUM, weight);
}

// Expects the pass camera on the modelview matrix and multiplies onto it. Blending stays set up as
// RenderSetBlending leaves it, so callers disable it after their drawing.
void DrawLayer(RenderRecord* r) {
    RenderLayerTransform(r);
    RenderImageTransform();
    RenderSetBlending(r);
}

void QuickRows(RenderRecord* r) {
    RenderClearPass(r, -1);
    if (!LayerShown(r)) return;
    glPushAttrib(GL_VIEWPORT_BIT | GL_SCISSOR_BIT);
    glPushMatrix();
    RenderSetPassCamera(r, -1, 0, 0);
    // The shadow comes before the layer, which then blends over it. It has to leave the camera's
    // matrix in place, since DrawLayer multiplies onto that.
    if (r->shadowOn) RenderQuickShadow(r);
    int x1, x2, y1, y2;
    // Tile -1 means no clipping to a tile: the result is the crop rectangle.
    RenderGetDrawRect(r, 0, -1, &x1, &x2, &y1, &y2);
    DrawLayer(r);
    if (r->matteOn)
        RenderDrawSteppedSparse(r->layer, x1, x2, y1, y2, r->resolution, r->resolution, 0);
    else
        RenderDrawStepped(r->layer, x1, x2, y1, y2, r->resolution, r->resolution, 0);
    glDisable(GL_BLEND);
    glPopMatrix();
    glPopAttrib();
}

void SurfaceRegion(RenderRecord* r, int parity) {
    int x1, x2, y1, y2, step = 1;
    RenderGetCropRect(r, &x1, &x2, &y1, &y2);
    CoDrawApplyFieldParity(parity, &y1, &y2, &step);
    // The surface takes its area from these fields, in the order x1, y1, x2, y2, so they must be
    // written before RenderSurfacePass. The area is the whole crop rectangle, not cut to the tile.
    r->surface->crop[0] = x1, r->surface->crop[1] = y1;
    r->surface->crop[2] = x2, r->surface->crop[3] = y2;
    r->surface->rowStep = step;
}

void QuickSurface(RenderRecord* r) {
    // RenderClearPass is called here just for a hidden layer; otherwise the whole pass is left to
    // RenderSurfacePass.
    if (!LayerShown(r)) {
        RenderClearPass(r, -1);
        return;
    }
    glPushAttrib(GL_VIEWPORT_BIT | GL_SCISSOR_BIT);
    glPushMatrix();
    SurfaceRegion(r, -1);
    RenderSurfacePass(r, 0, -1, -1, 0, 0);
    glPopMatrix();
    glPopAttrib();
}

void Points(RenderRecord* r) {
    RenderClearPass(r, -1);
    if (!LayerShown(r)) return;
    glPushAttrib(GL_VIEWPORT_BIT | GL_SCISSOR_BIT);
    glPushMatrix();
    RenderSetPassCamera(r, -1, 0, 0);
    int x1, x2, y1, y2;
    RenderGetDrawRect(r, 0, -1, &x1, &x2, &y1, &y2);
    RenderLayerTransform(r);
    RenderImageTransform();
    const int bits = ClrGetBitPerChnl();
    assert((bits == 8 || bits == 12) && "render.c: channel depth");
    // The last argument follows the depth: 10 at 8 bits and 10 x 16 = 160 at 12 bits, which has 16
    // levels for each 8-bit one. Where asserts are compiled out, any other depth gets 160.
    RenderDrawPoints(r->matteOn ? r->matte : r->front, x1, x2, y1, y2, 1, bits == 8 ? 10 : 160);
    glPopMatrix();
    glPopAttrib();
}

// Returns 0 when the shadow or the layer was interrupted, and 1 when the tile is complete, which
// includes a hidden layer.
int FullTile(RenderRecord* r, int tile) {
    RenderClearPass(r, tile);
    if (!LayerShown(r)) return 1;
    int x1, x2, y1, y2;
    RenderGetDrawRect(r, 0, tile, &x1, &x2, &y1, &y2);
    RenderSetPassCamera(r, tile, 0, 0);
    // Leaves with the blending state untouched; RenderEndDrawing resets it.
    if (r->shadowOn && !RenderFullShadow(r, tile)) return 0;
    DrawLayer(r);
    // The texture is used if RenderTexturesLoad got it ready for the whole frame, field 3.
    // Otherwise the rows are drawn, in the sparse form when the matte is on.
    const int done = RenderLayerTextureReady(0, 3) ? RenderDrawLayerTexture(0, x1, x2, y1, y2, 3, 1)
                     : r->matteOn                  ? RenderDrawRowsSparse(r->layer, x1, x2, y1, y2)
                                                   : RenderDrawRows(r->layer, x1, x2, y1, y2);
    glDisable(GL_BLEND);
    return done;
}

// One pass over one tile, without interruption. Antialiasing calls it n * n times with different
// jitter, and each call clears first, so the passes don't build up in the colour buffer.
void FinalTile(RenderRecord* r, int tile, int field, float jx, float jy) {
    RenderClearPass(r, tile);
    if (!LayerShown(r)) return;
    int x1, x2, y1, y2;
    RenderGetDrawRect(r, 0, tile, &x1, &x2, &y1, &y2);
    RenderSetPassCamera(r, tile, jx, jy);
    if (r->shadowOn) RenderFinalShadow(r, field, tile);
    DrawLayer(r);
    if (RenderLayerTextureReady(0, field))
        RenderDrawLayerTexture(0, x1, x2, y1, y2, field, 0);
    else if (r->matteOn)
        RenderDrawFieldRowsSparse(r->layer, x1, x2, y1, y2, field);
    else
        RenderDrawFieldRows(r->layer, x1, x2, y1, y2, field);
    glDisable(GL_BLEND);
}

void FinalRows(RenderRecord* r, void* output, int field) {
    // A level outside 1 to 4 counts as 1. Level n uses row n - 1 of the jitter table and its n * n
    // offsets: level 3 averages 9 passes.
    const int n = r->aaLevel >= 1 && r->aaLevel <= 4 ? r->aaLevel : 1;
    const SubPixelOffset* jitter = SubPixelJitter[n - 1];
    glPushAttrib(GL_VIEWPORT_BIT | GL_SCISSOR_BIT);
    glPushMatrix();
    // A hidden layer gives the same picture for every jitter, so one pass is enough.
    if (n == 1 || !LayerShown(r)) {
        for (int tile = TileFirst(); tile <= TileLast(); ++tile) {
            RenderCameraSetup(r, tile);
            FinalTile(r, tile, field, 0, 0);
            ReadTile(output, tile);
        }
    } else if (GraphicsAcbuf && RenderGraphicsAccumulation && RenderSoftwareOnly < 2 &&
               !RenderOffscreenBound()) {
        // Here the tile is the outer loop: all its passes are summed on the GL, each weighted 1 /
        // (n * n), and it is read back once. The accumulation buffer belongs to the window, which
        // is why this branch is closed while the off-screen buffer is bound.
        for (int tile = TileFirst(); tile <= TileLast(); ++tile) {
            RenderCameraSetup(r, tile);
            glClearAccum(0, 0, 0, 0);
            glClear(GL_ACCUM_BUFFER_BIT);
            for (int k = 0; k < n * n; ++k) {
                // aaScale stretches the offsets; at 0 all passes coincide and the average equals a
                // single pass.
                FinalTile(r, tile, field, jitter[k].x * r->aaScale, jitter[k].y * r->aaScale);
                Accumulate(1.0f / float(n * n));
            }
            // Writes the average back to the colour buffer, where ReadTile finds it.
            glAccum(GL_RETURN, 1.0f);
            ReadTile(output, tile);
        }
    } else {
        IP_acbuf(nullptr, CLR_FMT_RGB, IP_ACC_CLEAR, 0);
        // Here the jitter is the outer loop, because the sum in memory works on whole frames: all
        // tiles of one pass have to be in IP_Buffer before it is added. RenderCameraSetup is
        // therefore repeated for each tile in each pass.
        for (int k = 0; k < n * n; ++k) {
            for (int tile = TileFirst(); tile <= TileLast(); ++tile) {
                RenderCameraSetup(r, tile);
                FinalTile(r, tile, field, jitter[k].x * r->aaScale, jitter[k].y * r->aaScale);
                ReadTile(IP_Buffer, tile);
            }
            IP_acbuf(IP_Buffer, CLR_FMT_RGB, IP_ACC_ACCUM, 1.0f);
        }
        // The passes were added at full weight, so the division by their number happens here: 1 /
        // 4 at level 2.
        IP_acbuf(output, CLR_FMT_RGB, IP_ACC_RETURN, float(1.0 / double(n * n)));
    }
    glPopMatrix();
    glPopAttrib();
}

int SurfaceTile(RenderRecord* r, int interruptible, int tile, int field) {
    // Fields other than 1 and 2, such as the 3 of a whole frame or the -1 RenderFull passes, give
    // parity -1.
    const int parity = field == 1 || field == 2 ? (VideoFieldParity(short(field)) ? 0 : 1) : -1;
    SurfaceRegion(r, parity);
    const int n = r->aaLevel >= 1 && r->aaLevel <= 4 ? r->aaLevel : 1;
    int result = 1;
    glPushAttrib(GL_VIEWPORT_BIT | GL_SCISSOR_BIT);
    glPushMatrix();
    if (!LayerShown(r)) {
        RenderClearPass(r, tile);
    } else if (n == 1) {
        result = RenderSurfacePass(r, interruptible, tile, parity, 0, 0);
    } else {
        const SubPixelOffset* jitter = SubPixelJitter[n - 1];
        glClearAccum(0, 0, 0, 0);
        glClear(GL_ACCUM_BUFFER_BIT);
        // An interrupted pass ends the loop, so the remaining jitters are not drawn.
        for (int k = 0; k < n * n && result; ++k) {
            result = RenderSurfacePass(r, interruptible, tile, parity, jitter[k].x * r->aaScale,
                                       jitter[k].y * r->aaScale);
            Accumulate(1.0f / float(n * n));
        }
        glAccum(GL_RETURN, 1.0f);
    }
    glPopMatrix();
    glPopAttrib();
    return result;
}

int SurfaceTiles(RenderRecord* r, int interruptible, void* output, int field) {
    int result = 1;
    for (int tile = TileFirst(); tile <= TileLast() && result; ++tile) {
        RenderCameraSetup(r, tile);
        result = SurfaceTile(r, interruptible, tile, field);
        // glPopAttrib in SurfaceTile has put back the state from before its passes, so the tile's
        // mask is set again before the read.
        TileSetScrMask(tile);
        // An interrupted tile is still read; the loop ends after it.
        ReadTile(output, tile);
    }
    return result;
}

// A pass needs the buffers it reads and writes; a record never bound draws nothing.
bool OutputBound(const RenderRecord* r) {
    return r->layer && r->matteWork;
}

} // namespace

void RenderQuick(RenderRecord* r) {
    if (!r) return;
    // Set before any drawing, because the camera, mask and rectangle functions all go by it.
    renderToViewer = 1;
    if (r->wireframeMode) {
        RenderBeginDrawing();
        Points(r);
    } else {
        RenderGenerateFront(r, 1);
        // While the pen is down and the frame is uncropped, the old grid is kept and polygonsDirty
        // stays set, so the first quick pass after the release rebuilds it. A cropped frame is
        // rebuilt at once.
        if (!PointerRead() || r->cropMode != 0) RenderUpdatePolygons(r);
        RenderBeginDrawing();
        RenderCameraSetup(r, -1);
        if (!OutputBound(r))
            RenderClearPass(r, -1);
        else if (r->renderType == 0)
            QuickRows(r);
        else if (r->renderType == 1)
            QuickSurface(r);
    }
    RenderEndDrawing();
}

// Returns 0 for a null record or an interrupted pass. Without an output or bound buffers it
// returns 1 and leaves the output untouched.
int RenderFull(RenderRecord* r, void* output) {
    if (!r) return 0;
    renderToViewer = 0;
    RenderGenerateFront(r, 0);
    RenderUpdatePolygons(r);
    RenderBeginDrawing();
    int result = 1;
    if (!output || !OutputBound(r)) {
        result = 1;
    } else if (r->renderType == 0) {
        RenderTexturesLoad(r, 3);
        for (int tile = TileFirst(); tile <= TileLast(); ++tile) {
            RenderCameraSetup(r, tile);
            if (!FullTile(r, tile)) {
                result = 0;
                // Leaves the loop rather than the function, so the textures are released and the
                // drawing state is reset. This tile isn't read, but earlier ones stay in the
                // output.
                break;
            }
            ReadTile(output, tile);
        }
        RenderTexturesRelease();
    } else if (r->renderType == 1) {
        RenderTexturesLoad(r, 3);
        result = SurfaceTiles(r, 1, output, -1);
        RenderTexturesRelease();
    }
    RenderEndDrawing();
    return result;
}

void RenderFinal(RenderRecord* r, void* output, int field) {
    if (!r) return;
    renderToViewer = 0;
    RenderGenerateFront(r, 0);
    RenderUpdatePolygons(r);
    RenderBeginDrawing();
    if (output && OutputBound(r)) {
        if (r->renderType == 0) {
            // The surfaces average in the window's accumulation buffer: only rows go off screen.
            RenderOffscreenBegin();
            RenderTexturesLoad(r, field);
            // Whether the off-screen buffer could be bound is not checked here: FinalRows and
            // ReadTile ask for it themselves, and without it the drawing stays in the window.
            FinalRows(r, output, field);
            RenderTexturesRelease();
            // Must come before RenderEndDrawing, so that the closing calls act on the window
            // again.
            RenderOffscreenEnd();
        } else if (r->renderType == 1) {
            RenderTexturesLoad(r, field);
            SurfaceTiles(r, 0, output, field);
            RenderTexturesRelease();
        }
    }
    RenderEndDrawing();
}
