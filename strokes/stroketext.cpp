// Text strokes: the text laid out by the font engine in the stroke's font, kept in the stroke
// between drawings and rebuilt only when its size, kern, italic or screen subdivision changed,
// centred on the stroke's first point, and drawn as outline loops, filled glyph meshes, wide
// outlines or with the brush along the glyph contours.
#include "base/message.h"
#include "fonts/fontlist.h"
#include "fonts/textindirect.h"
#include "menu/viewing.h"
#include "paint/paintsurface.h"
#include "strokes/strokedraw.h"

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

// Turns a stroke's string into glyph contours and meshes and draws them about its first point.
// p_drawTextStroke asks p_strokeTextLayout for the layout, which comes from the stroke's cache or
// is built anew, and hands it to DrawTextOutline directly or to the mesh and wide outline drawing
// through the pass callback. The layout belongs to the stroke and keeps its own coordinates; the
// centring offset is added at drawing time, so the cached points do not depend on where the stroke
// lies. This counter rises by one for each layout built.
long StrokeTextLayoutBuilds = 0;

namespace {

// Caps the points of one contour in the wide outline mode; points past it are left out, and the
// other modes have no such limit.
constexpr int kWideOutlineMax = 2048;

float TextZoom() {
    return ViewingGetCurrentViewer() ? ViewingGetAppliedZoom() : 1.0f;
}

void SayNotAvailable() {
    static bool said = false;
    if (!said) MessageDisplay(0, "PAINT : text not available");
    said = true;
}

// The offset that centres the layout's box on the centre point.
void Offset(const TextIndirect* t, float cx, float cy, float* ox, float* oy) {
    *ox = cx - (t->xmin + t->xmax) / 2;
    *oy = cy - (t->ymin + t->ymax) / 2;
}

bool HasGlyphs(const TextIndirect* t) {
    return t && t->segments && t->count > 0;
}

} // namespace

// Clearing the pointer lets this be called twice and makes the next p_strokeTextLayout build
// afresh.
void p_freeTextLayout(PaintStroke* s) {
    if (!s || !s->textLayout) return;
    TextIndirectFreeSegments(static_cast<TextIndirect*>(s->textLayout));
    s->textLayout = nullptr;
}

int p_getTextSubdivisionSize(const PaintStroke* s, int tile) {
    if (!s) return 1;
    PaintMatrix m;
    p_genTranslateScaleMatrix(s, &m);
    float x1, y1, x2, y2;
    p_strokeBoxOnScreen(s, &m, tile, &x1, &y1, &x2, &y2);
    const float h = y2 - y1;
    // Whole pixels of the stroke's height on screen, at least 1: 12.8 gives 12 and 0.4 gives 1. A
    // different height on screen therefore leads to a new layout.
    return h < 1 ? 1 : int(h);
}

TextIndirect* p_strokeTextLayout(PaintStroke* s, int tile, int triangulate) {
    if (!s || !s->textString[0]) return nullptr;
    // The settings are cut to whole numbers, so a size going from 24.2 to 24.9 keeps the layout.
    const int size = int(p_getTextSize(s)), kern = int(p_getTextKern(s)),
              italic = int(p_getTextItalize(s)), subdivision = p_getTextSubdivisionSize(s, tile);
    auto* kept = static_cast<TextIndirect*>(s->textLayout);
    // A layout with meshes also serves the outlines, so triangulation forces a rebuild in one
    // direction alone. The text and the font are not compared: whoever changes them must call
    // p_freeTextLayout for the change to show.
    if (kept &&
        (size != s->textCacheSize || kern != s->textCacheKern || italic != s->textCacheItalic ||
         subdivision != s->textCacheSubdivision || (triangulate && !kept->triangulated)))
        p_freeTextLayout(s);
    // Compared before the stored value is replaced below; the font engine has to know the size
    // before the segments are requested.
    if (subdivision != s->textCacheSubdivision) TextIndirectSetScreenSize(float(subdivision));
    s->textCacheSize = size, s->textCacheKern = kern, s->textCacheItalic = italic;
    s->textCacheSubdivision = subdivision;
    if (!s->textLayout) {
        if (s->textFont[0]) {
            // The base name of the font: no directory, no extension.
            const char* base = std::strrchr(s->textFont, '/');
            std::string name = base ? base + 1 : s->textFont;
            // The last dot counts, so fonts/Serif.Bold.ttf becomes Serif.Bold, while a name whose
            // one dot comes first stays whole.
            const size_t dot = name.rfind('.');
            if (dot != std::string::npos && dot > 0) name.resize(dot);
            FontLoadSilent(name.c_str());
        }
        s->textLayout = TextIndirectGetSegments(s->textString, size, kern, italic, triangulate);
        if (!s->textLayout) {
            SayNotAvailable();
            return nullptr;
        }
        StrokeTextLayoutBuilds++;
    }
    auto* t = static_cast<TextIndirect*>(s->textLayout);
    // A layout without glyphs stays cached, so it is not rebuilt at each drawing, but callers get
    // null and draw nothing.
    return HasGlyphs(t) ? t : nullptr;
}

void p_drawTextMesh(const TextIndirect* t, int tile, float cx, float cy,
                    const PaintStrokeStrategy* st, const float colour[4]) {
    if (!HasGlyphs(t)) return;
    float ox, oy;
    Offset(t, cx, cy, &ox, &oy);
    glPushAttrib(GL_COLOR_BUFFER_BIT);
    PaintSetDrawBuffer(st->drawBuffer);
    glColor4fv(colour);
    auto emit = [](const float* v) { glVertex2f(v[0], v[1]); };
    for (int g = 0; g < t->count; g++) {
        const TextSegment* seg = t->segments[g];
        if (!seg || !seg->mesh || seg->meshRecords < 1) continue;
        const unsigned char* p = seg->mesh;
        // The last two vertices in window coordinates. When a new vertex arrives, slot[current] is
        // the older one and slot[1 - current] the newer.
        float slot[2][2] = {{0, 0}, {0, 0}};
        int current = 0;
        bool swap = false, triangles = false;
        for (int r = 0; r < seg->meshRecords; r++) {
            const unsigned char op = *p++;
            switch (op) {
            case 2:
                swap = false, triangles = false, current = 0;
                glBegin(GL_TRIANGLE_STRIP);
                break;
            case 3:
                glEnd();
                break;
            case 4:
                swap = !swap;
                break;
            case 5: {
                float xy[2];
                // Copied because the floats follow one-byte opcodes and may lie at an address not
                // aligned for float.
                std::memcpy(xy, p, sizeof xy);
                p += sizeof xy;
                float v[2];
                p_worldToScreen(tile, xy[0] + ox, xy[1] + oy, &v[0], &v[1]);
                emit(v);
                const int other = 1 - current;
                // In triangle mode the vertex just emitted has completed a triangle. A further
                // swap begins the next triangle with the new vertex and the kept one; without a
                // swap, the strip resumes from the previous vertex and this one.
                if (triangles && swap) {
                    swap = false;
                    emit(v);
                    emit(slot[current]);
                    current = other;
                } else if (triangles) {
                    triangles = false;
                    glEnd();
                    glBegin(GL_TRIANGLE_STRIP);
                    emit(slot[other]);
                    emit(v);
                } else if (swap) {
                    swap = false;
                    glEnd();
                    // With A in slot 0 and B in slot 1, a swap and then C draws ABC and restarts
                    // the strip as A, C, so D gives ACD: the older vertex stays and the newer is
                    // replaced.
                    if (current == 0) {
                        glBegin(GL_TRIANGLE_STRIP);
                        emit(slot[0]);
                        emit(v);
                        current = 1;
                    } else {
                        // With the older vertex in slot 1 a separate triangle is opened instead:
                        // after A, B, C, a swap and D, it starts with D, B and the following
                        // vertex completes it.
                        triangles = true;
                        glBegin(GL_TRIANGLES);
                        emit(v);
                        emit(slot[1]);
                        current = 0;
                    }
                }
                slot[current][0] = v[0], slot[current][1] = v[1];
                current = 1 - current;
                break;
            }
            default:
                break; // 0, 1 and unknown bytes carry nothing
            }
        }
    }
    glPopAttrib();
}

namespace {

// The glyph contours: 0 line loops, 1 the brush, 2 wide lines.
void DrawTextOutline(const TextIndirect* t, int tile, float cx, float cy, const float colour[4],
                     const PaintStrokeStrategy* st, const PaintMatrix* wm, const PaintStroke* s,
                     int mode) {
    if (!HasGlyphs(t)) return;
    float ox, oy;
    Offset(t, cx, cy, &ox, &oy);
    std::vector<float> w;
    for (int g = 0; g < t->count; g++) {
        const TextSegment* seg = t->segments[g];
        if (!seg) continue;
        for (const GfPath* path = seg->paths; path; path = path->next) {
            w.clear();
            // The path's first record is skipped; the contour starts at the second, and each mode
            // closes it back to there.
            for (GfVertex* v = path->first ? path->first->next : nullptr; v; v = v->next) {
                if (mode == 2 && int(w.size() / 2) >= kWideOutlineMax) break;
                float x, y;
                p_worldToScreen(tile, v->x + ox, v->y + oy, &x, &y);
                w.push_back(x), w.push_back(y);
            }
            const int n = int(w.size() / 2);
            if (n == 0) continue;
            if (mode == 0) {
                glPushAttrib(GL_COLOR_BUFFER_BIT);
                PaintSetDrawBuffer(st->drawBuffer);
                glColor4fv(colour);
                glBegin(GL_LINE_LOOP);
                for (int i = 0; i < n; i++)
                    glVertex2f(w[2 * i], w[2 * i + 1]);
                glEnd();
                glPopAttrib();
            } else if (mode == 1) {
                for (int i = 1; i < n; i++)
                    p_drawBrushSegment(s, tile, w[2 * i - 2], w[2 * i - 1], w[2 * i], w[2 * i + 1],
                                       50, 1, wm, st, colour);
                p_drawBrushSegment(s, tile, w[2 * n - 2], w[2 * n - 1], w[0], w[1], 50, 1, wm, st,
                                   colour);
            } else if (mode == 2) {
                p_drawWideLine(w.data(), colour, n, 1, p_getWireWidth(s) * TextZoom());
            }
        }
    }
}

struct TextPass {
    const TextIndirect* t;
    const PaintStroke* s;
    int tile;
    float cx, cy;
    const PaintStrokeStrategy* st;
    const float* colour;
};
void DrawTextPass(void* d) {
    auto* p = static_cast<TextPass*>(d);
    if (p->s->drawType == 1)
        DrawTextOutline(p->t, p->tile, p->cx, p->cy, p->colour, p->st, nullptr, p->s, 2);
    else
        p_drawTextMesh(p->t, p->tile, p->cx, p->cy, p->st, p->colour);
}

} // namespace

void p_drawTextStroke(PaintStroke* s, int tile, const PaintStrokeStrategy* st,
                      const float colour[4], const Rect* window, const PaintMatrix* wm) {
    if (!s || !s->textString[0]) return;
    const float* p0 = static_cast<const float*>(s->dataPoints);
    const float cx = p0[0], cy = p0[1];
    if (st->displayType == 1) {
        if (const TextIndirect* t = p_strokeTextLayout(s, tile, 0))
            DrawTextOutline(t, tile, cx, cy, colour, st, wm, s, 0);
        return;
    }
    if (s->drawType <= 1 || s->drawType == 3) {
        const int triangulate = s->drawType == 0 || s->drawType == 3;
        if (const TextIndirect* t = p_strokeTextLayout(s, tile, triangulate)) {
            const int passes = st->samples[s->drawType & 3] > 0 ? st->samples[s->drawType & 3] : 1;
            TextPass d{t, s, tile, cx, cy, st, colour};
            p_drawPasses(s, tile, passes, st, colour, window, DrawTextPass, &d);
            p_compositeCoverage(tile, passes, st, window);
        }
    }
    if (s->drawType == 2 || s->drawType == 3) {
        // For type 3 this returns the layout already built for the fill, meshes included, as
        // asking without triangulation does not discard them.
        if (const TextIndirect* t = p_strokeTextLayout(s, tile, 0)) {
            const float none[4] = {0, 0, 0, 0};
            DrawTextOutline(t, tile, cx, cy, none, st, wm, s, 1);
        }
    }
}
