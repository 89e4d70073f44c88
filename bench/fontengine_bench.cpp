// The font engine against its peers, each pair alternated (ours, then the peer, kRounds times)
// so that the load of other programs falls on both alike; the counters give medians of wall
// and processor time (the software GL's threads included), the median ratio of the pairs and
// the load average.
//   Raster:  the glyphs of Helvetica drawn with GFontDrawStr at 200 pixels (style 0 from the
//            cached meshes and style 4 rendered) and read back, against FreeType loading and
//            rendering the same glyphs at the same size into bitmaps (FT_Load_Glyph,
//            FT_Render_Glyph, anti-aliased). The caches are warm (one untimed pass first).
//            Grid: every glyph alone in its own cell of one off-screen picture sized to the
//            packed boxes of the glyphs' ink (2,028 x 1,463 for 204 glyphs, FreeType's bitmaps
//            hold 2.49 M pixels), one scissored clear, one read: each glyph's pixels end in
//            memory as FreeType's bitmap holds them, in a one-byte red buffer read as GL_RED
//            (a plain copy), or RGBA read as GL_RGBA or GL_BGRA. The older ways: the whole
//            256 x 256 window picture cleared and read per glyph; only the glyph's box; the
//            glyphs set as lines of text, four lines to a 1024 x 1024 window frame read once.
//   Mesh:    the cleaned outlines of the glyphs triangulated (GfTriPath) against GLU's
//            tessellator (odd winding) on the same outlines.
//   Draw:    GFontDrawStr of 1,000 glyphs per frame against the same triangles from one vertex
//            array (glDrawArrays), glFinish after each.
//   Load:    GFontFind of Helvetica (interpreter, AFM, cache), beside FreeType opening it and
//            flattening the same glyphs (FT_Outline_Decompose).
// The drawing runs need an X display (scripts/xvfb-fixture or DISPLAY); the mesh run does not.
//
//   build/bench/fontengine_bench
//
// 8-core EPYC shared with other builds, Mesa 22.3 llvmpipe under Xvfb, Dec 2026, ours over the
// peer (several runs at load averages 35 to 50; the picture runs swing most with the load):
//   Draw, 1,000 glyphs (26,520 triangles): 1.07 to 1.24 (was 4.27 at load 23 when every glyph
//     replayed its strips in immediate mode under its own matrix: the string's glyphs are now
//     placed on the CPU and drawn as one array of triangles).
//   Raster, 204 glyphs, style 4 / style 0, FreeType 3.0 to 4.5 ms:
//     grid, one-byte buffer: 2.1 to 3.3 / 1.5 to 2.6 (ours 7 to 14 ms: drawing calls 1.6 to 3,
//       rasterising 5 to 11, reading 0.2; style 4 draws 12,856 triangles, style 0 6,626);
//       the RGBA buffer 3.0 to 4.2 (reading 0.7), read as BGRA 3.1 to 4.4 (reading 1.2, a
//       swizzle, not a copy);
//     lines of text 4.2 to 4.5 / 5.3 to 5.7 (style 4 was 7.3 to 9.6 when each glyph was sized
//       and triangulated afresh on every draw); glyph boxes 15 to 16; whole pictures 29 to 36.
//     The rendered style kept its fresh triangles while the contours keep their subdivision
//     (it triangulated every glyph on every draw: 7 to 35 ms of drawing calls for the grid).
//     What is left is llvmpipe filling pixels: rectangles over the same cells, no glyphs, take
//     3 to 6 ms, as much as FreeType's whole run, and the glyphs' thin triangles cost more per
//     pixel than that (edges cut most 4 x 4 blocks). perf of the grid: llvmpipe's C code 61 %,
//     its compiled shaders 20 %, memory copies and the kernel 13 %, the engine about 1 %.
//     llvmpipe's threads (LP_NUM_THREADS 1, 2 or 4 against its default of one per processor):
//     no setting faster than the default at these loads; the window's own BGRA buffer (a
//     2,048 x 1,536 window) rasterised the glyphs 2 to 4 times slower than the off-screen one;
//     flat shading against smooth, alternated 41 times in one process: the same (11 to 13 ms).
//     The goal (faster than FreeType) is not met on a software GL; the comparison favours us
//     (our caches are warm, FreeType decodes every glyph again; our pixels are one bit of
//     coverage, FreeType's eight), and ours also uses more processor time (10 to 17 ms).
//     Where the rendered grid's time goes (RasterGridSubmission, load 10 to 40, the same 12,856
//     triangles each way, draw calls / to the end of the read): GFontDrawStr a cell at a time
//     2.2 to 2.6 / 6.3 to 11.6 ms; all cells in one array and one glDrawArrays 1.3 to 2.3 / 5.6
//     to 11.4; a glDrawArrays per cell 1.6 to 2.2 / 5.7 to 12.4; the array in a buffer object
//     1.3 to 2.0 / 7.9 to 11.8; indexed by the 13,280 distinct corners 1.5 to 2.2 / 5.4 to 11.0;
//     glVertex a corner at a time 0.4 to 0.5 / 7.2 to 15.8 (the GL's work moves to the finish).
//     The strings already hand their triangles over as one client array in one draw; the 0.3 to
//     0.5 ms the 204 strings add is their sizing on screen and state keeping (the engine's own
//     code is about 2 % of the profile). The rest is llvmpipe's vertex processing, triangle
//     set-up and binning (about 170 ns a triangle in the calling thread) and its rasterising,
//     which no way of handing the triangles over removes: none of them brings the grid under
//     FreeType's 3.4 to 5 ms. Restoring the caller's client arrays by hand (queries, then
//     enables) instead of through the client attribute stack made the draw calls 7 to 14 ms in
//     most runs.
//     Style 4 draws twice style 0's triangles because style 0's meshes are made once at the
//     cache size 40, where half a pixel is 2.5 pixels at 200, while style 4 subdivides again for
//     half a pixel at 200: √5 times the curve points. A coarser rendered subdivision (the
//     tolerance times 1.5, 2 or 4: 10,759, 9,398 or 7,146 triangles) does not keep the picture:
//     at 2 the comma, ring, ogonek of Helvetica and E, cedilla of Times-Roman lie 2 pixels from
//     FreeType's; at 1.5 Helvetica and Times-Roman pass but over the 74 metric files of the base
//     fonts the glyphs 2 pixels off grow from 44 to 115. The subdivision stays as it is.
//   Mesh, 202 glyphs: 0.07 to 0.25 (GLU's time varies most with the load).
//   Load: GFontFind (interpreter, AFM, outlines cached for every glyph) 1.5 to 2.8 times
//     FreeType opening the file with its AFM and flattening the same glyphs.
#include "fonts/gfcache.h"
#include "fonts/gfdraw.h"
#include "fonts/gfont.h"
#include "fonts/gfpath.h"

#include "bench/referencefonts.h"

#include <benchmark/benchmark.h>

#define GL_GLEXT_PROTOTYPES
#include <GL/gl.h>
#include <GL/glext.h>
#include <GL/glu.h>
#include <GL/glx.h>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kRounds = 7;
constexpr int kSize = 200, kW = 256, kH = 256;

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

template <class F>
double TimeMs(F&& f) {
    auto t0 = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

// The processor time of the whole process (the software GL's threads included).
double CpuMs() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// The processor time of the calling thread: our drawing calls and the GL's work done in them
// (vertex processing, triangle set-up), without the rasteriser's threads; steadier under load
// than the wall time.
double ThreadCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

void Pairs(benchmark::State& state, const char* ours, const char* peer,
           const std::function<void()>& a, const std::function<void()>& b) {
    std::vector<double> x, y, r, cx, cy;
    for (int k = 0; k < kRounds; ++k) {
        const double c0 = CpuMs();
        const double tx = TimeMs(a);
        const double c1 = CpuMs();
        const double ty = TimeMs(b);
        const double c2 = CpuMs();
        x.push_back(tx);
        y.push_back(ty);
        r.push_back(tx / ty);
        cx.push_back(c1 - c0);
        cy.push_back(c2 - c1);
    }
    state.counters[std::string(ours) + "_ms"] = Median(x);
    state.counters[std::string(peer) + "_ms"] = Median(y);
    state.counters[std::string(ours) + "_cpu_ms"] = Median(cx);
    state.counters[std::string(peer) + "_cpu_ms"] = Median(cy);
    state.counters["ratio_ours_over_peer"] = Median(r);
    double load[1] = {0};
    getloadavg(load, 1);
    state.counters["load_average"] = load[0];
}

struct GL {
    Display* dpy = nullptr;
    Window win = 0;
    GLXContext ctx = nullptr;
    bool ok = false;
    GL() {
        dpy = XOpenDisplay(nullptr);
        if (!dpy) return;
        int attrs[] = {
            GLX_RGBA, GLX_DOUBLEBUFFER, GLX_RED_SIZE, 8, GLX_GREEN_SIZE, 8, GLX_BLUE_SIZE, 8, None};
        XVisualInfo* vi = glXChooseVisual(dpy, DefaultScreen(dpy), attrs);
        if (!vi) return;
        XSetWindowAttributes swa{};
        swa.colormap = XCreateColormap(dpy, RootWindow(dpy, vi->screen), vi->visual, AllocNone);
        win = XCreateWindow(dpy, RootWindow(dpy, vi->screen), 0, 0, 1024, 1024, 0, vi->depth,
                            InputOutput, vi->visual, CWColormap, &swa);
        ctx = glXCreateContext(dpy, vi, nullptr, True);
        XFree(vi);
        ok = ctx && glXMakeCurrent(dpy, win, ctx);
        glViewport(0, 0, 1024, 1024);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glOrtho(0, 1024, 0, 1024, -1, 1);
        glMatrixMode(GL_MODELVIEW);
    }
    ~GL() {
        if (!dpy) return;
        glXMakeCurrent(dpy, None, nullptr);
        if (ctx) glXDestroyContext(dpy, ctx);
        if (win) XDestroyWindow(dpy, win);
        XCloseDisplay(dpy);
    }
};

GFont* Helvetica(const std::string& dir) {
    GFontSetCurrentCharEncoding(1);
    return GFontFind((dir + "/outline/Helvetica.pfa").c_str(), (dir + "/afm/Helvetica.afm").c_str(),
                     0);
}

// What the raster runs share: a GL window, Helvetica current at 200 pixels, and FreeType's face
// of the same file at the same size.
struct RasterRun {
    GL gl;
    GFont* h = nullptr;
    FT_Library lib = nullptr;
    FT_Face face = nullptr;
    bool ok = false;
    RasterRun() {
        const std::string dir = ReferenceFontDir();
        if (dir.empty() || !gl.ok) return;
        h = Helvetica(dir);
        GFontSetCur(GFontSetSize(h, kSize, 0));
        FT_Init_FreeType(&lib);
        ok = h && FT_New_Face(lib, (dir + "/outline/Helvetica.pfa").c_str(), 0, &face) == 0;
        if (face) FT_Set_Pixel_Sizes(face, 0, kSize);
    }
    ~RasterRun() {
        if (face) FT_Done_Face(face);
        if (lib) FT_Done_FreeType(lib);
        GFontSetStyle(0);
        GFontSetCur(nullptr);
        if (h) GFontFree(h);
    }
    // FreeType loads and renders every glyph of the font; the pixels of its bitmaps.
    long FreeType() {
        long pixels = 0;
        for (int i = 0; i < h->font->glyphCount; ++i) {
            FT_Load_Glyph(face, FT_Get_Name_Index(face, h->font->glyphs[i].name),
                          FT_LOAD_NO_HINTING);
            FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL);
            pixels += long(face->glyph->bitmap.width) * face->glyph->bitmap.rows;
        }
        return pixels;
    }
};

// box: clear and read back only the glyph's pixels (its box at the size, a pixel around it), as
// FreeType's bitmap holds only those; else the whole 256 x 256 picture per glyph.
void Raster(benchmark::State& state, int style, bool box) {
    RasterRun run;
    if (!run.ok) {
        state.SkipWithError("needs the URW base fonts and an X display");
        return;
    }
    GFont* h = run.h;
    std::vector<unsigned char> pixels(size_t(kW) * kH);
    struct Glyph {
        int code;
        int x, y, w, h; // the pixels read back
    };
    std::vector<Glyph> glyphs;
    constexpr int ox = 30, oy = 60;
    const float k = h->font->matrix[0] * kSize;
    long boxPixels = 0;
    for (int i = 0; i < h->font->glyphCount; ++i) {
        const GFontChar& g = h->font->glyphs[i];
        Glyph e{g.code, 0, 0, kW, kH};
        if (box) {
            e.x = std::clamp(int(std::floor(ox + g.box[0] * k)) - 1, 0, kW);
            e.y = std::clamp(int(std::floor(oy + g.box[1] * k)) - 1, 0, kH);
            e.w = std::clamp(int(std::ceil(ox + g.box[2] * k)) + 1, 0, kW) - e.x;
            e.h = std::clamp(int(std::ceil(oy + g.box[3] * k)) + 1, 0, kH) - e.y;
        }
        boxPixels += long(e.w) * e.h;
        glyphs.push_back(e);
    }
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    auto ours = [&] {
        GFontSetStyle(style);
        if (box) glEnable(GL_SCISSOR_TEST);
        for (const Glyph& e : glyphs) {
            glScissor(e.x, e.y, e.w, e.h);
            glClear(GL_COLOR_BUFFER_BIT);
            glLoadIdentity();
            glTranslatef(ox, oy, 0);
            const char text[2] = {static_cast<char>(e.code), 0};
            GFontDrawStr(text);
            if (e.w > 0 && e.h > 0)
                glReadPixels(e.x, e.y, e.w, e.h, GL_RED, GL_UNSIGNED_BYTE, pixels.data());
        }
        glDisable(GL_SCISSOR_TEST);
    };
    long ftPixels = 0;
    auto freetype = [&] { ftPixels = run.FreeType(); };
    ours(); // the meshes cached
    for (auto _ : state)
        Pairs(state, "ours", "freetype", ours, freetype);
    state.counters["glyphs"] = double(glyphs.size());
    state.counters["pixels_read"] = double(boxPixels);
    state.counters["freetype_pixels"] = double(ftPixels);
}
void RasterFilledVsFreeType(benchmark::State& s) {
    Raster(s, 0, false);
}
void RasterRenderedVsFreeType(benchmark::State& s) {
    Raster(s, 4, false);
}
void RasterFilledBoxesVsFreeType(benchmark::State& s) {
    Raster(s, 0, true);
}
void RasterRenderedBoxesVsFreeType(benchmark::State& s) {
    Raster(s, 4, true);
}

// The glyphs set as lines of text at 200 pixels, one GFontDrawStr a line, four lines to a
// 1024 x 1024 frame, each frame cleared and read back once: titles on frames.
void RasterLines(benchmark::State& state, int style) {
    RasterRun run;
    if (!run.ok) {
        state.SkipWithError("needs the URW base fonts and an X display");
        return;
    }
    GFont* h = run.h;
    constexpr int kFrame = 1024, kLines = 4;
    std::vector<std::string> lines(1);
    float width = 0;
    for (int i = 0; i < h->font->glyphCount; ++i) {
        const GFontChar& g = h->font->glyphs[i];
        const float w = g.width * h->font->matrix[0] * kSize;
        if (width + w > kFrame - 20) {
            lines.emplace_back();
            width = 0;
        }
        lines.back() += static_cast<char>(g.code);
        width += w;
    }
    std::vector<unsigned char> pixels(size_t(kFrame) * kFrame);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    auto ours = [&] {
        GFontSetStyle(style);
        for (size_t l = 0; l < lines.size(); l += kLines) {
            glClear(GL_COLOR_BUFFER_BIT);
            for (size_t k = l; k < std::min(lines.size(), l + kLines); ++k) {
                glLoadIdentity();
                glTranslatef(10, float(kFrame - 200 - 250 * int(k - l)), 0);
                GFontDrawStr(lines[k].c_str());
            }
            glReadPixels(0, 0, kFrame, kFrame, GL_RED, GL_UNSIGNED_BYTE, pixels.data());
        }
    };
    auto freetype = [&] { run.FreeType(); };
    ours();
    for (auto _ : state)
        Pairs(state, "ours", "freetype", ours, freetype);
    state.counters["glyphs"] = double(h->font->glyphCount);
    state.counters["frames"] = double((lines.size() + kLines - 1) / kLines);
}
void RasterFilledLinesVsFreeType(benchmark::State& s) {
    RasterLines(s, 0);
}
void RasterRenderedLinesVsFreeType(benchmark::State& s) {
    RasterLines(s, 4);
}

// Every glyph of the font in one picture: the boxes of the glyphs' ink at the size (two pixels
// around each, for the finer polylines at the size) packed in shelves 2,048 pixels wide, each
// glyph drawn alone with GFontDrawStr at an integer origin in its cell, so that its pixels are
// those it has drawn alone. One clear of the packed region, one read.
struct Grid {
    struct Cell {
        int code, x, y, w, h; // the box read back for the glyph
        int ox, oy;           // the glyph's origin
    };
    std::vector<Cell> cells;
    int w = 0, h = 0;
};

Grid PackGlyphs(const GfFont* f, float size, int width) {
    Grid grid;
    const float k = f->matrix[0] * size;
    for (int i = 0; i < f->glyphCount; ++i) {
        const GFontChar& g = f->glyphs[i];
        Grid::Cell c{g.code, 0, 0, 0, 0, 0, 0};
        // The ink's box from the cached outlines: a glyph the AFM gives no code keeps the font's.
        float b[4] = {1e9f, 1e9f, -1e9f, -1e9f};
        for (int o = 0; o < g.outlineCount; ++o)
            for (int v = 0; v < g.outlineSizes[o]; ++v) {
                const float x = g.outlinePoints[o][2 * v], y = g.outlinePoints[o][2 * v + 1];
                b[0] = std::min(b[0], x);
                b[1] = std::min(b[1], y);
                b[2] = std::max(b[2], x);
                b[3] = std::max(b[3], y);
            }
        if (b[2] > b[0]) {
            const int x0 = int(std::floor(b[0] * k)) - 2, y0 = int(std::floor(b[1] * k)) - 2;
            c.w = int(std::ceil(b[2] * k)) + 2 - x0;
            c.h = int(std::ceil(b[3] * k)) + 2 - y0;
            c.ox = -x0;
            c.oy = -y0;
        }
        grid.cells.push_back(c);
    }
    std::vector<Grid::Cell*> order;
    for (auto& c : grid.cells)
        order.push_back(&c);
    std::stable_sort(order.begin(), order.end(),
                     [](const Grid::Cell* a, const Grid::Cell* b) { return a->h > b->h; });
    int x = 0, y = 0, shelf = 0;
    for (Grid::Cell* c : order) {
        if (x + c->w > width) {
            x = 0;
            y += shelf;
            shelf = 0;
        }
        c->x = x;
        c->y = y;
        c->ox += x;
        c->oy += y;
        x += c->w;
        shelf = std::max(shelf, c->h);
        grid.w = std::max(grid.w, x);
    }
    grid.h = y + shelf;
    return grid;
}

// Every glyph of the grid drawn alone with GFontDrawStr at its cell's origin.
void DrawCells(const Grid& grid) {
    for (const Grid::Cell& c : grid.cells) {
        if (c.w == 0) continue;
        glLoadIdentity();
        glTranslatef(float(c.ox), float(c.oy), 0);
        const char text[2] = {static_cast<char>(c.code), 0};
        GFontDrawStr(text);
    }
}

// An off-screen colour buffer of the given internal format, bound for drawing and reading, its
// view the buffer's pixels; the window's view again when it goes.
struct Offscreen {
    GLuint fbo = 0, rb = 0;
    bool ok = false;
    Offscreen(GLenum format, int w, int h) {
        glGenFramebuffers(1, &fbo);
        glGenRenderbuffers(1, &rb);
        glBindRenderbuffer(GL_RENDERBUFFER, rb);
        glRenderbufferStorage(GL_RENDERBUFFER, format, w, h);
        glBindFramebuffer(GL_FRAMEBUFFER, fbo);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, rb);
        ok = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
        View(w, h);
    }
    ~Offscreen() {
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glDeleteFramebuffers(1, &fbo);
        glDeleteRenderbuffers(1, &rb);
        View(1024, 1024);
    }
    static void View(int w, int h) {
        glViewport(0, 0, w, h);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glOrtho(0, w, 0, h, -1, 1);
        glMatrixMode(GL_MODELVIEW);
    }
};

// The grid drawn into an off-screen buffer of `target` format and read as format/type (bytes a
// pixel). The counters split our time: the drawing calls, the rasteriser's finish, the read.
// Cells with ink on their border would mean a glyph's pixels are not all in its cell.
void RasterGrid(benchmark::State& state, int style, GLenum target, GLenum format, GLenum type,
                int bytes) {
    RasterRun run;
    if (!run.ok) {
        state.SkipWithError("needs the URW base fonts and an X display");
        return;
    }
    const Grid grid = PackGlyphs(run.h->font, kSize, 2048);
    Offscreen fb(target, grid.w, grid.h);
    if (!fb.ok) {
        state.SkipWithError("the off-screen buffer is not complete");
        return;
    }
    std::vector<unsigned char> pixels(size_t(grid.w) * grid.h * bytes);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    std::vector<double> drawMs, drawCpuMs, finishMs, readMs;
    auto ours = [&] {
        GFontSetStyle(style);
        const double c0 = ThreadCpuMs();
        const auto t0 = std::chrono::steady_clock::now();
        glEnable(GL_SCISSOR_TEST);
        glScissor(0, 0, grid.w, grid.h);
        glClear(GL_COLOR_BUFFER_BIT);
        glDisable(GL_SCISSOR_TEST);
        DrawCells(grid);
        const auto t1 = std::chrono::steady_clock::now();
        drawCpuMs.push_back(ThreadCpuMs() - c0);
        glFinish();
        const auto t2 = std::chrono::steady_clock::now();
        glReadPixels(0, 0, grid.w, grid.h, format, type, pixels.data());
        const auto t3 = std::chrono::steady_clock::now();
        drawMs.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
        finishMs.push_back(std::chrono::duration<double, std::milli>(t2 - t1).count());
        readMs.push_back(std::chrono::duration<double, std::milli>(t3 - t2).count());
    };
    long ftPixels = 0;
    auto freetype = [&] { ftPixels = run.FreeType(); };
    ours(); // the triangles kept
    drawMs.clear();
    drawCpuMs.clear();
    finishMs.clear();
    readMs.clear();
    for (auto _ : state)
        Pairs(state, "ours", "freetype", ours, freetype);
    int spilled = 0;
    const size_t row = size_t(grid.w) * bytes;
    for (const Grid::Cell& c : grid.cells) {
        bool ink = false;
        for (int y = c.y; y < c.y + c.h; ++y)
            for (int x = c.x; x < c.x + c.w; ++x)
                if (y == c.y || x == c.x || y == c.y + c.h - 1 || x == c.x + c.w - 1)
                    ink = ink || pixels[size_t(y) * row + size_t(x) * bytes] != 0;
        spilled += ink;
    }
    long triangles = 0;
    for (int i = 0; i < run.h->font->glyphCount; ++i)
        triangles += style & 4 ? run.h->font->glyphs[i].renderTriangleCount
                               : run.h->font->glyphs[i].meshTriangleCount;
    state.counters["draw_ms"] = Median(drawMs);
    state.counters["draw_cpu_ms"] = Median(drawCpuMs);
    state.counters["finish_ms"] = Median(finishMs);
    state.counters["read_ms"] = Median(readMs);
    state.counters["triangles"] = double(triangles);
    state.counters["glyphs"] = double(grid.cells.size());
    state.counters["pixels_read"] = double(grid.w) * grid.h;
    state.counters["freetype_pixels"] = double(ftPixels);
    state.counters["cells_spilled"] = spilled;
}
void RasterRenderedGridVsFreeType(benchmark::State& s) {
    RasterGrid(s, 4, GL_R8, GL_RED, GL_UNSIGNED_BYTE, 1);
}
void RasterFilledGridVsFreeType(benchmark::State& s) {
    RasterGrid(s, 0, GL_R8, GL_RED, GL_UNSIGNED_BYTE, 1);
}
void RasterRenderedGridRGBAVsFreeType(benchmark::State& s) {
    RasterGrid(s, 4, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, 4);
}
void RasterRenderedGridBGRAVsFreeType(benchmark::State& s) {
    RasterGrid(s, 4, GL_RGBA8, GL_BGRA, GL_UNSIGNED_BYTE, 4);
}

// Where the grid's time goes: the same rendered triangles handed to the GL in several ways, each
// way once per round in turn, from the clear to the read: GFontDrawStr a cell at a time; all
// cells placed beforehand in one array and one glDrawArrays; the same array drawn a cell per
// glDrawArrays; the array kept in a buffer object; indexed by their distinct corners
// (glDrawElements); and glVertex a corner at a time. _draw is the time in the calls, _total to the
// end of the read.
void RasterGridSubmission(benchmark::State& state) {
    RasterRun run;
    if (!run.ok) {
        state.SkipWithError("needs the URW base fonts and an X display");
        return;
    }
    const Grid grid = PackGlyphs(run.h->font, kSize, 2048);
    Offscreen fb(GL_R8, grid.w, grid.h);
    if (!fb.ok) {
        state.SkipWithError("the off-screen buffer is not complete");
        return;
    }
    GFontSetStyle(4);
    DrawCells(grid);
    glFinish();
    // Every cell's kept triangles placed as GFontDrawStr places them.
    std::vector<float> all;
    std::vector<std::pair<size_t, size_t>> spans;
    const float* m = run.h->font->matrix;
    for (const Grid::Cell& c : grid.cells) {
        if (c.w == 0) continue;
        GFontChar* g = GfCharFindByID(run.h->font, c.code);
        const size_t at = all.size();
        for (int k = 0; k < 3 * g->renderTriangleCount; ++k) {
            const float x = g->renderTriangles[2 * k], y = g->renderTriangles[2 * k + 1];
            all.push_back(c.ox + kSize * (m[0] * x + m[4] * y + m[12]));
            all.push_back(c.oy + kSize * (m[1] * x + m[5] * y + m[13]));
        }
        spans.push_back({at / 2, (all.size() - at) / 2});
    }
    // Their distinct corners and the indices of the triangles' corners.
    std::vector<float> uniq;
    std::vector<GLuint> idx;
    {
        std::map<std::pair<float, float>, GLuint> seen;
        for (size_t i = 0; i < all.size(); i += 2) {
            auto key = std::make_pair(all[i], all[i + 1]);
            auto it = seen.find(key);
            if (it == seen.end()) {
                it = seen.emplace(key, GLuint(uniq.size() / 2)).first;
                uniq.push_back(all[i]);
                uniq.push_back(all[i + 1]);
            }
            idx.push_back(it->second);
        }
    }
    // The same array kept by the GL in a buffer object.
    GLuint vbo = 0;
    glGenBuffers(1, &vbo);
    glBindBuffer(GL_ARRAY_BUFFER, vbo);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(all.size() * sizeof(float)), all.data(),
                 GL_STATIC_DRAW);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    std::vector<unsigned char> pixels(size_t(grid.w) * grid.h);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    std::vector<std::pair<const char*, std::function<void()>>> ways = {
        {"strings",
         [&] {
             glDisableClientState(GL_VERTEX_ARRAY);
             DrawCells(grid);
             glEnableClientState(GL_VERTEX_ARRAY);
         }},
        {"one_array",
         [&] {
             glVertexPointer(2, GL_FLOAT, 0, all.data());
             glDrawArrays(GL_TRIANGLES, 0, GLsizei(all.size() / 2));
         }},
        {"per_glyph_array",
         [&] {
             glVertexPointer(2, GL_FLOAT, 0, all.data());
             for (auto& s : spans)
                 glDrawArrays(GL_TRIANGLES, GLint(s.first), GLsizei(s.second));
         }},
        {"buffer",
         [&] {
             glBindBuffer(GL_ARRAY_BUFFER, vbo);
             glVertexPointer(2, GL_FLOAT, 0, nullptr);
             glDrawArrays(GL_TRIANGLES, 0, GLsizei(all.size() / 2));
             glBindBuffer(GL_ARRAY_BUFFER, 0);
         }},
        {"indexed",
         [&] {
             glVertexPointer(2, GL_FLOAT, 0, uniq.data());
             glDrawElements(GL_TRIANGLES, GLsizei(idx.size()), GL_UNSIGNED_INT, idx.data());
         }},
        {"immediate",
         [&] {
             glBegin(GL_TRIANGLES);
             for (size_t i = 0; i < all.size(); i += 2)
                 glVertex2fv(&all[i]);
             glEnd();
         }},
        {"clear_only", [&] {}},
    };
    std::vector<std::vector<double>> draw(ways.size()), total(ways.size());
    glEnableClientState(GL_VERTEX_ARRAY);
    for (auto _ : state)
        for (int r = 0; r < 15; ++r)
            for (size_t w = 0; w < ways.size(); ++w) {
                glClear(GL_COLOR_BUFFER_BIT);
                glFinish();
                glLoadIdentity();
                const auto t0 = std::chrono::steady_clock::now();
                ways[w].second();
                const auto t1 = std::chrono::steady_clock::now();
                glFinish();
                glReadPixels(0, 0, grid.w, grid.h, GL_RED, GL_UNSIGNED_BYTE, pixels.data());
                const auto t2 = std::chrono::steady_clock::now();
                draw[w].push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
                total[w].push_back(std::chrono::duration<double, std::milli>(t2 - t0).count());
            }
    for (size_t w = 0; w < ways.size(); ++w) {
        state.counters[std::string(ways[w].first) + "_draw"] = Median(draw[w]);
        state.counters[std::string(ways[w].first) + "_total"] = Median(total[w]);
    }
    glDisableClientState(GL_VERTEX_ARRAY);
    glDeleteBuffers(1, &vbo);
    state.counters["vertices"] = double(all.size() / 2);
    state.counters["unique"] = double(uniq.size() / 2);
}

GfPath* PathsOf(const GFontChar& g) {
    GfPath* head = nullptr;
    GfPath* tail = nullptr;
    for (int i = 0; i < g.outlineCount; ++i) {
        const int n = g.outlineSizes[i];
        if (n < 3) continue;
        const float* p = g.outlinePoints[i];
        GfVertex* first = AllocVertex(p[2 * (n - 1)], p[2 * (n - 1) + 1]);
        GfVertex* last = first;
        for (int k = 0; k < n; ++k) {
            last->next = AllocVertex(p[2 * k], p[2 * k + 1]);
            last = last->next;
        }
        GfPath* path = AllocPath(tail, first);
        if (!head) head = path;
        tail = path;
    }
    return head;
}

int gluTriangles = 0;
void GLAPIENTRY TessVertex(void*) {
    ++gluTriangles;
}
void GLAPIENTRY TessCombine(GLdouble c[3], void* [4], GLfloat[4], void** out) {
    static std::vector<std::vector<GLdouble>> extra;
    if (extra.size() > 100000) extra.clear();
    extra.push_back({c[0], c[1], c[2]});
    *out = extra.back().data();
}

void MeshVsGLU(benchmark::State& state) {
    const std::string dir = ReferenceFontDir();
    if (dir.empty()) {
        state.SkipWithError("needs the URW base fonts");
        return;
    }
    GFont* h = Helvetica(dir);
    std::vector<GfPath*> paths;
    std::vector<std::vector<std::vector<GLdouble>>> loops;
    for (int i = 0; i < h->font->glyphCount; ++i) {
        const GFontChar& g = h->font->glyphs[i];
        if (g.outlineCount == 0) continue;
        paths.push_back(PathsOf(g));
        std::vector<std::vector<GLdouble>> l;
        for (int k = 0; k < g.outlineCount; ++k) {
            std::vector<GLdouble> v;
            for (int j = 0; j < g.outlineSizes[k]; ++j)
                v.insert(v.end(), {g.outlinePoints[k][2 * j], g.outlinePoints[k][2 * j + 1], 0});
            l.push_back(std::move(v));
        }
        loops.push_back(std::move(l));
    }
    GLUtesselator* tess = gluNewTess();
    gluTessCallback(tess, GLU_TESS_VERTEX_DATA, reinterpret_cast<void(GLAPIENTRY*)()>(TessVertex));
    gluTessCallback(tess, GLU_TESS_COMBINE, reinterpret_cast<void(GLAPIENTRY*)()>(TessCombine));
    gluTessCallback(tess, GLU_TESS_BEGIN, reinterpret_cast<void(GLAPIENTRY*)()>(+[](GLenum) {}));
    gluTessCallback(tess, GLU_TESS_END, reinterpret_cast<void(GLAPIENTRY*)()>(+[] {}));
    gluTessProperty(tess, GLU_TESS_WINDING_RULE, GLU_TESS_WINDING_ODD);
    int failed = 0;
    auto ours = [&] {
        failed = 0;
        for (GfPath* p : paths)
            failed += !GfTriPath(p);
    };
    auto glu = [&] {
        for (auto& l : loops) {
            gluTessBeginPolygon(tess, nullptr);
            for (auto& v : l) {
                gluTessBeginContour(tess);
                for (size_t j = 0; j < v.size(); j += 3)
                    gluTessVertex(tess, &v[j], &v[j]);
                gluTessEndContour(tess);
            }
            gluTessEndPolygon(tess);
        }
    };
    for (auto _ : state)
        Pairs(state, "ours", "glu", ours, glu);
    state.counters["glyphs"] = double(paths.size());
    state.counters["failed"] = failed;
    gluDeleteTess(tess);
    for (GfPath* p : paths)
        freePath(p);
    GFontFree(h);
}

struct Triangles {
    std::vector<float> v;
};

void DrawStringVsVertexArray(benchmark::State& state) {
    const std::string dir = ReferenceFontDir();
    GL gl;
    if (dir.empty() || !gl.ok) {
        state.SkipWithError("needs the URW base fonts and an X display");
        return;
    }
    GFont* h = Helvetica(dir);
    GFontSetCur(GFontSetSize(h, 12, 0));
    GFontSetStyle(0);
    std::string text;
    for (int i = 0; text.size() < 1000; ++i)
        text += static_cast<char>('A' + i % 26);
    // The same triangles in one array: every glyph's mesh, placed as GFontDrawStr places it.
    Triangles t;
    float pen = 0;
    const float a = h->font->matrix[0], s = 12;
    for (char c : text) {
        GFontChar* g = GfCharFindByID(h->font, static_cast<unsigned char>(c));
        if (!g->mesh) GfTrigCacheChar(g);
        struct Out {
            Triangles* t;
            float pen, k;
        } out{&t, pen, a * s};
        GfMeshTriangles(
            g->mesh, g->meshRecords,
            [](const float* p, const float* q, const float* r, void* d) {
                Out* o = static_cast<Out*>(d);
                for (const float* x : {p, q, r}) {
                    o->t->v.push_back(o->pen + x[0] * o->k);
                    o->t->v.push_back(x[1] * o->k);
                }
            },
            &out);
        pen += a * g->width * s;
    }
    auto ours = [&] {
        glClear(GL_COLOR_BUFFER_BIT);
        glLoadIdentity();
        glTranslatef(0, 500, 0);
        GFontDrawStr(text.c_str());
        glFinish();
    };
    auto array = [&] {
        glClear(GL_COLOR_BUFFER_BIT);
        glLoadIdentity();
        glTranslatef(0, 500, 0);
        glEnableClientState(GL_VERTEX_ARRAY);
        glVertexPointer(2, GL_FLOAT, 0, t.v.data());
        glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(t.v.size() / 2));
        glDisableClientState(GL_VERTEX_ARRAY);
        glFinish();
    };
    ours();
    for (auto _ : state)
        Pairs(state, "drawstr", "vertex_array", ours, array);
    state.counters["triangles"] = double(t.v.size() / 6);
    GFontSetCur(nullptr);
    GFontFree(h);
}

struct Count {
    static int Move(const FT_Vector*, void* n) { return ++*static_cast<long*>(n), 0; }
    static int Line(const FT_Vector*, void* n) { return ++*static_cast<long*>(n), 0; }
    static int Conic(const FT_Vector*, const FT_Vector*, void* n) {
        return *static_cast<long*>(n) += 8, 0;
    }
    static int Cubic(const FT_Vector*, const FT_Vector*, const FT_Vector*, void* n) {
        return *static_cast<long*>(n) += 8, 0;
    }
};

void LoadBesideFreeType(benchmark::State& state) {
    const std::string dir = ReferenceFontDir();
    if (dir.empty()) {
        state.SkipWithError("needs the URW base fonts");
        return;
    }
    FT_Library lib;
    FT_Init_FreeType(&lib);
    long points = 0;
    auto ours = [&] { GFontFree(Helvetica(dir)); };
    auto freetype = [&] {
        FT_Face face;
        FT_New_Face(lib, (dir + "/outline/Helvetica.pfa").c_str(), 0, &face);
        FT_Attach_File(face, (dir + "/afm/Helvetica.afm").c_str());
        FT_Outline_Funcs f{Count::Move, Count::Line, Count::Conic, Count::Cubic, 0, 0};
        for (FT_ULong c = 32; c < 255; ++c) {
            const FT_UInt i = FT_Get_Char_Index(face, c);
            if (i && FT_Load_Glyph(face, i, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING) == 0)
                FT_Outline_Decompose(&face->glyph->outline, &f, &points);
        }
        FT_Done_Face(face);
    };
    for (auto _ : state)
        Pairs(state, "ours", "freetype", ours, freetype);
    FT_Done_FreeType(lib);
}

BENCHMARK(RasterFilledVsFreeType)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(RasterRenderedVsFreeType)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(RasterFilledBoxesVsFreeType)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(RasterRenderedBoxesVsFreeType)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(RasterFilledLinesVsFreeType)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(RasterRenderedLinesVsFreeType)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(RasterRenderedGridVsFreeType)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(RasterFilledGridVsFreeType)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(RasterRenderedGridRGBAVsFreeType)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(RasterRenderedGridBGRAVsFreeType)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(RasterGridSubmission)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(MeshVsGLU)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(DrawStringVsVertexArray)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(LoadBesideFreeType)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
