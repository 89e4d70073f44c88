// The strokes module's entries of the paint engine's hook table: reading a stroke, the records,
// points, counts, selection, box tests, nudges, undo and shape evaluation; and of the
// drawing: one stroke, the border wire frames and the menus shown from a stroke; and the fills
// that fill strokes draw with.
#include "paint/paintfill.h"
#include "strokes/geomstate.h"
#include "strokes/paintcorrect.h"
#include "strokes/pastedraw.h"
#include "strokes/strokedraw.h"
#include "strokes/strokeedit.h"
#include "strokes/strokekeyer.h"
#include "strokes/strokeshape.h"

// Fills the paint engine's hook table with the stroke functions, so that the engine reaches
// strokes through PaintStrokeHook. Where a signature already fits, the function itself is stored;
// elsewhere a lambda that captures nothing converts arguments, supplies an answer for a null
// stroke or fixes an order of steps. Two further hooks outside that table are set here as well:
// PasteCorrectHook for the correction of pastes and StrokeFillHook, through which fill strokes
// call back into the engine's fills. Nothing is drawn or read while this runs, and callers must
// run it before they use the entries.
void StrokesInstallHooks() {
    StrokesInstallGeomHooks();
    PaintStrokeHooks& h = PaintStrokeHook;
    // A null stroke answers -1, which lies outside the 0 to 255 that the stroke reader accepts as
    // a type.
    h.strokeKind = [](const PaintStroke* s) { return s ? static_cast<int>(s->type) : -1; };
    h.strokeBox = [](const PaintStroke* s, float box[4]) {
        // A null stroke gives a box of four zeros, so the caller's array is filled either way.
        for (int i = 0; i < 4; i++)
            box[i] = s ? s->boundingBox[i] : 0;
    };
    h.getTrans = [](const PaintStroke* s, PaintStrokeTransform* t) {
        // With either pointer null the transform keeps whatever the caller had in it; nothing is
        // zeroed.
        if (!s || !t) return;
        p_getTransTXYZ(s, &t->tx, &t->ty, &t->tz);
        p_getTransSXYZ(s, &t->sx, &t->sy, &t->sz);
        p_getTransRXYZ(s, &t->rx, &t->ry, &t->rz);
        p_getTransCXY(s, &t->cx, &t->cy);
    };
    h.getOneStrokeTransformPosition = p_getOneStrokeTransformPosition;
    h.allocateStroke = p_allocateStroke;
    h.addStrokeShortPoint = [](PaintStroke* s, int x, int y, int pressure, int direction) {
        p_addStrokeShortPoint(s, x, y, pressure, direction);
    };
    h.getStrokeShortPoint = [](const PaintStroke* s, int n, int* x, int* y, int* pressure,
                               int* direction) {
        // The engine works in int and the stroke code in 16 bits, so the values pass through a
        // local array. It is seeded from the caller's variables, so they must be set before the
        // call, and an element the getter leaves alone comes back as it went in, cut to 16 bits:
        // 70000 would return as 4464.
        int16_t v[4] = {static_cast<int16_t>(*x), static_cast<int16_t>(*y),
                        static_cast<int16_t>(*pressure), static_cast<int16_t>(*direction)};
        p_getStrokeShortPoint(s, n, &v[0], &v[1], &v[2], &v[3]);
        *x = v[0], *y = v[1], *pressure = v[2], *direction = v[3];
    };
    h.strokePointCount = [](const PaintStroke* s) { return s ? s->dataPointsCount : 0; };
    h.disposeAllStrokes = p_disposeAllStrokes;
    h.getUserMaxSamples = [](PaintStroke* l, int byDistance, float fraction) {
        return p_getUserMaxSamples(l, byDistance, fraction);
    };
    h.countStrokes = [](PaintStroke* l, int all) { return p_countStrokes(l, all); };
    h.countStrokePoints = [](PaintStroke* l) { return p_countStrokePoints(l); };
    h.selectStroke = p_selectStroke;
    h.selectNoneStroke = p_selectNoneStroke;
    h.strokeInBox = p_strokeInBox;
    h.strokeInList = [](PaintStroke* l, const PaintStroke* s) { return p_strokeInList(l, s); };
    h.translateStrokes = p_translateStrokes;
    h.undoStroke = p_undoStroke;
    h.undoGeometry = p_undoGeometry;
    h.evalShape = PaintEvalShape;
    h.drawStroke = PaintDrawStroke;
    PasteInstallHooks();
    h.drawBorderStrokeWireFrame = PaintDrawBorderStrokeWireFrame;
    h.paintUpdateMenu = [](PaintStroke* s) { p_paintUpdateMenu(s); };
    // The fill colour comes as four levels of the program depth.
    h.saveImageProxy = [](const void* pixels, int fmt, int bits, int width, int height,
                          const void* fill, const char* path) {
        // Stands in for a null fill, so that PaintSaveImageProxy gets four 16-bit levels in both
        // cases. Being static, it costs nothing per call.
        static const uint16_t black[4] = {0, 0, 0, 0};
        PaintSaveImageProxy(pixels, fmt, bits, width, height,
                            fill ? static_cast<const uint16_t*>(fill) : black, path);
    };
    h.appendStroke = p_appendStroke;
    h.nextStroke = [](const PaintStroke* s) { return s ? s->next : nullptr; };
    h.removeStroke = [](PaintStroke** head, PaintStroke* s) {
        // Unlinking comes first, while the stroke's own links can still be read and before its
        // record goes away. The dispose call gets the address of this lambda's parameter, so the
        // caller's own pointer is not cleared and must not be used afterwards.
        p_unlinkStroke(head, s);
        p_disposeStroke(&s);
    };
    h.isolateStroke = [](PaintStroke* s, PaintStroke** next, PaintStroke** prev) {
        *next = s->next, *prev = s->prev;
        // With both links cleared, a walk from this stroke sees a list of one. The neighbours
        // still point at it, so the caller must keep the two saved links and give them back
        // through relinkStroke.
        s->next = s->prev = nullptr;
    };
    h.relinkStroke = [](PaintStroke* s, PaintStroke* next, PaintStroke* prev) {
        s->next = next, s->prev = prev;
    };
    // Colour correction of the paint buffers and pastes, and the keyer hook.
    h.correctBuffers = [](int reload, int single, int code) {
        PaintCorrectBuffers(reload, single, code);
    };
    h.correctResetAll = PaintCorrectResetAll;
    h.keyBuffers = PaintKeyBuffers;
    // A separate hook variable, not an entry of the table that h refers to.
    PasteCorrectHook = PaintCorrectPasteBuffer;
    // Fill strokes fill through the paint engine's seed and boundary fills.
    StrokeFillHook.seedFillRGB = [](PaintBuffer* a, PaintBuffer* b, PaintBuffer* r, int x, int y,
                                    int hard, int soft, int c0, int c1, int c2, int* x1, int* y1,
                                    int* x2, int* y2, float opacity, int on0, int on1, int on2) {
        PaintSeedFillRGB(a, b, r, x, y, hard, soft, c0, c1, c2, x1, y1, x2, y2, opacity, on0, on1,
                         on2);
    };
    StrokeFillHook.boundaryFillRGB = [](PaintBuffer* a, PaintBuffer* b, PaintBuffer* r, int x,
                                        int y, int hard, int soft, int c0, int c1, int c2, int* x1,
                                        int* y1, int* x2, int* y2, float opacity, int on0, int on1,
                                        int on2) {
        PaintBoundaryFillRGB(a, b, r, x, y, hard, soft, c0, c1, c2, x1, y1, x2, y2, opacity, on0,
                             on1, on2);
    };
    StrokeFillHook.seedFillYUV = [](PaintBuffer* a, PaintBuffer* b, PaintBuffer* r, int x, int y,
                                    int hard, int soft, int c0, int c1, int c2, int* x1, int* y1,
                                    int* x2, int* y2, float opacity, int on0, int on1, int on2) {
        PaintSeedFillYUV(a, b, r, x, y, hard, soft, c0, c1, c2, x1, y1, x2, y2, opacity, on0, on1,
                         on2);
    };
    StrokeFillHook.boundaryFillYUV = [](PaintBuffer* a, PaintBuffer* b, PaintBuffer* r, int x,
                                        int y, int hard, int soft, int c0, int c1, int c2, int* x1,
                                        int* y1, int* x2, int* y2, float opacity, int on0, int on1,
                                        int on2) {
        PaintBoundaryFillYUV(a, b, r, x, y, hard, soft, c0, c1, c2, x1, y1, x2, y2, opacity, on0,
                             on1, on2);
    };
    StrokeFillHook.seedFillMaskDrawRGB = [](PaintBuffer* a, PaintBuffer* b, PaintBuffer* r, int x,
                                            int y, int hard, int soft, int value, float opacity) {
        PaintSeedFillMaskDrawRGB(a, b, r, x, y, hard, soft, value, opacity);
    };
    StrokeFillHook.boundaryFillMaskDrawRGB = [](PaintBuffer* a, PaintBuffer* b, PaintBuffer* r,
                                                int x, int y, int hard, int soft, int, float) {
        // The last two arguments, a value and an opacity, are taken so that the signature matches
        // the seed version's, but the boundary fill has no parameters for them and they go no
        // further.
        PaintBoundaryFillMaskDrawRGB(a, b, r, x, y, hard, soft);
    };
}
