// Cutting frames into pastes: the whole destination frame (its alpha the inverted mask when the
// mask is in use) into a new paste with a paste stroke on it, and the even-sized box a geometry
// cut takes from the strokes' bounds.
#include "strokes/strokecut.h"

#include "paint/paintbuf.h"
#include "paint/paintmem.h"
#include "paint/paintstate.h"
#include "paint/painttransform.h"
#include "strokes/paste.h"
#include "strokes/stroke.h"
#include "strokes/strokeedit.h"

#include <cstring>

void p_evenCutBox(int* min, int* max, int origin, int last) {
    if ((*max - *min + 1) % 2 == 0) return;
    if (*max < last) {
        (*max)++;
    } else if (*min > origin) {
        (*min)--;
    } else {
        (*min)++;
    }
}

PaintStroke* PasteAddCutStroke(PaintStroke** list) {
    if (!list || !currentPaste) return nullptr;
    PasteRecord* p = currentPaste->sequence == 1 ? currentPaste->frames : currentPaste;
    if (!p) return nullptr;
    const StrokeColour white{255, 255, 255, 255};
    PaintStroke* s =
        p_addStroke(list, STROKE_PASTE, 0, 2, white, white, white, currentPaste->name, nullptr);
    if (!s) return nullptr;
    auto* v = static_cast<float*>(s->dataPoints);
    const size_t k = s->dataPointsSize;
    v[0] = v[k] = p->x + float(p->width) * 0.5f;
    v[1] = v[k + 1] = p->y + float(p->height) * 0.5f;
    p_selectNoneStroke(*list);
    s->selected = 1;
    p_findOneStrokeBBox(s);
    return s;
}

PasteRecord* PaintCutFrame() {
    PaintBuffer* dest = PaintDestinationPBuf;
    if (!dest || !dest->Fh.buffer) return nullptr;
    const int w = dest->Fh.width, h = dest->Fh.height;
    float x = 0, y = 0; // the frame's corner is the world origin
    PasteRecord* p = PaintCreatePaste(x, y, w, h, CLR_FMT_RGBA, 0, nullptr);
    if (!p) return nullptr;
    const size_t row = size_t(w) * size_t(ClrGetBytePerPixel(CLR_FMT_RGBA));
    for (int r = 0; r < h; r++)
        std::memcpy(FrameHeaderRow(&p->Fh, r), FrameHeaderRow(&dest->Fh, r), row);
    const bool masked = MaskMode == 2 && PaintMaskPBuf && PaintMaskPBuf->Fh.buffer;
    const int depth = ClrGetBitPerChnl();
    for (int r = 0; r < h && (depth == 8 || depth == 12); r++)
        for (int c = 0; c < w; c++) {
            unsigned char* px = FrameHeaderPixel(&p->Fh, c, r);
            const unsigned char* m = masked ? FrameHeaderPixel(&PaintMaskPBuf->Fh, c, r) : nullptr;
            if (depth == 8) {
                px[3] = m ? static_cast<unsigned char>(~m[0]) : 255;
            } else {
                uint16_t v = 0xFFFF;
                if (m) {
                    std::memcpy(&v, m, 2);
                    v = static_cast<uint16_t>(~v);
                }
                std::memcpy(px + 6, &v, 2);
            }
        }
    if (masked)
        p_getGeometryPasteOutline(p, 0);
    else
        p_getFramePasteOutline(p);
    PasteAddCutStroke(&paintStrokes);
    return p;
}
