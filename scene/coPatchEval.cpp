// Patch evaluation: how many vertex columns and rows a mesh has for an image size and a step,
// where the vertices of the square, bilinear and bicubic kinds lie, and the per-vertex normals.
// The last column and row are pushed last_poly_add of the extent outward so that the far edge
// of the last polygon lies just beyond the patch.
#include "coPatch.h"

#include "dsp/dspmath.h"
#include "dsp/dspsqrt8.h"
#include "dsp/dsptarget.h"

#include <immintrin.h>

#include <algorithm>
#include <vector>

const float last_poly_add = 0.0015f;

void coPatchColumnRange(int n, int first, int last, int step, int* start, int* count, int* rem,
                        int* total) {
    step = std::max(step, 1);
    first = std::max(first, 0);
    int s = first - first % step;
    int end = (last + step - 1) / step * step;
    if (end >= n) end = n - 1;
    end = std::max(end, s);
    *start = s;
    *count = (end - s) / step + 1;
    *rem = (end - s) % step;
    if (total) *total = n > 0 ? (n - 1 + step - 1) / step + 1 : 0;
}

void coPatchRowRange(int n, int first, int last, int step, int exactRows, int* start, int* count,
                     int* rem) {
    step = std::max(step, 1);
    first = std::max(first, 0);
    int s = first, end = last;
    if (!exactRows) {
        s = first - first % step;
        end = (last + step - 1) / step * step;
        if (end >= n) end = n - 1;
    }
    end = std::max(end, s);
    *start = s;
    *rem = (end - s) % step;
    *count = (end - s) / step + (*rem ? 1 : 0);
}

void coPatchMeshCounts(int nx, int ny, int step, int* countX, int* countY, int* remX, int* remY) {
    if (nx < 1 || ny < 1) {
        *countX = *countY = *remX = *remY = 0;
        return;
    }
    int start, count;
    coPatchColumnRange(nx, 0, nx - 1, step, &start, &count, remX, nullptr);
    *countX = std::max(count + (*remX ? 1 : 0), 2);
    coPatchRowRange(ny, 0, ny - 1, step, 0, &start, &count, remY);
    *countY = std::max(count + 1, 2);
}

void CoPatchComputeSize(int nx, int ny, int step, int* countX, int* countY) {
    int remX, remY;
    coPatchMeshCounts(nx, ny, step, countX, countY, &remX, &remY);
}

void CoPatchComputeXYSteps(float width, float height, int nx, int ny, int countX, int countY,
                           int remX, int remY, float* stepX, float* lastStepX, float* stepY,
                           float* lastStepY) {
    // Two columns (or rows) are one interval over the whole extent, whatever the remainder.
    if (remX && countX > 2) {
        *stepX = (float(nx - remX) * width / float(nx)) / float(countX - 2);
        *lastStepX = float(remX) * width / float(nx) - *stepX;
    } else {
        *stepX = width / float(std::max(countX - 1, 1));
        *lastStepX = 0;
    }
    *lastStepX += width * last_poly_add;
    if (remY && countY > 2) {
        *stepY = (float(ny - remY) * height / float(ny)) / float(countY - 2);
        *lastStepY = float(remY) * height / float(ny);
    } else {
        *stepY = *lastStepY = height / float(std::max(countY - 1, 1));
    }
    *lastStepY += height * last_poly_add;
}

namespace {

// Cells [c0, c1) of a normal row (see NormalRow), one at a time.
void NormalCells(int c0, int c1, const float* p, const float* q, float* out, float z) {
    p += size_t(c0) * 3, q += size_t(c0) * 3;
    float* o = out + size_t(c0) * 3;
    for (int c = c0; c < c1; ++c, p += 3, q += 3, o += 3) {
        const float e1x = p[3] - p[0], e1y = p[4] - p[1], e1z = p[5] - p[2];
        const float e2x = q[0] - p[3], e2y = q[1] - p[4], e2z = q[2] - p[5];
        const float x = e1y * e2z - e1z * e2y;
        const float y = e1z * e2x - e1x * e2z;
        const float w = e1x * e2y - e1y * e2x;
        const float len = dsp::sqrtf(x * x + y * y + w * w);
        if (len > 0 && len < 3.0e38f) {
            const float k = 1.0f / len;
            o[0] = x * k, o[1] = y * k, o[2] = w * k;
        } else {
            // A cell of zero area has no direction of its own: it faces the viewer.
            o[0] = 0, o[1] = 0, o[2] = z;
        }
    }
}

ZINTH_TARGET_BEGIN("avx2")

// Eight points of x, y, z triples (24 floats) as the eight x, the eight y and the eight z.
inline void Split(const float* a, __m256& x, __m256& y, __m256& z) {
    const __m256 m03 = _mm256_insertf128_ps(_mm256_castps128_ps256(_mm_loadu_ps(a)),
                                            _mm_loadu_ps(a + 12), 1); // x0 y0 z0 x1 | x4 ..
    const __m256 m14 = _mm256_insertf128_ps(_mm256_castps128_ps256(_mm_loadu_ps(a + 4)),
                                            _mm_loadu_ps(a + 16), 1); // y1 z1 x2 y2 | y5 ..
    const __m256 m25 = _mm256_insertf128_ps(_mm256_castps128_ps256(_mm_loadu_ps(a + 8)),
                                            _mm_loadu_ps(a + 20), 1);       // z2 x3 y3 z3 | z6 ..
    const __m256 xy = _mm256_shuffle_ps(m14, m25, _MM_SHUFFLE(2, 1, 3, 2)); // x2 y2 x3 y3
    const __m256 yz = _mm256_shuffle_ps(m03, m14, _MM_SHUFFLE(1, 0, 2, 1)); // y0 z0 y1 z1
    x = _mm256_shuffle_ps(m03, xy, _MM_SHUFFLE(2, 0, 3, 0));
    y = _mm256_shuffle_ps(yz, xy, _MM_SHUFFLE(3, 1, 2, 0));
    z = _mm256_shuffle_ps(yz, m25, _MM_SHUFFLE(3, 0, 3, 1));
}

// The inverse of Split.
inline void Join(float* a, __m256 x, __m256 y, __m256 z) {
    const __m256 rxy = _mm256_shuffle_ps(x, y, _MM_SHUFFLE(2, 0, 2, 0)); // x0 x2 y0 y2
    const __m256 ryz = _mm256_shuffle_ps(y, z, _MM_SHUFFLE(3, 1, 3, 1)); // y1 y3 z1 z3
    const __m256 rzx = _mm256_shuffle_ps(z, x, _MM_SHUFFLE(3, 1, 2, 0)); // z0 z2 x1 x3
    const __m256 r03 = _mm256_shuffle_ps(rxy, rzx, _MM_SHUFFLE(2, 0, 2, 0));
    const __m256 r14 = _mm256_shuffle_ps(ryz, rxy, _MM_SHUFFLE(3, 1, 2, 0));
    const __m256 r25 = _mm256_shuffle_ps(rzx, ryz, _MM_SHUFFLE(3, 1, 3, 1));
    _mm_storeu_ps(a, _mm256_castps256_ps128(r03));
    _mm_storeu_ps(a + 4, _mm256_castps256_ps128(r14));
    _mm_storeu_ps(a + 8, _mm256_castps256_ps128(r25));
    _mm_storeu_ps(a + 12, _mm256_extractf128_ps(r03, 1));
    _mm_storeu_ps(a + 16, _mm256_extractf128_ps(r14, 1));
    _mm_storeu_ps(a + 20, _mm256_extractf128_ps(r25, 1));
}

// NormalCells eight cells at a time: the same expressions in the same order (no fused
// multiply-adds), so the bits are those of the scalar cells. A group with a lane the fast root's
// bit recipe does not cover (a cell of zero area, an overflow) is left to the scalar cells.
int NormalCellsAvx2(int cells, const float* p, const float* q, float* out, float z) {
    int c = 0;
    for (; c + 8 <= cells; c += 8) {
        const size_t at = size_t(c) * 3;
        __m256 px, py, pz, nx, ny, nz, qx, qy, qz;
        Split(p + at, px, py, pz);
        Split(p + at + 3, nx, ny, nz);
        Split(q + at, qx, qy, qz);
        const __m256 e1x = _mm256_sub_ps(nx, px), e1y = _mm256_sub_ps(ny, py),
                     e1z = _mm256_sub_ps(nz, pz);
        const __m256 e2x = _mm256_sub_ps(qx, nx), e2y = _mm256_sub_ps(qy, ny),
                     e2z = _mm256_sub_ps(qz, nz);
        const __m256 x = _mm256_sub_ps(_mm256_mul_ps(e1y, e2z), _mm256_mul_ps(e1z, e2y));
        const __m256 y = _mm256_sub_ps(_mm256_mul_ps(e1z, e2x), _mm256_mul_ps(e1x, e2z));
        const __m256 w = _mm256_sub_ps(_mm256_mul_ps(e1x, e2y), _mm256_mul_ps(e1y, e2x));
        const __m256 s = _mm256_add_ps(_mm256_add_ps(_mm256_mul_ps(x, x), _mm256_mul_ps(y, y)),
                                       _mm256_mul_ps(w, w));
        __m256 recipe;
        const __m256 len = dsp::sqrtf8(s, &recipe);
        // The recipe's roots of normal numbers are positive and finite; beyond 3e38 is the
        // scalar's zero-area case.
        const __m256 fine =
            _mm256_and_ps(recipe, _mm256_cmp_ps(len, _mm256_set1_ps(3.0e38f), _CMP_LT_OQ));
        if (_mm256_movemask_ps(fine) != 0xFF) {
            NormalCells(c, c + 8, p, q, out, z);
            continue;
        }
        const __m256 k = _mm256_div_ps(_mm256_set1_ps(1.0f), len);
        Join(out + at, _mm256_mul_ps(x, k), _mm256_mul_ps(y, k), _mm256_mul_ps(w, k));
    }
    return c;
}

ZINTH_TARGET_END

// The cell normals of one row of cells between vertex rows p (first) and q, the last entry
// repeating its neighbour.
void NormalRow(int countX, const float* p, const float* q, float* out, float z) {
    const int cells = countX - 1;
    const int done = dsp::HaveAvx2() ? NormalCellsAvx2(cells, p, q, out, z) : 0;
    NormalCells(done, cells, p, q, out, z);
    float* o = out + size_t(cells) * 3;
    o[0] = o[-3], o[1] = o[-2], o[2] = o[-1];
}

// Normals of cell row r once vertex rows r and r + 1 exist.
void NormalsOfRow(int countX, int r, const float* v, float* n, int flip) {
    const size_t rowFloats = size_t(countX) * 3;
    const int a = flip ? r + 1 : r, b = flip ? r : r + 1;
    NormalRow(countX, v + size_t(a) * rowFloats, v + size_t(b) * rowFloats,
              n + size_t(r) * rowFloats, flip ? -1.0f : 1.0f);
}

void LastNormalRow(int countX, int countY, float* n) {
    const size_t rowFloats = size_t(countX) * 3;
    std::copy(n + size_t(countY - 2) * rowFloats, n + size_t(countY - 1) * rowFloats,
              n + size_t(countY - 1) * rowFloats);
}

} // namespace

void coPatchComputeNormals(int countX, int countY, const float* v, float* n, int flip) {
    if (!v || !n || countX < 2 || countY < 2) return;
    for (int r = 0; r + 1 < countY; ++r)
        NormalsOfRow(countX, r, v, n, flip);
    LastNormalRow(countX, countY, n);
}

namespace {

struct Walk {
    int countX = 0, countY = 0;
    std::vector<float> us; // the parameter of every column
    float stepX = 0, lastX = 0, stepY = 0, lastY = 0;
    float U(int k) const {
        return k < countX - 1 ? float(k) * stepX : float(countX - 1) * stepX + lastX;
    }
    float V(int r) const {
        return r < countY - 1 ? float(r) * stepY : float(countY - 2) * stepY + lastY;
    }
};

bool MakeWalk(int nx, int ny, int step, float width, float height, Walk* w) {
    int remX, remY;
    coPatchMeshCounts(nx, ny, step, &w->countX, &w->countY, &remX, &remY);
    if (w->countX < 2 || w->countY < 2) return false;
    CoPatchComputeXYSteps(width, height, nx, ny, w->countX, w->countY, remX, remY, &w->stepX,
                          &w->lastX, &w->stepY, &w->lastY);
    w->us.resize(size_t(w->countX));
    for (int c = 0; c < w->countX; ++c)
        w->us[size_t(c)] = w->U(c);
    return true;
}

const float* Pt(const CoPatchGrid* g, int i, int j) {
    return g->point[4 * i + j];
}

} // namespace

void CoPatchComputeSquareQuick(const CoPatchGrid* grid, int nx, int ny, int step, float* vertices,
                               float* normals, int flip) {
    if (!grid || !vertices) return;
    const float* o = Pt(grid, 0, 0);
    Walk w;
    if (!MakeWalk(nx, ny, step, Pt(grid, 3, 0)[0] - o[0], Pt(grid, 0, 3)[1] - o[1], &w)) return;
    float* v = vertices;
    for (int r = 0; r < w.countY; ++r) {
        const float y = o[1] + w.V(r);
        for (int c = 0; c < w.countX; ++c, v += 3)
            v[0] = o[0] + w.U(c), v[1] = y, v[2] = o[2];
    }
    if (normals) {
        const size_t n = size_t(w.countX) * size_t(w.countY);
        for (size_t i = 0; i < n; ++i)
            normals[3 * i] = 0, normals[3 * i + 1] = 0, normals[3 * i + 2] = flip ? -1.0f : 1.0f;
    }
}

namespace {

// The parametric kinds row by row: fill(v, row, us, countX) writes the vertices of the row at
// parameter v; the normals of the cells above each row follow while both rows are still in the
// cache.
template <class Fill>
void EvaluateRows(int nx, int ny, int step, float* vertices, float* normals, int flip, Fill fill) {
    Walk w;
    if (!vertices || !MakeWalk(nx, ny, step, 1, 1, &w)) return;
    const size_t rowFloats = size_t(w.countX) * 3;
    for (int r = 0; r < w.countY; ++r) {
        fill(double(w.V(r)), vertices + size_t(r) * rowFloats, w.us.data(), w.countX);
        if (normals && r > 0) NormalsOfRow(w.countX, r - 1, vertices, normals, flip);
    }
    if (normals) LastNormalRow(w.countX, w.countY, normals);
}

} // namespace

void CoPatchComputeBilinearQuick(const CoPatchGrid* grid, int nx, int ny, int step, float* vertices,
                                 float* normals, int flip) {
    if (!grid) return;
    EvaluateRows(nx, ny, step, vertices, normals, flip,
                 [grid](double t, float* v, const float* us, int countX) {
                     float L[3], D[3];
                     for (int k = 0; k < 3; ++k) {
                         L[k] = float(Pt(grid, 0, 0)[k] * (1 - t) + Pt(grid, 0, 3)[k] * t);
                         float R = float(Pt(grid, 3, 0)[k] * (1 - t) + Pt(grid, 3, 3)[k] * t);
                         D[k] = R - L[k];
                     }
                     for (int c = 0; c < countX; ++c, v += 3) {
                         const float u = us[c];
                         v[0] = L[0] + D[0] * u, v[1] = L[1] + D[1] * u, v[2] = L[2] + D[2] * u;
                     }
                 });
}

void CoPatchComputeBicubicQuick(const CoPatchGrid* grid, int nx, int ny, int step, float* vertices,
                                float* normals, int flip) {
    if (!grid) return;
    EvaluateRows(nx, ny, step, vertices, normals, flip,
                 [grid](double t, float* v, const float* us, int countX) {
                     // Bernstein weights in v, then each coordinate's cubic in u in power form.
                     const double s = 1 - t;
                     const double B[4] = {s * s * s, 3 * t * s * s, 3 * t * t * s, t * t * t};
                     float a[3], b[3], c[3], d[3];
                     for (int k = 0; k < 3; ++k) {
                         double Q[4];
                         for (int i = 0; i < 4; ++i)
                             Q[i] = B[0] * Pt(grid, i, 0)[k] + B[1] * Pt(grid, i, 1)[k] +
                                    B[2] * Pt(grid, i, 2)[k] + B[3] * Pt(grid, i, 3)[k];
                         a[k] = float(-Q[0] + 3 * Q[1] - 3 * Q[2] + Q[3]);
                         b[k] = float(3 * Q[0] - 6 * Q[1] + 3 * Q[2]);
                         c[k] = float(3 * Q[1] - 3 * Q[0]);
                         d[k] = float(Q[0]);
                     }
                     for (int col = 0; col < countX; ++col, v += 3) {
                         const float u = us[col];
                         v[0] = ((a[0] * u + b[0]) * u + c[0]) * u + d[0];
                         v[1] = ((a[1] * u + b[1]) * u + c[1]) * u + d[1];
                         v[2] = ((a[2] * u + b[2]) * u + c[2]) * u + d[2];
                     }
                 });
}

void CoPatchComputeSquare(const CoPatchGrid* grid, int nx, int ny, float* vertices, float* normals,
                          int flip) {
    CoPatchComputeSquareQuick(grid, nx, ny, 1, vertices, normals, flip);
}

void CoPatchComputeBilinear(const CoPatchGrid* grid, int nx, int ny, float* vertices,
                            float* normals, int flip) {
    CoPatchComputeBilinearQuick(grid, nx, ny, 1, vertices, normals, flip);
}

void CoPatchComputeBicubic(const CoPatchGrid* grid, int nx, int ny, float* vertices, float* normals,
                           int flip) {
    CoPatchComputeBicubicQuick(grid, nx, ny, 1, vertices, normals, flip);
}
