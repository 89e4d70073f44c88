// Patch image drawing: the image's pixels as vertex colours, a shadow matte's values as alpha
// under one colour, or texture coordinates, over the flat pixel grid or a patch mesh, as one
// quad strip per pair of rows. Crop, quick step and field rendering pick the rows and columns;
// the module-wide transparency scales every alpha through a table prepared once per change; and
// runs of fully clear quads can be left out of the vertex stream altogether. The routines are
// specialised per depth, flavour and geometry at compile time, so no test of the depth is made
// per vertex.
#include "coAssert.h"
#include "coPatch.h"

#include "frame/colordepth.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <vector>

// Written together with the opacity by CoPatchSetTransparency and clamped there to 0 to 1.
// CoPatchDrawMeshQuickTexture compares it with exactly 1 to leave out a fully transparent mesh,
// which works because the clamp gives exactly 1 for any larger value.
float coPatchTransparency = 0;
// The texture routines pass this as their vertex alpha. It starts at 0, so CoPatchSetTransparency
// has to be called once before the first draw or those routines draw fully clear.
float coPatchOpacity = 0;
// While this is 0 the pixels' own alpha goes to GL unchanged and the table's contents are not
// read.
int coPatchUseAlphaTable = 0;
CoPatchAlphaTable coPatchAlphaTable;
// The depth the alpha table was last made for: the union holds one table or the other.
static int coPatchAlphaDepth = 8;

// The curve, when given, is indexed by the stored alpha, so it needs 256 entries at 8 bits and
// 4096 at 12. The opacity is multiplied into the curve's value once here, which leaves one lookup
// per vertex while drawing. The return value is 0 only at full transparency, so a caller can leave
// the drawing out.
int CoPatchSetTransparency(float transparency, int depth, const uint16_t* curve) {
    // The comparison is false for a NaN as well, which therefore counts as no transparency.
    const float t = transparency > 0 ? std::min(transparency, 1.0f) : 0.0f;
    coPatchTransparency = t;
    coPatchOpacity = 1 - t;
    // With neither transparency nor a curve the table would be the identity, so it is switched
    // off. A curve at transparency 0 still needs the table.
    if (!(transparency > 0) && !curve) {
        coPatchUseAlphaTable = 0;
        return 1;
    }
    coPatchUseAlphaTable = 1;
    coPatchAlphaDepth = depth == 12 ? 12 : 8;
    if (depth == 8) {
        for (int i = 0; i < 256; ++i) {
            double src = curve ? curve[i] : i;
            // Adding 0.5 before the floor rounds to nearest. At opacity 0.5 an alpha of 255 gives
            // floor(128.0) = 128, and an alpha of 1 gives floor(1.0) = 1.
            coPatchAlphaTable.table8[i] =
                uint8_t(std::clamp(std::floor(src * coPatchOpacity + 0.5), 0.0, 255.0));
        }
    } else if (depth == 12) {
        for (int i = 0; i < 4096; ++i) {
            double src = curve ? curve[i] : i;
            int v = int(std::clamp(std::floor(src * coPatchOpacity + 0.5), 0.0, 4095.0));
            // Spreads a 12-bit value over 16 bits by repeating its top four bits at the bottom, so
            // that full coverage is full for GL too: 4095 gives 65520 + 15 = 65535, where a plain
            // shift would stop at 65520. A value of 2048 gives 32768 + 8 = 32776.
            coPatchAlphaTable.table12[i] = uint16_t(v * 16 + v / 256);
        }
    }
    return coPatchTransparency < 1;
}

namespace {

// kColour pixels are four samples with the alpha last. kShadow pixels are one sample, used as the
// alpha under a colour fixed for the whole draw.
enum Flavour { kColour, kShadow };

// What Plan works out once for a crop and the strip loops then read. Strip k runs from RowA(k) to
// RowB(k), and neighbouring strips share a row. The last strip may be shorter: rows 0 to 39 at
// step 10 give strips 0-10, 10-20, 20-30 and 30-39, with yCount 4 and yRem 9.
struct Strips {
    int nx = 0, ny = 0;
    std::vector<int> columns; // pixel columns of every strip, left to right
    int yStart = 0, yCount = 0, yStep = 1, yRem = 0;
    int countX = 0; // vertex columns of the whole line (meshes)
    int first = 0;  // mesh: index of the crop's first vertex
    bool exact = false;
    int RowA(int k) const { return yStart + k * yStep; }
    int RowB(int k) const { return RowA(k) + (k == yCount - 1 ? yRem : yStep); }
};

// The columns and strips of a crop; false when nothing is to be drawn.
bool Plan(Strips* p, int nx, int ny, int x0, int y0, int x1, int y1, int xStep, int yStep,
          int exactRows) {
    // Reversed crops and empty images end here, before the clamping and the range functions see
    // them.
    if (nx < 1 || ny < 1 || x1 < x0 || y1 < y0) return false;
    xStep = std::max(xStep, 1), yStep = std::max(yStep, 1);
    x0 = std::max(x0, 0), y0 = std::max(y0, 0);
    x1 = std::min(x1, nx - 1), y1 = std::min(y1, ny - 1);
    // A crop wholly outside the image turns reversed through the clamping: columns 20 to 30 of a
    // 16-pixel image become 20 to 15.
    if (x1 < x0 || y1 < y0) return false;
    int xs, xc, xr;
    // The range is widened outwards to whole steps where the image allows it. Columns 5 to 95 at
    // step 10 become 0 to 100, so a crop may draw a little more than was asked for.
    coPatchColumnRange(nx, x0, x1, xStep, &xs, &xc, &xr, &p->countX);
    coPatchRowRange(ny, y0, y1, yStep, exactRows, &p->yStart, &p->yCount, &p->yRem);
    if (p->yCount < 1) return false;
    // A remainder of 0 means the last strip is a full step high. Storing the step itself lets RowB
    // and MeshDown treat the last strip alike in both cases, where a 0 would flatten it to
    // nothing.
    if (p->yRem == 0) p->yRem = yStep;
    p->nx = nx, p->ny = ny, p->yStep = yStep, p->exact = exactRows;
    p->columns.clear();
    for (int k = 0; k < xc; ++k)
        p->columns.push_back(xs + k * xStep);
    // The remainder adds one narrower interval at the image's edge. Columns 700 to 719 at step 10
    // give 700 and 710, then 710 + 9 = 719.
    if (xr > 0) p->columns.push_back(xs + (xc - 1) * xStep + xr);
    // With exact rows the mesh has a vertex row for each pixel row, so yStart counts mesh rows
    // directly. Otherwise both starts are divided by their step: with 73 vertex columns, a crop
    // starting at column 30 and row 20 at step 10 begins at vertex 2 * 73 + 3 = 149.
    p->first =
        exactRows ? p->yStart * p->countX + xs : (p->yStart / yStep) * p->countX + xs / xStep;
    // A quad strip needs two columns to enclose any area, so a crop one column wide at step 1
    // draws nothing.
    return p->columns.size() >= 2;
}

// Index of the first vertex of strip k and the offset to its second row, in a mesh.
int MeshRow(const Strips& p, int k) {
    return p.exact ? p.first + k * p.yStep * p.countX : p.first + k * p.countX;
}
int MeshDown(const Strips& p, int k) {
    // In an exact mesh the last strip goes down by the remainder in rows. In a stepped mesh the
    // short last interval is already a vertex row of its own, so one row down is right for each
    // strip.
    return p.exact ? (k == p.yCount - 1 ? p.yRem : p.yStep) * p.countX : p.countX;
}

// The mesh holds every vertex the strips reach.
bool MeshFits(const Strips& p, int xStep) {
    // Called after Plan and before any vertex is read, since the drawing functions get bare
    // pointers and could otherwise run past the caller's arrays.
    int countX, countY, remX, remY;
    if (p.exact) {
        countX = p.nx, countY = p.ny;
    } else {
        coPatchMeshCounts(p.nx, p.ny, xStep, &countX, &countY, &remX, &remY);
        // The row offsets were computed with the plan's column count. A mesh of another width
        // would be read along skewed rows even if it were large enough.
        if (countX != p.countX) return false;
    }
    const int k = p.yCount - 1;
    // The highest index reached is in the last strip's second row at the last column, so testing
    // that one vertex covers the others.
    const long last = long(MeshRow(p, k)) + MeshDown(p, k) + long(p.columns.size()) - 1;
    return last < long(countX) * countY;
}

// Reads one pixel for DrawStrips. The index takes nx samples or pixels a row without padding. rgb8
// or rgb12 is filled for shadows alone, according to the depth, and colour draws leave both empty.
template <int Depth, Flavour F>
struct Source {
    using Sample = std::conditional_t<Depth == 8, uint8_t, uint16_t>;
    const Sample* data;
    int nx;
    uint8_t rgb8[3];
    float rgb12[3];

    bool NonZero(int x, int y) const {
        const size_t i = size_t(y) * size_t(nx) + size_t(x);
        const Sample a = F == kColour ? data[i * 4 + 3] : data[i];
        // Values of 12 bits sit in the top bits of a 16-bit word, so the low four bits do not
        // count: 16 is the smallest alpha that is not clear, and 15 still is clear.
        return Depth == 8 ? a != 0 : a > 15;
    }
    void Colour(int x, int y) const {
        const size_t i = size_t(y) * size_t(nx) + size_t(x);
        if constexpr (F == kColour) {
            const Sample* p = data + i * 4;
            if constexpr (Depth == 8)
                glColor4ub(p[0], p[1], p[2],
                           coPatchUseAlphaTable ? coPatchAlphaTable.table8[p[3]] : p[3]);
            else
                glColor4us(p[0], p[1], p[2],
                           coPatchUseAlphaTable ? coPatchAlphaTable.table12[p[3] >> 4] : p[3]);
        } else {
            const Sample v = data[i];
            if constexpr (Depth == 8)
                glColor4ub(rgb8[0], rgb8[1], rgb8[2],
                           coPatchUseAlphaTable ? coPatchAlphaTable.table8[v] : v);
            else
                glColor4f(rgb12[0], rgb12[1], rgb12[2], _Clr12toFloat[v >> 4] * coPatchOpacity);
        }
    }
};

// One pair of vertices per column, strip by strip; Emit(k, column index, row, second) gives one
// vertex after its colour.
template <class Src, class Emit>
void DrawStrips(const Strips& p, const Src& src, int skipClear, Emit emit) {
    // At least 2, as Plan refuses narrower crops.
    const int n = int(p.columns.size());
    std::vector<char> nz;
    for (int k = 0; k < p.yCount; ++k) {
        const int a = p.RowA(k), b = p.RowB(k);
        auto pair = [&](int c) {
            const int x = p.columns[size_t(c)];
            // GL takes the current colour when a vertex is given, so each colour has to come
            // before its vertex. Upper and lower vertex alternate, which is the order
            // GL_QUAD_STRIP needs to join neighbouring columns into quads.
            src.Colour(x, a);
            emit(k, c, a, false);
            src.Colour(x, b);
            emit(k, c, b, true);
        };
        if (!skipClear) {
            glBegin(GL_QUAD_STRIP);
            for (int c = 0; c < n; ++c)
                pair(c);
            glEnd();
            continue;
        }
        nz.assign(size_t(n), 0);
        for (int c = 0; c < n; ++c) {
            const int x = p.columns[size_t(c)];
            // A column counts as visible when either of its two vertices is, because the quads
            // beside it then fade towards that vertex.
            nz[size_t(c)] = src.NonZero(x, a) || src.NonZero(x, b);
        }
        bool open = false;
        for (int c = 0; c < n; ++c) {
            // A clear column is still given next to a visible one, as it is the far side of a quad
            // that shows something. If column 7 alone is visible, columns 6, 7 and 8 go out as two
            // quads. Each run so has at least two columns.
            const bool give =
                nz[size_t(c)] || (c > 0 && nz[size_t(c - 1)]) || (c + 1 < n && nz[size_t(c + 1)]);
            if (give) {
                if (!open) glBegin(GL_QUAD_STRIP);
                open = true;
                pair(c);
            } else if (open) {
                // Ending the strip at a gap keeps GL from bridging it with one wide quad to the
                // next visible run.
                glEnd();
                open = false;
            }
        }
        if (open) glEnd();
    }
}

template <int Depth, Flavour F>
void DrawSquare(const Strips& p, const Source<Depth, F>& src, int skipClear) {
    const int last = int(p.columns.size()) - 1;
    // The outward push applies to the position alone. The colour still comes from the pixel at the
    // unpushed column and row, so it cannot read outside the image.
    DrawStrips(p, src, skipClear, [&](int k, int c, int row, bool second) {
        float x = float(p.columns[size_t(c)]) + (c == last ? last_poly_add : 0.0f);
        float y = float(row) + (second && k == p.yCount - 1 ? last_poly_add : 0.0f);
        glVertex2f(x, y);
    });
}

template <int Depth, Flavour F>
void DrawMesh(const Strips& p, const Source<Depth, F>& src, int skipClear, const float* vertices,
              const float* normals) {
    DrawStrips(p, src, skipClear, [&](int k, int c, int, bool second) {
        // No push is added here, because the mesh's own last column and row already lie beyond the
        // edge. The factor 3 turns a vertex index into a float index, shared by vertices and
        // normals.
        const size_t i = size_t(MeshRow(p, k) + (second ? MeshDown(p, k) : 0) + c) * 3;
        if (normals) glNormal3fv(normals + i);
        glVertex3fv(vertices + i);
    });
}

// Called before the pixels are cast, since the callers take each depth other than 8 as 16-bit
// samples.
void CheckDepth(int depth) {
    CO_ASSERT(depth == 8 || depth == 12, "coPatch");
}

// An unlit flat grid at one vertex a pixel, every pixel drawn, as one textured quad: the
// vertices stand on the pixel centres, so a linear texture whose texel centres stand there too
// gives the colours the vertices would at every pixel centre, and the quad reaches half a pixel
// beyond the outer centres, covering the crop's last column and row as well. The alpha table
// (transparency, matte curves) goes into a copy of the pixels, and clear pixels are left out by
// the alpha test where the strips would leave them out. False when the grid cannot be
// drawn so (no texture of that size): the strips draw it then.
template <typename Sample>
bool DrawSquareQuad(int nx, int ny, int x0, int y0, int x1, int y1, const Sample* pixels,
                    int skipClear) {
    constexpr bool deep = sizeof(Sample) == 2;
    std::vector<Sample> mapped;
    const Sample* data = pixels;
    if (coPatchUseAlphaTable) {
        // The caller's pixels are const, so the table is applied to a copy. The whole image is
        // copied, not just the crop, because the texture holds the whole image.
        mapped.assign(pixels, pixels + size_t(nx) * size_t(ny) * 4);
        for (size_t i = 3; i < mapped.size(); i += 4)
            if constexpr (deep)
                mapped[i] = coPatchAlphaTable.table12[mapped[i] >> 4];
            else
                mapped[i] = coPatchAlphaTable.table8[mapped[i]];
        data = mapped.data();
    }
    const GLenum internal = deep ? GL_RGBA16 : GL_RGBA8;
    const GLenum type = deep ? GL_UNSIGNED_SHORT : GL_UNSIGNED_BYTE;
    // The proxy target tests whether GL takes this size and format without uploading anything. A
    // refused size reads back as width 0. This comes before the attribute pushes, so the early
    // return has nothing to restore.
    glTexImage2D(GL_PROXY_TEXTURE_2D, 0, GLint(internal), nx, ny, 0, GL_RGBA, type, nullptr);
    GLint width = 0;
    glGetTexLevelParameteriv(GL_PROXY_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
    if (width != nx) return false;
    // These groups cover what is changed below: the texture and alpha test switches, the binding
    // and its environment, the current colour and coordinate, and the alpha function. The unpack
    // settings are client state and need their own push.
    glPushAttrib(GL_ENABLE_BIT | GL_TEXTURE_BIT | GL_CURRENT_BIT | GL_COLOR_BUFFER_BIT);
    glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
    // The rows are tightly packed from the first pixel. A row length or skip left over from the
    // caller would shear or shift the upload.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glPixelStorei(GL_UNPACK_SKIP_ROWS, 0);
    glPixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    // The default minifying filter expects mipmaps. With one level alone the texture would be
    // incomplete and GL would draw as if it were off.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    // The quad reaches half a texel beyond the outer texel centres. With the default repeat,
    // linear filtering would mix in colours from the opposite edge there.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glTexImage2D(GL_TEXTURE_2D, 0, GLint(internal), nx, ny, 0, GL_RGBA, type, data);
    glEnable(GL_TEXTURE_2D);
    if (skipClear) {
        // Clear pixels leave the colour and depth as they are, as the strips left them out.
        glEnable(GL_ALPHA_TEST);
        glAlphaFunc(GL_GREATER, 0);
    }
    // White under GL_MODULATE leaves the texel's colour and alpha unchanged.
    glColor4f(1, 1, 1, 1);
    // Coordinates run over whole texels and positions over whole pixels, so position x gets (x +
    // 0.5) / nx. In an image 64 wide, x = 10 reads 10.5 / 64, the centre of texel 10.
    const float s0 = float(x0) / float(nx), s1 = float(x1 + 1) / float(nx);
    const float t0 = float(y0) / float(ny), t1 = float(y1 + 1) / float(ny);
    const float left = float(x0) - 0.5f, right = float(x1) + 0.5f;
    const float bottom = float(y0) - 0.5f, top = float(y1) + 0.5f;
    glBegin(GL_QUADS);
    glTexCoord2f(s0, t0);
    glVertex2f(left, bottom);
    glTexCoord2f(s1, t0);
    glVertex2f(right, bottom);
    glTexCoord2f(s1, t1);
    glVertex2f(right, top);
    glTexCoord2f(s0, t1);
    glVertex2f(left, top);
    glEnd();
    glDeleteTextures(1, &texture);
    glPopClientAttrib();
    glPopAttrib();
    return true;
}

} // namespace

bool CoPatchDrawSquareQuad(int nx, int ny, int x0, int y0, int x1, int y1, const void* pixels,
                           int depth, int skipClear) {
    CheckDepth(depth);
    x0 = std::max(x0, 0), y0 = std::max(y0, 0);
    x1 = std::min(x1, nx - 1), y1 = std::min(y1, ny - 1);
    // An empty crop counts as done, so the caller does not go on to the strips for it. This is
    // settled before the lighting test and holds for a lit grid too.
    if (!pixels || x1 < x0 || y1 < y0) return true; // nothing to draw
    if (glIsEnabled(GL_LIGHTING)) return false;
    return depth == 8 ? DrawSquareQuad(nx, ny, x0, y0, x1, y1, static_cast<const uint8_t*>(pixels),
                                       skipClear)
                      : DrawSquareQuad(nx, ny, x0, y0, x1, y1,
                                       static_cast<const uint16_t*>(pixels), skipClear);
}

void CoPatchDrawSquareNew(int nx, int ny, int x0, int y0, int x1, int y1, int xStep, int yStep,
                          int exactRows, const void* pixels, int depth, int skipClear, int lighting,
                          int flip) {
    CheckDepth(depth);
    Strips p;
    if (!pixels || !Plan(&p, nx, ny, x0, y0, x1, y1, xStep, yStep, exactRows)) return;
    // The grid is flat, so one current normal serves each vertex.
    if (lighting) glNormal3f(0, 0, flip ? -1.0f : 1.0f);
    if (depth == 8)
        DrawSquare<8, kColour>(p, {static_cast<const uint8_t*>(pixels), nx, {}, {}}, skipClear);
    else
        DrawSquare<12, kColour>(p, {static_cast<const uint16_t*>(pixels), nx, {}, {}}, skipClear);
}

void CoPatchDrawSquareShadowNew(int nx, int ny, int x0, int y0, int x1, int y1, int xStep,
                                int yStep, int exactRows, const void* shadow, int depth, int,
                                int skipClear, float red, float green, float blue, float) {
    CheckDepth(depth);
    Strips p;
    if (!shadow || !Plan(&p, nx, ny, x0, y0, x1, y1, xStep, yStep, exactRows)) return;
    if (depth == 8)
        DrawSquare<8, kShadow>(p,
                               {static_cast<const uint8_t*>(shadow),
                                nx,
                                {uint8_t(red * 255), uint8_t(green * 255), uint8_t(blue * 255)},
                                {}},
                               skipClear);
    else
        DrawSquare<12, kShadow>(
            p, {static_cast<const uint16_t*>(shadow), nx, {}, {red, green, blue}}, skipClear);
}

void CoPatchDrawMeshNew(const float* vertices, const float* normals, int nx, int ny, int x0, int y0,
                        int x1, int y1, int xStep, int yStep, int exactRows, const void* pixels,
                        int depth, int skipClear) {
    CheckDepth(depth);
    Strips p;
    // The order matters: Plan fills the strips that MeshFits then measures.
    if (!pixels || !vertices || !Plan(&p, nx, ny, x0, y0, x1, y1, xStep, yStep, exactRows) ||
        !MeshFits(p, xStep))
        return;
    if (depth == 8)
        DrawMesh<8, kColour>(p, {static_cast<const uint8_t*>(pixels), nx, {}, {}}, skipClear,
                             vertices, normals);
    else
        DrawMesh<12, kColour>(p, {static_cast<const uint16_t*>(pixels), nx, {}, {}}, skipClear,
                              vertices, normals);
}

void CoPatchDrawMeshShadowNew(const float* vertices, int nx, int ny, int x0, int y0, int x1, int y1,
                              int xStep, int yStep, int exactRows, const void* shadow, int depth,
                              int, int skipClear, float red, float green, float blue, float) {
    CheckDepth(depth);
    Strips p;
    if (!shadow || !vertices || !Plan(&p, nx, ny, x0, y0, x1, y1, xStep, yStep, exactRows) ||
        !MeshFits(p, xStep))
        return;
    if (depth == 8)
        DrawMesh<8, kShadow>(p,
                             {static_cast<const uint8_t*>(shadow),
                              nx,
                              {uint8_t(red * 255), uint8_t(green * 255), uint8_t(blue * 255)},
                              {}},
                             skipClear, vertices, nullptr);
    else
        DrawMesh<12, kShadow>(p, {static_cast<const uint16_t*>(shadow), nx, {}, {red, green, blue}},
                              skipClear, vertices, nullptr);
}

void CoPatchDrawSquareTextureNew(int nx, int ny, int x0, int y0, int x1, int y1, int step, float s0,
                                 float ds, float t0, float dt, int rowStep, int lighting, int flip,
                                 int extendX, int extendY, float red, float green, float blue,
                                 float) {
    if (nx < 1 || ny < 1 || x1 < x0 || y1 < y0) return;
    step = std::max(step, 1);
    rowStep = std::max(rowStep, 1);
    const float eX = extendX ? last_poly_add : 0.0f, eY = extendY ? last_poly_add : 0.0f;
    // Half a pixel is added so that a vertex at pixel x takes the centre of its texel. With s0 = 0
    // and ds = 1/64, pixel 0 gets 0.0078 and pixel 63 gets 0.9922.
    auto S = [&](float x) { return s0 + (x + 0.5f) * ds; };
    auto T = [&](float y) { return t0 + (y + 0.5f) * dt; };
    glColor4f(red, green, blue, coPatchOpacity);
    // Without lighting the coordinates change evenly over a flat rectangle, so four corners are
    // enough and the step plays no part. GL lights at the vertices, so the lit case below needs
    // the finer strips.
    if (!lighting) {
        const float right = float(x1) + eX, top = float(y1) + eY;
        const float tTop = (t0 + (top + 0.5f) * dt) / float(rowStep);
        glBegin(GL_POLYGON);
        glTexCoord2f(S(float(x0)), T(float(y0)));
        glVertex2f(float(x0), float(y0));
        glTexCoord2f(S(right), T(float(y0)));
        glVertex2f(right, float(y0));
        glTexCoord2f(S(right), tTop);
        glVertex2f(right, top);
        glTexCoord2f(S(float(x0)), tTop);
        glVertex2f(float(x0), top);
        glEnd();
        return;
    }
    Strips p;
    if (!Plan(&p, nx, ny, x0, y0, x1, y1, step, step, 0)) return;
    const float nz = flip ? -1.0f : 1.0f;
    const int n = int(p.columns.size());
    const float dtRow = dt / float(rowStep);
    for (int k = 0; k < p.yCount; ++k) {
        const float ya = float(p.RowA(k));
        const float ta = T(float(p.yStart)) + float(k * step) * dtRow;
        // The extension lengthens the last strip in position and coordinate alike, so the image is
        // not stretched by it.
        const float down = k == p.yCount - 1 ? float(p.yRem) + eY : float(step);
        glBegin(GL_QUAD_STRIP);
        for (int c = 0; c < n; ++c) {
            float x = float(p.columns[size_t(c)]);
            if (c == n - 1) x += eX;
            const float s = S(float(p.columns[0])) + (x - float(p.columns[0])) * ds;
            glNormal3f(0, 0, nz);
            glTexCoord2f(s, ta);
            glVertex2f(x, ya);
            glNormal3f(0, 0, nz);
            glTexCoord2f(s, ta + down * dtRow);
            glVertex2f(x, ya + down);
        }
        glEnd();
    }
}

void CoPatchDrawMeshTextureNew(const float* vertices, const float* normals, int nx, int ny, int x0,
                               int y0, int x1, int y1, int step, float s0, float ds, float t0,
                               float dt, int rowStep, int extendX, int extendY, float red,
                               float green, float blue, float) {
    Strips p;
    // One column or row is refused up front, since the scaling below divides by nx - 1 and ny - 1.
    if (!vertices || nx < 2 || ny < 2 || !Plan(&p, nx, ny, x0, y0, x1, y1, step, step, 0) ||
        !MeshFits(p, std::max(step, 1)))
        return;
    step = std::max(step, 1);
    rowStep = std::max(rowStep, 1);
    const float eX = extendX ? last_poly_add : 0.0f, eY = extendY ? last_poly_add : 0.0f;
    // A mesh of nx columns has nx - 1 intervals, and the scaling makes these span the full texture
    // width. With nx = 21 and ds = 1/21, dsm is 0.05 and column 20 gets s0 + 1.
    const float dsm = ds * float(nx) / float(nx - 1), dtm = dt * float(ny) / float(ny - 1);
    const float sStart = s0 + float(p.columns[0]) * dsm;
    const float dtRow = dtm / float(rowStep);
    const int n = int(p.columns.size());
    glColor4f(red, green, blue, coPatchOpacity);
    for (int k = 0; k < p.yCount; ++k) {
        const float ta = t0 + float(p.yStart) * dtm + float(k * step) * dtRow;
        const float tb = ta + (k == p.yCount - 1 ? float(p.yRem) + eY : float(step)) * dtRow;
        const size_t row = size_t(MeshRow(p, k)), down = size_t(MeshDown(p, k));
        glBegin(GL_QUAD_STRIP);
        for (int c = 0; c < n; ++c) {
            float x = float(p.columns[size_t(c)] - p.columns[0]);
            if (c == n - 1) x += eX;
            const float s = sStart + x * dsm;
            const size_t a = (row + size_t(c)) * 3, b = (row + down + size_t(c)) * 3;
            if (normals) glNormal3fv(normals + a);
            glTexCoord2f(s, ta);
            glVertex3fv(vertices + a);
            if (normals) glNormal3fv(normals + b);
            glTexCoord2f(s, tb);
            glVertex3fv(vertices + b);
        }
        glEnd();
    }
}

void CoPatchDrawMeshQuickTexture(const float* vertices, const float* normals, int nx, int ny,
                                 int step, float, float sMax, float, float tMax,
                                 const uint8_t* colour) {
    if (!vertices || coPatchTransparency == 1.0f || nx < 1 || ny < 1) return;
    step = std::max(step, 1);
    // Rounded up, so a partial step still counts as a column. A 16 x 16 image at step 4 has 4
    // columns and 3 strips. At step 20 it has one column and no strip, and nothing is drawn.
    const int columns = (nx + step - 1) / step, strips = (ny + step - 1) / step - 1;
    if (columns < 2 || strips < 1) return;
    uint8_t rgba[4] = {255, 255, 255, 255};
    if (colour) rgba[0] = colour[0], rgba[1] = colour[1], rgba[2] = colour[2];
    // The union has to be read at the depth it was filled for. At half transparency the 12-bit
    // entry is 32776, and its high byte is 128, the same as the 8-bit entry for 255.
    if (coPatchUseAlphaTable) // full coverage through the table, scaled to 8 bits
        rgba[3] = coPatchAlphaDepth == 12 ? uint8_t(coPatchAlphaTable.table12[4095] >> 8)
                                          : coPatchAlphaTable.table8[255];
    glColor4ubv(rgba);
    for (int r = 0; r < strips; ++r) {
        glBegin(GL_QUAD_STRIP);
        for (int c = 0; c < columns; ++c) {
            const float s = float(c) * sMax / float(columns - 1);
            // The two rounds give the vertex in row r and the one below it in row r + 1, each with
            // its own t, running from 0 to tMax over the strips.
            for (int e = 0; e < 2; ++e) {
                const size_t i = (size_t(r + e) * size_t(columns) + size_t(c)) * 3;
                glTexCoord2f(s, float(r + e) * tMax / float(strips));
                if (normals) glNormal3fv(normals + i);
                glVertex3fv(vertices + i);
            }
        }
        glEnd();
    }
}
