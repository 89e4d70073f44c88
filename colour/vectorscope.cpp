// The vectorscope: the cell of a colour, the density map gathered on the pool, the bar targets
// and the drawing.
#include "colour/vectorscope.h"

#include "colour/scanbox.h"
#include "frame/colordepth.h"
#include "ip/ipcolour.h"
#include "tasks/mpfork.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// Places each RGB pixel by its two colour differences in a square grid, counts the pixels per cell
// and draws the counts as a glow under rings and target boxes. The counting and the single-colour
// lookup share CellOf, so a colour bar in a picture falls on the very cell its target is drawn at.
// CellOf reads the conversion tables, so its callers run IP_RGB_to_YUV_Init first. The drawing
// takes the finished counts and keeps no state between calls.
int ScopeLmt() {
    int lmt = ClrGetLmt();
    return lmt > 0 ? lmt : 255;
}

// The colour differences span about -LMT/2..LMT/2: one cell is (LMT + 1) / SIZE of them.
inline int Cell(int d, int res) {
    // With res 256 a difference of 0 gives cell 128, -128 gives 0, and 128 would give 256, so it
    // is clamped to 255. The division truncates towards zero: with res 4096, differences -15..15
    // all share the centre cell.
    return std::clamp((d * VECTORSCOPE_SIZE) / res + VECTORSCOPE_SIZE / 2, 0, VECTORSCOPE_SIZE - 1);
}

inline void CellOf(int r, int g, int b, int res, int* column, int* row) {
    // The shift by 12 takes out the tables' fixed-point scale. The differences below can be
    // negative, so 4096 is added to keep the table index from going below zero.
    const int y = (IP_MonoRed[r] + IP_MonoGreen[g] + IP_MonoBlue[b]) >> 12;
    *column = Cell(IP_sBmYtoU[b - y + 4096], res);
    *row = Cell(IP_sRmYtoV[r - y + 4096], res);
}

constexpr int kScopeRows = 16;

// Shift brings a stored sample down to the levels the tables are indexed by. Rows and columns are
// inclusive at both ends, and d must belong to one worker alone, as the counts are raised without
// a lock.
template <class T, int Shift>
void CountScopeRows(const T* p, int width, int y0, int y1, int x0, int x1, int res, uint32_t* d) {
    for (int y = y0; y <= y1; y++) {
        const T* row = p + size_t(y) * width * 3;
        for (int x = x0; x <= x1; x++) {
            int c, r;
            CellOf(row[3 * x] >> Shift, row[3 * x + 1] >> Shift, row[3 * x + 2] >> Shift, res, &c,
                   &r);
            d[r * VECTORSCOPE_SIZE + c]++;
        }
    }
}

} // namespace

// Levels index the tables, so they are clamped first: at 8 bits, 300 is looked up as 255.
void VectorscopeCell(int r, int g, int b, int* column, int* row) {
    IP_RGB_to_YUV_Init();
    const int lmt = ScopeLmt();
    CellOf(std::clamp(r, 0, lmt), std::clamp(g, 0, lmt), std::clamp(b, 0, lmt), lmt + 1, column,
           row);
}

void VectorscopeTargets(int column[6], int row[6]) {
    // At a limit of 255 this is 191.25, rounded to 191.
    const int v = int(std::lround(0.75 * ScopeLmt()));
    const int bars[6][3] = {{v, 0, 0}, {v, v, 0}, {0, v, 0}, {0, v, v}, {0, 0, v}, {v, 0, v}};
    for (int i = 0; i < 6; i++)
        VectorscopeCell(bars[i][0], bars[i][1], bars[i][2], &column[i], &row[i]);
}

void VectorscopeCount(const void* buffer, uint32_t* density, const int* box) {
    // Cleared before the checks, so a null buffer or a refused box leaves an empty map, not the
    // old counts.
    std::fill(density, density + VECTORSCOPE_SIZE * VECTORSCOPE_SIZE, 0u);
    CorrScanBox scan;
    if (!buffer || !CorrScanBoxOf(box, &scan)) return;
    const int width = IP_FrameWidth;
    const int x0 = scan.x0, y0 = scan.y0, x1 = scan.x1, y1 = scan.y1;
    IP_RGB_to_YUV_Init();
    const int res = ScopeLmt() + 1;
    const int procs = std::max(1, MpForkNumProcs());
    constexpr size_t kCells = size_t(VECTORSCOPE_SIZE) * VECTORSCOPE_SIZE;
    // One whole plane of counts for each worker, so that no two of them write to the same cell.
    std::vector<uint32_t> partial(size_t(procs) * kCells, 0);
    const bool deep = ClrGetBitPerChnl() > 8;
    // Rows 2..40 give 38 / 16 + 1 = 3 pieces: 2..17, 18..33 and 34..40, the last one cut by the
    // min below.
    const int pieces = (y1 - y0) / kScopeRows + 1;
    mpForkAll([&] {
        uint32_t* d = partial.data() + size_t(std::max(0, MpForkMyId())) * kCells;
        for (int p; (p = MpForkNext()) < pieces;) {
            const int a = y0 + p * kScopeRows, b = std::min(y1, a + kScopeRows - 1);
            if (deep)
                CountScopeRows<uint16_t, 4>(static_cast<const uint16_t*>(buffer), width, a, b, x0,
                                            x1, res, d);
            else
                CountScopeRows<uint8_t, 0>(static_cast<const uint8_t*>(buffer), width, a, b, x0, x1,
                                           res, d);
        }
    });
    // The planes are added up after the fork, by the caller alone.
    for (int id = 0; id < procs; id++)
        for (size_t i = 0; i < kCells; i++)
            density[i] += partial[size_t(id) * kCells + i];
}

void VectorscopeDraw(const uint32_t* density, float zoom, int left, int right, int bottom,
                     int top) {
    const int size = std::max(1, std::min(right - left, top - bottom));
    const double scale = double(size) / VECTORSCOPE_SIZE;
    glColor3f(0.05f, 0.05f, 0.06f);
    glRecti(left, bottom, left + size + 1, bottom + size + 1);
    auto at = [&](double column, double row, int* x, int* y) {
        *x = left + int(std::lround(column * scale));
        *y = bottom + int(std::lround(row * scale));
    };
    // Without a map the rings and targets are still drawn.
    if (density) {
        // Starting at 1 keeps log1p above zero, so an empty map does not divide by zero.
        uint32_t largest = 1;
        for (int i = 0; i < VECTORSCOPE_SIZE * VECTORSCOPE_SIZE; i++)
            largest = std::max(largest, density[i]);
        // Brightness is relative to the fullest cell: with a largest count of 100, a cell of 10
        // gets 2.40 / 4.62, about 0.52, at zoom 1.
        const double norm = 1.0 / std::log1p(double(largest));
        glBegin(GL_QUADS);
        for (int r = 0; r < VECTORSCOPE_SIZE; r++)
            for (int c = 0; c < VECTORSCOPE_SIZE; c++) {
                const uint32_t n = density[r * VECTORSCOPE_SIZE + c];
                if (!n) continue;
                const float g = float(std::min(1.0, zoom * std::log1p(double(n)) * norm));
                glColor3f(0.3f * g, g, 0.4f * g);
                int x0, y0, x1, y1;
                at(c, r, &x0, &y0);
                at(c + 1, r + 1, &x1, &y1);
                glVertex2i(x0, y0);
                // In a viewport under 256 pixels both edges of a cell can round to one pixel; the
                // quad is kept at least one pixel wide and high so the cell still shows.
                glVertex2i(std::max(x1, x0 + 1), y0);
                glVertex2i(std::max(x1, x0 + 1), std::max(y1, y0 + 1));
                glVertex2i(x0, std::max(y1, y0 + 1));
            }
        glEnd();
    }
    // Rings every 10% of the largest colour difference, and the axes.
    const double c0 = VECTORSCOPE_SIZE / 2.0;
    glColor3f(0.25f, 0.25f, 0.28f);
    for (int ring = 1; ring <= 10; ring++) {
        glBegin(GL_LINE_LOOP);
        for (int a = 0; a < 72; a++) {
            // Steps of 5 degrees; ring 5 has a radius of 64 cells and ring 10 one of 128, which
            // touches the edges.
            const double t = a * M_PI / 36, rad = ring * c0 / 10;
            int x, y;
            at(c0 + rad * std::cos(t), c0 + rad * std::sin(t), &x, &y);
            glVertex2i(x, y);
        }
        glEnd();
    }
    // The bar targets: small boxes.
    int column[6], row[6];
    VectorscopeTargets(column, row);
    glColor3f(0.9f, 0.8f, 0.3f);
    for (int i = 0; i < 6; i++) {
        int x0, y0, x1, y1;
        // From 3 cells before to 4 after: the target cell itself ends at +1, so it sits in the
        // middle of a 7-cell box.
        at(column[i] - 3, row[i] - 3, &x0, &y0);
        at(column[i] + 4, row[i] + 4, &x1, &y1);
        glBegin(GL_LINE_LOOP);
        glVertex2i(x0, y0);
        glVertex2i(x1, y0);
        glVertex2i(x1, y1);
        glVertex2i(x0, y1);
        glEnd();
    }
}
