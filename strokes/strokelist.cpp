// Stroke lists drawn into the canvas or over the mask: each stroke's settings put into the page's
// paint state while its reveal is prepared (one reveal shared by a run of strokes with equal
// settings), the gradient reveal of solid strokes with a gradient, the seed and boundary fills of
// fill strokes, the mask-use cut-out and the show overlay over the drawn strokes.
#include "base/message.h"
#include "display/kqgl.h"
#include "display/tiling.h"
#include "frame/colordepth.h"
#include "ip/ipcolour.h"
#include "menu/viewing.h"
#include "paint/paintcanvas.h"
#include "paint/paintframes.h"
#include "paint/paintgl.h"
#include "paint/paintraster.h"
#include "paint/paintstate.h"
#include "paint/paintsurface.h"
#include "scene/coTexture.h"
#include "strokes/strokedraw.h"
#include "strokes/strokeedit.h"

#include <cmath>
#include <cstdio>
#include <cstring>

// Walks stroke lists in order, sending each drawable stroke either to a flood fill or through
// reveal preparation and then to the stroke drawing. Preparation swaps the stroke's settings into
// the global paint state, rebuilds the reveal and swaps the page's values back. One
// RevealSettingsRecord serves both halves: during the swap it holds the page's values, and
// afterwards it describes the stroke the reveal was made for, which the next stroke is compared
// with. The saved mask mode and show flag are single variables of this file, so the begin and end
// calls must come in pairs and must not nest.
long StrokeRevealPreparations = 0;
void (*StrokeUpdateControlsHook)(PaintStroke*, int, int, int) = nullptr;

namespace {

// What p_useStrokeSettings keeps of the page between begin and end.
int savedMaskMode = 0, savedShow = 0;

// A failed check is reported on stderr and returned, without stopping the program. When TileLast()
// is below TileFirst(), only TILE_DUMMY passes.
bool TileValid(int tile) {
    const bool ok = tile == TILE_DUMMY || (tile >= TileFirst() && tile <= TileLast());
    if (!ok)
        std::fprintf(stderr, "paintgeom.c: (curTile == TILE_DUMMY) || (curTile >= TileFirst()) && "
                             "(curTile <= TileLast()) failed\n");
    return ok;
}

float CodeToFloat(uint16_t code) {
    return float(code) / float(ClrGetLmt());
}

// Rounds to the nearest code and does not clamp, so v should lie in 0 to 1. With a limit of 255,
// 0.5 gives int(128.0) = 128, which CodeToFloat turns back into about 0.502.
uint16_t FloatToCode(float v) {
    return uint16_t(v * float(ClrGetLmt()) + 0.5f);
}

// The stroke's colour as the reveal sees it: its mask colour when the mask is the target.
void RevealColour(const PaintStroke* s, bool maskTarget, float out[4]) {
    if (maskTarget)
        p_getMaskColour(s, out);
    else
        p_getColour1(s, out);
}

// Runs after PaintFilterName changes in either direction of the settings swap, so that the loaded
// filter follows the name now in force.
void LoadFilterIfOn() {
    if (PaintFilter == 1 && StrokeFilterLoadHook) StrokeFilterLoadHook(PaintFilterName);
}

void SayFillsNotAvailable() {
    static bool said = false;
    if (!said) MessageDisplay(0, "PAINT : fills not available");
    said = true;
}

} // namespace

void (*StrokeFilterLoadHook)(const char* name) = nullptr;

// Both ends of the frame range count: a stroke with start and end 5 is drawn on frame 5 alone.
int p_strokeIsDrawable(const PaintStroke* s, int selectedOnly) {
    if (!s || s->hide) return 0;
    if (selectedOnly && !s->selected) return 0;
    const int frame = PaintFrameNumeric.value;
    return frame >= s->startFrame && frame <= s->endFrame;
}

// Must be called while the page's own MaskMode is in force, because that mode picks which of the
// stroke's colours is compared. The clone position counts only for the clone medium.
int p_revealSettingsDiffer(const PaintStroke* s, const RevealSettingsRecord* rs) {
    if (s->medium != rs->medium) return 1;
    if (s->filterOn != rs->filterOn) return 1;
    if (std::strcmp(s->filterName, rs->filterName) != 0) return 1;
    if (s->brushColourSource != rs->brushColourSource) return 1;
    if (s->medium == PAINT_MEDIUM_CLONE &&
        (s->clone[0] != float(rs->cloneX) || s->clone[1] != float(rs->cloneY)))
        return 1;
    // Catches a plain stroke that follows a gradient one. The opposite case needs no test here, as
    // p_revealNeedsPrepare prepares every gradient stroke that uses the reveal.
    if (rs->gradientType != 0 && s->gradientType == 0) return 1;
    float c[4];
    RevealColour(s, MaskMode == PAINT_MASK_DRAW, c);
    // The comparison is exact: with a limit of 255, code 128 stands for 128/255, and a stroke
    // colour of 0.5 counts as different from it.
    for (int i = 0; i < 4; i++)
        if (CodeToFloat(rs->colour[i]) != c[i]) return 1;
    return 0;
}

// Paste strokes and strategies without a reveal are ruled out first. Gradient and fill strokes are
// then prepared each time, even when their settings equal the record's, and so is a stroke whose
// brush colour is not at the control's maximum.
int p_revealNeedsPrepare(const PaintStroke* s, const PaintStrokeStrategy* st,
                         const RevealSettingsRecord* rs) {
    if (!st->usesReveal || s->type == STROKE_PASTE) return 0;
    if (p_revealSettingsDiffer(s, rs) || s->gradientType != 0 || s->type == STROKE_FILL) return 1;
    return p_getBrushColour(s) != float(BrushColorNumeric.maximum);
}

// With begin set, the page's values go into rs and the stroke's into the globals; without it, the
// globals are restored from rs and rs is rewritten to describe the stroke. Both calls need the
// same s and rs. A null for either makes the call do nothing.
void p_useStrokeSettings(int begin, const PaintStroke* s, RevealSettingsRecord* rs) {
    if (!s || !rs) return;
    if (begin) {
        rs->colour[0] = PaintColor.r, rs->colour[1] = PaintColor.g;
        rs->colour[2] = PaintColor.b, rs->colour[3] = PaintColor.a;
        rs->medium = int16_t(PaintMedium);
        rs->filterOn = int16_t(PaintFilter);
        rs->brushColour = float(BrushColorNumeric.value);
        rs->brushColourSource = BrushColorSource;
        rs->cloneX = CloneX, rs->cloneY = CloneY;
        std::memcpy(rs->filterName, PaintFilterName, sizeof rs->filterName);
        rs->filterName[sizeof rs->filterName - 1] = 0;
        rs->gradientType = s->gradientType;
        savedMaskMode = MaskMode;
        savedShow = PaintShow;
        PaintShow = 0;
        // Has to be read before MaskMode is cleared below, since it decides between the mask
        // colour and the paint colour.
        const bool maskTarget = MaskMode == PAINT_MASK_DRAW;
        float c[4];
        RevealColour(s, maskTarget, c);
        PaintColor =
            PaintColour{FloatToCode(c[0]), FloatToCode(c[1]), FloatToCode(c[2]), FloatToCode(c[3])};
        // MaskMode is 0 while the reveal is made, so this flag carries the fact that a gradient is
        // meant for the mask. The end call lowers it again.
        if (maskTarget && s->gradientType) gGradientMaskDraw = 1;
        PaintMedium = s->medium;
        PaintFilter = s->filterOn;
        std::memcpy(PaintFilterName, s->filterName, sizeof PaintFilterName);
        PaintFilterName[sizeof PaintFilterName - 1] = 0;
        MaskMode = 0;
        BrushColorNumeric.value = int(p_getBrushColour(s));
        BrushColorSource = s->brushColourSource;
        CloneX = int16_t(s->clone[0]), CloneY = int16_t(s->clone[1]);
        LoadFilterIfOn();
        return;
    }
    PaintColor = PaintColour{rs->colour[0], rs->colour[1], rs->colour[2], rs->colour[3]};
    // Restored before the record is rewritten: the colour lookup and the lowering of
    // gGradientMaskDraw further down both test MaskMode.
    MaskMode = savedMaskMode;
    PaintMedium = rs->medium;
    PaintFilter = rs->filterOn;
    std::memcpy(PaintFilterName, rs->filterName, sizeof PaintFilterName);
    PaintFilterName[sizeof PaintFilterName - 1] = 0;
    BrushColorNumeric.value = int(rs->brushColour);
    CloneX = rs->cloneX, CloneY = rs->cloneY;
    BrushColorSource = rs->brushColourSource;
    LoadFilterIfOn();
    // The record now tells what the reveal was prepared for.
    float c[4];
    RevealColour(s, MaskMode == PAINT_MASK_DRAW, c);
    for (int i = 0; i < 4; i++)
        rs->colour[i] = FloatToCode(c[i]);
    if (MaskMode == PAINT_MASK_DRAW && s->gradientType) gGradientMaskDraw = 0;
    rs->medium = s->medium;
    rs->filterOn = s->filterOn;
    std::memcpy(rs->filterName, s->filterName, sizeof rs->filterName);
    rs->brushColour = p_getBrushColour(s);
    rs->cloneX = int16_t(s->clone[0]), rs->cloneY = int16_t(s->clone[1]);
    rs->brushColourSource = s->brushColourSource;
    rs->auxDrawType = s->auxDrawType;
    rs->gradientType = s->gradientType;
    PaintShow = savedShow;
}

void p_installReveal(PaintStrokeStrategy* st, PaintBuffer* reveal, int tile) {
    if (!st || !st->revealTarget) return;
    const PaintRevealSource* r = st->revealTarget;
    if (r->onScreen && r->target && reveal) {
        glPushAttrib(GL_COLOR_BUFFER_BIT);
        // Alpha is masked out, so the target keeps its own while the reveal's colour is drawn. The
        // pushed colour-buffer state brings back both the mask and the blend switch.
        glColorMask(1, 1, 1, 0);
        glDisable(GL_BLEND);
        PaintDisplayCanvas(reveal, r->target->buffer, tile, 1);
        glPopAttrib();
    }
    // The record's buffer is the global the reveal is held in (PaintRevealPBuf).
    if (r->buffer && *r->buffer != reveal && reveal) PaintRevealPBuf = reveal;
}

// Uses the given GL buffer as a scratch area and leaves it overwritten, so the caller must have
// kept the canvas and must draw it back. It does nothing unless the medium is 0 and the stroke has
// a gradient. The tile argument is unused: the tiles are walked here.
void p_prepareGradientReveal(PaintStroke* s, int, const PaintContext* context, GLenum buffer,
                             PaintBuffer* reveal, PaintBuffer* canvasCopy) {
    if (!s || !reveal || s->medium != 0 || !s->gradientType) return;
    const float brushColour = float(context->brush_colour);
    const bool opaque = PaintIsGradientOpaque(s);
    // Mixing with the canvas is needed below full brush colour or where the gradient lets the
    // canvas through. An opaque gradient at 100 is finished after the first pass.
    const bool blend = brushColour != 100 || !opaque;
    const bool constantOpacity = opaque || context->mask_mode == 1;
    PaintBuffer* opacity = nullptr;
    // A separate opacity picture is fetched only when strength varies over the gradient. If no
    // buffer is free, the constant strength of the brush colour is used instead.
    if (blend && !constantOpacity) {
        opacity = PaintGetLockedBuffer(PAINT_BUF_FRAME);
        if (!opacity) MessageDisplay(0, "PAINT : no free frame buffer: the gradient is opaque");
    }
    const int first = TileFirst(), last = TileLast();
    const bool single = first == last || first > last;
    // Runs a step over the tiles: once with TILE_DUMMY when there is no tile range, without a test
    // for a single tile, and otherwise only for tiles that PaintIsStrokeInTile reports.
    auto each = [&](auto&& body) {
        if (first > last) {
            body(TILE_DUMMY);
            return;
        }
        for (int t = first; t <= last; t++)
            if (single || PaintIsStrokeInTile(paintStrokes, t, 0)) body(t);
    };
    // Gradient and opacity are drawn into the same GL buffer one after the other, so the gradient
    // must be read into the reveal before the opacity covers it.
    each([&](int t) {
        PaintDrawGradientReveal(s, buffer, t, 1);
        PaintReadCanvas(buffer, reveal, t, 1);
        if (opacity) {
            PaintDrawGradientOpacity(s, buffer, t, 1);
            PaintReadCanvas(buffer, opacity, t, 1);
        }
    });
    if (blend && canvasCopy) {
        glPushAttrib(GL_COLOR_BUFFER_BIT | GL_SCISSOR_BIT);
        PaintSetDrawBuffer(buffer);
        each([&](int t) {
            PaintScissorCanvas(t, 1);
            glDisable(GL_BLEND);
            glColorMask(1, 1, 1, 1);
            PaintDisplayCanvas(reveal, buffer, t, 1);
            const float strength = brushColour / 100.0f;
            if (!opacity) {
                // Only alpha is written, which leaves the reveal's colour on screen and puts the
                // mixing strength beside it.
                glColorMask(0, 0, 0, 1);
                glClearColor(0, 0, 0, strength);
                glClear(GL_COLOR_BUFFER_BIT);
            } else {
                PaintWriteMaskInAlphaTile(t, opacity, 1, strength, buffer);
            }
            glEnable(GL_BLEND);
            // The canvas is the source and the reveal the destination, giving canvas * (1 - alpha)
            // + reveal * alpha. At brush colour 75, a canvas value of 100 and a reveal value of
            // 200 give 25 + 150 = 175.
            glBlendFunc(GL_ONE_MINUS_DST_ALPHA, GL_DST_ALPHA);
            glColorMask(1, 1, 1, 0);
            PaintDisplayCanvas(canvasCopy, buffer, t, 1);
            glDisable(GL_BLEND);
            PaintReadCanvas(buffer, reveal, t, 1);
        });
        glPopAttrib();
    }
    if (opacity) PaintReleaseBuffer(opacity);
}

// The canvas is copied out before the reveal is made in the same draw buffer, and drawn back
// before the stroke itself is drawn. Without a free buffer it returns before touching rs, so the
// record still describes the last reveal and the next stroke is judged against that.
void p_prepareStrokeReveal(PaintStroke* s, int tile, PaintStrokeStrategy* st,
                           RevealSettingsRecord* rs) {
    if (!TileValid(tile) || !p_revealNeedsPrepare(s, st, rs)) return;
    PaintBuffer* copy = PaintGetLockedBuffer(PAINT_BUF_FRAME);
    if (!copy) {
        static bool said = false;
        if (!said) MessageDisplay(0, "PAINT : no free frame buffer: strokes keep the last reveal");
        said = true;
        return;
    }
    StrokeRevealPreparations++;
    p_useStrokeSettings(1, s, rs);
    PaintContext context;
    PaintGetContext(&context);
    PaintReadCanvas(st->drawBuffer, copy, tile, 1);
    if (s->medium == 0 && s->gradientType) {
        p_prepareGradientReveal(s, tile, &context, st->drawBuffer, PaintRevealPBuf, copy);
    } else if (const Rect* w = PaintGetWindow(tile)) {
        PaintDoPrepareRectBufs(w, &context, st->drawBuffer, copy, PaintMaskPBuf);
    }
    p_installReveal(st, PaintRevealPBuf, tile);
    PaintDisplayCanvas(copy, st->drawBuffer, tile, 1);
    PaintReleaseBuffer(copy);
    p_useStrokeSettings(0, s, rs);
}

// Floods from the stroke's first point, so at least one point is needed. The fill works on a copy
// of the picture in memory, which is then shown in the tile, or directly on the mask buffer when
// the mask is being drawn.
void p_drawFillStroke(PaintStroke* s, int tile, RevealSettingsRecord* rs, int selectedOnly) {
    if (tile == TILE_DUMMY) {
        std::fprintf(stderr, "paintgeom.c: curTile != TILE_DUMMY failed\n");
        return;
    }
    if (!s || (selectedOnly && !s->selected) || !s->dataPoints || s->dataPointsCount < 1) return;
    const bool mask = MaskMode == PAINT_MASK_DRAW;
    const bool boundary = PaintBoundaryFill != 0;
    const StrokeColourFill rgb =
        boundary ? StrokeFillHook.boundaryFillRGB : StrokeFillHook.seedFillRGB;
    const StrokeColourFill yuv =
        boundary ? StrokeFillHook.boundaryFillYUV : StrokeFillHook.seedFillYUV;
    const StrokeMaskFill maskFill =
        boundary ? StrokeFillHook.boundaryFillMaskDrawRGB : StrokeFillHook.seedFillMaskDrawRGB;
    // The one hook this fill will use is checked before any buffer is locked or GL state pushed,
    // so this exit has nothing to undo.
    if ((mask && !maskFill) || (!mask && PaintFillColourSpace == 0 && !rgb) ||
        (!mask && PaintFillColourSpace == 1 && !yuv)) {
        SayFillsNotAvailable();
        return;
    }
    PaintBuffer* work = PaintGetLockedBuffer(PAINT_BUF_FRAME);
    if (!work) {
        MessageDisplay(0, "PAINT : no free frame buffer: the fill is not drawn");
        return;
    }
    glPushAttrib(GL_COLOR_BUFFER_BIT | GL_PIXEL_MODE_BIT | GL_SCISSOR_BIT);
    glDisable(GL_BLEND);
    p_findOneStrokeBBox(s);
    p_useStrokeSettings(1, s, rs);
    int range = int(p_getFillRange(s));
    if (range < 0) range = 0;
    const float softness = p_getFillSoftness(s) / 100.0f;
    // Splits the range into two limits by softness: a range of 100 with softness 25 gives low 75
    // and high 25. Softness 0 puts the whole range in low.
    const int low = int(range * (1 - softness)), high = int(range * softness);
    PaintRetrieveUndo(work);
    // Read second, so that the tile's present pixels replace what the undo step put in work for
    // that area.
    PaintReadTile(GL_BACK, work, tile);
    PaintMatrix m;
    p_genMatrix(s, &m);
    float sx = p_strokePoint(s, 0)[0], sy = p_strokePoint(s, 0)[1];
    p_transformPoint(&m, &sx, &sy, 1);
    // The seed is the first point after the stroke's own matrix, cut to a whole pixel: 120.7
    // becomes 120.
    const int seedX = int(sx), seedY = int(sy);
    PaintContext context;
    PaintGetContext(&context);
    // All tiles are prepared, not just the current one, because the fill is handed whole buffers
    // and can spread past the tile. The context was taken after the settings swap and therefore
    // holds the stroke's values.
    for (int t = TileFirst(); t <= TileLast(); t++)
        PrepareBuffers(t, &context);
    int x1, y1, x2, y2;
    // The swap has set MaskMode to 0, so the page's real mode must be looked up in savedMaskMode.
    if (MaskMode == PAINT_MASK_DRAW || savedMaskMode == PAINT_MASK_DRAW) {
        maskFill(PaintMaskPBuf, PaintMaskPBuf, PaintRevealPBuf, seedX, seedY, low, high,
                 PaintColor.r, 1.0f);
        MaskModified = 1;
    } else if (PaintFillColourSpace == 0) {
        rgb(work, work, PaintRevealPBuf, seedX, seedY, low, high, PaintColor.r, PaintColor.g,
            PaintColor.b, &x1, &y1, &x2, &y2, 1.0f, PaintFillChannelR, PaintFillChannelG,
            PaintFillChannelB);
    } else {
        PaintBuffer* a = PaintGetLockedBuffer(PAINT_BUF_FRAME);
        // The second buffer is requested only if the first was granted. Both are needed; if one is
        // missing, work is shown as it was read, and each buffer obtained is still released below.
        PaintBuffer* b = a ? PaintGetLockedBuffer(PAINT_BUF_FRAME) : nullptr;
        if (a && b) {
            int y, u, v;
            IP_RGB_to_YUV_Pixel(PaintColor.r, PaintColor.g, PaintColor.b, &y, &u, &v);
            IP_RGB_to_YUV_Buffer(work->Fh.buffer, CLR_FMT_RGBA, a->Fh.buffer, CLR_FMT_YUVA);
            if (PaintRevealPBuf)
                IP_RGB_to_YUV_Buffer(PaintRevealPBuf->Fh.buffer, CLR_FMT_RGBA, b->Fh.buffer,
                                     CLR_FMT_YUVA);
            // Colour and channel switches both go in the order u, y, v, not y, u, v. All are plain
            // numbers, so a swapped pair would compile unnoticed.
            yuv(a, a, PaintRevealPBuf ? b : nullptr, seedX, seedY, low, high, u, y, v, &x1, &y1,
                &x2, &y2, 1.0f, PaintFillChannelU, PaintFillChannelY, PaintFillChannelV);
            IP_YUV_to_RGB_Buffer(a->Fh.buffer, CLR_FMT_YUVA, work->Fh.buffer, CLR_FMT_RGBA);
        } else {
            MessageDisplay(0, "PAINT : no free frame buffer: the fill is not drawn");
        }
        if (a) PaintReleaseBuffer(a);
        if (b) PaintReleaseBuffer(b);
    }
    p_useStrokeSettings(0, s, rs);
    glColorMask(1, 1, 1, 1);
    glDisable(GL_BLEND);
    PaintDisplayTile(work, GL_BACK, tile);
    glPopAttrib();
    PaintReleaseBuffer(work);
}

namespace {

// Nothing here resets pastBorder, box or drawn, so results gather over the whole list and over
// successive calls. drawn is set for any stroke that passes the drawable test, before it is known
// whether it leaves a mark.
void DrawRun(PaintStroke* list, int tile, PaintStrokeStrategy* st, RevealSettingsRecord* rs,
             int selectedOnly, bool* pastBorder, float* box, int maskDrawing, int* drawn) {
    for (PaintStroke* s = list; s; s = s->next) {
        if (!p_strokeIsDrawable(s, selectedOnly)) continue;
        if (drawn) *drawn = 1;
        // No glFinish between strokes: GL keeps their order, and the reads of a reveal or a fill
        // wait for what was drawn before them; a finish per stroke made the pen's redraw of 100
        // strokes twice as slow.
        if (tile != TILE_DUMMY && s->type == STROKE_FILL) {
            p_drawFillStroke(s, tile, rs, selectedOnly);
            continue;
        }
        int x1, y1, x2, y2;
        if (PaintStrokeWorldBBox(s, &x1, &y1, &x2, &y2) && pastBorder) *pastBorder = true;
        p_prepareStrokeReveal(s, tile, st, rs);
        // The box starts inside out, so the first point compared with it can set both its minimum
        // and its maximum.
        float scratch[4] = {10000, 10000, -10000, -10000};
        float* b = box ? box : scratch;
        PaintDrawStroke(s, tile, st, &b[0], &b[1], &b[2], &b[3], maskDrawing);
    }
}

RevealSettingsRecord FreshRecord() {
    RevealSettingsRecord rs{};
    // A medium chosen to match no stroke, so that the first comparison with a fresh record reports
    // a difference.
    rs.medium = -1000;
    return rs;
}

} // namespace

// The background is drawn first, then the strokes, then the mask cut-out, and the overlay and
// controls last. Display types 2 and 3 get the cut-out and can update the refresh buffer; types 0
// and 1 get the border wire frame.
void PaintDrawStrokeList(PaintStroke* list, int tile, int displayType, PaintBuffer* source,
                         int selectedOnly, int showPoints, int showTangents) {
    PaintStrokeStrategy st{};
    PaintDefineStrokeStrategy(displayType, &st);
    glPushAttrib(GL_COLOR_BUFFER_BIT | GL_SCISSOR_BIT);
    glDisable(GL_BLEND);
    glColorMask(1, 1, 1, 1);
    PaintScissorCanvas(tile, 1);
    PaintBuffer* background = source;
    if (!background) PaintGetDestinationBuffer(&background);
    if (background) PaintDisplayCanvas(background, st.drawBuffer, tile, 1);

    // One record serves both lists below, so a reveal left by the last stroke of the other list
    // can be reused by the first stroke of this one.
    RevealSettingsRecord rs = FreshRecord();
    bool pastBorder = false;
    CoTextureStartImage();
    if (paintGeometryPrefAllObjects) {
        PaintStroke* other = paintGeometryMenu == 2 ? paintGeometryStrokes : paintCutPasteStrokes;
        // The other list goes underneath. The test keeps the strokes from being drawn twice when
        // the caller passed that same list.
        if (other != list)
            DrawRun(other, tile, &st, &rs, selectedOnly, &pastBorder, nullptr, 0, nullptr);
    }
    DrawRun(list, tile, &st, &rs, selectedOnly, &pastBorder, nullptr, 0, nullptr);
    CoTextureEndImage();

    const bool full = displayType == 2 || displayType == 3;
    PaintBuffer* destination = nullptr;
    PaintGetDestinationBuffer(&destination);
    if (MaskMode == PAINT_MASK_USE && list && full && PaintMaskPBuf && destination) {
        glDisable(GL_BLEND);
        PaintWriteMaskInAlphaTile(tile, PaintMaskPBuf, 1, 1.0f, st.drawBuffer);
        glColorMask(1, 1, 1, 0);
        glEnable(GL_BLEND);
        // Gives destination * alpha + strokes * (1 - alpha), with the mask written to alpha. Where
        // alpha is 0.25, a quarter of the stored picture covers three quarters of the drawn
        // strokes.
        glBlendFunc(GL_DST_ALPHA, GL_ONE_MINUS_DST_ALPHA);
        PaintDisplayCanvas(destination, st.drawBuffer, tile, 1);
        glDisable(GL_BLEND);
        glColorMask(1, 1, 1, 1);
    }
    // Taken before the overlay, border and controls are drawn, so the refresh buffer holds only
    // picture and strokes. A caller's own source is not cached.
    if (!source && full && PaintGeometryRefreshPBuf)
        PaintReadCanvas(st.drawBuffer, PaintGeometryRefreshPBuf, tile, 1);
    if (PaintShow == 1 && MaskMode != PAINT_MASK_DRAW) {
        PaintContext context;
        PaintGetContext(&context);
        if (const Rect* canvas = PaintGetCanvas(tile, 1))
            PaintOverlayShowBrush(&context, PaintShowSource ? PaintShowPBuf : PaintMaskPBuf, canvas,
                                  canvas, st.drawBuffer);
    }
    // The scissor is widened from the canvas to the display, so that the wire frame and the
    // controls can reach past the canvas border.
    Rect d = PaintGetDisplay();
    PaintScissor(&d);
    if ((displayType == 0 || displayType == 1) && pastBorder)
        PaintDrawBorderStrokeWireFrame(list, selectedOnly);
    glDisable(GL_BLEND);
    if (StrokeUpdateControlsHook) StrokeUpdateControlsHook(list, tile, showPoints, showTangents);
    PaintScissorCanvas(tile, 1);
    glPopAttrib();
}

// Returns 1 if at least one stroke was drawable. Otherwise the box comes back as 10000, 10000,
// -10000, -10000, so the result should be tested before the box is used. Each of the four output
// pointers may be null.
int PaintDrawMaskStrokeList(PaintStroke* list, int tile, int displayType, PaintBuffer* mask,
                            float* xmin, float* ymin, float* xmax, float* ymax, int selectedOnly) {
    glPushAttrib(GL_COLOR_BUFFER_BIT | GL_PIXEL_MODE_BIT | GL_SCISSOR_BIT);
    PaintSetDrawBuffer(GL_BACK);
    PaintScissorCanvas(tile, 1);
    glDisable(GL_BLEND);
    // This also holds for the clear below, which blackens the colour but leaves alpha as it was.
    glColorMask(1, 1, 1, 0);
    if (mask) {
        // The mask lives in red: shown grey by copying red into green and blue.
        kqRewireChnls(7);
        PaintDisplayCanvas(mask, GL_BACK, tile, 1);
        kqUnwireChnls();
    } else {
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT);
    }
    PaintStrokeStrategy st{};
    PaintDefineStrokeStrategy(displayType, &st);
    float box[4] = {10000, 10000, -10000, -10000};
    RevealSettingsRecord rs = FreshRecord();
    int drawn = 0;
    CoTextureStartImage();
    DrawRun(list, tile, &st, &rs, selectedOnly, nullptr, box, 1, &drawn);
    CoTextureEndImage();
    glPopAttrib();
    if (xmin) *xmin = box[0];
    if (ymin) *ymin = box[1];
    if (xmax) *xmax = box[2];
    if (ymax) *ymax = box[3];
    return drawn;
}
