// Drawing a laid-out document in the current GL context through the font kit: fill, outline,
// drop shadow, underline, superscript and subscript under the layer's and paragraph's
// transparencies, and for the layer being edited the caret, the selection, the extent frame and
// the paragraphs' transform handles.
#include "text/txdoc.h"

#include "channel/channel.h"
#include "display/kqgl.h"

#include <GL/gl.h>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

float docAlpha = 1.0f, paraAlpha = 1.0f;

float clamp01(float v) {
    return std::clamp(v, 0.0f, 1.0f);
}

void glyph(void* instance, int code, int render, bool outline) {
    TxKitGlyph f = outline ? (render ? txFontKit.renderOutline : txFontKit.drawOutline)
                           : (render ? txFontKit.render : txFontKit.draw);
    if (f) f(instance, code);
}

void underline(const TxTokRec* t, bool outline) {
    if (!(t->style & TX_UNDERLINE) || (t->flags & TX_TOK_TRAILING)) return;
    TxKitUnder f = outline ? txFontKit.drawUnderlineOutline : txFontKit.drawUnderline;
    if (f) f(t->instance, t->cell[0], t->cell[3]);
}

// Whether the transform leaves glyphs within their cells (no rotation, scale or shear).
bool plain(const TxXfmRec& x) {
    return ChGetCurrentValue(x.rotation) == 0 && ChGetCurrentValue(x.scaleX) == 100 &&
           ChGetCurrentValue(x.scaleY) == 100 && ChGetCurrentValue(x.shearX) == 0 &&
           ChGetCurrentValue(x.shearY) == 0;
}

// Lines wholly outside the view are not drawn: a long layer costs what shows of it. The box is
// the line's, widened by its height and the shadow's and superscript's shifts; the test is
// left out where a character transform could carry glyphs beyond it.
struct Culler {
    float clip[16];
    float margin = 0;
    bool on = false;
    void begin(const TxParaRec* p) {
        const TxRulerRec& r = p->ruler;
        on = plain(r.chars) && plain(r.shadows);
        if (!on) return;
        float mv[16], pr[16];
        glGetFloatv(GL_MODELVIEW_MATRIX, mv);
        glGetFloatv(GL_PROJECTION_MATRIX, pr);
        TxMatMul(clip, pr, mv);
        margin = std::fabs(ChGetCurrentValue(r.super)) +
                 std::fabs(ChGetCurrentValue(r.shadows.transX)) +
                 std::fabs(ChGetCurrentValue(r.shadows.transY)) +
                 std::fabs(ChGetCurrentValue(r.chars.transX)) +
                 std::fabs(ChGetCurrentValue(r.chars.transY));
    }
    bool outside(const TxLineRec* l) const {
        if (!on) return false;
        const float m = margin + l->height;
        const float x0 = l->pos[0] - m, x1 = l->pos[0] + std::max(l->width, l->box[3]) + m;
        const float y0 = l->pos[1] + l->box[1] - m, y1 = l->pos[1] + l->box[4] + m;
        int left = 0, right = 0, below = 0, above = 0;
        for (float x : {x0, x1})
            for (float y : {y0, y1}) {
                const float cx = clip[0] * x + clip[4] * y + clip[12];
                const float cy = clip[1] * x + clip[5] * y + clip[13];
                const float cw = clip[3] * x + clip[7] * y + clip[15];
                if (!(cw > 0)) return false;
                left += cx < -cw;
                right += cx > cw;
                below += cy < -cw;
                above += cy > cw;
            }
        return left == 4 || right == 4 || below == 4 || above == 4;
    }
};

// The plain filled characters of a paragraph gathered as triangles in the paragraph's space and
// drawn with one call per colour: a long layer no longer costs a draw call and a matrix change
// per glyph. Characters with other styles are drawn one by one, after what was gathered.
struct Batch {
    std::vector<float> xy;
    float colour[4] = {0, 0, 0, 0};
    float chars[16]; // the paragraph's character transform

    void flush() {
        if (xy.empty()) return;
        glColor4fv(colour);
        glEnableClientState(GL_VERTEX_ARRAY);
        glVertexPointer(2, GL_FLOAT, 0, xy.data());
        glDrawArrays(GL_TRIANGLES, 0, GLsizei(xy.size() / 2));
        glDisableClientState(GL_VERTEX_ARRAY);
        xy.clear();
    }
    // Whether the token can be gathered: filled only, on the baseline.
    static bool plainToken(const TxTokRec* t, int mask) {
        return txKitTriangles && (mask & 4) &&
               (t->style &
                (TX_UNDERLINE | TX_OUTLINE | TX_SUPERSCRIPT | TX_SUBSCRIPT | TX_DROPSHADOW)) == 0;
    }
    void add(const TxTokRec* t, float y) {
        if (!(t->style & TX_FILL)) return;
        const float c[4] = {t->fill[0], t->fill[1], t->fill[2],
                            clamp01(t->fill[3] * docAlpha * paraAlpha)};
        if (std::memcmp(c, colour, sizeof c) != 0) {
            flush();
            std::memcpy(colour, c, sizeof c);
        }
        const float* p = nullptr;
        float a[6];
        const int n = txKitTriangles(t->instance, t->code, &p, a);
        if (n <= 0 || !p) return;
        // The glyph's map, then the character transform, then the token's place.
        const float* m = chars;
        const float A = m[0] * a[0] + m[4] * a[1], B = m[1] * a[0] + m[5] * a[1],
                    C = m[0] * a[2] + m[4] * a[3], D = m[1] * a[2] + m[5] * a[3],
                    E = m[0] * a[4] + m[4] * a[5] + m[12] + t->x,
                    F = m[1] * a[4] + m[5] * a[5] + m[13] + y;
        const size_t at = xy.size();
        xy.resize(at + size_t(n) * 2);
        float* out = xy.data() + at;
        for (int i = 0; i < n; ++i) {
            const float x = p[2 * i], yy = p[2 * i + 1];
            out[2 * i] = A * x + C * yy + E;
            out[2 * i + 1] = B * x + D * yy + F;
        }
    }
};

} // namespace

void TxTokenDraw(TxTokRec* t, int render, int mask) {
    if (!t || !t->instance) return;
    TxParaRec* p = t->para;
    TxRulerRec* r = p ? &p->ruler : nullptr;
    glPushMatrix();
    const float super = r ? ChGetCurrentValue(r->super) : 0;
    if (t->style & TX_SUPERSCRIPT)
        glTranslatef(0, super, 0);
    else if (t->style & TX_SUBSCRIPT)
        glTranslatef(0, -super, 0);
    if ((t->style & TX_DROPSHADOW) && (mask & TX_DROPSHADOW)) {
        glPushMatrix();
        if (r) {
            // The shadow transform without its offset point.
            const float* offset = r->shadows.offset;
            r->shadows.offset = nullptr;
            TxXfmSet(&r->shadows);
            r->shadows.offset = offset;
        }
        glColor4f(t->drop[0], t->drop[1], t->drop[2], clamp01(t->drop[3] * docAlpha * paraAlpha));
        glTranslatef(0, 0, -1);
        glyph(t->instance, t->code, render, false);
        if (t->style & TX_UNDERLINE) {
            glTranslatef(0, 0, -1);
            underline(t, false);
        }
        glPopMatrix();
    }
    glPushMatrix();
    if (r) TxXfmSet(&r->chars);
    if ((t->style & TX_FILL) && (mask & 4)) {
        glColor4f(t->fill[0], t->fill[1], t->fill[2], clamp01(t->fill[3] * docAlpha * paraAlpha));
        glyph(t->instance, t->code, render, false);
        underline(t, false);
    }
    if ((t->style & TX_OUTLINE) && (mask & 2)) {
        const float a = t->outline[3] * docAlpha * paraAlpha;
        glColor4f(t->outline[0], t->outline[1], t->outline[2], a * clamp01(a));
        glDisable(GL_LINE_SMOOTH);
        glyph(t->instance, t->code, render, true);
        underline(t, true);
        glEnable(GL_LINE_SMOOTH);
        glHint(GL_LINE_SMOOTH_HINT, GL_NICEST);
    }
    glPopMatrix();
    glPopMatrix();
}

void TxDocDraw(TxDocRec* doc, int editing, int render, int mask) {
    if (!doc) return;
    float colour[4] = {0, 0, 0, 1};
    GLint shade = GL_SMOOTH;
    glGetIntegerv(GL_SHADE_MODEL, &shade);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glEnable(GL_BLEND);
    glShadeModel(GL_FLAT);
    glPushMatrix();
    TxXfmSet(&doc->xfm);
    docAlpha = TxGetDocTransparency(doc);
    if (editing) {
        glColor4ub(255, 0, 0, 255);
        kqOutRectf(doc->extent[0], doc->extent[1], doc->extent[3], doc->extent[4]);
    }
    glColor4fv(colour);
    Batch batch;
    for (TxParaRec* p = doc->firstPara; p; p = p->next) {
        paraAlpha = TxGetParaTransparency(p);
        glPushMatrix();
        glTranslatef(0, p->pos[1], 0);
        TxXfmSet(&p->xfm);
        Culler cull;
        cull.begin(p);
        // Gathering needs the character transform to be the same for every token (no
        // per-character animation reaches it) and the live view's glyphs.
        const bool gather = !render && cull.on;
        if (gather) TxXfmCalcMat(batch.chars, &p->ruler.chars);
        for (TxLineRec* l = p->firstLine; l; l = l->next) {
            if (cull.outside(l)) continue;
            for (TxTokRec* t = l->first; t; t = t->next) {
                const bool caret = editing && t == doc->cursor && !doc->selEnd;
                const bool selected = editing && t != l->last && (t->flags & TX_TOK_SELECTED) != 0;
                const bool gathered = gather && t != l->last && Batch::plainToken(t, mask);
                if (gathered && !caret && !selected) {
                    batch.add(t, l->pos[1]);
                    if (t == l->last) break;
                    continue;
                }
                batch.flush();
                glPushMatrix();
                glTranslatef(t->x, l->pos[1], 0);
                if (txSetUnderOutEnding)
                    txSetUnderOutEnding(t == l->first ? 0 : t->next == l->last ? 1 : 3);
                if (std::memcmp(t->fill, colour, sizeof colour) != 0)
                    std::memcpy(colour, t->fill, sizeof colour);
                glColor4fv(colour);
                if (caret) {
                    glBegin(GL_LINES);
                    glVertex2f(0, l->box[1]);
                    glVertex2f(0, l->box[4]);
                    glEnd();
                }
                if (t != l->last) {
                    if (selected) {
                        glColor4f(colour[0], colour[1], colour[2], 0.31f);
                        glRectf(t->cell[0], l->box[1], t->cell[3], l->box[4]);
                        glColor4fv(colour);
                    }
                    if (gathered)
                        batch.add(t, l->pos[1]);
                    else
                        TxTokenDraw(t, render, mask);
                    glColor4fv(colour);
                }
                glPopMatrix();
                if (t == l->last) break;
            }
        }
        batch.flush();
        glPopMatrix();
    }
    glPopMatrix();
    glDisable(GL_LINE_SMOOTH);
    glDisable(GL_BLEND);
    glShadeModel(GLenum(shade));
    if (editing && !render) {
        glPushMatrix();
        TxXfmSet(&doc->xfm);
        for (TxParaRec* p = doc->firstPara; p; p = p->next) {
            glPushMatrix();
            glTranslatef(0, p->pos[1], 0);
            if (p == doc->curPara) {
                glColor4ub(255, 0, 0, 255);
                kqOutRectf(p->box[0], p->box[1], p->box[3], p->box[4]);
                TxXfmDrawAxis(&p->xfm, 100, 16);
            } else {
                TxXfmDrawAxis(&p->xfm, 100, 8);
            }
            glPopMatrix();
        }
        glPopMatrix();
    }
    docAlpha = paraAlpha = 1.0f;
}

void TxDocRender(TxDocRec* doc, int mask) {
    TxDocDraw(doc, 0, 1, mask);
}
