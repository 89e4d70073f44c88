// CPU rasterisation of lasso shapes with GL's sampling: vertices snapped to 1/256 of a pixel as
// the rasteriser does, pixel centres sampled, edge functions evaluated exactly in integers.
#include "keyer/lassorender.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "frame/colordepth.h"
#include "ip/ipinit.h"
#include "ip/ipsplit.h"
#include "keyer/keykernels.h"

namespace {

// GL's tie rule as Mesa applies it with the image projection: a sample exactly on an edge
// belongs to the triangle for which the edge is a left or a bottom edge. The quad strip's quads
// are split along the diagonal from each point to the next feather point.
constexpr bool kLeftTakes = true, kBottomTakes = true;

constexpr int64_t kSub = 256; // sub-pixel steps

struct Fx {
    int64_t x, y; // window coordinates (image + 0.5) in 1/256 pixel
};

Fx Snap(LassoPoint p) {
    return Fx{(int64_t)std::llround(((double)p.x + 0.5) * kSub),
              (int64_t)std::llround(((double)p.y + 0.5) * kSub)};
}

constexpr bool LeftRule() {
    return kLeftTakes;
}
constexpr bool BottomRule() {
    return kBottomTakes;
}

int64_t FloorDiv(int64_t a, int64_t b) { // b > 0
    return a >= 0 ? a / b : -((-a + b - 1) / b);
}

struct Segment {
    Fx p, q;
};

// The outline as the tessellator hands it to the rasteriser: every edge split where another
// crosses it, at the crossing point computed in double precision and snapped like a vertex.
std::vector<Segment> Outline(const std::vector<LassoPoint>& pts) {
    const int n = (int)pts.size();
    std::vector<Segment> out;
    std::vector<std::pair<double, LassoPoint>> cuts;
    for (int e = 0; e < n; e++) {
        const LassoPoint a = pts[e], b = pts[(e + 1) % n];
        cuts.clear();
        for (int f = 0; f < n; f++) {
            if (f == e || f == (e + 1) % n || (f + 1) % n == e) continue;
            const LassoPoint c = pts[f], d = pts[(f + 1) % n];
            const double rx = (double)b.x - a.x, ry = (double)b.y - a.y;
            const double sx = (double)d.x - c.x, sy = (double)d.y - c.y;
            const double den = rx * sy - ry * sx;
            if (den == 0) continue;
            const double t = (((double)c.x - a.x) * sy - ((double)c.y - a.y) * sx) / den;
            const double u = (((double)c.x - a.x) * ry - ((double)c.y - a.y) * rx) / den;
            if (t <= 0 || t >= 1 || u <= 0 || u >= 1) continue;
            cuts.push_back({t, LassoPoint{(float)(a.x + t * rx), (float)(a.y + t * ry)}});
        }
        std::sort(cuts.begin(), cuts.end(),
                  [](const auto& l, const auto& r) { return l.first < r.first; });
        Fx from = Snap(a);
        for (const auto& cut : cuts) {
            const Fx at = Snap(cut.second);
            out.push_back({from, at});
            from = at;
        }
        out.push_back({from, Snap(b)});
    }
    return out;
}

// Odd-winding fill of closed outlines: span(j, x0, x1) for every run [x0, x1) of pixels inside
// row j, over rows [j0, j1).
template <class Span>
void PolygonSpans(const std::vector<Segment>& edges, int w, int j0, int j1, Span span) {
    if (edges.size() < 3) return;
    thread_local std::vector<int> xs;
    for (int j = j0; j < j1; j++) {
        const int64_t ys = (int64_t)j * kSub + kSub / 2;
        xs.clear();
        for (const Segment& s : edges) {
            Fx p = s.p, q = s.q;
            if (p.y == q.y) continue;
            if (p.y > q.y) std::swap(p, q);
            // Half-open in y: the bottom end counts under the bottom rule, the top end otherwise.
            const bool in = BottomRule() ? (p.y <= ys && ys < q.y) : (p.y < ys && ys <= q.y);
            if (!in) continue;
            // Crossing x = N / D (in 1/256), D > 0.
            const int64_t D = q.y - p.y;
            const int64_t N = p.x * D + (ys - p.y) * (q.x - p.x);
            // First pixel whose centre lies right of the crossing (on it under the left rule).
            const int64_t num = N - (kSub / 2) * D, den = kSub * D;
            int64_t i0;
            if (LeftRule())
                i0 = -FloorDiv(-num, den); // ceil
            else
                i0 = FloorDiv(num, den) + 1;
            xs.push_back((int)std::clamp<int64_t>(i0, 0, w));
        }
        std::sort(xs.begin(), xs.end());
        for (size_t k = 0; k + 1 < xs.size(); k += 2)
            if (xs[k] < xs[k + 1]) span(j, xs[k], xs[k + 1]);
    }
}

// Writes value into every pixel inside, over rows [j0, j1) of a band whose first row is j0.
void FillPolygon(const std::vector<Segment>& edges, float* out, int w, int j0, int j1,
                 float value) {
    PolygonSpans(edges, w, j0, j1, [&](int j, int x0, int x1) {
        float* row = out + (size_t)(j - j0) * w;
        std::fill(row + x0, row + x1, value);
    });
}

// A smooth-shaded triangle: weights wa, wb, wc at its corners, interpolated at pixel centres,
// over rows [r0, r1) of a band whose first row is r0.
void FillTriangle(Fx a, Fx b, Fx c, float wa, float wb, float wc, float* out, int w, int r0,
                  int r1) {
    int64_t area = (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
    if (area == 0) return;
    if (area < 0) {
        std::swap(b, c);
        std::swap(wb, wc);
        area = -area;
    }
    const int64_t minx = std::min({a.x, b.x, c.x}), maxx = std::max({a.x, b.x, c.x});
    const int64_t miny = std::min({a.y, b.y, c.y}), maxy = std::max({a.y, b.y, c.y});
    const int i0 = (int)std::max<int64_t>(0, FloorDiv(minx - kSub / 2, kSub));
    const int i1 = (int)std::min<int64_t>(w - 1, FloorDiv(maxx - kSub / 2, kSub) + 1);
    const int j0 = (int)std::max<int64_t>(r0, FloorDiv(miny - kSub / 2, kSub));
    const int j1 = (int)std::min<int64_t>(r1 - 1, FloorDiv(maxy - kSub / 2, kSub) + 1);
    // Edge e from v0 to v1 (counter-clockwise, interior on the left) takes its samples when it is
    // a left or bottom edge (or right, top, by the rule).
    auto takes = [](Fx v0, Fx v1) {
        const int64_t dx = v1.x - v0.x, dy = v1.y - v0.y;
        if (dy != 0) return LeftRule() ? dy < 0 : dy > 0;
        return BottomRule() ? dx > 0 : dx < 0;
    };
    const Fx V[3] = {a, b, c};
    const bool take[3] = {takes(b, c), takes(c, a), takes(a, b)};
    const double inv = 1.0 / (double)area;
    for (int j = j0; j <= j1; j++) {
        const int64_t py = (int64_t)j * kSub + kSub / 2;
        for (int i = i0; i <= i1; i++) {
            const int64_t px = (int64_t)i * kSub + kSub / 2;
            int64_t e[3];
            bool inside = true;
            for (int k = 0; k < 3 && inside; k++) {
                const Fx v0 = V[(k + 1) % 3], v1 = V[(k + 2) % 3];
                e[k] = (v1.x - v0.x) * (py - v0.y) - (v1.y - v0.y) * (px - v0.x);
                inside = e[k] > 0 || (e[k] == 0 && take[k]);
            }
            if (!inside) continue;
            const float wgt =
                (float)((e[0] * (double)wa + e[1] * (double)wb + e[2] * (double)wc) * inv);
            out[(size_t)(j - r0) * w + i] = std::clamp(wgt, 0.0f, 1.0f);
        }
    }
}

} // namespace

LassoPoint LassoFeatherPoint(const LassoPolygon* poly, int i, float width) {
    const int n = poly->Nbp;
    const LassoPoint P = poly->p[i], prev = poly->p[(i - 1 + n) % n], next = poly->p[(i + 1) % n];
    auto unit = [](float* x, float* y) {
        const double len = std::sqrt((double)*x * *x + (double)*y * *y);
        if (len == 0) {
            *x = 1, *y = 1;
            return;
        }
        const float inv = (float)(1.0 / len);
        *x *= inv, *y *= inv;
    };
    float ux = next.x - P.x, uy = next.y - P.y, vx = prev.x - P.x, vy = prev.y - P.y;
    unit(&ux, &uy);
    unit(&vx, &vy);
    const float wx = ux - vx, wy = uy - vy;
    float nx = -wy, ny = wx;
    if (wx == 0 && wy == 0)
        nx = 1, ny = 1;
    else
        unit(&nx, &ny);
    return LassoPoint{P.x + width * nx, P.y + width * ny};
}

namespace {

// The current lasso prepared once for rasterising by rows: the outline of a plain polygon, or
// the feather's triangles and the outline of its feather points, or a box's corners.
struct LassoShape {
    enum { NOTHING, BOX, POLYGON } kind = NOTHING;
    int x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    std::vector<Segment> fill;
    struct Triangle {
        Fx a, b, c;
        float wa, wb, wc;
    };
    std::vector<Triangle> triangles;
};

LassoShape PrepareShape() {
    LassoShape s;
    if (!CL) return s;
    if (CL->Mode == LASSO_BOX) {
        s.kind = LassoShape::BOX;
        s.x1 = (int)std::lround(CL->Box.x1), s.x2 = (int)std::lround(CL->Box.x2);
        s.y1 = (int)std::lround(CL->Box.y1), s.y2 = (int)std::lround(CL->Box.y2);
        return s;
    }
    const LassoPolygon& P = CL->Poly;
    const int n = std::min<int>(P.Nbp, LASSO_MAX_POINTS);
    if (n <= 0) return s;
    s.kind = LassoShape::POLYGON;
    std::vector<LassoPoint> points(P.p, P.p + n);
    if (!CL->FeatherOn) {
        s.fill = Outline(points);
        return s;
    }
    std::vector<Fx> outline(n), inner(n);
    std::vector<LassoPoint> feather(n);
    for (int i = 0; i < n; i++) {
        outline[i] = Snap(P.p[i]);
        feather[i] = LassoFeatherPoint(&P, i, (float)CL->FeatherSize);
        inner[i] = Snap(feather[i]);
    }
    for (int i = 0; i < n; i++) {
        const Fx p0 = outline[i], f0 = inner[i], p1 = outline[(i + 1) % n], f1 = inner[(i + 1) % n];
        s.triangles.push_back({p1, p0, f1, 0, 0, 1});
        s.triangles.push_back({p0, f0, f1, 0, 1, 1});
    }
    s.fill = Outline(feather);
    return s;
}

// Rows [j0, j1) of the coverage into weights (the band's first row at j0).
void RasteriseRows(const LassoShape& s, float* weights, int w, int j0, int j1) {
    std::fill(weights, weights + (size_t)(j1 - j0) * w, -1.0f);
    if (s.kind == LassoShape::NOTHING) return;
    if (s.kind == LassoShape::BOX) {
        // The outline: each side from corner to corner, every pixel its centre lies nearest to.
        auto put = [&](int x, int y) {
            if (x >= 0 && x < w && y >= j0 && y < j1) weights[(size_t)(y - j0) * w + x] = 1;
        };
        for (int x = std::min(s.x1, s.x2); x <= std::max(s.x1, s.x2); x++)
            put(x, s.y1), put(x, s.y2);
        for (int y = std::max(std::min(s.y1, s.y2), j0);
             y <= std::min(std::max(s.y1, s.y2), j1 - 1); y++)
            put(s.x1, y), put(s.x2, y);
        return;
    }
    for (const LassoShape::Triangle& t : s.triangles)
        FillTriangle(t.a, t.b, t.c, t.wa, t.wb, t.wc, weights, w, j0, j1);
    FillPolygon(s.fill, weights, w, j0, j1, 1.0f);
}

typedef float LevelFloats __attribute__((vector_size(32)));
typedef int LevelInts __attribute__((vector_size(32)));

// The level of one channel for weight t (below 0: the background).
template <class T, int S>
inline T LevelOf(float t, float fill, float background, float scale) {
    const float blend = background + (fill - background) * t;
    float v = t < 0 ? background : blend;
    v = v < 0.0f ? 0.0f : v;
    v = 1.0f < v ? 1.0f : v;
    // v is at least 0 when converted, so the conversion through int is the unsigned one.
    return (T)((unsigned)(int)(v * scale + 0.5f) << S);
}

// One channel of a band of pixels from its weights, eight at a time (the selects of vectors
// compile without branches where scalar ones would not).
template <class T, int S>
KEY_CLONES void QuantiseLevels(const float* __restrict weights, T* __restrict out, std::size_t n,
                               int step, float fill, float background, float scale) {
    const float span = fill - background;
    std::size_t k = 0;
    if (step == 1) {
        const LevelFloats zero = {}, one = zero + 1.0f, bg = zero + background;
        for (; k + 8 <= n; k += 8) {
            LevelFloats t;
            __builtin_memcpy(&t, weights + k, sizeof t);
            const LevelFloats blend = bg + span * t;
            LevelFloats v = t < zero ? bg : blend;
            v = v < zero ? zero : v;
            v = one < v ? one : v;
            // The low byte or word of each level, picked as one shuffle.
            typedef T Lanes __attribute__((vector_size(32)));
            const Lanes b = (Lanes)(__builtin_convertvector(v * scale + 0.5f, LevelInts) << S);
            if constexpr (sizeof(T) == 1) {
                const auto q = __builtin_shufflevector(b, b, 0, 4, 8, 12, 16, 20, 24, 28);
                __builtin_memcpy(out + k, &q, sizeof q);
            } else {
                const auto q = __builtin_shufflevector(b, b, 0, 2, 4, 6, 8, 10, 12, 14);
                __builtin_memcpy(out + k, &q, sizeof q);
            }
        }
    }
    for (; k < n; k++)
        out[k * step] = LevelOf<T, S>(weights[k], fill, background, scale);
}

// A plain polygon covers a pixel wholly or not at all: its rows are the background's level
// with the fill's over the runs inside, written straight into the buffer (no weights to make
// and read back, which was most of a small frame's mask).
template <class T, int S>
void PlainPolygonRows(const LassoShape& s, T* buffer, int w, int j0, int j1, int step, int channels,
                      const float* fill, const float* background, float scale) {
    for (int c = 0; c < channels; c++) {
        const T bg = LevelOf<T, S>(-1.0f, fill[c], background[c], scale);
        const T in = LevelOf<T, S>(1.0f, fill[c], background[c], scale);
        T* first = buffer + (size_t)j0 * w * step + c;
        const std::size_t n = (std::size_t)(j1 - j0) * w;
        if (step == 1)
            std::fill(first, first + n, bg);
        else
            for (std::size_t k = 0; k < n; k++)
                first[k * step] = bg;
        PolygonSpans(s.fill, w, j0, j1, [&](int j, int x0, int x1) {
            T* row = buffer + (size_t)j * w * step + c;
            if (step == 1)
                std::fill(row + x0, row + x1, in);
            else
                for (int x = x0; x < x1; x++)
                    row[(size_t)x * step] = in;
        });
    }
}

} // namespace

void LassoRasterise(float* weights, int w, int h) {
    if (w <= 0 || h <= 0) return;
    RasteriseRows(PrepareShape(), weights, w, 0, h);
}

void LassoRender(void* buffer, int format, const float fill[4], const float background[4]) {
    if (!buffer || !fill || !background) return;
    const int w = IP_FrameWidth, h = IP_FrameHeight;
    if (w <= 0 || h <= 0) return;
    const LassoShape shape = PrepareShape();
    const int channels = std::min(ClrGetNbOfChnl(format), 3);
    const int step = ClrGetNbOfChnl(format);
    const bool wide = ClrGetBitPerChnl() != 8;
    const float scale = wide ? 4095.0f : 255.0f;
    const bool plain = shape.kind == LassoShape::POLYGON && shape.triangles.empty();
    // Bands of rows on the pool, each rasterised into a few rows of weights of its own.
    constexpr long kBandRows = 16;
    const long bands = (h + kBandRows - 1) / kBandRows;
    IpSplit(
        bands, true,
        [&](long first, long count) {
            thread_local std::vector<float> weights;
            weights.resize((size_t)kBandRows * w);
            for (long b = first; b < first + count; b++) {
                const int j0 = (int)(b * kBandRows), j1 = (int)std::min<long>(h, j0 + kBandRows);
                if (plain) {
                    if (wide)
                        PlainPolygonRows<uint16_t, 4>(shape, static_cast<uint16_t*>(buffer), w, j0,
                                                      j1, step, channels, fill, background, scale);
                    else
                        PlainPolygonRows<uint8_t, 0>(shape, static_cast<uint8_t*>(buffer), w, j0,
                                                     j1, step, channels, fill, background, scale);
                    continue;
                }
                RasteriseRows(shape, weights.data(), w, j0, j1);
                const std::size_t n = (std::size_t)(j1 - j0) * w, at = (std::size_t)j0 * w * step;
                for (int c = 0; c < channels; c++) {
                    if (wide)
                        QuantiseLevels<uint16_t, 4>(weights.data(),
                                                    static_cast<uint16_t*>(buffer) + at + c, n,
                                                    step, fill[c], background[c], scale);
                    else
                        QuantiseLevels<uint8_t, 0>(weights.data(),
                                                   static_cast<uint8_t*>(buffer) + at + c, n, step,
                                                   fill[c], background[c], scale);
                }
            }
        },
        4, false, (long)kBandRows * w * step * (wide ? 2 : 1));
}
