// Glyph, string and underline drawing: mesh replay, screen-size culling, the four styles and
// the per-handle functions the text generator calls.
#include "fonts/gfdraw.h"

#include "fonts/gfcache.h"
#include "fonts/gfont.h"
#include "fonts/gfpath.h"

#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

namespace {

void lineLoops(const GfOutlines& o) {
    size_t at = 0;
    for (int i = 0; i < o.count; ++i) {
        int n = o.sizes[static_cast<size_t>(i)];
        glBegin(GL_LINE_LOOP);
        for (int k = 0; k < n; ++k)
            glVertex2fv(&o.points[at + 2 * static_cast<size_t>(k)]);
        glEnd();
        at += 2 * static_cast<size_t>(n);
    }
}

bool isSpace(const GFontChar* g) {
    return g->name && std::strcmp(g->name, "space") == 0;
}

template <typename F>
void withHandle(const GFont* h, F&& draw) {
    if (!h || !h->font) return;
    glPushMatrix();
    glScalef(h->size, h->size, h->size);
    glMultMatrixf(h->font->matrix);
    shear(h->slant, 0);
    draw(h->font);
    glPopMatrix();
}

// The triangles GfDrawMesh's strips draw, in the same order and with the same corners: GL's
// strip rule, restarts at each swap as GfDrawMesh makes them.
void stripTriangles(const unsigned char* mesh, int records, std::vector<float>& out) {
    static std::vector<float> strip;
    out.clear();
    strip.clear();
    bool inStrip = false;
    auto end = [&] {
        const size_t n = strip.size() / 2;
        for (size_t i = 2; i < n; ++i) {
            size_t a = i - 2, b = i - 1;
            if (i & 1) std::swap(a, b);
            for (size_t k : {a, b, i}) {
                out.push_back(strip[2 * k]);
                out.push_back(strip[2 * k + 1]);
            }
        }
        strip.clear();
        inStrip = false;
    };
    float slot[2][2] = {{0, 0}, {0, 0}};
    int next = 0;
    bool swap = false;
    const unsigned char* p = mesh;
    for (int r = 0; r < records; ++r) {
        const unsigned char op = *p++;
        if (op == GF_MESH_STRIP_BEGIN) {
            end();
            inStrip = true;
            swap = false;
            next = 0;
        } else if (op == GF_MESH_STRIP_END) {
            end();
        } else if (op == GF_MESH_SWAP) {
            swap = !swap;
        } else if (op == GF_MESH_VERTEX) {
            float v[2];
            std::memcpy(v, p, 8);
            p += 8;
            if (inStrip) strip.insert(strip.end(), v, v + 2);
            if (swap) {
                swap = false;
                const bool was = inStrip;
                end();
                inStrip = was;
                if (inStrip) {
                    strip.insert(strip.end(), slot[next], slot[next] + 2);
                    strip.insert(strip.end(), v, v + 2);
                }
                next = 1 - next;
            }
            std::memcpy(slot[next], v, 8);
            next = 1 - next;
        }
    }
    end();
}

// The glyph's cached mesh as separate triangles, made from the mesh on first use; none without
// a mesh.
const float* triangles(GFontChar* g, int* count) {
    *count = 0;
    if (!g->mesh) return nullptr;
    if (!g->meshTriangles) {
        static std::vector<float> t;
        stripTriangles(g->mesh, g->meshRecords, t);
        if (t.empty()) return nullptr;
        g->meshTriangles = static_cast<float*>(std::malloc(t.size() * sizeof(float)));
        if (!g->meshTriangles) return nullptr;
        std::memcpy(g->meshTriangles, t.data(), t.size() * sizeof(float));
        g->meshTriangleCount = static_cast<int>(t.size() / 6);
    }
    *count = g->meshTriangleCount;
    return g->meshTriangles;
}

// One draw of triangles from an array of x, y pairs. The caller's client arrays come back as
// they were (its vertex pointer, the arrays it had on, the buffer bound for arrays), none of them
// but ours is read, and a bound array buffer is set aside so that our pointer is read as client
// memory rather than as an offset into that buffer. The client attribute stack restores the
// state: putting back by hand only what was changed (queries, then enables) made Mesa's
// software drawing calls up to three times slower in most runs.
void drawTriangles(const float* xy, int count) {
    if (!xy || count <= 0) return;
    glPushClientAttrib(GL_CLIENT_VERTEX_ARRAY_BIT);
    GLint buffer = 0;
    glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &buffer);
    if (buffer) glBindBuffer(GL_ARRAY_BUFFER, 0);
    glDisableClientState(GL_COLOR_ARRAY);
    glDisableClientState(GL_NORMAL_ARRAY);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glDisableClientState(GL_EDGE_FLAG_ARRAY);
    glDisableClientState(GL_INDEX_ARRAY);
    glDisableClientState(GL_SECONDARY_COLOR_ARRAY);
    glDisableClientState(GL_FOG_COORD_ARRAY);
    glEnableClientState(GL_VERTEX_ARRAY);
    glVertexPointer(2, GL_FLOAT, 0, xy);
    glDrawArrays(GL_TRIANGLES, 0, 3 * count);
    glPopClientAttrib();
}

} // namespace

const float* GfCharTriangles(GFontChar* g, int* count) {
    return triangles(g, count);
}

void shear(float xAngle, float yAngle) {
    if (xAngle == 0 && yAngle == 0) return;
    auto tangent = [](float a) {
        return a == 0 ? 0.0f : static_cast<float>(1.0 / std::tan((90.0 - a) * 0.017453));
    };
    GLfloat m[16] = {1, tangent(yAngle), 0, 0, tangent(xAngle), 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    glMultMatrixf(m);
}

void GfDrawMesh(const unsigned char* mesh, int records) {
    if (!mesh) return;
    float slot[2][2] = {{0, 0}, {0, 0}};
    int next = 0;
    bool swap = false;
    const unsigned char* p = mesh;
    for (int r = 0; r < records; ++r) {
        unsigned char op = *p++;
        switch (op) {
        case 2:
            glBegin(GL_TRIANGLE_STRIP);
            swap = false;
            next = 0;
            break;
        case 3:
            glEnd();
            break;
        case 4:
            swap = !swap;
            break;
        case 5: {
            float v[2];
            std::memcpy(v, p, 8);
            p += 8;
            glVertex2fv(v);
            if (swap) {
                swap = false;
                glEnd();
                glBegin(GL_TRIANGLE_STRIP);
                glVertex2fv(slot[next]);
                glVertex2fv(v);
                next = 1 - next;
            }
            std::memcpy(slot[next], v, 8);
            next = 1 - next;
            break;
        }
        default:
            break;
        }
    }
}

void GfCacheCharDrawOutline(const GFontChar* g) {
    if (!g || !g->outlinePoints) return;
    for (int i = 0; i < g->outlineCount; ++i) {
        if (!g->outlinePoints[i]) continue;
        glBegin(GL_LINE_LOOP);
        for (int k = 0; k < g->outlineSizes[i]; ++k)
            glVertex2fv(&g->outlinePoints[i][2 * k]);
        glEnd();
    }
}

namespace {

// a × b of column-major 4 × 4 matrices.
void multiply(const double* a, const double* b, double* out) {
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r) {
            double s = 0;
            for (int k = 0; k < 4; ++k)
                s += a[k * 4 + r] * b[c * 4 + k];
            out[c * 4 + r] = s;
        }
}

// The projection times the modelview matrix, and the viewport, as GL has them now.
void viewOf(double* m, GLint* viewport) {
    GLdouble projection[16], modelview[16];
    glGetIntegerv(GL_VIEWPORT, viewport);
    glGetDoublev(GL_PROJECTION_MATRIX, projection);
    glGetDoublev(GL_MODELVIEW_MATRIX, modelview);
    multiply(projection, modelview, m);
}

// The glyph's size on screen under m (projection times modelview) in the viewport.
float screenSize(const GFontChar* g, const double* m, const GLint* viewport) {
    const float corners[4][2] = {{g->box[0], g->box[1]},
                                 {g->box[0], g->box[3]},
                                 {g->box[2], g->box[1]},
                                 {g->box[2], g->box[3]}};
    double nd[4][2];
    for (int i = 0; i < 4; ++i) {
        double x = corners[i][0], y = corners[i][1];
        double X = m[0] * x + m[4] * y + m[12];
        double Y = m[1] * x + m[5] * y + m[13];
        double W = m[3] * x + m[7] * y + m[15];
        if (W == 0)
            nd[i][0] = nd[i][1] = 0;
        else {
            nd[i][0] = X / W;
            nd[i][1] = Y / W;
        }
    }
    // Lower-left is corner 0, upper-right corner 3.
    if ((nd[0][0] < -1 && nd[3][0] < -1) || (nd[0][0] > 1 && nd[3][0] > 1) ||
        (nd[0][1] < -1 && nd[3][1] < -1) || (nd[0][1] > 1 && nd[3][1] > 1))
        return 0;
    double hw = viewport[2] / 2, hh = viewport[3] / 2;
    for (auto& p : nd) {
        p[0] *= hw;
        p[1] *= hh;
    }
    auto sq = [&](int a, int b) {
        double dx = nd[a][0] - nd[b][0], dy = nd[a][1] - nd[b][1];
        return dx * dx + dy * dy;
    };
    double aspect2 = double(g->aspect) * g->aspect;
    double best = std::max({sq(0, 1), sq(2, 3), sq(0, 2) * aspect2, sq(1, 3) * aspect2});
    return static_cast<float>(std::sqrt(best));
}

// The triangles a rendered glyph draws: those kept from its fresh triangulation (made and kept
// now when missing), else, when the contours do not triangulate, the cached mesh's. None for a
// glyph without contours.
const float* renderedTriangles(GFontChar* g, int* count) {
    *count = 0;
    if (g->contourCount == 0) return nullptr;
    // The contours are as they were when the kept triangles were made: the fresh triangulation
    // would be the same (its jitter generator starts afresh each time).
    if (g->renderTriangles) {
        *count = g->renderTriangleCount;
        return g->renderTriangles;
    }
    if (GfTriangulateChar(g, 50)) {
        static std::vector<float> t;
        stripTriangles(GfMeshBytes(), GfMeshRecords(), t);
        if (t.empty()) return nullptr;
        *count = static_cast<int>(t.size() / 6);
        g->renderTriangles = static_cast<float*>(std::malloc(t.size() * sizeof(float)));
        if (!g->renderTriangles) return t.data();
        std::memcpy(g->renderTriangles, t.data(), t.size() * sizeof(float));
        g->renderTriangleCount = *count;
        return g->renderTriangles;
    }
    if (!g->mesh) GfTrigCacheChar(g);
    return triangles(g, count);
}

} // namespace

float GfCharScreenSize(const GFontChar* g) {
    if (!g) return 0;
    GLint viewport[4];
    double m[16];
    viewOf(m, viewport);
    return screenSize(g, m, viewport);
}

int GfCharTriDraw(GFontChar* g) {
    if (!g) return 0;
    int n = 0;
    const float* t = renderedTriangles(g, &n);
    drawTriangles(t, n);
    return 1;
}

void GfCharRender(GfFont* font, GFontChar* g) {
    float size = GfCharScreenSize(g);
    if (!(size > 0)) return;
    GfCharSetSize(font, g, size);
    GfCharTriDraw(g);
}

void GfCharRenderOutline(GfFont* font, GFontChar* g) {
    float size = GfCharScreenSize(g);
    if (!(size > 0)) return;
    GfCharSetSize(font, g, size);
    GfOutlines o;
    ResolvePathIntersection(g->contours, g->contourCount, &o, 0);
    lineLoops(o);
}

void GfDraw(GfFont* font, int code) {
    GFontChar* g = GfCharFindByID(font, code);
    if (!g || g->code == 0 || !(GfCharScreenSize(g) > 0)) return;
    // One glyph: its strips replayed as they are (fewer points than separate triangles, and
    // no client arrays set up for one small draw).
    if (!g->mesh) GfTrigCacheChar(g);
    GfDrawMesh(g->mesh, g->meshRecords);
}

void GfDrawOutline(GfFont* font, int code) {
    GFontChar* g = GfCharIndex(font, code);
    if (!g || g->code == 0 || !(GfCharScreenSize(g) > 0)) return;
    GfCacheCharDrawOutline(g);
}

void GfRender(GfFont* font, int code) {
    GFontChar* g = GfCharFindByID(font, code);
    if (!g || isSpace(g)) return;
    GfCharRender(font, g);
}

void GfRenderOutline(GfFont* font, int code) {
    GFontChar* g = GfCharFindByID(font, code);
    if (!g) return;
    GfCharRenderOutline(font, g);
}

void GfDrawUnderline(const GfFont* font, float x0, float x1, int ending) {
    if (!font || x0 == x1) return;
    if (ending == 1 || ending == 3) x0 += 20;
    glRectf(x0, font->underlineLow, x1, font->underlineHigh);
}

void GfDrawUnderlineOutline(const GfFont* font, float x0, float x1, int ending) {
    if (!font || x0 == x1) return;
    float lo = font->underlineLow, hi = font->underlineHigh;
    if (ending == 2) {
        glBegin(GL_LINE_LOOP);
        glVertex2f(x0, lo);
        glVertex2f(x1, lo);
        glVertex2f(x1, hi);
        glVertex2f(x0, hi);
        glEnd();
    } else if (ending == 0 || ending == 1 || ending == 3) {
        glBegin(GL_LINES);
        glVertex2f(x0, lo);
        glVertex2f(x1, lo);
        glVertex2f(x0, hi);
        glVertex2f(x1, hi);
        glEnd();
    }
}

void GFontDraw(const GFont* h, int code) {
    withHandle(h, [&](GfFont* f) { GfDraw(f, code); });
}
void GFontRender(const GFont* h, int code) {
    withHandle(h, [&](GfFont* f) { GfRender(f, code); });
}
void GFontDrawOut(const GFont* h, int code) {
    withHandle(h, [&](GfFont* f) { GfDrawOutline(f, code); });
}
void GFontRenderOut(const GFont* h, int code) {
    withHandle(h, [&](GfFont* f) { GfRenderOutline(f, code); });
}

namespace {
template <typename F>
void underHandle(const GFont* h, float x0, float x1, F&& draw) {
    if (!h || !h->font || h->font->matrix[0] == 0) return;
    float a = h->font->matrix[0];
    glPushMatrix();
    glScalef(1, h->size, h->size);
    glMultMatrixf(h->font->matrix);
    draw(h->font, x0 / a, x1 / a, GFontGetUnderOutEnding());
    glPopMatrix();
}
} // namespace

void GFontDrawUnder(const GFont* h, float x0, float x1) {
    underHandle(h, x0, x1, GfDrawUnderline);
}
void GFontDrawUnderOut(const GFont* h, float x0, float x1) {
    underHandle(h, x0, x1, GfDrawUnderlineOutline);
}

namespace {

// The font matrix maps glyph units into the plane without perspective or depth: a string's
// filled glyphs can then be placed on the CPU and drawn at once.
bool planar(const float* m) {
    return m[2] == 0 && m[3] == 0 && m[6] == 0 && m[7] == 0 && m[14] == 0 && m[15] == 1;
}

// The filled glyphs of a string, placed as the matrix steps would place them, in one array.
std::vector<float> stringTriangles;

} // namespace

void GFontDrawStr(const char* text) {
    GFont* cur = GFontGetCur();
    if (!text || !cur || !cur->font) return;
    GfFont* f = cur->font;
    const float* m = f->matrix;
    float a = m[0];
    int style = GFontGetStyle();
    int offset = GFontGetEncodingOffset();
    // Filled styles: every glyph's triangles moved into place here and drawn at once. The
    // advance is summed as the matrix steps sum it. The rendered style sizes each glyph on
    // screen under the matrix the steps would give it.
    const bool batch = ((style & 6) == 0 || (style & 6) == 4) && planar(m);
    const bool rendered = (style & 6) == 4;
    double view[16], glyphView[16];
    GLint viewport[4];
    if (batch && rendered) {
        double scaled[16], sc[16] = {0};
        viewOf(scaled, viewport);
        sc[0] = sc[5] = sc[10] = cur->size;
        sc[15] = 1;
        multiply(scaled, sc, view);
    }
    glPushMatrix();
    glScalef(cur->size, cur->size, cur->size);
    stringTriangles.clear();
    auto flush = [&] {
        drawTriangles(stringTriangles.data(), static_cast<int>(stringTriangles.size() / 6));
        stringTriangles.clear();
    };
    float sum = 0;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p) {
        GFontChar* g = GfCharFindByID(f, *p + offset);
        if (!g) {
            if (batch) flush();
            glPopMatrix();
            return;
        }
        if (batch) {
            int n = 0;
            const float* t = nullptr;
            if (rendered) {
                // The font matrix moved along by the advance so far.
                double placed[16];
                std::copy(m, m + 16, placed);
                placed[12] += sum;
                multiply(view, placed, glyphView);
                const float size = screenSize(g, glyphView, viewport);
                if (size > 0) {
                    GfCharSetSize(f, g, size);
                    t = renderedTriangles(g, &n);
                }
            } else {
                if (!g->mesh) GfTrigCacheChar(g);
                t = triangles(g, &n);
            }
            const size_t at = stringTriangles.size();
            stringTriangles.resize(at + 6 * static_cast<size_t>(n));
            float* out = stringTriangles.data() + at;
            for (int k = 0; k < 3 * n; ++k) {
                const float x = t[2 * k], y = t[2 * k + 1];
                out[2 * k] = m[0] * x + m[4] * y + m[12] + sum;
                out[2 * k + 1] = m[1] * x + m[5] * y + m[13];
            }
            sum += a * g->width;
            continue;
        }
        glPushMatrix();
        glMultMatrixf(f->matrix);
        switch (style & 6) {
        case 0:
            if (!g->mesh) GfTrigCacheChar(g);
            GfDrawMesh(g->mesh, g->meshRecords);
            break;
        case 2:
            GfCacheCharDrawOutline(g);
            break;
        case 4:
            GfCharRender(f, g);
            break;
        default:
            GfCharRenderOutline(f, g);
            break;
        }
        glPopMatrix();
        glTranslatef(a * g->width, 0, 0);
        sum += a * g->width;
    }
    if (batch) flush();
    glPopMatrix();
    if ((style & GF_STYLE_UNDERLINE) && a != 0) {
        glPushMatrix();
        glScalef(cur->size, cur->size, cur->size);
        glMultMatrixf(f->matrix);
        if (style & GF_STYLE_OUTLINE)
            GfDrawUnderlineOutline(f, 0, sum / a, GFontGetUnderOutEnding());
        else
            GfDrawUnderline(f, 0, sum / a, GFontGetUnderOutEnding());
        glPopMatrix();
    }
}
